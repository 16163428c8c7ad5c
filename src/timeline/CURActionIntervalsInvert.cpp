#include "timeline/CURActionIntervalsInvert.h"

#include "timeline/IEditingView.h"
#include "timeline/UndoActionSupport.h"

void CURActionIntervalsInvert::apply(std::uint8_t direction)
{
    m_direction = direction;
    if (IEditingView *view = undo::editingViewOf(m_pWnd))
        view->ApplyIntervalsInvert(*this);
}

void CURActionIntervalsInvert::Do()
{
    apply(0);
}

void CURActionIntervalsInvert::Undo()
{
    apply(1);
}

void CURActionIntervalsInvert::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_act_invert_time_line_fragments", 142);
}
