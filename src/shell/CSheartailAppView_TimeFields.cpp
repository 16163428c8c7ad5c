#include "shell/CSheartailAppView.h"

#include "core/Globals.h"
#include "timeline/CURActionMarkerMove.h"

#include <cmath>

// Frame and key-frame lookups through the timeline control's configuration interface, the time
// fields' frame numbers and the marker glyphs.

namespace {

constexpr std::int64_t kSecond = 10'000'000;

std::int64_t secondStart(std::int64_t time)
{
    return time - time % kSecond;
}

} // namespace

void CSheartailAppView::SetSliderConfig(platform::ComPtr<platform::graph::IModuleConfig> config)
{
    m_sliderConfig = std::move(config);
    m_frameCountCache.clear();
}

void CSheartailAppView::SetSourcePath(const QString &path)
{
    m_sourcePath = path;
    m_frameCountCache.clear();
}

std::int64_t CSheartailAppView::PositionToTime(std::int64_t position) const
{
    const ISliderControl *slider = TimelineControl();
    return slider ? slider->ToSourceTime(position) : position;
}

std::int64_t CSheartailAppView::TimeToPosition(std::int64_t time) const
{
    const ISliderControl *slider = TimelineControl();
    return slider ? slider->ToTimelineTime(time) : time;
}

bool CSheartailAppView::QueryFrameTimes(std::int64_t start, std::int64_t end, std::vector<std::int64_t> &times) const
{
    times.clear();
    if (!m_sliderConfig)
        return false;
    SliderTimeRange range;
    range.start = start;
    range.end = end;
    platform::Variant block(platform::ByteRef{sizeof(SliderTimeRange), &range});
    if (FAILED(m_sliderConfig->GetValue(&slider::Config::FrameStarts, &block)))
        return false;
    times = std::move(range.times);
    return true;
}

std::int64_t CSheartailAppView::KeyFramePosition(const GUID &parameter, std::int64_t position) const
{
    std::int64_t time = PositionToTime(position);
    if (m_sliderConfig) {
        platform::Variant value(time);
        bool ok = false;
        if (SUCCEEDED(m_sliderConfig->GetValue(&parameter, &value))) {
            const std::int64_t answer = value.toInt64(&ok);
            if (ok)
                time = answer;
        }
    }
    return TimeToPosition(time);
}

std::int64_t CSheartailAppView::GetNextKeyFramePosition(std::int64_t position) const
{
    return KeyFramePosition(slider::Config::NextKeyFrame, position);
}

std::int64_t CSheartailAppView::GetPrevKeyFramePosition(std::int64_t position) const
{
    return KeyFramePosition(slider::Config::PreviousKeyFrame, position);
}

std::int64_t CSheartailAppView::GetNearestKeyFramePosition(std::int64_t position) const
{
    return KeyFramePosition(slider::Config::NearestKeyFrame, position);
}

std::int64_t CSheartailAppView::ConfigTime(const GUID &parameter) const
{
    if (!m_sliderConfig)
        return 0;
    platform::Variant value;
    if (FAILED(m_sliderConfig->GetValue(&parameter, &value)))
        return 0;
    bool ok = false;
    const std::int64_t time = value.toInt64(&ok);
    return ok ? time : 0;
}

std::int64_t CSheartailAppView::GetMovieDurationPosition() const
{
    return TimeToPosition(ConfigTime(slider::Config::Duration));
}

std::int64_t CSheartailAppView::GetLastKeyFramePosition() const
{
    return TimeToPosition(ConfigTime(slider::Config::LastKeyFrame));
}

HRESULT CSheartailAppView::GetFrameInSecond(std::int64_t &position, int &index) const
{
    std::int64_t time = PositionToTime(position);
    std::vector<std::int64_t> times;
    if (!QueryFrameTimes(secondStart(time), time + 1, times))
        return E_FAIL;
    index = times.empty() ? 0 : static_cast<int>(times.size()) - 1;
    if (!times.empty())
        time = times.back();
    position = TimeToPosition(time);
    return S_OK;
}

// ---- IFrameInSecCB ----

HRESULT CSheartailAppView::GetFrameInSecond(std::int64_t time, int *frame)
{
    if (!frame)
        return E_POINTER;
    if (!m_sliderConfig)
        return E_FAIL;
    if (const auto it = m_frameCountCache.find(time); it != m_frameCountCache.end()) {
        *frame = it->second;
        return S_OK;
    }
    std::vector<std::int64_t> times;
    if (!QueryFrameTimes(secondStart(time), time, times))
        return E_FAIL;
    const int count = static_cast<int>(times.size());
    if (m_frameCountCache.size() >= kFrameCountCacheSize)
        m_frameCountCache.erase(m_frameCountCache.begin());
    m_frameCountCache.emplace(time, count);
    *frame = count;
    return S_OK;
}

