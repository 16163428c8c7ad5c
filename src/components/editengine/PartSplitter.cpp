#include "components/editengine/PartSplitter.h"

#include "components/editengine/Bitstreams.h"
#include "components/editengine/CutPoints.h"

#include <algorithm>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace editengine {

namespace {

// Packets of the other streams held at most, when the reference stream lags far behind them in
// the file; past this the oldest go to the part being written.
constexpr std::int64_t kMaxWaitingBytes = 64 << 20;
// Reference packets held after an open key frame at most while a clean point is looked for; past
// this the part ends at the open key frame.
constexpr std::int64_t kMaxOpenBytes = 64 << 20;

} // namespace

PartSplitter::PartSplitter(const AVFormatContext *ctx, std::vector<int> output, int reference, SplitRule rule,
                           OpenPart open, ClosePart close)
    : m_ctx(ctx), m_output(std::move(output)), m_reference(reference),
      m_video(reference >= 0 && kindOf(ctx->streams[reference]) == Kind::Video), m_rule(rule), m_open(std::move(open)),
      m_close(std::move(close))
{}

int PartSplitter::outputOf(int stream) const
{
    return stream >= 0 && stream < static_cast<int>(m_output.size()) ? m_output[stream] : -1;
}

std::int64_t PartSplitter::timeOf(const AVPacket *p) const
{
    return packetTime(p, m_ctx->streams[p->stream_index]->time_base);
}

bool PartSplitter::isCutPoint(const AVPacket *p) const
{
    // Sound is cut at any of its frames.
    if (!m_video)
        return timeOf(p) != AV_NOPTS_VALUE;
    return (p->flags & AV_PKT_FLAG_KEY) && !(p->flags & AV_PKT_FLAG_DISCARD) && timeOf(p) != AV_NOPTS_VALUE;
}

std::int64_t PartSplitter::partStart(std::int64_t part) const
{
    // The source's length is its header's, which a damaged file may put near the top of the 64-bit
    // range: the product is taken in 128 bits.
    return av_rescale_rnd(part, m_rule.total, std::max<std::int64_t>(1, m_rule.value), AV_ROUND_DOWN);
}

// A part ends at the first point at or after its boundary, so that each is at least as long as
// asked; by size, at the point that brings it nearest the size asked.
bool PartSplitter::wantsCut(std::int64_t time)
{
    const std::int64_t bytes = m_current.mux->estimatedSize();
    m_lastGroupBytes = bytes - m_groupStartBytes;
    m_groupStartBytes = bytes;
    if (time <= m_current.origin)
        return false;
    switch (m_rule.by) {
    case SplitBy::Size:
        return bytes + m_lastGroupBytes / 2 >= m_rule.value;
    case SplitBy::Parts:
        return m_partIndex + 1 < m_rule.value && time - m_firstTime >= partStart(m_partIndex + 1);
    case SplitBy::Duration:
        break;
    }
    return time - m_current.origin >= m_rule.value;
}

// A picture decoded after the held key frame but shown before it.
bool PartSplitter::isLeading(const AVPacket *p) const
{
    if (p->flags & AV_PKT_FLAG_KEY)
        return false;
    const AVStream *st = m_ctx->streams[m_reference];
    const int b = isBPicture(p, st->codecpar->codec_id);
    if (b >= 0)
        return b == 1; // the B pictures right after a key frame show before it
    const std::int64_t t = timeOf(p);
    return t != AV_NOPTS_VALUE && m_seamTime != AV_NOPTS_VALUE && t < m_seamTime;
}

HRESULT PartSplitter::take(const AVPacket *packet)
{
    const int si = packet->stream_index;
    if (outputOf(si) < 0)
        return S_OK;
    HRESULT hr = S_OK;
    if (si != m_reference) {
        AvPacketPtr copy = clonePacket(packet);
        m_waitingBytes += copy->size;
        m_waiting.push_back(std::move(copy));
        hr = release(false);
    } else {
        AvPacketPtr copy = clonePacket(packet);
        hr = takeReferencePacket(std::move(copy));
    }
    if (FAILED(hr))
        return hr;
    // The part before the latest seam is closed once the file is well past the seam.
    const std::int64_t d = decodeTime(packet, m_ctx->streams[si]->time_base);
    if (m_previous.mux && d != AV_NOPTS_VALUE && d > m_current.origin + kInterleaveSlack)
        return closePart(m_previous);
    return S_OK;
}

