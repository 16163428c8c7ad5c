#include "timeline/CURActionMarkerMove.h"

#include "timeline/IEditingView.h"
#include "timeline/UndoActionSupport.h"

CURActionMarkerMove::CURActionMarkerMove(platform::ui::Window *window, std::int64_t markerId, std::int64_t oldTime,
                                         std::int64_t newTime)
    : m_pWnd(window), m_markerId(markerId), m_newTime(newTime), m_oldTime(oldTime)
{}

void CURActionMarkerMove::apply(std::uint8_t direction)
{
    m_direction = direction;
    if (IEditingView *view = undo::editingViewOf(m_pWnd))
        view->ApplyMarkerMove(*this);
}

void CURActionMarkerMove::Do()
{
    apply(0);
}

void CURActionMarkerMove::Undo()
{
    apply(1);
}

void CURActionMarkerMove::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_act_move_marker", 194);
}
