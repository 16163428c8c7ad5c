#include "components/editengine/Mp4Cut.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/MiddleCopy.h"
#include "components/editengine/Mp4Boxes.h"
#include "platform/av/AvPointers.h"


#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <map>
#include <utility>
#include <vector>


extern "C" {
#include <libavutil/mathematics.h>
}

namespace editengine {

using namespace mp4;

namespace {

// A piece of the media data copied between looks at Stop and the progress.
constexpr std::int64_t kPiece = 64 << 20;
constexpr std::int64_t kPage = 4096;
// A cut this long copies its middle from a guess while it is planned (100-ns).
constexpr std::int64_t kGuessedCut = 4 * kSecond;
// A movie header larger than this is left to the packet copy.
constexpr std::int64_t kLargestMovie = 256 << 20;
// Packets read past the start, at most, to learn how the reader times each track.
constexpr int kTimingReads = 4096;

// av_rescale_rnd() to the nearest or down, worked out here where it fits (before FFmpeg's libraries
// may be loaded), FFmpeg's own otherwise.
std::int64_t rescale(std::int64_t a, std::int64_t b, std::int64_t c, AVRounding rounding)
{
    std::int64_t out = 0;
    if ((rounding == AV_ROUND_NEAR_INF || rounding == AV_ROUND_DOWN) &&
        rescaleTime(a, b, c, rounding == AV_ROUND_NEAR_INF, out))
        return out;
    return av_rescale_rnd(a, b, c, rounding);
}

struct Mp4Track
{
    std::uint32_t id = 0;
    bool video = false;
    int stream = -1;
    std::uint32_t mediaScale = 0;
    SampleTable table;
    // The edit of the media, when the track has one: where it begins (media time base) and how long
    // it lasts (movie time base).
    bool edited = false;
    std::int64_t editMediaTime = 0;
    std::uint64_t editDuration = 0;
    std::vector<bool> kept;
    // The reader's times less the tables' (media time base): learnt from a packet read.
    bool timed = false;
    std::int64_t ptsShift = 0, dtsShift = 0;
    // Sample indexes by file offset.
    std::vector<std::pair<std::int64_t, std::size_t>> byOffset;

    std::int64_t sampleAt(std::int64_t offset) const
    {
        const auto it = std::lower_bound(byOffset.begin(), byOffset.end(), std::make_pair(offset, std::size_t(0)));
        return it != byOffset.end() && it->first == offset ? static_cast<std::int64_t>(it->second) : -1;
    }
};

class Mp4CutRun
{
public:
    Mp4CutRun(const ByteCutRequest &request, RunContext &context, QString &errorText)
        : m_request(&request), m_context(context), m_errorText(&errorText), m_source(request.source, context.faults()),
          m_output(context.faults()), m_copy(context.faults(), kPiece, copyStep())
    {}
    // A cut begun ahead for a copy of `request`, with errors of its own until it is taken up.
    Mp4CutRun(const ByteCutRequest &request, RunContext &context)
        : m_begunRequest(request), m_request(&m_begunRequest), m_context(context), m_errorText(&m_begunErrorText),
          m_source(request.source, context.faults()), m_output(context.faults()),
          m_copy(context.faults(), kPiece, copyStep())
    {
        m_begunRequest.open = nullptr;
    }
    Mp4CutRun(const Mp4CutRun &) = delete;
    Mp4CutRun &operator=(const Mp4CutRun &) = delete;

    // The steps that need no FFmpeg: the file's boxes and tracks read, the output opened and a
    // long cut's middle copy begun.
    HRESULT begin();
    // Whether the cut begun ahead is the one `request` asks for.
    bool begunFor(const ByteCutRequest &request, const RunContext &context) const;
    // Ends a cut whose beginning failed: nothing is left.
    void abandon()
    {
        (void)m_copy.finish(true);
        m_output.discard();
    }
    // Goes on with the cut begun ahead for `request`, its errors told in `errorText` (those of its
    // beginning as well).
    void takeUp(const ByteCutRequest &request, QString &errorText)
    {
        if (!m_begunErrorText.isEmpty())
            errorText = m_begunErrorText;
        m_request = &request;
        m_errorText = &errorText;
    }
    HRESULT run(const std::function<void(int)> &progress);
    ByteCutResult result() const
    {
        const std::int64_t origin = platform::avToUnits(m_origin, videoBase());
        return {origin - m_fileStart, m_videoEnd - origin};
    }

private:
    // Copies the middle's pieces into the output, by the kernel.
    MiddleCopy::Step copyStep()
    {
        return [this](std::int64_t from, std::int64_t length, std::int64_t at) {
            return m_output.copyRangeAt(m_source.fd(), from, length, at);
        };
    }
    AVRational videoBase() const { return m_in->context()->streams[m_video]->time_base; }
    // Chunk offsets written in 64 bits even where 32 would hold them, as the run's fault plan asks.
    bool wideOffsets() const { return m_context.faults() && m_context.faults()->wideMp4Offsets; }
    // The steps of run(): the file's boxes read, the tracks matched to the reader's streams, the
    // kept samples chosen as the packet copy chooses its packets, the new movie header built, then
    // written before the copied media data.
    HRESULT readBoxes();
    HRESULT readTracks();
    // Whether the reader presents every sample of the track through its edit list.
    bool editReachesEnd(const Mp4Track &t) const;
    // Whether the reader splits the track's chunks into packets other than its table's samples.
    bool cutsIntoPackets(const Mp4Track &t) const;
    HRESULT matchStreams();
    HRESULT learnTiming(const CleanStart &start);
    HRESULT choose();
    void synthesize(const Mp4Track &t, std::size_t i, AVPacket *p) const;
    int otherRule(const AVPacket *p, bool final) const;
    HRESULT buildMovie(std::int64_t shift, bool wide, Bytes &out) const;
    // The track's box, and its duration in the movie's time base.
    HRESULT buildTrack(const Mp4Track &t, const Box &trak, std::int64_t shift, bool wide, Bytes &out,
                       std::int64_t &trackDuration) const;
    HRESULT checkWritten();
    // The output's layout: `head` (everything before the media data's body) and the body, the
    // source's bytes [bodyFrom, m_to), whose offsets move by `shift`; a guessed middle copied from
    // guessFrom to guessTo (source offsets) at guessFrom + shift.
    struct Layout
    {
        std::int64_t shift = 0;
        std::int64_t bodyFrom = 0;
        std::int64_t guessFrom = 0, guessTo = 0;
        // A guessed layout's output may pass 4 GiB (its end is at most the source's end moved by
        // `shift`): chunk offsets and the media data's size are then 64-bit.
        bool large = false;
        Bytes head;
    };
    // The middle of a long cut from the tables alone, so that its copy can begin before the cut
    // is planned. False when the cut is too short to guess.
    bool guessMiddle(Layout &l) const;
    // The head for the planned cut: with `guessed`, around the guessed middle (S_FALSE when it does
    // not fit), else around the kept bytes.
    HRESULT layHead(Layout &l, bool guessed);
    HRESULT readAt(std::int64_t offset, std::int64_t length, Bytes &out)
    {
        return m_source.readAt(offset, length, out, *m_errorText);
    }