HRESULT CSheartailAppView::GetFrameTime(std::int64_t time, int frame, std::int64_t *result)
{
    if (!result)
        return E_POINTER;
    if (!m_sliderConfig)
        return E_FAIL;
    std::vector<std::int64_t> times;
    if (frame < 0) {
        // The last frame of the nearest earlier second that has frames.
        for (std::int64_t start = time - kSecond; start >= 0; start -= kSecond) {
            const std::int64_t second = secondStart(start);
            if (QueryFrameTimes(second, second + kSecond, times) && !times.empty()) {
                *result = times.back();
                return S_OK;
            }
        }
        *result = 0;
        return S_OK;
    }
    const std::int64_t length = ConfigTime(slider::Config::Duration);
    int counted = 0;
    std::int64_t last = -1;
    for (std::int64_t second = secondStart(time); second < length; second += kSecond) {
        if (!QueryFrameTimes(second, second + kSecond, times))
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

int CSheartailAppView::SnapToEditingPlayerGrid(std::int64_t &)
{
    return -1; // no editing player until the editing parts make one
}

int CSheartailAppView::CorrectTime(std::int64_t &time, bool roundTo10ms)
{
    if (m_movieLength != 0 && time == m_movieLength)
        return 0;
    const int snapped = SnapToEditingPlayerGrid(time);
    if (snapped < 0)
        return 0;
    if (!roundTo10ms)
        return snapped;
    const std::int64_t hundredths = time * 100 / kSecond;
    if (static_cast<double>(time) * 100.0 / static_cast<double>(kSecond) != static_cast<double>(hundredths)) {
        time = (hundredths + 1) * 100'000;
        g_Logger << u"}\r\nCSheartailAppView::CorrectTime - OUT#regular \r\n\r\n";
        return 1;
    }
    g_Logger << u"}\r\nCSheartailAppView::CorrectTime - OUT#3 \r\n\r\n";
    return snapped;
}

// ---- markers ----

std::vector<SliderMarkerInfo> CSheartailAppView::GetMarkers(bool onlySelected) const
{
    std::vector<SliderMarkerInfo> markers;
    const ISliderControl *slider = TimelineControl();
    if (!slider)
        return markers;
    const std::int32_t count = slider->GetMarkerCount();
    for (std::int32_t i = 0; i < count; ++i) {
        SliderMarkerInfo info;
        if (FAILED(slider->GetMarker(i, info)))
            continue;
        if (!onlySelected || info.selected == 1)
            markers.push_back(info);
    }
    return markers;
}

int CSheartailAppView::GetMarkerBitmapId(std::int32_t index, bool selected) const
{
    const ISliderControl *slider = TimelineControl();
    if (!slider)
        return 0;
    SliderMarkerInfo marker, previous;
    if (FAILED(slider->GetMarker(index, marker)))
        return 0;
    const bool previousJoin = index > 0 && SUCCEEDED(slider->GetMarker(index - 1, previous)) && (previous.flags & 0x10);
    if ((marker.flags & 0x10) || previousJoin)
        return selected ? 574 : 573;
    // An edge marker is the first or the last one without flag 0x20.
    const std::int32_t count = slider->GetMarkerCount();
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

int CSheartailAppView::MarkerBitmapId(int kind, bool edge, bool selected)
{
    if (kind == 0)
        return selected ? (edge ? 575 : 378) : (edge ? 576 : 570);
    if (kind == 1)
        return selected ? (edge ? 577 : 571) : (edge ? 578 : 379);
    return 0;
}

// ---- typed times ----

std::int64_t CSheartailAppView::TypedTarget(std::int64_t typed) const
{
    // Past the last key frame and not before the end, the end itself; else the nearest key frame.
    const std::int64_t length = GetMovieDurationPosition();
    if (typed > GetLastKeyFramePosition() && typed >= length)
        return length;
    return GetNearestKeyFramePosition(typed);
}

void CSheartailAppView::PushMarkerMove(std::int32_t, std::int64_t from, std::int64_t to)
{
    // Looked up at its time before the move; pushing it writes the backup and marks the project.
    PushUndoAction(std::make_unique<CURActionMarkerMove>(this, from, from, to));
}

void CSheartailAppView::ApplyPositionField(int snap)
{
    (void)SetTimelineKeyFrameSnap(snap && IsKeyFrameSnapOn(0) ? 1 : 0);
    ISliderControl *slider = TimelineControl();
    if (m_sourcePath.isEmpty() || !slider || !m_editPosition)
        return;
    ResetMarkerSelection();
    const std::int64_t current = slider->GetPosition();
    const std::int64_t typed = TimeToPosition(m_editPosition->GetTime());
    if (EditingPlayerHasMedia()) {
        const std::int64_t target = TypedTarget(typed);
        SeekEditingPlayer(PositionToTime(target));
        if (target != current)
            slider->SetPosition(target);
        m_editPosition->SetTime(target, true);
    }
    m_lastMovedMarker = -1;
    GetMarkerEditor().m_movedMarker = m_lastMovedMarker; // the marker steps and jumps move
}

void CSheartailAppView::ApplyBeginField(int snap)
{
    (void)SetTimelineKeyFrameSnap(snap && IsKeyFrameSnapOn(1) ? 1 : 0);
    ISliderControl *slider = TimelineControl();
    if (m_sourcePath.isEmpty() || m_selectedBeginMarker < 0 || !slider || !m_editBegin || !m_editEnd)
        return;
    std::int64_t typed = TimeToPosition(m_editBegin->GetTime());
    std::int32_t begin = m_selectedBeginMarker;
    SliderMarkerInfo marker, previous;
    if (FAILED(slider->GetMarker(begin, marker)))
        return;
    // After a collapsed interval the begin stays on the marker that closes it.
    if (begin > 0 && SUCCEEDED(slider->GetMarker(begin - 1, previous)) && (previous.flags & slider::MarkerBit::Collapsed)) {
        typed = previous.timelineTime;
        m_editBegin->SetTime(typed, true);
    }
    if (EditingPlayerHasMedia()) {
        const std::int64_t target = TypedTarget(typed);
        SeekEditingPlayer(PositionToTime(target));
        m_lastMovedMarkerTime = target;
        if (target != marker.timelineTime)
            PushMarkerMove(begin, marker.timelineTime, target);
        (void)slider->MoveMarker(begin, target);
        m_selectedBeginMarker = begin;
        m_lastMovedMarker = begin;
        GetMarkerEditor().m_movedMarker = m_lastMovedMarker; // the marker steps and jumps move
        m_editBegin->SetTime(target, true);
        std::int32_t first = -1, second = -1;
        slider->GetCurrentMarkers(first, second);
        if (second < 0) {
            if (!m_editEnd->IsReadOnly())
                m_editEnd->SetReadOnly(true);
            m_editEnd->SetTime(target, true);
        }
    }
    UpdateSelectionLabel();
}

void CSheartailAppView::ApplyEndField(int snap)
{
    (void)SetTimelineKeyFrameSnap(snap && IsKeyFrameSnapOn(0) ? 1 : 0);
    ISliderControl *slider = TimelineControl();
    if (m_sourcePath.isEmpty() || m_selectedEndMarker < 0 || !slider || !m_editBegin || !m_editEnd)
        return;
    const std::int64_t typed = TimeToPosition(m_editEnd->GetTime());
    std::int32_t end = m_selectedEndMarker;
    SliderMarkerInfo marker;
    if (FAILED(slider->GetMarker(end, marker)))
        return;
    if (marker.flags & slider::MarkerBit::Collapsed) {
        // A collapsed interval starts here: the end shows the marker after it, nothing moves.
        SliderMarkerInfo next;
        if (SUCCEEDED(slider->GetMarker(end + 1, next))) {
            SeekEditingPlayer(PositionToTime(next.timelineTime));
            m_editEnd->SetTime(next.timelineTime, true);
        }
        return;
    }
    if (!EditingPlayerHasMedia())
        return;
    const std::int64_t target = TypedTarget(typed);
    SeekEditingPlayer(PositionToTime(target));
    m_lastMovedMarkerTime = target;
    if (target != marker.timelineTime)
        PushMarkerMove(end, marker.timelineTime, target);
    (void)slider->MoveMarker(end, target);
    m_selectedEndMarker = end;
    m_lastMovedMarker = end;
    GetMarkerEditor().m_movedMarker = m_lastMovedMarker; // the marker steps and jumps move
    m_editEnd->SetTime(target, true);
    std::int32_t first = -1, second = -1;
    slider->GetCurrentMarkers(first, second);
    if (second < 0) {
        m_selectedBeginMarker = -1;
        m_selectedEndMarker = first;
        if (!m_editBegin->IsReadOnly())
            m_editBegin->SetReadOnly(true);
        m_editBegin->SetTime(target, true);
        UpdateSelectionLabel();
    }
}

