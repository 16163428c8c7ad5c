/*
 * Answers questions about frame and key-frame times on a timeline made of file segments laid end
 * to end. open() places the segments and gives those with video a FileFrames, which supplies
 * windows of frames in file time; segmentEntries() trims them to the segment and shifts them to
 * timeline time. The public queries take m_lock, pick a segment with segmentAt() and walk to its
 * neighbours when it holds no match. The private helpers expect that lock to be held and the
 * segment list not to be empty. The segment list is fixed once open() returns; only the cached
 * step origins change later.
 */
#include "FrameIndexSet.h"

#include "FileFrames.h"

#include "platform/base/SaturatingMath.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace slider {

namespace {

// Stands for "nothing found" in the searches below, so zero and negative times stay usable as
// results.
constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

} // namespace

std::shared_ptr<FrameIndexSet> FrameIndexSet::open(const std::vector<Segment> &segments, std::int32_t fileType,
                                                   std::int32_t videoStream)
{
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<FrameIndexSet> set(new FrameIndexSet);
    bool video = false;
    for (const Segment &segment : segments) {
        Placed placed;
        placed.segment = segment;
        auto frames = std::make_unique<FileFrames>();
        const HRESULT hr = frames->open(segment.path, fileType, segment.index, videoStream);
        // S_FALSE (no video) and a failure are treated alike: the segment keeps its place but has
        // no frames, and the queries must test for that null pointer.
        if (hr == S_OK) {
            video = true;
            // An open length runs to the file's end: a 500-long file starting at 100 gives 400. A
            // start past the end gives 0, not a negative length.
            if (placed.segment.length < 0)
                placed.segment.length = std::max<std::int64_t>(frames->duration() - segment.start, 0);
            placed.frames = std::move(frames);
        } else if (placed.segment.length < 0) {
            // The length of a file without video is not taken from it, so an open-ended one takes
            // no room on the timeline.
            placed.segment.length = 0;
        }
        placed.end = placed.segment.offset + placed.segment.length;
        set->m_segments.push_back(std::move(placed));
    }
    if (!video)
        return nullptr;
    return set;
}

// Defined here because the header only declares FileFrames, and destroying the unique_ptr members
// needs the complete type.
FrameIndexSet::~FrameIndexSet() = default;

// One deadline is shared by all files, so the total wait does not grow with their number. m_lock
// is not taken, which lets queries run meanwhile.
bool FrameIndexSet::waitUntilComplete(int timeoutMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (const Placed &p : m_segments) {
        if (!p.frames)
            continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // Once the deadline has passed the rest is clamped to 0, so the remaining files are still
        // asked, without a wait.
        if (!p.frames->waitUntilComplete(static_cast<int>(std::max<std::int64_t>(left.count(), 0))))
            return false;
    }
    return true;
}

// Ends are exclusive: with ends 100 and 250, time 99 gives 0 and time 100 gives 1. Time 300 gives
// the last segment, and an empty list gives -1, which callers must rule out first.
int FrameIndexSet::segmentAt(std::int64_t time) const
{
    for (int i = 0; i < static_cast<int>(m_segments.size()); ++i) {
        if (time < m_segments[static_cast<std::size_t>(i)].end)
            return i;
    }
    return static_cast<int>(m_segments.size()) - 1;
}

namespace {

// The frames of one segment in timeline time, inside the segment; with field steps each frame of a
// field-coded stream also starts its second field halfway to the next frame, which may lie far
// past the segment (the file states it): that start saturates at the latest time.
std::vector<FrameEntry> segmentEntries(FileFrames &frames, const FrameIndexSet::Segment &segment, std::int64_t from,
                                    std::int64_t until, bool keyAfter, bool fieldSteps)
{
    // Added to a file time, this gives timeline time: a segment from file time 200 placed at 1000
    // has shift 800, so file time 250 becomes 1050.
    const std::int64_t shift = segment.offset - segment.start;
    std::vector<FrameEntry> raw = frames.window(from - shift, until - shift, keyAfter);
    std::vector<FrameEntry> out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const FrameEntry &e = raw[i];
        // The window starts at a key frame that may lie before the segment and can run past its
        // end; those frames are not part of the timeline.
        if (e.time < segment.start || e.time >= segment.start + segment.length)
            continue;
        out.push_back({e.time + shift, e.key});
        // Frames at 0 and 400 add a start at 200, never marked as key. The raw neighbour is used,
        // so the segment's last frame still gets its half step when the next frame is cut off. A
        // gap of 1 has no room for a half.
        if (fieldSteps && frames.fieldCoded() && i + 1 < raw.size() && raw[i + 1].time - e.time > 1)
            out.push_back({platform::addSaturated(e.time + shift, (raw[i + 1].time - e.time) / 2), false});
    }
    return out;
}

} // namespace