    // A cut begun ahead keeps its request, and its errors until it is taken up.
    ByteCutRequest m_begunRequest;
    QString m_begunErrorText;
    const ByteCutRequest *m_request;
    RunContext &m_context;
    QString *m_errorText;
    ByteSource m_source;
    OutputFile m_output;
    // Declared after what its thread uses, so that it ends first.
    MiddleCopy m_copy;
    Layout m_layout;
    bool m_begun = false;
    InputFile *m_in = nullptr;
    int m_video = -1;

    Bytes m_ftyp, m_moov;
    std::uint32_t m_movieScale = 0;
    std::vector<Mp4Track> m_tracks;
    std::vector<Box> m_trakBoxes; // per track, in m_moov

    std::int64_t m_fileStart = 0; // 100-ns
    std::int64_t m_wanted = 0;    // 100-ns
    std::int64_t m_stop = kEnd;   // 100-ns
    std::int64_t m_origin = 0;    // the key frame's presentation time, video time base
    std::int64_t m_videoEnd = 0;  // 100-ns
    std::int64_t m_from = 0, m_to = 0; // the source's bytes copied
};

HRESULT Mp4CutRun::readBoxes()
{
    if (m_source.open() != S_OK)
        return S_FALSE;
    const std::int64_t fileSize = m_source.size();
    bool media = false;
    for (std::int64_t at = 0; at < fileSize;) {
        Bytes head;
        HRESULT hr = readAt(at, 16, head);
        if (hr != S_OK)
            return hr;
        // The header alone: the box's size is checked against the file's.
        if (head.size() < 8)
            return S_FALSE;
        std::uint64_t size = readU32(head.data());
        std::int64_t header = 8;
        if (size == 1) {
            if (head.size() < 16)
                return S_FALSE;
            size = readU64(head.data() + 8);
            header = 16;
        } else if (size == 0) {
            size = static_cast<std::uint64_t>(fileSize - at);
        }
        if (size < static_cast<std::uint64_t>(header) || size > static_cast<std::uint64_t>(fileSize - at))
            return S_FALSE; // damaged, or the file ends inside it
        const std::uint32_t type = readU32(head.data() + 4);
        const auto length = static_cast<std::int64_t>(size);
        if (type == fourCc("ftyp") || type == fourCc("moov")) {
            if (length > kLargestMovie || !(type == fourCc("ftyp") ? m_ftyp : m_moov).empty())
                return S_FALSE;
            hr = readAt(at, length, type == fourCc("ftyp") ? m_ftyp : m_moov);
            if (hr != S_OK)
                return hr;
        } else if (type == fourCc("mdat")) {
            media = true;
        } else if (type == fourCc("moof") || type == fourCc("sidx") || type == fourCc("mfra") ||
                   type == fourCc("styp")) {
            return S_FALSE; // fragmented
        }
        at += length;
    }
    return media && !m_ftyp.empty() && !m_moov.empty() ? S_OK : S_FALSE;
}

bool Mp4CutRun::editReachesEnd(const Mp4Track &t) const
{
    if (!t.edited)
        return true;
    // The reader drops the samples presented from the edit's end on; the byte copy would keep them.
    std::int64_t lastStart = INT64_MIN;
    for (const Sample &s : t.table.samples)
        lastStart = std::max(lastStart, s.dts + s.ctsShift);
    if (lastStart == INT64_MIN)
        return true;
    if (t.editMediaTime < 0 || t.editMediaTime > lastStart ||
        t.editDuration > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    // The last start within the edit, in the movie's time base: before its end, each sample is
    // presented.
    const std::int64_t into = rescale(lastStart - t.editMediaTime, m_movieScale, t.mediaScale, AV_ROUND_DOWN);
    return into >= 0 && into < static_cast<std::int64_t>(t.editDuration);
}

bool Mp4CutRun::cutsIntoPackets(const Mp4Track &t) const
{
    // Sound whose samples each last one tick (uncompressed sound, mostly) is read in packets of
    // many samples, sized from its description rather than its table of sizes.
    return !t.video && !t.table.samples.empty() &&
           std::all_of(t.table.samples.begin(), t.table.samples.end(), [](const Sample &s) { return s.duration == 1; });
}

HRESULT Mp4CutRun::readTracks()
{
    const std::uint8_t *d = m_moov.data();
    const auto end = static_cast<std::int64_t>(m_moov.size());
    Box moov;
    if (!readBox(d, 0, end, moov))
        return S_FALSE;
    bool ok = forBoxes(d, moov.payload(), moov.at + moov.size, [&](const Box &b) {
        if (b.type == fourCc("mvex"))
            return false; // fragments follow
        if (b.type == fourCc("mvhd"))
            return readFieldAfterTimes(d, b, 100, 112, m_movieScale);
        if (b.type != fourCc("trak"))
            return true;
        Mp4Track t;
        bool edits = true, handled = false, table = false;
        const bool walked = forBoxes(d, b.payload(), b.at + b.size, [&](const Box &c) {
            if (c.type == fourCc("tkhd"))
                return readFieldAfterTimes(d, c, 84, 96, t.id);
            if (c.type == fourCc("edts")) {
                // An empty edit then one of the media at the normal rate, or just the latter: the
                // reader's times then run on from the tables'.
                return forBoxes(d, c.payload(), c.at + c.size, [&](const Box &e) {
                    if (e.type != fourCc("elst") || e.payloadSize() < 8)
                        return e.type != fourCc("elst");
                    const int version = d[e.payload()];
                    const std::uint32_t count = readU32(d + e.payload() + 4);
                    const int width = version == 1 ? 20 : 12;
                    if (version > 1 || count > 2 || e.payloadSize() < 8 + std::int64_t(count) * width)
                        return (edits = false);
                    for (std::uint32_t k = 0; k < count; ++k) {
                        const std::uint8_t *entry = d + e.payload() + 8 + std::int64_t(k) * width;
                        const std::int64_t mediaTime = version == 1 ? std::int64_t(readU64(entry + 8))
                                                                    : std::int64_t(std::int32_t(readU32(entry + 4)));
                        const std::uint32_t rate = readU32(entry + (version == 1 ? 16 : 8));
                        const bool empty = mediaTime == -1;
                        if ((empty && (k != 0 || count != 2)) || (!empty && rate != 0x10000))
                            edits = false;
                        if (!empty) {
                            t.edited = true;
                            t.editMediaTime = mediaTime;
                            t.editDuration = version == 1 ? readU64(entry) : readU32(entry);
                        }
                    }
                    return edits;
                });
            }
            if (c.type != fourCc("mdia"))
                return true;
            return forBoxes(d, c.payload(), c.at + c.size, [&](const Box &m) {
                if (m.type == fourCc("mdhd"))
                    return readFieldAfterTimes(d, m, 24, 36, t.mediaScale);
                if (m.type == fourCc("hdlr")) {
                    if (m.payloadSize() < 12)
                        return false;
                    const std::uint32_t kind = readU32(d + m.payload() + 8);
                    handled = kind == fourCc("vide") || kind == fourCc("soun");
                    t.video = kind == fourCc("vide");
                    return true;
                }
                if (m.type != fourCc("minf"))
                    return true;
                return forBoxes(d, m.payload(), m.at + m.size, [&](const Box &s) {
                    if (s.type != fourCc("stbl"))
                        return true;
                    table = parseSampleTable(d + s.payload(), s.payloadSize(), m_source.size(), t.table);
                    return table;
                });
            });
        });
        if (!walked || !edits || !handled || !table || t.mediaScale == 0)
            return false;
        m_trakBoxes.push_back(b);
        m_tracks.push_back(std::move(t));
        return true;
    });
    ok = ok && m_movieScale > 0 && !m_tracks.empty();
    for (std::size_t i = 0; ok && i < m_tracks.size(); ++i)
        ok = editReachesEnd(m_tracks[i]) && !cutsIntoPackets(m_tracks[i]);
    return ok ? S_OK : S_FALSE;
}

HRESULT Mp4CutRun::matchStreams()
{
    const AVFormatContext *ctx = m_in->context();
    if (ctx->nb_streams != m_tracks.size())
        return S_FALSE;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        Mp4Track &t = m_tracks[i];
        const AVStream *st = ctx->streams[i];
        if (st->id != static_cast<int>(t.id) || st->time_base.num != 1 ||
            st->time_base.den != static_cast<int>(t.mediaScale))
            return S_FALSE;
        // The packet copy writes such a stream under another tag.
        if (st->codecpar->codec_id == AV_CODEC_ID_HEVC && st->codecpar->codec_tag != MKTAG('h', 'v', 'c', '1'))
            return S_FALSE;
        t.stream = static_cast<int>(i);
        t.kept.assign(t.table.samples.size(), false);
        t.byOffset.reserve(t.table.samples.size());
        for (std::size_t k = 0; k < t.table.samples.size(); ++k) {
            const Sample &s = t.table.samples[k];
            if (s.offset + s.size > m_source.size())
                return S_FALSE; // the data ends before the tables do: the packet copy tells
            t.byOffset.emplace_back(s.offset, k);
        }
        std::sort(t.byOffset.begin(), t.byOffset.end());
    }
    return S_OK;
}

HRESULT Mp4CutRun::learnTiming(const CleanStart &start)
{
    int untimed = static_cast<int>(m_tracks.size());
    auto learn = [&](const AVPacket *p) {
        if (p->pos < 0 || p->stream_index < 0 || p->stream_index >= static_cast<int>(m_tracks.size()) ||
            p->pts == AV_NOPTS_VALUE || p->dts == AV_NOPTS_VALUE)
            return true;
        Mp4Track &t = m_tracks[p->stream_index];
        const std::int64_t index = t.sampleAt(p->pos);
        if (index < 0)
            return false;
        const Sample &s = t.table.samples[static_cast<std::size_t>(index)];
        // Each packet must be one sample of the tables, which the copy keeps or leaves whole.
        if (p->size < 0 || static_cast<std::uint32_t>(p->size) != s.size)
            return false;
        // Times this far out are taken for damage: the sums below stay far from overflowing.
        constexpr std::int64_t kFar = std::int64_t(1) << 56;
        if (std::llabs(p->pts) > kFar || std::llabs(p->dts) > kFar)
            return false;
        const std::int64_t ptsShift = p->pts - (s.dts + s.ctsShift), dtsShift = p->dts - s.dts;
        if (t.timed)
            return t.ptsShift == ptsShift && t.dtsShift == dtsShift;
        t.timed = true;
        t.ptsShift = ptsShift;
        t.dtsShift = dtsShift;
        --untimed;
        return true;
    };
    for (const AvPacketPtr &p : start.video)
        if (!learn(p.get()))
            return S_FALSE;
    for (const AvPacketPtr &p : start.others)
        if (!learn(p.get()))
            return S_FALSE;
    AvPacketPtr packet(av_packet_alloc());
    if (!packet)
        return E_OUTOFMEMORY;
    for (int reads = 0; untimed > 0 && reads < kTimingReads && !start.endOfFile; ++reads) {
        if (m_context.stopRequested())
            return E_ABORT;
        av_packet_unref(packet.get());
        const int r = m_in->read(packet.get());
        if (r < 0)
            return S_FALSE;
        if (!learn(packet.get()))
            return S_FALSE;
    }
    return untimed == 0 ? S_OK : S_FALSE;
}

void Mp4CutRun::synthesize(const Mp4Track &t, std::size_t i, AVPacket *p) const
{
    const Sample &s = t.table.samples[i];
    av_packet_unref(p);
    p->stream_index = t.stream;
    p->pos = s.offset;
    p->dts = s.dts + t.dtsShift;
    p->pts = s.dts + s.ctsShift + t.ptsShift;
    p->duration = s.duration;
    p->flags = s.sync ? AV_PKT_FLAG_KEY : 0;
}

int Mp4CutRun::otherRule(const AVPacket *p, bool final) const
{
    return otherStreamRule(p, m_in->context()->streams[p->stream_index]->time_base,
                           platform::avToUnits(m_origin, videoBase()), m_stop, m_videoEnd, final);
}

HRESULT Mp4CutRun::choose()
{
    const AVFormatContext *ctx = m_in->context();
    m_fileStart = ctx->start_time != AV_NOPTS_VALUE ? platform::avToUnits(ctx->start_time, AV_TIME_BASE_Q) : 0;
    m_wanted = m_request->start + m_fileStart;
    m_stop = m_request->stop == kEnd ? kEnd : m_request->stop + m_fileStart;
    std::vector<int> copied(ctx->nb_streams);
    for (std::size_t i = 0; i < copied.size(); ++i)
        copied[i] = static_cast<int>(i);
    CleanStart start;
    HRESULT hr = findCleanStart(*m_in, copied, m_video, m_wanted, m_context, start, *m_errorText, m_stop);
    if (FAILED(hr))
        return hr;
    if (m_in->countsTime() || start.video.empty() || start.video.front()->pts == AV_NOPTS_VALUE)
        return S_FALSE;
    m_origin = start.video.front()->pts;
    const std::int64_t keyPos = start.video.front()->pos;
    hr = learnTiming(start);
    if (hr != S_OK)
        return hr;
    const std::int64_t origin = platform::avToUnits(m_origin, videoBase());
    if (m_stop != kEnd && m_stop <= origin)
        m_stop = origin + 1;

    // The video, from its key frame in decode order, as the packet copy keeps its pictures.
    Mp4Track &video = m_tracks[m_video];
    // The key frame the reader found must be one the tables mark: the output's table of key
    // frames is the source's, cut.
    const std::int64_t key = video.sampleAt(keyPos);
    if (key < 0 || !video.table.hasSync || !video.table.samples[static_cast<std::size_t>(key)].sync)
        return S_FALSE;
    // The search for the start may have opened the file afresh: its context is read again.
    PictureEnd picture(m_in->context()->streams[m_video], origin, m_stop, false, [&](const AVPacket *p) {
        const std::int64_t index = video.sampleAt(p->pos);
        if (index < 0)
            return E_UNEXPECTED;
        video.kept[static_cast<std::size_t>(index)] = true;
        return S_OK;
    });
    AvPacketPtr packet(av_packet_alloc());
    if (!packet)
        return E_OUTOFMEMORY;
    for (std::size_t i = static_cast<std::size_t>(key); i < video.table.samples.size() && !picture.done(); ++i) {
        synthesize(video, i, packet.get());
        AvPacketPtr clone(av_packet_clone(packet.get()));
        if (!clone)
            return E_OUTOFMEMORY;
        hr = picture.push(std::move(clone));
        if (FAILED(hr))
            return hr;
    }
    if (!picture.done()) {
        hr = picture.finish();
        if (FAILED(hr))
            return hr;
    }
    m_videoEnd = picture.end();

    // The other streams by the packet copy's rule, with the video's end known.
    for (Mp4Track &t : m_tracks) {
        if (t.stream == m_video)
            continue;
        for (std::size_t i = 0; i < t.table.samples.size(); ++i) {
            synthesize(t, i, packet.get());
            int rule = otherRule(packet.get(), false);
            if (rule == 2)
                rule = otherRule(packet.get(), true);
            t.kept[i] = rule == 1;
        }
    }

    // The bytes the kept samples lie in.
    m_from = INT64_MAX;
    m_to = -1;
    for (const Mp4Track &t : m_tracks)
        for (std::size_t i = 0; i < t.table.samples.size(); ++i)
            if (t.kept[i]) {
                m_from = std::min(m_from, t.table.samples[i].offset);
                m_to = std::max<std::int64_t>(m_to, t.table.samples[i].offset + t.table.samples[i].size);
            }
    return m_to > m_from ? S_OK : S_FALSE;
}

namespace {

// Sets a header's duration field: at `v0` bytes into the payload for version 0 (32 bits), `v1` for
// version 1 (64 bits). False when version 0 can't hold it.
bool setDuration(Bytes &box, std::int64_t header, std::int64_t v0, std::int64_t v1, std::int64_t duration)
{
    if (static_cast<std::int64_t>(box.size()) < header + 4)
        return false;
    const int version = box[static_cast<std::size_t>(header)];
    if (static_cast<std::int64_t>(box.size()) < header + (version == 1 ? v1 + 8 : v0 + 4))
        return false;
    if (version == 1) {
        setU64(box.data() + header + v1, static_cast<std::uint64_t>(duration));
        return true;
    }
    if (duration > std::int64_t(UINT32_MAX))
        return false;
    setU32(box.data() + header + v0, static_cast<std::uint32_t>(duration));
    return true;
}

Bytes boxBytes(const Bytes &from, const Box &b)
{
    return Bytes(from.begin() + b.at, from.begin() + b.at + b.size);
}

} // namespace

HRESULT Mp4CutRun::buildTrack(const Mp4Track &t, const Box &trak, std::int64_t shift, bool wide, Bytes &out,
                              std::int64_t &trackDuration) const
{
    const std::uint8_t *d = m_moov.data();
    const std::vector<Sample> &samples = t.table.samples;
    // The kept span: the media times of the first kept sample's decode and of the end of the
    // latest kept composition, and the reader's time (media time base) the output's first sample
    // must get. The packet copy moves every stream by the video's key frame.
    std::int64_t firstDts = -1, mediaDuration = 0, presentedEnd = INT64_MIN, firstPts = 0;
    const std::vector<std::uint32_t> durations = keptDurations(t.table, t.kept);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (!t.kept[i])
            continue;
        const Sample &s = samples[i];
        if (firstDts < 0) {
            firstDts = s.dts;
            firstPts = s.dts + s.ctsShift;
        }
        mediaDuration += durations[i];
        presentedEnd = std::max(presentedEnd, s.dts + s.ctsShift + s.duration);
    }
    const AVRational tb = m_in->context()->streams[t.stream]->time_base;
    const std::int64_t origin100 = platform::avToUnits(m_origin, videoBase());
    Bytes edits;
    trackDuration = 0;
    if (firstDts >= 0) {
        // The first kept sample's time in the output, as the packet copy writes it, and where the
        // edit must begin in the output's media time (whose decode times start at 0).
        const std::int64_t readerPts = firstPts + t.ptsShift;
        const std::int64_t outputPts = platform::unitsToAv(platform::avToUnits(readerPts, tb) - origin100, tb,
                                                           AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        const std::int64_t mediaStart = (firstPts - firstDts) - outputPts;
        const std::int64_t mediaEnd = presentedEnd - firstDts;
        auto toMovie = [&](std::int64_t media) { return av_rescale(media, m_movieScale, t.mediaScale); };
        struct Edit
        {
            std::int64_t duration, mediaTime;
        };
        std::vector<Edit> list;
        if (mediaStart < 0) {
            list.push_back({toMovie(-mediaStart), -1});
            list.push_back({toMovie(mediaEnd), 0});
        } else {
            list.push_back({toMovie(mediaEnd - mediaStart), mediaStart});
        }
        const bool v1 = std::any_of(list.begin(), list.end(), [](const Edit &e) {
            return e.duration > std::int64_t(UINT32_MAX) || e.mediaTime > INT32_MAX;
        });
        Bytes p;
        putU32(p, static_cast<std::uint32_t>(list.size()));
        for (const Edit &e : list) {
            trackDuration += e.duration;
            if (v1) {
                putU64(p, static_cast<std::uint64_t>(e.duration));
                putU64(p, static_cast<std::uint64_t>(e.mediaTime));
            } else {
                putU32(p, static_cast<std::uint32_t>(e.duration));
                putU32(p, static_cast<std::uint32_t>(e.mediaTime));
            }
            putU32(p, 0x10000);
        }
        Bytes elst;
        putFullBox(elst, fourCc("elst"), v1 ? 1 : 0, 0, p);
        putBox(edits, fourCc("edts"), elst);
    }

    Bytes payload;
    bool ok = true;
    ok = forBoxes(d, trak.payload(), trak.at + trak.size, [&](const Box &c) {
        if (c.type == fourCc("edts"))
            return true;
        Bytes box = boxBytes(m_moov, c);
        if (c.type == fourCc("tkhd")) {
            if (!setDuration(box, c.header, 20, 28, trackDuration))
                return false;
            payload.insert(payload.end(), box.begin(), box.end());
            payload.insert(payload.end(), edits.begin(), edits.end());
            return true;
        }
        if (c.type != fourCc("mdia")) {
            payload.insert(payload.end(), box.begin(), box.end());
            return true;
        }
        Bytes mdia;
        const bool walked = forBoxes(d, c.payload(), c.at + c.size, [&](const Box &m) {
            Bytes child = boxBytes(m_moov, m);
            if (m.type == fourCc("mdhd")) {
                if (!setDuration(child, m.header, 16, 24, mediaDuration))
                    return false;
            } else if (m.type == fourCc("minf")) {
                Bytes minf;
                forBoxes(d, m.payload(), m.at + m.size, [&](const Box &s) {
                    if (s.type == fourCc("stbl"))
                        writeSampleTable(t.table, t.kept, shift, wide, minf);
                    else
                        minf.insert(minf.end(), d + s.at, d + s.at + s.size);
                    return true;
                });
                child.clear();
                putBox(child, fourCc("minf"), minf);
            }
            mdia.insert(mdia.end(), child.begin(), child.end());
            return true;
        });
        if (!walked)
            return false;
        Bytes box2;
        putBox(box2, fourCc("mdia"), mdia);
        payload.insert(payload.end(), box2.begin(), box2.end());
        return true;
    });
    if (!ok)
        return S_FALSE;
    putBox(out, fourCc("trak"), payload);
    return S_OK;
}

HRESULT Mp4CutRun::buildMovie(std::int64_t shift, bool wide, Bytes &out) const
{
    const std::uint8_t *d = m_moov.data();
    Box moov;
    if (!readBox(d, 0, static_cast<std::int64_t>(m_moov.size()), moov))
        return S_FALSE;
    // The movie lasts as its longest track.
    std::int64_t movieDuration = 0;
    Bytes tracks;
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        Bytes trak;
        std::int64_t duration = 0;
        const HRESULT hr = buildTrack(m_tracks[i], m_trakBoxes[i], shift, wide, trak, duration);
        if (hr != S_OK)
            return hr;
        movieDuration = std::max(movieDuration, duration);
        tracks.insert(tracks.end(), trak.begin(), trak.end());
    }
    Bytes payload;
    bool tracksPlaced = false;
    const bool ok = forBoxes(d, moov.payload(), moov.at + moov.size, [&](const Box &b) {
        if (b.type == fourCc("trak")) {
            if (!tracksPlaced)
                payload.insert(payload.end(), tracks.begin(), tracks.end());
            tracksPlaced = true;
            return true;
        }
        Bytes box = boxBytes(m_moov, b);
        if (b.type == fourCc("mvhd") && !setDuration(box, b.header, 16, 24, movieDuration))
            return false;
        payload.insert(payload.end(), box.begin(), box.end());
        return true;
    });
    // Each box within is smaller than the movie's: none of their 32-bit sizes wrapped either.
    if (!ok || payload.size() + 8 > UINT32_MAX)
        return S_FALSE;
    putBox(out, fourCc("moov"), payload);
    return S_OK;
}

HRESULT Mp4CutRun::checkWritten()
{
    const std::int64_t origin = platform::avToUnits(m_origin, videoBase());
    return checkByteCutWritten(
        *m_in, *m_request, m_fileStart, m_wanted, origin, m_videoEnd, m_context,
        [&](int stream, Kind, std::int64_t &to) {
            const Mp4Track &t = m_tracks[static_cast<std::size_t>(stream)];
            const AVRational base = m_in->context()->streams[stream]->time_base;
            std::int64_t first = INT64_MAX, last = INT64_MIN;
            for (std::size_t i = 0; i < t.table.samples.size(); ++i)
                if (t.kept[i]) {
                    const Sample &s = t.table.samples[i];
                    first = std::min(first, s.dts + s.ctsShift);
                    last = std::max<std::int64_t>(last, s.dts + s.ctsShift + s.duration);
                }
            // The tables tell where the stream's data ends, which the reads may not have met.
            std::int64_t tableEnd = INT64_MIN;
            for (const Sample &s : t.table.samples)
                tableEnd = std::max<std::int64_t>(tableEnd, s.dts + s.ctsShift + s.duration + t.ptsShift);
            to = std::min(to, platform::avToUnits(tableEnd, base));
            return last > first ? platform::avToUnits(last - first, base) : 0;
        },
        *m_errorText);
}

bool Mp4CutRun::guessMiddle(Layout &l) const
{
    // The tables' own times (100-ns), which the reader's differ from by an edit of a few frames
    // at most: the margins below are seconds.
    const Mp4Track *video = nullptr;
    for (const Mp4Track &t : m_tracks)
        if (t.video)
            video = video ? nullptr : &t;
    if (!video || !video->table.hasSync)
        return false;
    auto timeOf = [](const Mp4Track &t, std::size_t i) {
        const Sample &s = t.table.samples[i];
        return rescale(s.dts + s.ctsShift, kSecond, t.mediaScale, AV_ROUND_NEAR_INF);
    };
    const std::vector<Sample> &pictures = video->table.samples;
    if (pictures.empty())
        return false;
    // Tables whose times do not fit in 100-ns units (a damaged time scale or duration) give no
    // guess: the times below are compared and moved by seconds. The scaling keeps their order, so
    // each track's earliest and latest tell.
    for (const Mp4Track &t : m_tracks) {
        std::int64_t earliest = INT64_MAX, latest = INT64_MIN;
        for (const Sample &s : t.table.samples) {
            earliest = std::min(earliest, s.dts + s.ctsShift);
            latest = std::max(latest, s.dts + s.ctsShift);
        }
        for (const std::int64_t at : {earliest, latest})
            if (!t.table.samples.empty() && rescale(at, kSecond, t.mediaScale, AV_ROUND_NEAR_INF) == INT64_MIN)
                return false;
    }
    const std::int64_t last = timeOf(*video, pictures.size() - 1);
    const std::int64_t stop = m_request->stop == kEnd ? last : m_request->stop;
    if (stop - m_request->start < kGuessedCut)
        return false;
    // The latest key frame at or before the start, where the cut normally begins: what it keeps
    // lies after every sample from a little before it (the sound's frame that overlaps it).
    std::int64_t key = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        if (pictures[i].sync && timeOf(*video, i) <= m_request->start)
            key = std::max(key, timeOf(*video, i));
    const std::int64_t low = key - kSecond / 4;
    std::int64_t lowest = INT64_MAX;
    for (const Mp4Track &t : m_tracks)
        for (std::size_t i = 0; i < t.table.samples.size(); ++i)
            if (timeOf(t, i) >= low)
                lowest = std::min(lowest, t.table.samples[i].offset);
    // The pictures surely kept, well inside the range: the copy ends with the latest in the file.
    std::int64_t to = -1;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const std::int64_t time = timeOf(*video, i);
        if (time >= m_request->start + kSecond && time <= stop - 2 * kSecond)
            to = std::max<std::int64_t>(to, pictures[i].offset + pictures[i].size);
    }
    if (lowest == INT64_MAX || to < 0)
        return false;
    // Room for the movie header as it may grow (an edit list for each track).
    auto shiftFor = [&](std::int64_t room) {
        return -((lowest - room) >= 0 ? (lowest - room) / kPage : -((room - lowest + kPage - 1) / kPage)) * kPage;
    };
    const auto room = static_cast<std::int64_t>(m_ftyp.size() + m_moov.size() + 128 * m_tracks.size()) + 64;
    l.shift = shiftFor(room);
    l.large = m_source.size() + l.shift > std::int64_t(UINT32_MAX);
    if (l.large || wideOffsets()) {
        // 64-bit offsets take 4 more bytes a chunk (at most one per run of samples that follow each
        // other in the file), a large media data header 8 more.
        std::int64_t chunks = 0;
        for (const Mp4Track &t : m_tracks)
            for (std::size_t i = 0; i < t.table.samples.size(); ++i) {
                const std::vector<Sample> &s = t.table.samples;
                if (i == 0 || s[i].offset != s[i - 1].offset + s[i - 1].size || s[i].description != s[i - 1].description)
                    ++chunks;
            }
        l.shift = shiftFor(room + 8 + 4 * chunks);
        l.large = m_source.size() + l.shift > std::int64_t(UINT32_MAX);
    }
    l.guessFrom = (lowest + kPage - 1) / kPage * kPage;
    l.guessTo = to;
    return l.guessTo - l.guessFrom >= kPage;
}

