/*
 * Holds the slider's state without drawing: a sorted marker list that splits the timeline into
 * intervals, the cursor, the selection, the zoomed view and the loaded clips. The flags of a
 * marker describe the interval that starts at it, so cutting, keeping and silencing are edits to
 * the left marker. Timelines come in through SetTimeline, which lays out the clips and takes over
 * the markers, and go out as the full timeline or as the kept parts. During playback of the kept
 * parts a small state machine decides when times are mapped between the two.
 */
#include "SliderModel.h"

#include "FrameIndexSet.h"
#include "SliderConfig.h"

#include "components/thumbnails/MediaOpening.h"
#include "platform/base/SaturatingMath.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace slider {

namespace {

// The shortest span the widest zoom shows.
constexpr double kMinVisibleSpan = 10'000'000.0;

bool byTime(const SliderMarkerInfo &a, const SliderMarkerInfo &b)
{
    return a.timelineTime < b.timelineTime;
}

// Sets both times to the same value and derives state from the Kept bit; answer() recomputes the
// source time when the marker is read.
SliderMarkerInfo edgeMarker(std::int64_t time, std::uint32_t stateBits)
{
    SliderMarkerInfo m;
    m.timelineTime = time;
    m.sourceTime = time;
    m.selected = 0;
    m.kindFlag = 0;
    m.flags = stateBits;
    m.state = (stateBits & MarkerBit::Kept) ? 1 : 0;
    m.reserved = 0;
    return m;
}

} // namespace

SliderModel::SliderModel() = default;

SliderModel::~SliderModel()
{
    reloaded(); // interfaces still held refuse from now on
}

// Ends the life of everything tied to the current source. The index is retired before it is
// released because configuration objects share ownership of it: dropping this pointer alone would
// leave them answering for the old source.
void SliderModel::reloaded()
{
    ++m_generation;
    if (m_frames)
        m_frames->retire();
    m_frames.reset();
    m_map = MapState::Off;
}

// With cut markers an interval starts out kept and has to be cut; with keep markers it starts out
// dropped and has to be kept.
std::uint32_t SliderModel::defaultStateBits() const
{
    return m_markersType == MarkersCut ? MarkerBit::Kept : 0u;
}

void SliderModel::resetToOneInterval()
{
    m_markers.clear();
    m_markers.push_back(edgeMarker(0, defaultStateBits()));
    // A zero length gets a single marker, since two at time 0 would break the rule of distinct
    // times.
    if (m_length > 0)
        m_markers.push_back(edgeMarker(m_length, defaultStateBits()));
    m_selectedInterval = -1;
}

// Restores the list's rules after the length or the markers changed: rising distinct times inside
// [0, m_length], with a marker at 0 and, for a length above 0, one at the end. Example: 0, 80,
// 120, 200 with length 100 becomes 0, 80, 100; the marker from 120 lands on the end and the one
// from 200 is dropped as its duplicate.
void SliderModel::normalise()
{
    std::stable_sort(m_markers.begin(), m_markers.end(), byTime);
    std::vector<SliderMarkerInfo> kept;
    for (SliderMarkerInfo m : m_markers) {
        m.timelineTime = std::clamp<std::int64_t>(m.timelineTime, 0, m_length);
        if (!kept.empty() && kept.back().timelineTime == m.timelineTime)
            continue; // the first of equal times stays
        kept.push_back(m);
    }
    if (kept.empty() || kept.front().timelineTime != 0)
        kept.insert(kept.begin(), edgeMarker(0, defaultStateBits()));
    if (m_length > 0 && kept.back().timelineTime != m_length)
        kept.push_back(edgeMarker(m_length, defaultStateBits()));
    m_markers = std::move(kept);
    // The selected interval is an index into the marker list, so it is dropped wherever markers
    // may have shifted.
    m_selectedInterval = -1;
}

// Keeps the list sorted by inserting at the lower bound, and refuses a time that is already taken.
bool SliderModel::insert(const SliderMarkerInfo &marker)
{
    const auto at = std::lower_bound(m_markers.begin(), m_markers.end(), marker, byTime);
    if (at != m_markers.end() && at->timelineTime == marker.timelineTime)
        return false;
    m_markers.insert(at, marker);
    m_selectedInterval = -1;
    return true;
}

// The source time depends on whether the playback map is active, so it is worked out on each read
// rather than trusted from the stored record, which MoveMarker does not refresh.
SliderMarkerInfo SliderModel::answer(const SliderMarkerInfo &stored) const
{
    SliderMarkerInfo info = stored;
    info.sourceTime = ToSourceTime(stored.timelineTime);
    return info;
}

// Cursor and length

void SliderModel::SetPosition(std::int64_t time)
{
    m_position = std::clamp<std::int64_t>(time, 0, std::max<std::int64_t>(m_length, 0));
    // A position set while armed means playback runs on the full timeline.
    if (m_map == MapState::Armed)
        m_map = MapState::Off;
}

