#pragma once

#include <cstdint>

// What the hot keys page asks of the preferences window it sits in: the key conflicts across the
// profiles' actions, and the key texts pushed to the owner. GUI thread only.
class IHotKeyPageHost
{
public:
    // Asks before a key is taken from the actions that hold it; false when the user refuses.
    virtual bool CheckHotKeyConflict(std::uint16_t virtualKey, std::uint16_t modifiers, std::uint16_t actionId) = 0;
    // Every current action's key text into the menus and the owner's button tooltips.
    virtual void PushAllActionKeyNames() = 0;

protected:
    ~IHotKeyPageHost() = default;
};