HRESULT Mp4CutRun::layHead(Layout &l, bool guessed)
{
    // ftyp, moov, free space, the media data's header, then its body: source offsets move by
    // `shift`. A guessed layout keeps the shift of the copy begun, else the body keeps its place
    // in a page, so that the kernel copies whole pages.
    Bytes movie;
    HRESULT hr = buildMovie(0, wideOffsets(), movie);
    if (hr != S_OK)
        return hr;
    // The output's end bounds every offset in it; a guessed layout has it already, and keeps the
    // widths its copy was placed by (from a bound on that end).
    const std::int64_t end = guessed ? m_to + l.shift
                                     : static_cast<std::int64_t>(m_ftyp.size() + movie.size()) + 16 + kPage + m_to - m_from;
    const bool large = guessed ? l.large : end > std::int64_t(UINT32_MAX);
    if (!large && end > std::int64_t(UINT32_MAX))
        return S_FALSE;
    const std::int64_t mdatHeader = large ? 16 : 8;
    const bool wide = wideOffsets() || large;
    if (wide != wideOffsets()) {
        movie.clear();
        hr = buildMovie(0, true, movie);
        if (hr != S_OK)
            return hr;
    }
    const auto before = static_cast<std::int64_t>(m_ftyp.size() + movie.size()) + mdatHeader;
    std::int64_t pad = 0;
    if (guessed) {
        if (m_context.faults() && m_context.faults()->spoiledGuess)
            return S_FALSE;
        // The body begins early enough for the head to fit before it, with free space of 0 or at
        // least 8 bytes; what else lies before it is the source's, unreferenced.
        l.bodyFrom = std::min(m_from, l.guessFrom);
        pad = l.bodyFrom + l.shift - before;
        if (pad < 0 || l.guessTo > m_to)
            return S_FALSE;
        const std::int64_t smaller = pad >= 8 ? pad - 8 : pad;
        const std::int64_t moved = std::min(smaller, l.bodyFrom);
        l.bodyFrom -= moved;
        pad -= moved;
        if (pad > 0 && pad < 8)
            return S_FALSE;
    } else {
        l.bodyFrom = m_from;
        pad = ((m_from - before) % kPage + kPage) % kPage;
        if (pad > 0 && pad < 8)
            pad += kPage;
        l.shift = before + pad - m_from;
    }
    movie.clear();
    hr = buildMovie(l.shift, wide, movie);
    if (hr != S_OK)
        return hr;
    l.head = m_ftyp;
    l.head.insert(l.head.end(), movie.begin(), movie.end());
    if (pad > 0) {
        putU32(l.head, static_cast<std::uint32_t>(pad));
        putU32(l.head, fourCc("free"));
        l.head.resize(l.head.size() + static_cast<std::size_t>(pad - 8), 0);
    }
    const std::int64_t length = m_to - l.bodyFrom;
    if (mdatHeader == 16) {
        putU32(l.head, 1);
        putU32(l.head, fourCc("mdat"));
        putU64(l.head, static_cast<std::uint64_t>(length + 16));
    } else {
        putU32(l.head, static_cast<std::uint32_t>(length + 8));
        putU32(l.head, fourCc("mdat"));
    }
    // The head goes out in one write, whose length is an int.
    if (l.head.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return S_FALSE;
    return static_cast<std::int64_t>(l.head.size()) == l.bodyFrom + l.shift ? S_OK : E_UNEXPECTED;
}

HRESULT Mp4CutRun::begin()
{
    HRESULT hr = readBoxes();
    if (hr == S_OK)
        hr = readTracks();
    if (hr != S_OK)
        return hr;
    hr = m_output.openFile(m_request->output, m_request->measureOnly, *m_errorText);
    if (FAILED(hr))
        return hr;
    // A long cut's middle is copied from a guess, from the tables alone, while the streams are
    // opened and the cut planned.
    if (guessMiddle(m_layout)) {
        hr = m_copy.start(m_layout.guessFrom, m_layout.guessTo, m_layout.guessFrom + m_layout.shift);
        if (FAILED(hr))
            return hr;
    }
    m_begun = true;
    return S_OK;
}

bool Mp4CutRun::begunFor(const ByteCutRequest &request, const RunContext &context) const
{
    return &context == &m_context && request.source == m_request->source &&
           request.output == m_request->output && request.start == m_request->start &&
           request.stop == m_request->stop && request.measureOnly == m_request->measureOnly &&
           request.acceptShort == m_request->acceptShort;
}

HRESULT Mp4CutRun::run(const std::function<void(int)> &progress)
{
    HRESULT hr = m_begun ? S_OK : begin();
    if (hr != S_OK)
        return hr;
    hr = m_output.openIo();
    if (FAILED(hr))
        return hr;
    Layout &layout = m_layout;
    OutputFile &output = m_output;
    MiddleCopy &copy = m_copy;
    hr = m_request->open(m_in, m_video);
    if (hr == S_OK)
        hr = matchStreams();
    if (hr == S_OK)
        hr = choose();
    if (hr != S_OK)
        return hr;
    bool guessed = copy.running();
    hr = guessed ? layHead(layout, true) : S_FALSE;
    if (FAILED(hr))
        return hr;
    if (hr == S_FALSE) {
        // No guess, or one that does not fit the plan: the middle is copied once the head is written.
        if (guessed) {
            copy.finish(true);
            hr = output.truncate(0);
            if (FAILED(hr))
                return hr;
        }
        guessed = false;
        hr = layHead(layout, false);
        // A head this copy can't write (a duration past a 32-bit field, say) is the packet copy's:
        // the temporary file goes with `output`.
        if (hr != S_OK)
            return hr;
    }
    avio_write(output.io(), layout.head.data(), static_cast<int>(layout.head.size()));
    // The body's bytes before the guessed copy follow the head.
    const std::int64_t copyFrom = guessed ? layout.guessFrom : layout.bodyFrom;
    if (copyFrom > layout.bodyFrom) {
        hr = m_source.appendTo(output, layout.bodyFrom, copyFrom - layout.bodyFrom, *m_errorText);
        if (FAILED(hr))
            return hr;
    }
    const std::int64_t bodyAt = copyFrom + layout.shift;
    if (output.bytes() != bodyAt)
        return E_UNEXPECTED;
    if (guessed)
        copy.setEnd(m_to);
    else
        hr = copy.start(copyFrom, m_to, bodyAt, true);
    if (FAILED(hr))
        return hr;
    const std::int64_t body = m_to - copyFrom;
    for (bool done = false; !done;) {
        const std::int64_t copied = copy.wait(done);
        m_context.setOutputSize(bodyAt + copied);
        if (progress)
            progress(static_cast<int>(std::min(copied, body) * 99 / std::max<std::int64_t>(1, body)));
        if (!done && m_context.stopRequested())
            return E_ABORT;
    }
    hr = copy.finish(false);
    if (FAILED(hr)) {
        const QString failure = output.failureText();
        if (hr == HRESULT_FROM_WIN32(ERROR_HANDLE_EOF))
            *m_errorText = m_source.shrankText();
        else if (!failure.isEmpty())
            *m_errorText = failure;
        else
            *m_errorText = QStringLiteral("Can't copy \"%1\" to \"%2\"").arg(m_request->source, m_request->output);
        return hr;
    }
    output.advance(body);
    if (m_context.stopRequested())
        return E_ABORT;
    hr = checkWritten();
    if (FAILED(hr))
        return hr;
    return commitByteCopy(output, m_context, progress, *m_errorText);
}

} // namespace