void SliderModel::SetLength(std::int64_t length)
{
    // Set before the markers, cursor and view are fitted, because all three are clamped against
    // it. When the length grows, the old end marker stays as an inner one: 0, 100 becomes 0, 100,
    // 200 for length 200.
    m_length = std::max<std::int64_t>(length, 0);
    if (m_markers.empty())
        resetToOneInterval();
    else
        normalise();
    m_position = std::clamp<std::int64_t>(m_position, 0, m_length);
    clampView();
}

// Looks for a marker strictly beyond the cursor, so a cursor standing on a marker moves off it.
// With no marker on that side the cursor stays.
void SliderModel::GoToMarker(bool next)
{
    if (next) {
        for (const SliderMarkerInfo &m : m_markers) {
            if (m.timelineTime > m_position) {
                m_position = m.timelineTime;
                return;
            }
        }
    } else {
        for (auto it = m_markers.rbegin(); it != m_markers.rend(); ++it) {
            if (it->timelineTime < m_position) {
                m_position = it->timelineTime;
                return;
            }
        }
    }
}

// Markers

std::int64_t SliderModel::AddMarkerAt(std::int64_t time)
{
    if (time < 0 || time > m_length || FindMarker(time) >= 0)
        return -1;
    // The new marker starts the right half of the interval it splits: both halves keep its state.
    SliderMarkerInfo marker = edgeMarker(time, defaultStateBits());
    // The list is in time order, so the last match is the nearest marker to the left. Splitting a
    // cut interval 0 to 100 at 40 therefore gives two cut halves.
    for (const SliderMarkerInfo &m : m_markers) {
        if (m.timelineTime < time) {
            marker.flags = m.flags & MarkerBit::Document;
            marker.state = m.state;
        }
    }
    if (!insert(marker))
        return -1;
    return time;
}

void SliderModel::RemoveAllMarkers()
{
    resetToOneInterval();
}

// marker is both input and output: it returns the index after the move. All checks come before the
// erase, so a refused move changes nothing. Moving index 1 of 0, 100, 200, 300 to time 250 leaves
// 0, 200, 300, finds slot 2 and returns 2.
HRESULT SliderModel::MoveMarker(std::int32_t &marker, std::int64_t time)
{
    if (marker < 0 || marker >= GetMarkerCount() || time < 0 || time > m_length)
        return E_INVALIDARG;
    const std::int32_t other = FindMarker(time);
    // Landing on another marker is refused to keep times distinct; moving a marker to its own time
    // is allowed.
    if (other >= 0 && other != marker)
        return E_INVALIDARG;
    SliderMarkerInfo moved = m_markers[static_cast<std::size_t>(marker)];
    m_markers.erase(m_markers.begin() + marker);
    moved.timelineTime = time;
    const auto at = std::lower_bound(m_markers.begin(), m_markers.end(), moved, byTime);
    marker = static_cast<std::int32_t>(at - m_markers.begin());
    m_markers.insert(at, moved);
    m_selectedInterval = -1;
    return S_OK;
}

HRESULT SliderModel::GetMarker(std::int32_t marker, SliderMarkerInfo &info) const
{
    if (marker < 0 || marker >= GetMarkerCount())
        return E_INVALIDARG;
    info = answer(m_markers[static_cast<std::size_t>(marker)]);
    return S_OK;
}

std::int32_t SliderModel::FindMarker(std::int64_t time) const
{
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        if (m_markers[i].timelineTime == time)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Removing an inner marker joins its interval to the one on its left, whose flags then cover both.
HRESULT SliderModel::RemoveMarker(std::int64_t time)
{
    const std::int32_t marker = FindMarker(time);
    if (marker < 0)
        return E_INVALIDARG;
    m_markers.erase(m_markers.begin() + marker);
    m_selectedInterval = -1;
    return S_OK;
}

// Null pointers leave their field alone, and time wins over sourceTime when both are given.
HRESULT SliderModel::SetMarkerFields(std::int32_t marker, const std::int64_t *time, const std::int64_t *sourceTime,
                                     const std::int32_t *selected, const std::int32_t *state,
                                     const std::uint32_t *flags)
{
    if (marker < 0 || marker >= GetMarkerCount())
        return E_INVALIDARG;
    if (time || sourceTime) {
        const std::int64_t target = time ? *time : ToTimelineTime(*sourceTime);
        // The move comes first because it is the one step that can still fail. It also updates
        // marker, so the fields below are written to the moved record and not to whatever took its
        // old slot.
        const HRESULT hr = MoveMarker(marker, target);
        if (FAILED(hr))
            return hr;
    }
    SliderMarkerInfo &m = m_markers[static_cast<std::size_t>(marker)];
    if (selected)
        m.selected = *selected ? 1 : 0;
    if (state)
        m.state = *state;
    if (flags)
        m.flags = *flags;
    return S_OK;
}

HRESULT SliderModel::SetDragStart(std::int32_t marker, std::int64_t time)
{
    if (marker < 0 || marker >= GetMarkerCount())
        return E_INVALIDARG;
    m_markers[static_cast<std::size_t>(marker)].previousTime = time;
    return S_OK;
}

HRESULT SliderModel::ExpandInterval(std::int32_t interval)
{
    if (interval < 0 || interval + 1 >= GetMarkerCount())
        return E_INVALIDARG;
    m_markers[static_cast<std::size_t>(interval)].flags &= ~MarkerBit::Collapsed;
    return S_OK;
}

// The first and last markers stay even when selected, because they bound the timeline. Two or
// fewer markers leave nothing to remove.
void SliderModel::RemoveSelectedMarkers()
{
    if (m_markers.size() <= 2)
        return;
    std::vector<SliderMarkerInfo> kept;
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        const bool edge = i == 0 || i + 1 == m_markers.size();
        if (edge || !m_markers[i].selected)
            kept.push_back(m_markers[i]);
    }
    m_markers = std::move(kept);
    m_selectedInterval = -1;
}

