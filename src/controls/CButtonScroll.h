#pragma once

#include "controls/CSkinButton.h"
#include "controls/IFrameInSecCB.h"

namespace controls {

// A step button of a time field: fires at once when pressed, again after 500 ms (timer 1) and
// then every 50 ms (timer 2) until it is released or the mouse leaves it; the focus then goes back
// to its owner (the edit). GUI thread only.
class CButtonScroll : public CSkinButton
{
public:
    explicit CButtonScroll(QWidget *parent = nullptr);
    ~CButtonScroll() override;

    void SetDirection(int direction) { m_direction = direction; }
    int GetDirection() const { return m_direction; }
    void SetCallback(IButtonScrollArrowPushedCB *callback) { m_callback = callback; }
    // The window that gets the focus back on release (null: the parent).
    void SetOwnerWindow(QWidget *owner) { m_owner = owner; }
    // Off: a press fires once, and a repeat under way ends. On by default.
    void EnableAutoRepeat(bool on);
    bool IsAutoRepeatEnabled() const { return m_autoRepeat; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void fire();
    void stop();

    int m_direction = 1;
    IButtonScrollArrowPushedCB *m_callback = nullptr;
    QWidget *m_owner = nullptr;
    bool m_autoRepeat = true;
};

} // namespace controls
