/*
 * Do and Undo hand this action to the view's ApplyMarkerAdd with direction 0 or 1; the marker's
 * data stays in the action between calls.
 */
#include "timeline/CURActionMarkerAdd.h"

#include "timeline/UndoActionSupport.h"

// Only a before-state is allocated; m_markerId keeps its -1 here, since no marker exists yet.
CURActionMarkerAdd::CURActionMarkerAdd(IEditingView *view, std::int64_t time, std::int32_t markersMode,
                                       std::int32_t endFlag)
    : m_pView(view), m_time(time), m_endFlag(endFlag), m_pBefore(std::make_unique<TimelineState>()),
      m_markersMode(markersMode)
{}

void CURActionMarkerAdd::Do()
{
    undo::applyThroughView(*this, 0, &IEditingView::ApplyMarkerAdd, true);
}

void CURActionMarkerAdd::Undo()
{
    undo::applyThroughView(*this, 1, &IEditingView::ApplyMarkerAdd, false);
}

void CURActionMarkerAdd::GetName(QString &name) const
{
    name = m_endFlag ? undo::nameWithDefault("spl_add_marker_end", "Add End Marker")
                     : undo::nameWithDefault("spl_add_marker_begin", "Add Begin Marker");
}
