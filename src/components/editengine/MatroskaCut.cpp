#include "components/editengine/MatroskaCut.h"

#include "components/editengine/AvPointers.h"
#include "components/editengine/CutPoints.h"
#include "components/editengine/Ebml.h"
#include "components/editengine/MiddleCopy.h"
#include "components/editengine/StreamCopy.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavformat/version.h>
#include <libavutil/mathematics.h>
}

namespace editengine {

namespace {

std::atomic<bool> g_enabled{true};
std::atomic<bool> g_spoilGuess{false};
std::atomic<int> g_cuts{0};

using namespace ebml;

// A cut this long copies its middle; a shorter one is built from its blocks whole (100-ns).
constexpr std::int64_t kLongCut = 10 * kSecond;
// A piece of the middle copied between looks at Stop and the progress.
constexpr std::int64_t kCopyPiece = 64 << 20;
// Bytes read at each top-level element: its header and, for a cluster, the elements before its blocks.
constexpr int kHeaderRead = 64;
constexpr int kPage = 4096;
// The largest element read whole (the tracks, attachments, tags, cues, a cluster): a larger one is
// left to the packet copy.
constexpr std::int64_t kLargestRead = 256 << 20;
// Times past this are taken for damage: the sums of times and offsets stay far from overflowing.
constexpr std::int64_t kLargestTime = std::int64_t(1) << 56;

// Appends the Tag elements of a Tags payload to `out` without the tags a cut makes wrong: the
// streams' statistics (their duration, frame and byte counts, bit rate). A Tag that loses one loses
// its checksum too, and one left with no tags goes; the others are kept byte for byte. False when
// the payload is damaged.
bool keepTags(const std::uint8_t *d, std::int64_t n, Bytes &out)
{
    const auto statistic = [](const std::uint8_t *name, std::int64_t size) {
        QByteArray text(reinterpret_cast<const char *>(name), static_cast<int>(size));
        while (text.endsWith('\0'))
            text.chop(1);
        text = text.toUpper();
        return text == "DURATION" || text == "NUMBER_OF_FRAMES" || text == "NUMBER_OF_BYTES" || text == "BPS" ||
               text.startsWith("_STATISTICS_");
    };
    return forChildren(d, n, [&](const Header &tag, const std::uint8_t *payload, std::int64_t at) {
        if (tag.id == kVoid || tag.id == kCrc32)
            return true; // the new Tags element has no checksum
        if (tag.id != kTag)
            return false;
        Bytes kept;
        bool dropped = false;
        int simpleTags = 0;
        const bool parsed =
            forChildren(payload, tag.size, [&](const Header &c, const std::uint8_t *cd, std::int64_t from) {
                if (c.id == kSimpleTag) {
                    const std::uint8_t *name = nullptr;
                    std::int64_t nameSize = 0;
                    if (!forChildren(cd, c.size,
                                     [&](const Header &t, const std::uint8_t *td, std::int64_t) {
                                         if (t.id == kTagName) {
                                             name = td;
                                             nameSize = t.size;
                                         }
                                         return true;
                                     }) ||
                        !name)
                        return false;
                    if (statistic(name, nameSize)) {
                        dropped = true;
                        return true;
                    }
                    ++simpleTags;
                } else if (c.id == kCrc32) {
                    return true;
                }
                kept.insert(kept.end(), payload + from, payload + from + c.length + c.size);
                return true;
            });
        if (!parsed)
            return false;
        if (!dropped)
            out.insert(out.end(), d + at, d + at + tag.length + tag.size);
        else if (simpleTags > 0)
            putElement(out, kTag, kept);
        return true;
    });
}

struct Cluster
{
    std::int64_t offset = 0;
    std::int64_t end = 0;
    std::int64_t timestamp = 0;
    std::int64_t timestampAt = 0; // offset of the timestamp's value
    int timestampWidth = 0;
    std::int64_t crcAt = -1; // offset of a checksum element, which the new time would falsify
};

struct CuePoint
{
    std::int64_t time = 0;     // output ticks
    std::int64_t position = 0; // the cluster's offset from the output segment's data
};

// The output in file order: bytes built here and ranges of the source, copied by the kernel.
class Pieces
{
public:
    struct Piece
    {
        std::int64_t source = -1; // >= 0: a range of the source from there
        std::int64_t length = 0;
        Bytes bytes;
    };

    std::int64_t size() const { return m_size; }
    const std::vector<Piece> &list() const { return m_list; }
    Bytes &lastBytes() { return m_list.back().bytes; }
    void add(const std::uint8_t *data, std::int64_t length)
    {
        if (m_list.empty() || m_list.back().source >= 0)
            m_list.push_back({});
        m_list.back().bytes.insert(m_list.back().bytes.end(), data, data + length);
        m_list.back().length += length;
        m_size += length;
    }
    void add(const Bytes &bytes) { add(bytes.data(), static_cast<std::int64_t>(bytes.size())); }
    void addRange(std::int64_t source, std::int64_t length)
    {
        if (!m_list.empty() && m_list.back().source >= 0 && m_list.back().source + m_list.back().length == source)
            m_list.back().length += length;
        else
            m_list.push_back({source, length, {}});
        m_size += length;
    }

private:
    std::vector<Piece> m_list;
    std::int64_t m_size = 0;
};

// What each packet read decided for the block that carries it.
struct Decision
{
    int kept = 0;
    int dropped = 0;
};

class MatroskaCutRun
{
public:
    MatroskaCutRun(const MatroskaCutRequest &request, RunContext &context, QString &errorText)
        : m_request(request), m_context(context), m_errorText(errorText)
    {}
    ~MatroskaCutRun()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    HRESULT run(const std::function<void(int)> &progress);
    MatroskaCutResult result() const
    {
        return {platform::avToUnits(m_origin, m_tb) - m_fileStart, m_videoEnd - platform::avToUnits(m_origin, m_tb)};
    }

private:
    // The output as planned: clusters [headFrom, middleFrom) built, [middleFrom, tailFrom) copied,
    // [tailFrom, tailTo) built. A short cut is built whole.
    struct Layout
    {
        int headFrom = -1, middleFrom = 0, tailFrom = 0, tailTo = 0;
        // The middle's copy begun from the layout alone (see guessMiddle), and whether it stands.
        std::int64_t guessFrom = 0, guessTo = 0, guessAt = 0;
        bool guessed = false;
        std::int64_t middleStart = 0; // the middle's first byte in the source
        std::int64_t copyFrom = 0;    // the first byte the middle's copy takes; those before go with the head
        // Where a source byte of the middle lands in the output, before copyFrom and from it.
        std::int64_t delta = 0, lateDelta = 0;
        std::int64_t segmentData = 0; // where the output segment's data begins
        std::int64_t tailAt = 0;      // the output offset of the tail
        std::int64_t cuesAt = 0;      // the cues' offset from the segment's data
        std::int64_t expected = 1;    // the bytes the progress counts
        Bytes placeholder;            // the segment's first elements as first written
        Pieces head, tail;
        std::vector<CuePoint> cues;
        MiddleCopy::Patches early, late; // bytes written over the head's copied ranges, over the middle
    };
    using Report = std::function<void(std::int64_t written)>;

