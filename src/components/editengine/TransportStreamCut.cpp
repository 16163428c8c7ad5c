#include "components/editengine/TransportStreamCut.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/EngineLog.h"
#include "components/editengine/MiddleCopy.h"
#include "components/editengine/TransportStreamCutRun.h"
#include "components/editengine/TransportStreamPackets.h"
#include "platform/av/AvPointers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace editengine {

using platform::av::AvPacketPtr;

namespace {

// The first packets of every stream are looked for this far into the file, as the demuxer's probe does.
constexpr std::int64_t kStartSearch = 5'000'000;
// A filtered head or tail larger than this is left to the packet copy.
constexpr std::int64_t kMaxFiltered = 256 << 20;
// A middle this long is worth aligning to the pages it is read from.
constexpr std::int64_t kAlignFrom = 32 << 20;
constexpr int kTsPage = 4096;
// How far before the tail the program's tables are looked for again.
constexpr std::int64_t kTablesBack = 1 << 20;

// The middle's pieces: a sixteenth of the most it could be, within bounds.
std::int64_t copyPiece(std::int64_t most)
{
    return std::clamp<std::int64_t>(most / 16, 4096, 16 << 20);
}

} // namespace

// Reads up to the next packet of the video into m_packet, giving the audio frames on the way to
// their tracks; `eof` at the end of the file.
HRESULT TransportStreamCutRun::nextVideoPacket(bool &eof)
{
    eof = false;
    for (;;) {
        if (m_context.stopRequested())
            return E_ABORT;
        av_packet_unref(m_packet.get());
        const int r = m_in.read(m_packet.get());
        if (r < 0) {
            eof = m_in.atEnd(r);
            return eof ? S_OK : readFailed(r);
        }
        if (m_packet->stream_index >= static_cast<int>(m_request.copied.size()))
            m_streamsAdded = true;
        if (m_packet->stream_index == m_request.video)
            return S_OK;
        for (TsAudioTrack &a : m_audio)
            if (a.stream == m_packet->stream_index)
                a.add(m_packet.get());
    }
}

HRESULT TransportStreamCutRun::readFailed(int r)
{
    m_errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(m_in.path(), avErrorText(r));
    return hresultFromAv(r);
}

HRESULT TransportStreamCutRun::readTables()
{
    // The packets must be 188 bytes from the first one on (not M2TS's 192 with a time code).
    std::int64_t &first = m_firstPacket;
    auto synced = [&](std::int64_t at) {
        for (int i = 0; i < 8; ++i)
            if (!m_file.at(at + i * kPacketSize))
                return false;
        return true;
    };
    while (first < kPacketSize && first < m_file.size() && !synced(first))
        ++first;
    if (first >= kPacketSize || m_file.error())
        return S_FALSE;
    if (!firstSection(m_file, first, kPatPid, m_pat) || m_pat.bytes[0] != 0x00)
        return S_FALSE;
    const std::size_t patEnd = m_pat.bytes.size() - 4;
    for (std::size_t i = 8; i + 4 <= patEnd; i += 4) {
        const int program = (m_pat.bytes[i] << 8) | m_pat.bytes[i + 1];
        if (program == 0)
            continue; // the network table
        if (m_pmtPid >= 0)
            return S_FALSE; // several programs
        m_pmtPid = ((m_pat.bytes[i + 2] & 0x1f) << 8) | m_pat.bytes[i + 3];
    }
    if (m_pmtPid < 0 || !firstSection(m_file, first, m_pmtPid, m_pmt) || m_pmt.bytes[0] != 0x02)
        return S_FALSE;
    for (auto [table, packets] : {std::pair{&m_pat, &m_patPackets}, std::pair{&m_pmt, &m_pmtPackets}}) {
        for (const std::int64_t at : table->packets) {
            const std::uint8_t *p = m_file.at(at);
            if (!p)
                return S_FALSE;
            packets->emplace_back();
            std::copy_n(p, kPacketSize, packets->back().begin());
        }
    }
    const std::vector<std::uint8_t> &t = m_pmt.bytes;
    const int pcrPid = ((t[8] & 0x1f) << 8) | t[9];
    std::size_t i = 12 + (((t[10] & 0x0f) << 8) | t[11]);
    std::set<int> elementary;
    for (; i + 5 <= t.size() - 4; i += 5 + (((t[i + 3] & 0x0f) << 8) | t[i + 4]))
        elementary.insert(((t[i + 1] & 0x1f) << 8) | t[i + 2]);

    // Every elementary stream of the program is the video or an audio stream the demuxer knows.
    AVFormatContext *ctx = m_in.context();
    std::set<int> known;
    for (unsigned s = 0; s < ctx->nb_streams; ++s) {
        const AVStream *st = ctx->streams[s];
        known.insert(st->id);
        if (static_cast<int>(s) == m_request.video) {
            m_videoPid = st->id;
            continue;
        }
        if (kindOf(st) != Kind::Audio)
            return S_FALSE;
        TsAudioTrack track;
        track.stream = static_cast<int>(s);
        track.pid = st->id;
        track.codec = st->codecpar->codec_id;
        track.timeBase = st->time_base;
        m_audio.push_back(track);
    }
    if (known != elementary || m_videoPid < 0)
        return S_FALSE;
    // The clock must not ride on a stream whose packets are rewritten.
    for (const TsAudioTrack &a : m_audio) {
        if (a.pid == pcrPid)
            return S_FALSE;
        if (a.codec != AV_CODEC_ID_AAC && a.codec != AV_CODEC_ID_MP1 && a.codec != AV_CODEC_ID_MP2 &&
            a.codec != AV_CODEC_ID_MP3 && a.codec != AV_CODEC_ID_AC3)
            return S_FALSE;
    }
    return S_OK;
}

