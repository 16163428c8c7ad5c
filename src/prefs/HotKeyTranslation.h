#pragma once

#include "prefs/HotKeyProfiles.h"

#include "platform/ui/Messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::ui {
class Menu;
class Window;
} // namespace platform::ui

namespace prefs {

// GetKeyState's answer for a virtual key (bit 15 set while it is down); tests give their own.
using KeyStateSource = std::function<std::int16_t(UINT)>;

// The modifier word of a key message: Ctrl and Shift from the key state, bit 3 from bit 6 of the
// scan code (set for the cursor, editing and keypad keys and F6 to F12), Alt from the context code.
std::uint16_t HotKeyModifiers(LPARAM lParam, const KeyStateSource &keyState);

// Turns a key-down message into the owner's hotkey message. Returns 1 when the key was a hotkey
// and the owner took it; 0 otherwise, also when the owner answers non-zero (the focus is in an edit
// or another window), so that the key reaches the focused window as typed. GUI thread only.
int TranslateHotKey(platform::ui::Window *owner, const HotKeyProfiles *page, UINT message, WPARAM wParam, LPARAM lParam,
                    const KeyStateSource &keyState);

// Writes the key text after the tab of every item with the command id, in every menu and submenu.
void PushKeyName(const std::vector<std::shared_ptr<platform::ui::Menu>> &menus, std::uint16_t commandId,
                 const QString &keyName);

} // namespace prefs
