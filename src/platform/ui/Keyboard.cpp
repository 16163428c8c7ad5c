/*
 * Converts between Qt keys, virtual key codes, scan codes and the lParam of key messages, and
 * keeps the modifier state. TranslateKeyEvent finds the virtual key with VirtualKeyFromQt, and
 * KeyLParam adds the scan code from ScanCodeOf. The opposite direction has no table of its own:
 * MapVirtualKey and GetKeyNameText try virtual keys in turn until ScanCodeOf gives the wanted
 * code. RecordInputState must see an event before handlers call GetKeyState or IsTypingKey, since
 * both read the modifiers it stores.
 */
#include "platform/ui/Keyboard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QInputEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <array>

namespace platform::ui {

namespace {

// The modifiers of the last key or mouse event delivered. GUI thread.
Qt::KeyboardModifiers g_inputModifiers;

// A row read in both directions, from Qt key to virtual key and back, so the order of rows matters
// where a code appears twice.
struct KeyPair
{
    int qt;
    UINT vk;
};

// Keys whose VK does not follow from the letter and digit ranges. The first Qt key of a VK is the
// one the reverse lookup gives.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_AltGr, VK_RMENU},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_CapsLock, VK_CAPITAL},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN},
    {Qt::Key_Super_L, VK_LWIN},
    {Qt::Key_Super_R, VK_RWIN},
    {Qt::Key_Menu, VK_APPS},
    {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL},
    {Qt::Key_VolumeMute, VK_VOLUME_MUTE},
    {Qt::Key_VolumeDown, VK_VOLUME_DOWN},
    {Qt::Key_VolumeUp, VK_VOLUME_UP},
    {Qt::Key_MediaNext, VK_MEDIA_NEXT_TRACK},
    {Qt::Key_MediaPrevious, VK_MEDIA_PREV_TRACK},
    {Qt::Key_MediaStop, VK_MEDIA_STOP},
    {Qt::Key_MediaTogglePlayPause, VK_MEDIA_PLAY_PAUSE},
    {Qt::Key_MediaPlay, VK_MEDIA_PLAY_PAUSE},
    {Qt::Key_Semicolon, VK_OEM_1},
    {Qt::Key_Colon, VK_OEM_1},
    {Qt::Key_Equal, VK_OEM_PLUS},
    {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Less, VK_OEM_COMMA},
    {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Underscore, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD},
    {Qt::Key_Greater, VK_OEM_PERIOD},
    {Qt::Key_Slash, VK_OEM_2},
    {Qt::Key_Question, VK_OEM_2},
    {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_AsciiTilde, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4},
    {Qt::Key_BraceLeft, VK_OEM_4},
    {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Bar, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6},
    {Qt::Key_BraceRight, VK_OEM_6},
    {Qt::Key_Apostrophe, VK_OEM_7},
    {Qt::Key_QuoteDbl, VK_OEM_7},
    // Shifted digits of a US layout.
    {Qt::Key_ParenRight, '0'},
    {Qt::Key_Exclam, '1'},
    {Qt::Key_At, '2'},
    {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},
    {Qt::Key_Percent, '5'},
    {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},
    {Qt::Key_Asterisk, '8'},
    {Qt::Key_ParenLeft, '9'},
};

// Keypad keys that have a VK of their own.
constexpr KeyPair kKeypadKeys[] = {
    {Qt::Key_Asterisk, VK_MULTIPLY}, {Qt::Key_Plus, VK_ADD},      {Qt::Key_Minus, VK_SUBTRACT},
    {Qt::Key_Period, VK_DECIMAL},    {Qt::Key_Comma, VK_DECIMAL}, {Qt::Key_Slash, VK_DIVIDE},
};

// Set-1 scan codes of the letters by their position on the three letter rows.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, // A..M
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C, // N..Z
};

// The extended flag here is the one for a key outside the keypad; ScanCodeOf overrides it for
// Enter and the navigation keys.
struct VkScan
{
    UINT vk;
    std::uint8_t code;
    bool extended;
};

