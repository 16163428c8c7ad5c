#include "components/editengine/SmartCut.h"

#include "components/editengine/AvPointers.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/SmartComponents.h"
#include "components/editengine/StreamCopy.h"

#include "core/FileNameUtils.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <memory>

extern "C" {
#include <libavutil/opt.h>
}

namespace editengine {

namespace {

using PacketPtr = AvPacketPtr;
using FramePtr = AvFramePtr;
using CodecPtr = AvCodecPtr;

constexpr std::int64_t kEnd = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kSecond = 10'000'000;

std::int64_t to100ns(std::int64_t ts, AVRational tb)
{
    return ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(ts, tb, kTime100ns);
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
    if (codec != par->codec_id || par->video_delay > 0)
        return -1; // B-frames would need the end of each fragment encoded too
    const bool avi = format == "avi";
    const bool fits = avi ? (codec == AV_CODEC_ID_MPEG4 || codec == AV_CODEC_ID_MSMPEG4V2 ||
                             codec == AV_CODEC_ID_MSMPEG4V3 || codec == AV_CODEC_ID_H263)
                          : (codec == AV_CODEC_ID_WMV1 || codec == AV_CODEC_ID_WMV2);
    if (!fits || FAILED(checkSmartCapability(codec, par->width, par->height, {}, {}, nullptr, nullptr)))
        return -1;
    return videos.front();
}

bool groupQualifies(const KVN_TimeLineGroup &group)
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
        InputFile in;
        QString errorText;
        if (FAILED(in.open(clip.src, errorText)) || smartVideoStream(in) < 0) {
            return false;
        }
        const QByteArray format(in.context()->iformat->name);
        if (!(group.out_type == timeline::OutType::None ||
              (group.out_type == timeline::OutType::Avi && format == "avi") ||
              (group.out_type == timeline::OutType::Asf && format == "asf")))
            return false;
    }
    return true;
}

// Whether decoding can start at a packet. H.263 in AVI marks every picture as a key frame, so its
// picture header's coding type decides (0 intra, 1 inter, after the start code, the temporal
// reference and eight type bits).
bool startsDecoding(AVCodecID codec, const AVPacket *p)
{
    if (codec == AV_CODEC_ID_H263)
        return p->size > 4 && ((p->data[4] >> 1) & 1) == 0;
    return (p->flags & AV_PKT_FLAG_KEY) != 0;
}

// Where a fragment begins in the output and what its seam holds.
struct Seam
{
    std::int64_t start = 0;     // output time of the fragment's first picture (100-ns)
    std::int64_t copyStart = 0; // output time of the first copied picture; kEnd when none is
    int encoded = 0;            // pictures encoded again before it
};

// The coding options of an MPEG-4 Part 2 stream that its pictures depend on, from its video object
// layer header: pictures encoded again must use the same, or the copied ones decode wrongly.
struct VolOptions
{
    bool found = false;
    bool supported = true; // false for sprites (GMC) and custom quantiser matrices
    int timeResolution = 0;
    bool interlaced = false;
    bool mpegQuant = false;
    bool quarterPel = false;
};

class BitReader
{
public:
    BitReader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint32_t read(int bits)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < bits; ++i) {
            const std::uint32_t bit = m_pos < m_size * 8 ? (m_data[m_pos / 8] >> (7 - m_pos % 8)) & 1 : 0;
            value = (value << 1) | bit;
            ++m_pos;
        }
        return value;
    }
    bool ok() const { return m_pos <= m_size * 8; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

VolOptions parseVol(const std::uint8_t *data, std::size_t size)
{
    VolOptions vol;
    for (std::size_t i = 0; data && i + 4 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || (data[i + 3] & 0xF0) != 0x20)
            continue;
        BitReader bits(data + i + 4, size - i - 4);
        bits.read(1); // random accessible
        bits.read(8); // object type
        int verid = 1;
        if (bits.read(1)) {
            verid = static_cast<int>(bits.read(4));
            bits.read(3);
        }
        if (bits.read(4) == 15) // extended pixel aspect
            bits.read(16);
        if (bits.read(1)) { // control parameters
            bits.read(3);
            if (bits.read(1))
                bits.read(79); // buffer parameters
        }
        const std::uint32_t shape = bits.read(2);
        if (shape != 0) {
            vol.supported = false;
            return vol;
        }
        bits.read(1);
        vol.timeResolution = static_cast<int>(bits.read(16));
        bits.read(1);
        if (bits.read(1)) { // fixed rate
            int n = 1;
            while ((1 << n) < vol.timeResolution)
                ++n;
            bits.read(n);
        }
        bits.read(1 + 13 + 1 + 13 + 1); // size
        vol.interlaced = bits.read(1) != 0;
        bits.read(1); // overlapped blocks off
        if (bits.read(verid == 1 ? 1 : 2) != 0)
            vol.supported = false; // sprites and global motion
        if (bits.read(1))          // not 8 bits
            bits.read(8);
        vol.mpegQuant = bits.read(1) != 0;
        if (vol.mpegQuant && (bits.read(1) || bits.read(1)))
            vol.supported = false; // custom matrices
        if (verid != 1)
            vol.quarterPel = bits.read(1) != 0;
        vol.found = bits.ok() && vol.timeResolution > 0;
        return vol;
    }
    return vol;
}

