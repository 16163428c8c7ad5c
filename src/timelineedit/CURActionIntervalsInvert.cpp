/*
 * Inverts the timeline's intervals as one undoable step. Undo does not invert again but rebuilds
 * the markers from the saved list.
 */
#include "timelineedit/CURActionIntervalsInvert.h"

#include "timelineedit/UndoActionSupport.h"

#include "components/slider/SliderApi.h"

void CURActionIntervalsInvert::Do()
{
    m_direction = 0;
    if (m_pControl)
        m_pControl->InvertIntervals();
}

void CURActionIntervalsInvert::Undo()
{
    m_direction = 1;
    if (!m_pControl)
        return;
    undo::RedrawLock lock(*m_pControl);
    // The control must be emptied first, since the loop adds every saved marker.
    m_pControl->RemoveAllIntervals();
    for (const SliderMarkerInfo &saved : m_markers)
        (void)m_pControl->AddMarkerRecord(saved);
}

void CURActionIntervalsInvert::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_act_invert_time_line_fragments", 142);
}
