/*
 * Do and Undo both go through the window to ApplyClearAllMarkers, with direction 0 or 1 telling
 * them apart.
 */
#include "timeline/CURActionClearAllMarkers.h"

#include "timeline/UndoActionSupport.h"

// The list is moved in, so the action owns its markers apart from the view's own.
CURActionClearAllMarkers::CURActionClearAllMarkers(platform::ui::Window *window, std::vector<SliderMarkerInfo> markers)
    : m_pWnd(window), m_markers(std::move(markers))
{}

void CURActionClearAllMarkers::Do()
{
    undo::applyThroughWindow(*this, 0, &IEditingView::ApplyClearAllMarkers);
}

void CURActionClearAllMarkers::Undo()
{
    undo::applyThroughWindow(*this, 1, &IEditingView::ApplyClearAllMarkers);
}

void CURActionClearAllMarkers::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_act_clear_all_markers", 141);
}
