/*
 * Removes the markers of a control and rebuilds them from the list handed over at construction.
 * Undo works in stages: missing markers are added back, their saved state and flags are written
 * over them, and the two end markers are then moved to their saved source times. The control is
 * held by a plain pointer and must outlive the action.
 */
#include "timelineedit/CURActionClearAllMarkers.h"

#include "timelineedit/CURActionMarkerAdd.h"
#include "timelineedit/UndoActionSupport.h"

#include "components/slider/SliderApi.h"

CURActionClearAllMarkers::CURActionClearAllMarkers(ISliderControl *control, std::shared_ptr<MarkerEditContext> context,
                                                   std::vector<SliderMarkerInfo> markers)
    : m_pControl(control), m_pContext(std::move(context)), m_markers(std::move(markers))
{}

void CURActionClearAllMarkers::Do()
{
    m_direction = 0;
    if (!m_pControl)
        return;
    ISliderControl &control = *m_pControl;
    control.RemoveAllMarkers();
    control.SetPosition(control.GetPosition());
    control.Refresh();
    control.SetPosition(control.GetPosition());
}

void CURActionClearAllMarkers::Undo()
{
    m_direction = 1;
    if (!m_pControl)
        return;
    ISliderControl &control = *m_pControl;
    std::int64_t firstTime = -1;
    std::int64_t lastTime = -1;
    {
        undo::RedrawLock lock(control);
        // Without a context a fresh one serves for this call only, and its counters are dropped.
        undo::addBackMissingMarkers(control, m_pContext ? m_pContext : std::make_shared<MarkerEditContext>(),
                                    m_markers);
        for (const SliderMarkerInfo &saved : m_markers) {
            const std::int32_t n = control.FindMarker(saved.timelineTime);
            if (n < 0)
                continue;
            // The flags go back with the state word: they hold the interval's kept state.
            (void)control.SetMarkerFields(n, nullptr, nullptr, nullptr, &saved.state, &saved.flags);
            // Marker numbers are those in the control now, not places in the saved list. A lone
            // marker is both first and last.
            if (n == 0)
                firstTime = saved.sourceTime;
            if (n == control.GetMarkerCount() - 1)
                lastTime = saved.sourceTime;
        }
        std::int32_t first = 0;
        if (firstTime >= 0)
            (void)control.MoveMarker(first, control.ToTimelineTime(firstTime));
        std::int32_t last = control.GetMarkerCount() - 1;
        if (lastTime >= 0 && last >= 0)
            (void)control.MoveMarker(last, control.ToTimelineTime(lastTime));
    }
    // Comes after the block, so the redraw lock is already released.
    control.Refresh();
    control.SetPosition(control.GetPosition());
}

void CURActionClearAllMarkers::GetName(QString &name) const
{
    name = undo::nameFromStringTable("spl_act_clear_all_markers", 141);
}