// Leaves the list empty, with no edge markers, so the interval count is 0. SetLength or
// SetTimeline builds the edges again.
void SliderModel::RemoveAllIntervals()
{
    m_markers.clear();
    m_selectedInterval = -1;
}

HRESULT SliderModel::AddMarkerRecord(const SliderMarkerInfo &info)
{
    // Placed by its source time; its timeline time is the control's to compute.
    const std::int64_t time = ToTimelineTime(info.sourceTime);
    // A negative source time is tested by itself: with the map active, ToTimelineTime would turn
    // it into the start of the first kept interval and hide it.
    if (info.sourceTime < 0 || time < 0 || time > m_length)
        return E_INVALIDARG;
    SliderMarkerInfo marker = info;
    marker.timelineTime = time;
    const std::int32_t existing = FindMarker(time);
    if (existing >= 0) {
        // A marker already at this time is replaced whole, flags and selection included. No index
        // shifts, so the selected interval can stay.
        m_markers[static_cast<std::size_t>(existing)] = marker;
        return S_OK;
    }
    return insert(marker) ? S_OK : E_FAIL;
}

// Compares and returns source times, both ends included. With the map active, neighbouring markers
// around a cut can give the same time twice.
HRESULT SliderModel::GetMarkersInRange(SliderTimeRange &range) const
{
    range.times.clear();
    for (const SliderMarkerInfo &m : m_markers) {
        const std::int64_t source = ToSourceTime(m.timelineTime);
        if (source >= range.start && source <= range.end)
            range.times.push_back(source);
    }
    return S_OK;
}

bool SliderModel::IsMarkerIntervalKept(std::int32_t marker) const
{
    if (marker < 0 || marker >= GetMarkerCount())
        return false;
    return (m_markers[static_cast<std::size_t>(marker)].flags & MarkerBit::Kept) != 0;
}

// Intervals

void SliderModel::InvertIntervals()
{
    // The last marker is left out because no interval starts at it.
    for (std::size_t i = 0; i + 1 < m_markers.size(); ++i)
        m_markers[i].flags ^= MarkerBit::Kept;
}

void SliderModel::KeepInterval(std::int32_t interval)
{
    if (interval >= 0 && interval < GetIntervalCount())
        m_markers[static_cast<std::size_t>(interval)].flags |= MarkerBit::Kept;
}

void SliderModel::CutInterval(std::int32_t interval)
{
    if (interval >= 0 && interval < GetIntervalCount())
        m_markers[static_cast<std::size_t>(interval)].flags &= ~MarkerBit::Kept;
}

std::int32_t SliderModel::GetIntervalCount() const
{
    // n markers bound n - 1 intervals; an empty list must give 0, not -1.
    return std::max(GetMarkerCount() - 1, 0);
}

HRESULT SliderModel::GetInterval(std::int32_t interval, SliderIntervalInfo &info) const
{
    if (interval < 0 || interval >= GetIntervalCount())
        return E_INVALIDARG;
    const SliderMarkerInfo &a = m_markers[static_cast<std::size_t>(interval)];
    const SliderMarkerInfo &b = m_markers[static_cast<std::size_t>(interval) + 1];
    info = SliderIntervalInfo{};
    info.start = a.timelineTime;
    info.end = b.timelineTime;
    info.kept = (a.flags & MarkerBit::Kept) ? 1 : 0;
    info.number = interval;
    // The document's collapsed mark is reported to callers as a read-only interval.
    info.flags = ((a.flags & MarkerBit::Silence) ? IntervalBit::Silence : 0u) |
                 ((a.flags & MarkerBit::Collapsed) ? IntervalBit::ReadOnly : 0u);
    return S_OK;
}

