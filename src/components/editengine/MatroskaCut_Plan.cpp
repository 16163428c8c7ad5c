/*
 * Decides which blocks of the source go into the cut, then writes the clusters that hold them.
 * Packets are read through the demuxer and each decision is stored under the packet's file
 * position, which is how a block found in the raw cluster finds its decision again. plan() sets
 * the time base and the shifted request, then scans the head; a long cut needs scanTail() as well,
 * for the part near the stop. buildClusters() turns the decisions into output pieces and records
 * the times written, which checkWritten() compares with the request afterwards.
 */
#include "components/editengine/MatroskaCutRun.h"



#include <algorithm>
#include <climits>


extern "C" {
#include <libavformat/version.h>
#include <libavutil/mathematics.h>
}

namespace editengine {

// Reads the next packet into `p`, dropping what it held, so callers can reuse one packet and must
// clone what they keep. The end of the file is S_OK with `eof` set, and `p` must not be used then.
// A packet without a file position gives S_FALSE, since no decision could be stored for it.
HRESULT MatroskaCutRun::readPacket(AVPacket *p, bool &eof)
{
    eof = false;
    if (m_context.stopRequested())
        return E_ABORT;
    av_packet_unref(p);
    const int r = m_in->read(p);
    if (r < 0) {
        eof = m_in->atEnd(r);
        if (eof)
            return S_OK;
        m_errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(m_in->path(), avErrorText(r));
        return hresultFromAv(r);
    }
    m_in->markRead();
    return p->pos >= 0 ? S_OK : S_FALSE;
}

// Counts instead of storing a flag, because a laced block yields several packets with the same
// position. If both counts end up above zero, buildClusters() refuses the block. Kept packets
// alone move m_base, the time that becomes zero in the output, and m_lastEnd.
void MatroskaCutRun::decide(const AVPacket *p, bool keep, std::map<std::int64_t, Decision> &into)
{
    Decision &d = into[p->pos];
    if (!keep) {
        ++d.dropped;
        return;
    }
    ++d.kept;
    const std::int64_t t = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
    // A kept block timed or lasting past the times taken for damage (no time at all among them)
    // leaves the cut to the packet copy: the sums of times below stay far from overflowing.
    const auto far = [](std::int64_t v) { return v < -kLargestTime || v > kLargestTime; };
    if (far(t) || far(p->duration)) {
        m_damagedTimes = true;
        return;
    }
    m_base = std::min(m_base, t);
    m_lastEnd = std::max(m_lastEnd, t + p->duration);
}

// Tells what to do with a packet of any stream but the video: 1 keeps it, 2 means that it can't be
// decided until the video's end is known, and anything else drops it. `final` says that m_videoEnd
// holds that end.
int MatroskaCutRun::otherRule(const AVPacket *p, bool final) const
{
    return otherStreamRule(p, m_in->context()->streams[p->stream_index]->time_base, platform::avToUnits(m_origin, m_tb),
                           m_stop, m_videoEnd, final);
}

// The start as the packet copy finds it, then the packets up to where every block is kept (a long
// cut) or to where the packet copy stops reading (`whole`), decided by the packet copy's rules.
HRESULT MatroskaCutRun::scanHead(bool whole)
{
    std::vector<int> copied(m_in->context()->nb_streams);
    for (std::size_t i = 0; i < copied.size(); ++i)
        copied[i] = static_cast<int>(i);
    // A second call, with `whole` set, starts over, so the decisions and the time bounds of the
    // first must not linger.
    m_head.clear();
    m_pending.clear();
    m_videoSeen.clear();
    m_videoKept.clear();
    m_base = INT64_MAX;
    m_lastEnd = INT64_MIN;
    m_lastHeadPos = -1;
    CleanStart start;
    HRESULT hr = findCleanStart(*m_in, copied, m_video, m_wanted, m_context, start, m_errorText, m_stop);
    if (FAILED(hr))
        return hr;
    const AVStream *video = m_in->context()->streams[m_video];
    if (m_in->countsTime() || start.video.empty() || start.video.front()->pts == AV_NOPTS_VALUE)
        return S_FALSE;
    m_origin = start.video.front()->pts;
    m_keyPos = start.video.front()->pos;
    const std::int64_t origin = platform::avToUnits(m_origin, m_tb);
    // A stop at or before the key frame found would leave nothing to show, so it is moved just
    // past it. m_stop keeps the new value for the later steps.
    if (m_stop != kEnd && m_stop <= origin)
        m_stop = origin + 1;
    m_long = !whole && (m_stop == kEnd || m_stop - origin >= kLongCut);
    // PictureEnd hands back the video packets to be kept, possibly later than they were pushed.
    // Those pushed but not handed back are found by comparing m_videoSeen with m_videoKept at the
    // end.
    m_picture = std::make_unique<PictureEnd>(video, origin, m_stop, false, [this](const AVPacket *p) {
        m_videoKept.insert(p->pos);
        decide(p, true, m_head);
        return S_OK;
    });
    bool videoDone = false;
    auto flushPending = [&] {
        for (const AvPacketPtr &p : m_pending)
            decide(p.get(), otherRule(p.get(), true) == 1, m_head);
        m_pending.clear();
    };
    // The packets read by the start's search go first, the others as if the video's end were unknown.
    auto take = [&](const AVPacket *p, bool searched) -> HRESULT {
        if (p->pos < 0)
            return S_FALSE;
        m_lastHeadPos = std::max(m_lastHeadPos, p->pos);
        if (p->stream_index != m_video) {
            // Rule 2 puts a clone aside in m_pending. flushPending() asks again once m_videoEnd is
            // set, and whatever isn't a clear 1 by then is dropped.
            const int rule = otherRule(p, videoDone && !searched);
            if (rule == 2) {
                m_pending.emplace_back(av_packet_clone(p));
                return m_pending.back() ? S_OK : E_OUTOFMEMORY;
            }
            decide(p, rule == 1, m_head);
            return S_OK;
        }
        if (m_long) {
            // Far from the stop every picture from the key frame on is kept, but leading ones.
            decide(p, p->pos >= m_keyPos && p->pts != AV_NOPTS_VALUE && p->pts >= m_origin, m_head);
            return S_OK;
        }
        if (videoDone) {
            decide(p, false, m_head);
            return S_OK;
        }
        // Noted before the push, since the push may call back and fill m_videoKept at once.
        m_videoSeen.insert(p->pos);
        AvPacketPtr clone(av_packet_clone(p));
        if (!clone)
            return E_OUTOFMEMORY;
        const HRESULT result = m_picture->push(std::move(clone));
        if (SUCCEEDED(result) && m_picture->done()) {
            videoDone = true;
            m_videoEnd = m_picture->end();
            flushPending();
        }
        return result;
    };
    // The video goes in before the other streams, not in file order, so m_lastHeadPos is a maximum
    // rather than the last position seen.
    for (const AvPacketPtr &p : start.video) {
        hr = take(p.get(), true);
        if (hr != S_OK)
            return hr;
    }
    for (const AvPacketPtr &p : start.others) {
        hr = take(p.get(), true);
        if (hr != S_OK)
            return hr;
    }
    AvPacketPtr packet(av_packet_alloc());
    if (!packet)
        return E_OUTOFMEMORY;
    bool eof = start.endOfFile;
    while (!eof) {
        hr = readPacket(packet.get(), eof);
        if (hr != S_OK || eof)
            break;
        const AVStream *st = m_in->context()->streams[packet->stream_index];
        const std::int64_t d = decodeTime(packet.get(), st->time_base);
        hr = take(packet.get(), false);
        if (hr != S_OK)
            return hr;
        // For a long cut the head ends here: once the video's decode time is kInterleaveSlack past
        // the origin, the blocks that follow are taken as kept without being read as packets.
        if (m_long && packet->stream_index == m_video && d != AV_NOPTS_VALUE && d > origin + kInterleaveSlack)
            return S_OK;
        // Packets of other streams may be stored somewhat after the video they belong to, so
        // reading goes on for kInterleaveSlack beyond the video's end. A packet without a decode
        // time can't end the scan.
        if (!m_long && videoDone && d != AV_NOPTS_VALUE && d > m_videoEnd + kInterleaveSlack)
            break;
    }
    if (hr != S_OK)
        return hr;
    if (m_long)
        return S_FALSE; // the file ended before the middle
    // The file ended before the video reached the stop. finish() lets PictureEnd hand back what it
    // still holds, and m_videoEnd must be set before the pending packets are judged.
    if (!videoDone) {
        hr = m_picture->finish();
        if (FAILED(hr))
            return hr;
        m_videoEnd = m_picture->end();
        videoDone = true;
    }
    flushPending();
    for (std::int64_t pos : m_videoSeen)
        if (!m_videoKept.count(pos))
            ++m_head[pos].dropped;
    return S_OK;
}

// Reads from shortly before the stop (the end of the file) and decides the tail's packets as the
// packet copy would. `valid` is false when the read began too late.
HRESULT MatroskaCutRun::scanTail(bool &valid)
{
    // The result and `valid` are separate: S_OK comes with `valid` true, while S_FALSE leaves it
    // false and tells the caller that no usable tail was found.
    valid = false;
    const AVFormatContext *ctx = m_in->context();
    std::int64_t fileEnd = kEnd;
    if (m_stop == kEnd) {
        // A length past the times taken for damage (or past 64 bits) is no length.
        const std::int64_t length = ctx->duration > 0 ? platform::avToUnits(ctx->duration, AV_TIME_BASE_Q) : 0;
        if (length <= 0 || length > kLargestTime)
            return S_FALSE;
        fileEnd = length + m_fileStart;
    }
    const std::int64_t origin = platform::avToUnits(m_origin, m_tb);
    std::vector<int> copied(ctx->nb_streams);
    for (std::size_t i = 0; i < copied.size(); ++i)
        copied[i] = static_cast<int>(i);
    // Tries 1, 4 and then 16 seconds before the end, going further back when the first video
    // packet found lies too close to the stop. A start that reaches back to within twice the slack
    // of the origin is given up, so that the tail stays clear of the head.
    for (std::int64_t back = kSecond; back <= 16 * kSecond; back *= 4) {
        const std::int64_t from = (m_stop == kEnd ? fileEnd : m_stop) - back;
        if (from <= origin + 2 * kInterleaveSlack)
            return S_FALSE;
        HRESULT hr = seekBefore(*m_in, copied, from, m_errorText);
        if (FAILED(hr))
            return hr;
        const AVStream *video = m_in->context()->streams[m_video];
        m_tail.clear();
        m_pending.clear();
        m_videoSeen.clear();
        m_videoKept.clear();
        // Each try starts from nothing, but m_base is left alone: it comes from the head and fixes
        // where the output's time begins.
        m_firstTailPos = -1;
        m_lastEnd = INT64_MIN;
        m_picture = std::make_unique<PictureEnd>(video, origin, m_stop, false, [this](const AVPacket *p) {
            m_videoKept.insert(p->pos);
            decide(p, true, m_tail);
            return S_OK;
        });
        bool videoDone = false, feeding = false, late = false, eof = false;
        auto flushPending = [&] {
            for (const AvPacketPtr &p : m_pending)
                decide(p.get(), otherRule(p.get(), true) == 1, m_tail);
            m_pending.clear();
        };
        AvPacketPtr packet(av_packet_alloc());
        if (!packet)
            return E_OUTOFMEMORY;
        while (!eof) {
            hr = readPacket(packet.get(), eof);
            if (hr != S_OK)
                return hr;
            if (eof)
                break;
            AVPacket *p = packet.get();
            if (m_firstTailPos < 0)
                m_firstTailPos = p->pos;
            const AVStream *st = m_in->context()->streams[p->stream_index];
            const std::int64_t t = packetTime(p, st->time_base);
            const std::int64_t d = decodeTime(p, st->time_base);
            if (p->stream_index != m_video) {
                const int rule = otherRule(p, videoDone);
                if (rule == 2) {
                    m_pending.emplace_back(av_packet_clone(p));
                    if (!m_pending.back())
                        return E_OUTOFMEMORY;
                } else {
                    decide(p, rule == 1, m_tail);
                }
            } else if (videoDone) {
                decide(p, false, m_tail);
            } else {
                // Checked for the first video packet alone. With a stop at 100 s, a first picture
                // timed at 99.7 s is too late, as it lies past 99.5 s, and the next try starts
                // further back. Without a stop there is nothing to compare with.
                if (!feeding) {
                    // Everything before the first picture read is kept: it must lie well before the stop.
                    if (m_stop != kEnd &&
                        (t == AV_NOPTS_VALUE || t > m_stop - kSecond / 2 || d > m_stop - kSecond / 2)) {
                        late = true;
                        break;
                    }
                    feeding = true;
                }
                m_videoSeen.insert(p->pos);
                AvPacketPtr clone(av_packet_clone(p));
                if (!clone)
                    return E_OUTOFMEMORY;
                hr = m_picture->push(std::move(clone));
                if (FAILED(hr))
                    return hr;
                if (m_picture->done()) {
                    videoDone = true;
                    m_videoEnd = m_picture->end();
                    flushPending();
                }
            }
            if (videoDone && d != AV_NOPTS_VALUE && d > m_videoEnd + kInterleaveSlack)
                break;
        }
        if (late)
            continue;
        // No video packet turned up before the end of the file, so there is no picture to tell
        // where the video ends.
        if (!feeding)
            return S_FALSE;
        if (!videoDone) {
            hr = m_picture->finish();
            if (FAILED(hr))
                return hr;
            m_videoEnd = m_picture->end();
        }
        flushPending();
        for (std::int64_t pos : m_videoSeen)
            if (!m_videoKept.count(pos))
                ++m_tail[pos].dropped;
        valid = true;
        return S_OK;
    }
    return S_FALSE;
}

// Readies the times and decides the head. S_FALSE hands the cut over to the packet copy.
// readLayout() must have run, as the time scale and the count of track entries come from it.
HRESULT MatroskaCutRun::plan()
{
    const AVFormatContext *ctx = m_in->context();
    if (static_cast<int>(ctx->nb_streams) != m_trackEntries)
        return S_FALSE;
    // The scale is in nanoseconds, so 1,000,000 over 1,000,000,000 reduces to 1/1000. All streams
    // must share this base, because packet times and the clusters' raw ticks are subtracted from
    // one another without conversion.
    m_tb = av_make_q(static_cast<int>(m_scale), 1000000000);
    av_reduce(&m_tb.num, &m_tb.den, m_tb.num, m_tb.den, INT_MAX);
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (av_cmp_q(ctx->streams[i]->time_base, m_tb) != 0)
            return S_FALSE;
    m_fileStart = ctx->start_time != AV_NOPTS_VALUE ? platform::avToUnits(ctx->start_time, AV_TIME_BASE_Q) : 0;
    // A start past the times taken for damage (or past 64 bits) leaves the cut to the packet copy:
    // the request's times are moved by it.
    if (m_fileStart < -kLargestTime || m_fileStart > kLargestTime)
        return S_FALSE;
    // The request counts from the file's beginning, while packets carry the file's own times. With
    // a file that starts at 2 s, a request from 10 s looks for 12 s.
    m_wanted = m_request.start + m_fileStart;
    m_stop = m_request.stop == kEnd ? kEnd : m_request.stop + m_fileStart;
    HRESULT hr = scanHead(false);
    // A long cut whose head scan gave S_FALSE, for instance because the file ended early, is
    // scanned again to its end as a short one.
    if (hr == S_FALSE && m_long)
        hr = scanHead(true);
    return hr == S_OK && m_damagedTimes ? S_FALSE : hr;
}

// Writes clusters `from` up to, but not including, `to`. Blocks without a decision are kept if
// they lie before `unseenKeptBefore` or after `unseenKeptAfter`. On any result but S_OK, `out`,
// `cues` and the recorded times may already hold part of the work, so the caller can't go on with
// them.
HRESULT MatroskaCutRun::buildClusters(int from, int to, const std::map<std::int64_t, Decision> &decisions,
                                      std::int64_t unseenKeptBefore, std::int64_t unseenKeptAfter,
                                      std::int64_t segmentData, Pieces &out, std::vector<CuePoint> &cues)
{
    // Runs of kept blocks this long are copied by the kernel, their new times written over them;
    // shorter ones from memory.
    constexpr std::int64_t kCopiedRun = 64 << 10;
    for (int index = from; index < to; ++index) {
        const Cluster &c = m_clusters[index];
        // Negative cluster times can't be written, so a cluster that starts before m_base gets 0
        // and its blocks take up the difference. With m_base 5000, a cluster at 4900 becomes 0 and
        // its block at +150 becomes +50. A cluster at 7000 becomes 2000 and its blocks keep their
        // relative times, so nothing in them is rewritten.
        const std::int64_t timestamp = std::max<std::int64_t>(0, c.timestamp - m_base);
        // The kept blocks, with the new relative time where it changed.
        struct Kept
        {
            std::int64_t from = 0, to = 0;
            std::int64_t timeAt = -1; // offset in the cluster of a relative time to rewrite
            std::int16_t time = 0;
        };
        std::vector<Kept> kept;
        std::int64_t payloadSize = 0;
        std::int64_t firstKey = -1; // output ticks of the video's first key frame
        HRESULT hr = readBlockHeaders(index, [&](const Block &b) {
            const auto it = decisions.find(b.pos);
            bool keep = b.pos < unseenKeptBefore || b.pos > unseenKeptAfter;
            if (it != decisions.end()) {
                if (it->second.kept && it->second.dropped)
                    return false; // a lace split by the cut
                keep = it->second.kept > 0;
            }
            if (!keep)
                return true;
            const std::int64_t moved = c.timestamp + b.time - m_base - timestamp;
            // A block's relative time has just 16 signed bits; a larger shift would wrap around
            // and put the block at a wrong time.
            if (moved < INT16_MIN || moved > INT16_MAX)
                return false;
            wrote(b.track, c.timestamp + b.time, c.timestamp + b.time);
            Kept k{b.from, b.to, moved != b.time ? b.timeAt : -1, static_cast<std::int16_t>(moved)};
            kept.push_back(k);
            payloadSize += k.to - k.from;
            if (b.key && b.track == m_videoTrack && firstKey < 0)
                firstKey = timestamp + moved;
            return true;
        });
        if (hr != S_OK)
            return hr;
        if (kept.empty())
            continue;
        // This must come before the header is added, while out.size() is still the place where the
        // new cluster will begin. Cue positions count from the segment's data.
        if (firstKey >= 0)
            cues.push_back({firstKey, out.size() - segmentData});
        Bytes header, time;
        putUnsigned(time, kTimestamp, static_cast<std::uint64_t>(timestamp));
        putId(header, kCluster);
        putSize(header, static_cast<std::uint64_t>(payloadSize) + time.size(), 8);
        header.insert(header.end(), time.begin(), time.end());
        out.add(header);
        for (std::size_t i = 0; i < kept.size();) {
            // A run of blocks that follow each other.
            std::size_t j = i + 1;
            // Blocks that touch are joined so they can be copied in one go. Kept blocks at 20 to
            // 50, 50 to 90 and 120 to 140 give two runs, 20 to 90 and 120 to 140.
            while (j < kept.size() && kept[j].from == kept[j - 1].to)
                ++j;
            const std::int64_t length = kept[j - 1].to - kept[i].from;
            const bool copied = length >= kCopiedRun;
            if (copied) {
                out.addRange(c.offset + kept[i].from, length);
            } else {
                hr = readAt(c.offset + kept[i].from, length, m_run);
                if (hr != S_OK)
                    return hr;
            }
            // Writes the new times high byte first. For a copied run the patch is addressed by its
            // offset in the source file, for one in memory by its offset in m_run.
            for (std::size_t k = i; k < j; ++k) {
                if (kept[k].timeAt < 0)
                    continue;
                const auto time = static_cast<std::uint16_t>(kept[k].time);
                const auto high = static_cast<std::uint8_t>(time >> 8), low = static_cast<std::uint8_t>(time);
                const auto at = static_cast<std::size_t>(kept[k].timeAt - kept[i].from);
                if (copied) {
                    out.patchRange(c.offset + kept[k].timeAt, high);
                    out.patchRange(c.offset + kept[k].timeAt + 1, low);
                } else {
                    m_run[at] = high;
                    m_run[at + 1] = low;
                }
            }
            // Added after the loop above, so that the bytes handed over already carry the new
            // times.
            if (!copied)
                out.add(m_run.data(), length);
            i = j;
        }
    }
    return S_OK;
}

// Compares what was written with the request. The callback tells how much time each stream holds,
// taken from the times buildClusters() recorded, so it has to run after all clusters are built.
HRESULT MatroskaCutRun::checkWritten()
{
    const std::int64_t origin = platform::avToUnits(m_origin, m_tb);
    return checkByteCutWritten(
        *m_in, m_request, m_fileStart, m_wanted, origin, m_videoEnd, m_context,
        [&](int stream, Kind kind, std::int64_t &) {
            // What the blocks written hold: from the first to the last, the video's last picture with it.
            const auto i = static_cast<std::size_t>(stream);
            // Stream indices and track entries run in parallel, as plan() made sure their counts
            // agree. A track with no block written holds 0.
            const int track = i < m_trackNumbers.size() ? m_trackNumbers[i] : -1;
            const auto it = m_written.find(track);
            if (it == m_written.end())
                return std::int64_t(0);
            std::int64_t held = platform::avToUnits(it->second.second - it->second.first, m_tb);
            const AVStream *st = m_in->context()->streams[stream];
            // The span from first to last time misses the last picture's own length, so one frame
            // is added. At 25 frames a second, times from 0 to 1960 ms make 1960 + 40 = 2000 ms.
            // Without a known frame rate the span stands as it is.
            if (kind == Kind::Video && st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
                held += platform::avToUnits(1, av_inv_q(st->avg_frame_rate));
            return held;
        },
        m_errorText);
}

} // namespace editengine
