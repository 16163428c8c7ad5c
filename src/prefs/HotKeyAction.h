#pragma once

#include "platform/ui/Messages.h"
#include "prefs/PrefsIds.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace prefs {

// Modifier bits of a hotkey word (the high byte of a hotkey control's key code).
constexpr std::uint16_t kModShift = 0x1;
constexpr std::uint16_t kModCtrl = 0x2;
constexpr std::uint16_t kModAlt = 0x4;
constexpr std::uint16_t kModExtended = 0x8;

} // namespace prefs

// One keyboard command with its key. Value type; any thread may copy it.
struct HotKeyAction
{
    // Further menu items that show the same key name.
    std::vector<std::uint16_t> moreCommandIds;
    // Control ids of the owner's buttons whose tooltips show the key name (the owner resolves them).
    std::vector<int> buttonIds;
    std::uint16_t actionId = 0;
    // The group's text, " : " and the action's text, in the current language.
    QString name;
    std::uint16_t virtualKey = 0;
    std::uint16_t modifiers = 0;

    // The hotkey control's 16-bit key code: modifiers in the high byte, virtual key in the low one.
    std::uint16_t keyCode() const
    {
        return static_cast<std::uint16_t>(((modifiers & 0xFF) << 8) | (virtualKey & 0xFF));
    }
};