HRESULT SliderModel::SetIntervalAudioSilence(std::int32_t interval, bool silence)
{
    if (interval < 0 || interval >= GetIntervalCount())
        return E_INVALIDARG;
    std::uint32_t &flags = m_markers[static_cast<std::size_t>(interval)].flags;
    flags = silence ? (flags | MarkerBit::Silence) : (flags & ~MarkerBit::Silence);
    return S_OK;
}

void SliderModel::SetMarkersType(std::int32_t type)
{
    // Values other than MarkersKeep count as MarkersCut. Existing markers keep their flags; the
    // type affects the defaults for markers made later.
    m_markersType = type == MarkersKeep ? MarkersKeep : MarkersCut;
}

// Selection

void SliderModel::SelectMarker(std::int32_t marker, bool addToSelection)
{
    if (!addToSelection)
        ClearSelection();
    if (marker >= 0 && marker < GetMarkerCount())
        m_markers[static_cast<std::size_t>(marker)].selected = 1;
    m_selectedInterval = -1;
}

void SliderModel::SelectInterval(std::int32_t interval)
{
    // Must come before the assignment, since ClearSelection also resets m_selectedInterval.
    ClearSelection();
    if (interval >= 0 && interval < GetIntervalCount())
        m_selectedInterval = interval;
}

void SliderModel::ClearSelection()
{
    for (SliderMarkerInfo &m : m_markers)
        m.selected = 0;
    m_selectedInterval = -1;
}

// Answers which markers a command applies to, trying in turn the selected interval, one selected
// marker (second stays -1), two selected neighbours, and the interval under the cursor. A larger
// or scattered selection falls through to the cursor. Without markers both results are -1.
void SliderModel::GetCurrentMarkers(std::int32_t &first, std::int32_t &second) const
{
    first = -1;
    second = -1;
    if (m_selectedInterval >= 0) {
        first = m_selectedInterval;
        second = m_selectedInterval + 1;
        return;
    }
    std::vector<std::int32_t> selected;
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        if (m_markers[i].selected)
            selected.push_back(static_cast<std::int32_t>(i));
    }
    if (selected.size() == 1) {
        first = selected.front();
        return;
    }
    if (selected.size() == 2 && selected[1] == selected[0] + 1) {
        first = selected[0];
        second = selected[1];
        return;
    }
    // The pair around the cursor; at the end the last interval's.
    for (std::size_t i = 0; i + 1 < m_markers.size(); ++i) {
        // Intervals include their start but not their end: with 0, 100, 200 a cursor at 100 gives
        // the pair 1, 2. The last interval also takes its end, so a cursor at 200 gives the same
        // pair.
        if (m_markers[i].timelineTime <= m_position &&
            (m_position < m_markers[i + 1].timelineTime || i + 2 == m_markers.size())) {
            first = static_cast<std::int32_t>(i);
            second = static_cast<std::int32_t>(i) + 1;
            return;
        }
    }
}

// Reports just the explicit selection, with no fallback to the cursor as in GetCurrentMarkers. Of
// several selected markers the first is named.
void SliderModel::GetSelection(std::int32_t &marker, std::int32_t &state) const
{
    if (m_selectedInterval >= 0) {
        marker = m_selectedInterval;
        state = SelectionInterval;
        return;
    }
    for (std::size_t i = 0; i < m_markers.size(); ++i) {
        if (m_markers[i].selected) {
            marker = static_cast<std::int32_t>(i);
            state = SelectionMarkers;
            return;
        }
    }
    marker = -1;
    state = SelectionNone;
}

// Resolves through GetCurrentMarkers, so without a selection it describes the interval under the
// cursor. An end of -1 means a lone marker, and a number of -1 means that there are no markers to
// describe.
void SliderModel::GetSelectedInterval(SliderIntervalInfo &interval) const
{
    interval = SliderIntervalInfo{};
    std::int32_t first = -1;
    std::int32_t second = -1;
    GetCurrentMarkers(first, second);
    if (first < 0) {
        interval.start = -1;
        interval.end = -1;
        interval.number = -1;
        return;
    }
    if (second >= 0) {
        (void)GetInterval(first, interval);
        return;
    }
    const SliderMarkerInfo &m = m_markers[static_cast<std::size_t>(first)];
    interval.start = m.timelineTime;
    interval.end = -1;
    interval.kept = (m.flags & MarkerBit::Kept) ? 1 : 0;
    interval.number = first;
    interval.flags = ((m.flags & MarkerBit::Silence) ? IntervalBit::Silence : 0u) |
                     ((m.flags & MarkerBit::Collapsed) ? IntervalBit::ReadOnly : 0u);
}

// Zoom and view state

double SliderModel::GetMaxZoom() const
{
    if (m_maxZoom > 0.0)
        return std::max(1.0, m_maxZoom);
    return std::max(1.0, static_cast<double>(m_length) / kMinVisibleSpan);
}

