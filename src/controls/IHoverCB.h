#pragma once

#include <QPoint>

namespace controls {

// Hover notifications of a skinned button. The default bodies pass them on to the target when
// one is set (the hover change with this object as its source). GUI thread.
class IHoverCB
{
public:
    virtual ~IHoverCB() = default;
    // entered: 1 the mouse came over the source, 0 it left. source: null when the button itself
    // calls its own object.
    virtual void OnHoverChanged(int entered, IHoverCB *source)
    {
        (void)source;
        if (m_target)
            m_target->OnHoverChanged(entered, this);
    }
    // The right button was released at a point in screen coordinates.
    virtual void OnRightButtonUp(const QPoint *screenPoint)
    {
        if (m_target)
            m_target->OnRightButtonUp(screenPoint);
    }
    void SetTarget(IHoverCB *target) { m_target = target; }

private:
    IHoverCB *m_target = nullptr; // not owned
};

} // namespace controls
