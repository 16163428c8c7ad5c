/*
 * Do and Undo both go through the window to ApplyIntervalsInvert, with direction 0 or 1 telling
 * them apart.
 */
#include "timeline/CURActionIntervalsInvert.h"

#include "timeline/UndoActionSupport.h"

void CURActionIntervalsInvert::Do()
{
    undo::applyThroughWindow(*this, 0, &IEditingView::ApplyIntervalsInvert);
}

void CURActionIntervalsInvert::Undo()
{
    undo::applyThroughWindow(*this, 1, &IEditingView::ApplyIntervalsInvert);
}

void CURActionIntervalsInvert::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_act_invert_time_line_fragments", 142);
}
