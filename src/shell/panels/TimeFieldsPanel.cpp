/*
 * Turns the times shown and typed in the position, begin and end fields into timeline positions,
 * frame numbers and marker moves. Lookups convert a position to a source time, put the question to
 * the slider's configuration interface through a Variant, and convert the answer back. Frame
 * numbering rests on FieldSecond and secondBegins, which shift the start of a second to match the
 * first picture of the file holding the time. The Apply methods read a field, choose a target with
 * typedTarget, seek the player, then move the slider or the marker. The one state kept here is the
 * frame count cache, whose entries are checked against their second's start before use.
 */
#include "shell/panels/TimeFieldsPanel.h"

#include "shell/panels/ITimeFieldsPanelHost.h"

#include "components/slider/SliderApi.h"
#include "controls/CSkinEditFramesEx.h"
#include "core/Globals.h"
#include "timelineedit/CURActionMarkerMove.h"

#include "platform/base/Time.h"

#include <algorithm>

namespace shell {

namespace {

using platform::kUnitsPerSecond;

// Cuts a time down to its whole second: with 10,000,000 units to a second, 23,400,000 gives
// 20,000,000. The remainder keeps the sign of the time, so -3,000,000 gives 0, not the second
// below; callers that may hold negative times clamp them first.
std::int64_t secondStart(std::int64_t time)
{
    return time - time % kUnitsPerSecond;
}

} // namespace

TimeFieldsPanel::TimeFieldsPanel(ITimeFieldsPanelHost &host) : m_host(host) {}

std::int64_t TimeFieldsPanel::PositionToTime(std::int64_t position) const
{
    const ISliderControl *slider = m_host.TimelineControl();
    return slider ? slider->ToSourceTime(position) : position;
}

std::int64_t TimeFieldsPanel::TimeToPosition(std::int64_t time) const
{
    const ISliderControl *slider = m_host.TimelineControl();
    return slider ? slider->ToTimelineTime(time) : time;
}

// Callers treat end as exclusive: FrameInSecond adds 1 to its time to include a picture standing
// exactly there. A false return leaves times empty, since it is cleared before anything can fail.
bool TimeFieldsPanel::queryFrameTimes(std::int64_t start, std::int64_t end, std::vector<std::int64_t> &times) const
{
    times.clear();
    platform::graph::IModuleConfig *config = m_host.SliderConfig();
    if (!config)
        return false;
    SliderTimeRange range;
    range.start = start;
    range.end = end;
    // The block carries the address of the local range, and the answer is read from that same
    // struct, so range must stay alive and in place during the call.
    platform::Variant block(platform::ByteRef{sizeof(SliderTimeRange), &range});
    if (FAILED(config->GetValue(&slider::Config::FrameStarts, &block)))
        return false;
    times = std::move(range.times);
    return true;
}

// The Variant goes in holding the source time and comes out holding the key frame. If the
// interface is absent, the call fails or the answer is not a number, time keeps its first value
// and is merely converted back.
std::int64_t TimeFieldsPanel::keyFramePosition(const GUID &parameter, std::int64_t position) const
{
    std::int64_t time = PositionToTime(position);
    if (platform::graph::IModuleConfig *config = m_host.SliderConfig()) {
        platform::Variant value(time);
        bool ok = false;
        if (SUCCEEDED(config->GetValue(&parameter, &value))) {
            const std::int64_t answer = value.toInt64(&ok);
            if (ok)
                time = answer;
        }
    }
    return TimeToPosition(time);
}

std::int64_t TimeFieldsPanel::NextKeyFramePosition(std::int64_t position) const
{
    return keyFramePosition(slider::Config::NextKeyFrame, position);
}

std::int64_t TimeFieldsPanel::PrevKeyFramePosition(std::int64_t position) const
{
    return keyFramePosition(slider::Config::PreviousKeyFrame, position);
}

std::int64_t TimeFieldsPanel::NearestKeyFramePosition(std::int64_t position) const
{
    return keyFramePosition(slider::Config::NearestKeyFrame, position);
}

// A missing interface, a failed call and an unreadable value all give 0, so a caller cannot tell
// them from a real time of 0.
std::int64_t TimeFieldsPanel::configTime(const GUID &parameter) const
{
    platform::graph::IModuleConfig *config = m_host.SliderConfig();
    if (!config)
        return 0;
    platform::Variant value;
    if (FAILED(config->GetValue(&parameter, &value)))
        return 0;
    bool ok = false;
    const std::int64_t time = value.toInt64(&ok);
    return ok ? time : 0;
}

std::int64_t TimeFieldsPanel::MovieDurationPosition() const
{
    return TimeToPosition(configTime(slider::Config::Duration));
}

std::int64_t TimeFieldsPanel::LastKeyFramePosition() const
{
    return TimeToPosition(configTime(slider::Config::LastKeyFrame));
}

// The Variant carries the time in and the file's first picture out. A negative answer counts as no
// picture, which makes callers fall back to plain whole seconds.
std::optional<std::int64_t> TimeFieldsPanel::filePicture(std::int64_t time) const
{
    platform::graph::IModuleConfig *config = m_host.SliderConfig();
    platform::Variant value(time);
    if (!config || FAILED(config->GetValue(&slider::Config::FirstFrame, &value)))
        return std::nullopt;
    bool ok = false;
    const std::int64_t first = value.toInt64(&ok);
    if (!ok || first < 0)
        return std::nullopt;
    return first;
}

// With a first picture at 12.4 s the offset is 0.4 s, so clock second 13 begins at 13.4 s. Second
// 0 begins at 0 whatever the offset, so times ahead of the first picture are not left out of it.
std::int64_t TimeFieldsPanel::secondBegins(std::int64_t clock, std::int64_t time) const
{
    const std::int64_t second = secondStart(std::max<std::int64_t>(clock, 0));
    if (second == 0)
        return 0;
    const std::optional<std::int64_t> first = filePicture(time);
    return second + (first ? *first % kUnitsPerSecond : 0);
}

std::int64_t TimeFieldsPanel::secondBegins(std::int64_t clock) const
{
    const std::int64_t second = secondStart(std::max<std::int64_t>(clock, 0));
    // The second's last unit decides which file's offset applies. If a file's first picture is at
    // 12.4 s, 11.9999999 s already shows that picture and belongs to second 12, so second 11 is
    // looked up at its start instead, in the file before.
    const std::int64_t end = second + kUnitsPerSecond - 1;
    return secondBegins(second, FieldSecond(end) == second ? end : second);
}

// With a first picture at 0.4 s, a time of 3.2 s is 2.8 s after the offset and belongs to second
// 2, while 3.5 s belongs to second 3. A time smaller than the offset is put in second 0 rather
// than going negative.
std::int64_t TimeFieldsPanel::FieldSecond(std::int64_t time) const
{
    const std::optional<std::int64_t> first = filePicture(time);
    if (!first)
        return secondStart(std::max<std::int64_t>(time, 0));
    // The time within a second before the file's first picture shows that picture.
    const std::int64_t shown = time < *first && *first - time < kUnitsPerSecond ? *first : time;
    const std::int64_t offset = *first % kUnitsPerSecond;
    return shown < offset ? 0 : secondStart(shown - offset);
}

// Works on the ascending picture times up to and including the given time. On failure neither
// position nor index is changed; with no picture in the range, index is 0 and position is only
// converted there and back.
HRESULT TimeFieldsPanel::FrameInSecond(std::int64_t &position, int &index) const
{
    std::int64_t time = PositionToTime(position);
    // From the second before: pictures that stand off the seconds leave a time ahead of its
    // second's first picture, and that time shows the last picture of the second before.
    std::vector<std::int64_t> times;
    if (!queryFrameTimes(secondBegins(FieldSecond(time) - kUnitsPerSecond, time), time + 1, times))
        return E_FAIL;
    index = 0;
    if (!times.empty()) {
        time = times.back();
        // The second is worked out again from the picture found, which may lie in the second
        // before the asked time. At 25 frames a second without an offset, 2.05 s finds the picture
        // at 2.04 s; those from 2.00 s on are two, so the index is 1.
        const auto first = std::lower_bound(times.begin(), times.end(), secondBegins(FieldSecond(time), time));
        index = static_cast<int>(times.end() - first) - 1;
    }
    position = TimeToPosition(time);
    return S_OK;
}

HRESULT TimeFieldsPanel::FrameCountInSecond(std::int64_t time, int *frame)
{
    if (!frame)
        return E_POINTER;
    if (!m_host.SliderConfig())
        return E_FAIL;
    const std::int64_t begins = secondBegins(FieldSecond(time), time);
    if (const auto it = m_frameCountCache.find(time); it != m_frameCountCache.end()) {
        // An entry holds only while its second still begins at the same place. A changed first
        // picture shifts that start, and the old count would then be numbered from the wrong
        // picture.
        if (it->second.first == begins) {
            *frame = it->second.second;
            return S_OK;
        }
        m_frameCountCache.erase(it);
    }
    std::vector<std::int64_t> times;
    if (!queryFrameTimes(begins, time, times))
        return E_FAIL;
    const int count = static_cast<int>(times.size());
    // The map is ordered by time, so a full cache drops its smallest time, not its oldest entry.
    if (m_frameCountCache.size() >= kFrameCountCacheSize)
        m_frameCountCache.erase(m_frameCountCache.begin());
    m_frameCountCache.emplace(time, std::pair{begins, count});
    *frame = count;
    return S_OK;
}

// A frame number may run past its second: at 25 frames a second, frame 30 from second 2 uses up
// that second's 25 pictures and lands on number 5 of second 3, at 3.20 s.
HRESULT TimeFieldsPanel::FrameTime(std::int64_t time, int frame, std::int64_t *result) const
{
    if (!result)
        return E_POINTER;
    if (!m_host.SliderConfig())
        return E_FAIL;
    std::vector<std::int64_t> times;
    if (frame < 0) {
        // The last frame of the nearest earlier second that has frames.
        for (std::int64_t start = secondStart(time) - kUnitsPerSecond; start >= 0; start -= kUnitsPerSecond) {
            // A failed query is passed over like a second without pictures, and the search goes on
            // backwards. If it gets below 0 with nothing found, the result is 0.
            if (queryFrameTimes(secondBegins(start), secondBegins(start + kUnitsPerSecond), times) && !times.empty()) {
                *result = times.back();
                return S_OK;
            }
        }
        *result = 0;
        return S_OK;
    }
    const std::int64_t length = configTime(slider::Config::Duration);
    int counted = 0;
    std::int64_t last = -1;
    // The end of each range is computed by the same call as the start of the next, so the ranges
    // meet and no picture is counted twice or skipped. When the movie ends or a query fails first,
    // the last picture seen is the result, or the given time if there was none.
    for (std::int64_t second = secondStart(time); secondBegins(second) < length; second += kUnitsPerSecond) {
        if (!queryFrameTimes(secondBegins(second), secondBegins(second + kUnitsPerSecond), times))
            break;
        for (const std::int64_t t : times) {
            if (counted++ == frame) {
                *result = t;
                return S_OK;
            }
            last = t;
        }
    }
    *result = last >= 0 ? last : time;
    return S_OK;
}

// ---- rounding ----

int TimeFieldsPanel::CorrectTime(std::int64_t &time, bool roundTo10ms) const
{
    // The exact end of the source is left alone, since snapping or rounding could move it off the
    // end. A length of 0 switches this test off.
    const std::int64_t length = m_host.SourceLength();
    if (length != 0 && time == length)
        return 0;
    const int snapped = m_host.SnapToEditingPlayerGrid(time);
    if (snapped < 0)
        return 0;
    if (!roundTo10ms)
        return snapped;
    const std::int64_t hundredths = time * 100 / kUnitsPerSecond;
    // A time that is not a whole number of hundredths goes up: 12,345,678 is 123.45678 hundredths
    // and becomes 124 of them, 12,400,000. This comes after the snap, so the result may stand off
    // the frame grid.
    if (static_cast<double>(time) * 100.0 / static_cast<double>(kUnitsPerSecond) != static_cast<double>(hundredths)) {
        time = (hundredths + 1) * 100'000;
        g_Logger << u"}\r\nCSheartailAppView::CorrectTime - OUT#regular \r\n\r\n";
        return 1;
    }
    g_Logger << u"}\r\nCSheartailAppView::CorrectTime - OUT#3 \r\n\r\n";
    return snapped;
}

// ---- markers ----

std::vector<SliderMarkerInfo> TimeFieldsPanel::Markers(bool onlySelected) const
{
    std::vector<SliderMarkerInfo> markers;
    const ISliderControl *slider = m_host.TimelineControl();
    if (!slider)
        return markers;
    const std::int32_t count = slider->GetMarkerCount();
    for (std::int32_t i = 0; i < count; ++i) {
        SliderMarkerInfo info;
        // Markers that cannot be read are skipped, so an index in the result need not be the
        // marker's index on the control.
        if (FAILED(slider->GetMarker(i, info)))
            continue;
        if (!onlySelected || info.selected == 1)
            markers.push_back(info);
    }
    return markers;
}

int TimeFieldsPanel::MarkerBitmapId(std::int32_t index, bool selected) const
{
    const ISliderControl *slider = m_host.TimelineControl();
    if (!slider)
        return 0;
    SliderMarkerInfo marker, previous;
    if (FAILED(slider->GetMarker(index, marker)))
        return 0;
    // Flag 0x10 on this marker or on the one before it settles the glyph before edges or kept
    // intervals are considered.
    const bool previousJoin = index > 0 && SUCCEEDED(slider->GetMarker(index - 1, previous)) && (previous.flags & 0x10);
    if ((marker.flags & 0x10) || previousJoin)
        return selected ? 574 : 573;
    // An edge marker is the first or the last one without flag 0x20.
    const std::int32_t count = slider->GetMarkerCount();
    // Both stay -1 if every marker carries flag 0x20, and then no valid index counts as an edge.
    std::int32_t first = -1, last = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        SliderMarkerInfo info;
        if (SUCCEEDED(slider->GetMarker(i, info)) && !(info.flags & 0x20)) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    const bool edge = index == first || index == last;
    return MarkerBitmapId(slider->IsMarkerIntervalKept(index) ? 1 : 0, edge, selected);
}

// The ids follow no common order: 378 is the selected inner glyph of kind 0, but 379 is the
// unselected inner glyph of kind 1. They have to be listed, not calculated; another kind gives 0.
int TimeFieldsPanel::MarkerBitmapId(int kind, bool edge, bool selected)
{
    if (kind == 0)
        return selected ? (edge ? 575 : 378) : (edge ? 576 : 570);
    if (kind == 1)
        return selected ? (edge ? 577 : 571) : (edge ? 578 : 379);
    return 0;
}

// ---- typed times ----

std::int64_t TimeFieldsPanel::typedTarget(std::int64_t typed) const
{
    // Past the last key frame and not before the end, the end itself; else the nearest key frame.
    const std::int64_t length = MovieDurationPosition();
    // With the end at 60 s and the last key frame at 58 s, typing 61 s gives 60 s, while 59 s
    // still goes to the nearest key frame. Without this case the end could not be reached by
    // typing unless a key frame stood there.
    if (typed > LastKeyFramePosition() && typed >= length)
        return length;
    return NearestKeyFramePosition(typed);
}

// Callers push only when the target differs from the marker's time, so confirming an unchanged
// field leaves no empty undo step.
void TimeFieldsPanel::pushMarkerMove(std::int64_t from, std::int64_t to)
{
    // Looked up at its time before the move; pushing it writes the backup and marks the project.
    m_host.PushUndoAction(std::make_unique<CURActionMarkerMove>(m_host.TimelineControl(), from, from, to));
}

void TimeFieldsPanel::ApplyPositionField(int snap)
{
    // The snap state is set before the checks below, so it changes even when no typed time can be
    // applied.
    m_host.SetTimelineKeyFrameSnap(snap && m_host.IsKeyFrameSnapOn(0) ? 1 : 0);
    ISliderControl *slider = m_host.TimelineControl();
    controls::CSkinEditFramesEx *field = m_host.PositionField();
    if (!m_host.HasSourcePath() || !slider || !field)
        return;
    m_host.ResetMarkerSelection();
    const std::int64_t current = slider->GetPosition();
    // What the field returns is a source time and must be converted, while SetTime below is handed
    // the timeline position with true.
    const std::int64_t typed = TimeToPosition(field->GetTime());
    if (m_host.EditingPlayerHasMedia()) {
        const std::int64_t target = typedTarget(typed);
        m_host.SeekEditingPlayer(PositionToTime(target));
        if (target != current)
            slider->SetPosition(target);
        field->SetTime(target, true);
    }
    m_host.SetMovedMarker(-1); // the marker steps and jumps move
}

void TimeFieldsPanel::ApplyBeginField(int snap)
{
    m_host.SetTimelineKeyFrameSnap(snap && m_host.IsKeyFrameSnapOn(1) ? 1 : 0);
    ISliderControl *slider = m_host.TimelineControl();
    std::int32_t begin = m_host.CurrentMarkerPair().first;
    controls::CSkinEditFramesEx *beginField = m_host.BeginField();
    controls::CSkinEditFramesEx *endField = m_host.EndField();
    if (!m_host.HasSourcePath() || begin < 0 || !slider || !beginField || !endField)
        return;
    std::int64_t typed = TimeToPosition(beginField->GetTime());
    SliderMarkerInfo marker, previous;
    if (FAILED(slider->GetMarker(begin, marker)))
        return;
    // After a collapsed interval the begin stays on the marker that closes it.
    if (begin > 0 && SUCCEEDED(slider->GetMarker(begin - 1, previous)) &&
        (previous.flags & slider::MarkerBit::Collapsed)) {
        typed = previous.timelineTime;
        beginField->SetTime(typed, true);
    }
    if (m_host.EditingPlayerHasMedia()) {
        const std::int64_t target = typedTarget(typed);
        m_host.SeekEditingPlayer(PositionToTime(target));
        // The undo action has to come before MoveMarker, because it is given the marker's old
        // time.
        if (target != marker.timelineTime)
            pushMarkerMove(marker.timelineTime, target);
        (void)slider->MoveMarker(begin, target); // the marker's index after the move
        // MoveMarker may have changed begin, so the pair and the moved marker are stored only
        // after it; the index read earlier could name another marker by now.
        m_host.SetCurrentMarkerPair(begin, m_host.CurrentMarkerPair().second);
        m_host.SetMovedMarker(begin); // the marker steps and jumps move
        beginField->SetTime(target, true);
        std::int32_t first = -1, second = -1;
        slider->GetCurrentMarkers(first, second);
        // No second marker means no interval to end, so the end field mirrors the begin time and
        // is locked against typing.
        if (second < 0) {
            if (!endField->IsReadOnly())
                endField->SetReadOnly(true);
            endField->SetTime(target, true);
        }
    }
    m_host.UpdateSelectionLabel();
}

void TimeFieldsPanel::ApplyEndField(int snap)
{
    m_host.SetTimelineKeyFrameSnap(snap && m_host.IsKeyFrameSnapOn(0) ? 1 : 0);
    ISliderControl *slider = m_host.TimelineControl();
    std::int32_t end = m_host.CurrentMarkerPair().second;
    controls::CSkinEditFramesEx *beginField = m_host.BeginField();
    controls::CSkinEditFramesEx *endField = m_host.EndField();
    if (!m_host.HasSourcePath() || end < 0 || !slider || !beginField || !endField)
        return;
    const std::int64_t typed = TimeToPosition(endField->GetTime());
    SliderMarkerInfo marker;
    if (FAILED(slider->GetMarker(end, marker)))
        return;
    // This is tested before the player's media, and it returns without an undo action or any
    // change to the current pair.
    if (marker.flags & slider::MarkerBit::Collapsed) {
        // A collapsed interval starts here: the end shows the marker after it, nothing moves.
        SliderMarkerInfo next;
        if (SUCCEEDED(slider->GetMarker(end + 1, next))) {
            m_host.SeekEditingPlayer(PositionToTime(next.timelineTime));
            endField->SetTime(next.timelineTime, true);
        }
        return;
    }
    if (!m_host.EditingPlayerHasMedia())
        return;
    const std::int64_t target = typedTarget(typed);
    m_host.SeekEditingPlayer(PositionToTime(target));
    if (target != marker.timelineTime)
        pushMarkerMove(marker.timelineTime, target);
    (void)slider->MoveMarker(end, target); // the marker's index after the move
    m_host.SetCurrentMarkerPair(m_host.CurrentMarkerPair().first, end);
    m_host.SetMovedMarker(end); // the marker steps and jumps move
    endField->SetTime(target, true);
    std::int32_t first = -1, second = -1;
    // A lone marker comes back as first with second negative, while the end field works on the
    // pair's second, hence the swap to (-1, first) below.
    slider->GetCurrentMarkers(first, second);
    if (second < 0) {
        // A lone marker stays the end field's: the begin field is read-only from here.
        m_host.SetCurrentMarkerPair(-1, first);
        if (!beginField->IsReadOnly())
            beginField->SetReadOnly(true);
        beginField->SetTime(target, true);
        m_host.UpdateSelectionLabel();
    }
}

} // namespace shell
