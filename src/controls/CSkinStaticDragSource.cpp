/*
 * Starts a file drag from a press and a move: the press captures the mouse and arms the label, the
 * first move to another point disarms it and runs DragFile, and a release without such a move only
 * disarms.
 */
#include "controls/CSkinStaticDragSource.h"

#include "platform/ui/DragDrop.h"
#include "platform/ui/InputTranslator.h"

namespace controls {

void CSkinStaticDragSource::OnLButtonDown(QPoint point)
{
    CSkinStatic::OnLButtonDown(point);
    platform::ui::SetCapture(this);
    m_pressPoint = point;
    m_armed = true;
}

void CSkinStaticDragSource::OnMouseMove(QPoint point)
{
    CSkinStatic::OnMouseMove(point);
    if (m_armed && point != m_pressPoint) {
        // Disarmed before DragFile runs, so moves handled during the drag cannot start a second
        // one.
        m_armed = false;
        m_pressPoint = QPoint();
        if (platform::ui::GetCapture() == this)
            platform::ui::ReleaseCapture();
        // Returns when the drag ends; the effect is not needed here.
        (void)DragFile(GetTooltipText(), platform::ui::DROPEFFECT_COPY);
    }
}

void CSkinStaticDragSource::OnLButtonUp(QPoint point)
{
    CSkinStatic::OnLButtonUp(point);
    m_armed = false;
    m_pressPoint = QPoint();
    if (platform::ui::GetCapture() == this)
        platform::ui::ReleaseCapture();
}

} // namespace controls