    // The steps of run(): the streams opened and the cut planned, its regions chosen, the head
    // built, the middle's new times placed, the head written and the middle's copy begun, the tail
    // planned and built, then the tail written once the middle is copied.
    HRESULT openStreams();
    HRESULT chooseRegions(Layout &l);
    // True when clusters [from, to) can be copied as they are, their times moved.
    bool copiable(int from, int to) const;
    HRESULT buildHead(OutputFile &output, MiddleCopy &copy, Layout &l);
    void planPatches(Layout &l);
    HRESULT writePieces(OutputFile &output, const Pieces &pieces, const Report &report);
    HRESULT writeHead(OutputFile &output, MiddleCopy &copy, Layout &l, const Report &report);
    HRESULT buildTail(MiddleCopy &copy, Layout &l);
    HRESULT writeTail(OutputFile &output, MiddleCopy &copy, Layout &l, const Report &report);

    HRESULT readAt(std::int64_t offset, std::int64_t length, Bytes &out);
    HRESULT readLayout();
    // `data` holds the cluster's first bytes.
    HRESULT readCluster(std::int64_t offset, const Header &h, const std::uint8_t *data, std::int64_t size);
    HRESULT plan();
    HRESULT scanHead(bool whole);
    HRESULT scanTail(bool &valid);
    HRESULT readPacket(AVPacket *p, bool &eof);
    void decide(const AVPacket *p, bool keep, std::map<std::int64_t, Decision> &into);
    // 1 kept, 0 left out, 2 decided once the video's end is known: the packet copy's rule for the
    // streams other than the video.
    int otherRule(const AVPacket *p, bool final) const;
    int clusterAt(std::int64_t pos) const;
    Bytes prefix(std::int64_t segmentSize, std::int64_t cuesAt, double duration) const;
    struct Block
    {
        std::int64_t from = 0, to = 0; // the element, in m_cluster
        std::int64_t pos = 0;          // the source's offset of the block's data, where packets point
        std::int64_t timeAt = 0;       // the offset of its relative time in m_cluster
        int track = 0;
        std::int16_t time = 0; // relative to the cluster's
        bool key = false;
    };
    // Reads cluster `index` into m_cluster and gives its blocks to `each` (false: damaged).
    HRESULT readBlocks(int index, const std::function<bool(const Block &)> &each);
    // The middle's copy from the layout alone, so that it can begin before the streams are opened:
    // clusters from `from` to `to` (source offsets) placed at `at`, after room enough for what
    // goes before them. False when the cut is too short to guess.
    bool guessMiddle(std::int64_t &from, std::int64_t &to, std::int64_t &at);
    // Gives `each` the time and cluster (source offset) of each cue point of a track.
    void forCuePoints(int track, const std::function<void(std::int64_t, std::int64_t)> &each) const;
    // Builds clusters [from, to) from their kept blocks into `out`, with a cue point for each cluster
    // that holds a key frame of the video. A block no packet read decided is kept when it lies
    // before `unseenKeptBefore` or after `unseenKeptAfter`. `segmentData`: where the segment's data
    // begins, counted from the output offset where `out` begins.
    HRESULT buildClusters(int from, int to, const std::map<std::int64_t, Decision> &decisions,
                          std::int64_t unseenKeptBefore, std::int64_t unseenKeptAfter, std::int64_t segmentData,
                          Pieces &out, std::vector<CuePoint> &cues);

    const MatroskaCutRequest &m_request;
    InputFile *m_in = nullptr; // once opened
    int m_video = -1;
    RunContext &m_context;
    QString &m_errorText;
    int m_fd = -1;
    std::int64_t m_fileSize = 0;

    // The source's layout.
    Bytes m_ebml;
    std::int64_t m_segmentData = 0;
    std::int64_t m_scale = 1000000; // nanoseconds per tick
    Bytes m_title, m_tracks, m_attachments, m_cues;
    Bytes m_tags; // the Tag elements kept
    int m_trackEntries = 0;
    std::vector<int> m_trackNumbers; // per entry, in order: the streams' track numbers
    std::vector<Cluster> m_clusters;
    Bytes m_cluster; // the cluster being built, kept for the next