// A packet of the reference stream: a picture shown before a held key frame stays with it.
HRESULT PartSplitter::takeReferencePacket(AvPacketPtr p)
{
    if (!m_seam.empty() && isLeading(p.get())) {
        m_seamLeading = true;
        m_seam.push_back(std::move(p));
        return S_OK;
    }
    const HRESULT hr = m_seam.empty() ? S_OK : resolveSeam();
    if (FAILED(hr))
        return hr;
    return takeReference(std::move(p));
}

HRESULT PartSplitter::startFirst(std::int64_t time)
{
    // The first part starts with the earliest packet before its first picture, so that the sound
    // stored or shown before it is kept.
    std::int64_t origin = time;
    for (const AvPacketPtr &w : m_waiting) {
        const std::int64_t t = timeOf(w.get());
        if (t != AV_NOPTS_VALUE && (origin == AV_NOPTS_VALUE || t < origin))
            origin = t;
    }
    if (origin == AV_NOPTS_VALUE)
        origin = 0;
    m_firstTime = time != AV_NOPTS_VALUE ? time : origin;
    m_current.origin = origin;
    return m_open(origin, m_current.mux);
}

HRESULT PartSplitter::takeReference(AvPacketPtr p)
{
    const bool point = isCutPoint(p.get());
    const std::int64_t t = timeOf(p.get());
    if (!m_current.mux) {
        // Pictures before the first key frame can't be decoded.
        if (!point)
            return S_OK;
        const HRESULT hr = startFirst(t);
        if (FAILED(hr))
            return hr;
        return place(p.get());
    }
    if (!m_openGroup.empty()) {
        if (openWindowEnded(t)) {
            const HRESULT hr = cutAtOpen();
            if (FAILED(hr))
                return hr;
            return takeReferencePacket(std::move(p));
        }
        if (!point) {
            m_openBytes += p->size;
            m_afterOpen.push_back(std::move(p));
            return release(false);
        }
    }
    // While an open key frame is held, any key frame may be the clean point looked for.
    if (!point || (m_openGroup.empty() && !wantsCut(t)))
        return place(p.get());
    if (!m_video) {
        std::vector<AvPacketPtr> pictures;
        pictures.push_back(std::move(p));
        return cut(t, std::move(pictures));
    }
    // A key frame at which a part may start: held until the pictures after it tell whether some
    // of them show before it and need the group before.
    m_seamTime = t;
    m_seamLeading = false;
    m_seamClosed = startsClosedGroup(p.get(), m_ctx->streams[m_reference]->codecpar);
    const std::int64_t d = decodeTime(p.get(), m_ctx->streams[m_reference]->time_base);
    if (d != AV_NOPTS_VALUE)
        m_lastRefDts = std::max(m_lastRefDts, d); // the seam shows at or after it
    m_seam.push_back(std::move(p));
    return release(false);
}

// A seam is clean when no picture after its key frame shows before it, or when those that do
// need only the key frame (a closed group). Otherwise the part goes on and the next key frame is
// tried; the first open one is held in case no clean one comes before the next boundary.
HRESULT PartSplitter::resolveSeam()
{
    std::vector<AvPacketPtr> pictures = std::move(m_seam);
    m_seam.clear();
    if (!m_seamLeading || m_seamClosed) {
        std::int64_t at = m_seamTime;
        for (const AvPacketPtr &p : pictures) {
            const std::int64_t t = timeOf(p.get());
            if (t != AV_NOPTS_VALUE)
                at = std::min(at, t);
        }
        const HRESULT hr = placeOpen();
        if (FAILED(hr))
            return hr;
        return cut(at, std::move(pictures));
    }
    if (m_openGroup.empty()) {
        m_openTime = m_seamTime;
        m_openGroup = std::move(pictures);
        for (const AvPacketPtr &p : m_openGroup)
            m_openBytes += p->size;
        return S_OK;
    }
    for (AvPacketPtr &p : pictures) {
        m_openBytes += p->size;
        m_afterOpen.push_back(std::move(p));
    }
    return S_OK;
}