// Scan codes of the other keys; navigation keys are the extended twins of the keypad's.
constexpr VkScan kScan[] = {
    {VK_ESCAPE, 0x01, false},
    {VK_OEM_MINUS, 0x0C, false},
    {VK_OEM_PLUS, 0x0D, false},
    {VK_BACK, 0x0E, false},
    {VK_TAB, 0x0F, false},
    {VK_OEM_4, 0x1A, false},
    {VK_OEM_6, 0x1B, false},
    {VK_RETURN, 0x1C, false},
    {VK_CONTROL, 0x1D, false},
    {VK_LCONTROL, 0x1D, false},
    {VK_RCONTROL, 0x1D, true},
    {VK_OEM_1, 0x27, false},
    {VK_OEM_7, 0x28, false},
    {VK_OEM_3, 0x29, false},
    {VK_SHIFT, 0x2A, false},
    {VK_LSHIFT, 0x2A, false},
    {VK_OEM_5, 0x2B, false},
    {VK_OEM_COMMA, 0x33, false},
    {VK_OEM_PERIOD, 0x34, false},
    {VK_OEM_2, 0x35, false},
    {VK_RSHIFT, 0x36, false},
    {VK_MULTIPLY, 0x37, false},
    {VK_MENU, 0x38, false},
    {VK_LMENU, 0x38, false},
    {VK_RMENU, 0x38, true},
    {VK_SPACE, 0x39, false},
    {VK_CAPITAL, 0x3A, false},
    {VK_NUMLOCK, 0x45, true},
    {VK_SCROLL, 0x46, false},
    {VK_HOME, 0x47, true},
    {VK_UP, 0x48, true},
    {VK_PRIOR, 0x49, true},
    {VK_SUBTRACT, 0x4A, false},
    {VK_LEFT, 0x4B, true},
    {VK_CLEAR, 0x4C, false},
    {VK_RIGHT, 0x4D, true},
    {VK_ADD, 0x4E, false},
    {VK_END, 0x4F, true},
    {VK_DOWN, 0x50, true},
    {VK_NEXT, 0x51, true},
    {VK_INSERT, 0x52, true},
    {VK_DELETE, 0x53, true},
    {VK_NUMPAD0 + 7, 0x47, false},
    {VK_NUMPAD0 + 8, 0x48, false},
    {VK_NUMPAD0 + 9, 0x49, false},
    {VK_NUMPAD0 + 4, 0x4B, false},
    {VK_NUMPAD0 + 5, 0x4C, false},
    {VK_NUMPAD0 + 6, 0x4D, false},
    {VK_NUMPAD0 + 1, 0x4F, false},
    {VK_NUMPAD0 + 2, 0x50, false},
    {VK_NUMPAD0 + 3, 0x51, false},
    {VK_NUMPAD0, 0x52, false},
    {VK_DECIMAL, 0x53, false},
    {VK_F1 + 10, 0x57, false},
    {VK_F1 + 11, 0x58, false},
    {VK_DIVIDE, 0x35, true},
    {VK_SNAPSHOT, 0x37, true},
    {VK_PAUSE, 0x45, false},
    {VK_LWIN, 0x5B, true},
    {VK_RWIN, 0x5C, true},
    {VK_APPS, 0x5D, true},
    {VK_VOLUME_MUTE, 0x20, true},
    {VK_VOLUME_DOWN, 0x2E, true},
    {VK_VOLUME_UP, 0x30, true},
    {VK_MEDIA_NEXT_TRACK, 0x19, true},
    {VK_MEDIA_PREV_TRACK, 0x10, true},
    {VK_MEDIA_STOP, 0x24, true},
    {VK_MEDIA_PLAY_PAUSE, 0x22, true},
};

// VK_PRIOR to VK_DOWN is one unbroken run, 0x21 to 0x28: Page Up, Page Down, End, Home and the
// four arrows.
bool isNavigation(UINT vk)
{
    return (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE;
}

} // namespace

WPARAM MouseKeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    // The flags add up independently: the left button with Shift held gives MK_LBUTTON | MK_SHIFT,
    // which is 0x0005. Other buttons and modifiers add nothing.
    WPARAM w = 0;
    if (buttons & Qt::LeftButton)
        w |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        w |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        w |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        w |= MK_SHIFT;
    if (mods & Qt::ControlModifier)
        w |= MK_CONTROL;
    return w;
}

