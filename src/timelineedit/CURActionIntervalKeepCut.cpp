/*
 * Marks one interval as kept or cut out, and reverses that on Undo. Do snapshots the timeline
 * before changing it; apply then sets the interval and finishes with the markers of a snapshot,
 * the before-state when undoing and the after-state, if one was filled in, when doing.
 */
#include "timelineedit/CURActionIntervalKeepCut.h"

#include "timelineedit/UndoActionSupport.h"

#include "components/slider/SliderApi.h"

CURActionIntervalKeepCut::CURActionIntervalKeepCut(ISliderControl *control, std::int32_t intervalIndex,
                                                   std::uint8_t keep, std::uint32_t intervalFlags)
    : m_pControl(control), m_intervalIndex(intervalIndex), m_keep(keep), m_intervalFlags(intervalFlags),
      m_pBefore(std::make_unique<TimelineState>()), m_pAfter(std::make_unique<TimelineState>())
{}

void CURActionIntervalKeepCut::Do()
{
    m_direction = 0;
    if (!m_pControl)
        return;
    // Taken anew on each Do, so after a Redo the snapshot matches the timeline that Redo found.
    undo::saveTimelineState(*m_pControl, *m_pBefore);
    apply(true);
}

void CURActionIntervalKeepCut::Undo()
{
    m_direction = 1;
    if (m_pControl)
        apply(false);
}

void CURActionIntervalKeepCut::apply(bool forward)
{
    ISliderControl &control = *m_pControl;
    // Undo takes the opposite of m_keep: a step with m_keep 0 cuts on Do and keeps on Undo.
    const bool keep = forward ? m_keep != 0 : m_keep == 0;
    if (keep) {
        control.KeepInterval(m_intervalIndex);
        (void)control.SetIntervalAudioSilence(m_intervalIndex, (m_intervalFlags & 1) != 0);
    } else {
        control.CutInterval(m_intervalIndex);
    }
    if (!forward)
        undo::restoreSnapshotMarkers(control, *m_pBefore);
    else if (m_hasAfterState)
        undo::restoreSnapshotMarkers(control, *m_pAfter);
    control.Refresh();
}

void CURActionIntervalKeepCut::GetName(QString &name) const
{
    if (m_nameKey) {
        name = undo::nameWithDefault(m_nameKey, m_nameDefault);
        return;
    }
    name = m_keep ? undo::nameFromStringTable("spl_act_keep_fragment", 139)
                  : undo::nameFromStringTable("spl_act_cut_out_fragment", 140);
}