void SliderModel::SetMaxZoom(double maxZoom)
{
    if (!std::isfinite(maxZoom))
        return;
    // Zero or a negative value switches back to the limit derived from the length.
    m_maxZoom = std::max(0.0, maxZoom);
    clampView();
}

// Brings zoom, start and end into agreement and has to run after a change to the length, the zoom
// limit, the zoom or the start. Example: length 100,000,000 at zoom 4 shows 25,000,000, so a start
// of 90,000,000 is pulled back to 75,000,000 and the end becomes 100,000,000.
void SliderModel::clampView()
{
    m_zoom = std::clamp(m_zoom, 1.0, GetMaxZoom());
    const double span = static_cast<double>(m_length) / m_zoom;
    m_visibleStart = std::clamp(m_visibleStart, 0.0, std::max(0.0, static_cast<double>(m_length) - span));
    m_visibleEnd = m_visibleStart + span;
}

void SliderModel::SetZoom(double zoom)
{
    if (!std::isfinite(zoom))
        return;
    // Zoom about the cursor while it is in view, else about the centre.
    const double oldSpan = static_cast<double>(m_length) / m_zoom;
    const double position = static_cast<double>(m_position);
    const bool cursorShown = position >= m_visibleStart && position <= m_visibleEnd;
    const double anchor = cursorShown ? position : m_visibleStart + oldSpan / 2;
    // The anchor keeps its relative place in the view. With length 100,000,000 at zoom 1 and the
    // cursor at 20,000,000, the ratio is 0.2; zoom 4 shows 25,000,000, so the view starts at
    // 15,000,000.
    const double ratio = oldSpan > 0 ? (anchor - m_visibleStart) / oldSpan : 0.0;
    m_zoom = zoom;
    // Limits the zoom before the new span is computed from it; the second call then limits the new
    // start.
    clampView();
    const double span = static_cast<double>(m_length) / m_zoom;
    m_visibleStart = anchor - ratio * span;
    clampView();
}

void SliderModel::ScrollView(std::int64_t visibleStart)
{
    m_visibleStart = static_cast<double>(visibleStart);
    clampView();
}

void SliderModel::Zoom(bool in)
{
    // Steps are powers of two and the current zoom is first rounded to its nearest step. From zoom
    // 5, which is step 2, zooming in gives 8 and zooming out gives 2.
    SetZoomStep(GetZoomStep() + (in ? 1 : -1));
}

void SliderModel::ResetZoom()
{
    m_zoom = 1.0;
    m_visibleStart = 0.0;
    clampView();
}

void SliderModel::GetViewState(SliderViewState &state) const
{
    state = SliderViewState{};
    state.zoom = m_zoom;
    state.visibleStart = m_visibleStart;
    state.visibleEnd = m_visibleEnd;
    state.position = m_position;
    state.zoomStep = GetZoomStep();
}

void SliderModel::SetViewState(const SliderViewState &state)
{
    if (std::isfinite(state.zoom) && std::isfinite(state.visibleStart) && std::isfinite(state.visibleEnd) &&
        state.visibleEnd > state.visibleStart) {
        // The visible range decides; the zoom follows from it.
        m_zoom = static_cast<double>(m_length) / (state.visibleEnd - state.visibleStart);
        m_visibleStart = state.visibleStart;
        clampView();
    }
    // The cursor is taken over even when the visible range was refused.
    m_position = std::clamp<std::int64_t>(state.position, 0, m_length);
}

std::int32_t SliderModel::GetZoomStepCount() const
{
    // Steps run from 0 to floor(log2(max)). A maximum of 60 gives six steps, zoom 1 to 32.
    return 1 + static_cast<std::int32_t>(std::floor(std::log2(GetMaxZoom())));
}

std::int32_t SliderModel::GetZoomStep() const
{
    // A zoom between the last power of two and the maximum can round past the last step, hence the
    // clamp: 60 rounds to 6 and is reported as 5.
    return std::clamp(static_cast<std::int32_t>(std::lround(std::log2(m_zoom))), 0, GetZoomStepCount() - 1);
}

void SliderModel::SetZoomStep(std::int32_t step)
{
    step = std::clamp(step, 0, GetZoomStepCount() - 1);
    SetZoom(std::min(std::ldexp(1.0, step), GetMaxZoom()));
}

// Source and documents

HRESULT SliderModel::SetSourceDescription(const SliderSourceDescription *source)
{
    // Retires the old index first, so that configuration objects given out for the previous source
    // stop answering.
    reloaded();
    m_hasSource = source != nullptr;
    m_source = source ? *source : SliderSourceDescription{};
    m_source.mediaInfo.clear(); // the caller's records are not kept
    if (source) {
        // A null source leaves the stream choices as they were.
        m_videoStream = source->previewVideoStream;
        m_audioStream = source->previewAudioStream;
    }
    return S_OK;
}

