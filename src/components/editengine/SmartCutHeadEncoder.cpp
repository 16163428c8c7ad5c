/*
 * Sets up the encoder for the pictures that are coded again and works out two figures from the
 * container's index: a bit rate and a run length. Opening copies the stream's size, tag and header
 * options into the encoder context, because the new pictures are decoded under the same header as
 * the copied ones. The time base fixed there is the one encode() converts picture times into and
 * its packets carry. Both index helpers have a fallback for when the index holds no suitable key
 * frame.
 */
#include "components/editengine/SmartCutHeadEncoder.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/SmartComponents.h"

#include "platform/base/SaturatingMath.h"

#include <algorithm>
#include <thread>

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

namespace editengine {

// Only the pixel format and aspect ratio of `first` are read, so a frame without picture data will
// do; HeadPipeline::openAhead passes one to open an encoder before a picture is decoded.
HRESULT HeadEncoder::open(const AVStream *st, const AVFrame *first, const EncoderOptions &options, QString &errorText)
{
    const VolOptions &vol = options.vol;
    const bool reordered = options.reordered;
    const AVCodec *codec = avcodec_find_encoder_by_name(options.name.toLatin1().constData());
    m_ctx.reset(avcodec_alloc_context3(codec));
    if (!codec || !m_ctx) {
        errorText = QStringLiteral("No encoder for frame-accurate cutting of this video");
        return kNoEncoder;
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
    // The allowance for B-frames yields none, since encode() marks each picture as P when
    // m_reordered is set.
    m_ctx->max_b_frames = reordered ? 2 : 0;
    m_reordered = reordered;
    // The floor also covers a rate of 0, the default when nothing is known.
    m_ctx->bit_rate = std::max<std::int64_t>(options.bitRate, 100'000);
    m_ctx->qmin = 1;
    m_ctx->qmax = 3; // the replaced pictures keep the copied ones' quality
    // Replaces the 1 to 3 range set above. The quantiser then travels as each frame's quality,
    // which encode() sets from m_quality, so it can change between pictures without reopening the
    // encoder.
    if (options.quantizer > 0) {
        // Each picture's own quantiser (its quality) within the whole range, so that one encoder
        // takes every step.
        m_ctx->flags |= AV_CODEC_FLAG_QSCALE;
        m_ctx->qmin = 1;
        m_ctx->qmax = 31;
        setQuantizer(options.quantizer);
    }
    // Picture headers count time in ticks of the stream header's resolution, so the encoder must
    // use the same ticks: a resolution of 25 gives 1/25. If no header was found, the stream's time
    // base stays.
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
    // Checked only after opening, because the encoder writes its own header data then. A header
    // shorter than 4 bytes on either side counts as a mismatch.
    if (par->codec_id == AV_CODEC_ID_WMV2 && !sameWmv2Options(par, m_ctx.get())) {
        errorText = QStringLiteral("The WMV2 stream uses options its pictures cannot be encoded with");
        return kNoEncoder;
    }
    return S_OK;
}

std::int64_t indexedBitRate(const AVFormatContext *ctx, AVStream *st, std::int64_t from)
{
    const int first = av_index_search_timestamp(st, from, AVSEEK_FLAG_BACKWARD);
    const AVIndexEntry *key = first >= 0 ? avformat_index_get_entry(st, first) : nullptr;
    std::int64_t bytes = 0;
    // Adds up entry sizes until the first key frame later than `from`. For example, 250,000 bytes
    // over 2 seconds give 1,000,000 bits per second. If the bytes or the span come to zero, the
    // loop ends and the declared rate is used.
    for (int i = first; key; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(st, i);
        if (!e || (i > first && (e->flags & AVINDEX_KEYFRAME) && e->timestamp > from)) {
            const std::int64_t span = platform::avToUnits((e ? e->timestamp : from) - key->timestamp, st->time_base);
            if (bytes > 0 && span > 0)
                return av_rescale(bytes, 8 * kSecond, span);
            break;
        }
        bytes += e->size;
    }
    return st->codecpar->bit_rate > 0 ? st->codecpar->bit_rate : ctx->bit_rate;
}

int headRunLength(AVStream *vs, std::int64_t start, std::int64_t frameDuration)
{
    // Rounding up keeps the searched time from falling before `start`, and flags of 0 find the
    // first key frame at or after it.
    const int next = av_index_search_timestamp(vs, platform::unitsToAv(start, vs->time_base, AV_ROUND_UP), 0);
    const AVIndexEntry *nextKey = next >= 0 ? avformat_index_get_entry(vs, next) : nullptr;
    const std::int64_t span =
        nextKey ? platform::subtractSaturated(platform::avToUnits(nextKey->timestamp, vs->time_base), start) : kSecond;
    const std::int64_t frames = frameDuration > 0 ? span / frameDuration : 0;
    // The clamp bounds the estimate to 1 to 1000 pictures; an unknown frame duration gives 1.
    const int expected = static_cast<int>(std::clamp<std::int64_t>(frames, 0, 999) + 1);
    const int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    // Divides rounding up, with at least 2 pictures a run. One second at 25 pictures per second is
    // expected as 26, which on 8 cores gives (26 + 7) / 8 = 4.
    return std::max(2, (expected + cores - 1) / cores);
}

} // namespace editengine
