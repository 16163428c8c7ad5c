/*
 * Turns the clips of each GIF group's first track into one animated GIF. The clips are first laid
 * end to end on the output's time line, then decoded twice: one pass feeds the picked pictures to
 * a palette generator, the other picks the same pictures again, maps them onto that palette and
 * encodes them. One picker object serves both passes and hands its pictures to a callback, so
 * neither pass holds the clip's pictures in memory. Clip times are 100-ns units counted from the
 * start of a source; times on the finished GIF are hundredths of a second, here called ticks. The
 * output file is opened only once the first mapped picture is there, because the encoder takes its
 * size from it.
 */
#include "components/editengine/GifTask.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/StreamCopy.h"
#include "platform/av/AvPointers.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

#include <dlfcn.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavfilter/version.h>
#include <libavutil/macros.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace editengine {

using platform::av::AvCodecContextPtr;
using platform::av::AvFramePtr;
using platform::av::AvPacketPtr;

namespace {

using PacketPtr = AvPacketPtr;
using FramePtr = AvFramePtr;
using CodecPtr = AvCodecContextPtr;

// GIF delays count hundredths of a second.
constexpr AVRational kGifTimeBase{1, 100};
// Dividing by this rounds down: 45,300,000 units (4.53 s) are tick 453, and so are 45,399,999.
constexpr std::int64_t kUnitsPerTick = 100'000; // 100-ns units in 1/100 s

// libavfilter and the many libraries it needs are loaded when the first GIF is made, not with the
// engine: every other task starts without them.
struct GifFilterLibrary
{
    // decltype takes each signature from the headers without calling the function, so the types
    // stay checked while the addresses come from dlsym at run time. A new entry needs a matching
    // bind() in gifFilters(), or it stays null.
    decltype(&avfilter_graph_alloc) graphAlloc = nullptr;
    decltype(&avfilter_graph_free) graphFree = nullptr;
    decltype(&avfilter_graph_parse2) graphParse = nullptr;
    decltype(&avfilter_graph_create_filter) createFilter = nullptr;
    decltype(&avfilter_graph_config) graphConfig = nullptr;
    decltype(&avfilter_get_by_name) byName = nullptr;
    decltype(&avfilter_link) link = nullptr;
    decltype(&avfilter_inout_free) inOutFree = nullptr;
    decltype(&av_buffersrc_add_frame_flags) addFrame = nullptr;
    decltype(&av_buffersink_get_frame) getFrame = nullptr;
};

// The library's entry points; null when it cannot be loaded.
const GifFilterLibrary *gifFilters()
{
    // A function-local static is initialised once even when several threads arrive together. A
    // failure is kept as well: later calls get the same null and do not try to load again.
    static const GifFilterLibrary *const loaded = []() -> const GifFilterLibrary * {
        // The major version of the headers is part of the name because this code reads
        // AVFilterInOut's fields directly, and struct layouts hold only within one major version.
        // RTLD_NOW makes an unresolved function fail here instead of at its first call, and
        // RTLD_LOCAL keeps the library's symbols from serving others loaded later.
        void *handle = dlopen("libavfilter.so." AV_STRINGIFY(LIBAVFILTER_VERSION_MAJOR), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return nullptr;
        static GifFilterLibrary lib;
        // `entry` is a reference, so decltype(entry) is a reference type; the reference has to be
        // removed to get the function pointer type that dlsym's void pointer is cast to.
        const auto bind = [handle](auto &entry, const char *name) {
            entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(dlsym(handle, name));
            return entry != nullptr;
        };
        // The chain stops at the first name that is not found. The table is then only partly
        // filled, and null is returned instead of it, so a caller that gets a table can use every
        // entry without a test.
        const bool all =
            bind(lib.graphAlloc, "avfilter_graph_alloc") && bind(lib.graphFree, "avfilter_graph_free") &&
            bind(lib.graphParse, "avfilter_graph_parse2") && bind(lib.createFilter, "avfilter_graph_create_filter") &&
            bind(lib.graphConfig, "avfilter_graph_config") && bind(lib.byName, "avfilter_get_by_name") &&
            bind(lib.link, "avfilter_link") && bind(lib.inOutFree, "avfilter_inout_free") &&
            bind(lib.addFrame, "av_buffersrc_add_frame_flags") && bind(lib.getFrame, "av_buffersink_get_frame");
        return all ? &lib : nullptr; // the library stays loaded for the process's life
    }();
    return loaded;
}

// The deleters call gifFilters() without a null test: a graph or a pad list to free can only have
// come from the loaded library, and unique_ptr does not call its deleter for null.
struct GifGraphDeleter
{
    void operator()(AVFilterGraph *g) const { gifFilters()->graphFree(&g); }
};
struct GifInOutDeleter
{
    // Frees the whole linked list that starts at `io`, not just its first entry, so one InOutPtr
    // per list is enough.
    void operator()(AVFilterInOut *io) const { gifFilters()->inOutFree(&io); }
};
using GraphPtr = std::unique_ptr<AVFilterGraph, GifGraphDeleter>;
using InOutPtr = std::unique_ptr<AVFilterInOut, GifInOutDeleter>;

// A filter graph fed by buffer sources named after its open inputs and read from one sink.
class GifFilterChain
{
public:
    // `inputs` holds one frame template per open input label, in the graph's order.
    HRESULT build(const char *description, const std::vector<std::pair<const char *, const AVFrame *>> &inputs,
                  QString &errorText)
    {
        // Every other method relies on this having succeeded: push() and pull() use the library,
        // the sources and the sink without testing for them.
        const GifFilterLibrary *f = gifFilters();
        if (!f) {
            errorText =
                QStringLiteral("The GIF filters could not be loaded: %1").arg(QString::fromLocal8Bit(dlerror()));
            return E_FAIL;
        }
        m_graph.reset(f->graphAlloc());
        if (!m_graph)
            return E_OUTOFMEMORY;
        AVFilterInOut *openIn = nullptr;
        AVFilterInOut *openOut = nullptr;
        // The parser returns the pads it could not connect as two lists. For "[in][pal]paletteuse"
        // the open inputs are "in" and "pal", and the one open output is the mapped picture. The
        // lists are owned from the next line on, before the result is tested, so that each return
        // below frees them.
        int r = f->graphParse(m_graph.get(), description, &openIn, &openOut);
        const InOutPtr ins(openIn), outs(openOut);
        if (r < 0)
            return fail(r, errorText);
        // Each open input gets a buffer source of its own, set up from the template with the same
        // label. An input without a template is an error, since a buffer source can't be
        // configured without a size and a pixel format.
        for (AVFilterInOut *io = openIn; io; io = io->next) {
            const AVFrame *frame = nullptr;
            for (const auto &[label, templ] : inputs)
                if (io->name && QByteArray(io->name) == label)
                    frame = templ;
            if (!frame)
                return fail(AVERROR(EINVAL), errorText);
            // The time base is fixed at 1/100, so the pts of each pushed frame must be in ticks.
            // An unknown aspect ratio is 0/1 in libavutil and becomes 1/1 here: max(1, 0) over
            // max(1, 1).
            const QByteArray args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=1/100:pixel_aspect=%4/%5")
                                        .arg(frame->width)
                                        .arg(frame->height)
                                        .arg(frame->format)
                                        .arg(std::max(1, frame->sample_aspect_ratio.num))
                                        .arg(std::max(1, frame->sample_aspect_ratio.den))
                                        .toLatin1();
            AVFilterContext *src = nullptr;
            r = f->createFilter(&src, f->byName("buffer"), io->name, args.constData(), nullptr, m_graph.get());
            // The link is tried only when the filter was created; its result replaces `r`, so that
            // one failure branch serves both calls.
            if (r < 0 || (r = f->link(src, 0, io->filter_ctx, io->pad_idx)) < 0)
                return fail(r, errorText);
            m_sources.emplace_back(io->name, src);
        }
        // pull() reads a single sink, so a description must leave exactly one output open: none at
        // all and a second one are both refused.
        if (!openOut || openOut->next)
            return fail(AVERROR(EINVAL), errorText);
        r = f->createFilter(&m_sink, f->byName("buffersink"), "out", nullptr, nullptr, m_graph.get());
        if (r < 0 || (r = f->link(openOut->filter_ctx, openOut->pad_idx, m_sink, 0)) < 0)
            return fail(r, errorText);
        // Comes last because configuring checks that every pad is linked and settles the formats
        // between the filters; frames can be pushed only after it.
        r = f->graphConfig(m_graph.get(), nullptr);
        return r < 0 ? fail(r, errorText) : S_OK;
    }

    // Adds a frame (a reference is taken) or, with null, ends the input.
    HRESULT push(const char *label, AVFrame *frame, QString &errorText)
    {
        for (auto &[name, src] : m_sources) {
            if (name != label)
                continue;
            // KEEP_REF leaves the caller's frame usable. The picker needs that: it may deliver the
            // same picture for several targets, and the palette frame still belongs to the caller.
            const int r = gifFilters()->addFrame(src, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
            return r < 0 ? fail(r, errorText) : S_OK;
        }
        return E_INVALIDARG;
    }

    // The next filtered frame: S_OK, S_FALSE when none is ready or at the end.
    HRESULT pull(AVFrame *frame, QString &errorText)
    {
        const int r = gifFilters()->getFrame(m_sink, frame);
        // "Needs more input" and "ended" both become S_FALSE, which SUCCEEDED() takes as success.
        // A caller that wants to know whether it got a frame has to compare with S_OK.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return S_FALSE;
        return r < 0 ? fail(r, errorText) : S_OK;
    }

private:
    static HRESULT fail(int r, QString &errorText)
    {
        errorText = QStringLiteral("The GIF filters failed (%1)").arg(avErrorText(r));
        return hresultFromAv(r);
    }

    GraphPtr m_graph;
    // The sources and the sink are borrowed: the graph owns its filters, so these pointers are
    // good only as long as m_graph lives.
    std::vector<std::pair<QByteArray, AVFilterContext *>> m_sources;
    AVFilterContext *m_sink = nullptr;
};

// One clip with its place in the source and in the output. A clip from 2 s to 5 s that follows 4 s
// of others has start 20,000,000, span 30,000,000 and offset 40,000,000. A source time t then
// falls at offset + t - start on the output.
struct GifClipPlan
{
    QString source;
    // Counts the source's video streams from 1; 0 or less takes the first one.
    std::int32_t videoNumber = -1;
    std::int64_t start = 0;
    std::int64_t stop = platform::kEndOfTime;
    std::int64_t span = 0;   // length taken, 100-ns units
    std::int64_t offset = 0; // where the clip begins in the output, 100-ns units
};

// Picks the output frames of a group's clips. A frame stands for a target time when it is the last
// frame shown at or before it; each pick gets its output time in hundredths of a second.
class GifFramePicker
{
public:
    using Sink = std::function<HRESULT(AVFrame *frame, std::int64_t ticks)>;

    GifFramePicker(const EditEngineGifSettings &gif, std::vector<GifClipPlan> clips, RunContext &context, int firstInput)
        : m_gif(gif), m_clips(std::move(clips)), m_context(context), m_firstInput(firstInput)
    {
        // Can't overflow for plans from planClips(), which has already added up the same spans
        // with an overflow check.
        for (const GifClipPlan &c : m_clips)
            m_total += c.span;
    }

    // One pass over every clip; `progress` takes 0..100 of the pass.
    HRESULT run(const Sink &sink, const std::function<void(int)> &progress, QString &errorText)
    {
        // Starting over from the first target makes a second run choose the same pictures as the
        // first, which the palette relies on. Within a run both values carry on from clip to clip.
        m_next = 0;
        m_lastTicks = -1;
        for (std::size_t i = 0; i < m_clips.size(); ++i) {
            m_context.setInput(m_firstInput + static_cast<int>(i), m_clips[i].source);
            const HRESULT hr = runClip(m_clips[i], sink, progress, errorText);
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    }

private:
    // Target k: its time on the output and its output ticks; false past the last target.
    bool target(std::int64_t k, std::int64_t &time, std::int64_t &ticks) const
    {
        // A fixed number of pictures is spread evenly over the clips, and each is shown for
        // `delay` whatever time lies between them in the source. With 4 frames, 10 s of clips and
        // a delay of 20, the times are 0, 2.5, 5 and 7.5 s and the ticks 0, 20, 40 and 60.
        if (m_gif.exportMode == 0) {
            if (k >= m_gif.maxFrames)
                return false;
            time = av_rescale(k, m_total, m_gif.maxFrames);
            ticks = k * m_gif.delay;
            return true;
        }
        // Both values are computed from k itself, so rounding does not add up. At 15 frames per
        // second the ticks are 0, 7, 13, 20: single delays vary between 6 and 7, but every third
        // picture is exact.
        time = av_rescale(k, platform::kUnitsPerSecond, m_gif.fps);
        ticks = av_rescale(k, 100, m_gif.fps);
        return time < m_total;
    }

    // The ticks that reach the sink strictly rise through a whole pass, across clip borders too.
    // Starting at -1 lets tick 0 through. A dropped pick still counts as success, so the caller
    // goes on to its next target.
    HRESULT deliverPick(const Sink &sink, AVFrame *frame, std::int64_t ticks)
    {
        // Pictures closer than a hundredth of a second share one delay slot: the first one stays.
        if (ticks <= m_lastTicks)
            return S_OK;
        m_lastTicks = ticks;
        return sink(frame, ticks);
    }

    // Decodes one clip and hands its picks to the sink. The source is opened anew on each call, so
    // the second pass does not depend on where the first one stopped reading.
    HRESULT runClip(const GifClipPlan &clip, const Sink &sink, const std::function<void(int)> &progress,
                    QString &errorText)
    {
        InputFile in(m_context.faults());
        HRESULT hr = in.open(clip.source, errorText);
        if (FAILED(hr))
            return hr;
        AVFormatContext *ctx = in.context();
        const std::vector<int> videos = in.streamsOf(Kind::Video);
        const int pick = clip.videoNumber > 0 ? clip.videoNumber - 1 : 0;
        if (pick >= static_cast<int>(videos.size())) {
            errorText = QStringLiteral("\"%1\" has no video stream for a GIF").arg(clip.source);
            return VFW_E_NO_ACCEPTABLE_TYPES;
        }
        const int si = videos[pick];
        const AVStream *st = ctx->streams[si];
        // Lets the demuxer skip the packets of the other streams. The loop below still compares
        // the stream index, since discarding is a hint that a demuxer need not follow for every
        // packet.
        for (unsigned i = 0; i < ctx->nb_streams; ++i)
            ctx->streams[i]->discard = static_cast<int>(i) == si ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
        // Allocating a context for a null codec is allowed, so a missing decoder and a failed
        // allocation can be tested together.
        CodecPtr dec(avcodec_alloc_context3(codec));
        if (!codec || !dec) {
            errorText = QStringLiteral("No decoder for the video of \"%1\"").arg(clip.source);
            return VFW_E_NO_DECOMPRESSOR;
        }
        int r = avcodec_parameters_to_context(dec.get(), st->codecpar);
        if (r >= 0) {
            dec->pkt_timebase = st->time_base;
            r = avcodec_open2(dec.get(), codec, nullptr);
        }
        if (r < 0) {
            errorText = QStringLiteral("Can't decode the video of \"%1\" (%2)").arg(clip.source, avErrorText(r));
            return hresultFromAv(r);
        }
        // Clip times count from the file's start, but timestamps in the file need not begin at 0.
        // In a file that starts at 1.4 s, clip time 2 s is looked for at 3.4 s.
        const std::int64_t fileStart =
            ctx->start_time != AV_NOPTS_VALUE ? platform::avToUnits(ctx->start_time, AV_TIME_BASE_Q) : 0;
        // The seek aims at or before the start, because decoding has to begin at a key frame. Its
        // failure is no error: decoding then goes on from the file's beginning, and the time tests
        // in `take` pass over what lies before the clip.
        if (clip.start > 0)
            (void)av_seek_frame(ctx, -1, platform::unitsToAv(clip.start + fileStart, AV_TIME_BASE_Q),
                                AVSEEK_FLAG_BACKWARD);
        const std::int64_t end = clip.start + clip.span;

        PacketPtr packet(av_packet_alloc());
        FramePtr frame(av_frame_alloc());
        FramePtr previous;
        if (!packet || !frame)
            return E_OUTOFMEMORY;
        bool done = false;
        bool draining = false;
        // Handles one decoded frame at clip time t; sets `done` once past the clip's end.
        auto take = [&](std::int64_t t) -> HRESULT {
            // Here each decoded picture inside the clip is picked at its own time, without
            // targets. The start belongs to the clip and the end does not, so clips that meet do
            // not share a picture.
            if (m_gif.exportMode == 2) {
                if (t >= clip.start && t < end) {
                    hr = deliverPick(sink, frame.get(), (clip.offset + t - clip.start) / kUnitsPerTick);
                    if (FAILED(hr))
                        return hr;
                }
            } else {
                std::int64_t time = 0, ticks = 0;
                // A target is settled only by the first picture after it, since only then is it
                // known which was the last one before it. With pictures at 0, 40 and 80 ms, a
                // target at 66 ms waits for the one at 80 and gets the one at 40. The comparison
                // is strict, so a target at exactly 40 ms also waits and gets the picture at 40.
                while (target(m_next, time, ticks) && time < clip.offset + clip.span &&
                       clip.start + (time - clip.offset) < t) {
                    // Pictures far apart (a damaged file's) leave many targets between them.
                    if (m_context.stopRequested())
                        return E_ABORT;
                    // Without an earlier picture the clip's first one comes after the target; it
                    // is shown early so that the target is not left empty.
                    AVFrame *shown = previous ? previous.get() : frame.get();
                    // A clip that gave no picture leaves its targets behind. They are counted past
                    // here, not filled with pictures of the next clip.
                    if (time >= clip.offset) {
                        hr = deliverPick(sink, shown, ticks);
                        if (FAILED(hr))
                            return hr;
                    }
                    ++m_next;
                }
                // The clone takes a reference to the picture's data, not a copy of it. It is
                // needed because the decode loop releases `frame` right after this call.
                previous.reset(av_frame_clone(frame.get()));
                if (!previous)
                    return E_OUTOFMEMORY;
            }
            // Tested after the picks: a picture past the end is not part of the clip, but it
            // settles the targets between the last picture and the end.
            if (t >= end)
                done = true;
            if (progress && clip.span > 0 && m_total > 0) {
                const std::int64_t passed = clip.offset + std::clamp<std::int64_t>(t - clip.start, 0, clip.span);
                progress(percentPassed(passed, 0, m_total));
            }
            return S_OK;
        };
        while (!done) {
            if (m_context.stopRequested())
                return E_ABORT;
            if (!draining) {
                r = in.read(packet.get());
                if (r < 0 && !in.atEnd(r)) {
                    errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(clip.source, avErrorText(r));
                    return hresultFromAv(r);
                }
                if (r < 0) {
                    // The null packet tells the decoder that no more input comes, so that it gives
                    // out the pictures it still holds back for reordering. From here on nothing is
                    // read, and the loop ends when the decoder reports its end.
                    draining = true;
                    r = avcodec_send_packet(dec.get(), nullptr);
                } else {
                    r = packet->stream_index == si ? avcodec_send_packet(dec.get(), packet.get()) : 0;
                    av_packet_unref(packet.get());
                }
                // A packet that the decoder rejects as invalid is dropped and reading goes on, so
                // a damaged spot need not cost the whole GIF. Other failures end the pass.
                if (r < 0 && r != AVERROR(EAGAIN) && r != AVERROR_EOF && r != AVERROR_INVALIDDATA) {
                    errorText = QStringLiteral("Can't decode \"%1\" (%2)").arg(clip.source, avErrorText(r));
                    return hresultFromAv(r);
                }
            }
            // Takes out everything the decoder has ready before the next packet is sent; a decoder
            // with pictures waiting may refuse new input.
            for (;;) {
                r = avcodec_receive_frame(dec.get(), frame.get());
                if (r == AVERROR(EAGAIN))
                    break;
                if (r == AVERROR_EOF) {
                    done = true;
                    break;
                }
                if (r < 0) {
                    errorText = QStringLiteral("Can't decode \"%1\" (%2)").arg(clip.source, avErrorText(r));
                    return hresultFromAv(r);
                }
                const std::int64_t ts = frame->best_effort_timestamp;
                const std::int64_t t = ts == AV_NOPTS_VALUE ? 0 : platform::avToUnits(ts, st->time_base) - fileStart;
                // `t` was computed before this call because the sinks overwrite the frame's pts
                // with output ticks.
                hr = take(t);
                av_frame_unref(frame.get());
                if (FAILED(hr))
                    return hr;
                if (done)
                    break;
            }
        }
        // Targets after the last picture show it until the clip's end.
        if (m_gif.exportMode != 2 && previous) {
            std::int64_t time = 0, ticks = 0;
            while (target(m_next, time, ticks) && time < clip.offset + clip.span) {
                if (m_context.stopRequested())
                    return E_ABORT;
                if (time >= clip.offset) {
                    hr = deliverPick(sink, previous.get(), ticks);
                    if (FAILED(hr))
                        return hr;
                }
                ++m_next;
            }
        }
        return S_OK;
    }

    const EditEngineGifSettings m_gif;
    const std::vector<GifClipPlan> m_clips;
    RunContext &m_context;
    const int m_firstInput;
    std::int64_t m_total = 0;
    // Index of the next target on the whole output, not within a clip.
    std::int64_t m_next = 0;
    std::int64_t m_lastTicks = -1;
};

// Writes one GIF: encoder, container and the output file under its temporary name.
class GifWriter
{
public:
    explicit GifWriter(const FaultPlan *faults) : m_file(faults) {}

    HRESULT open(const QString &path, const AVFrame *first, bool measureOnly, QString &errorText)
    {
        m_path = path;
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_GIF);
        m_enc.reset(avcodec_alloc_context3(codec));
        if (!codec || !m_enc) {
            errorText = QStringLiteral("No GIF encoder");
            return VFW_E_NO_ACCEPTABLE_TYPES;
        }
        m_enc->width = first->width;
        m_enc->height = first->height;
        // The encoder gets the frames as paletteuse gives them out: one byte per pixel, with the
        // palette in the frame.
        m_enc->pix_fmt = AV_PIX_FMT_PAL8;
        m_enc->time_base = kGifTimeBase;
        m_enc->sample_aspect_ratio = first->sample_aspect_ratio;
        // Opened before the output file, so a refused encoder returns with no file opened. It must
        // also come before its parameters are copied to the stream below, which the header is
        // written from.
        int r = avcodec_open2(m_enc.get(), codec, nullptr);
        if (r < 0)
            return fail(r, errorText);
        HRESULT hr = m_file.open(path, measureOnly, errorText);
        if (FAILED(hr))
            return hr;
        AVFormatContext *created = nullptr;
        r = avformat_alloc_output_context2(&created, nullptr, "gif", nullptr);
        m_ctx.reset(created);
        if (r < 0)
            return fail(r, errorText);
        // Has to be set before the header is written, as that is the first write through it.
        m_ctx->pb = m_file.io(); // the file's, not the context's
        AVStream *st = avformat_new_stream(m_ctx.get(), nullptr);
        if (!st)
            return E_OUTOFMEMORY;
        st->time_base = kGifTimeBase;
        r = avcodec_parameters_from_context(st->codecpar, m_enc.get());
        if (r >= 0)
            r = avformat_write_header(m_ctx.get(), nullptr);
        return r < 0 ? fail(r, errorText) : S_OK;
    }

    // A paletted frame at `ticks` hundredths; null flushes the encoder.
    HRESULT encode(AVFrame *frame, QString &errorText)
    {
        int r = avcodec_send_frame(m_enc.get(), frame);
        if (r < 0 && r != AVERROR_EOF)
            return fail(r, errorText);
        PacketPtr packet(av_packet_alloc());
        if (!packet)
            return E_OUTOFMEMORY;
        for (;;) {
            r = avcodec_receive_packet(m_enc.get(), packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return S_OK;
            if (r < 0)
                return fail(r, errorText);
            // Each picture is shown until the next one; the held one learns its delay now.
            if (m_held) {
                // With pictures at ticks 0, 7 and 13, the packet of 0 is written with a delay of 7
                // when the one of 7 arrives, and that one with 6 when 13 arrives.
                m_held->duration = std::max<std::int64_t>(1, packet->pts - m_held->pts);
                const HRESULT hr = writeHeld(errorText);
                if (FAILED(hr))
                    return hr;
            }
            // The clone keeps the data alive, as the next receive reuses `packet`.
            m_held.reset(av_packet_clone(packet.get()));
            av_packet_unref(packet.get());
            if (!m_held)
                return E_OUTOFMEMORY;
        }
    }

    // The order matters: flushing moves the last packet into m_held, which then gets its duration
    // from the caller as no later picture can tell it, and the trailer must follow the last
    // packet. Call it once, after the last encode().
    HRESULT finish(std::int64_t lastDuration, QString &errorText)
    {
        HRESULT hr = encode(nullptr, errorText);
        if (FAILED(hr))
            return hr;
        if (m_held) {
            m_held->duration = std::max<std::int64_t>(1, lastDuration);
            hr = writeHeld(errorText);
            if (FAILED(hr))
                return hr;
        }
        const int r = av_write_trailer(m_ctx.get());
        // Writes are buffered, so a write that failed may show only in the file's own error and
        // not in the trailer's result. The file is committed only when neither reports a failure.
        if (r < 0 || m_file.error())
            return fail(r < 0 ? r : AVERROR(m_file.error()), errorText);
        return m_file.commit(errorText);
    }

    std::int64_t bytes() const { return m_file.bytes(); }

private:
    HRESULT writeHeld(QString &errorText)
    {
        m_held->stream_index = 0;
        // Writing the header may change the stream's time base, so the one it has now is used
        // instead of assuming 1/100.
        av_packet_rescale_ts(m_held.get(), kGifTimeBase, m_ctx->streams[0]->time_base);
        const int r = av_interleaved_write_frame(m_ctx.get(), m_held.get()); // takes the packet's data
        m_held.reset();
        return r < 0 ? fail(r, errorText) : S_OK;
    }

    HRESULT fail(int r, QString &errorText)
    {
        // The output file's errno goes before the library's code, so that the message names the
        // cause, such as a full disk.
        if (m_file.error())
            r = AVERROR(m_file.error());
        errorText = QStringLiteral("Can't write the GIF \"%1\" (%2)").arg(m_path, avErrorText(r));
        return hresultFromAv(r);
    }

    QString m_path;
    CodecPtr m_enc;
    OutputFile m_file;
    // Writes through m_file's AVIO context: declared after it, so it is freed first.
    platform::av::AvFormatOutputPtr m_ctx;
    PacketPtr m_held;
};

// Length of a clip in 100-ns units, never negative; the result counts only when `hr` is a success.
// The source is probed only for an open end: 12.5 s of source from a start of 2 s give
// 105,000,000.
std::int64_t clipLength(const QString &source, std::int64_t start, std::int64_t stop, QString &errorText, HRESULT &hr)
{
    if (stop != platform::kEndOfTime) {
        hr = S_OK;
        return std::max<std::int64_t>(0, stop - start);
    }
    double seconds = 0.0;
    hr = probeSourceLength(source, seconds);
    if (FAILED(hr)) {
        errorText = QStringLiteral("Can't open \"%1\"").arg(source);
        return 0;
    }
    // A damaged header may state a length past the reach of 100-ns times: it reaches to their end.
    const double units = seconds * platform::kUnitsPerSecond;
    // Compared as doubles before the cast, because converting a double that does not fit into a
    // 64-bit integer is undefined.
    const std::int64_t length =
        units < static_cast<double>(platform::kEndOfTime) ? static_cast<std::int64_t>(units) : platform::kEndOfTime;
    return std::max<std::int64_t>(0, length - start);
}

// The clips of a group's first track that have a source, each placed after the one before.
HRESULT planClips(const KVN_TimeLineTrack &track, std::vector<GifClipPlan> &plans, QString &errorText)
{
    std::int64_t offset = 0;
    for (const KVN_TimeLineClip &clip : track.clips) {
        if (clip.src.isEmpty())
            continue;
        GifClipPlan plan;
        plan.source = clip.src;
        // The clip's own choice of stream goes before the track's.
        plan.videoNumber = clip.video != timeline::kStreamNotSet ? clip.video : track.video;
        // Positions name no times: the clip begins at 0 and runs to the source's end, or has no
        // length when its stop is the beginning.
        if (clip.timeFormat == timeline::TimeUnit::Position) {
            plan.start = 0;
            plan.stop = clip.stop == timeline::Position::Begin ? 0 : platform::kEndOfTime;
        } else if (!(clip.start == 0 && clip.stop == 0)) {
            plan.start = std::max<std::int64_t>(0, clip.start);
            plan.stop = clip.stop <= 0 ? platform::kEndOfTime : clip.stop;
        }
        HRESULT hr = S_OK;
        plan.span = clipLength(plan.source, plan.start, plan.stop, errorText, hr);
        if (FAILED(hr))
            return hr;
        // Stored before the addition below moves `offset` on to where the next clip begins.
        plan.offset = offset;
        // A damaged header's length may take the clips past the reach of 100-ns times.
        if (__builtin_add_overflow(offset, plan.span, &offset)) {
            errorText =
                QStringLiteral("\"%1\" states a length that takes the GIF past any time it can hold").arg(plan.source);
            return VFW_E_INVALID_FILE_FORMAT;
        }
        plans.push_back(plan);
    }
    return S_OK;
}

// The group's output file, named after its first clip when the group names none; never one of
// its inputs.
HRESULT outputPathOf(const KVN_TimeLineGroup &group, const std::vector<GifClipPlan> &plans, QString &path,
                     QString &errorText)
{
    path = group.output;
    // Needs at least one plan, since the default name is made from the first; runGroup() returns
    // earlier when there are none.
    if (path.isEmpty())
        path = defaultOutputName(plans.front().source, group.outdir, group.outmask, 1, QStringLiteral("gif"));
    // Compared as absolute paths, so a relative name for the output still matches an input given
    // in full.
    for (const GifClipPlan &p : plans)
        if (QFileInfo(p.source).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) {
            errorText = QStringLiteral("The output file \"%1\" is one of the input files").arg(path);
            return E_INVALIDARG;
        }
    return S_OK;
}

// The first pass: one palette over every picked picture, left in `palette`.
HRESULT makePalette(GifFramePicker &picker, const std::function<void(int)> &progress, AVFrame *palette,
                    QString &errorText)
{
    GifFilterChain chain;
    bool ready = false;
    HRESULT hr = picker.run(
        [&](AVFrame *frame, std::int64_t ticks) -> HRESULT {
            // The graph is built with the first picture, because its source needs a real frame's
            // size and format. `ready` therefore also tells afterwards whether anything was picked
            // at all.
            if (!ready) {
                const HRESULT built = chain.build("[in]palettegen=stats_mode=full", {{"in", frame}}, errorText);
                if (FAILED(built))
                    return built;
                ready = true;
            }
            // The graph's time base is 1/100, so the ticks serve as the pts as they are.
            frame->pts = ticks;
            return chain.push("in", frame, errorText);
        },
        progress, errorText);
    if (FAILED(hr))
        return hr;
    if (!ready) {
        errorText = QStringLiteral("The fragment holds no picture for a GIF");
        return VFW_E_NOT_FOUND;
    }
    // palettegen gives out its palette only after its input has ended, so the end must be pushed
    // before the one pull.
    hr = chain.push("in", nullptr, errorText);
    if (SUCCEEDED(hr))
        hr = chain.pull(palette, errorText);
    // S_FALSE, no frame, is a failure here although SUCCEEDED() would accept it; it is turned into
    // E_FAIL for the caller.
    if (hr != S_OK) {
        errorText = QStringLiteral("No palette could be made for the GIF");
        return FAILED(hr) ? hr : E_FAIL;
    }
    return S_OK;
}

// The second pass: the same pictures mapped onto the palette and encoded into the output file,
// which is opened with the first mapped picture.
class GifPaletteUse
{
public:
    // The settings, the palette and the context are kept by reference or pointer, so they must
    // outlive this object.
    GifPaletteUse(const EditEngineGifSettings &gif, std::int64_t totalSpan, AVFrame *palette, const QString &path,
                  RunContext &context)
        : m_gif(gif), m_totalSpan(totalSpan), m_palette(palette), m_path(path), m_context(context),
          m_writer(context.faults())
    {
    }

    HRESULT run(GifFramePicker &picker, const std::function<void(int)> &progress, QString &errorText)
    {
        m_mapped.reset(av_frame_alloc());
        if (!m_mapped)
            return E_OUTOFMEMORY;
        HRESULT hr = picker.run([&](AVFrame *frame, std::int64_t ticks) { return add(frame, ticks, errorText); },
                                progress, errorText);
        // Ending the input releases pictures the filter may still hold back. They have to be
        // encoded before finish() flushes the encoder and closes the GIF.
        if (SUCCEEDED(hr))
            hr = m_mapper.push("in", nullptr, errorText);
        if (SUCCEEDED(hr))
            hr = drain(errorText);
        if (FAILED(hr))
            return hr;
        if (!m_open) {
            errorText = QStringLiteral("The fragment holds no picture for a GIF");
            return VFW_E_NOT_FOUND;
        }
        hr = m_writer.finish(lastDuration(), errorText);
        if (SUCCEEDED(hr))
            m_context.setOutputSize(m_writer.bytes());
        return hr;
    }

private:
    HRESULT add(AVFrame *frame, std::int64_t ticks, QString &errorText)
    {
        if (!m_mapperReady) {
            const HRESULT built = m_mapper.build("[in][pal]paletteuse", {{"in", frame}, {"pal", m_palette}}, errorText);
            if (FAILED(built))
                return built;
            // The palette is a single frame at time 0 with the end of its input right after it.
            // The filter then waits for no other palette and uses this one for every picture.
            m_palette->pts = 0;
            HRESULT pushed = m_mapper.push("pal", m_palette, errorText);
            if (SUCCEEDED(pushed))
                pushed = m_mapper.push("pal", nullptr, errorText);
            if (FAILED(pushed))
                return pushed;
            m_mapperReady = true;
        }
        // Kept for lastDuration(), which needs the time of the last picture once the pass is over.
        m_lastTicks = ticks;
        frame->pts = ticks;
        const HRESULT pushed = m_mapper.push("in", frame, errorText);
        // Draining after every push keeps mapped pictures from piling up in the graph.
        return FAILED(pushed) ? pushed : drain(errorText);
    }

    // Encodes every mapped picture the filters hold.
    HRESULT drain(QString &errorText)
    {
        for (;;) {
            const HRESULT got = m_mapper.pull(m_mapped.get(), errorText);
            if (got != S_OK)
                return FAILED(got) ? got : S_OK;
            if (!m_open) {
                const HRESULT opened = m_writer.open(m_path, m_mapped.get(), m_context.measureOnly(), errorText);
                if (FAILED(opened))
                    return opened;
                m_open = true;
            }
            const HRESULT encoded = m_writer.encode(m_mapped.get(), errorText);
            // Released before the result is tested, so the frame is empty for the next pull and
            // holds no data after a failure.
            av_frame_unref(m_mapped.get());
            if (FAILED(encoded))
                return encoded;
            m_context.setOutputSize(m_writer.bytes());
        }
    }

    // How long the last picture shows, hundredths of a second.
    std::int64_t lastDuration() const
    {
        if (m_gif.exportMode == 0)
            return m_gif.delay;
        if (m_gif.exportMode == 1)
            return std::max<std::int64_t>(1, 100 / m_gif.fps);
        return std::max<std::int64_t>(1, (m_totalSpan / kUnitsPerTick) - m_lastTicks);
    }

    const EditEngineGifSettings &m_gif;
    const std::int64_t m_totalSpan; // 100-ns units
    AVFrame *const m_palette;       // the caller's
    const QString m_path;
    RunContext &m_context;
    GifFilterChain m_mapper;
    GifWriter m_writer;
    FramePtr m_mapped;
    bool m_mapperReady = false;
    bool m_open = false;
    std::int64_t m_lastTicks = 0;
};

HRESULT runGroup(const KVN_TimeLineGroup &group, const EditEngineGifSettings &gif, int firstInput, int outputIndex,
                 RunContext &context, int groupIndex, int groupCount, QString &errorText)
{
    std::vector<GifClipPlan> plans;
    HRESULT hr = planClips(group.tracks.front(), plans, errorText);
    // A group whose clips all lack a source is no error: it succeeds without writing a file.
    if (FAILED(hr) || plans.empty())
        return hr;
    // At a fixed rate the GIF takes a picture at every step of the clips' span, whatever the source
    // holds there: a damaged header's length would keep the run going for ever.
    const auto tooLong = std::find_if(plans.begin(), plans.end(),
                                      [](const GifClipPlan &p) { return p.offset + p.span > kLongestFill; });
    // Only the fixed rate needs this limit. The other modes are bounded by the frame count or by
    // the pictures the source really holds.
    if (gif.exportMode == 1 && tooLong != plans.end()) {
        errorText = QStringLiteral("A GIF at a fixed rate of %1 hours, to the end of \"%2\", is longer than the "
                                   "engine makes (%3 hours)")
                        .arg((tooLong->offset + tooLong->span) / (3600 * kSecond))
                        .arg(tooLong->source)
                        .arg(kLongestFill / (3600 * kSecond));
        return VFW_E_INVALID_FILE_FORMAT;
    }
    QString path;
    hr = outputPathOf(group, plans, path, errorText);
    if (FAILED(hr))
        return hr;
    context.setOutput(outputIndex, path);
    QDir().mkpath(QFileInfo(path).absolutePath());

    GifFramePicker picker(gif, plans, context, firstInput);
    // Each pass is half of the group's progress.
    auto report = [&](int pass) {
        // `pass` is captured by value because the returned function outlives the call that made
        // it. Second pass at 40 percent: the output is at (100 + 40) / 2 = 70, and for the second
        // of two groups the whole task is at (100 + 70) / 2 = 85.
        return [&, pass](int percent) {
            const int output = (pass * 100 + percent) / 2;
            context.setPercents(percent, output, (groupIndex * 100 + output) / std::max(1, groupCount));
        };
    };
    FramePtr palette(av_frame_alloc());
    if (!palette)
        return E_OUTOFMEMORY;
    hr = makePalette(picker, report(0), palette.get(), errorText);
    if (FAILED(hr))
        return hr;
    // The last clip's end is the length of all clips together, as they follow each other without
    // gaps.
    const std::int64_t totalSpan = plans.back().offset + plans.back().span;
    GifPaletteUse encoder(gif, totalSpan, palette.get(), path, context);
    return encoder.run(picker, report(1), errorText);
}

} // namespace

// One GIF group is enough to make the whole task a GIF task, even when other groups write
// something else.
bool isGifTask(const KVN_TimeLine &task)
{
    for (const KVN_TimeLineGroup &group : task.groups)
        if (group.out_type == timeline::OutType::Gif)
            return true;
    return false;
}

// Keeps the divisors of the picker and of lastDuration() above 0: the frame count in mode 0, the
// rate in mode 1. Mode 2 takes its times from the source and needs no setting.
HRESULT checkGifSettings(const EditEngineGifSettings &gif, QString &errorText)
{
    switch (gif.exportMode) {
    case 0:
        if (gif.maxFrames <= 0 || gif.delay <= 0) {
            errorText = QStringLiteral("GIF export of equidistant frames needs a frame count and a frame duration "
                                       "above 0 (frames %1, duration %2)")
                            .arg(gif.maxFrames)
                            .arg(gif.delay);
            return E_INVALIDARG;
        }
        return S_OK;
    case 1:
        if (gif.fps <= 0) {
            errorText = QStringLiteral("GIF export at a given rate needs frames per second above 0 (%1)").arg(gif.fps);
            return E_INVALIDARG;
        }
        return S_OK;
    case 2:
        return S_OK;
    default:
        errorText = QStringLiteral("Unknown GIF export mode %1").arg(gif.exportMode);
        return E_INVALIDARG;
    }
}

HRESULT runGifTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &, RunContext &context,
                   QString &errorText)
{
    const EditEngineGifSettings gif = context.gifSettings();
    // Checked before any group runs, so bad settings leave no directory or file behind.
    HRESULT hr = checkGifSettings(gif, errorText);
    if (FAILED(hr))
        return hr;
    int input = firstInput;
    for (int g = 0; g < task.groupCount(); ++g) {
        const KVN_TimeLineGroup &group = task.groups[g];
        if (group.tracks.empty() || group.tracks.front().clips.empty())
            continue;
        const int clips = group.tracks.front().clipCount();
        if (group.out_type != timeline::OutType::Gif) {
            // A companion output of a GIF job (subtitles): nothing to draw, so it is not written.
            input += clips;
            continue;
        }
        // Outputs are numbered by the group's place in the task, so a group that was skipped keeps
        // its number and later ones do not move up. The first failing group ends the task; files
        // finished by earlier groups stay.
        hr = runGroup(group, gif, input, firstOutput + g, context, g, task.groupCount(), errorText);
        if (FAILED(hr))
            return hr;
        // Inputs are numbered through the whole task, so each group's count moves the next group's
        // first input on, as it does for a group that is not written.
        input += clips;
    }
    return S_OK;
}

} // namespace editengine