// The container's start, as the demuxer's probe finds it: the earliest first time of a stream,
// which is the time of the stream's first PES.
HRESULT TransportStreamCutRun::findFileStart()
{
    std::map<int, std::int64_t> first; // PID -> presentation time, 90 kHz
    first[m_videoPid] = AV_NOPTS_VALUE;
    for (const TsAudioTrack &a : m_audio)
        first[a.pid] = AV_NOPTS_VALUE;
    std::size_t found = 0;
    for (std::int64_t at = m_firstPacket; at < kStartSearch && found < first.size(); at += kPacketSize) {
        const std::uint8_t *p = m_file.at(at);
        if (!p)
            break;
        const auto it = first.find(pidOf(p));
        if (it == first.end() || it->second != AV_NOPTS_VALUE || !unitStart(p))
            continue;
        std::int64_t dts = 0;
        if (!pesTimes(p, it->second, dts))
            continue;
        ++found;
    }
    if (m_file.error())
        return S_FALSE;
    m_fileStart = kEnd;
    for (const auto &[pid, pts] : first)
        if (pts != AV_NOPTS_VALUE)
            m_fileStart = std::min(m_fileStart, pesUnits(pts));
    return m_fileStart == kEnd ? S_FALSE : S_OK;
}

// True when the PES on `pid` at `pos` begins with the given bytes of a picture.
bool TransportStreamCutRun::checkPesStart(int pid, std::int64_t pos, const std::uint8_t *head, int size)
{
    const std::uint8_t *p = m_file.at(pos);
    if (!p || pidOf(p) != pid || !unitStart(p))
        return false;
    const int offset = payloadOffset(p);
    if (offset + 9 > kPacketSize || p[offset] != 0 || p[offset + 1] != 0 || p[offset + 2] != 1)
        return false;
    const int start = offset + 9 + p[offset + 8];
    const int available = std::min(size, kPacketSize - start);
    return available > 0 && std::equal(head, head + available, p + start);
}

// The clean key frame at or before the start, as the packet copy finds it (the last key frame read
// at or before it, seeking earlier while the first one read is after it), reading each part of the
// file once: a search from farther back ends where the one before began, and steps back a little
// first, since a seek by decode time often lands just after a key frame shown before the start. The
// audio frames read since the key frame's search began go to the tracks.
HRESULT TransportStreamCutRun::findStart(bool &eof)
{
    const AVStream *video = m_in.context()->streams[m_request.video];
    std::int64_t from = m_wanted - 2 * kSecond;
    std::int64_t step = kSecond / 2;
    std::int64_t searched = -1;           // where the search before began: no key frame up to the start after it
    std::int64_t searchedTime = m_wanted; // the decode time there
    for (;;) {
        from = std::max<std::int64_t>(0, from);
        HRESULT hr = seekBefore(m_in, m_request.copied, from, m_errorText);
        if (FAILED(hr))
            return hr;
        video = m_in.context()->streams[m_request.video];
        for (TsAudioTrack &a : m_audio)
            a.clear();
        std::int64_t landing = -1;
        std::int64_t landingTime = AV_NOPTS_VALUE;
        AvPacketPtr key;
        bool retry = false;
        eof = false;
        for (;;) {
            hr = nextVideoPacket(eof);
            if (FAILED(hr))
                return hr;
            if (eof)
                break;
            AVPacket *p = m_packet.get();
            const std::int64_t t = packetTime(p, video->time_base);
            const std::int64_t d = decodeTime(p, video->time_base);
            if (landing < 0) {
                landing = p->pos;
                landingTime = d;
            }
            const bool isKey = (p->flags & AV_PKT_FLAG_KEY) && !(p->flags & AV_PKT_FLAG_DISCARD);
            if (p->duration > 0 && m_frameDuration == 0)
                m_frameDuration = platform::avToUnits(p->duration, video->time_base);
            if (isKey && t != AV_NOPTS_VALUE && (startsFragmentAt(video, t, m_wanted, m_frameDuration) || (!key && from == 0))) {
                key.reset(av_packet_clone(p));
                if (!key)
                    return E_OUTOFMEMORY;
            } else if (isKey && !key) {
                retry = true; // the first key frame read is already after the start
            }
            const bool passed = searched >= 0 && p->pos >= searched;
            if (retry || (passed && !key))
                break;
            if (key && (passed || (d != AV_NOPTS_VALUE && d > m_wanted && !startsFragmentAt(video, d, m_wanted, m_frameDuration)) ||
                        (isKey && t > m_wanted)))
                break;
        }
        if (key) {
            m_headFromFileStart = from == 0;
            m_origin = packetTime(key.get(), video->time_base);
            m_videoStart = key->pos;
            if (m_videoStart < 0 ||
                !checkPesStart(m_videoPid, m_videoStart, key->data, std::min(key->size, kHeadBytes)))
                return S_FALSE;
            return m_in.countsTime() ? S_FALSE : S_OK;
        }
        if (from == 0 || (!retry && searched < 0))
            return S_FALSE; // no key frame at all: the packet copy tells
        if (landing >= 0 && landingTime != AV_NOPTS_VALUE) {
            searched = landing;
            searchedTime = std::min(searchedTime, landingTime);
        }
        from = std::min(from, searchedTime) - step;
        step *= 2;
    }
}

