#include "components/editengine/SmartCut.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/SeamCheck.h"
#include "components/editengine/SmartComponents.h"
#include "components/editengine/SmartCutBitstream.h"
#include "components/editengine/SmartCutInternal.h"
#include "components/editengine/StreamCopy.h"
#include "platform/av/AvPointers.h"

#include "core/FileNameUtils.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <new>
#include <thread>
#include <limits>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/opt.h>
}

namespace editengine {

using namespace smartcut;

namespace {

constexpr std::int64_t kEnd = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSecond = 10'000'000;
// Copied pictures decoded after each stretch of pictures encoded again.
constexpr int kCopiedChecked = 3;

// Test hooks: the fragment (by its place in its output) whose head fails, and the one whose head
// leaves the B-frames after its first copied key frame to the copy; -1 for none.
std::atomic<int> g_headFailure{-1};
std::atomic<int> g_wrongReference{-1};

std::int64_t to100ns(std::int64_t ts, AVRational tb)
{
    return ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(ts, tb, kTime100ns);
}

// Copies kept by the cut itself; a failure to allocate one ends the cut (the engine reports it)
// instead of leaving a hole that a null packet or picture would make.
PacketPtr clonePacket(const AVPacket *p)
{
    PacketPtr copy(av_packet_clone(p));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

std::int32_t effectiveAccuracy(const KVN_TimeLineTrack &track, const KVN_TimeLineClip &clip)
{
    if (clip.accuracy == timeline::Accuracy::Gop || clip.accuracy == timeline::Accuracy::Frame)
        return clip.accuracy;
    return track.accuracy;
}

// The video stream a frame-accurate cut works on, or -1 when the file does not qualify.
int smartVideoStream(const InputFile &in)
{
    const AVFormatContext *ctx = in.context();
    const QByteArray format(ctx->iformat ? ctx->iformat->name : "");
    if (format != "avi" && format != "asf")
        return -1;
    const std::vector<int> videos = in.streamsOf(Kind::Video);
    if (videos.empty())
        return -1;
    const AVCodecParameters *par = ctx->streams[videos.front()]->codecpar;
    const std::int32_t byTag = par->codec_tag ? smartCodecIdForFourCC(par->codec_tag) : 0;
    const std::int32_t codec = byTag ? byTag : par->codec_id;
    if (codec != par->codec_id || (par->video_delay > 0 && codec != AV_CODEC_ID_MPEG4))
        return -1;
    const bool avi = format == "avi";
    const bool fits = avi ? (codec == AV_CODEC_ID_MPEG4 || codec == AV_CODEC_ID_MSMPEG4V2 ||
                             codec == AV_CODEC_ID_MSMPEG4V3 || codec == AV_CODEC_ID_H263)
                          : (codec == AV_CODEC_ID_WMV1 || codec == AV_CODEC_ID_WMV2);
    if (!fits || FAILED(checkSmartCapability(codec, par->width, par->height, {}, {}, nullptr, nullptr)))
        return -1;
    return videos.front();
}

bool groupQualifies(const KVN_TimeLineGroup &group, OpenedSources *opened)
{
    if (group.tracks.empty() || group.tracks.front().clips.empty())
        return false;
    for (const KVN_TimeLineTask &task : group.tasks)
        if (task.type != timeline::TaskType::Trimming)
            return false;
    const KVN_TimeLineTrack &track = group.tracks.front();
    for (const KVN_TimeLineClip &clip : track.clips) {
        if (effectiveAccuracy(track, clip) != timeline::Accuracy::Frame || clip.src.isEmpty() ||
            clip.timeFormat == timeline::TimeUnit::Position ||
            ((clip.flags | track.flags) & timeline::TrackFlag::AudioSilence))
            return false;
        auto in = std::make_unique<InputFile>();
        QString errorText;
        if (FAILED(in->open(clip.src, errorText)) || smartVideoStream(*in) < 0)
            return false;
        const QByteArray format(in->context()->iformat->name);
        if (!(group.out_type == timeline::OutType::None ||
              (group.out_type == timeline::OutType::Avi && format == "avi") ||
              (group.out_type == timeline::OutType::Asf && format == "asf")))
            return false;
        if (opened)
            opened->push_back(std::move(in));
    }
    return true;
}

// How pictures encoded again are made.
struct EncoderOptions
{
    QString name;
    std::int64_t bitRate = 0;
    VolOptions vol;
    // The stream has B-frames: the pictures are coded as if they could have them too (a decoder
    // keeps one reorder delay across the seam) though only I and P pictures are made.
    bool reordered = false;
    bool intraOnly = false;
    int threads = 0;   // slice threads, 0 as many as there are cores
    int quantizer = 0; // a fixed quantiser, 0 for the rate
};

// Encodes the pictures before the first copied key frame so that they fit the stream's header.
class HeadEncoder
{
public:
    HRESULT open(const AVStream *st, const AVFrame *first, const EncoderOptions &options, QString &errorText)
    {
        const VolOptions &vol = options.vol;
        const bool reordered = options.reordered;
        const AVCodec *codec = avcodec_find_encoder_by_name(options.name.toLatin1().constData());
        m_ctx.reset(avcodec_alloc_context3(codec));
        if (!codec || !m_ctx) {
            errorText = QStringLiteral("No encoder for frame-accurate cutting of this video");
            return capability::kNoEncoder;
        }
        const AVCodecParameters *par = st->codecpar;
        m_ctx->width = par->width;
        m_ctx->height = par->height;
        m_ctx->pix_fmt = static_cast<AVPixelFormat>(first->format);
        m_ctx->sample_aspect_ratio = first->sample_aspect_ratio;
        m_ctx->time_base = st->time_base;
        m_ctx->framerate = st->avg_frame_rate;
        m_ctx->codec_tag = par->codec_tag;
        // MPEG-4 Part 2 predicts from the first picture; the older codecs drift between their
        // encoder and decoder over predicted pictures, so their few pictures are all intra coded.
        m_ctx->gop_size = par->codec_id == AV_CODEC_ID_MPEG4 && !options.intraOnly ? 600 : 1;
        m_ctx->max_b_frames = reordered ? 2 : 0;
        m_reordered = reordered;
        m_ctx->bit_rate = std::max<std::int64_t>(options.bitRate, 100'000);
        m_ctx->qmin = 1;
        m_ctx->qmax = 3; // the replaced pictures keep the copied ones' quality
        if (options.quantizer > 0) {
            m_ctx->flags |= AV_CODEC_FLAG_QSCALE;
            m_ctx->qmin = m_ctx->qmax = options.quantizer;
            m_quality = options.quantizer * FF_QP2LAMBDA;
        }
        if (vol.found) {
            m_ctx->time_base = AVRational{1, vol.timeResolution};
            if (vol.quarterPel)
                m_ctx->flags |= AV_CODEC_FLAG_QPEL;
            if (vol.interlaced)
                m_ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
            if (vol.mpegQuant)
                av_opt_set_int(m_ctx->priv_data, "mpeg_quant", 1, 0);
        }
        // Slices in parallel (0: as many as there are cores); decoders of these formats read them
        // as any other picture.
        m_ctx->thread_count = options.threads;
        m_ctx->thread_type = FF_THREAD_SLICE;
        m_timeBase = m_ctx->time_base;
        const int r = avcodec_open2(m_ctx.get(), codec, nullptr);
        if (r < 0) {
            errorText = QStringLiteral("Can't encode the fragment's first pictures (%1)").arg(avErrorText(r));
            return hresultFromAv(r);
        }
        if (par->codec_id == AV_CODEC_ID_WMV2 && !sameWmv2Options(par, m_ctx.get())) {
            errorText = QStringLiteral("The WMV2 stream uses options its pictures cannot be encoded with");
            return capability::kNoEncoder;
        }
        return S_OK;
    }

    // A frame (null drains); each packet goes to `sink` in the encoder's time base, in display order.
    template <typename Sink>
    HRESULT encode(AVFrame *frame, const AVStream *st, QString &errorText, Sink &&sink)
    {
        if (frame) {
            frame->pict_type = m_reordered ? AV_PICTURE_TYPE_P : AV_PICTURE_TYPE_NONE;
            frame->quality = m_quality;
            frame->pts = av_rescale_q(frame->pts, st->time_base, m_timeBase);
        }
        int r = avcodec_send_frame(m_ctx.get(), frame);
        if (r < 0 && r != AVERROR_EOF) {
            errorText = QStringLiteral("Can't encode the fragment's first pictures (%1)").arg(avErrorText(r));
            return hresultFromAv(r);
        }
        PacketPtr packet(av_packet_alloc());
        if (!packet)
            return E_OUTOFMEMORY;
        for (;;) {
            r = avcodec_receive_packet(m_ctx.get(), packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return S_OK;
            if (r < 0)
                return hresultFromAv(r);
            packet->dts = packet->pts;
            const HRESULT hr = sink(packet.get());
            av_packet_unref(packet.get());
            if (FAILED(hr))
                return hr;
        }
    }

private:
    CodecPtr m_ctx;
    AVRational m_timeBase{1, 1};
    bool m_reordered = false;
    int m_quality = 0;

public:
    AVRational timeBase() const { return m_timeBase; }
};

// The bit rate of the group of pictures around `from` (stream time base), from the container's
// index: the bytes from the key frame at or before it to the next key frame after it. The
// stream's or file's rate when the index tells nothing.
std::int64_t indexedBitRate(const AVFormatContext *ctx, AVStream *st, std::int64_t from)
{
    const int first = av_index_search_timestamp(st, from, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry *key = first >= 0 ? avformat_index_get_entry(st, first) : nullptr;
    std::int64_t bytes = 0;
    for (int i = first; key; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(st, i);
        if (!e || (i > first && (e->flags & AVINDEX_KEYFRAME) && e->timestamp > from)) {
            const std::int64_t span = to100ns((e ? e->timestamp : from) - key->timestamp, st->time_base);
            if (bytes > 0 && span > 0)
                return bytes * 8 * kSecond / span;
            break;
        }
        bytes += e->size;
    }
    return st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : ctx->bit_rate;
}

constexpr int kRoomMarkSize = 20;

// MPEG-4 Part 2 in AVI: the head's pictures take the places of packets of a size fixed before they
// are encoded ("room"), so the copy need not wait for them. Each picture is intra coded to fit and
// stuffed to the size; once the file is complete the room is found by its marks and overwritten.
// The size: twice the largest of the key frame before the start and the pictures replaced, by the
// container's index. 0 (no room) when the index does not list the pictures from `from` (stream
// time base) to the key frame at index entry `next`; else `places` holds their times.
int roomForHead(AVStream *vs, int keySize, std::int64_t from, int next, std::vector<std::int64_t> &places)
{
    places.clear();
    int largest = keySize;
    std::int64_t last = AV_NOPTS_VALUE;
    for (int i = av_index_search_timestamp(vs, from, AVSEEK_FLAG_ANY); i >= 0 && i < next; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(vs, i);
        if (!e || e->size <= 0 || (last != AV_NOPTS_VALUE && e->timestamp <= last)) {
            places.clear();
            return 0;
        }
        last = e->timestamp;
        places.push_back(e->timestamp);
        largest = std::max(largest, e->size);
    }
    if (places.empty() || largest > (1 << 24) || largest * 2 < kRoomMarkSize)
        return 0;
    return (largest * 2 + 1) & ~1;
}

// The mark at the start of a room's packet: four zero bytes, which no encoded picture starts with,
// a token drawn for each output, so that no copied chunk can carry the same, the room and the
// picture.
void writeRoomMark(std::uint8_t *data, std::uint64_t token, std::uint32_t room, std::uint32_t picture)
{
    std::fill(data, data + 4, std::uint8_t{0});
    for (int i = 0; i < 8; ++i)
        data[4 + i] = static_cast<std::uint8_t>(token >> (8 * i));
    for (int i = 0; i < 4; ++i) {
        data[12 + i] = static_cast<std::uint8_t>(room >> (8 * i));
        data[16 + i] = static_cast<std::uint8_t>(picture >> (8 * i));
    }
}

// How many pictures each encoder of a head takes, so that every core has some: the head runs from
// `start` (100-ns) to the next key frame by the index, a second's worth without it.
int headRunLength(AVStream *vs, std::int64_t start, std::int64_t frameDuration)
{
    const int next = av_index_search_timestamp(vs, av_rescale_q_rnd(start, kTime100ns, vs->time_base, AV_ROUND_UP), 0);
    const AVIndexEntry *nextKey = next >= 0 ? avformat_index_get_entry(vs, next) : nullptr;
    const std::int64_t span = nextKey ? to100ns(nextKey->timestamp, vs->time_base) - start : kSecond;
    const int expected = static_cast<int>(std::clamp<std::int64_t>(span / frameDuration + 1, 1, 1000));
    const int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    return std::max(2, (expected + cores - 1) / cores);
}

// Decodes a head's group of pictures and encodes the pictures from the start on, on threads of
// its own, while the caller reads on: one decoder with frame threads, and the pictures in runs
// that each start with an intra picture, each run encoded by an encoder and thread of its own.
class HeadPipeline
{
public:
    HeadPipeline() = default;
    ~HeadPipeline() { abandon(); }
    HeadPipeline(const HeadPipeline &) = delete;
    HeadPipeline &operator=(const HeadPipeline &) = delete;

    // Pictures shown in [from, until) (100-ns) are encoded, `runLength` to an encoder. With a
    // `budget`, each picture is intra coded with the finest quantiser that fits it and stuffed to
    // exactly that many bytes, by `runLength` encoders that each take the next picture.
    HRESULT start(const AVStream *st, std::int64_t from, std::int64_t until, int runLength, EncoderOptions options,
                  int budget, QString &errorText)
    {
        m_st = st;
        m_from = from;
        m_until = until;
        m_runLength = std::max(1, runLength);
        m_pool.workers.reserve(static_cast<std::size_t>(m_runLength));
        m_options = std::move(options);
        m_options.threads = 1; // the runs are the threads
        m_budget = budget;
        const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
        m_decoder.reset(avcodec_alloc_context3(codec));
        if (!codec || !m_decoder)
            return capability::kNoDecoder;
        int r = avcodec_parameters_to_context(m_decoder.get(), st->codecpar);
        if (r >= 0) {
            m_decoder->pkt_timebase = st->time_base;
            // Frame threads beside the encoders' threads.
            m_decoder->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
            m_decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
            r = avcodec_open2(m_decoder.get(), codec, nullptr);
        }
        if (r < 0) {
            errorText = QStringLiteral("Can't decode the video (%1)").arg(avErrorText(r));
            return hresultFromAv(r);
        }
        m_thread = std::thread([this] { decodeAll(); });
        return S_OK;
    }
    void push(const AVPacket *p)
    {
        PacketPtr copy(av_packet_clone(p));
        if (!copy) {
            m_outOfMemory = true;
            return;
        }
        std::lock_guard lock(m_lock);
        m_queue.push_back(std::move(copy));
        m_wake.notify_all();
    }
    // No packets after these.
    void finish()
    {
        std::lock_guard lock(m_lock);
        m_finished = true;
        m_wake.notify_all();
    }
    // Pictures shown from `until` (100-ns) on are left out after all.
    void limit(std::int64_t until) { m_until = std::min(m_until.load(), until); }
    // A copy of the first picture encoded into its room, once there is one (null before).
    PacketPtr first()
    {
        std::lock_guard lock(m_pool.lock);
        return PacketPtr(!m_pool.packets.empty() && m_pool.packets.front()
                             ? av_packet_clone(m_pool.packets.front().get())
                             : nullptr);
    }
    // Waits for the encoded packets, in display order, with their time base.
    HRESULT wait(std::vector<PacketPtr> &packets, AVRational &timeBase, QString &errorText)
    {
        finish();
        if (m_thread.joinable())
            m_thread.join();
        HRESULT hr = m_outOfMemory ? E_OUTOFMEMORY : m_failed;
        if (m_budget > 0) {
            if (SUCCEEDED(hr) && FAILED(m_pool.hr)) {
                hr = m_pool.hr;
                errorText = m_pool.errorText;
            }
            timeBase = m_pool.timeBase;
            for (PacketPtr &p : m_pool.packets) {
                if (!p && SUCCEEDED(hr))
                    hr = E_FAIL;
                packets.push_back(std::move(p));
            }
            return hr;
        }
        for (Run &run : m_runs) {
            if (SUCCEEDED(hr) && FAILED(run.hr)) {
                hr = run.hr;
                errorText = run.errorText;
            }
            timeBase = run.timeBase;
            for (PacketPtr &p : run.packets)
                packets.push_back(std::move(p));
        }
        return hr;
    }

private:
    struct Run
    {
        std::mutex lock;
        std::condition_variable wake;
        std::deque<FramePtr> frames;
        bool closed = false;
        std::thread thread;
        std::vector<PacketPtr> packets;
        AVRational timeBase{1, 1};
        HRESULT hr = S_OK;
        QString errorText;
    };
    // The encoders of pictures kept in rooms, each taking the next picture.
    struct Pool
    {
        std::mutex lock;
        std::condition_variable wake;
        std::deque<std::pair<std::size_t, FramePtr>> frames;
        bool closed = false;
        std::vector<std::thread> workers;
        std::vector<PacketPtr> packets; // by picture
        AVRational timeBase{1, 1};
        HRESULT hr = S_OK;
        QString errorText;
    };

    // Left without waiting for its packets (a stop or a failure of the cut): the threads drop the
    // work still queued.
    void abandon()
    {
        m_abandoned = true;
        finish();
        if (m_thread.joinable())
            m_thread.join();
    }

    // The failure of an exception caught on one of the threads, which ends that thread's work.
    static HRESULT caughtFailure()
    {
        try {
            throw;
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    void decodeAll()
    {
        try {
            decodeQueue();
        } catch (...) {
            m_failed = caughtFailure();
        }
        {
            std::lock_guard lock(m_pool.lock);
            m_pool.closed = true;
            m_pool.wake.notify_all();
        }
        for (std::thread &worker : m_pool.workers)
            worker.join();
        for (Run &run : m_runs) {
            close(run);
            if (run.thread.joinable())
                run.thread.join();
        }
    }

    static void close(Run &run)
    {
        std::lock_guard lock(run.lock);
        run.closed = true;
        run.wake.notify_all();
    }

    void decodeQueue()
    {
        for (;;) {
            PacketPtr p;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [this] { return m_finished || !m_queue.empty(); });
                if (m_queue.empty())
                    break;
                p = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (!m_abandoned)
                receive(p.get());
        }
        if (!m_abandoned)
            receive(nullptr);
    }

    void receive(const AVPacket *p)
    {
        int r = avcodec_send_packet(m_decoder.get(), p);
        if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR_EOF) {
            m_failed = hresultFromAv(r);
            return;
        }
        FramePtr frame(av_frame_alloc());
        while (frame && (r = avcodec_receive_frame(m_decoder.get(), frame.get())) >= 0) {
            // A picture drained at the end may come without a time: the one after the last.
            std::int64_t shown = frame->best_effort_timestamp;
            if (shown == AV_NOPTS_VALUE && m_lastShown != AV_NOPTS_VALUE)
                shown = m_lastShown + 1;
            m_lastShown = shown;
            const std::int64_t t = to100ns(shown, m_st->time_base);
            if (shown != AV_NOPTS_VALUE && t >= m_from && t < m_until) {
                frame->pts = shown;
                hand(std::move(frame));
                frame.reset(av_frame_alloc());
            } else {
                av_frame_unref(frame.get());
            }
        }
        if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF)
            m_failed = hresultFromAv(r);
    }

    // The picture goes to its run, whose encoder starts with it when it is the run's first, or to
    // the encoders of rooms.
    void hand(FramePtr frame)
    {
        if (m_budget > 0) {
            std::lock_guard lock(m_pool.lock);
            if (m_pool.workers.empty())
                for (int i = 0; i < m_runLength; ++i)
                    m_pool.workers.emplace_back([this] {
                        try {
                            encodeRooms();
                        } catch (...) {
                            const HRESULT hr = caughtFailure();
                            std::lock_guard lock(m_pool.lock);
                            m_pool.hr = FAILED(m_pool.hr) ? m_pool.hr : hr;
                        }
                    });
            m_pool.frames.emplace_back(static_cast<std::size_t>(m_pictures++), std::move(frame));
            m_pool.packets.resize(static_cast<std::size_t>(m_pictures));
            m_pool.wake.notify_one();
            return;
        }
        if (m_pictures++ % m_runLength == 0) {
            // The run before has all its pictures: its encoder ends once it has coded them. No more
            // runs are at work than there are cores (a head longer than the index tells would
            // start a thread and an encoder for every few pictures): the oldest one is waited for.
            if (!m_runs.empty())
                close(m_runs.back());
            int working = 0;
            for (const Run &run : m_runs)
                working += run.thread.joinable() ? 1 : 0;
            for (Run &run : m_runs)
                if (working >= m_maxRuns && run.thread.joinable()) {
                    run.thread.join();
                    --working;
                }
            m_runs.emplace_back();
            Run &run = m_runs.back();
            run.thread = std::thread([this, &run] {
                try {
                    encodeRun(run);
                } catch (...) {
                    run.hr = caughtFailure();
                }
            });
        }
        Run &run = m_runs.back();
        std::lock_guard lock(run.lock);
        run.frames.push_back(std::move(frame));
        run.wake.notify_all();
    }

    void encodeRun(Run &run)
    {
        HeadEncoder encoder;
        bool opened = false;
        const auto keep = [&](AVPacket *p) {
            PacketPtr copy(av_packet_clone(p));
            if (!copy)
                return E_OUTOFMEMORY;
            run.packets.push_back(std::move(copy));
            return S_OK;
        };
        for (;;) {
            FramePtr frame;
            {
                std::unique_lock lock(run.lock);
                run.wake.wait(lock, [&] { return run.closed || !run.frames.empty(); });
                if (run.frames.empty())
                    break;
                frame = std::move(run.frames.front());
                run.frames.pop_front();
            }
            if (FAILED(run.hr) || m_abandoned)
                continue;
            if (!opened) {
                opened = true;
                run.hr = encoder.open(m_st, frame.get(), m_options, run.errorText);
                run.timeBase = encoder.timeBase();
            }
            if (SUCCEEDED(run.hr))
                run.hr = encoder.encode(frame.get(), m_st, run.errorText, keep);
        }
        if (opened && SUCCEEDED(run.hr) && !m_abandoned)
            run.hr = encoder.encode(nullptr, m_st, run.errorText, keep);
    }

    // An encoder of rooms at its current quantiser, and a decoder that checks each picture.
    struct RoomCoding
    {
        std::unique_ptr<HeadEncoder> encoder;
        std::size_t step = 0; // into kQuantizers
        CodecPtr checker;
    };
    static constexpr int kQuantizers[] = {3, 4, 5, 6, 8, 10, 12, 16, 20, 24, 31};

    // True when the packet alone decodes to one picture without errors.
    bool decodesAlone(RoomCoding &coding, const AVPacket *p) const
    {
        const AVCodec *codec = avcodec_find_decoder(m_st->codecpar->codec_id);
        if (!coding.checker) {
            coding.checker.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
            if (!coding.checker || avcodec_parameters_to_context(coding.checker.get(), m_st->codecpar) < 0)
                return false;
            coding.checker->thread_count = 1;
            if (avcodec_open2(coding.checker.get(), codec, nullptr) < 0) {
                coding.checker.reset();
                return false;
            }
        }
        AVCodecContext *decoder = coding.checker.get();
        FramePtr frame(av_frame_alloc());
        if (!frame || avcodec_send_packet(decoder, p) < 0)
            return false;
        int pictures = 0;
        bool clean = true;
        const auto receive = [&] {
            while (avcodec_receive_frame(decoder, frame.get()) >= 0) {
                ++pictures;
                clean = clean && frame->decode_error_flags == 0 && !(frame->flags & AV_FRAME_FLAG_CORRUPT);
                av_frame_unref(frame.get());
            }
        };
        receive();
        if (pictures == 0) { // a decoder that holds the picture back gives it when drained
            (void)avcodec_send_packet(decoder, nullptr);
            receive();
            avcodec_flush_buffers(decoder);
        }
        return pictures == 1 && clean;
    }

    void encodeRooms()
    {
        RoomCoding coding;
        for (;;) {
            std::pair<std::size_t, FramePtr> item;
            {
                std::unique_lock lock(m_pool.lock);
                m_pool.wake.wait(lock, [this] { return m_pool.closed || !m_pool.frames.empty(); });
                if (m_pool.frames.empty())
                    return;
                item = std::move(m_pool.frames.front());
                m_pool.frames.pop_front();
            }
            if (m_abandoned)
                continue;
            PacketPtr packet;
            AVRational timeBase{1, 1};
            QString errorText;
            const HRESULT hr = encodeToBudget(coding, item.second.get(), packet, timeBase, errorText);
            std::lock_guard lock(m_pool.lock);
            if (FAILED(hr) && SUCCEEDED(m_pool.hr)) {
                m_pool.hr = hr;
                m_pool.errorText = errorText;
            }
            m_pool.timeBase = timeBase;
            m_pool.packets[item.first] = std::move(packet);
        }
    }

    HRESULT encodeToBudget(RoomCoding &coding, AVFrame *frame, PacketPtr &out, AVRational &timeBase, QString &errorText)
    {
        const std::int64_t pts = frame->pts;
        for (; coding.step < std::size(kQuantizers); ++coding.step, coding.encoder.reset()) {
            std::vector<PacketPtr> packets;
            const auto keep = [&](AVPacket *p) {
                packets.emplace_back(av_packet_clone(p));
                return packets.back() ? S_OK : E_OUTOFMEMORY;
            };
            frame->pts = pts;
            HRESULT hr = S_OK;
            if (!coding.encoder) {
                EncoderOptions options = m_options;
                options.intraOnly = true;
                options.quantizer = kQuantizers[coding.step];
                coding.encoder = std::make_unique<HeadEncoder>();
                hr = coding.encoder->open(m_st, frame, options, errorText);
            }
            if (SUCCEEDED(hr))
                hr = coding.encoder->encode(frame, m_st, errorText, keep);
            if (SUCCEEDED(hr) && packets.empty()) { // an encoder that holds the picture back gives it when drained
                hr = coding.encoder->encode(nullptr, m_st, errorText, keep);
                timeBase = coding.encoder->timeBase();
                coding.encoder.reset();
            }
            if (FAILED(hr))
                return hr;
            if (packets.size() != 1)
                return E_FAIL;
            if (coding.encoder)
                timeBase = coding.encoder->timeBase();
            const int size = packets.front()->size;
            // The rest is a stuffing start code and stuffing bytes, which decoders skip.
            if (size != m_budget && size + 4 > m_budget)
                continue;
            PacketPtr stuffed(av_packet_alloc());
            if (!stuffed || av_new_packet(stuffed.get(), m_budget) < 0 ||
                av_packet_copy_props(stuffed.get(), packets.front().get()) < 0)
                return E_OUTOFMEMORY;
            std::uint8_t *data = stuffed->data;
            std::copy(packets.front()->data, packets.front()->data + size, data);
            if (size < m_budget) {
                const std::uint8_t stuffing[] = {0x00, 0x00, 0x01, 0xC3};
                std::copy(std::begin(stuffing), std::end(stuffing), data + size);
                std::fill(data + size + 4, data + m_budget, std::uint8_t{0xFF});
            }
            // Each picture stands alone and is checked here, the seam after the head later.
            if (!decodesAlone(coding, stuffed.get())) {
                errorText = QStringLiteral("A picture encoded again does not decode");
                return E_FAIL;
            }
            out = std::move(stuffed);
            return S_OK;
        }
        errorText = QStringLiteral("A picture encoded again does not fit the room kept for it");
        return E_FAIL;
    }

    const AVStream *m_st = nullptr;
    std::int64_t m_from = 0;
    std::atomic<std::int64_t> m_until{0};
    int m_runLength = 1;
    const int m_maxRuns = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    EncoderOptions m_options;
    int m_budget = 0;
    CodecPtr m_decoder;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<PacketPtr> m_queue;
    bool m_finished = false;
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_outOfMemory{false};
    HRESULT m_failed = S_OK; // decoding; read after the decoding thread ended
    std::int64_t m_lastShown = AV_NOPTS_VALUE;
    int m_pictures = 0;
    std::list<Run> m_runs; // runs keep their places while their threads run
    Pool m_pool;
};

class SmartGroup
{
public:
    // `groupIndex` of `groups` in the task, for its progress.
    SmartGroup(const KVN_TimeLineGroup &group, int groupIndex, int groups, int firstInput, int outputIndex,
               JobState &job, RunContext &context, QString &errorText, OpenedSources *opened)
        : m_group(group), m_groupIndex(groupIndex), m_groups(std::max(1, groups)), m_firstInput(firstInput),
          m_outputIndex(outputIndex), m_job(job), m_context(context), m_errorText(errorText), m_opened(opened)
    {}

    // Cuts the group's output. A fragment whose head or tail can't be encoded again, or whose seam
    // fails its check, is cut again at key-frame accuracy, the others staying frame-accurate; the
    // reasons are logged.
    HRESULT run();

private:
    // One attempt at the whole output, the fragments in m_keyFrameOnly cut at key-frame accuracy:
    // `path` is the output's; `reason` tells why a seam failed its check.
    HRESULT cutAll(QString &path, QString &reason);
    // Marks a failure of the pictures encoded again (not of reading or writing) in the fragment
    // being cut; it may be cut at key-frame accuracy instead.
    HRESULT encodingFailed(HRESULT hr);
    // The start of a fragment cut at key-frame accuracy: the time of the key frame at or before
    // `start` (100-ns); `start` when there is none. The file is left anywhere: the caller seeks.
    HRESULT keyFrameAtOrBefore(InputFile &in, int v, std::int64_t start, std::int64_t &keyTime);
    HRESULT cutClip(InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset,
                    std::int64_t &length);
    HRESULT cutReordered(InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset,
                         std::int64_t &length);
    // Encodes `pictures` (display order, emptied) to fit the stream's header; `sink` takes each
    // packet with its time base.
    template <typename Sink>
    HRESULT encodePictures(const AVStream *st, std::vector<FramePtr> &pictures, std::int64_t bitRate,
                           const VolOptions &headerVol, Sink &&sink);
    // Checks that the clip's fragment lies within the source's data and tells the muxer what the
    // output's streams should hold of it.
    HRESULT planFragment(const InputFile &in, const KVN_TimeLineClip &clip, int video, const std::vector<int> &audio);
    // Hands a video packet to the muxer and to the seam check being collected.
    HRESULT writeVideo(const AVPacket *p, AVRational timeBase, std::int64_t shift, bool copied);
    // Progress at `t` (100-ns) of the clip `clipIndex`, cut from `start` to `stop`: the clip's share
    // of the output and the output's of the task.
    void reportProgress(int clipIndex, std::int64_t t, std::int64_t start, std::int64_t stop);
    // Starts collecting a seam's packets; the check starts when its first copied ones are in.
    void openCheck();
    void closeCheck();

    const KVN_TimeLineGroup &m_group;
    const int m_groupIndex;
    const int m_groups;
    const int m_firstInput;
    const int m_outputIndex;
    JobState &m_job;
    RunContext &m_context;
    QString &m_errorText;
    OpenedSources *m_opened;
    Muxer m_mux;
    std::vector<int> m_audioOutput; // by input stream: output stream of an audio stream, else -1
    std::vector<std::unique_ptr<SeamCheck>> m_checks;
    SeamCheck *m_collecting = nullptr;
    std::vector<std::vector<PacketPtr>> m_rooms; // by room: the packets written into it at the end
    std::vector<bool> m_keyFrameOnly;            // by fragment: cut at key-frame accuracy
    int m_clip = -1;                             // the fragment being cut
    const AVCodecParameters *m_clipParameters = nullptr; // its source's video stream header
    int m_failedClip = -1;                       // the fragment whose encoding failed
    // The stream header of a file joined after the first (MPEG-4 Part 2), due before its first
    // copied picture when no picture encoded again, which carries its own, comes first: the
    // output's header is the first file's, and the copied pictures need their own options.
    QByteArray m_clipHeader;
    bool m_headerDue = false;
    const std::uint64_t m_roomToken = QRandomGenerator::system()->generate64();
};

// Writes each room's packets over the packets that kept it, found by walking the file's chunks:
// the video stream's chunks that start with the output's mark, each picture once. `path` is where
// the file is now, `name` the output's name for messages.
HRESULT fillRooms(const QString &path, const QString &name, const std::vector<std::vector<PacketPtr>> &rooms,
                  std::uint64_t token, QString &errorText)
{
    std::size_t left = 0;
    std::vector<std::vector<bool>> filled;
    for (const std::vector<PacketPtr> &room : rooms) {
        left += room.size();
        filled.emplace_back(room.size(), false);
    }
    std::uint8_t expected[kRoomMarkSize];
    writeRoomMark(expected, token, 0, 0);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    struct stat info
    {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        errorText = QStringLiteral("Can't open \"%1\": %2").arg(name, QString::fromLocal8Bit(strerror(error)));
        return platform::hresultFromErrno(error);
    }
    const auto readAt = [&](std::int64_t at, std::uint8_t *data, std::size_t size) {
        return ::pread(fd, data, size, at) == static_cast<ssize_t>(size);
    };
    const auto le32 = [](const std::uint8_t *b) {
        return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
               static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    };
    HRESULT hr = S_OK;
    std::int64_t at = 12; // after "RIFF", its size and "AVI "
    std::uint8_t header[12];
    while (left > 0 && SUCCEEDED(hr) && at + 8 <= info.st_size && readAt(at, header, 12)) {
        const std::uint32_t size = le32(header + 4);
        if (std::equal(header, header + 4, "RIFF") ||
            (std::equal(header, header + 4, "LIST") &&
             (std::equal(header + 8, header + 12, "movi") || std::equal(header + 8, header + 12, "rec ")))) {
            at += 12; // into the list
            continue;
        }
        std::uint8_t mark[kRoomMarkSize];
        const bool video = std::equal(header, header + 2, "00") &&
                           (std::equal(header + 2, header + 4, "dc") || std::equal(header + 2, header + 4, "db"));
        if (video && size >= kRoomMarkSize && readAt(at + 8, mark, kRoomMarkSize) &&
            std::equal(mark, mark + 12, expected)) {
            const std::uint32_t room = le32(mark + 12);
            const std::uint32_t picture = le32(mark + 16);
            if (room < rooms.size() && picture < rooms[room].size() && !filled[room][picture] &&
                rooms[room][picture]->size == static_cast<int>(size)) {
                const AVPacket *p = rooms[room][picture].get();
                if (::pwrite(fd, p->data, static_cast<std::size_t>(p->size), at + 8) != p->size)
                    hr = platform::hresultFromErrno(errno);
                filled[room][picture] = true;
                --left;
            }
        }
        at += 8 + size + (size & 1);
    }
    if (::close(fd) != 0 && SUCCEEDED(hr))
        hr = platform::hresultFromErrno(errno);
    if (SUCCEEDED(hr) && left > 0)
        hr = E_FAIL;
    if (FAILED(hr))
        errorText = QStringLiteral("Can't write the pictures encoded again into \"%1\"").arg(name);
    return hr;
}

HRESULT SmartGroup::writeVideo(const AVPacket *p, AVRational timeBase, std::int64_t shift, bool copied)
{
    PacketPtr withHeader;
    if (std::exchange(m_headerDue, false) && copied && !m_clipHeader.isEmpty() && !hasVolHeader(p)) {
        withHeader.reset(av_packet_alloc());
        const int size = static_cast<int>(m_clipHeader.size());
        if (!withHeader || av_new_packet(withHeader.get(), size + p->size) < 0 ||
            av_packet_copy_props(withHeader.get(), p) < 0)
            return E_OUTOFMEMORY;
        std::copy(m_clipHeader.begin(), m_clipHeader.end(), withHeader->data);
        std::copy(p->data, p->data + p->size, withHeader->data + size);
        p = withHeader.get();
    }
    if (m_collecting) {
        m_collecting->add(p, copied);
        if (m_collecting->copied() >= kCopiedChecked)
            closeCheck();
    }
    return m_mux.write(p, 0, timeBase, shift);
}

void SmartGroup::reportProgress(int clipIndex, std::int64_t t, std::int64_t start, std::int64_t stop)
{
    if (stop == kEnd || t == AV_NOPTS_VALUE || clipIndex < 0)
        return;
    const int percent =
        static_cast<int>(std::clamp<std::int64_t>((t - start) * 100 / std::max<std::int64_t>(1, stop - start), 0, 100));
    const int clips = std::max(1, m_group.tracks.front().clipCount());
    const int output = (clipIndex * 100 + percent) / clips;
    m_context.setPercents(percent, output, (m_groupIndex * 100 + output) / m_groups);
}

HRESULT SmartGroup::encodingFailed(HRESULT hr)
{
    if (FAILED(hr) && hr != E_ABORT && hr != E_OUTOFMEMORY && hr != E_DISK_FULL)
        m_failedClip = m_clip;
    return hr;
}

void SmartGroup::openCheck()
{
    closeCheck();
    m_checks.push_back(std::make_unique<SeamCheck>(m_clip, m_mux.streamParameters(0), m_clipParameters));
    m_collecting = m_checks.back().get();
}

void SmartGroup::closeCheck()
{
    if (m_collecting)
        m_collecting->start();
    m_collecting = nullptr;
}

template <typename Sink>
HRESULT SmartGroup::encodePictures(const AVStream *st, std::vector<FramePtr> &pictures, std::int64_t bitRate,
                                   const VolOptions &headerVol, Sink &&sink)
{
    if (pictures.empty())
        return S_OK;
    const AVCodecParameters *par = st->codecpar;
    VolOptions vol;
    bool divx = false;
    if (par->codec_id == AV_CODEC_ID_MPEG4) {
        vol = parseVol(par->extradata, static_cast<std::size_t>(par->extradata_size));
        if (!vol.found)
            vol = headerVol;
        if (!vol.supported) {
            m_errorText = QStringLiteral("The MPEG-4 stream uses options its pictures cannot be encoded with");
            return capability::kNoEncoder;
        }
        divx = vol.divx || headerVol.divx;
    }
    // Decoders apply their workarounds for the source's encoder to the pictures encoded here too;
    // intra pictures alone are immune to them.
    EncoderOptions options;
    options.name = smartEncoderName(par->codec_id, m_context.smartEncoderPreference());
    options.bitRate = bitRate;
    options.vol = vol;
    options.reordered = par->video_delay > 0;
    options.intraOnly = divx;
    HeadEncoder encoder;
    HRESULT hr = encoder.open(st, pictures.front().get(), options, m_errorText);
    const auto write = [&](AVPacket *p) { return sink(p, encoder.timeBase()); };
    for (FramePtr &picture : pictures)
        if (SUCCEEDED(hr))
            hr = encoder.encode(picture.get(), st, m_errorText, write);
    if (SUCCEEDED(hr))
        hr = encoder.encode(nullptr, st, m_errorText, write);
    pictures.clear();
    return hr;
}

// The audio streams chosen by a track or clip: 1-based number, -1 or -2 all, 0 none.
std::vector<int> chosenAudio(const InputFile &in, const KVN_TimeLineTrack &track, const KVN_TimeLineClip &clip)
{
    const std::vector<int> all = in.streamsOf(Kind::Audio);
    const std::int32_t n = clip.audio != timeline::kStreamNotSet ? clip.audio : track.audio;
    if (n == -1 || n == timeline::kStreamNotSet)
        return all;
    if (n > 0 && n <= static_cast<int>(all.size()))
        return {all[n - 1]};
    return {};
}

HRESULT SmartGroup::keyFrameAtOrBefore(InputFile &in, int v, std::int64_t start, std::int64_t &keyTime)
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return E_OUTOFMEMORY;
    std::int64_t found = AV_NOPTS_VALUE;
    const auto videoOnly = [&] {
        AVFormatContext *ctx = in.context();
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            ctx->streams[i]->discard = static_cast<int>(i) == v ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        return ctx->streams[v];
    };
    const AVStream *st = videoOnly();
    // Read on from where the container's index leads, the last key frame shown at or before the
    // start is the one; when there is none after the seek, the file is read from its start.
    const bool sought = in.seek(v, av_rescale_q(start, kTime100ns, st->time_base), AVSEEK_FLAG_BACKWARD) >= 0;
    for (int pass = sought ? 0 : 1; pass < 2 && found == AV_NOPTS_VALUE; ++pass) {
        if (pass == 1) {
            const HRESULT hr = in.rewind(m_errorText);
            if (FAILED(hr))
                return hr;
            st = videoOnly();
        }
        for (bool done = false; !done;) {
            const int r = in.read(packet.get());
            if (r < 0) {
                if (in.atEnd(r))
                    break;
                m_errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(in.path(), avErrorText(r));
                return hresultFromAv(r);
            }
            if (packet->stream_index == v) {
                const std::int64_t t =
                    to100ns(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts, st->time_base);
                done = t > start;
                if (t <= start && startsDecoding(st->codecpar->codec_id, packet.get()))
                    found = t;
            }
            av_packet_unref(packet.get());
        }
    }
    keyTime = found != AV_NOPTS_VALUE ? found : start;
    return S_OK;
}

HRESULT SmartGroup::cutClip(InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset,
                            std::int64_t &length)
{
    AVFormatContext *ctx = in.context();
    const int v = smartVideoStream(in);
    const AVStream *st = ctx->streams[v];
    const std::int64_t fileStart =
        ctx->start_time != AV_NOPTS_VALUE ? av_rescale_q(ctx->start_time, AV_TIME_BASE_Q, kTime100ns) : 0;
    const bool whole = clip.start == 0 && clip.stop == 0;
    std::int64_t start = (whole ? 0 : std::max<std::int64_t>(0, clip.start)) + fileStart;
    const std::int64_t stop = whole || clip.stop <= 0 ? kEnd : clip.stop + fileStart;
    if (m_keyFrameOnly[clipIndex] && start > fileStart) {
        // From the key frame at or before the start on, all copied.
        const HRESULT hr = keyFrameAtOrBefore(in, v, start, start);
        if (FAILED(hr))
            return hr;
        ctx = in.context();
        st = ctx->streams[v];
    }
    const std::int64_t shift = offset - start;
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        ctx->streams[i]->discard =
            (static_cast<int>(i) == v || m_audioOutput[i] >= 0) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    // The key frame at or before the start: the container's index finds it; reading from the
    // start is the fallback when the seek lands after it.
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return E_OUTOFMEMORY;
    bool fromStart = start <= fileStart;
    if (!fromStart && in.seek(v, av_rescale_q(start, kTime100ns, st->time_base), AVSEEK_FLAG_BACKWARD) < 0)
        fromStart = true;
    std::vector<PacketPtr> early; // packets read while checking the seek
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (fromStart) {
            HRESULT hr = in.rewind(m_errorText);
            if (FAILED(hr))
                return hr;
            ctx = in.context(); // a new one when the file was opened again
            st = ctx->streams[v];
            for (unsigned i = 0; i < ctx->nb_streams; ++i)
                ctx->streams[i]->discard =
                    (static_cast<int>(i) == v || m_audioOutput[i] >= 0) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
            early.clear();
            break;
        }
        for (;;) {
            const int r = in.read(packet.get());
            if (r < 0) {
                fromStart = true;
                break;
            }
            early.emplace_back(clonePacket(packet.get()));
            av_packet_unref(packet.get());
            const AVPacket *p = early.back().get();
            if (p->stream_index != v)
                continue;
            const std::int64_t t = to100ns(p->pts != AV_NOPTS_VALUE ? p->pts : p->dts, st->time_base);
            if (!startsDecoding(st->codecpar->codec_id, p) || t > start)
                fromStart = true;
            break;
        }
        if (!fromStart)
            break;
    }

    // Head: pictures from the start up to the first key frame at or after it, decoded from the key
    // frame before the start and encoded on other threads while the packets after them are read.
    bool head = true;
    bool videoDone = false;
    std::int64_t gopStart = AV_NOPTS_VALUE;
    std::unique_ptr<HeadPipeline> pipeline;
    std::int64_t videoEnd = start;
    const std::int64_t frameDuration =
        st->avg_frame_rate.num > 0 ? av_rescale_q(1, av_inv_q(st->avg_frame_rate), kTime100ns) : 400'000;

    // MPEG-4 Part 2 in AVI keeps room for the head (see roomForHead): the copy goes on while the
    // head is encoded, and its packets are written into the room once the file is complete.
    const bool keepRoom = st->codecpar->codec_id == AV_CODEC_ID_MPEG4 && QByteArray(ctx->iformat->name) == "avi";
    int budget = 0;                   // bytes of each picture's room, 0 when none is kept
    std::vector<std::int64_t> places; // the times of the pictures the room is kept for
    std::vector<PacketPtr> firstCopied;

    // Starts the head's work at the key frame before the start.
    const auto startHead = [&](const AVPacket *key) -> HRESULT {
        if (clipIndex == g_headFailure.load()) {
            m_errorText = QStringLiteral("The fragment's first pictures were made to fail");
            return E_FAIL;
        }
        EncoderOptions options;
        if (st->codecpar->codec_id == AV_CODEC_ID_MPEG4) {
            HRESULT hr = streamVol(st, key, options.vol, m_errorText);
            if (FAILED(hr))
                return hr;
            options.intraOnly = options.vol.divx;
        }
        options.name = smartEncoderName(st->codecpar->codec_id, m_context.smartEncoderPreference());
        options.bitRate = indexedBitRate(ctx, ctx->streams[v], av_rescale_q(start, kTime100ns, st->time_base));
        AVStream *vs = ctx->streams[v];
        const std::int64_t from = av_rescale_q_rnd(start, kTime100ns, vs->time_base, AV_ROUND_UP);
        const int next = av_index_search_timestamp(vs, from, 0);
        const AVIndexEntry *nextKey = next >= 0 ? avformat_index_get_entry(vs, next) : nullptr;
        if (keepRoom && nextKey && to100ns(nextKey->timestamp, vs->time_base) < stop)
            budget = roomForHead(vs, key->size, from, next, places);
        pipeline = std::make_unique<HeadPipeline>();
        // Pictures kept in rooms are taken by half as many encoders as there are cores, the decoder
        // and the copy having the rest; runs of an intra picture and predicted ones are shared by
        // all cores.
        const int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        const int runLength = budget > 0 ? std::max(1, cores / 2) : headRunLength(vs, start, frameDuration);
        return pipeline->start(st, start, stop, runLength, std::move(options), budget, m_errorText);
    };
    // The room, written where the head would be: packets of the pictures' times and sizes, marked
    // to be found again. (Written after the audio read before it, as the head would be, so that the
    // muxer moves every video packet alike when that audio starts before the fragment.)
    bool roomWritten = false;
    const auto writeRoom = [&]() -> HRESULT {
        AVStream *vs = ctx->streams[v];
        const std::uint32_t room = static_cast<std::uint32_t>(m_rooms.size());
        HRESULT hr = S_OK;
        roomWritten = true;
        m_headerDue = false; // the pictures in the room carry the header
        for (std::size_t k = 0; SUCCEEDED(hr) && k < places.size(); ++k) {
            PacketPtr placeholder(av_packet_alloc());
            if (!placeholder || av_new_packet(placeholder.get(), budget) < 0)
                return E_OUTOFMEMORY;
            std::fill(placeholder->data, placeholder->data + budget, std::uint8_t{0});
            writeRoomMark(placeholder->data, m_roomToken, room, static_cast<std::uint32_t>(k));
            placeholder->pts = placeholder->dts = places[k];
            placeholder->duration = av_rescale_q(frameDuration, kTime100ns, vs->time_base);
            placeholder->flags = AV_PKT_FLAG_KEY;
            hr = m_mux.write(placeholder.get(), 0, vs->time_base, shift);
            videoEnd = std::max(videoEnd, to100ns(places[k], vs->time_base) + frameDuration);
        }
        return hr;
    };
    // The pictures kept in the room were each checked alone as they were encoded; the seam is
    // checked by decoding the copied pictures after the first of them, as soon as there is one
    // (each sets the decoder up alike).
    bool seamChecked = false;
    bool keyInHead = false; // the test hook's faulty head took the key frame
    const auto checkSeam = [&](const AVPacket *head) {
        seamChecked = true;
        auto check = std::make_unique<SeamCheck>(m_clip, m_mux.streamParameters(0), m_clipParameters);
        check->add(head, false);
        for (const PacketPtr &p : firstCopied)
            check->add(p.get(), true);
        check->start();
        m_checks.push_back(std::move(check));
    };
    // Ends the head: its packets go to the muxer first, or into the room kept for them.
    const auto finishHead = [&]() -> HRESULT {
        head = false;
        if (!pipeline)
            return S_OK;
        std::vector<PacketPtr> encoded;
        AVRational timeBase{1, 1};
        HRESULT hr = pipeline->wait(encoded, timeBase, m_errorText);
        pipeline.reset();
        if (FAILED(hr))
            return encodingFailed(hr);
        if (budget > 0) {
            bool fits = roomWritten && encoded.size() == places.size();
            for (std::size_t k = 0; fits && k < encoded.size(); ++k)
                fits =
                    encoded[k]->size == budget && av_rescale_q(encoded[k]->pts, timeBase, st->time_base) == places[k];
            if (!fits) {
                m_errorText = QStringLiteral("The pictures encoded again do not match the room kept for them");
                return encodingFailed(E_FAIL);
            }
            if (!seamChecked)
                checkSeam(encoded.front().get());
            m_rooms.push_back(std::move(encoded));
            return S_OK;
        }
        if (encoded.empty())
            return hr;
        openCheck();
        for (const PacketPtr &p : encoded) {
            videoEnd = std::max(videoEnd, to100ns(p->pts, timeBase) + frameDuration);
            if (SUCCEEDED(hr))
                hr = writeVideo(p.get(), timeBase, shift, false);
        }
        return hr;
    };

    std::size_t next = 0;
    for (;;) {
        if (m_context.stopRequested())
            return E_ABORT;
        const AVPacket *p = nullptr;
        if (next < early.size()) {
            p = early[next++].get();
        } else {
            const int r = in.read(packet.get());
            if (r < 0 && !in.atEnd(r)) {
                m_errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(in.path(), avErrorText(r));
                return hresultFromAv(r);
            }
            if (r < 0)
                break;
            p = packet.get();
        }
        const AVStream *ps = ctx->streams[p->stream_index];
        const std::int64_t t = to100ns(p->pts != AV_NOPTS_VALUE ? p->pts : p->dts, ps->time_base);
        HRESULT hr = S_OK;
        if (p->stream_index == v && !videoDone) {
            const bool key = startsDecoding(st->codecpar->codec_id, p);
            const bool headEnds = t >= stop || (key && t >= start && gopStart != AV_NOPTS_VALUE);
            // The test hook's faulty head takes the key frame it ends at too: the picture after it
            // is copied with the head's last picture for its reference.
            const bool keyToHead = head && headEnds && key && t < stop && !keyInHead && budget == 0 && pipeline &&
                                   clipIndex == g_wrongReference.load();
            if (keyToHead) {
                keyInHead = true;
                pipeline->push(p);
            } else if (head && (headEnds || keyInHead)) {
                if (budget > 0) {
                    head = false; // the head is finished at the clip's end
                    pipeline->finish();
                    hr = writeRoom();
                } else {
                    hr = finishHead();
                }
            } else if (head && key && t >= start && gopStart == AV_NOPTS_VALUE) {
                head = false; // the fragment starts on a key frame: nothing to encode
            }
            if (SUCCEEDED(hr) && head && !keyToHead) {
                // At key-frame accuracy the fragment starts at its first key frame: no head.
                if (key && gopStart == AV_NOPTS_VALUE && !m_keyFrameOnly[clipIndex]) {
                    gopStart = t;
                    hr = encodingFailed(startHead(p));
                }
                if (SUCCEEDED(hr) && pipeline)
                    pipeline->push(p);
            } else if (SUCCEEDED(hr) && !keyToHead) {
                if (t >= stop) {
                    videoDone = true;
                } else {
                    hr = writeVideo(p, ps->time_base, shift, true);
                    videoEnd = std::max(videoEnd, t + frameDuration);
                    if (budget > 0 && static_cast<int>(firstCopied.size()) < kCopiedChecked)
                        firstCopied.emplace_back(clonePacket(p));
                    if (pipeline && !seamChecked && static_cast<int>(firstCopied.size()) == kCopiedChecked)
                        if (PacketPtr first = pipeline->first())
                            checkSeam(first.get());
                }
            }
        } else if (p->stream_index != v && m_audioOutput[p->stream_index] >= 0) {
            // Audio by overlap with the fragment, never cut at the seam.
            const std::int64_t end = t + to100ns(p->duration, ps->time_base);
            if (end > start && t < stop)
                hr = m_mux.write(p, m_audioOutput[p->stream_index], ps->time_base, shift);
        }
        if (p == packet.get())
            av_packet_unref(packet.get());
        if (FAILED(hr))
            return hr;
        if (videoDone && stop != kEnd && t > stop + 2 * kSecond)
            break;
        reportProgress(clipIndex, t, start, stop);
    }

    if (head || pipeline) {
        const HRESULT hr = finishHead();
        if (FAILED(hr))
            return hr;
    }
    closeCheck();
    length = (stop == kEnd ? videoEnd : std::min(stop, videoEnd)) - start;
    return S_OK;
}

// Frame-accurate cut of a stream with B-frames (MPEG-4 Part 2), worked in groups: an I or P picture
// with the B-frames that follow it in decode order and are shown before it. Decoders show a B-frame
// at its own chunk's time and hold an I or P picture until the next one arrives, so that picture is
// shown at the next I or P chunk's time. The head is the pictures from the start up to the first key
// frame shown at or after it, including the B-frames after that key frame which refer back to the
// group before it (they are dropped from the copy); the tail is the B-frames shown before the end
// whose later reference is shown after it. Both are decoded and encoded again as I and P pictures,
// the rest is copied. Output chunks are numbered anew, one per picture, so the reorder delay carries
// across every seam.
HRESULT SmartGroup::cutReordered(InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset,
                                 std::int64_t &length)
{
    AVFormatContext *ctx = in.context();
    const int v = smartVideoStream(in);
    const AVStream *st = ctx->streams[v];
    const AVRational tb = st->time_base;
    const AVCodecID codecId = st->codecpar->codec_id;
    const std::int64_t fileStart =
        ctx->start_time != AV_NOPTS_VALUE ? av_rescale_q(ctx->start_time, AV_TIME_BASE_Q, kTime100ns) : 0;
    const bool whole = clip.start == 0 && clip.stop == 0;
    std::int64_t start = (whole ? 0 : std::max<std::int64_t>(0, clip.start)) + fileStart;
    const std::int64_t stop = whole || clip.stop <= 0 ? kEnd : clip.stop + fileStart;
    // One chunk (AVI gives each its own tick); a picture is shown one chunk after its own, and the
    // audio moves with it.
    const std::int64_t frame = std::max<std::int64_t>(1, av_rescale_q(1, tb, kTime100ns));
    std::int64_t shift = offset + frame - start;
    const bool keyFrameOnly = m_keyFrameOnly[clipIndex];
    const auto chooseStreams = [&] {
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            ctx->streams[i]->discard =
                (static_cast<int>(i) == v || m_audioOutput[i] >= 0) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    };
    chooseStreams();

    Unpacker unpacker;
    PacketPtr packet(av_packet_alloc());
    PacketPtr chunk(av_packet_alloc());
    FramePtr frameBuffer(av_frame_alloc());
    if (!packet || !chunk || !frameBuffer)
        return E_OUTOFMEMORY;
    if (!unpacker.open(st)) {
        m_errorText = QStringLiteral("Can't read the B-frames of \"%1\"").arg(clip.src);
        return E_FAIL;
    }
    // The next packet, video unpacked; AVERROR(EAGAIN) when the filter keeps a video packet back.
    const auto read = [&](AVPacket *p) {
        int r = in.read(p);
        if (r >= 0 && p->stream_index == v)
            r = unpacker.filter(p);
        return r;
    };
    const auto timeOf = [&](const AVPacket *p) {
        return to100ns(p->dts != AV_NOPTS_VALUE ? p->dts : p->pts, ctx->streams[p->stream_index]->time_base);
    };

    // The key frame shown at or before the start: the container's index finds one at or before it
    // in decode order, which is shown later; the one before it is taken while it is shown after
    // the start. Reading from the file's start is the fallback.
    std::vector<PacketPtr> early; // packets read while checking the seek
    bool fromStart = start <= fileStart;
    std::int64_t target = av_rescale_q(start, kTime100ns, tb);
    std::int64_t keyShown = AV_NOPTS_VALUE; // when the key frame the seek found is shown
    for (int attempt = 0; !fromStart; ++attempt) {
        if (attempt == 4 || in.seek(v, target, AVSEEK_FLAG_BACKWARD) < 0) {
            fromStart = true;
            break;
        }
        unpacker.reset();
        early.clear();
        std::int64_t keyDts = AV_NOPTS_VALUE;
        std::int64_t shown = AV_NOPTS_VALUE;
        for (;;) {
            const int r = read(packet.get());
            if (r == AVERROR(EAGAIN))
                continue;
            if (r < 0) {
                if (keyDts != AV_NOPTS_VALUE)
                    shown = timeOf(early.back().get()) + frame;
                break;
            }
            early.emplace_back(clonePacket(packet.get()));
            av_packet_unref(packet.get());
            const AVPacket *p = early.back().get();
            if (p->stream_index != v)
                continue;
            if (keyDts == AV_NOPTS_VALUE) {
                if (!startsDecoding(codecId, p))
                    break;
                keyDts = p->dts;
            } else if (vopType(p) != 2) {
                shown = timeOf(p);
                break;
            }
        }
        if (shown == AV_NOPTS_VALUE || keyDts == AV_NOPTS_VALUE) {
            fromStart = true;
        } else if (shown > start) {
            if (to100ns(keyDts, tb) <= fileStart)
                fromStart = true;
            target = keyDts - 1;
        } else {
            keyShown = shown;
            break;
        }
    }
    const auto rewind = [&]() -> HRESULT {
        HRESULT hr = in.rewind(m_errorText);
        if (FAILED(hr))
            return hr;
        ctx = in.context();
        st = ctx->streams[v];
        chooseStreams();
        unpacker.reset();
        early.clear();
        return S_OK;
    };
    if (fromStart) {
        HRESULT hr = rewind();
        if (FAILED(hr))
            return hr;
    }
    if (keyFrameOnly && start > fileStart) {
        // From the key frame shown at or before the start on, all copied: the one the seek found,
        // else the last one read from the file's start.
        if (fromStart) {
            bool key = false; // the last I or P picture read is a key frame
            for (bool done = false; !done;) {
                const int r = read(packet.get());
                if (r == AVERROR(EAGAIN))
                    continue;
                if (r < 0) {
                    if (in.atEnd(r))
                        break;
                    m_errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(in.path(), avErrorText(r));
                    return hresultFromAv(r);
                }
                if (packet->stream_index == v && vopType(packet.get()) != 2) {
                    const std::int64_t t = timeOf(packet.get());
                    if (key && t <= start)
                        keyShown = t;
                    done = t > start;
                    key = startsDecoding(codecId, packet.get());
                }
                av_packet_unref(packet.get());
            }
            HRESULT hr = rewind();
            if (FAILED(hr))
                return hr;
        }
        if (keyShown != AV_NOPTS_VALUE) {
            start = keyShown;
            shift = offset + frame - start;
        }
    }

    const AVCodec *codec = avcodec_find_decoder(codecId);
    if (!codec)
        return capability::kNoDecoder;
    const auto openDecoder = [&](CodecPtr &decoder) -> HRESULT {
        decoder.reset(avcodec_alloc_context3(codec));
        if (!decoder)
            return E_OUTOFMEMORY;
        int r = avcodec_parameters_to_context(decoder.get(), st->codecpar);
        if (r >= 0) {
            decoder->pkt_timebase = tb;
            decoder->thread_count = 1; // one group of pictures at most
            r = avcodec_open2(decoder.get(), codec, nullptr);
        }
        if (r < 0) {
            m_errorText = QStringLiteral("Can't decode the video of \"%1\" (%2)").arg(clip.src, avErrorText(r));
            return hresultFromAv(r);
        }
        return S_OK;
    };
    HRESULT hr = S_OK;
    std::vector<FramePtr> pictures;
    std::int64_t lastShown = AV_NOPTS_VALUE; // tb
    // Feeds a packet (null drains) and keeps the pictures shown in [from, until).
    const auto decode = [&](AVCodecContext *dec, const AVPacket *p, std::int64_t from, std::int64_t until) -> HRESULT {
        int r = avcodec_send_packet(dec, p);
        if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR_EOF)
            return hresultFromAv(r);
        for (;;) {
            r = avcodec_receive_frame(dec, frameBuffer.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return S_OK;
            if (r < 0)
                return hresultFromAv(r);
            // A picture drained at the end has no time of its own: the chunk after the last.
            std::int64_t shown = frameBuffer->best_effort_timestamp;
            if (shown == AV_NOPTS_VALUE && lastShown != AV_NOPTS_VALUE)
                shown = lastShown + 1;
            lastShown = shown;
            const std::int64_t t = to100ns(shown, tb);
            if (shown != AV_NOPTS_VALUE && t >= from && t < until) {
                frameBuffer->pts = shown;
                pictures.emplace_back(cloneFrame(frameBuffer.get()));
            }
            av_frame_unref(frameBuffer.get());
        }
    };

    std::int64_t chunks = 0; // written to the output
    const auto writeChunk = [&](const AVPacket *p, bool copied) -> HRESULT {
        av_packet_unref(chunk.get());
        const int r = av_packet_ref(chunk.get(), p);
        if (r < 0)
            return hresultFromAv(r);
        chunk->pts = chunk->dts = offset + chunks * frame;
        chunk->duration = frame;
        ++chunks;
        return writeVideo(chunk.get(), kTime100ns, 0, copied);
    };
    const auto encode = [&](std::int64_t bytes, std::int64_t span, const VolOptions &vol) -> HRESULT {
        if (!pictures.empty())
            openCheck();
        bool written = true; // a failure of the muxer is not one of the encoding
        const HRESULT result = encodePictures(st, pictures, bytes * 8 * kSecond / std::max(span, frame), vol,
                                              [&](AVPacket *p, AVRational) {
                                                  const HRESULT hr = writeChunk(p, false);
                                                  written = SUCCEEDED(hr);
                                                  return hr;
                                              });
        return written ? encodingFailed(result) : result;
    };

    enum class Phase { Head, Copy, Done } phase = Phase::Head;
    bool gopStarted = false;
    VolOptions headerVol;
    // The head: decoded and encoded on other threads (see HeadPipeline), written when complete.
    std::unique_ptr<HeadPipeline> pipeline;
    const auto startHead = [&](const AVPacket *key) -> HRESULT {
        if (clipIndex == g_headFailure.load()) {
            m_errorText = QStringLiteral("The fragment's first pictures were made to fail");
            return E_FAIL;
        }
        EncoderOptions options;
        HRESULT result = streamVol(st, key, options.vol, m_errorText);
        if (FAILED(result))
            return result;
        headerVol = options.vol;
        options.name = smartEncoderName(codecId, m_context.smartEncoderPreference());
        options.reordered = true;
        options.intraOnly = options.vol.divx;
        AVStream *vs = ctx->streams[v];
        options.bitRate = indexedBitRate(ctx, vs, av_rescale_q(start, kTime100ns, tb));
        pipeline = std::make_unique<HeadPipeline>();
        return pipeline->start(st, start, stop, headRunLength(vs, start, frame), std::move(options), 0, m_errorText);
    };
    const auto finishHead = [&](std::int64_t until) -> HRESULT {
        std::vector<PacketPtr> encoded;
        AVRational timeBase{1, 1};
        pipeline->limit(until);
        HRESULT result = encodingFailed(pipeline->wait(encoded, timeBase, m_errorText));
        pipeline.reset();
        if (SUCCEEDED(result) && !encoded.empty())
            openCheck();
        for (const PacketPtr &p : encoded)
            if (SUCCEEDED(result))
                result = writeChunk(p.get(), false);
        return result;
    };
    std::vector<PacketPtr> group;    // decode order: an I or P picture, then its B-frames
    std::vector<PacketPtr> sinceKey; // copied from the last key frame on, for the tail
    std::int64_t sinceKeyBytes = 0;
    std::int64_t lastCopiedShown = 0;

    // The B-frames shown before the end whose later reference is cut off: decoded from the last
    // copied key frame and encoded again.
    const auto encodeTail = [&]() -> HRESULT {
        bool needed = false;
        for (std::size_t i = 1; i < group.size(); ++i)
            needed = needed || timeOf(group[i].get()) < stop;
        if (!needed)
            return S_OK;
        HRESULT result = S_OK;
        if (keyFrameOnly) {
            // At key-frame accuracy they are copied with the reference they need.
            for (const PacketPtr &p : group)
                if (SUCCEEDED(result))
                    result = writeChunk(p.get(), true);
            return result;
        }
        CodecPtr tailDecoder;
        result = openDecoder(tailDecoder);
        lastShown = AV_NOPTS_VALUE;
        for (const std::vector<PacketPtr> *packets : {&sinceKey, &group})
            for (const PacketPtr &p : *packets)
                if (SUCCEEDED(result))
                    result = decode(tailDecoder.get(), p.get(), lastCopiedShown + 1, stop);
        if (FAILED(result))
            return encodingFailed(result);
        result = encode(sinceKeyBytes, static_cast<std::int64_t>(sinceKey.size()) * frame, headerVol);
        closeCheck();
        return result;
    };
    const auto copyKey = [&](std::int64_t shown) -> HRESULT {
        phase = Phase::Copy;
        lastCopiedShown = shown;
        sinceKey.clear();
        sinceKey.emplace_back(clonePacket(group.front().get()));
        sinceKeyBytes = group.front()->size;
        return writeChunk(group.front().get(), true);
    };
    // Handles the group once the time its I or P picture is shown is known.
    const auto resolve = [&](std::int64_t shown) -> HRESULT {
        if (group.empty())
            return S_OK;
        const AVPacket *anchor = group.front().get();
        const bool key = startsDecoding(codecId, anchor);
        HRESULT result = S_OK;
        if (phase == Phase::Head && !gopStarted && key && shown < stop && (shown >= start || !keyFrameOnly)) {
            if (shown >= start) {
                result = copyKey(shown); // the fragment starts on this key frame
                group.clear();
                return result;
            }
            gopStarted = true;
            result = encodingFailed(startHead(anchor));
            if (FAILED(result))
                return result;
        }
        if (phase == Phase::Head && !gopStarted) {
            phase = shown >= stop ? Phase::Done : phase; // nothing decodable yet
        } else if (phase == Phase::Head) {
            const bool copyFrom = key && shown >= start && shown < stop;
            for (const PacketPtr &p : group)
                pipeline->push(p.get());
            // Once the key frame that is copied (and the B-frames after it shown before it) or
            // the end is in, every picture of the head has been decoded: the key frame is held.
            if (copyFrom || shown >= stop) {
                // The test hook's faulty head: it stops before the B-frames after the key frame,
                // which are copied and refer to the head's last picture.
                const bool wrongReference = copyFrom && clipIndex == g_wrongReference.load() && group.size() > 1;
                result = finishHead(wrongReference ? timeOf(group[1].get()) : std::min(shown, stop));
                if (SUCCEEDED(result) && copyFrom)
                    result = copyKey(shown);
                else
                    phase = Phase::Done;
                for (std::size_t i = 1; wrongReference && i < group.size(); ++i)
                    if (SUCCEEDED(result))
                        result = writeChunk(group[i].get(), true);
            }
        } else if (phase == Phase::Copy && shown < stop) {
            if (key) {
                sinceKey.clear();
                sinceKeyBytes = 0;
            }
            for (const PacketPtr &p : group) {
                if (SUCCEEDED(result))
                    result = writeChunk(p.get(), true);
                // The B-frames after a key frame refer to the group before it: never needed.
                if (!key || p.get() == anchor) {
                    sinceKey.emplace_back(clonePacket(p.get()));
                    sinceKeyBytes += p->size;
                }
            }
            lastCopiedShown = shown;
        } else if (phase == Phase::Copy) {
            result = encodeTail();
            phase = Phase::Done;
        }
        group.clear();
        return result;
    };

    std::size_t next = 0;
    std::int64_t lastVideo = start - frame;
    for (;;) {
        if (m_context.stopRequested())
            return E_ABORT;
        const AVPacket *p = nullptr;
        if (next < early.size()) {
            p = early[next++].get();
        } else {
            const int r = read(packet.get());
            if (r == AVERROR(EAGAIN))
                continue;
            if (r < 0 && !in.atEnd(r)) {
                m_errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(in.path(), avErrorText(r));
                return hresultFromAv(r);
            }
            if (r < 0)
                break;
            p = packet.get();
        }
        const std::int64_t t = timeOf(p);
        if (p->stream_index == v && phase != Phase::Done) {
            if (vopType(p) != 2)
                hr = resolve(t);
            if (SUCCEEDED(hr) && phase != Phase::Done)
                group.emplace_back(clonePacket(p));
            lastVideo = t;
        } else if (p->stream_index != v && m_audioOutput[p->stream_index] >= 0) {
            // Audio by overlap with the fragment, never cut at the seam.
            const AVStream *ps = ctx->streams[p->stream_index];
            const std::int64_t at = to100ns(p->pts != AV_NOPTS_VALUE ? p->pts : p->dts, ps->time_base);
            if (at + to100ns(p->duration, ps->time_base) > start && at < stop)
                hr = m_mux.write(p, m_audioOutput[p->stream_index], ps->time_base, shift);
        }
        if (p == packet.get())
            av_packet_unref(packet.get());
        if (FAILED(hr))
            return hr;
        if (phase == Phase::Done && stop != kEnd && t > stop + 2 * kSecond)
            break;
        reportProgress(clipIndex, t, start, stop);
    }
    // At the end of the file the last I or P picture is shown one chunk after the last chunk.
    if (phase != Phase::Done)
        hr = resolve(lastVideo + frame);
    if (SUCCEEDED(hr) && phase == Phase::Head && pipeline)
        hr = finishHead(stop);
    closeCheck();
    length = chunks * frame;
    return hr;
}

HRESULT SmartGroup::planFragment(const InputFile &in, const KVN_TimeLineClip &clip, int video,
                                 const std::vector<int> &audio)
{
    const AVFormatContext *ctx = in.context();
    const std::int64_t fileStart =
        ctx->start_time != AV_NOPTS_VALUE ? av_rescale_q(ctx->start_time, AV_TIME_BASE_Q, kTime100ns) : 0;
    const bool whole = clip.start == 0 && clip.stop == 0;
    const std::int64_t start = (whole ? 0 : std::max<std::int64_t>(0, clip.start)) + fileStart;
    const std::int64_t stop = whole || clip.stop <= 0 ? kEnd : clip.stop + fileStart;
    std::vector<int> copied(ctx->nb_streams, -1);
    copied[video] = 0;
    if (endsBefore(in, copied, start))
        return fragmentPastEnd(in, copied, start, stop, m_errorText);
    // The pictures from the start to the stop and the sound beside them, as far as the source's
    // data covers them.
    std::vector<std::int64_t> planned{in.coveredLength(video, start, stop)};
    const std::int64_t videoEnd = in.endReached() ? std::min(stop, in.streamEnd(video)) : stop;
    for (int a : audio)
        planned.push_back(in.coveredLength(a, start, videoEnd));
    m_mux.endFragment(planned);
    return S_OK;
}

HRESULT SmartGroup::run()
{
    m_keyFrameOnly.assign(static_cast<std::size_t>(m_group.tracks.front().clipCount()), false);
    const JobState before = m_job;
    for (;;) {
        QString path;
        QString reason;
        m_failedClip = -1;
        HRESULT hr = cutAll(path, reason);
        if (hr == S_OK)
            return S_OK;
        // Only a fragment whose pictures encoded again failed, for the first time, is cut again.
        const int failed = m_failedClip;
        m_mux.discard();
        m_checks.clear();
        m_collecting = nullptr;
        m_rooms.clear();
        if (failed < 0 || m_keyFrameOnly[failed])
            return hr == S_FALSE ? E_FAIL : hr;
        if (reason.isEmpty())
            reason = m_errorText.isEmpty() ? platform::hresultText(hr) : m_errorText;
        const QString line = QStringLiteral("Frame-accurate cut fell back to key-frame accuracy for fragment %1 of "
                                            "\"%2\": %3")
                                 .arg(failed + 1)
                                 .arg(path, reason);
        m_context.log(line);
        m_keyFrameOnly[failed] = true;
        m_errorText.clear();
        m_job = before;
    }
}

HRESULT SmartGroup::cutAll(QString &path, QString &reason)
{
    const KVN_TimeLineTrack &track = m_group.tracks.front();
    std::int64_t offset = 0;
    for (int i = 0; i < track.clipCount(); ++i) {
        const KVN_TimeLineClip &clip = track.clips[i];
        m_clip = i;
        m_context.setInput(m_firstInput + i, clip.src);
        // The file as the task's check opened it, else opened here.
        std::unique_ptr<InputFile> source;
        HRESULT hr = S_OK;
        if (m_opened && !m_opened->empty() && m_opened->front()->path() == clip.src) {
            source = std::move(m_opened->front());
            m_opened->pop_front();
        } else {
            source = std::make_unique<InputFile>();
            hr = source->open(clip.src, m_errorText);
        }
        if (FAILED(hr))
            return hr;
        InputFile &in = *source;
        AVFormatContext *ctx = in.context();
        const int v = smartVideoStream(in);
        if (v < 0) {
            m_errorText = QStringLiteral("\"%1\" can no longer be cut at any frame").arg(clip.src);
            return VFW_E_INVALIDMEDIATYPE;
        }
        AVCodecParameters *videoPar = ctx->streams[v]->codecpar;
        const bool reordered = videoPar->video_delay > 0;
        if (reordered) {
            Unpacker unpacker; // the output's header as unpacked
            if (unpacker.open(ctx->streams[v]))
                avcodec_parameters_copy(videoPar, unpacker.parameters());
        }
        const std::vector<int> audio = chosenAudio(in, track, clip);
        m_audioOutput.assign(ctx->nb_streams, -1);
        for (std::size_t k = 0; k < audio.size(); ++k)
            m_audioOutput[audio[k]] = static_cast<int>(k) + 1;
        if (!m_mux.created()) {
            const QString extension = QFileInfo(clip.src).suffix();
            path = m_group.output;
            if (path.isEmpty())
                path = defaultOutputName(clip.src, m_group.outdir, m_group.outmask, m_job.nextNumber, extension);
            if (QFileInfo(path).absoluteFilePath() == QFileInfo(clip.src).absoluteFilePath()) {
                m_errorText = QStringLiteral("The output file \"%1\" is one of the input files").arg(path);
                return E_INVALIDARG;
            }
            std::vector<const AVStream *> templates{ctx->streams[v]};
            for (int a : audio)
                templates.push_back(ctx->streams[a]);
            m_context.setOutput(m_outputIndex, path);
            QDir().mkpath(QFileInfo(path).absolutePath());
            hr = m_mux.create(av_guess_format(ctx->iformat->name, nullptr, nullptr), path, m_context.measureOnly(),
                              templates, true, ctx, m_errorText);
            if (FAILED(hr))
                return hr;
        } else if (m_mux.streamCount() != static_cast<int>(audio.size()) + 1 ||
                   m_mux.streamCodec(0) != videoPar->codec_id ||
                   (m_mux.streamParameters(0)->video_delay > 0) != reordered) {
            m_errorText =
                QStringLiteral("\"%1\" holds streams of another format than the first file and can't be joined to it")
                    .arg(clip.src);
            return VFW_E_INVALIDMEDIATYPE;
        }
        std::int64_t length = 0;
        m_clipParameters = videoPar;
        m_headerDue = i > 0 && videoPar->codec_id == AV_CODEC_ID_MPEG4;
        m_clipHeader = QByteArray(reinterpret_cast<const char *>(videoPar->extradata), videoPar->extradata_size);
        hr = reordered ? cutReordered(in, clip, i, offset, length) : cutClip(in, clip, i, offset, length);
        m_clipParameters = nullptr;
        if (FAILED(hr))
            return hr;
        hr = planFragment(in, clip, v, audio);
        if (FAILED(hr))
            return hr;
        offset += std::max<std::int64_t>(0, length);
        m_context.setOutputSize(m_mux.bytes());
    }

    // The file keeps its temporary name until its rooms are filled and its seams pass, so that a
    // failure leaves nothing under the output's name (nor replaces a file there).
    const HRESULT hr = m_mux.finish(m_errorText, [&](const QString &written) {
        if (!m_rooms.empty()) {
            const HRESULT filled = fillRooms(written, path, m_rooms, m_roomToken, m_errorText);
            if (FAILED(filled))
                return filled;
        }
        for (std::size_t i = 0; i < m_checks.size(); ++i) {
            QString what;
            if (!m_checks[i]->passed(what)) {
                m_failedClip = m_checks[i]->clip();
                reason = QStringLiteral("its seam %1").arg(what);
                m_errorText = QStringLiteral("\"%1\" does not decode right after a fragment's first pictures").arg(path);
                return S_FALSE;
            }
        }
        return S_OK;
    });
    m_context.setOutputSize(m_mux.bytes()); // with the index written last
    return hr;
}

} // namespace

bool isSmartCutTask(const KVN_TimeLine &task, OpenedSources *opened)
{
    bool any = false;
    for (const KVN_TimeLineGroup &group : task.groups) {
        if (group.tracks.empty() || group.tracks.front().clips.empty())
            continue;
        if (!groupQualifies(group, opened)) {
            if (opened)
                opened->clear();
            return false;
        }
        any = true;
    }
    return any;
}

void setHeadFailureForTesting(int clip)
{
    g_headFailure = clip;
}

void setWrongReferenceForTesting(int clip)
{
    g_wrongReference = clip;
}

HRESULT runSmartCutTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &job, RunContext &context,
                        QString &errorText, OpenedSources *opened)
{
    int input = firstInput;
    for (int g = 0; g < task.groupCount(); ++g) {
        const KVN_TimeLineGroup &group = task.groups[g];
        if (group.tracks.empty() || group.tracks.front().clips.empty())
            continue;
        SmartGroup runner(group, g, task.groupCount(), input, firstOutput + g, job, context, errorText, opened);
        const HRESULT hr = runner.run();
        if (hr != S_OK)
            return hr;
        input += group.tracks.front().clipCount();
    }
    return S_OK;
}

} // namespace editengine