// Searches outwards from segment `first`, which must be the one segmentAt() gives for `time`.
// `result` is written only on success.
HRESULT FrameIndexSet::findIn(int first, Query query, std::int64_t time, std::int64_t &result)
{
    const int count = static_cast<int>(m_segments.size());
    auto entries = [&](int q, std::int64_t from, std::int64_t until, bool keyAfter) {
        Placed &p = m_segments[static_cast<std::size_t>(q)];
        return p.frames ? segmentEntries(*p.frames, p.segment, from, until, keyAfter, false) : std::vector<FrameEntry>();
    };
    if (query == Query::NextKey) {
        for (int q = first; q < count; ++q) {
            // Later segments are searched from their own start, where a key frame may sit exactly.
            const std::int64_t from = q == first ? time : m_segments[static_cast<std::size_t>(q)].segment.offset;
            for (const FrameEntry &e : entries(q, from, from, true)) {
                if (e.key && e.time > time) {
                    result = e.time;
                    return S_OK;
                }
            }
        }
        return E_FAIL;
    }
    // The last key frame before the time (at or before it for the nearest).
    const std::int64_t limit = query == Query::NearestKey ? time + 1 : time;
    std::int64_t before = kNoTime;
    // Goes back a segment when the key frame needed for decoding lies before the segment's start
    // and was trimmed away.
    for (int q = first; q >= 0 && before == kNoTime; --q) {
        const std::int64_t from = q == first ? limit - 1 : m_segments[static_cast<std::size_t>(q)].end - 1;
        for (const FrameEntry &e : entries(q, from, from, false)) {
            // Entries ascend, so the last match is the latest key frame below the limit.
            if (e.key && e.time < limit)
                before = e.time;
        }
    }
    if (query == Query::PreviousKey) {
        if (before == kNoTime)
            return E_FAIL;
        result = before;
        return S_OK;
    }
    std::int64_t after = kNoTime;
    // Calls findIn() and not find(), since m_lock is already held and is not recursive.
    if (FAILED(findIn(first, Query::NextKey, time, after)))
        after = kNoTime;
    if (before == kNoTime && after == kNoTime)
        return E_FAIL;
    // A tie goes to the earlier key frame: for time 100 between 80 and 120 the result is 80.
    if (after == kNoTime || (before != kNoTime && time - before <= after - time))
        result = before;
    else
        result = after;
    return S_OK;
}

std::int64_t FrameIndexSet::shownFrameStart(int segment, std::int64_t time)
{
    Placed &p = m_segments[static_cast<std::size_t>(segment)];
    if (!p.frames)
        return time;
    std::int64_t origin = p.segment.offset;
    if (p.stepOrigin) {
        origin = *p.stepOrigin;
    } else {
        // The window reads from the key frame at or before the segment's start: a first frame
        // after that start is the file's first, which the times before it show. The file's time
        // is measured from the segment's start before it moves onto the timeline.
        const std::vector<FrameEntry> raw = p.frames->window(p.segment.start, p.segment.start, false);
        // With the segment at 1000 and its first frame 40 after the start, the origin is 1040. A
        // first frame beyond the segment's length leaves the origin at the offset.
        if (!raw.empty() && raw.front().time > p.segment.start &&
            raw.front().time - p.segment.start < p.segment.length)
            origin = p.segment.offset + (raw.front().time - p.segment.start);
        // Until the list is complete the origin is worked out again on each call.
        if (p.frames->complete())
            p.stepOrigin = origin;
    }
    return std::max(time, origin);
}