HRESULT TransportStreamCutRun::planHead()
{
    bool eof = false;
    HRESULT hr = findStart(eof);
    if (hr != S_OK)
        return hr;
    if (eof && m_in.streamEnd(m_request.video) <= m_wanted)
        return S_FALSE; // a fragment past the end of the data: the packet copy tells
    if (m_stop != kEnd && m_stop <= m_origin)
        m_stop = m_origin + 1;
    const AVStream *video = m_in.context()->streams[m_request.video];
    std::int64_t lastDecode = AV_NOPTS_VALUE;
    for (;;) {
        bool known = true;
        for (const TsAudioTrack &a : m_audio)
            known = known && (a.untimed || headKnown(a));
        if (known || eof || (lastDecode != AV_NOPTS_VALUE && lastDecode > m_origin + 4 * kInterleaveSlack))
            break;
        hr = nextVideoPacket(eof);
        if (FAILED(hr))
            return hr;
        if (!eof)
            lastDecode = decodeTime(m_packet.get(), video->time_base);
    }
    return planAudioHeads(eof);
}

bool TransportStreamCutRun::headKnown(const TsAudioTrack &a) const
{
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        const TsAudioFrame &f = a.frames[i];
        if (f.end > m_origin || (f.end == f.t && f.t == m_origin))
            return a.groupEnd(a.groupStart(i)) < a.frames.size();
    }
    return false;
}

HRESULT TransportStreamCutRun::planAudioHeads(bool eof)
{
    m_audioPlans.clear();
    for (const TsAudioTrack &a : m_audio) {
        // The sound shown with the first picture may lie before the video in the file: it was read
        // only if the search began before it.
        if (a.untimed || (!m_headFromFileStart && (a.frames.empty() || a.frames.front().t > m_origin)))
            return S_FALSE;
        TsAudioPlan plan;
        plan.pid = a.pid;
        std::size_t i = 0;
        while (i < a.frames.size() &&
               !(a.frames[i].end > m_origin || (a.frames[i].end == a.frames[i].t && a.frames[i].t == m_origin)))
            ++i;
        if (i == a.frames.size() || a.frames[i].t >= m_stop)
            return S_FALSE; // a stream with no sound in the range: left to the packet copy
        const std::size_t group = a.groupStart(i);
        const std::size_t next = a.groupEnd(group);
        plan.firstPes = a.frames[group].pos;
        plan.firstTime = a.frames[i].t;
        plan.afterFirst = next < a.frames.size() ? a.frames[next].pos : -1;
        if (next == a.frames.size() && !eof)
            return S_FALSE;
        if (i > group) {
            TsPesEdit edit;
            edit.head = true;
            edit.first = i - group;
            edit.last = next - group;
            for (std::size_t k = group; k < next; ++k) {
                edit.sizes.push_back(a.frames[k].size);
                edit.syncs.push_back(a.frames[k].sync);
            }
            edit.firstPts = a.frames[i].pts;
            plan.edits[plan.firstPes] = edit;
        }
        m_audioPlans.push_back(plan);
    }
    return S_OK;
}

// Reads from `from` (100-ns; a byte offset from the end of the file for the end of the file) and
// chooses the video's and each audio stream's end. `valid` is false when the read began too late.
HRESULT TransportStreamCutRun::readTail(std::int64_t from, bool &valid)
{
    valid = false;
    AVFormatContext *ctx = m_in.context();
    const AVStream *video = ctx->streams[m_request.video];
    if (m_stop == kEnd) {
        HRESULT hr = seekBefore(m_in, m_request.copied, 1, m_errorText);
        if (FAILED(hr))
            return hr;
        ctx = m_in.context();
        if (av_seek_frame(ctx, -1, std::max<std::int64_t>(0, m_file.size() - from), AVSEEK_FLAG_BYTE) < 0)
            return S_FALSE;
    } else {
        HRESULT hr = seekBefore(m_in, m_request.copied, from, m_errorText);
        if (FAILED(hr))
            return hr;
        ctx = m_in.context();
    }
    video = ctx->streams[m_request.video];
    std::vector<TsVideoPacket> packets;
    std::map<std::int64_t, std::size_t> byPts;
    PictureEnd end(
        video, m_origin, m_stop, false,
        [&](const AVPacket *p) {
            const auto it = byPts.find(p->pts);
            if (it != byPts.end())
                packets[it->second].kept = true;
            return S_OK;
        },
        m_frameDuration);
    for (TsAudioTrack &a : m_audio)
        a.clear();
    bool feeding = false;
    bool eof = false;
    auto audioDone = [&] {
        for (const TsAudioTrack &a : m_audio) {
            // A frame after the video's end that begins a PES: every kept PES before it is complete.
            const bool seen = std::any_of(a.frames.begin(), a.frames.end(),
                                          [&](const TsAudioFrame &f) { return f.pos >= 0 && f.t >= m_videoEnd; });
            if (!seen && !a.untimed)
                return false;
        }
        return true;
    };
    while (!eof && !(end.done() && audioDone())) {
        HRESULT hr = nextVideoPacket(eof);
        if (FAILED(hr))
            return hr;
        if (eof)
            break;
        AvPacketPtr p(av_packet_clone(m_packet.get()));
        if (!p)
            return E_OUTOFMEMORY;
        if (!feeding) {
            // Before the first picture: from it on, as the packet copy reads. After it: everything
            // before the first packet read is kept, so it must lie well before the stop.
            const std::int64_t t = packetTime(p.get(), video->time_base);
            const std::int64_t d = decodeTime(p.get(), video->time_base);
            if (p->pos >= 0 && p->pos < m_videoStart)
                continue;
            if (p->pos == m_videoStart && t != m_origin)
                return S_FALSE;
            if (p->pos != m_videoStart && m_stop != kEnd &&
                (t == AV_NOPTS_VALUE || t > m_stop - kSecond / 2 || d > m_stop - kSecond / 2))
                return S_OK;
            feeding = true;
        }
        if (p->pts == AV_NOPTS_VALUE || byPts.count(p->pts) || p->pos < m_videoStart)
            return S_FALSE;
        if (m_frameDuration == 0 && p->duration > 0)
            m_frameDuration = platform::avToUnits(p->duration, video->time_base);
        TsVideoPacket v;
        v.pos = p->pos;
        v.pts = p->pts;
        v.headSize = std::min(p->size, kHeadBytes);
        std::copy_n(p->data, v.headSize, v.head.begin());
        byPts[p->pts] = packets.size();
        packets.push_back(v);
        hr = end.push(std::move(p));
        if (FAILED(hr))
            return hr;
        if (end.done())
            m_videoEnd = end.end();
    }
    if (!feeding)
        return S_OK;
    if (!end.done()) {
        HRESULT hr = end.finish();
        if (FAILED(hr))
            return hr;
        m_videoEnd = end.end();
    }
    if (m_in.countsTime())
        return S_FALSE;

    const HRESULT hr = chooseVideoStop(packets);
    return hr == S_OK ? chooseAudioEnds(eof, valid) : hr;
}