platform::ComPtr<platform::graph::IModuleConfig> SliderModel::GetConfig()
{
    if (!m_hasSource || m_source.sourcePath.isEmpty())
        return nullptr;
    // The index is opened on first use and then shared by later configuration objects until
    // reloaded() drops it. A failed open is not remembered, so the next call tries again.
    if (!m_frames) {
        std::vector<FrameIndexSet::Segment> segments;
        // A project is indexed clip by clip with its timeline offsets, and another source as one
        // segment for its file.
        if (m_source.fileType == thumbnails::kProjectFileType) {
            for (const Clip &clip : clips())
                segments.push_back({clip.src, clip.index, clip.start, clip.length, clip.offset});
        } else {
            segments.push_back({m_source.sourcePath, m_source.indexPath, 0, -1, 0});
        }
        m_frames = FrameIndexSet::open(segments, m_source.fileType == thumbnails::kProjectFileType ? 0 : m_source.fileType,
                                       m_videoStream);
        if (!m_frames)
            return nullptr;
    }
    return platform::ComPtr<platform::graph::IModuleConfig>::attach(new SliderConfig(m_frames));
}

HRESULT SliderModel::SetVideoStream(std::int32_t stream)
{
    // The frame index was opened for one video stream, so it cannot be kept. SetAudioStream has no
    // such need, as the audio stream plays no part in opening the index.
    reloaded();
    m_videoStream = stream;
    return S_OK;
}

HRESULT SliderModel::SetAudioStream(std::int32_t stream)
{
    m_audioStream = stream;
    return S_OK;
}

// Presents a plain source as a single clip over the whole length, so the export code need not tell
// a file from a loaded timeline.
std::vector<SliderModel::Clip> SliderModel::clips() const
{
    if (!m_clips.empty())
        return m_clips;
    std::vector<Clip> single;
    if (m_hasSource && m_length > 0)
        single.push_back({m_source.sourcePath, m_source.indexPath, 0, m_length, 0});
    return single;
}

std::int64_t SliderModel::GetClipStartTime(std::int32_t clip) const
{
    const std::vector<Clip> all = clips();
    // Clip 0 starts at 0 even when there are no clips; other unknown indices give -1.
    if (clip < 0 || clip >= static_cast<std::int32_t>(all.size()))
        return clip == 0 ? 0 : -1;
    return all[static_cast<std::size_t>(clip)].offset;
}

// Cuts the kept intervals along the clip borders and converts the overlaps to file times. Example:
// clip A has file start 50, length 100 and offset 0, and clip B has file start 0, length 100 and
// offset 100. A kept interval from 60 to 130 yields A 110 to 150 and B 0 to 30.
void SliderModel::keptClips(std::vector<KVN_TimeLineClip> &out) const
{
    out.clear();
    const std::vector<Clip> files = clips();
    for (std::size_t i = 0; i + 1 < m_markers.size(); ++i) {
        const SliderMarkerInfo &m = m_markers[i];
        if (!(m.flags & MarkerBit::Kept))
            continue;
        const std::int64_t a = m.timelineTime;
        const std::int64_t b = m_markers[i + 1].timelineTime;
        for (const Clip &file : files) {
            const std::int64_t from = std::max(a, file.offset);
            const std::int64_t to = std::min(b, file.offset + file.length);
            if (from >= to)
                continue;
            KVN_TimeLineClip clip;
            clip.src = file.src;
            clip.index = file.index;
            clip.start = file.start + (from - file.offset);
            clip.stop = file.start + (to - file.offset);
            if (m.flags & MarkerBit::Silence)
                clip.flags |= timeline::TrackFlag::AudioSilence;
            out.push_back(std::move(clip));
        }
    }
}

void SliderModel::fillGroups(KVN_TimeLine &timeline) const
{
    // The loaded timeline's group and track settings (output, streams, flags) carry over.
    if (timeline.groups.empty())
        timeline.SetGroupCount(1);
    KVN_TimeLineGroup &group = timeline.groups[0];
    if (m_loaded && !m_loaded->groups.empty()) {
        const KVN_TimeLineGroup &source = m_loaded->groups[0];
        group.output = source.output;
        group.outmask = source.outmask;
        group.outdir = source.outdir;
        group.out_type = source.out_type;
        group.compatibility = source.compatibility;
    }
    if (group.tracks.empty())
        group.SetTrackCount(1);
    KVN_TimeLineTrack &track = group.tracks[0];
    // Assign can bring the loaded track's clips along with its settings, so keptClips has to run
    // after it: it empties the list and fills in the kept parts.
    if (m_loaded && !m_loaded->groups.empty() && !m_loaded->groups[0].tracks.empty())
        track.Assign(m_loaded->groups[0].tracks[0]);
    keptClips(track.clips);
}

void SliderModel::fillView(KVN_TimeLineView &view) const
{
    (void)GetMarkerList(view);
    view.sliderTime = m_position;
    view.presentation.scale = m_zoom;
    view.presentation.scroll = static_cast<std::int64_t>(m_visibleStart);
    view.presentation.thumbnails = m_frameStrip ? 1 : 0;
    view.presentation.audio_waveform = m_waveform ? 1 : 0;
}

