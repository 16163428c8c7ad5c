#pragma once

#include "platform/av/AvPointers.h"
#include "components/editengine/ByteCut.h"
#include "components/editengine/CutPoints.h"
#include "components/editengine/Ebml.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/MiddleCopy.h"

#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

// The Matroska byte copy: the source's layout read, the cut planned from its packets and the output
// written from pieces and a copied middle. Internal to the engine; worker thread.
namespace editengine {


// A cut this long copies its middle; a shorter one is built from its blocks whole (100-ns).
inline constexpr std::int64_t kLongCut = 10 * kSecond;
// A piece of the middle copied between looks at Stop and the progress.
inline constexpr std::int64_t kCopyPiece = 64 << 20;
// Bytes read at each top-level element: its header and, for a cluster, the elements before its blocks.
inline constexpr int kHeaderRead = 64;
inline constexpr int kPage = 4096;
// The largest element read whole (the tracks, attachments, tags, cues, a cluster): a larger one is
// left to the packet copy.
inline constexpr std::int64_t kLargestRead = 256 << 20;
// Times past this are taken for damage: the sums of times and offsets stay far from overflowing.
inline constexpr std::int64_t kLargestTime = std::int64_t(1) << 56;

// Appends the Tag elements of a Tags payload to `out` without the tags a cut makes wrong: the
// streams' statistics (their duration, frame and byte counts, bit rate). A Tag that loses one loses
// its checksum too, and one left with no tags goes; the others are kept byte for byte. False when
// the payload is damaged.
bool keepTags(const std::uint8_t *d, std::int64_t n, Bytes &out);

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
        // A range's bytes written over it once copied, by their offsets in the source.
        std::vector<std::pair<std::int64_t, std::uint8_t>> patches;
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
            m_list.push_back({source, length, {}, {}});
        m_size += length;
    }
    // Writes `byte` over the source's byte at `source`, inside the last range added.
    void patchRange(std::int64_t source, std::uint8_t byte) { m_list.back().patches.emplace_back(source, byte); }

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
    MatroskaCutRun(const ByteCutRequest &request, RunContext &context, QString &errorText)
        : m_request(request), m_context(context), m_errorText(errorText), m_source(request.source, context.faults())
    {}

    HRESULT run(const std::function<void(int)> &progress);
    ByteCutResult result() const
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

    HRESULT readAt(std::int64_t offset, std::int64_t length, Bytes &out)
    {
        return m_source.readAt(offset, length, out, m_errorText);
    }
    HRESULT readAt(std::int64_t offset, std::int64_t length, ReadBuffer &out)
    {
        return m_source.readAt(offset, length, out, m_errorText);
    }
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
        std::int64_t from = 0, to = 0; // the element, from the cluster's start
        std::int64_t pos = 0;          // the source's offset of the block's data, where packets point
        std::int64_t timeAt = 0;       // the offset of its relative time from the cluster's start
        int track = 0;
        std::int16_t time = 0; // relative to the cluster's
        bool key = false;
    };
    // A block's track, time and (for a simple block) key flag from the first `available` bytes of its
    // data of `size` bytes; the length of its track number in `numberLength`. False when damaged.
    static bool readBlockFields(const std::uint8_t *data, std::int64_t available, std::int64_t size, bool simple,
                                Block &b, int &numberLength);
    // Gives the blocks of cluster `index` to `each` (false: damaged), read from the first bytes of
    // each element only.
    HRESULT readBlockHeaders(int index, const std::function<bool(const Block &)> &each);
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

    const ByteCutRequest &m_request;
    InputFile *m_in = nullptr; // once opened
    int m_video = -1;
    RunContext &m_context;
    QString &m_errorText;
    ByteSource m_source;

    // The source's layout.
    Bytes m_ebml;
    std::int64_t m_segmentData = 0;
    std::int64_t m_scale = 1000000; // nanoseconds per tick
    Bytes m_title, m_tracks, m_attachments, m_cues;
    Bytes m_tags; // the Tag elements kept
    int m_trackEntries = 0;
    std::vector<int> m_trackNumbers; // per entry, in order: the streams' track numbers
    std::vector<Cluster> m_clusters;
    ReadBuffer m_run; // the blocks of a cluster built from memory, its memory kept for the next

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
    bool m_damagedTimes = false; // a kept packet's time or duration lies past kLargestTime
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
};

} // namespace editengine
