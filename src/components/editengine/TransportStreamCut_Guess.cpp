#include "components/editengine/TransportStreamCutRun.h"

#include <algorithm>

// The guess of where a long cut's middle goes, made from the packets' own headers.
namespace editengine {

HRESULT TransportStreamCutRun::adoptSource(const TransportStreamCutRun &main)
{
    const HRESULT hr = m_file.open(m_in.path(), m_errorText);
    if (FAILED(hr))
        return hr;
    m_firstPacket = main.m_firstPacket;
    m_pat = main.m_pat;
    m_pmt = main.m_pmt;
    m_patPackets = main.m_patPackets;
    m_pmtPackets = main.m_pmtPackets;
    m_pmtPid = main.m_pmtPid;
    m_videoPid = main.m_videoPid;
    m_audio = main.m_audio;
    m_fileStart = main.m_fileStart;
    m_wanted = main.m_wanted;
    m_stop = main.m_stop;
    return m_file.size() == main.m_file.size() ? S_OK : S_FALSE;
}

HRESULT TransportStreamCutRun::planGuess(const TransportStreamCutRun &main, std::int64_t &from, std::int64_t &reach,
                                         std::int64_t &at)
{
    HRESULT hr = adoptSource(main);
    if (hr == S_OK)
        hr = guessStart();
    // Only a long cut copies its middle before its end is known.
    if (hr == S_OK && m_stop != kEnd && m_stop - m_origin < kOverlapFrom)
        hr = S_FALSE;
    bool eof = false;
    if (hr == S_OK)
        hr = guessAudio(eof);
    if (hr == S_OK)
        hr = planAudioHeads(eof);
    if (hr == S_OK)
        hr = planRegions(true);
    if (hr != S_OK)
        return hr;
    from = m_headTo;
    reach = middleReach(true);
    at = headSize(true);
    return S_OK;
}

// The last picture in file order shown at or before the start whose first packet says it may be
// decoded from there (a random access point), before the first picture decoded after the start.
HRESULT TransportStreamCutRun::guessStart()
{
    constexpr std::int64_t kNear = 1 << 20;
    constexpr std::int64_t kFarthest = 64 << 20;
    // Packets read in one window, looked at a window at a time.
    constexpr std::int64_t kStep = kReadWindow / kPacketSize - 1;
    const std::int64_t size = m_file.size();
    const std::int64_t packets = (size - m_firstPacket) / kPacketSize;
    const auto offset = [&](std::int64_t packet) { return m_firstPacket + packet * kPacketSize; };
    // The packet at `at` when it begins a picture: its times (100-ns) and whether it is a random
    // access point. `ended` past the end of the file; false on a failed read.
    bool ended = false;
    const auto picture = [&](std::int64_t at, const std::uint8_t *&p, std::int64_t &pts, std::int64_t &dts) {
        p = m_file.at(at);
        ended = !p && !m_file.error() && at + kPacketSize > size;
        if (!p || pidOf(p) != m_videoPid || !unitStart(p) || !pesTimes(p, pts, dts))
            return false;
        pts = pesUnits(pts);
        dts = pesUnits(dts);
        return true;
    };
    const auto randomAccess = [](const std::uint8_t *p) { return hasAdaptation(p) && p[4] > 0 && (p[5] & 0x40); };
    // The decode time of the first picture that begins at or after the packet; kEnd past the
    // pictures, false where none begins near.
    const auto decodeAfter = [&](std::int64_t packet, std::int64_t &t) {
        t = kEnd;
        for (std::int64_t at = offset(packet); at < offset(packet) + kNear; at += kPacketSize) {
            const std::uint8_t *p = nullptr;
            std::int64_t pts = 0;
            if (picture(at, p, pts, t))
                return true;
            if (!p)
                return ended;
        }
        t = kEnd;
        return false;
    };
    // Halved down to a window that holds the first picture decoded after the start, or is just
    // before it.
    std::int64_t low = 0, high = packets;
    while (high - low > kStep) {
        const std::int64_t middle = low + (high - low) / 2;
        std::int64_t t = 0;
        if (!decodeAfter(middle, t))
            return S_FALSE;
        (t > m_wanted ? high : low) = middle;
    }
    std::int64_t found = -1;
    const auto take = [&](std::int64_t at, std::int64_t pts) {
        found = at;
        m_origin = pts;
    };
    // On to that picture, then back a window at a time, to the last random access point before it.
    for (std::int64_t at = offset(low);; at += kPacketSize) {
        const std::uint8_t *p = nullptr;
        std::int64_t pts = 0, dts = 0;
        if (picture(at, p, pts, dts)) {
            if (dts > m_wanted)
                break;
            if (randomAccess(p) && pts <= m_wanted)
                take(at, pts);
        } else if (!p) {
            if (!ended)
                return S_FALSE;
            break;
        }
    }
    std::int64_t back = low;
    while (found < 0 && back > 0 && offset(low) - offset(back) < kFarthest) {
        const std::int64_t first = std::max<std::int64_t>(0, back - kStep);
        for (std::int64_t at = offset(first); at < offset(back); at += kPacketSize) {
            const std::uint8_t *p = nullptr;
            std::int64_t pts = 0, dts = 0;
            if (picture(at, p, pts, dts) && randomAccess(p) && pts <= m_wanted)
                take(at, pts);
            else if (!p)
                return S_FALSE;
        }
        back = first;
    }
    // None before the start: from the file's start, its first one stands for a start before it.
    for (std::int64_t at = offset(0); found < 0 && back == 0 && at < offset(0) + kFarthest; at += kPacketSize) {
        const std::uint8_t *p = nullptr;
        std::int64_t pts = 0, dts = 0;
        if (picture(at, p, pts, dts) && randomAccess(p))
            take(at, pts);
        else if (!p)
            return S_FALSE;
    }
    if (found < 0)
        return S_FALSE;
    m_videoStart = found;
    return S_OK;
}

// The audio frames from before the first picture on, as the demuxer reads them from a seek there,
// until every stream's first PES kept is known.
HRESULT TransportStreamCutRun::guessAudio(bool &eof)
{
    constexpr std::int64_t kFarthest = 16 << 20;
    for (std::int64_t back = 256 << 10;; back *= 2) {
        const std::int64_t from = std::max(m_firstPacket, m_videoStart - back / kPacketSize * kPacketSize);
        m_headFromFileStart = from == m_firstPacket;
        if (!readAudioFrom(from, eof))
            return S_FALSE;
        // The sound shown with the first picture must have been read.
        const bool early = std::all_of(m_audio.begin(), m_audio.end(), [&](const TsAudioTrack &a) {
            return !a.frames.empty() && a.frames.front().t <= m_origin;
        });
        if (early || m_headFromFileStart)
            return S_OK;
        if (back >= kFarthest)
            return S_FALSE;
    }
}

// Reads the audio PES from `from` on into their tracks, frame by frame, until every stream's first
// PES kept is known or the video has gone well past the first picture; false on what this reading
// does not follow.
bool TransportStreamCutRun::readAudioFrom(std::int64_t from, bool &eof)
{
    struct Pes
    {
        std::int64_t pos = -1;
        std::int64_t pts = AV_NOPTS_VALUE;
        std::size_t declared = 0;
        std::vector<std::uint8_t> payload;
    };
    std::vector<Pes> pending(m_audio.size());
    // A PES complete: its frames, found by their headers, to the track.
    const auto deliver = [&](TsAudioTrack &a, Pes &pes) {
        if (pes.pos < 0)
            return true;
        const std::vector<std::uint8_t> &d = pes.payload;
        bool first = true;
        for (std::size_t at = 0; at < d.size();) {
            const std::size_t length = static_cast<std::size_t>(
                audioFrameBytes(a.codec, d.data() + at, static_cast<int>(std::min<std::size_t>(d.size() - at, 16))));
            if (length < 7 || at + length > d.size())
                return false;
            a.add(TsAudioTrack::Read{first ? pes.pos : -1, first ? pes.pts : AV_NOPTS_VALUE, 0, d.data() + at,
                                     static_cast<int>(length)});
            first = false;
            at += length;
        }
        pes = Pes{};
        return true;
    };
    for (TsAudioTrack &a : m_audio) {
        a.clear();
        a.untimed = false;
    }
    eof = false;
    for (std::int64_t at = from;; at += kPacketSize) {
        const std::uint8_t *p = m_file.at(at);
        if (!p) {
            if (m_file.error() || at + kPacketSize <= m_file.size())
                return false;
            eof = true;
            for (std::size_t n = 0; n < m_audio.size(); ++n)
                if (!deliver(m_audio[n], pending[n]))
                    return false;
            return true;
        }
        const int pid = pidOf(p);
        if (pid == m_videoPid && unitStart(p)) {
            std::int64_t pts = 0, dts = 0;
            if (pesTimes(p, pts, dts) && pesUnits(dts) > m_origin + 4 * kInterleaveSlack)
                return true;
            continue;
        }
        const auto track =
            std::find_if(m_audio.begin(), m_audio.end(), [&](const TsAudioTrack &a) { return a.pid == pid; });
        if (track == m_audio.end())
            continue;
        Pes &pes = pending[static_cast<std::size_t>(track - m_audio.begin())];
        const int offset = payloadOffset(p);
        if (unitStart(p)) {
            if (!deliver(*track, pes))
                return false;
            if (std::all_of(m_audio.begin(), m_audio.end(),
                            [&](const TsAudioTrack &a) { return a.untimed || headKnown(a); }))
                return true;
            const std::uint8_t *h = p + offset;
            if (offset + 9 > kPacketSize || offset + 9 + h[8] > kPacketSize || h[0] != 0 || h[1] != 0 || h[2] != 1)
                return false;
            std::int64_t pts = AV_NOPTS_VALUE, dts = 0;
            if (!pesTimes(p, pts, dts))
                pts = AV_NOPTS_VALUE;
            pes.pos = at;
            pes.pts = pts;
            const std::size_t declared = (h[4] << 8) | h[5];
            if (declared && declared < 3u + h[8])
                return false;
            pes.declared = declared ? declared - 3 - h[8] : 0;
            pes.payload.assign(h + 9 + h[8], p + kPacketSize);
        } else if (pes.pos >= 0 && offset < kPacketSize) {
            pes.payload.insert(pes.payload.end(), p + offset, p + kPacketSize);
        }
        if (pes.pos >= 0 && pes.declared && pes.payload.size() >= pes.declared) {
            pes.payload.resize(pes.declared);
            if (!deliver(*track, pes))
                return false;
        }
    }
}

} // namespace editengine