    // The plan, in the source's ticks (the streams' time base) unless said otherwise.
    AVRational m_tb{1, 1000};
    std::int64_t m_fileStart = 0; // 100-ns
    std::int64_t m_wanted = 0;    // 100-ns
    std::int64_t m_stop = kEnd;   // 100-ns
    std::int64_t m_origin = 0;
    std::int64_t m_keyPos = -1;
    std::int64_t m_videoEnd = 0; // 100-ns
    bool m_long = false;
    std::unique_ptr<PictureEnd> m_picture;
    std::vector<AvPacketPtr> m_pending;
    std::set<std::int64_t> m_videoSeen, m_videoKept;
    std::map<std::int64_t, Decision> m_head, m_tail;
    std::int64_t m_firstTailPos = -1;
    std::int64_t m_lastHeadPos = -1; // a long cut's last packet read by the head's scan
    std::int64_t m_base = INT64_MAX; // the earliest kept time: output time 0
    std::int64_t m_lastEnd = INT64_MIN;
    int m_videoTrack = -1;
    // Per track number: the earliest and the latest time (ticks) of the blocks written.
    std::map<int, std::pair<std::int64_t, std::int64_t>> m_written;
    void wrote(int track, std::int64_t from, std::int64_t to)
    {
        auto [it, added] = m_written.try_emplace(track, from, to);
        if (!added)
            it->second = {std::min(it->second.first, from), std::max(it->second.second, to)};
    }
    // Whether what the output's video and audio hold, by the blocks written, is what was planned.
    HRESULT checkWritten();
    QString shrankText() const
    {
        return QStringLiteral("Can't read \"%1\" (%2)").arg(m_request.source, avErrorText(kSourceShrank));
    }
};

HRESULT MatroskaCutRun::readAt(std::int64_t offset, std::int64_t length, Bytes &out)
{
    out.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, std::min(length, m_fileSize - offset))));
    if (const int injected = readFailureForTesting(offset))
        return platform::hresultFromErrno(injected);
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(m_fd, out.data() + done, out.size() - done, offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0) { // the file ends before the size it had when it was opened
            m_errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(m_request.source, avErrorText(kSourceShrank));
            return hresultFromAv(kSourceShrank);
        }
        if (n < 0) {
            m_errorText = QStringLiteral("Can't read \"%1\"").arg(m_request.source);
            return platform::hresultFromErrno(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    return S_OK;
}

// A cluster's header, checksum and time: what the copy rewrites. Anything else before its blocks
// (a position, the previous cluster's size) would need rewriting too: not carried.
HRESULT MatroskaCutRun::readCluster(std::int64_t offset, const Header &h, const std::uint8_t *data, std::int64_t size)
{
    const Bytes b(data, data + size);
    Cluster c;
    c.offset = offset;
    c.end = offset + h.length + h.size;
    // The children read must lie inside the cluster.
    const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(b.size()), h.length + h.size);
    for (std::int64_t at = h.length; at < end;) {
        Header child;
        if (!parseHeader(b.data() + at, end - at, child) || child.size < 0 || at + child.length + child.size > end)
            return S_FALSE;
        if (child.id == kCrc32) {
            c.crcAt = offset + at;
        } else if (child.id == kTimestamp) {
            if (child.size < 1 || child.size > 8)
                return S_FALSE;
            c.timestampAt = offset + at + child.length;
            c.timestampWidth = static_cast<int>(child.size);
            const std::uint64_t timestamp = readUnsigned(b.data() + at + child.length, child.size);
            if (timestamp > static_cast<std::uint64_t>(kLargestTime))
                return S_FALSE;
            c.timestamp = static_cast<std::int64_t>(timestamp);
            const std::int64_t next = at + child.length + child.size;
            Header after;
            if (parseHeader(b.data() + next, end - next, after) && (after.id == kPosition || after.id == kPrevSize))
                return S_FALSE;
            m_clusters.push_back(c);
            return S_OK;
        } else if (child.id != kVoid) {
            return S_FALSE;
        }
        at += child.length + child.size;
    }
    return S_FALSE;
}

