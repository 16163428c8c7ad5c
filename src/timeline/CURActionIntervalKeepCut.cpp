/*
 * Do and Undo hand this action to the view's ApplyIntervalKeepCut with direction 0 or 1, and the
 * action carries the interval, its flags and two states.
 */
#include "timeline/CURActionIntervalKeepCut.h"

#include "timeline/UndoActionSupport.h"

CURActionIntervalKeepCut::CURActionIntervalKeepCut(IEditingView *view, std::int32_t intervalIndex, std::uint8_t keep,
                                                   std::uint32_t intervalFlags)
    : m_pView(view), m_intervalIndex(intervalIndex), m_keep(keep), m_intervalFlags(intervalFlags),
      m_pBefore(std::make_unique<TimelineState>()), m_pAfter(std::make_unique<TimelineState>())
{}

void CURActionIntervalKeepCut::Do()
{
    undo::applyThroughView(*this, 0, &IEditingView::ApplyIntervalKeepCut, true);
}

void CURActionIntervalKeepCut::Undo()
{
    undo::applyThroughView(*this, 1, &IEditingView::ApplyIntervalKeepCut, false);
}

void CURActionIntervalKeepCut::GetName(QString &name) const
{
    // A key set on the action overrides the choice by m_keep. m_nameDefault is passed along with
    // it, so set the two together.
    if (m_nameKey) {
        name = undo::nameWithDefault(m_nameKey, m_nameDefault);
        return;
    }
    name = m_keep ? undo::nameFromStringTable("spl_act_keep_fragment", 139)
                  : undo::nameFromStringTable("spl_act_cut_out_fragment", 140);
}