HRESULT TransportStreamCutRun::chooseVideoStop(const std::vector<TsVideoPacket> &packets)
{
    // The kept pictures are the first ones read; the first one left out begins its own PES.
    m_videoStop = -1;
    std::size_t firstDropped = packets.size();
    for (std::size_t i = 0; i < packets.size(); ++i) {
        if (!packets[i].kept && firstDropped == packets.size())
            firstDropped = i;
        if (packets[i].kept && firstDropped < i)
            return S_FALSE;
    }
    if (firstDropped < packets.size()) {
        const TsVideoPacket &v = packets[firstDropped];
        if (v.pos < 0 || (firstDropped > 0 && packets[firstDropped - 1].pos >= v.pos) ||
            !checkPesStart(m_videoPid, v.pos, v.head.data(), v.headSize))
            return S_FALSE;
        m_videoStop = v.pos;
    }
    return S_OK;
}

HRESULT TransportStreamCutRun::chooseAudioEnds(bool eof, bool &valid)
{
    // Each audio stream keeps its frames before the video's end; the PES of the last one ends it.
    for (TsAudioPlan &plan : m_audioPlans)
        plan.lastEnd = INT64_MIN;
    for (const TsAudioTrack &a : m_audio) {
        if (a.untimed)
            return S_FALSE;
        if (a.frames.empty() || a.frames.front().t >= m_videoEnd)
            return S_OK; // its last kept PES began before the read
    }
    for (std::size_t n = 0; n < m_audio.size(); ++n) {
        const TsAudioTrack &a = m_audio[n];
        TsAudioPlan &plan = m_audioPlans[n];
        std::size_t last = 0;
        while (last + 1 < a.frames.size() && a.frames[last + 1].t < m_videoEnd)
            ++last;
        const std::size_t group = a.groupStart(last);
        const std::size_t next = a.groupEnd(group);
        if (a.frames[group].pos < plan.firstPes)
            return S_FALSE;
        if (next == a.frames.size() && !eof)
            return S_FALSE;
        plan.lastPes = a.frames[group].pos;
        plan.lastEnd = a.frames[last].end;
        plan.afterLast = next < a.frames.size() ? a.frames[next].pos : -1;
        if (last + 1 < next) {
            TsPesEdit edit;
            auto existing = plan.edits.find(plan.lastPes);
            if (existing != plan.edits.end()) {
                edit = existing->second;
                edit.packets.clear();
            } else {
                edit.first = 0;
                edit.firstPts = a.frames[group].pts;
                for (std::size_t k = group; k < next; ++k) {
                    edit.sizes.push_back(a.frames[k].size);
                    edit.syncs.push_back(a.frames[k].sync);
                }
            }
            edit.last = last + 1 - group;
            if (edit.last <= edit.first)
                return S_FALSE;
            plan.edits[plan.lastPes] = edit;
        }
    }
    valid = true;
    return S_OK;
}

HRESULT TransportStreamCutRun::planTail()
{
    // Near the start the video is followed from the first picture; farther, from shortly before the stop.
    std::int64_t back = kSecond;
    for (;;) {
        const bool fromAnchor = m_stop != kEnd && m_stop - back <= m_origin;
        const std::int64_t from = m_stop == kEnd ? back / 10 // bytes from the end: 1 MB, then more
                                  : fromAnchor   ? m_origin - 2 * kSecond
                                                 : m_stop - back;
        bool valid = false;
        HRESULT hr = readTail(from, valid);
        if (hr != S_OK || valid)
            return hr;
        if (fromAnchor || (m_stop == kEnd && back / 10 >= m_file.size()))
            return S_FALSE;
        back *= 4;
    }
}

