#pragma once

#include "platform/ui/Messages.h"

namespace shell {

// The keys panel as the mouse's routing meets it: a hotkey's action run (0x401), and whether a
// field that keeps its keys has the focus. GUI thread.
class IHotkeys
{
public:
    // Runs a hotkey's action; 1 when the key belongs to another window.
    virtual LRESULT hotKey(UINT action, UINT virtualKey) = 0;
    virtual bool isTimeFieldFocused() const = 0;
    virtual bool isSearchBoxFocused() const = 0;

protected:
    ~IHotkeys() = default;
};

} // namespace shell
