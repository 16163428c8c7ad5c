/*
 * Turns key-down messages into hotkey messages for the owner window, and writes key texts into
 * menus. TranslateHotKey builds the modifier word with HotKeyModifiers, asks the page for the
 * action and lets the owner's answer decide whether the key is consumed. PushKeyName is
 * independent of that path and walks the given menus recursively.
 */
#include "prefs/HotKeyTranslation.h"

#include "prefs/HotKeyTables.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Window.h"

using namespace platform::ui;

namespace prefs {

namespace {

bool IsDown(const KeyStateSource &keyState, UINT vk)
{
    // Bit 15 is the sign bit, so a pressed key reads as negative; the toggle state in bit 0 does
    // not count.
    return keyState(vk) < 0;
}

void PushKeyNameInto(Menu &menu, std::uint16_t commandId, const QString &keyName)
{
    for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
        // An item that opens a submenu is entered instead of being compared by id.
        if (Menu *sub = menu.GetSubMenu(pos)) {
            PushKeyNameInto(*sub, commandId, keyName);
            continue;
        }
        if (menu.GetMenuItemID(pos) != commandId)
            continue;
        // Reads and writes go by position and the loop runs on after a match, so every item
        // sharing the command id gets the text.
        const QString text = menu.GetMenuString(static_cast<UINT>(pos), MF_BYPOSITION);
        menu.SetMenuItemText(static_cast<UINT>(pos), MF_BYPOSITION, MenuTextWithKey(text, keyName));
    }
}

} // namespace

std::uint16_t HotKeyModifiers(LPARAM lParam, const KeyStateSource &keyState)
{
    // The right arrow with scan code 0x4D gives 0x014D here, and 0x4D & 0x40 sets the extended
    // bit; S with 0x1F does not.
    const auto high = static_cast<std::uint16_t>((static_cast<std::uint32_t>(lParam) >> 16) & 0xFFFF);
    std::uint16_t modifiers = 0;
    if (IsDown(keyState, VK_CONTROL))
        modifiers |= kModCtrl;
    if (IsDown(keyState, VK_SHIFT))
        modifiers |= kModShift;
    if (high & 0x40)
        modifiers |= kModExtended;
    if (high & 0x2000)
        modifiers |= kModAlt;
    return modifiers;
}

int TranslateHotKey(Window *owner, const HotKeyProfiles *page, UINT message, WPARAM wParam, LPARAM lParam,
                    const KeyStateSource &keyState)
{
    if (!owner || !page || (message != WM_KEYDOWN && message != WM_SYSKEYDOWN))
        return 0;
    const auto vk = static_cast<std::uint16_t>(wParam & 0xFFFF);
    // Shift and Ctrl only modify other keys, so pressing one alone is never looked up.
    if (vk == VK_SHIFT || vk == VK_CONTROL)
        return 0;
    const std::uint16_t actionId = page->FindHotKeyAction(vk, HotKeyModifiers(lParam, keyState));
    if (actionId == 0)
        return 0;
    // A non-zero answer: the key belongs to the focused window, which gets it through normal
    // dispatch because the message is not swallowed here.
    if (owner->SendMessage(kHotKeyMessage, actionId, vk) != 0)
        return 0;
    return 1;
}

void PushKeyName(const std::vector<std::shared_ptr<Menu>> &menus, std::uint16_t commandId, const QString &keyName)
{
    for (const auto &menu : menus) {
        if (menu)
            PushKeyNameInto(*menu, commandId, keyName);
    }
}

} // namespace prefs
