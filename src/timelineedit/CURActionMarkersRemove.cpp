/*
 * Removes the selected markers and can bring them back. Do snapshots the timeline, removes the
 * selection, lets the follower react and then applies the after-state if there is one. Undo adds
 * the missing markers back, sets their intervals, tells the follower and finally replaces all
 * markers from the snapshot.
 */
#include "timelineedit/CURActionMarkersRemove.h"

#include "timelineedit/CURActionMarkerAdd.h"
#include "timelineedit/UndoActionSupport.h"

#include "components/slider/SliderApi.h"

CURActionMarkersRemove::CURActionMarkersRemove(ISliderControl *control, std::shared_ptr<MarkerEditContext> context,
                                               std::vector<SliderMarkerInfo> markers)
    : m_pControl(control), m_pContext(std::move(context)), m_markers(std::move(markers)),
      m_pBefore(std::make_unique<TimelineState>()), m_pAfter(std::make_unique<TimelineState>())
{}

void CURActionMarkersRemove::Do()
{
    m_direction = 0;
    if (!m_pControl)
        return;
    ISliderControl &control = *m_pControl;
    undo::saveTimelineState(control, *m_pBefore);
    // Works on the control's current selection, not on m_markers, which only Undo uses.
    control.RemoveSelectedMarkers();
    control.Refresh();
    // The follow-ups see the markers the removal left, before a Redo puts back the after-state.
    if (m_pContext && m_pContext->follower)
        m_pContext->follower->OnRemovalApplied(*this, false);
    // Unset on the first application, so the removal's own result stands until the after-state has
    // been filled.
    if (m_hasAfterState)
        undo::replaceAllMarkers(control, m_pAfter->markers);
    control.Refresh();
}

void CURActionMarkersRemove::Undo()
{
    m_direction = 1;
    if (!m_pControl)
        return;
    ISliderControl &control = *m_pControl;
    {
        undo::RedrawLock lock(control);
        // Has to precede the loop below, which looks the markers up again by identifier.
        undo::addBackMissingMarkers(control, m_pContext ? m_pContext : std::make_shared<MarkerEditContext>(),
                                    m_markers);
    }
    for (const SliderMarkerInfo &removed : m_markers) {
        const std::int32_t n = control.FindMarker(removed.timelineTime);
        if (n < 0)
            continue;
        // Interval n starts at marker n, so the removed marker's state decides it: non-zero keeps,
        // 0 cuts out.
        if (removed.state != 0)
            control.KeepInterval(n);
        else
            control.CutInterval(n);
    }
    // Told before the snapshot goes back, so the follower sees the markers as the steps above
    // rebuilt them.
    if (m_pContext && m_pContext->follower)
        m_pContext->follower->OnRemovalApplied(*this, true);
    // The snapshot puts back every marker with its flags, the intervals' kept state among them.
    undo::replaceAllMarkers(control, m_pBefore->markers);
    control.Refresh();
}

void CURActionMarkersRemove::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_delete_marker", 138);
}
