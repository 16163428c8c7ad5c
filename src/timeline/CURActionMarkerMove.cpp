/*
 * Do and Undo both go through the window to ApplyMarkerMove, with direction 0 or 1.
 */
#include "timeline/CURActionMarkerMove.h"

#include "timeline/UndoActionSupport.h"

// The old time comes before the new one here, the reverse of the member order; swapped arguments
// would still compile.
CURActionMarkerMove::CURActionMarkerMove(platform::ui::Window *window, std::int64_t markerId, std::int64_t oldTime,
                                         std::int64_t newTime)
    : m_pWnd(window), m_markerId(markerId), m_newTime(newTime), m_oldTime(oldTime)
{}

void CURActionMarkerMove::Do()
{
    undo::applyThroughWindow(*this, 0, &IEditingView::ApplyMarkerMove);
}

void CURActionMarkerMove::Undo()
{
    undo::applyThroughWindow(*this, 1, &IEditingView::ApplyMarkerMove);
}

void CURActionMarkerMove::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_act_move_marker", 194);
}