UINT VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    // The keypad is tried first, because its digits share Qt codes with the top row: Key_5 becomes
    // VK_NUMPAD5 with the keypad modifier and '5' without it. Keypad keys not matched here, such
    // as Enter and the arrows, fall through to the common lookups.
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return VK_NUMPAD0 + static_cast<UINT>(qtKey - Qt::Key_0);
        for (const KeyPair &k : kKeypadKeys)
            if (k.qt == qtKey)
                return k.vk;
    }
    // Qt and the virtual key codes both use the ASCII values of capital letters and digits, so
    // Key_A and 'A' are both 0x41 and a cast is enough.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<UINT>(qtKey);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<UINT>(qtKey);
    // Both sides number the function keys without gaps, so Key_F5 gives VK_F1 + 4.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(qtKey - Qt::Key_F1);
    for (const KeyPair &k : kKeys)
        if (k.qt == qtKey)
            return k.vk;
    // Zero means that the key has no virtual key code; TranslateKeyEvent then produces no message.
    return 0;
}

int QtKeyFromVirtualKey(UINT vk, bool *keypad)
{
    // The flag is optional and is cleared first, so the early returns below leave it at false.
    if (keypad)
        *keypad = false;
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return static_cast<int>(vk);
    if (vk >= VK_F1 && vk <= VK_F24)
        return Qt::Key_F1 + static_cast<int>(vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
        if (keypad)
            *keypad = true;
        return Qt::Key_0 + static_cast<int>(vk - VK_NUMPAD0);
    }
    // The first match wins, so VK_DECIMAL gives Key_Period although Key_Comma maps to it as well.
    for (const KeyPair &k : kKeypadKeys) {
        if (k.vk == vk) {
            if (keypad)
                *keypad = true;
            return k.qt;
        }
    }
    // Here too the first row decides: VK_TAB gives Key_Tab and not Key_Backtab. Digits returned
    // earlier, so the shifted-digit rows do not count in this direction.
    for (const KeyPair &k : kKeys)
        if (k.vk == vk)
            return k.qt;
    return Qt::Key_unknown;
}

ScanCode ScanCodeOf(UINT vk, bool keypad)
{
    // The table is indexed by distance from 'A': 'C' has index 2 and gives 0x2E.
    if (vk >= 'A' && vk <= 'Z')
        return {kLetterScan[vk - 'A'], false};
    // The top row counts up from 0x02 for '1', so '5' gives 0x06. Zero sits after nine on the
    // keyboard and gets its own line below.
    if (vk >= '1' && vk <= '9')
        return {static_cast<std::uint8_t>(0x02 + (vk - '1')), false};
    if (vk == '0')
        return {0x0B, false};
    // F1 to F10 run from 0x3B to 0x44. F11 and F12 do not continue that run and come from kScan.
    if (vk >= VK_F1 && vk < VK_F1 + 10)
        return {static_cast<std::uint8_t>(0x3B + (vk - VK_F1)), false};
    // F13 to F23 run from 0x64 to 0x6E; F24 breaks the run again and is handled separately.
    if (vk >= VK_F1 + 12 && vk <= VK_F1 + 22)
        return {static_cast<std::uint8_t>(0x64 + (vk - VK_F1 - 12)), false};
    if (vk == VK_F24)
        return {0x76, false};
    for (const VkScan &s : kScan) {
        if (s.vk != vk)
            continue;
        if (vk == VK_RETURN)
            return {s.code, keypad}; // the keypad's Enter is the extended one
        // A navigation key pressed on the keypad shares its scan code with the digit there: Home
        // gives 0x47 without the extended flag, just like VK_NUMPAD0 + 7.
        if (isNavigation(vk) && keypad)
            return {s.code, false}; // keypad keys with Num Lock off
        return {s.code, s.extended};
    }
    return {};
}

