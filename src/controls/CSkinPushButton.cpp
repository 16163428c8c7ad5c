#include "controls/CSkinPushButton.h"

#include "controls/CMemDC.h"

#include <QPainter>

namespace controls {

void CSkinPushButton::SetPressed(bool pressed)
{
    m_latched = pressed;
    update();
}

void CSkinPushButton::DrawItem(QPainter &dc, UINT itemState)
{
    const QRect client = rect();
    CMemDC mem(dc, &client, true);
    int slot = kNormal;
    m_lastFrame = Frame::Normal;
    if (itemState & ODS_DISABLED) {
        slot = kDisabled;
        m_lastFrame = Frame::Disabled;
    } else if ((itemState & ODS_SELECTED) || m_latched) {
        slot = kPressed;
        m_lastFrame = Frame::Pressed;
    } else if (m_hover && FrameInSlot(kHover)) {
        slot = kHover;
        m_lastFrame = Frame::Hover;
    }
    DrawBitmap(mem.painter(), 0, 0, client.width(), client.height(), FrameAt(slot), itemState);
}

void CSkinPushButton::OnLButtonDown(QPoint point)
{
    m_latched = true;
    CSkinButton::OnLButtonDown(point);
}

} // namespace controls