// Builds the packets that replace an edited PES: its header with the first kept frame's time and
// the new length, and the kept frames.
bool TransportStreamCutRun::buildEdit(const TsAudioPlan &plan, std::int64_t pos, TsPesEdit &edit)
{
    std::vector<std::uint8_t> pes;
    std::vector<int> counters;
    std::uint8_t flags = 0;
    for (std::int64_t at = pos; at < m_file.size(); at += kPacketSize) {
        const std::uint8_t *p = m_file.at(at);
        if (!p)
            return false;
        if (pidOf(p) != plan.pid)
            continue;
        if (at != pos && unitStart(p))
            break;
        if (at == pos && hasAdaptation(p) && p[4] > 0) {
            if (p[5] & 0x1f)
                return false; // a clock or other fields: left to the packet copy
            flags = p[5] & 0xe0;
        }
        counters.push_back(counterOf(p));
        pes.insert(pes.end(), p + payloadOffset(p), p + kPacketSize);
        if (pes.size() >= 6 && (pes[4] | pes[5]) && pes.size() >= 6u + ((pes[4] << 8) | pes[5]))
            break;
    }
    if (pes.size() < 9 || pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || !(pes[7] & 0x80))
        return false;
    const std::size_t headerSize = 9 + pes[8];
    // The times rewritten below must lie inside the header.
    if (headerSize < ((pes[7] & 0xc0) == 0xc0 ? 19u : 14u))
        return false;
    const std::size_t declared = (pes[4] << 8) | pes[5];
    if (declared)
        pes.resize(std::min(pes.size(), 6 + declared));
    // The payload must be exactly the frames read, in order.
    std::size_t offset = headerSize;
    std::size_t keepFrom = 0, keepTo = 0;
    for (std::size_t k = 0; k < edit.sizes.size(); ++k) {
        if (offset + 4 > pes.size() ||
            !std::equal(edit.syncs[k].begin(), edit.syncs[k].begin() + std::min<std::int64_t>(4, edit.sizes[k]),
                        pes.begin() + static_cast<std::ptrdiff_t>(offset)))
            return false;
        if (k == edit.first)
            keepFrom = offset;
        offset += static_cast<std::size_t>(edit.sizes[k]);
        if (k + 1 == edit.last)
            keepTo = offset;
    }
    if (offset != pes.size() || keepTo > pes.size())
        return false;

    std::vector<std::uint8_t> out(pes.begin(), pes.begin() + static_cast<std::ptrdiff_t>(headerSize));
    out.insert(out.end(), pes.begin() + static_cast<std::ptrdiff_t>(keepFrom),
               pes.begin() + static_cast<std::ptrdiff_t>(keepTo));
    if (declared) {
        const std::size_t length = out.size() - 6;
        out[4] = static_cast<std::uint8_t>(length >> 8);
        out[5] = static_cast<std::uint8_t>(length);
    }
    auto putTime = [&](std::size_t at, std::int64_t ts) {
        ts &= (1LL << 33) - 1;
        out[at] = static_cast<std::uint8_t>((out[at] & 0xf0) | ((ts >> 29) & 0x0e) | 1);
        out[at + 1] = static_cast<std::uint8_t>(ts >> 22);
        out[at + 2] = static_cast<std::uint8_t>(((ts >> 14) & 0xfe) | 1);
        out[at + 3] = static_cast<std::uint8_t>(ts >> 7);
        out[at + 4] = static_cast<std::uint8_t>(((ts << 1) & 0xfe) | 1);
    };
    if (edit.first > 0) {
        putTime(9, edit.firstPts);
        if ((out[7] & 0xc0) == 0xc0)
            putTime(14, edit.firstPts);
    }

    // Into packets: the source's flags on the first, stuffing in the last.
    edit.packets.clear();
    for (std::size_t at = 0; at < out.size();) {
        std::array<std::uint8_t, kPacketSize> packet{};
        const bool first = at == 0;
        const int minimum = first && flags ? 2 : 0;
        const std::size_t take = std::min(out.size() - at, static_cast<std::size_t>(kPayloadSize - minimum));
        const int adaptation = kPayloadSize - static_cast<int>(take);
        packet[0] = 0x47;
        packet[1] = static_cast<std::uint8_t>((first ? 0x40 : 0) | ((plan.pid >> 8) & 0x1f));
        packet[2] = static_cast<std::uint8_t>(plan.pid);
        packet[3] = adaptation > 0 ? 0x30 : 0x10;
        if (adaptation > 0) {
            packet[4] = static_cast<std::uint8_t>(adaptation - 1);
            if (adaptation > 1) {
                packet[5] = first ? flags : 0;
                std::fill(packet.begin() + 6, packet.begin() + 4 + adaptation, 0xff);
            }
        }
        std::copy_n(out.begin() + static_cast<std::ptrdiff_t>(at), take, packet.begin() + 4 + adaptation);
        at += take;
        edit.packets.push_back(packet);
    }
    if (edit.packets.size() > counters.size())
        return false;
    // Counters continue into the source's packets after a head, and from the source's before a tail.
    const std::size_t count = edit.packets.size();
    for (std::size_t j = 0; j < count; ++j) {
        const int counter =
            edit.head ? counters.back() - static_cast<int>(count - 1 - j) : counters.front() + static_cast<int>(j);
        edit.packets[j][3] = static_cast<std::uint8_t>((edit.packets[j][3] & 0xf0) | (counter & 0x0f));
    }
    return true;
}