LPARAM KeyLParam(UINT vk, bool keypad, bool release, bool autoRepeat, bool altDown)
{
    const ScanCode sc = ScanCodeOf(vk, keypad);
    // The repeat count in the low bits is fixed at one, for auto-repeated presses too. The scan
    // code takes bits 16 to 23 and the extended flag bit 24. A first press of the Left arrow
    // (0x4B, extended) gives 0x014B0001, and its release gives 0xC14B0001.
    std::uint32_t l = 1;
    l |= static_cast<std::uint32_t>(sc.code) << 16;
    if (sc.extended)
        l |= 1u << 24;
    if (altDown)
        l |= 1u << 29;
    // Bit 30 says that the key was already down before this message, which holds for a release as
    // well as for a repeat.
    if (release || autoRepeat)
        l |= 1u << 30;
    if (release)
        l |= 1u << 31;
    return static_cast<LPARAM>(l);
}

bool TranslateKeyEvent(const QKeyEvent &event, UINT *message, WPARAM *wParam, LPARAM *lParam)
{
    const UINT vk = VirtualKeyFromQt(event.key(), event.modifiers());
    // The output parameters stay untouched on this path, so the caller may use them only after a
    // true result.
    if (vk == 0)
        return false;
    const bool release = event.type() == QEvent::KeyRelease;
    const bool alt = event.modifiers().testFlag(Qt::AltModifier);
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    // System key messages are those with Alt held, F10 (VK_F1 + 9) and the Alt key itself. Alt is
    // tested by its code as well, so its own messages do not depend on the modifier being reported
    // with them.
    const bool sys = alt || vk == VK_F1 + 9 || vk == VK_MENU;
    if (release)
        *message = sys ? WM_SYSKEYUP : WM_KEYUP;
    else
        *message = sys ? WM_SYSKEYDOWN : WM_KEYDOWN;
    *wParam = vk;
    *lParam = KeyLParam(vk, keypad, release, event.isAutoRepeat(), alt);
    return true;
}

UINT MapVirtualKey(UINT code, UINT mapType)
{
    if (mapType == MAPVK_VK_TO_VSC)
        return ScanCodeOf(code, false).code;
    // Several virtual keys can share a scan code, and the ascending search returns the lowest:
    // 0x2A gives VK_SHIFT rather than VK_LSHIFT. Extended keys are passed over, so 0x4B gives
    // VK_NUMPAD0 + 4 and not VK_LEFT.
    if (mapType == MAPVK_VSC_TO_VK) {
        for (UINT vk = 1; vk < 0xFF; ++vk) {
            const ScanCode sc = ScanCodeOf(vk, false);
            if (sc.code == code && !sc.extended)
                return vk;
        }
    }
    return 0;
}

QString GetKeyNameText(LPARAM lParam)
{
    // Reads the fields where KeyLParam puts them: 0x014B0001 yields scan code 0x4B with the
    // extended flag, which the search below resolves to VK_LEFT.
    const auto scan = static_cast<std::uint8_t>((lParam >> 16) & 0xFF);
    const bool extended = (lParam >> 24) & 1;
    // The search asks ScanCodeOf for keys outside the keypad, where Enter is not extended, so the
    // keypad's Enter has to be recognised beforehand.
    if (scan == 0x1C && extended)
        return QStringLiteral("Num ") + KeyName(VK_RETURN);
    for (UINT vk = 1; vk < 0xFF; ++vk) {
        const ScanCode sc = ScanCodeOf(vk, false);
        if (sc.code == scan && sc.extended == extended)
            return KeyName(vk);
    }
    return {};
}