// Encodes the pictures before the first copied key frame so that they fit the stream's header.
class HeadEncoder
{
public:
    HRESULT open(const AVStream *st, const AVFrame *first, const QString &encoderName, std::int64_t bitRate,
                 const VolOptions &vol, QString &errorText)
    {
        const AVCodec *codec = avcodec_find_encoder_by_name(encoderName.toLatin1().constData());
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
        m_ctx->gop_size = par->codec_id == AV_CODEC_ID_MPEG4 ? 600 : 1;
        m_ctx->max_b_frames = 0;
        m_ctx->bit_rate = std::max<std::int64_t>(bitRate, 100'000);
        m_ctx->qmin = 1;
        m_ctx->qmax = 3; // the replaced pictures keep the copied ones' quality
        if (vol.found) {
            m_ctx->time_base = AVRational{1, vol.timeResolution};
            if (vol.quarterPel)
                m_ctx->flags |= AV_CODEC_FLAG_QPEL;
            if (vol.interlaced)
                m_ctx->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
            if (vol.mpegQuant)
                av_opt_set_int(m_ctx->priv_data, "mpeg_quant", 1, 0);
        }
        // Slices in parallel; decoders of these formats read them as any other picture.
        m_ctx->thread_count = 0;
        m_ctx->thread_type = FF_THREAD_SLICE;
        m_timeBase = m_ctx->time_base;
        const int r = avcodec_open2(m_ctx.get(), codec, nullptr);
        if (r < 0) {
            errorText = QStringLiteral("Can't encode the fragment's first pictures (%1)").arg(avErrorText(r));
            return hresultFromAv(r);
        }
        return S_OK;
    }

    // A frame (null drains); each packet is written with the segment's shift.
    HRESULT encode(AVFrame *frame, Muxer &mux, const AVStream *st, std::int64_t shift, QString &errorText)
    {
        if (frame) {
            frame->pict_type = AV_PICTURE_TYPE_NONE;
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
            const HRESULT hr = mux.write(packet.get(), 0, m_timeBase, shift);
            av_packet_unref(packet.get());
            if (FAILED(hr))
                return hr;
        }
    }

private:
    CodecPtr m_ctx;
    AVRational m_timeBase{1, 1};
};

class SmartGroup
{
public:
    SmartGroup(const KVN_TimeLineGroup &group, int firstInput, int outputIndex, JobState &job, RunContext &context,
               QString &errorText)
        : m_group(group), m_firstInput(firstInput), m_outputIndex(outputIndex), m_job(job), m_context(context),
          m_errorText(errorText)
    {}

    HRESULT run(QString &note);

private:
    HRESULT cutClip(InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset,
                    std::int64_t &length, Seam &seam);
    HRESULT checkSeams(const QString &path, const std::vector<Seam> &seams, QString &note);