bool TransportStreamCutRun::filter(std::int64_t from, std::int64_t to, bool midway, std::vector<std::uint8_t> &out,
                                   std::int64_t &end)
{
    enum class State { Drop, Keep, Edit };
    struct Audio
    {
        TsAudioPlan *plan = nullptr;
        State state = State::Drop;
        const TsPesEdit *edit = nullptr;
        std::size_t index = 0;
        bool past = false; // its last kept PES is behind
    };
    std::map<int, Audio> audio;
    for (TsAudioPlan &plan : m_audioPlans)
        audio[plan.pid] = {&plan, midway ? State::Keep : State::Drop, nullptr, 0, false};
    std::map<int, bool> started; // other PIDs: a section began in the range
    const std::int64_t videoStop = m_videoStop < 0 ? m_file.size() : m_videoStop;
    out.clear();
    std::int64_t at = from;
    for (; at < to; at += kPacketSize) {
        if (at >= videoStop && std::all_of(audio.begin(), audio.end(), [](const auto &a) { return a.second.past; }))
            break;
        const std::uint8_t *p = m_file.at(at);
        if (!p) {
            if (m_file.error() || at + kPacketSize <= m_file.size())
                return false;
            break;
        }
        const int pid = pidOf(p);
        const std::uint8_t *write = nullptr;
        if (pid == m_videoPid) {
            if (at >= m_videoStart && at < videoStop)
                write = p;
        } else if (auto it = audio.find(pid); it != audio.end()) {
            Audio &a = it->second;
            if (unitStart(p)) {
                const auto edit = a.plan->edits.find(at);
                a.index = 0;
                a.edit = nullptr;
                if (at < a.plan->firstPes || at > a.plan->lastPes) {
                    a.state = State::Drop;
                    a.past = at > a.plan->lastPes;
                } else if (edit != a.plan->edits.end()) {
                    a.state = State::Edit;
                    a.edit = &edit->second;
                } else {
                    a.state = State::Keep;
                }
            }
            if (a.state == State::Keep)
                write = p;
            else if (a.state == State::Edit && a.index < a.edit->packets.size())
                write = a.edit->packets[a.index].data();
            if (a.state == State::Edit)
                ++a.index;
        } else if (pid != kNullPid && at >= m_videoStart && at < videoStop) {
            // Packets without payload (a clock) go as they are; sections from their start.
            const bool payload = hasPayload(p);
            bool &began = started[pid];
            began = began || midway || (payload && unitStart(p));
            if (began || !payload)
                write = p;
            if (began && payload && !midway && m_firstCounter.count(pid) == 0)
                m_firstCounter[pid] = counterOf(p);
        }
        if (write)
            out.insert(out.end(), write, write + kPacketSize);
        if (static_cast<std::int64_t>(out.size()) > kMaxFiltered)
            return false;
    }
    end = std::min(at, to);
    return true;
}

HRESULT TransportStreamCutRun::openSource()
{
    HRESULT hr = m_file.open(m_in.path(), m_errorText);
    if (FAILED(hr))
        return hr;
    hr = readTables();
    if (hr != S_OK)
        return hr;
    hr = findFileStart();
    if (hr != S_OK)
        return hr;
    m_wanted = m_request.start + m_fileStart;
    m_stop = m_request.stop == kEnd ? kEnd : m_request.stop + m_fileStart;
    return S_OK;
}

bool TransportStreamCutRun::onGrid(std::int64_t offset) const
{
    return offset >= m_file.size() || (offset - m_videoStart) % kPacketSize == 0;
}

// The head's edited PES and its region: from the first packet kept to where every stream is whole.
HRESULT TransportStreamCutRun::headRegion()
{
    const std::int64_t size = m_file.size();
    m_headFrom = m_videoStart;
    m_headTo = m_videoStart + kPacketSize;
    for (TsAudioPlan &plan : m_audioPlans) {
        const auto edit = plan.edits.find(plan.firstPes);
        const bool edited = edit != plan.edits.end();
        if (edited && edit->second.packets.empty() && !buildEdit(plan, edit->first, edit->second))
            return S_FALSE;
        m_headFrom = std::min(m_headFrom, plan.firstPes);
        const std::int64_t afterFirst = plan.afterFirst < 0 ? size : plan.afterFirst;
        m_headTo = std::max(m_headTo, edited ? afterFirst : plan.firstPes + kPacketSize);
    }
    return onGrid(m_headFrom) && onGrid(m_headTo) && !m_file.error() && !m_streamsAdded ? S_OK : S_FALSE;
}

// The tail's edited PES and its region: from the first packet left out or edited.
HRESULT TransportStreamCutRun::tailRegion()
{
    const std::int64_t size = m_file.size();
    m_tailFrom = m_videoStop < 0 ? size : m_videoStop;
    for (TsAudioPlan &plan : m_audioPlans) {
        if (plan.lastPes < plan.firstPes)
            return S_FALSE;
        const auto edit = plan.edits.find(plan.lastPes);
        const bool edited = edit != plan.edits.end();
        if (edited && edit->second.packets.empty() && !buildEdit(plan, edit->first, edit->second))
            return S_FALSE;
        const std::int64_t afterLast = plan.afterLast < 0 ? size : plan.afterLast;
        m_tailFrom = std::min(m_tailFrom, edited ? plan.lastPes : afterLast);
    }
    if (!onGrid(m_tailFrom) || m_file.error() || m_streamsAdded)
        return S_FALSE;
    // A program whose tables changed by the end may hold streams nobody chose, which the middle's
    // copy would carry: the packet copy decides.
    const std::int64_t back =
        std::min<std::int64_t>((m_tailFrom - m_videoStart) / kPacketSize, kTablesBack / kPacketSize);
    Section later;
    if (firstSection(m_file, m_tailFrom - back * kPacketSize, m_pmtPid, later) && later.bytes != m_pmt.bytes)
        return S_FALSE;
    return m_file.error() ? S_FALSE : S_OK;
}