HRESULT FrameIndexSet::stepFrame(bool next, std::int64_t time, std::int64_t &result)
{
    const int count = static_cast<int>(m_segments.size());
    const int first = segmentAt(time);
    const bool fields = m_fieldSteps;
    if (next) {
        // Without this, a step from 1010 with the first frame at 1040 would stop at 1040, the
        // frame already shown; it must go on to the one after.
        time = shownFrameStart(first, time);
        for (int q = first; q < count; ++q) {
            Placed &p = m_segments[static_cast<std::size_t>(q)];
            if (!p.frames)
                continue;
            const std::int64_t from = q == first ? time : p.segment.offset;
            // The window reaches past `from`, so it includes the following frame if the file has
            // one. If that lies outside the segment, the loop moves to the next segment.
            for (const FrameEntry &e : segmentEntries(*p.frames, p.segment, from, from, false, fields)) {
                if (e.time > time) {
                    result = e.time;
                    return S_OK;
                }
            }
        }
        return E_FAIL;
    }
    for (int q = first; q >= 0; --q) {
        Placed &p = m_segments[static_cast<std::size_t>(q)];
        if (!p.frames)
            continue;
        // Reading up to time - 1 is enough, as only frames strictly before `time` count; an
        // earlier segment is read at its last instant.
        const std::int64_t from = q == first ? time - 1 : p.end - 1;
        std::int64_t found = kNoTime;
        for (const FrameEntry &e : segmentEntries(*p.frames, p.segment, from, from, false, fields)) {
            if (e.time < time)
                found = e.time;
        }
        if (found != kNoTime) {
            result = found;
            return S_OK;
        }
    }
    return E_FAIL;
}

// Finds the latest start at or before `time`, second fields included when field steps are on. It
// looks in one segment only.
HRESULT FrameIndexSet::holdingFrame(std::int64_t time, std::int64_t &result)
{
    Placed &p = m_segments[static_cast<std::size_t>(segmentAt(time))];
    if (!p.frames)
        return E_FAIL;
    const std::vector<FrameEntry> frames = segmentEntries(*p.frames, p.segment, time, time, false, m_fieldSteps);
    if (frames.empty())
        return E_FAIL;
    result = frames.front().time; // a time before the first frame is held by it
    for (const FrameEntry &e : frames) {
        if (e.time <= time)
            result = e.time;
    }
    return S_OK;
}

HRESULT FrameIndexSet::find(Query query, std::int64_t time, std::int64_t &result)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_segments.empty())
        return E_FAIL;
    // With snapping off the same queries mean single frames: next, previous, and the one holding
    // the time.
    if (!m_snapping) {
        switch (query) {
        case Query::NextKey:
            return stepFrame(true, time, result);
        case Query::PreviousKey:
            return stepFrame(false, time, result);
        case Query::NearestKey:
            return holdingFrame(time, result);
        }
    }
    return findIn(segmentAt(time), query, time, result);
}

HRESULT FrameIndexSet::duration(std::int64_t &result)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_segments.empty())
        return E_FAIL;
    result = m_segments.back().end;
    return S_OK;
}

HRESULT FrameIndexSet::lastKeyFrame(std::int64_t &result)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Walks backwards, because the last segment may have no video, no length, or no key frame
    // inside its cut.
    for (int q = static_cast<int>(m_segments.size()) - 1; q >= 0; --q) {
        Placed &p = m_segments[static_cast<std::size_t>(q)];
        if (!p.frames || p.segment.length <= 0)
            continue;
        std::int64_t found = kNoTime;
        for (const FrameEntry &e : segmentEntries(*p.frames, p.segment, p.end - 1, p.end - 1, false, false)) {
            if (e.key)
                found = e.time;
        }
        if (found != kNoTime) {
            result = found;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT FrameIndexSet::firstFrameOfFile(std::int64_t time, std::int64_t &result)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_segments.empty())
        return E_FAIL;
    Placed &p = m_segments[static_cast<std::size_t>(segmentAt(time))];
    if (!p.frames)
        return E_FAIL;
    const std::vector<FrameEntry> first =
        segmentEntries(*p.frames, p.segment, p.segment.offset, p.segment.offset, false, false);
    if (first.empty())
        return E_FAIL;
    result = first.front().time;
    // The time is valid in both cases; S_FALSE tells the caller to ask again later.
    return p.frames->complete() ? S_OK : S_FALSE;
}

HRESULT FrameIndexSet::frameStarts(std::int64_t start, std::int64_t end, std::vector<std::int64_t> &times)
{
    std::lock_guard<std::mutex> lock(m_lock);
    times.clear();
    if (end <= start)
        return S_OK;
    for (Placed &p : m_segments) {
        if (!p.frames || p.end <= start || p.segment.offset >= end)
            continue;
        const std::int64_t from = std::max(start, p.segment.offset);
        // window() takes an inclusive end: for a range of [100, 200) the last instant asked for is
        // 199.
        const std::int64_t until = std::min(end, p.end) - 1;
        for (const FrameEntry &e : segmentEntries(*p.frames, p.segment, from, until, false, false)) {
            // Drops the frames read from the key frame before `start` and those past `end`.
            // Segments are visited in timeline order, which keeps the list ascending.
            if (e.time >= start && e.time < end)
                times.push_back(e.time);
        }
    }
    return S_OK;
}

} // namespace slider
