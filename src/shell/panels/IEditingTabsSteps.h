#pragma once

namespace shell {

// The view's steps a tab switch takes, each a virtual of the view that a subclass may replace
// (tests do): activating a tab comes back to the tabs panel itself when not replaced. GUI thread.
class IEditingTabsSteps
{
public:
    virtual void activateEditingTab(int tab) = 0;
    virtual void closeStreamSelection() = 0;
    virtual void recalcLayout() = 0;

protected:
    ~IEditingTabsSteps() = default;
};

} // namespace shell