HRESULT TransportStreamCutRun::run(const std::function<void(int)> &progress)
{
    if (!m_packet)
        return E_OUTOFMEMORY;
    // The source is read from the middle, opened without the parameter sets its pictures need.
    const UnseenParameterSetsScope unseenSets;
    HRESULT hr = openSource();
    if (hr != S_OK)
        return hr;
    OutputFile out(m_context.faults());
    std::optional<MiddleCopy> copy; // ends before `out`
    hr = startGuessedMiddle(out, copy);
    if (FAILED(hr))
        return hr;
    hr = planHead();
    if (hr != S_OK)
        return hr;
    // Pictures the source left untimed stay so in a copy of its bytes: the packet copy times them.
    if (m_in.untimedPictures())
        return S_FALSE;
    // A long cut's end is chosen while its middle is being copied; a short one is planned whole.
    const bool overlapped = m_stop == kEnd || m_stop - m_origin >= kOverlapFrom;
    hr = planRegions(overlapped);
    if (hr != S_OK)
        return hr;
    const std::vector<std::uint8_t> head = headBytes(overlapped);
    const auto middleAt = static_cast<std::int64_t>(head.size());
    const bool opened = copy.has_value();
    if (copy && (!overlapped || copy->from() != m_headTo || copy->at() != middleAt)) {
        // A guess that missed: what it copied goes.
        copy.reset();
        hr = out.truncate(0);
        if (FAILED(hr))
            return hr;
    }
    m_middleGuessed = copy.has_value();
    if (!opened) {
        hr = out.open(m_request.output, m_request.measureOnly, m_errorText);
        if (FAILED(hr))
            return hr;
    }
    avio_write(out.io(), head.data(), static_cast<int>(head.size()));
    hr = copyMiddle(out, copy, overlapped, middleAt, progress);
    if (hr != S_OK)
        return hr;
    avio_write(out.io(), m_tail.data(), static_cast<int>(m_tail.size()));
    hr = checkOutput();
    if (FAILED(hr))
        return hr;
    return commitByteCopy(out, m_context, progress, m_errorText);
}

HRESULT TransportStreamCutRun::planRegions(bool overlapped)
{
    const std::int64_t size = m_file.size();
    std::int64_t end = 0;
    if (overlapped) {
        for (TsAudioPlan &plan : m_audioPlans)
            plan.lastPes = std::numeric_limits<std::int64_t>::max(); // not chosen yet
        m_videoStop = -1;
        const HRESULT hr = headRegion();
        if (hr != S_OK)
            return hr;
        return filter(m_headFrom, m_headTo, false, m_head, end) ? S_OK : S_FALSE;
    }
    HRESULT hr = planTail();
    if (hr == S_OK && m_in.untimedPictures())
        hr = S_FALSE;
    if (hr == S_OK)
        hr = headRegion();
    if (hr == S_OK)
        hr = tailRegion();
    if (hr != S_OK)
        return hr;
    if (m_headTo >= m_tailFrom) {
        if (!filter(m_headFrom, size, false, m_head, end))
            return S_FALSE;
        m_headTo = m_tailFrom = m_tailTo = end;
    } else if (!filter(m_headFrom, m_headTo, false, m_head, end) || !filter(m_tailFrom, size, true, m_tail, m_tailTo)) {
        return S_FALSE;
    }
    return S_OK;
}

std::vector<std::uint8_t> TransportStreamCutRun::headBytes(bool overlapped) const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(headSize(overlapped)));
    // The program tables first, numbered to run on into the ones the head keeps.
    for (const auto *table : {&m_patPackets, &m_pmtPackets}) {
        const std::size_t count = table->size();
        for (std::size_t i = 0; i < count; ++i) {
            std::array<std::uint8_t, kPacketSize> packet = (*table)[i];
            const auto next = m_firstCounter.find(pidOf(packet.data()));
            if (next != m_firstCounter.end())
                packet[3] = static_cast<std::uint8_t>((packet[3] & 0xf0) |
                                                      ((next->second - static_cast<int>(count - i)) & 0x0f));
            bytes.insert(bytes.end(), packet.begin(), packet.end());
        }
    }
    bytes.insert(bytes.end(), m_head.begin(), m_head.end());
    static const std::array<std::uint8_t, kPacketSize> stuffing = [] {
        std::array<std::uint8_t, kPacketSize> p;
        p.fill(0xff);
        p[0] = 0x47;
        p[1] = 0x1f;
        p[2] = 0xff;
        p[3] = 0x10;
        return p;
    }();
    for (int i = nullsAfter(static_cast<std::int64_t>(bytes.size()), overlapped); i > 0; --i)
        bytes.insert(bytes.end(), stuffing.begin(), stuffing.end());
    return bytes;
}

std::int64_t TransportStreamCutRun::headSize(bool overlapped) const
{
    const auto written =
        static_cast<std::int64_t>((m_patPackets.size() + m_pmtPackets.size()) * kPacketSize + m_head.size());
    return written + static_cast<std::int64_t>(nullsAfter(written, overlapped)) * kPacketSize;
}

int TransportStreamCutRun::nullsAfter(std::int64_t written, bool overlapped) const
{
    if ((overlapped ? m_file.size() : m_tailFrom) - m_headTo < kAlignFrom)
        return 0;
    const std::int64_t shift = ((m_headTo - written) % kTsPage + kTsPage) % kTsPage;
    int nulls = 0;
    while (nulls < kTsPage && (static_cast<std::int64_t>(nulls) * kPacketSize) % kTsPage != shift)
        ++nulls;
    return nulls < kTsPage ? nulls : 0;
}

std::int64_t TransportStreamCutRun::middleReach(bool overlapped) const
{
    const std::int64_t limit = (overlapped ? m_file.size() : m_tailFrom) - m_headTo;
    // Before its end is known, a cut's copy goes about as far as the bytes before its start suggest,
    // with room to spare, instead of through the rest of the file: a minute out of a long recording
    // neither copies nor needs the room for much more than it keeps.
    if (overlapped && m_stop != kEnd && m_origin - m_fileStart >= kSecond && m_videoStart > m_firstPacket) {
        const std::int64_t guess =
            av_rescale(m_videoStart - m_firstPacket, 3 * (m_stop - m_origin), 2 * (m_origin - m_fileStart));
        return std::clamp<std::int64_t>(guess, 0, limit);
    }
    return limit;
}