// Writes source times, so the result depends on the playback map; GetTimeline switches the map off
// before it gets here.
HRESULT SliderModel::GetMarkerList(KVN_TimeLineView &view) const
{
    view.markers.clear();
    for (const SliderMarkerInfo &m : m_markers) {
        KVN_TimeLineMarker marker;
        marker.time = ToSourceTime(m.timelineTime);
        marker.flags = m.flags & MarkerBit::Document;
        view.markers.push_back(marker);
    }
    return S_OK;
}

// Needs m_length to be set already, because End markers resolve to it and times outside it are
// dropped. The saved order and duplicates do not matter, since normalise() sorts and thins the
// list.
void SliderModel::takeMarkers(const std::vector<KVN_TimeLineMarker> &markers)
{
    m_markers.clear();
    for (const KVN_TimeLineMarker &saved : markers) {
        SliderMarkerInfo m = edgeMarker(0, saved.flags & MarkerBit::Document);
        m.timelineTime = saved.position == timeline::Position::End
                             ? m_length
                             : (saved.position == timeline::Position::Begin ? 0 : ToTimelineTime(saved.time));
        if (m.timelineTime < 0 || m.timelineTime > m_length)
            continue;
        m_markers.push_back(m);
    }
    if (m_markers.empty())
        resetToOneInterval();
    else
        normalise();
}

HRESULT SliderModel::SetMarkerList(const KVN_TimeLineView &view)
{
    takeMarkers(view.markers);
    return S_OK;
}

// Fills the caller's timeline with the kept parts and the current view. An existing view is
// reused, and the playback map is left as it is.
HRESULT SliderModel::GetEditedTimeline(KVN_TimeLine &timeline) const
{
    fillGroups(timeline);
    if (!timeline.view)
        timeline.view = std::make_unique<KVN_TimeLineView>();
    fillView(*timeline.view);
    return S_OK;
}

HRESULT SliderModel::GetTimeline(KVN_TimeLine &timeline)
{
    // The full timeline is asked for when edited playback ends: times are the timeline's again.
    m_map = MapState::Off;
    if (m_loaded) {
        timeline.Assign(*m_loaded);
    } else {
        timeline.SetGroupCount(1);
        timeline.groups[0].SetTrackCount(1);
        KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
        for (const Clip &c : clips()) {
            KVN_TimeLineClip clip;
            clip.src = c.src;
            clip.index = c.index;
            clip.start = c.start;
            clip.stop = c.start + c.length;
            track.clips.push_back(std::move(clip));
        }
    }
    timeline.view = std::make_unique<KVN_TimeLineView>();
    // The loaded view goes in first as a base, then fillView overwrites the parts that this model
    // tracks.
    if (m_loaded && m_loaded->view)
        timeline.view->Assign(*m_loaded->view);
    fillView(*timeline.view);
    return S_OK;
}

// Goes through GetTimeline and so switches the playback map off as well. A failed write gives an
// empty string.
QString SliderModel::GetTimelineXml()
{
    KVN_TimeLines root;
    root.SetCount(1);
    (void)GetTimeline(root.timelines[0]);
    QString text;
    return WriteTimelinesText(root, text) ? text : QString();
}

// Works out clips and length from a private copy before touching the model, then replaces the
// state in one go. The clips of the first group's first track are laid end to end: file ranges 10
// to 30 and 5 to 15 get offsets 0 and 20 and a length of 30.
HRESULT SliderModel::SetTimeline(const KVN_TimeLine &timeline, bool keepMarkers)
{
    auto loaded = std::make_unique<KVN_TimeLine>();
    loaded->Assign(timeline);
    // The control holds what the timeline's text would have brought it.
    for (KVN_TimeLineGroup &group : loaded->groups)
        for (KVN_TimeLineTrack &track : group.tracks) {
            KeepWhatTimelinesTextHolds(track);
            track.CompleteAsRead();
        }
    std::vector<Clip> files;
    std::int64_t length = 0;
    if (!loaded->groups.empty() && !loaded->groups[0].tracks.empty()) {
        for (const KVN_TimeLineClip &clip : loaded->groups[0].tracks[0].clips) {
            Clip c;
            c.src = clip.src;
            c.index = clip.index;
            std::int64_t start = clip.start;
            std::int64_t stop = clip.stop;
            if (clip.timeFormat == timeline::TimeUnit::Position) {
                // Begin and End name the file's own edges; the end needs the file's length.
                start = 0;
                stop = 0;
                filters::MediaDemuxer probe;
                // The file is opened just for an End stop. If that fails, stop remains 0 and the
                // clip is dropped below for having no length.
                if (clip.stop == timeline::Position::End &&
                    SUCCEEDED(thumbnails::openMedia(clip.src, 0, clip.index, probe)))
                    stop = probe.duration();
            }
            c.start = std::max<std::int64_t>(start, 0);
            // Saturated, so that extreme times in the input cannot overflow the subtraction; the
            // outer max turns a reversed clip into an empty one.
            c.length = std::max<std::int64_t>(platform::subtractSaturated(stop, c.start), 0);
            // Skips empty clips and those whose length would overflow the running total. A skipped
            // clip leaves no gap, because offsets follow the total.
            if (c.length <= 0 || length > std::numeric_limits<std::int64_t>::max() - c.length)
                continue;
            c.offset = length;
            length += c.length;
            files.push_back(std::move(c));
        }
    }
    reloaded();
    m_clips = std::move(files);
    m_length = length;
    if (keepMarkers) {
        // Kept markers may lie outside the new length, so they are fitted to it. The cursor is
        // kept too and clamped below.
        normalise();
    } else {
        m_markers.clear();
        if (loaded->view) {
            takeMarkers(loaded->view->markers);
            m_position = loaded->view->sliderTime;
        } else {
            resetToOneInterval();
        }
    }
    m_position = std::clamp<std::int64_t>(m_position, 0, m_length);
    clampView();
    m_loaded = std::move(loaded);
    return S_OK;
}