    const KVN_TimeLineGroup &m_group;
    const int m_firstInput;
    const int m_outputIndex;
    JobState &m_job;
    RunContext &m_context;
    QString &m_errorText;
    Muxer m_mux;
    std::vector<int> m_audioOutput; // by input stream: output stream of an audio stream, else -1
};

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

HRESULT SmartGroup::cutClip(InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset,
                            std::int64_t &length, Seam &seam)
{
    AVFormatContext *ctx = in.context();
    const int v = smartVideoStream(in);
    const AVStream *st = ctx->streams[v];
    const std::int64_t fileStart =
        ctx->start_time != AV_NOPTS_VALUE ? av_rescale_q(ctx->start_time, AV_TIME_BASE_Q, kTime100ns) : 0;
    const bool whole = clip.start == 0 && clip.stop == 0;
    const std::int64_t start = (whole ? 0 : std::max<std::int64_t>(0, clip.start)) + fileStart;
    const std::int64_t stop = whole || clip.stop <= 0 ? kEnd : clip.stop + fileStart;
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
    if (!fromStart && av_seek_frame(ctx, v, av_rescale_q(start, kTime100ns, st->time_base), AVSEEK_FLAG_BACKWARD) < 0)
        fromStart = true;
    std::vector<PacketPtr> early; // packets read while checking the seek
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (fromStart) {
            HRESULT hr = in.rewind(m_errorText);
            if (FAILED(hr))
                return hr;
            ctx = in.context();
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
            early.emplace_back(av_packet_clone(packet.get()));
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

    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!codec || !decoder)
        return capability::kNoDecoder;
    int r = avcodec_parameters_to_context(decoder.get(), st->codecpar);
    if (r >= 0) {
        decoder->pkt_timebase = st->time_base;
        // One group of pictures at most: threads cost more to start than they save.
        decoder->thread_count = 1;
        r = avcodec_open2(decoder.get(), codec, nullptr);
    }
    if (r < 0) {
        m_errorText = QStringLiteral("Can't decode the video of \"%1\" (%2)").arg(clip.src, avErrorText(r));
        return hresultFromAv(r);
    }

    // Head: pictures from the start up to the first key frame at or after it, decoded from the key
    // frame before the start and kept until that key frame tells how many bytes they replace.
    bool head = true;
    bool videoDone = false;
    std::int64_t gopStart = AV_NOPTS_VALUE;
    std::int64_t gopBytes = 0;
    VolOptions headerVol;
    std::vector<FramePtr> pictures;
    FramePtr frame(av_frame_alloc());
    if (!frame)
        return E_OUTOFMEMORY;
    std::int64_t videoEnd = start;
    const std::int64_t frameDuration =
        st->avg_frame_rate.num > 0 ? av_rescale_q(1, av_inv_q(st->avg_frame_rate), kTime100ns) : 400'000;

    auto receive = [&]() -> HRESULT {
        for (;;) {
            const int got = avcodec_receive_frame(decoder.get(), frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return S_OK;
            if (got < 0)
                return hresultFromAv(got);
            const std::int64_t t = to100ns(frame->best_effort_timestamp, st->time_base);
            if (t >= start && t < stop) {
                frame->pts = frame->best_effort_timestamp;
                pictures.emplace_back(av_frame_clone(frame.get()));
            }
            av_frame_unref(frame.get());
        }
    };
    // Ends the head at `until` (the first copied key frame, or the fragment's end).
    auto finishHead = [&](std::int64_t until) -> HRESULT {
        head = false;
        (void)avcodec_send_packet(decoder.get(), nullptr);
        HRESULT hr = receive();
        if (FAILED(hr))
            return hr;
        if (pictures.empty())
            return S_OK;
        const std::int64_t span = std::max<std::int64_t>(until - gopStart, frameDuration);
        const std::int64_t bitRate = gopBytes * 8 * kSecond / span;
        VolOptions vol;
        if (st->codecpar->codec_id == AV_CODEC_ID_MPEG4) {
            vol = parseVol(st->codecpar->extradata, static_cast<std::size_t>(st->codecpar->extradata_size));
            if (!vol.found)
                vol = headerVol;
            if (!vol.supported) {
                m_errorText = QStringLiteral("The MPEG-4 stream uses options its pictures cannot be encoded with");
                return capability::kNoEncoder;
            }
        }
        HeadEncoder encoder;
        hr = encoder.open(st, pictures.front().get(),
                          smartEncoderName(st->codecpar->codec_id, m_context.smartEncoderPreference()), bitRate, vol,
                          m_errorText);
        for (FramePtr &picture : pictures) {
            if (SUCCEEDED(hr))
                hr = encoder.encode(picture.get(), m_mux, st, shift, m_errorText);
            videoEnd = std::max(videoEnd, to100ns(picture->pts, st->time_base) + frameDuration);
        }
        if (SUCCEEDED(hr))
            hr = encoder.encode(nullptr, m_mux, st, shift, m_errorText);
        seam.encoded = static_cast<int>(pictures.size());
        pictures.clear();
        return hr;
    };

    seam.start = offset;
    seam.copyStart = kEnd;
    std::size_t next = 0;
    for (;;) {
        if (m_context.stopRequested())
            return E_ABORT;
        const AVPacket *p = nullptr;
        if (next < early.size()) {
            p = early[next++].get();
        } else {
            r = in.read(packet.get());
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
            if (head && (t >= stop || (key && t >= start && gopStart != AV_NOPTS_VALUE))) {
                hr = finishHead(std::min(t, stop));
                if (SUCCEEDED(hr) && t < stop)
                    seam.copyStart = t + shift;
            } else if (head && key && t >= start && gopStart == AV_NOPTS_VALUE) {
                head = false; // the fragment starts on a key frame: nothing to encode
                seam.copyStart = t + shift;
            }
            if (SUCCEEDED(hr) && head) {
                if (key && gopStart == AV_NOPTS_VALUE) {
                    gopStart = t;
                    // A stream without a header block carries it before its key frames.
                    if (st->codecpar->codec_id == AV_CODEC_ID_MPEG4)
                        headerVol = parseVol(p->data, static_cast<std::size_t>(p->size));
                }
                if (gopStart != AV_NOPTS_VALUE) {
                    gopBytes += p->size;
                    r = avcodec_send_packet(decoder.get(), p);
                    if (r < 0 && r != AVERROR_INVALIDDATA)
                        hr = hresultFromAv(r);
                    else
                        hr = receive();
                }
            } else if (SUCCEEDED(hr)) {
                if (t >= stop) {
                    videoDone = true;
                } else {
                    hr = m_mux.write(p, 0, ps->time_base, shift);
                    videoEnd = std::max(videoEnd, t + frameDuration);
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
        if (stop != kEnd && t != AV_NOPTS_VALUE && clipIndex >= 0) {
            const int percent = static_cast<int>(
                std::clamp<std::int64_t>((t - start) * 100 / std::max<std::int64_t>(1, stop - start), 0, 100));
            m_context.setPercents(percent, percent, percent);
        }
    }
    if (head) {
        const HRESULT hr = finishHead(stop == kEnd ? videoEnd + frameDuration : stop);
        if (FAILED(hr))
            return hr;
    }
    length = (stop == kEnd ? videoEnd : std::min(stop, videoEnd)) - start;
    return S_OK;
}

// Decodes each seam of the output: the pictures encoded again and the first copied ones must all
// come out, without decoding errors.
HRESULT SmartGroup::checkSeams(const QString &path, const std::vector<Seam> &seams, QString &note)
{
    InputFile out;
    QString errorText;
    HRESULT hr = out.open(path, errorText);
    if (FAILED(hr)) {
        note = errorText;
        return S_FALSE;
    }
    AVFormatContext *ctx = out.context();
    const std::vector<int> videos = out.streamsOf(Kind::Video);
    if (videos.empty()) {
        note = QStringLiteral("the output has no video");
        return S_FALSE;
    }
    const int v = videos.front();
    const AVStream *st = ctx->streams[v];
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        ctx->streams[i]->discard = static_cast<int>(i) == v ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    const std::int64_t fileStart =
        ctx->start_time != AV_NOPTS_VALUE ? av_rescale_q(ctx->start_time, AV_TIME_BASE_Q, kTime100ns) : 0;
    const AVCodec *codec = avcodec_find_decoder(st->codecpar->codec_id);
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!codec || !packet || !frame)
        return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < seams.size(); ++i) {
        const Seam &seam = seams[i];
        if (seam.encoded == 0)
            continue;
        CodecPtr decoder(avcodec_alloc_context3(codec));
        if (!decoder || avcodec_parameters_to_context(decoder.get(), st->codecpar) < 0)
            return E_OUTOFMEMORY;
        decoder->thread_count = 1; // a few pictures
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
            return E_OUTOFMEMORY;
        if (av_seek_frame(ctx, v, av_rescale_q(seam.start + fileStart, kTime100ns, st->time_base),
                          AVSEEK_FLAG_BACKWARD) < 0) {
            note = QStringLiteral("seam %1 cannot be reached").arg(i + 1);
            return S_FALSE;
        }
        avcodec_flush_buffers(decoder.get());
        // Pictures from the seam to one past the first copied picture.
        const int wanted = seam.encoded + (seam.copyStart != kEnd ? 2 : 0);
        int seen = 0;
        bool error = false;
        bool eof = false;
        while (seen < wanted && !error) {
            if (!eof) {
                const int r = out.read(packet.get());
                if (r < 0) {
                    eof = true;
                    (void)avcodec_send_packet(decoder.get(), nullptr);
                } else {
                    error = avcodec_send_packet(decoder.get(), packet.get()) < 0;
                    av_packet_unref(packet.get());
                }
            }
            for (;;) {
                const int r = avcodec_receive_frame(decoder.get(), frame.get());
                if (r == AVERROR(EAGAIN))
                    break;
                if (r < 0) {
                    eof = eof || r == AVERROR_EOF;
                    error = error || r != AVERROR_EOF;
                    break;
                }
                const std::int64_t t = to100ns(frame->best_effort_timestamp, st->time_base) - fileStart;
                if (t >= seam.start - 1000)
                    ++seen;
                error = error || frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT);
                av_frame_unref(frame.get());
            }
            if (eof && seen < wanted)
                break;
        }
        const bool lastSeamAtEnd = seam.copyStart == kEnd && seen == seam.encoded;
        if (error || (seen < wanted && !lastSeamAtEnd)) {
            note = QStringLiteral("seam %1 decodes %2 of %3 pictures%4")
                       .arg(i + 1)
                       .arg(seen)
                       .arg(wanted)
                       .arg(error ? QStringLiteral(" with errors") : QString());
            return S_FALSE;
        }
    }
    return S_OK;
}

HRESULT SmartGroup::run(QString &note)
{
    const KVN_TimeLineTrack &track = m_group.tracks.front();
    QString path;
    std::vector<Seam> seams;
    std::int64_t offset = 0;
    for (int i = 0; i < track.clipCount(); ++i) {
        const KVN_TimeLineClip &clip = track.clips[i];
        m_context.setInput(m_firstInput + i, clip.src);
        InputFile in;
        HRESULT hr = in.open(clip.src, m_errorText);
        if (FAILED(hr))
            return hr;
        AVFormatContext *ctx = in.context();
        const int v = smartVideoStream(in);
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
                   m_mux.streamCodec(0) != ctx->streams[v]->codecpar->codec_id) {
            m_errorText =
                QStringLiteral("\"%1\" holds streams of another format than the first file and can't be joined to it")
                    .arg(clip.src);
            return VFW_E_INVALIDMEDIATYPE;
        }
        Seam seam;
        std::int64_t length = 0;
        hr = cutClip(in, clip, i, offset, length, seam);
        if (FAILED(hr))
            return hr;
        seams.push_back(seam);
        offset += std::max<std::int64_t>(0, length);
        m_context.setOutputSize(m_mux.bytes());
    }
    HRESULT hr = m_mux.finish(m_errorText);
    if (FAILED(hr) || m_context.measureOnly())
        return hr;
    return checkSeams(path, seams, note);
}

} // namespace

bool isSmartCutTask(const KVN_TimeLine &task)
{
    bool any = false;
    for (const KVN_TimeLineGroup &group : task.groups) {
        if (group.tracks.empty() || group.tracks.front().clips.empty())
            continue;
        if (!groupQualifies(group))
            return false;
        any = true;
    }
    return any;
}

HRESULT runSmartCutTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &job, RunContext &context,
                        QString &errorText, QString &note)
{
    int input = firstInput;
    for (int g = 0; g < task.groupCount(); ++g) {
        const KVN_TimeLineGroup &group = task.groups[g];
        if (group.tracks.empty() || group.tracks.front().clips.empty())
            continue;
        SmartGroup runner(group, input, firstOutput + g, job, context, errorText);
        const HRESULT hr = runner.run(note);
        if (hr != S_OK)
            return hr;
        input += group.tracks.front().clipCount();
    }
    return S_OK;
}

} // namespace editengine
