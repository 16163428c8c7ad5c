#pragma once

#include "platform/ui/Messages.h"

#include <QString>
#include <QWidget>
#include <Qt>

#include <cstdint>

class QEvent;
class QKeyEvent;

namespace platform::ui {

// Virtual-key codes with the Windows numbers (stored hotkey words carry them).
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_CLEAR = 0x0C;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_SNAPSHOT = 0x2C;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
constexpr UINT VK_HELP = 0x2F;
constexpr UINT VK_LWIN = 0x5B;
constexpr UINT VK_RWIN = 0x5C;
constexpr UINT VK_APPS = 0x5D;
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SEPARATOR = 0x6C;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_F24 = 0x87;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_SCROLL = 0x91;
constexpr UINT VK_LSHIFT = 0xA0;
constexpr UINT VK_RSHIFT = 0xA1;
constexpr UINT VK_LCONTROL = 0xA2;
constexpr UINT VK_RCONTROL = 0xA3;
constexpr UINT VK_LMENU = 0xA4;
constexpr UINT VK_RMENU = 0xA5;
constexpr UINT VK_VOLUME_MUTE = 0xAD;
constexpr UINT VK_VOLUME_DOWN = 0xAE;
constexpr UINT VK_VOLUME_UP = 0xAF;
constexpr UINT VK_MEDIA_NEXT_TRACK = 0xB0;
constexpr UINT VK_MEDIA_PREV_TRACK = 0xB1;
constexpr UINT VK_MEDIA_STOP = 0xB2;
constexpr UINT VK_MEDIA_PLAY_PAUSE = 0xB3;
constexpr UINT VK_OEM_1 = 0xBA;
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;
constexpr UINT VK_OEM_3 = 0xC0;
constexpr UINT VK_OEM_4 = 0xDB;
constexpr UINT VK_OEM_5 = 0xDC;
constexpr UINT VK_OEM_6 = 0xDD;
constexpr UINT VK_OEM_7 = 0xDE;

// Mouse-message key flags (wParam of mouse messages).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

// The MK_* flags of mouse buttons and modifiers (mouse messages' wParam, drop key states).
WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);

// The VK code of a Qt key (keypad keys by the keypad flag); 0 when it has none.
UINT VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);
// The Qt key of a VK code; keypad codes set *keypad. Qt::Key_unknown when it has none.
int QtKeyFromVirtualKey(UINT vk, bool *keypad = nullptr);

// Set-1 scan code and extended flag of a VK (the keypad's navigation twins are not extended).
struct ScanCode
{
    std::uint8_t code = 0;
    bool extended = false;
};
ScanCode ScanCodeOf(UINT vk, bool keypad);

// The lParam of a key message: repeat count in bits 0-15, scan code in 16-23, extended in 24,
// Alt held in 29, previous key state in 30 (set for repeats and releases), transition in 31.
LPARAM KeyLParam(UINT vk, bool keypad, bool release, bool autoRepeat, bool altDown);

// The key message of a Qt key event (WM_KEYDOWN/UP, WM_SYSKEYDOWN/UP with Alt or F10); false when
// the key has no VK code.
bool TranslateKeyEvent(const QKeyEvent &event, UINT *message, WPARAM *wParam, LPARAM *lParam);

// MapVirtualKey for MAPVK_VK_TO_VSC (VK to set-1 scan code) and MAPVK_VSC_TO_VK; 0 when none.
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
UINT MapVirtualKey(UINT code, UINT mapType);
// GetKeyNameText: the name of the key in a key message's lParam (scan code in bits 16-23,
// extended flag in bit 24), e.g. "Num 7" for 0x47 and "Home" for extended 0x47.
QString GetKeyNameText(LPARAM lParam);

// Notes the modifiers of a key or mouse event as it is delivered (the input translator calls it for
// every such event); GetKeyState answers from them. GUI thread.
void RecordInputState(const QEvent &event);
// GetKeyState: bit 15 set while the key is down (modifiers and mouse buttons only). Modifiers are
// as of the key or mouse event being handled (the last one delivered), never the live keyboard,
// which may have moved on by the time a queued event is handled. GUI thread.
std::int16_t GetKeyState(UINT vk);

// Whether the widget takes typed text (a writable edit field, a spin box, a list box that selects
// by the letters typed): one-key commands leave such keys to it.
bool TakesText(const QWidget *widget);
// Whether a WM_KEYDOWN is one that a field taking text uses: a character, Enter, Delete or
// Backspace without Ctrl or Alt.
bool IsTypingKey(WPARAM vk, LPARAM lParam);

// The key's name in the interface language, as menus and tooltips show it ("Ctrl", "Num +", "F5").
QString KeyName(UINT vk);

} // namespace platform::ui
