/*
 * Holds a latch beside the button's own pushed state: a left press or SetPressed(true) sets it,
 * only SetPressed(false) clears it, and ChooseFrame draws it pressed unless disabled.
 */
#include "controls/CSkinPushButton.h"


namespace controls {

void CSkinPushButton::SetPressed(bool pressed)
{
    m_latched = pressed;
    update();
}

CSkinButton::Frame CSkinPushButton::ChooseFrame(UINT itemState) const
{
    if (itemState & ODS_DISABLED)
        return Frame::Disabled;
    if ((itemState & ODS_SELECTED) || m_latched)
        return Frame::Pressed;
    if (m_hover && FrameInSlot(kHover))
        return Frame::Hover;
    return Frame::Normal;
}

void CSkinPushButton::OnLButtonDown(QPoint point)
{
    m_latched = true;
    CSkinButton::OnLButtonDown(point);
}

} // namespace controls