// Whether the held open key frame's part would have reached its own boundary by `time` (the
// latest reference packet's), so no clean point is left to wait for.
bool PartSplitter::openWindowEnded(std::int64_t time) const
{
    if (m_openBytes > kMaxOpenBytes)
        return true;
    switch (m_rule.by) {
    case SplitBy::Size:
        return m_openBytes >= m_rule.value;
    case SplitBy::Parts:
        return m_partIndex + 2 < m_rule.value && time != AV_NOPTS_VALUE &&
               time - m_firstTime >= partStart(m_partIndex + 2);
    case SplitBy::Duration:
        break;
    }
    return time != AV_NOPTS_VALUE && time - m_openTime >= m_rule.value;
}

// A clean point was found: what was held stays in the part being written.
HRESULT PartSplitter::placeOpen()
{
    std::vector<AvPacketPtr> held = std::move(m_openGroup);
    std::vector<AvPacketPtr> after = std::move(m_afterOpen);
    m_openGroup.clear();
    m_afterOpen.clear();
    m_openTime = AV_NOPTS_VALUE;
    m_openBytes = 0;
    for (const std::vector<AvPacketPtr> *packets : {&held, &after})
        for (const AvPacketPtr &p : *packets) {
            const HRESULT hr = place(p.get());
            if (FAILED(hr))
                return hr;
        }
    return S_OK;
}

// No clean point came: the next part starts at the held open key frame. The part before ends
// with the pictures that show before that key frame and the key frame they need, so it shows the
// key picture once more at its end; the next part leaves those pictures out. The packets held
// after the key frame are then taken again, so that the next part may end among them.
HRESULT PartSplitter::cutAtOpen()
{
    std::vector<AvPacketPtr> held = std::move(m_openGroup);
    std::vector<AvPacketPtr> after = std::move(m_afterOpen);
    m_openGroup.clear();
    m_afterOpen.clear();
    const std::int64_t at = m_openTime;
    m_openTime = AV_NOPTS_VALUE;
    m_openBytes = 0;
    HRESULT hr = placeWaitingBefore(at);
    // The key frames looked at while holding raised the reference's latest decode time; it starts
    // again from the held group, so the packets taken again release the sound after it in turn.
    m_lastRefDts = INT64_MIN;
    for (std::size_t i = 0; SUCCEEDED(hr) && i < held.size(); ++i) {
        hr = write(m_current, held[i].get());
        const std::int64_t d = decodeTime(held[i].get(), m_ctx->streams[m_reference]->time_base);
        if (d != AV_NOPTS_VALUE)
            m_lastRefDts = std::max(m_lastRefDts, d);
    }
    if (FAILED(hr))
        return hr;
    const std::int64_t repeated = frameDuration100(m_ctx->streams[m_reference], held.front().get());
    std::vector<AvPacketPtr> key;
    key.push_back(std::move(held.front()));
    hr = cut(at, std::move(key), repeated > 0 ? at + repeated : AV_NOPTS_VALUE);
    for (std::size_t i = 0; SUCCEEDED(hr) && i < after.size(); ++i)
        hr = takeReferencePacket(std::move(after[i]));
    return hr;
}

// Writes the waiting packets that show before `at` to the part their time falls in.
HRESULT PartSplitter::placeWaitingBefore(std::int64_t at)
{
    std::deque<AvPacketPtr> later;
    for (AvPacketPtr &w : m_waiting) {
        const std::int64_t t = timeOf(w.get());
        if (t != AV_NOPTS_VALUE && t >= at) {
            later.push_back(std::move(w));
            continue;
        }
        m_waitingBytes -= w->size;
        const HRESULT hr = writeOther(w.get());
        if (FAILED(hr))
            return hr;
    }
    m_waiting = std::move(later);
    return S_OK;
}