HRESULT MatroskaCutRun::readLayout()
{
    m_fd = ::open(QFile::encodeName(m_request.source).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return S_FALSE;
    m_fileSize = ::lseek(m_fd, 0, SEEK_END);
    Bytes b;
    HRESULT hr = readAt(0, kHeaderRead, b);
    if (hr != S_OK)
        return hr;
    Header h;
    if (!parseHeader(b.data(), static_cast<std::int64_t>(b.size()), h) || h.id != kEbml || h.size < 0 || h.size > 1024)
        return S_FALSE;
    const std::int64_t ebmlEnd = h.length + h.size;
    hr = readAt(0, ebmlEnd, m_ebml);
    if (hr != S_OK || static_cast<std::int64_t>(m_ebml.size()) != ebmlEnd)
        return FAILED(hr) ? hr : S_FALSE;
    hr = readAt(ebmlEnd, kHeaderRead, b);
    if (hr != S_OK)
        return hr;
    Header segment;
    if (!parseHeader(b.data(), static_cast<std::int64_t>(b.size()), segment) || segment.id != kSegment)
        return S_FALSE;
    m_segmentData = ebmlEnd + segment.length;
    const std::int64_t segmentEnd = segment.size < 0 ? m_fileSize : std::min(m_fileSize, m_segmentData + segment.size);
    bool info = false;
    // The elements' first bytes, read a few at a time, or a window at a time while they are small.
    Bytes window;
    std::int64_t windowAt = 0;
    bool small = false;
    for (std::int64_t at = m_segmentData; at < segmentEnd;) {
        if (m_context.stopRequested())
            return E_ABORT;
        const std::int64_t windowEnd = windowAt + static_cast<std::int64_t>(window.size());
        if (at < windowAt || (at + kHeaderRead > windowEnd && windowEnd < m_fileSize)) {
            windowAt = at;
            hr = readAt(at, small ? 64 << 10 : kHeaderRead, window);
            if (FAILED(hr))
                return hr;
        }
        const std::uint8_t *first = window.data() + (at - windowAt);
        const std::int64_t firstSize = std::min<std::int64_t>(kHeaderRead, windowAt + window.size() - at);
        if (!parseHeader(first, firstSize, h) || h.size < 0 || at + h.length + h.size > segmentEnd)
            return S_FALSE;
        const bool readWhole =
            h.id == kInfo || h.id == kTracks || h.id == kAttachments || h.id == kCues || h.id == kTags;
        if (readWhole && h.size > kLargestRead)
            return S_FALSE;
        const std::int64_t end = at + h.length + h.size;
        small = h.size < (16 << 10);
        Bytes payload;
        switch (h.id) {
        case kCluster:
            hr = readCluster(at, h, first, firstSize);
            if (hr != S_OK)
                return hr;
            break;
        case kChapters:
            return S_FALSE;
        case kInfo:
            hr = readAt(at + h.length, h.size, payload);
            if (hr != S_OK)
                return hr;
            info = true;
            if (!forChildren(payload.data(), h.size, [&](const Header &c, const std::uint8_t *d, std::int64_t from) {
                    if (c.id == kTimestampScale)
                        m_scale = static_cast<std::int64_t>(readUnsigned(d, c.size));
                    else if (c.id == kTitle)
                        m_title.assign(payload.begin() + from, payload.begin() + from + c.length + c.size);
                    return true;
                }))
                return S_FALSE;
            break;
        case kTracks:
        case kAttachments:
            hr = readAt(at, end - at, h.id == kTracks ? m_tracks : m_attachments);
            if (hr != S_OK)
                return hr;
            if (h.id == kTracks &&
                !forChildren(m_tracks.data() + h.length, h.size,
                             [&](const Header &c, const std::uint8_t *d, std::int64_t) {
                                 if (c.id != kTrackEntry)
                                     return true;
                                 ++m_trackEntries;
                                 int number = -1;
                                 forChildren(d, c.size, [&](const Header &e, const std::uint8_t *v, std::int64_t) {
                                     if (e.id == kTrackNumber)
                                         number = static_cast<int>(readUnsigned(v, e.size));
                                     return true;
                                 });
                                 m_trackNumbers.push_back(number);
                                 return true;
                             }))
                return S_FALSE;
            break;
        case kCues:
            hr = readAt(at + h.length, h.size, m_cues);
            if (hr != S_OK)
                return hr;
            break;
        case kTags:
            hr = readAt(at + h.length, h.size, payload);
            if (hr != S_OK)
                return hr;
            if (!keepTags(payload.data(), h.size, m_tags))
                return S_FALSE;
            break;
        default:
            break; // the seek head, padding: written anew or left out
        }
        at = end;
    }
    return info && !m_tracks.empty() && !m_clusters.empty() && m_scale > 0 && m_scale <= INT_MAX ? S_OK : S_FALSE;
}

int MatroskaCutRun::clusterAt(std::int64_t pos) const
{
    const auto it = std::upper_bound(m_clusters.begin(), m_clusters.end(), pos,
                                     [](std::int64_t p, const Cluster &c) { return p < c.offset; });
    if (it == m_clusters.begin())
        return -1;
    const int index = static_cast<int>(it - m_clusters.begin()) - 1;
    return pos < m_clusters[index].end ? index : -1;
}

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

void MatroskaCutRun::decide(const AVPacket *p, bool keep, std::map<std::int64_t, Decision> &into)
{
    Decision &d = into[p->pos];
    if (!keep) {
        ++d.dropped;
        return;
    }
    ++d.kept;
    const std::int64_t t = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
    m_base = std::min(m_base, t);
    m_lastEnd = std::max(m_lastEnd, t + p->duration);
}

int MatroskaCutRun::otherRule(const AVPacket *p, bool final) const
{
    const AVStream *st = m_in->context()->streams[p->stream_index];
    const std::int64_t t = packetTime(p, st->time_base);
    if (t == AV_NOPTS_VALUE)
        return 0;
    const std::int64_t end = t + platform::avToUnits(p->duration, st->time_base);
    const std::int64_t origin = platform::avToUnits(m_origin, m_tb);
    if (end <= origin && !(end == t && t == origin))
        return 0;
    if (!final && m_stop != kEnd && t >= m_stop - 2 * kSecond)
        return 2;
    return t < (final ? m_videoEnd : m_stop) ? 1 : 0;
}

// The start as the packet copy finds it, then the packets up to where every block is kept (a long
// cut) or to where the packet copy stops reading (`whole`), decided by the packet copy's rules.
HRESULT MatroskaCutRun::scanHead(bool whole)
{
    std::vector<int> copied(m_in->context()->nb_streams);
    for (std::size_t i = 0; i < copied.size(); ++i)
        copied[i] = static_cast<int>(i);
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
    if (m_stop != kEnd && m_stop <= origin)
        m_stop = origin + 1;
    m_long = !whole && (m_stop == kEnd || m_stop - origin >= kLongCut);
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
        if (m_long && packet->stream_index == m_video && d != AV_NOPTS_VALUE && d > origin + kInterleaveSlack)
            return S_OK;
        if (!m_long && videoDone && d != AV_NOPTS_VALUE && d > m_videoEnd + kInterleaveSlack)
            break;
    }
    if (hr != S_OK)
        return hr;
    if (m_long)
        return S_FALSE; // the file ended before the middle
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
    valid = false;
    const AVFormatContext *ctx = m_in->context();
    std::int64_t fileEnd = kEnd;
    if (m_stop == kEnd) {
        if (ctx->duration <= 0)
            return S_FALSE;
        fileEnd = platform::avToUnits(ctx->duration, AV_TIME_BASE_Q) + m_fileStart;
    }
    const std::int64_t origin = platform::avToUnits(m_origin, m_tb);
    std::vector<int> copied(ctx->nb_streams);
    for (std::size_t i = 0; i < copied.size(); ++i)
        copied[i] = static_cast<int>(i);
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

HRESULT MatroskaCutRun::plan()
{
    const AVFormatContext *ctx = m_in->context();
    if (static_cast<int>(ctx->nb_streams) != m_trackEntries)
        return S_FALSE;
    m_tb = av_make_q(static_cast<int>(m_scale), 1000000000);
    av_reduce(&m_tb.num, &m_tb.den, m_tb.num, m_tb.den, INT_MAX);
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        if (av_cmp_q(ctx->streams[i]->time_base, m_tb) != 0)
            return S_FALSE;
    m_fileStart = ctx->start_time != AV_NOPTS_VALUE ? platform::avToUnits(ctx->start_time, AV_TIME_BASE_Q) : 0;
    m_wanted = m_request.start + m_fileStart;
    m_stop = m_request.stop == kEnd ? kEnd : m_request.stop + m_fileStart;
    HRESULT hr = scanHead(false);
    if (hr == S_FALSE && m_long)
        hr = scanHead(true);
    return hr;
}

HRESULT MatroskaCutRun::readBlocks(int index, const std::function<bool(const Block &)> &each)
{
    const Cluster &c = m_clusters[index];
    Bytes &data = m_cluster;
    if (c.end - c.offset > kLargestRead)
        return S_FALSE;
    HRESULT hr = readAt(c.offset, c.end - c.offset, data);
    if (hr != S_OK)
        return hr;
    Header h;
    if (!parseHeader(data.data(), static_cast<std::int64_t>(data.size()), h))
        return S_FALSE;
    const bool parsed =
        forChildren(data.data() + h.length, static_cast<std::int64_t>(data.size()) - h.length,
                    [&](const Header &child, const std::uint8_t *payload, std::int64_t at) {
                        if (child.id != kSimpleBlock && child.id != kBlockGroup)
                            return child.id == kTimestamp || child.id == kCrc32 || child.id == kVoid;
                        const std::uint8_t *block = payload;
                        std::int64_t blockSize = child.size;
                        Block b;
                        if (child.id == kBlockGroup) {
                            block = nullptr;
                            bool referenced = false;
                            if (!forChildren(payload, child.size,
                                             [&](const Header &g, const std::uint8_t *d, std::int64_t) {
                                                 if (g.id == kBlock) {
                                                     block = d;
                                                     blockSize = g.size;
                                                 }
                                                 referenced = referenced || g.id == kReferenceBlock;
                                                 return true;
                                             }) ||
                                !block)
                                return false;
                            b.key = !referenced;
                        }
                        int numberLength = 0;
                        b.track = trackNumber(block, blockSize, numberLength);
                        if (b.track < 0 || blockSize < numberLength + 3)
                            return false;
                        if (child.id == kSimpleBlock)
                            b.key = (block[numberLength + 2] & 0x80) != 0;
                        b.from = h.length + at;
                        b.to = b.from + child.length + child.size;
                        b.pos = c.offset + (block - data.data());
                        b.timeAt = (block - data.data()) + numberLength;
                        b.time = static_cast<std::int16_t>((block[numberLength] << 8) | block[numberLength + 1]);
                        return each(b);
                    });
    return parsed ? S_OK : S_FALSE;
}

HRESULT MatroskaCutRun::buildClusters(int from, int to, const std::map<std::int64_t, Decision> &decisions,
                                      std::int64_t unseenKeptBefore, std::int64_t unseenKeptAfter,
                                      std::int64_t segmentData, Pieces &out, std::vector<CuePoint> &cues)
{
    // Runs of kept blocks this long are copied by the kernel; shorter ones from memory.
    constexpr std::int64_t kCopiedRun = 64 << 10;
    for (int index = from; index < to; ++index) {
        const Cluster &c = m_clusters[index];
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
        HRESULT hr = readBlocks(index, [&](const Block &b) {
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
        Bytes &data = m_cluster;
        if (firstKey >= 0)
            cues.push_back({firstKey, out.size() - segmentData});
        Bytes header, time;
        putUnsigned(time, kTimestamp, static_cast<std::uint64_t>(timestamp));
        putId(header, kCluster);
        putSize(header, static_cast<std::uint64_t>(payloadSize) + time.size(), 8);
        header.insert(header.end(), time.begin(), time.end());
        out.add(header);
        for (std::size_t i = 0; i < kept.size();) {
            // A run of blocks that follow each other unchanged.
            std::size_t j = i + 1;
            while (j < kept.size() && kept[j].from == kept[j - 1].to && kept[j].timeAt < 0 && kept[i].timeAt < 0)
                ++j;
            const std::int64_t length = kept[j - 1].to - kept[i].from;
            if (kept[i].timeAt < 0 && length >= kCopiedRun) {
                out.addRange(c.offset + kept[i].from, length);
            } else {
                for (std::size_t k = i; k < j; ++k) {
                    if (kept[k].timeAt >= 0) {
                        data[kept[k].timeAt] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(kept[k].time) >> 8);
                        data[kept[k].timeAt + 1] = static_cast<std::uint8_t>(kept[k].time);
                    }
                }
                out.add(data.data() + kept[i].from, length);
            }
            i = j;
        }
    }
    return S_OK;
}

// The segment's first elements, the same length whatever they hold: its size, the seek head, the
// info with the duration, the tracks, the attachments and the tags.
Bytes MatroskaCutRun::prefix(std::int64_t segmentSize, std::int64_t cuesAt, double duration) const
{
    Bytes info;
    {
        Bytes payload, ticks;
        putUnsigned(payload, kTimestampScale, static_cast<std::uint64_t>(m_scale));
        payload.insert(payload.end(), m_title.begin(), m_title.end());
        putString(payload, kMuxingApp, LIBAVFORMAT_IDENT);
        putString(payload, kWritingApp, LIBAVFORMAT_IDENT);
        std::uint64_t bits = 0;
        std::memcpy(&bits, &duration, sizeof bits);
        for (int i = 7; i >= 0; --i)
            ticks.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
        putElement(payload, kDuration, ticks);
        putElement(info, kInfo, payload);
    }
    Bytes tags;
    if (!m_tags.empty())
        putElement(tags, kTags, m_tags);
    Bytes seekHead;
    {
        const std::int64_t infoAt = 4 + 1 + 21 * (3 + !m_attachments.empty() + !tags.empty());
        const std::int64_t tracksAt = infoAt + static_cast<std::int64_t>(info.size());
        const std::int64_t attachmentsAt = tracksAt + static_cast<std::int64_t>(m_tracks.size());
        Bytes payload;
        auto seek = [&](std::uint32_t id, std::int64_t at) {
            Bytes entry, idBytes;
            putId(idBytes, id);
            putElement(entry, kSeekId, idBytes);
            putUnsigned(entry, kSeekPosition, static_cast<std::uint64_t>(at), 8);
            putElement(payload, kSeek, entry);
        };
        seek(kInfo, infoAt);
        seek(kTracks, tracksAt);
        if (!m_attachments.empty())
            seek(kAttachments, attachmentsAt);
        if (!tags.empty())
            seek(kTags, attachmentsAt + static_cast<std::int64_t>(m_attachments.size()));
        seek(kCues, cuesAt);
        putElement(seekHead, kSeekHead, payload);
    }
    Bytes out = m_ebml;
    putId(out, kSegment);
    putSize(out, static_cast<std::uint64_t>(segmentSize), 8);
    for (const Bytes *part : std::initializer_list<const Bytes *>{&seekHead, &info, &m_tracks, &m_attachments, &tags})
        out.insert(out.end(), part->begin(), part->end());
    return out;
}

bool MatroskaCutRun::guessMiddle(std::int64_t &from, std::int64_t &to, std::int64_t &at)
{
    constexpr std::int64_t kGuessFrom = 30 * kSecond; // a shorter cut is planned first
    if (m_request.stop != kEnd && m_request.stop - m_request.start < kGuessFrom)
        return false;
    // The one video track, and its cue points.
    int video = -1, videos = 0;
    Header h;
    if (!parseHeader(m_tracks.data(), static_cast<std::int64_t>(m_tracks.size()), h))
        return false;
    forChildren(m_tracks.data() + h.length, h.size, [&](const Header &entry, const std::uint8_t *d, std::int64_t) {
        int number = -1, type = -1;
        if (entry.id == kTrackEntry)
            forChildren(d, entry.size, [&](const Header &e, const std::uint8_t *v, std::int64_t) {
                if (e.id == kTrackNumber)
                    number = static_cast<int>(readUnsigned(v, e.size));
                else if (e.id == kTrackType)
                    type = static_cast<int>(readUnsigned(v, e.size));
                return true;
            });
        if (type == 1) {
            video = number;
            ++videos;
        }
        return true;
    });
    if (videos != 1)
        return false;
    const auto ticks = [&](std::int64_t t) { return av_rescale(t, 100, m_scale); };
    // About where the file's times begin: its first cluster's earliest block.
    std::int64_t first = INT64_MAX;
    if (readBlocks(0,
                   [&](const Block &b) {
                       first = std::min(first, m_clusters.front().timestamp + b.time);
                       return true;
                   }) != S_OK ||
        first == INT64_MAX)
        return false;
    const std::int64_t wanted = first + ticks(m_request.start);
    const std::int64_t stop = m_request.stop == kEnd ? m_clusters.back().timestamp + 1 : first + ticks(m_request.stop);
    // The key frame the start will be found at, as the source's cues tell.
    std::int64_t keyTime = -1, keyCluster = -1;
    forCuePoints(video, [&](std::int64_t time, std::int64_t position) {
        if (time <= wanted && time > keyTime) {
            keyTime = time;
            keyCluster = position;
        }
    });
    const int clusters = static_cast<int>(m_clusters.size());
    const int key = keyTime < 0 ? -1 : clusterAt(keyCluster);
    int begin = 0, end = 0;
    while (begin < clusters && m_clusters[begin].timestamp < wanted + ticks(5 * kSecond))
        ++begin;
    while (end < clusters && m_clusters[end].timestamp < stop - ticks(20 * kSecond))
        ++end;
    if (key < 0 || begin >= end || end >= clusters || key >= begin)
        return false;
    // Room for the segment's first elements, the blocks before the middle that may be kept (all
    // from the key frame's cluster on, and the others' near it in the cluster before), and a page.
    std::int64_t room = static_cast<std::int64_t>(prefix(0, 0, 0.0).size()) + (16 << 10);
    for (int i = std::max(0, key - 1); i <= key; ++i) {
        const std::int64_t clusterTime = m_clusters[i].timestamp;
        room += 32;
        if (readBlocks(i, [&](const Block &b) {
                if (b.track == video ? i == key : clusterTime + b.time >= keyTime - ticks(kSecond / 2))
                    room += b.to - b.from;
                return true;
            }) != S_OK)
            return false;
    }
    room += m_clusters[begin].offset - m_clusters[key].end;
    if (g_spoilGuess)
        room = 0;
    from = m_clusters[begin].offset;
    to = m_clusters[end].offset;
    at = room + ((from - room) % kPage + kPage) % kPage;
    return true;
}

void MatroskaCutRun::forCuePoints(int track, const std::function<void(std::int64_t, std::int64_t)> &each) const
{
    forChildren(m_cues.data(), static_cast<std::int64_t>(m_cues.size()),
                [&](const Header &h, const std::uint8_t *d, std::int64_t) {
                    std::int64_t time = -1;
                    return h.id != kCuePoint ||
                           forChildren(d, h.size, [&](const Header &c, const std::uint8_t *cd, std::int64_t) {
                               if (c.id == kCueTime)
                                   time = static_cast<std::int64_t>(readUnsigned(cd, c.size));
                               if (c.id != kCueTrackPositions)
                                   return true;
                               std::int64_t number = -1, position = -1;
                               forChildren(cd, c.size, [&](const Header &t, const std::uint8_t *td, std::int64_t) {
                                   if (t.id == kCueTrack)
                                       number = static_cast<std::int64_t>(readUnsigned(td, t.size));
                                   else if (t.id == kCueClusterPosition)
                                       position = static_cast<std::int64_t>(readUnsigned(td, t.size));
                                   return true;
                               });
                               if (number == track && time >= 0 && time <= kLargestTime && position >= 0 &&
                                   position < m_fileSize)
                                   each(time, m_segmentData + position);
                               return true;
                           });
                });
}

HRESULT MatroskaCutRun::run(const std::function<void(int)> &progress)
{
    HRESULT hr = readLayout();
    if (hr != S_OK)
        return hr;
    OutputFile output;
    hr = output.open(m_request.output, m_request.measureOnly, m_errorText);
    if (FAILED(hr))
        return hr;
    // A long cut's middle is copied from a guess while the streams are opened and the cut planned.
    MiddleCopy copy(
        kCopyPiece,
        [&](std::int64_t from, std::int64_t length, std::int64_t at) {
            return output.copyRangeAt(m_fd, from, length, at);
        },
        [&](std::int64_t at, const std::uint8_t *data, int size) { return output.writeBytesAt(at, data, size); });
    Layout layout;
    if (guessMiddle(layout.guessFrom, layout.guessTo, layout.guessAt)) {
        hr = copy.start(layout.guessFrom, layout.guessTo, layout.guessAt);
        if (FAILED(hr))
            return hr;
    }
    hr = openStreams();
    if (hr == S_OK)
        hr = chooseRegions(layout);
    if (hr == S_OK)
        hr = buildHead(output, copy, layout);
    if (hr != S_OK)
        return hr;
    planPatches(layout);
    const auto report = [&](std::int64_t written) {
        m_context.setOutputSize(written);
        if (progress)
            progress(static_cast<int>(std::min<std::int64_t>(written, layout.expected) * 99 / layout.expected));
    };
    hr = writeHead(output, copy, layout, report);
    if (hr == S_OK)
        hr = buildTail(copy, layout);
    if (hr == S_OK)
        hr = writeTail(output, copy, layout, report);
    if (hr != S_OK)
        return hr;
    hr = checkWritten();
    if (FAILED(hr))
        return hr;
    return commitByteCopy(output, m_context, progress, m_errorText);
}

HRESULT MatroskaCutRun::openStreams()
{
    HRESULT hr = m_request.open(m_in, m_video);
    if (hr != S_OK)
        return hr;
    if (!m_in->context()->iformat || !QByteArray(m_in->context()->iformat->name).contains("matroska"))
        return S_FALSE;
    hr = plan();
    if (hr != S_OK)
        return hr;
    if (m_base == INT64_MAX || m_keyPos < 0 || clusterAt(m_keyPos) < 0)
        return S_FALSE;
    // The video's track number, from the key frame's block.
    Bytes b;
    hr = readAt(m_keyPos, 8, b);
    if (hr != S_OK)
        return hr;
    int length = 0;
    m_videoTrack = trackNumber(b.data(), static_cast<std::int64_t>(b.size()), length);
    return m_videoTrack < 0 ? S_FALSE : S_OK;
}

HRESULT MatroskaCutRun::chooseRegions(Layout &l)
{
    std::int64_t firstKept = INT64_MAX, lastKept = -1, lastDropped = -1;
    for (const auto &[pos, d] : m_head) {
        if (d.kept) {
            firstKept = std::min(firstKept, pos);
            lastKept = std::max(lastKept, pos);
        }
        if (d.dropped)
            lastDropped = std::max(lastDropped, pos);
    }
    const int clusters = static_cast<int>(m_clusters.size());
    l.headFrom = lastKept < 0 ? -1 : clusterAt(firstKept);
    l.middleFrom = clusterAt(m_long ? lastDropped : lastKept) + 1;
    if (m_long && lastDropped < 0)
        l.middleFrom = l.headFrom;
    if (l.headFrom < 0 || l.middleFrom <= 0 || l.middleFrom < l.headFrom || l.middleFrom > clusters)
        return S_FALSE;
    if (m_long && (m_cues.empty() || l.middleFrom == clusters))
        return S_FALSE; // without the source's cues the copied clusters could not be found
    l.tailFrom = l.tailTo = l.middleFrom;
    // The progress counts the bytes written of those the stop leaves, roughly.
    l.expected = m_fileSize;
    for (const Cluster &c : m_clusters)
        if (m_stop != kEnd && platform::avToUnits(c.timestamp, m_tb) >= m_stop) {
            l.expected = c.offset;
            break;
        }
    l.expected = std::max<std::int64_t>(1, l.expected - m_clusters[l.headFrom].offset);
    return S_OK;
}

bool MatroskaCutRun::copiable(int from, int to) const
{
    const int clusters = static_cast<int>(m_clusters.size());
    for (int i = from; i < to; ++i) {
        const Cluster &c = m_clusters[i];
        if (i + 1 < clusters && c.end != m_clusters[i + 1].offset)
            return false; // something between the clusters
        if (c.timestamp < m_base ||
            (c.timestampWidth < 8 && c.timestamp - m_base >= std::int64_t(1) << (8 * c.timestampWidth)))
            return false;
    }
    return true;
}

HRESULT MatroskaCutRun::buildHead(OutputFile &output, MiddleCopy &copy, Layout &l)
{
    // Everything before the middle: the segment's first elements (written again once the tail is
    // known) and the head.
    l.placeholder = prefix(0, 0, 0.0);
    l.head.add(l.placeholder);
    l.segmentData = static_cast<std::int64_t>(m_ebml.size()) + 12;
    m_written.clear();
    // A long cut keeps every block after those its head's scan read.
    HRESULT hr = buildClusters(l.headFrom, l.middleFrom, m_head, -1, m_long ? m_lastHeadPos : INT64_MAX, l.segmentData,
                               l.head, l.cues);
    if (hr != S_OK)
        return hr;
    l.middleStart = m_long ? m_clusters[l.middleFrom].offset : 0;
    // The guessed middle stands when it begins inside the planned one and what goes before it fits
    // in the room left, with an element of padding between them.
    const int guessFirst = copy.running() ? clusterAt(l.guessFrom) : -1;
    const std::int64_t gap = copy.running() ? l.guessAt - l.head.size() - (l.guessFrom - l.middleStart) : -1;
    l.guessed = m_long && guessFirst >= l.middleFrom && (gap == 0 || (gap >= 2 && gap <= (256 << 10))) &&
                copiable(l.middleFrom, clusterAt(l.guessTo - 1) + 1);
    if (copy.running() && !l.guessed) {
        copy.finish(true);
        hr = output.truncate(0);
        if (FAILED(hr))
            return hr;
    }
    // Where each source byte of the middle lands in the output.
    l.copyFrom = l.middleStart;
    if (l.guessed) {
        // The clusters before the guessed middle and the padding go with the head.
        l.delta = l.head.size() - l.middleStart;
        l.head.addRange(l.middleStart, l.guessFrom - l.middleStart);
        if (gap > 0) {
            Bytes v;
            putVoid(v, gap);
            l.head.add(v);
        }
        l.lateDelta = l.guessAt - l.guessFrom;
        l.copyFrom = l.guessFrom;
    } else if (m_long) {
        // The middle keeps its place in a page, and the kernel copies whole pages from the first
        // boundary on: the bytes before it go with the head.
        std::int64_t pad = ((l.middleStart - l.head.size()) % kPage + kPage) % kPage;
        if (pad == 1)
            pad += kPage;
        if (pad > 0) {
            Bytes v;
            putVoid(v, pad);
            l.head.add(v);
        }
        l.delta = l.lateDelta = l.head.size() - l.middleStart;
        l.copyFrom = std::min((l.middleStart + kPage - 1) / kPage * kPage, m_clusters[l.middleFrom].end);
        Bytes first;
        hr = readAt(l.middleStart, l.copyFrom - l.middleStart, first);
        if (hr != S_OK)
            return hr;
        l.head.add(first);
    }
    return S_OK;
}

void MatroskaCutRun::planPatches(Layout &l)
{
    // The copied clusters' new times and void for their checksums, in the output: the bytes copied
    // by the kernel with the head are written over once written (those read with it change in
    // memory), the others by the middle's copy.
    if (!m_long)
        return;
    Bytes *first = l.guessed ? nullptr : &l.head.lastBytes();
    const std::int64_t firstAt = l.head.size() - (first ? static_cast<std::int64_t>(first->size()) : 0);
    auto patch = [&](std::int64_t source, std::uint8_t byte) {
        if (source >= l.copyFrom)
            l.late.emplace_back(source + l.lateDelta, byte);
        else if (first)
            (*first)[static_cast<std::size_t>(source + l.delta - firstAt)] = byte;
        else
            l.early.emplace_back(source + l.delta, byte);
    };
    for (int i = l.middleFrom; i < static_cast<int>(m_clusters.size()); ++i) {
        const Cluster &c = m_clusters[i];
        if (c.crcAt >= 0)
            patch(c.crcAt, static_cast<std::uint8_t>(kVoid));
        const auto value = static_cast<std::uint64_t>(std::max<std::int64_t>(0, c.timestamp - m_base));
        for (int k = 0; k < c.timestampWidth; ++k)
            patch(c.timestampAt + k, static_cast<std::uint8_t>(value >> (8 * (c.timestampWidth - 1 - k))));
    }
}

HRESULT MatroskaCutRun::writePieces(OutputFile &output, const Pieces &pieces, const Report &report)
{
    // Pieces in order, the ranges copied by the kernel; Stop and the progress between them.
    for (const Pieces::Piece &piece : pieces.list()) {
        if (piece.source < 0) {
            avio_write(output.io(), piece.bytes.data(), static_cast<int>(piece.bytes.size()));
            continue;
        }
        for (std::int64_t done = 0; done < piece.length;) {
            if (m_context.stopRequested())
                return E_ABORT;
            const std::int64_t length = std::min(kCopyPiece, piece.length - done);
            if (const int injected = readFailureForTesting(piece.source + done))
                return platform::hresultFromErrno(injected);
            const HRESULT result = output.appendFileRange(m_fd, piece.source + done, length);
            if (FAILED(result)) {
                m_errorText = result == HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) ? shrankText() : output.failureText();
                return result;
            }
            done += length;
            report(output.bytes());
        }
    }
    return S_OK;
}

HRESULT MatroskaCutRun::writeHead(OutputFile &output, MiddleCopy &copy, Layout &l, const Report &report)
{
    HRESULT hr = writePieces(output, l.head, report);
    if (FAILED(hr))
        return hr;
    for (std::size_t i = 0; i < l.early.size();) {
        Bytes run{l.early[i].second};
        std::size_t end = i + 1;
        while (end < l.early.size() && l.early[end].first == l.early[end - 1].first + 1)
            run.push_back(l.early[end++].second);
        hr = output.writeAt(l.early[i].first, run.data(), static_cast<int>(run.size()));
        if (FAILED(hr))
            return hr;
        i = end;
    }
    const std::int64_t middleAt = output.bytes();
    if (middleAt != l.head.size())
        return E_UNEXPECTED;
    if (m_long && !l.guessed) {
        hr = copy.start(l.copyFrom, l.copyFrom, middleAt);
        if (FAILED(hr))
            return hr;
    }
    copy.setPatches(std::move(l.late));
    return S_OK;
}

HRESULT MatroskaCutRun::buildTail(MiddleCopy &copy, Layout &l)
{
    // The tail, planned and built while the middle is copied.
    const int clusters = static_cast<int>(m_clusters.size());
    if (m_long) {
        bool valid = false;
        HRESULT hr = scanTail(valid);
        if (hr == S_OK && !valid)
            hr = S_FALSE;
        if (hr != S_OK)
            return hr;
        std::int64_t tailLast = m_firstTailPos;
        for (const auto &[pos, d] : m_tail)
            if (d.kept)
                tailLast = std::max(tailLast, pos);
        l.tailFrom = clusterAt(m_firstTailPos);
        l.tailTo = m_request.stop == kEnd ? clusters : clusterAt(tailLast) + 1;
        if (l.tailFrom < l.middleFrom || l.tailTo <= l.tailFrom || m_clusters[l.tailFrom].offset < l.copyFrom ||
            (l.guessed && m_clusters[l.tailFrom].offset < l.guessTo) || !copiable(l.middleFrom, l.tailFrom))
            return S_FALSE;
        copy.setEnd(m_clusters[l.tailFrom].offset);
    }
    l.tailAt = m_long ? m_clusters[l.tailFrom].offset + l.lateDelta : l.head.size();
    HRESULT hr = buildClusters(l.tailFrom, l.tailTo, m_tail, m_firstTailPos, INT64_MAX, l.segmentData - l.tailAt,
                               l.tail, l.cues);
    if (hr != S_OK)
        return hr;
    // The middle's clusters are copied whole: the tracks written before and after it run through it.
    if (m_long && l.tailFrom > l.middleFrom)
        for (auto &[track, span] : m_written)
            wrote(track, m_clusters[l.middleFrom].timestamp, m_clusters[l.tailFrom - 1].timestamp);
    if (m_long) {
        // The source's cue points of the video inside the middle, moved with it.
        const std::int64_t middleEnd = m_clusters[l.tailFrom].offset;
        forCuePoints(m_videoTrack, [&](std::int64_t time, std::int64_t source) {
            if (time >= m_base && source >= l.middleStart && source < middleEnd)
                l.cues.push_back(
                    {time - m_base, source + (source >= l.copyFrom ? l.lateDelta : l.delta) - l.segmentData});
        });
    }
    l.cuesAt = l.tailAt + l.tail.size() - l.segmentData;
    std::sort(l.cues.begin(), l.cues.end(),
              [](const CuePoint &a, const CuePoint &b) { return a.position < b.position; });
    Bytes payload, element;
    for (const CuePoint &c : l.cues) {
        Bytes positions, point;
        putUnsigned(positions, kCueTrack, static_cast<std::uint64_t>(m_videoTrack));
        putUnsigned(positions, kCueClusterPosition, static_cast<std::uint64_t>(c.position));
        putUnsigned(point, kCueTime, static_cast<std::uint64_t>(c.time));
        putElement(point, kCueTrackPositions, positions);
        putElement(payload, kCuePoint, point);
    }
    putElement(element, kCues, payload);
    l.tail.add(element);
    return S_OK;
}

HRESULT MatroskaCutRun::writeTail(OutputFile &output, MiddleCopy &copy, Layout &l, const Report &report)
{
    if (m_long) {
        for (bool done = false; !done;) {
            report(copy.at() + copy.wait(done));
            if (!done && m_context.stopRequested())
                return E_ABORT;
        }
        const HRESULT hr = copy.finish(false);
        if (FAILED(hr)) {
            m_errorText = hr == HRESULT_FROM_WIN32(ERROR_HANDLE_EOF)
                              ? shrankText()
                              : QStringLiteral("Can't copy \"%1\" to \"%2\"").arg(m_request.source, m_request.output);
            return hr;
        }
        output.advance(l.tailAt - output.bytes());
    }
    if (m_context.stopRequested())
        return E_ABORT;
    HRESULT hr = writePieces(output, l.tail, report);
    if (FAILED(hr))
        return hr;
    const Bytes first =
        prefix(l.tailAt + l.tail.size() - l.segmentData, l.cuesAt, static_cast<double>(m_lastEnd - m_base));
    if (first.size() != l.placeholder.size())
        return E_UNEXPECTED;
    return output.writeAt(0, first.data(), static_cast<int>(first.size()));
}

HRESULT MatroskaCutRun::checkWritten()
{
    // The pictures kept cover the range from the key frame before it, as far as the source does;
    // the sound ends with them.
    const AVFormatContext *ctx = m_in->context();
    const std::int64_t origin = platform::avToUnits(m_origin, m_tb);
    const std::int64_t stop = m_request.stop == kEnd ? kEnd : m_request.stop + m_fileStart;
    const std::int64_t from = plannedStart(origin, m_wanted, stop);
    int number[2] = {};
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream *st = ctx->streams[i];
        const Kind kind = kindOf(st);
        if (kind != Kind::Video && kind != Kind::Audio)
            continue;
        const int ordinal = ++number[kind == Kind::Video ? 0 : 1];
        // What the blocks written hold: from the first to the last, the video's last picture with it.
        std::int64_t held = 0;
        const int track = i < m_trackNumbers.size() ? m_trackNumbers[i] : -1;
        if (const auto it = m_written.find(track); it != m_written.end()) {
            held = platform::avToUnits(it->second.second - it->second.first, m_tb);
            if (kind == Kind::Video && st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0)
                held += platform::avToUnits(1, av_inv_q(st->avg_frame_rate));
        }
        const std::int64_t planned =
            m_in->coveredLength(static_cast<int>(i), from, kind == Kind::Video ? stop : std::min(stop, m_videoEnd));
        const HRESULT hr = checkHeld(m_request.output, kind, ordinal, held, planned, 0, m_errorText);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace

void setMatroskaCutForTesting(bool enabled)
{
    g_enabled = enabled;
}

void setMatroskaGuessSpoiledForTesting(bool spoiled)
{
    g_spoilGuess = spoiled;
}

int matroskaCutsForTesting()
{
    return g_cuts;
}

HRESULT cutMatroska(const MatroskaCutRequest &request, RunContext &context, const std::function<void(int)> &progress,
                    MatroskaCutResult &result, QString &errorText)
{
    if (!g_enabled)
        return S_FALSE;
    MatroskaCutRun cut(request, context, errorText);
    const HRESULT hr = cut.run(progress);
    if (hr != S_OK)
        return hr;
    result = cut.result();
    ++g_cuts;
    return S_OK;
}

} // namespace editengine