void RecordInputState(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Qt sends ShortcutOverride ahead of the key press, so shortcut handling already finds the new
    // modifiers.
    case QEvent::ShortcutOverride: {
        const auto &key = static_cast<const QKeyEvent &>(event);
        Qt::KeyboardModifiers mods = key.modifiers();
        // A modifier's own key is held from its press to its release, whichever state the platform
        // reports with it.
        const Qt::KeyboardModifier own = key.key() == Qt::Key_Shift     ? Qt::ShiftModifier
                                         : key.key() == Qt::Key_Control ? Qt::ControlModifier
                                         : key.key() == Qt::Key_Alt     ? Qt::AltModifier
                                         : key.key() == Qt::Key_Meta    ? Qt::MetaModifier
                                                                        : Qt::NoModifier;
        // For example, a release of Shift that still reports ShiftModifier clears that bit, while
        // a Control held alongside stays set.
        if (own != Qt::NoModifier)
            mods.setFlag(own, event.type() != QEvent::KeyRelease);
        g_inputModifiers = mods;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
        g_inputModifiers = static_cast<const QInputEvent &>(event).modifiers();
        break;
    // Other events carry no modifiers to record, so the last known state stays.
    default:
        break;
    }
}

std::int16_t GetKeyState(UINT vk)
{
    // The top bit makes the result negative, so callers can test for a held key with < 0, as
    // IsTypingKey does.
    constexpr std::int16_t kDown = static_cast<std::int16_t>(0x8000);
    const Qt::KeyboardModifiers mods = g_inputModifiers;
    // Buttons are read from Qt at the time of the call, unlike the modifiers, which date from the
    // last recorded event.
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    bool down = false;
    switch (vk) {
    // Qt's modifiers do not tell left from right, so the generic code and both sided codes give
    // the same answer.
    case VK_SHIFT:
    case VK_LSHIFT:
    case VK_RSHIFT:
        down = mods.testFlag(Qt::ShiftModifier);
        break;
    case VK_CONTROL:
    case VK_LCONTROL:
    case VK_RCONTROL:
        down = mods.testFlag(Qt::ControlModifier);
        break;
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        down = mods.testFlag(Qt::AltModifier);
        break;
    case VK_LWIN:
    case VK_RWIN:
        down = mods.testFlag(Qt::MetaModifier);
        break;
    case VK_LBUTTON:
        down = buttons.testFlag(Qt::LeftButton);
        break;
    case VK_RBUTTON:
        down = buttons.testFlag(Qt::RightButton);
        break;
    case VK_MBUTTON:
        down = buttons.testFlag(Qt::MiddleButton);
        break;
    default:
        break;
    }
    return down ? kDown : 0;
}

QString KeyName(UINT vk)
{
    bool keypad = false;
    const int key = QtKeyFromVirtualKey(vk, &keypad);
    // A code without a Qt key gets an empty name.
    if (key == Qt::Key_unknown)
        return {};
    const QString name = QKeySequence(key).toString(QKeySequence::NativeText);
    // The prefix separates keypad keys from their twins: VK_NUMPAD0 + 7 reads "Num 7", while '7'
    // reads "7".
    return keypad ? QStringLiteral("Num ") + name : name;
}

bool TakesText(const QWidget *widget)
{
    if (!widget || !widget->isEnabled())
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *text = qobject_cast<const QPlainTextEdit *>(widget))
        return !text->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    // Spin boxes and combo boxes count whenever they are enabled, with no check for read-only or
    // editable.
    return qobject_cast<const QAbstractSpinBox *>(widget) || qobject_cast<const QComboBox *>(widget);
}

bool IsTypingKey(WPARAM vk, LPARAM lParam)
{
    // This is bit 29, which KeyLParam sets while Alt is held. Control has no bit in lParam and is
    // looked up in the recorded state.
    const bool alt = (static_cast<std::uint32_t>(lParam) & 0x20000000u) != 0;
    if (alt || GetKeyState(VK_CONTROL) < 0)
        return false;
    // The ranges cover the digits and letters, the keypad digits and operators, and the
    // punctuation keys. An arrow such as VK_LEFT (0x25) lies below the first, and VK_F1 (0x70)
    // just past the second, so neither counts as typing.
    const bool character = (vk >= 0x30 && vk <= 0x5A) || (vk >= 0x60 && vk <= 0x6F) || (vk >= 0xBA && vk <= 0xE2) ||
                           vk == VK_SPACE;
    // Enter, Delete and Backspace lie outside the character ranges but still act on text being
    // edited, so they are added by name.
    return character || vk == VK_RETURN || vk == VK_DELETE || vk == VK_BACK;
}

} // namespace platform::ui
