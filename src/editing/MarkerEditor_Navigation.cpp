/*
 * Moves the cursor or a grabbed marker along the timeline, works out which marker pair is current,
 * and cuts time ranges out of marker lists. A jump or step computes a target time, aligns it with
 * correct() and seeks the player. When m_movedMarker is set the target normally goes to
 * MoveMarkerTo, which records an undo action; otherwise the cursor moves and FollowCursor
 * refreshes the pair and the fields. Timeline times and source times differ while intervals are
 * collapsed, so conversions go through the control. m_jumpPosition carries the exact target from
 * one jump to the next until ResetMarkerSelection drops it.
 */
#include "editing/MarkerEditor.h"

#include "timelineedit/CURActionKeyFrameCheckBox.h"
#include "timelineedit/CURActionMarkerMove.h"

#include "platform/base/Time.h"
#include "timeline/TimelineCodes.h"
#include "timeline/TimelineRecords.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

namespace editing {

namespace {

constexpr std::int64_t kFrameStep = 250'000;     // 25 ms without video
constexpr std::int64_t kKeyFrameStep = platform::kUnitsPerSecond; // one second without video

} // namespace

// Takes a timeline time and needs an existing control, which is dereferenced unchecked, so callers
// test ready() first. The time is converted to source time only while editing playback runs;
// otherwise it reaches the player unchanged.
void MarkerEditor::seekToPosition(std::int64_t time)
{
    ISliderControl &control = *slider();
    m_host.SeekPlayer(m_host.IsEditingPlaybackRunning() ? control.ToSourceTime(time) : time);
}

std::int64_t MarkerEditor::GetMovieLength()
{
    if (!m_host.IsEditingPlaybackRunning() || !slider())
        return m_host.SourceLength();
    // A negative m_playbackLength means not computed yet. The converted length is kept until
    // ForgetMovieLength, so a change to the timeline during a run does not show here before that
    // call.
    if (m_playbackLength < 0)
        m_playbackLength = slider()->ToTimelineTime(m_host.SourceLength());
    return m_playbackLength;
}

// Ends a chain of jumps: with m_jumpPosition at -1 the next JumpBy counts from the cursor again.
// JumpBy itself must not call this, or it would lose the position it counts from.
void MarkerEditor::ResetMarkerSelection()
{
    if (!ready() || slider()->IsBusy())
        return;
    std::int32_t marker = -1;
    std::int32_t state = 0;
    slider()->GetSelection(marker, state);
    if (state == slider::SelectionMarkers)
        return; // the control forgets the drag start itself
    m_jumpPosition = -1;
}

void MarkerEditor::TakeCurrentPair()
{
    std::int32_t first = -1;
    std::int32_t second = -1;
    if (slider())
        slider()->GetCurrentMarkers(first, second);
    // A lone marker reported second, such as (-1, 4), becomes (4, -1). Without a control both stay
    // -1, which clears the pair.
    if (first < 0) {
        first = second;
        second = -1;
    }
    SetCurrentPair(first, second);
}

void MarkerEditor::FollowCursor()
{
    if (!ready())
        return;
    TakeCurrentPair();
    m_host.UpdateSelectionFields(false);
    m_host.UpdateMarkerTimeFields();
}

// The host is told on each call, even when the pair is the same as before. m_previousPair is left
// alone.
void MarkerEditor::SetCurrentPair(std::int32_t first, std::int32_t second)
{
    m_pair[0] = first;
    m_pair[1] = second;
    m_host.OnCurrentPairChanged(first, second);
}

void MarkerEditor::UpdateCurrentPairFromPosition()
{
    ISliderControl *control = slider();
    if (!control)
        return;
    // Counts the markers at or before the cursor; the last of them opens the pair and the
    // following number closes it. With markers at 0, 10 and 20 and the cursor at 12 the count is
    // 2, giving the pair (1, 2). If no marker qualifies, the pair is (0, 0).
    const std::int64_t position = control->GetPosition();
    std::int32_t i = 0;
    for (const SliderMarkerInfo &info : ReadMarkers(false)) {
        if (info.sourceTime <= position)
            ++i;
    }
    SetCurrentPair(i == 0 ? 0 : i - 1, i);
}

bool MarkerEditor::CanRemoveMarkers() const
{
    ISliderControl *control = slider();
    if (!control || control->GetMarkerCount() < 3)
        return false;
    std::int32_t marker = -1;
    std::int32_t state = 0;
    control->GetSelection(marker, state);
    if (state < slider::SelectionMarkers)
        return false;
    // A marker at time 0 or at the source length cannot be removed on its own. Only a selection of
    // exactly one is tested, so a larger selection passes even if it includes such a marker.
    const std::vector<SliderMarkerInfo> selected = ReadMarkers(true);
    if (selected.size() == 1 &&
        (selected.front().sourceTime == 0 || selected.front().sourceTime == m_host.SourceLength()))
        return false;
    return true;
}

void MarkerEditor::SetCursorPosition(std::int64_t time, bool quiet)
{
    if (!ready())
        return;
    // Clamped after the alignment, so a negative target, as from a step back near the start, ends
    // at 0.
    time = std::max<std::int64_t>(correct(time), 0);
    ISliderControl &control = *slider();
    if (control.IsBusy())
        return;
    // Quiet positioning covers just the SetPosition call and must be switched off again straight
    // after it. The position field is updated in either mode.
    if (quiet)
        control.SetQuietPositioning(true);
    control.SetPosition(time);
    if (quiet)
        control.SetQuietPositioning(false);
    m_host.ShowPosition(time);
}

void MarkerEditor::MoveMarkerTo(std::int32_t marker, std::int64_t time)
{
    if (!ready())
        return;
    time = std::max<std::int64_t>(correct(time), 0);
    ISliderControl &control = *slider();
    if (control.IsBusy())
        return;
    SliderMarkerInfo info;
    if (!readMarker(marker, info))
        return;
    // Read before the move, because SetCurrentPair below overwrites m_pair and the marker's former
    // side would be lost.
    const bool wasFirst = marker == m_pair[0];
    // The action gets the marker's old timeline and source times, so it has to be built before the
    // control moves the marker. The move is then made directly on the control here, not through
    // ExecuteAction.
    PushUndoAction(std::make_unique<CURActionMarkerMove>(slider(), info.timelineTime,
                                                         info.sourceTime, time));
    std::int32_t moved = marker;
    if (FAILED(control.MoveMarker(moved, time)))
        return;
    std::int32_t first = -1;
    std::int32_t second = -1;
    control.GetCurrentMarkers(first, second);
    if (second != -1) {
        // With a complete pair m_movedMarker keeps its value. The two branches below handle a lone
        // marker: it stays on the side it had, the opposite field becomes read-only, and
        // m_movedMarker takes its current number so that later steps move the same marker.
        SetCurrentPair(first, second);
    } else if (wasFirst) {
        SetCurrentPair(first, -1);
        m_host.ShowMarkerField(false, time, 1);
        m_movedMarker = first;
    } else {
        SetCurrentPair(-1, first);
        m_host.ShowMarkerField(true, time, 1);
        m_movedMarker = first;
    }
    // While one side is missing both fields show the moved time; the -1 keeps the read-only state
    // set just above.
    if (m_pair[0] == -1 || m_pair[1] == -1) {
        m_host.ShowMarkerField(true, time, -1);
        m_host.ShowMarkerField(false, time, -1);
    } else if (moved == m_pair[0]) {
        m_host.ShowMarkerField(true, time, -1);
    } else if (moved == m_pair[1]) {
        m_host.ShowMarkerField(false, time, -1);
    }
    m_host.UpdateSelectionLabel();
}

void MarkerEditor::JumpToStart()
{
    if (!ready())
        return;
    ResetMarkerSelection();
    const std::int64_t time = correct(0);
    m_currentPosition = time;
    // A busy control sends the jump to the cursor even when a marker is grabbed, since
    // MoveMarkerTo would do nothing then.
    const bool cursor = slider()->IsBusy() || m_movedMarker < 0;
    if (cursor) {
        m_host.ShowPosition(time);
        slider()->SetPosition(time);
    } else {
        MoveMarkerTo(m_movedMarker, time);
    }
    // FollowCursor runs only for a cursor jump; MoveMarkerTo has already set the pair and the
    // fields for a marker.
    seekToPosition(time);
    if (cursor)
        FollowCursor();
}

void MarkerEditor::JumpToEnd()
{
    if (!ready())
        return;
    ResetMarkerSelection();
    // The end is a timeline time while editing playback runs and the plain source length
    // otherwise, as GetMovieLength decides.
    const std::int64_t time = correct(GetMovieLength());
    m_currentPosition = time;
    const bool cursor = slider()->IsBusy() || m_movedMarker < 0;
    if (cursor) {
        m_host.ShowPosition(time);
        slider()->SetPosition(time);
    } else {
        MoveMarkerTo(m_movedMarker, time);
    }
    seekToPosition(time);
    if (cursor)
        FollowCursor();
}

void MarkerEditor::JumpBy(std::int64_t offset, bool forward)
{
    if (!ready())
        return;
    ISliderControl &control = *slider();
    const std::int64_t length = GetMovieLength();
    const bool twentieth = offset == 0;
    if (twentieth)
        offset = length / 20;
    // A grabbed marker counts from its extraTime unless that is -1, then from its sourceTime. If
    // the control is busy or the marker cannot be read, the jump counts from the last exact jump
    // target, or from the cursor if there is none.
    std::int64_t base = 0;
    SliderMarkerInfo moving;
    if (!control.IsBusy() && m_movedMarker >= 0 && readMarker(m_movedMarker, moving))
        base = moving.extraTime != -1 ? moving.extraTime : moving.sourceTime;
    else
        base = m_jumpPosition != -1 ? m_jumpPosition : control.GetPosition();
    // std::clamp needs an upper bound no lower than the lower one, hence the inner max for a
    // negative length.
    const std::int64_t exact = std::clamp<std::int64_t>(forward ? base + offset : base - offset, 0,
                                                        std::max<std::int64_t>(length, 0));
    std::int64_t time = correct(exact);
    setSnapping(false);
    // Without key-frame positioning a twentieth lands on the frame that holds it, and the next
    // jump counts from the twentieth itself, so that the jumps neither run ahead nor drift.
    bool onGrid = false;
    // Only the twentieth jumps are fitted to frames or key frames, and only with video. A jump
    // that reached the end stays there instead of being pulled back to an earlier frame.
    if (twentieth && m_host.PlayerHasVideo() && time != length) {
        const unsigned which = m_movedMarker >= 0 ? CURActionKeyFrameCheckBox::kMarkersKeyFramePositioning
                                                  : CURActionKeyFrameCheckBox::kSliderKeyFramePositioning;
        const bool snap = m_host.IsMenuItemChecked(which);
        setSnapping(snap);
        if (snap) {
            time = correct(forward ? nextKeyFrame(time) : previousKeyFrame(time));
        } else {
            // The configuration interface is asked in source time, so the target is converted
            // before the query and the answer converted back. If the query fails, the aligned time
            // from above stands and onGrid stays false.
            std::int64_t frame = control.ToSourceTime(exact);
            if (configTime(slider::Config::NearestKeyFrame, frame)) {
                time = correct(control.ToTimelineTime(frame));
                onGrid = true;
            }
        }
    }
    m_currentPosition = time;
    const bool cursor = m_movedMarker < 0;
    if (cursor) {
        m_host.ShowPosition(time);
        // Say the length is 10,000,000, so a twentieth is 500,000, and the frame holding it starts
        // at 400,000. The cursor goes to 400,000, but 500,000 is remembered, so the next forward
        // jump aims at 1,000,000 and not 900,000.
        m_jumpPosition = onGrid ? exact : time;
        control.SetPosition(time);
    } else {
        MoveMarkerTo(m_movedMarker, time);
    }
    seekToPosition(time);
    if (cursor)
        FollowCursor();
}

void MarkerEditor::StepForward(bool keyFrame)
{
    if (!ready())
        return;
    if (m_movedMarker >= 0) {
        stepMovedMarker(true, keyFrame);
        return;
    }
    ResetMarkerSelection();
    ISliderControl &control = *slider();
    const std::int64_t position = control.GetPosition();
    std::int64_t time = 0;
    if (m_host.PlayerHasVideo() && m_host.SliderConfig()) {
        // Set before the search because nextKeyFrame serves both kinds of step; the snapping state
        // is what differs between them.
        setSnapping(keyFrame);
        const std::int64_t length = GetMovieLength();
        if (position >= length)
            return;
        std::int64_t lastKey = 0;
        const bool known = configTime(slider::Config::LastKeyFrame, lastKey);
        // A key-frame step from the last key frame or later, or with that key frame unknown, goes
        // to the end. A frame step always asks for the next position, capped at the length.
        if (!keyFrame || (known && position < control.ToTimelineTime(lastKey)))
            time = std::min(correct(nextKeyFrame(position)), length);
        else
            time = length;
    } else {
        time = correct(position + (keyFrame ? kKeyFrameStep : kFrameStep));
    }
    seekToPosition(time);
    SetCursorPosition(time, false);
    FollowCursor();
}

void MarkerEditor::StepBackward(bool keyFrame)
{
    if (!ready())
        return;
    if (m_movedMarker >= 0) {
        stepMovedMarker(false, keyFrame);
        return;
    }
    ResetMarkerSelection();
    ISliderControl &control = *slider();
    const std::int64_t position = control.GetPosition();
    std::int64_t time = 0;
    if (m_host.PlayerHasVideo() && m_host.SliderConfig()) {
        setSnapping(keyFrame);
        time = previousKeyFrame(std::min(position, GetMovieLength()));
    } else {
        time = correct(position - (keyFrame ? kKeyFrameStep : kFrameStep));
    }
    // Without video a step from 100,000 back by 250,000 gives -150,000 before alignment. The
    // player's time is clamped here, while SetCursorPosition clamps its own copy.
    seekToPosition(std::max<std::int64_t>(time, 0));
    SetCursorPosition(time, false);
    FollowCursor();
}

// Moves the grabbed marker in source times, unlike the cursor steps, which use timeline times.
// Does nothing if the marker cannot be read.
void MarkerEditor::stepMovedMarker(bool forward, bool keyFrame)
{
    SliderMarkerInfo moving;
    if (!readMarker(m_movedMarker, moving))
        return;
    const std::int64_t t = moving.sourceTime;
    std::int64_t time = 0;
    if (m_host.PlayerHasVideo() && m_host.SliderConfig()) {
        setSnapping(keyFrame);
        const std::int64_t sourceLength = m_host.SourceLength();
        // The source may end off the player's frame grid, so there are two end positions. If the
        // length is 10,100,000 and aligns to 10,000,000, a marker at 10,000,000 steps to
        // 10,100,000, and one at 10,100,000 steps no further.
        const std::int64_t playerLength = correct(sourceLength);
        if (forward) {
            if (t >= sourceLength)
                return;
            std::int64_t lastKey = 0;
            const bool known = configTime(slider::Config::LastKeyFrame, lastKey);
            if (t == playerLength) {
                time = sourceLength;
            } else if (keyFrame && known && t >= lastKey) {
                time = playerLength;
            } else {
                time = correct(nextKeyFrame(t));
                if (time > playerLength)
                    time = sourceLength;
            }
        } else {
            // A marker beyond the aligned end searches back from that end, not from its own
            // off-grid time.
            time = previousKeyFrame(std::min(t, playerLength));
        }
    } else {
        const std::int64_t step = keyFrame ? kKeyFrameStep : kFrameStep;
        time = correct(forward ? t + step : t - step);
    }
    // Seeks the player directly, as the time is already a source time and seekToPosition could
    // convert it again. A forward step seeks one unit past the marker's time; the marker itself
    // gets the time without that unit.
    m_host.SeekPlayer(forward ? time + 1 : time);
    MoveMarkerTo(m_movedMarker, time);
}

void MarkerEditor::SelectMarker(bool next)
{
    if (!ready())
        return;
    ISliderControl &control = *slider();
    m_previousPair[0] = -1;
    m_previousPair[1] = -1;
    // The control picks the marker and moves its position, so the position is read only after this
    // call.
    control.GoToMarker(next);
    seekToPosition(control.GetPosition());
    SetCursorPosition(control.GetPosition(), false);
    FollowCursor();
}

// ---- time ranges ----

void MarkerEditor::SetTimelineLength(std::int64_t length)
{
    ISliderControl *control = slider();
    if (!control)
        return;
    // A zero length is passed on as 1. The cursor test below still uses the given length, so a
    // cursor exactly at the length also returns to 0.
    control->SetLength(length == 0 ? 1 : length);
    if (control->GetPosition() >= length)
        control->SetPosition(0);
}

// Subtracts the removed time lying before the given time. The ranges must be ascending and must
// not overlap, since the loop stops at the first one starting at or after the time. With ranges 10
// to 20 and 30 to 50, time 60 maps to 30, and time 40, inside the second range, maps to 20, where
// that range closes up.
std::int64_t MarkerEditor::MapTimeThroughRanges(std::int64_t time, const std::vector<TimeRange> &ranges)
{
    std::int64_t removed = 0;
    for (const TimeRange &range : ranges) {
        if (range.start >= time)
            break;
        removed += range.end <= time ? range.end - range.start : time - range.start;
    }
    return time - removed;
}

// Takes the ranges by value because it sorts them, leaving the caller's order alone. They must not
// overlap: an earlier range is applied after later markers have already moved.
void MarkerEditor::RemoveTimeRangesFromMarkers(std::vector<KVN_TimeLineMarker> &markers, std::vector<TimeRange> ranges)
{
    const auto atEnd = [](const KVN_TimeLineMarker &marker) {
        return marker.position == static_cast<std::int32_t>(timeline::Position::End);
    };
    // A marker placed at the end, whatever time it carries, stays last.
    const auto byTime = [&atEnd](const KVN_TimeLineMarker &a, const KVN_TimeLineMarker &b) {
        return std::pair(atEnd(a), a.time) < std::pair(atEnd(b), b.time);
    };
    // From the last range back, so that each range's times still hold when it is taken out.
    std::sort(ranges.begin(), ranges.end(), [](const TimeRange &a, const TimeRange &b) { return a.start > b.start; });
    for (const TimeRange &range : ranges) {
        // An empty range has nothing to remove, and a reversed one would shift markers later
        // instead of back.
        if (range.end <= range.start)
            continue;
        // Sorted anew for each range, since the previous pass may have appended a marker at the
        // back. The scan below relies on time order: the last flags it stores must belong to the
        // latest marker of each group.
        std::stable_sort(markers.begin(), markers.end(), byTime);
        std::optional<std::uint32_t> lastInsideFlags;
        std::optional<std::uint32_t> beforeFlags;
        bool markerAtEnd = false;
        for (const KVN_TimeLineMarker &marker : markers) {
            if (atEnd(marker))
                continue;
            if (marker.time < range.start)
                beforeFlags = marker.flags;
            else if (marker.time < range.end)
                lastInsideFlags = marker.flags;
            markerAtEnd = markerAtEnd || marker.time == range.end;
        }
        // The interval that runs on past the range begins where the range began, marked there
        // unless the interval before the range is already in its state.
        if (lastInsideFlags && !markerAtEnd && beforeFlags != lastInsideFlags)
            markers.push_back({range.end, *lastInsideFlags, 0});
        // Example: markers at 0 (keep), 10 (cut) and 30 (keep), range 5 to 20. The cut still holds
        // at 20, so a cut marker was added there; the one at 10 goes, and the shift by 15 leaves 0
        // keep, 5 cut, 15 keep.
        std::erase_if(markers, [&](const KVN_TimeLineMarker &marker) {
            return !atEnd(marker) && marker.time >= range.start && marker.time < range.end;
        });
        for (KVN_TimeLineMarker &marker : markers)
            if (!atEnd(marker) && marker.time >= range.end)
                marker.time -= range.end - range.start;
    }
    // Puts a marker appended in the last pass in its place, and orders the list even if no range
    // took effect.
    std::stable_sort(markers.begin(), markers.end(), byTime);
}

void MarkerEditor::RemoveTimeRanges(const std::vector<TimeRange> &ranges)
{
    // The same rule as a stored timeline's: each interval keeps its state over the times that stay.
    ISliderControl *control = slider();
    // The list is read before anything changes, so a failed read leaves the timeline as it was.
    KVN_TimeLineView view;
    if (!control || ranges.empty() || FAILED(control->GetMarkerList(view)))
        return;
    RemoveTimeRangesFromMarkers(view.markers, ranges);
    // The timeline is as much shorter, its end marker where the last range took it.
    const std::int64_t length = control->GetLength();
    // Each range counts only where it lies within the timeline: with a length of 100, a range from
    // 90 to 120 shortens it by 10. Overlapping ranges would be counted twice.
    std::int64_t removed = 0;
    for (const TimeRange &range : ranges)
        removed += std::max<std::int64_t>(std::min(range.end, length) - std::max<std::int64_t>(range.start, 0), 0);
    control->LockRedraw(true);
    // The length and the markers change together under the redraw lock, so the shorter timeline is
    // not drawn with the old markers. The lock must be released on every path out.
    control->SetLength(std::max<std::int64_t>(length - removed, 0));
    (void)control->SetMarkerList(view);
    control->LockRedraw(false);
}

} // namespace editing