HRESULT PartSplitter::cut(std::int64_t at, std::vector<AvPacketPtr> pictures, std::int64_t repeatEnd)
{
    // What waits and shows before the seam goes to the part before it.
    HRESULT hr = placeWaitingBefore(at);
    if (FAILED(hr))
        return hr;
    hr = closePart(m_previous);
    if (FAILED(hr))
        return hr;
    m_previous = std::move(m_current);
    m_repeatEnd = repeatEnd;
    m_current = Part();
    m_current.origin = at;
    ++m_partIndex;
    m_groupStartBytes = 0;
    hr = m_open(at, m_current.mux);
    if (FAILED(hr))
        return hr;
    for (const AvPacketPtr &p : pictures) {
        hr = place(p.get());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT PartSplitter::place(const AVPacket *p)
{
    const HRESULT hr = write(m_current, p);
    if (FAILED(hr))
        return hr;
    const std::int64_t d = decodeTime(p, m_ctx->streams[p->stream_index]->time_base);
    if (d != AV_NOPTS_VALUE)
        m_lastRefDts = std::max(m_lastRefDts, d);
    return release(false);
}

// The part a packet of another stream shown at `time` goes to: the one before the latest seam
// while it is open and the packet shows before the seam.
PartSplitter::Part &PartSplitter::partOf(std::int64_t time)
{
    return m_previous.mux && time != AV_NOPTS_VALUE && time < m_current.origin ? m_previous : m_current;
}

HRESULT PartSplitter::write(Part &part, const AVPacket *p)
{
    const AVStream *st = m_ctx->streams[p->stream_index];
    return part.mux->write(p, m_output[p->stream_index], st->time_base, -part.origin);
}

HRESULT PartSplitter::writeOther(const AVPacket *p)
{
    const std::int64_t t = timeOf(p);
    Part &part = partOf(t);
    HRESULT hr = write(part, p);
    if (SUCCEEDED(hr) && &part == &m_current && m_previous.mux && m_repeatEnd != AV_NOPTS_VALUE &&
        t != AV_NOPTS_VALUE && t < m_repeatEnd)
        hr = write(m_previous, p);
    return hr;
}

// Places the waiting packets that show before the reference stream's latest decode time: no part
// can start before that any more, nor before a held open key frame.
HRESULT PartSplitter::release(bool all)
{
    const std::int64_t limit = m_openGroup.empty() ? m_lastRefDts : std::min(m_lastRefDts, m_openTime);
    while (!m_waiting.empty()) {
        const AVPacket *w = m_waiting.front().get();
        const std::int64_t t = timeOf(w);
        const bool full = m_waitingBytes > kMaxWaitingBytes;
        if (!all && !full && t != AV_NOPTS_VALUE && (limit == INT64_MIN || t >= limit))
            return S_OK;
        if (!m_current.mux) {
            if (!all && !full)
                return S_OK;
            // No picture to start with: the part starts with what there is.
            const HRESULT hr = startFirst(AV_NOPTS_VALUE);
            if (FAILED(hr))
                return hr;
        }
        const HRESULT hr = writeOther(w);
        if (FAILED(hr))
            return hr;
        m_waitingBytes -= w->size;
        m_waiting.pop_front();
    }
    return S_OK;
}

HRESULT PartSplitter::closePart(Part &part)
{
    if (!part.mux)
        return S_OK;
    return m_close(std::move(part.mux));
}

HRESULT PartSplitter::finish()
{
    HRESULT hr = S_OK;
    while (SUCCEEDED(hr) && (!m_seam.empty() || !m_openGroup.empty()))
        hr = !m_seam.empty() ? resolveSeam() : cutAtOpen();
    if (SUCCEEDED(hr))
        hr = release(true);
    if (SUCCEEDED(hr))
        hr = closePart(m_previous);
    if (SUCCEEDED(hr))
        hr = closePart(m_current);
    return hr;
}

} // namespace editengine