class Mp4CutBegun
{
public:
    Mp4CutBegun(const ByteCutRequest &request, RunContext &context) : run(request, context) {}
    Mp4CutRun run;
    // What its beginning answered: the cut's answer unless S_OK.
    HRESULT begun = S_OK;
};

void Mp4CutBegunDelete::operator()(Mp4CutBegun *begun) const
{
    delete begun;
}

BegunMp4Cut beginMp4Cut(const ByteCutRequest &request, RunContext &context)
{
    if (const FaultPlan *faults = context.faults(); faults && !faults->mp4Cut)
        return {};
    BegunMp4Cut cut(new Mp4CutBegun(request, context));
    cut->begun = cut->run.begin();
    if (cut->begun != S_OK)
        cut->run.abandon();
    return cut;
}

HRESULT cutMp4(const ByteCutRequest &request, RunContext &context, const std::function<void(int)> &progress,
               ByteCutResult &result, QString &errorText, BegunMp4Cut begun)
{
    const FaultPlan *faults = context.faults();
    if (!begun || !begun->run.begunFor(request, context)) {
        begun.reset();
        if (faults && !faults->mp4Cut)
            return S_FALSE;
        return runByteCut<Mp4CutRun>(request, context, progress, result, errorText,
                                     faults ? &faults->mp4Cuts : nullptr);
    }
    begun->run.takeUp(request, errorText);
    if (begun->begun != S_OK)
        return begun->begun;
    const HRESULT hr = begun->run.run(progress);
    if (hr != S_OK)
        return hr;
    result = begun->run.result();
    if (faults)
        ++faults->mp4Cuts;
    return S_OK;
}

} // namespace editengine