MiddleCopy::Step TransportStreamCutRun::copyStep(OutputFile &out)
{
    return [this, &out](std::int64_t from, std::int64_t length, std::int64_t at) {
        return out.copyRangeAt(m_file.fd(), from, length, at);
    };
}

HRESULT TransportStreamCutRun::startGuessedMiddle(OutputFile &out, std::optional<MiddleCopy> &copy)
{
    QString ignored;
    TransportStreamCutRun guess(m_request, m_context, ignored);
    std::int64_t from = 0, reach = 0, at = 0;
    if (guess.planGuess(*this, from, reach, at) != S_OK)
        return S_OK;
    if (const FaultPlan *faults = m_context.faults(); faults && faults->spoiledGuess)
        at += kPacketSize;
    HRESULT hr = out.open(m_request.output, m_request.measureOnly, m_errorText);
    if (FAILED(hr))
        return hr;
    copy.emplace(m_context.faults(), copyPiece(m_file.size() - from), copyStep(out));
    // The guess only saves time: a copy that cannot start leaves the middle to its plan.
    if (FAILED(copy->start(from, from + reach, at)))
        copy.reset();
    return S_OK;
}

HRESULT TransportStreamCutRun::copyMiddle(OutputFile &out, std::optional<MiddleCopy> &copy, bool overlapped,
                                          std::int64_t middleAt, const std::function<void(int)> &progress)
{
    // The middle is copied by a thread of its own, beside the head written in order; this one
    // chooses a long cut's end meanwhile and reports the progress. Until the end is known the copy
    // may run past it: the file is cut back.
    const std::int64_t size = m_file.size();
    HRESULT hr = S_OK;
    if (!copy) {
        copy.emplace(m_context.faults(), copyPiece((overlapped ? size : m_tailFrom) - m_headTo), copyStep(out));
        hr = copy->start(m_headTo, m_headTo + middleReach(overlapped), middleAt, !overlapped);
        if (FAILED(hr))
            return hr;
    }
    if (overlapped) {
        hr = planTail();
        if (hr == S_OK && m_in.untimedPictures())
            hr = S_FALSE;
        if (hr == S_OK)
            hr = tailRegion();
        for (const TsAudioPlan &plan : m_audioPlans)
            if (hr == S_OK && plan.lastPes == plan.firstPes)
                hr = S_FALSE; // one PES from the start to the end: planned whole by the packet copy
        if (hr == S_OK && (m_tailFrom < m_headTo || !filter(m_tailFrom, size, true, m_tail, m_tailTo)))
            hr = S_FALSE;
        if (hr != S_OK)
            return hr;
        copy->setEnd(m_tailFrom);
    }
    const std::int64_t middle = m_tailFrom - m_headTo;
    const std::int64_t total = std::max<std::int64_t>(1, middle);
    for (bool done = false; !done;) {
        const std::int64_t copied = copy->wait(done);
        if (progress)
            progress(static_cast<int>(std::min(copied, total) * 99 / total));
        m_context.setOutputSize(middleAt + copied);
        if (!done && m_context.stopRequested())
            return E_ABORT;
    }
    hr = copy->finish(false);
    if (FAILED(hr)) {
        const QString failure = out.failureText();
        m_errorText = hr == HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)
                          ? QStringLiteral("Can't read \"%1\" (%2)").arg(m_in.path(), avErrorText(kSourceShrank))
                      : !failure.isEmpty()
                          ? failure
                          : QStringLiteral("Can't copy \"%1\" to \"%2\"").arg(m_in.path(), m_request.output);
        return hr;
    }
    if (m_context.stopRequested())
        return E_ABORT;
    // The tail follows the middle; what the copy wrote past it goes.
    if (copy->copied() > middle)
        return out.truncate(middleAt + middle);
    out.advance(middle);
    return S_OK;
}

HRESULT TransportStreamCutRun::checkOutput()
{
    // The pictures kept cover the range from the key frame before it, as far as the source does; the
    // sound kept, from its first frame to its last, ends with them. A stream whose last frame lay
    // before the tail's read ended before the video's end: the source's end of data bounds its plan.
    const std::int64_t stop = m_request.stop == kEnd ? kEnd : m_request.stop + m_fileStart;
    const std::int64_t from = plannedStart(m_origin, m_wanted, stop);
    if (const HRESULT hr = checkDataReaches(m_in, m_request.copied, m_fileStart, m_wanted, stop, m_request.acceptShort,
                                            m_context, m_errorText);
        FAILED(hr))
        return hr;
    HRESULT hr = checkHeld(m_request.output, Kind::Video, 1, m_videoEnd - m_origin,
                           m_in.coveredLength(m_request.video, from, stop), 0, m_errorText);
    for (std::size_t n = 0; SUCCEEDED(hr) && n < m_audio.size() && n < m_audioPlans.size(); ++n) {
        const TsAudioPlan &plan = m_audioPlans[n];
        if (plan.lastEnd != INT64_MIN)
            hr = checkHeld(m_request.output, Kind::Audio, static_cast<int>(n) + 1, plan.lastEnd - plan.firstTime,
                           m_in.coveredLength(m_audio[n].stream, from, std::min(stop, m_videoEnd)), 0, m_errorText);
    }
    return hr;
}

HRESULT cutTransportStream(const TransportStreamCutRequest &request, RunContext &context,
                           const std::function<void(int)> &progress, TransportStreamCutResult &result,
                           QString &errorText)
{
    if (const FaultPlan *faults = context.faults(); faults && !faults->transportStreamCut)
        return S_FALSE;
    TransportStreamCutRun cut(request, context, errorText);
    const HRESULT hr = cut.run(progress);
    if (hr != S_OK)
        return hr;
    result = cut.result();
    return S_OK;
}

} // namespace editengine
