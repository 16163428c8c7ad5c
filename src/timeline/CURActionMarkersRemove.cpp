/*
 * Runs a marker removal in both directions through one view method, passing 0 for Do and 1 for
 * Undo.
 */
#include "timeline/CURActionMarkersRemove.h"

#include "timeline/UndoActionSupport.h"

// The view is kept as a plain pointer, so it must still exist at each Do and Undo.
CURActionMarkersRemove::CURActionMarkersRemove(IEditingView *view, std::vector<SliderMarkerInfo> markers)
    : m_pView(view), m_markers(std::move(markers)), m_pBefore(std::make_unique<TimelineState>()),
      m_pAfter(std::make_unique<TimelineState>())
{}

void CURActionMarkersRemove::Do()
{
    undo::applyThroughView(*this, 0, &IEditingView::ApplyMarkersRemove, true);
}

void CURActionMarkersRemove::Undo()
{
    undo::applyThroughView(*this, 1, &IEditingView::ApplyMarkersRemove, false);
}

void CURActionMarkersRemove::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_delete_marker", 138);
}
