/*
 * Adds a begin or end marker and adjusts the intervals and marker states around it. Do snapshots
 * the timeline, places the marker, settles its identifier and then runs applyTable, which chooses
 * by marker kind, markers mode and whether the interval to the left is kept. Interval changes run
 * as inner keep/cut steps. The shared context carries the last remembered marker from one addition
 * to the next, which is how a begin and end pair is recognised for collapsing. Undo removes the
 * marker by identifier and restores the snapshot's markers.
 */
#include "timelineedit/CURActionMarkerAdd.h"

#include "timelineedit/CURActionIntervalKeepCut.h"
#include "timelineedit/UndoActionSupport.h"

#include "components/slider/SliderApi.h"

namespace {

constexpr std::uint32_t kCollapsed = slider::MarkerBit::Collapsed;

} // namespace

CURActionMarkerAdd::CURActionMarkerAdd(ISliderControl *control, std::shared_ptr<MarkerEditContext> context,
                                       std::int64_t time, std::int32_t markersMode, std::int32_t endFlag)
    : m_pControl(control), m_pContext(std::move(context)), m_time(time), m_endFlag(endFlag),
      m_pBefore(std::make_unique<TimelineState>()), m_markersMode(markersMode)
{}

void CURActionMarkerAdd::Do()
{
    m_direction = 0;
    if (!m_pControl)
        return;
    ISliderControl &control = *m_pControl;
    // Must come before AddMarkerAt: Undo restores from this snapshot, and applyTable searches it
    // for the new marker's left neighbour.
    undo::saveTimelineState(control, *m_pBefore);
    const std::int64_t placed = control.AddMarkerAt(m_time);
    if (placed != -1) {
        // The first application adopts the control's identifier. A later one may be given another,
        // which is then overwritten with the stored one so that actions holding the old identifier
        // still find the marker.
        if (m_markerId == -1) {
            m_markerId = placed;
        } else if (placed != m_markerId) {
            const std::int32_t n = control.FindMarker(placed);
            if (n >= 0)
                (void)control.SetMarkerFields(n, &m_markerId, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Stands in when no context is shared; what applyTable remembers in it is lost on return.
    MarkerEditContext alone;
    applyTable(m_pContext ? *m_pContext : alone);
    control.SetPosition(control.GetPosition());
}

void CURActionMarkerAdd::Undo()
{
    m_direction = 1;
    if (!m_pControl)
        return;
    (void)m_pControl->RemoveMarker(m_markerId);
    undo::restoreSnapshotMarkers(*m_pControl, *m_pBefore);
    m_pControl->SetPosition(m_pControl->GetPosition());
}

void CURActionMarkerAdd::GetName(QString &name) const
{
    name = m_endFlag ? undo::nameWithDefault("spl_add_marker_end", "Add End Marker")
                     : undo::nameWithDefault("spl_add_marker_begin", "Add Begin Marker");
}

void CURActionMarkerAdd::runInnerKeepCut(MarkerEditContext &context, std::int32_t interval, bool keep,
                                         std::uint32_t flags)
{
    // The inner step lives only for this call, so its own snapshots go with it; undoing the
    // addition relies on m_pBefore.
    CURActionIntervalKeepCut inner(m_pControl, interval, static_cast<std::uint8_t>(keep ? 1 : 0), flags);
    undo::runInnerStep(context, inner);
}

void CURActionMarkerAdd::applyTable(MarkerEditContext &context)
{
    using undo::markerState;
    using undo::readMarker;
    ISliderControl &control = *m_pControl;
    const auto setState = [&control](std::int32_t number, std::int32_t state, int viewFlag) {
        undo::setMarkerState(control, number, state, viewFlag);
    };
    const auto lastMarker = [&control] { return control.GetMarkerCount() - 1; };
    // The interval left of the new marker, numbered as in the snapshot before it.
    const std::vector<SliderMarkerInfo> &saved = m_pBefore->markers;
    // With saved source times 0, 100 and 200 and a new time of 150, the first later marker is k =
    // 2, so i = 1. An equal time does not count as later. With no later marker i stays at the
    // saved count, and with the first one later it is -1.
    std::int32_t i = static_cast<std::int32_t>(saved.size());
    for (std::size_t k = 0; k < saved.size(); ++k) {
        if (saved[k].sourceTime > m_time) {
            i = static_cast<std::int32_t>(k) - 1;
            break;
        }
    }
    SliderIntervalInfo interval;
    // On failure the marker stays as placed and the surrounding states are left alone.
    if (FAILED(control.GetInterval(i, interval)))
        return;
    const std::int32_t n = interval.number;
    const bool isLast = control.GetIntervalCount() - 1 == n;
    const bool end = m_endFlag != 0;
    const bool keepKind = m_markersMode == slider::MarkersKeep;
    const std::uint32_t flags = interval.flags;
    const bool collapse = context.collapseCutOut;
    // A reference into the context, so writing it here is what the next addition with the same
    // context compares against.
    SliderMarkerInfo &remembered = context.remembered;
    const auto count = [&] { return control.GetMarkerCount(); };

    // Begin marker in Cut mode: inside a kept interval, the part from the new marker on is cut
    // out. If the interval is cut out already, only a first marker with state 0 changes, to 1.
    if (!end && !keepKind) {
        if (!interval.kept) {
            if (n == 0 && markerState(control, 0) == 0)
                setState(0, 1, 0);
        } else {
            runInnerKeepCut(context, n + 1, false, flags);
        }
        if (isLast && markerState(control, lastMarker()) == 0)
            setState(lastMarker(), 1, 1);
        // Collapsing needs a marker after the new one: with n = 1 there must be at least four
        // markers, so that number 3 exists.
        if (collapse && !(n >= 0 && count() <= n + 2)) {
            SliderMarkerInfo next;
            // The following marker has to be the one remembered last and have state 1; only then
            // do the two form a pair to collapse.
            if (readMarker(control, n + 2, next) && next.timelineTime == remembered.timelineTime && next.state == 1) {
                SliderMarkerInfo start;
                if (readMarker(control, n + 1, start)) {
                    // The other flags are carried over, because the whole flag word is written.
                    const std::uint32_t collapsed = start.flags | kCollapsed;
                    (void)control.SetMarkerFields(n + 1, nullptr, nullptr, nullptr, nullptr, &collapsed);
                }
                setState(n, 0, -1);
                setState(n + 1, 1, -1);
                control.Refresh();
            }
        }
        if (n + 1 >= 0 && n + 1 < count())
            readMarker(control, n + 1, remembered);
    } else if (!end && keepKind) {
        // Begin marker in Keep mode: inside a cut-out interval, the part from the new marker on
        // becomes kept. In a kept interval only the first one is changed, by cutting out what lies
        // before the marker.
        if (!interval.kept) {
            runInnerKeepCut(context, n + 1, true, flags);
        } else if (n == 0) {
            runInnerKeepCut(context, 0, false, flags);
            undo::setMarkerViewFlag(control, 0, false);
        }
        if (isLast && markerState(control, lastMarker()) == 1)
            setState(lastMarker(), 0, 1);
    } else if (end && !keepKind) {
        // End marker in Cut mode: a cut-out interval ends here, so the part after the marker is
        // kept. If the first interval was still kept, it is cut out up to the marker.
        if (!interval.kept) {
            runInnerKeepCut(context, n + 1, true, flags);
        } else if (n == 0) {
            runInnerKeepCut(context, 0, false, flags);
            undo::setMarkerViewFlag(control, 0, true);
        }
        if (isLast && markerState(control, lastMarker()) == 1)
            setState(lastMarker(), 0, 0);
        bool rememberNext = true;
        if (collapse) {
            // With no marker after the new one there is nothing to collapse, and marker n is
            // remembered in place of n + 1. For n = 2 and four markers, 4 <= 4 holds and marker 2
            // is remembered.
            if (n < 0 || count() <= n + 2) {
                if (n >= 0 && n < count())
                    readMarker(control, n, remembered);
                rememberNext = false;
            } else {
                SliderMarkerInfo start;
                // Mirror of the begin case: here the left neighbour must be the remembered marker,
                // with state 0.
                if (readMarker(control, n, start) && start.timelineTime == remembered.timelineTime &&
                    start.state == 0) {
                    const std::uint32_t collapsed = start.flags | kCollapsed;
                    (void)control.SetMarkerFields(n, nullptr, nullptr, nullptr, nullptr, &collapsed);
                    setState(n + 2, 0, -1);
                    setState(n, 1, -1);
                    control.Refresh();
                }
            }
        }
        if (rememberNext && n + 1 >= 0 && n + 1 < count())
            readMarker(control, n + 1, remembered);
    } else {
        // End marker in Keep mode: a kept interval ends here, so interval n + 1 is cut out. For a
        // kept interval 2 that is interval 3. A cut-out interval changes only when it is the
        // first, which becomes kept.
        if (!interval.kept) {
            if (n == 0) {
                runInnerKeepCut(context, 0, true, flags);
                undo::setMarkerViewFlag(control, 0, true);
            }
        } else {
            runInnerKeepCut(context, n + 1, false, flags);
        }
        if (isLast && markerState(control, lastMarker()) == 0)
            setState(lastMarker(), 1, 0);
    }
}

namespace undo {

// The context must not be null: its kind is read for each marker added back.
void addBackMissingMarkers(ISliderControl &control, const std::shared_ptr<MarkerEditContext> &context,
                           const std::vector<SliderMarkerInfo> &saved)
{
    for (const SliderMarkerInfo &marker : saved) {
        // The saved timelineTime serves as the marker's identifier, both in this lookup and in the
        // inner step.
        if (control.FindMarker(marker.timelineTime) >= 0)
            continue;
        CURActionMarkerAdd inner(&control, context, marker.sourceTime, context->kind, 0);
        // Set before the step runs, so Do sees a known identifier and gives it to the new marker
        // instead of adopting a fresh one.
        inner.m_markerId = marker.timelineTime;
        runInnerStep(*context, inner);
    }
}

} // namespace undo