HRESULT SliderModel::LoadTimelineXml(const QString &text, bool keepMarkers)
{
    CTimelinesXml reader;
    // Compared with S_OK exactly, so other success codes also count as failure. The model is
    // untouched until the text has been parsed completely.
    if (reader.LoadString(text) != S_OK)
        return E_FAIL;
    KVN_TimeLine parsed;
    if (FAILED(reader.ReadTimeline(parsed)))
        return E_FAIL;
    return SetTimeline(parsed, keepMarkers);
}

// Builds a timeline of the kept parts for playback. S_FALSE means that nothing is kept; it passes
// SUCCEEDED, so callers have to compare with S_OK.
HRESULT SliderModel::GetPlaybackTimeline(KVN_TimeLine &timeline)
{
    timeline.groups.clear();
    timeline.view.reset();
    fillGroups(timeline);
    if (timeline.groups[0].tracks[0].clips.empty())
        return S_FALSE;
    // Fetching this timeline after playback was armed is the sign that the kept parts are what
    // will play, so the map comes into use here.
    if (m_map == MapState::Armed)
        m_map = MapState::InUse;
    return S_OK;
}

QString SliderModel::GetPlaybackTimelineXml()
{
    KVN_TimeLines root;
    root.SetCount(1);
    QString text;
    if (GetPlaybackTimeline(root.timelines[0]) != S_OK || !WriteTimelinesText(root, text))
        return QString();
    return text;
}

// Time map

void SliderModel::SetPlaying(bool playing)
{
    m_playing = playing;
    if (playing && m_map == MapState::Off)
        m_map = MapState::Armed;
    else if (!playing && m_map == MapState::Armed)
        m_map = MapState::Off;
}

// Adds up the kept time before the given one. With 0 to 100 kept, 100 to 200 cut and 200 to 300
// kept, time 50 stays 50, 150 becomes 100 and 250 becomes 150. A time past the end gives the total
// kept time, 200.
std::int64_t SliderModel::ToSourceTime(std::int64_t time) const
{
    if (!mapActive())
        return time;
    // The time in the timeline of kept intervals only; a cut-out time maps to the next kept start.
    std::int64_t played = 0;
    for (std::size_t i = 0; i + 1 < m_markers.size(); ++i) {
        const std::int64_t a = m_markers[i].timelineTime;
        const std::int64_t b = m_markers[i + 1].timelineTime;
        if (time < a)
            break;
        if (!(m_markers[i].flags & MarkerBit::Kept))
            continue;
        if (time < b)
            return played + (time - a);
        played += b - a;
    }
    return played;
}

// The reverse of ToSourceTime: in its example 50 stays 50 and 150 becomes 250. The joint at 100
// belongs to the later part and gives 200, not 100. Times past the kept total give the end of the
// last kept interval, or 0 when nothing is kept.
std::int64_t SliderModel::ToTimelineTime(std::int64_t time) const
{
    if (!mapActive())
        return time;
    std::int64_t played = 0;
    std::int64_t lastEnd = 0;
    for (std::size_t i = 0; i + 1 < m_markers.size(); ++i) {
        if (!(m_markers[i].flags & MarkerBit::Kept))
            continue;
        const std::int64_t a = m_markers[i].timelineTime;
        const std::int64_t b = m_markers[i + 1].timelineTime;
        // A negative time meets this test at the first kept interval; the max pins it to that
        // interval's start.
        if (time < played + (b - a))
            return a + std::max<std::int64_t>(time - played, 0);
        played += b - a;
        lastEnd = b;
    }
    return lastEnd;
}

} // namespace slider
