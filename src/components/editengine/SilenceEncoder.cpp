/*
 * Makes encoded silence in the format of a given audio stream and writes it to a muxer. The codec
 * set-up from open comes first. After it, fill can be called repeatedly with a growing end time,
 * and finish closes the stream. A running sample count carries the position from one fill to the
 * next, and both fill and finish pass the encoder's packets on through drain.
 */
#include "components/editengine/MediaIo.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/MediaIoInternal.h"
#include "components/editengine/StreamCopy.h"
#include "mediaindex/StreamOrigins.h"
#include "platform/av/AvPointers.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
#include <libavutil/mathematics.h>
}

namespace editengine {

// --- SilenceEncoder ---

HRESULT SilenceEncoder::open(const AVCodecParameters *par)
{
    // Codecs whose encoder writes streams that the copied stream's set-up decodes as well.
    static const AVCodecID playable[] = {AV_CODEC_ID_AAC,       AV_CODEC_ID_MP2,       AV_CODEC_ID_MP3,
                                         AV_CODEC_ID_AC3,       AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE,
                                         AV_CODEC_ID_PCM_U8,    AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S32LE,
                                         AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_DVD};
    // An unsuitable codec is an answer, not an error: S_FALSE passes SUCCEEDED, so callers must
    // compare the result with S_OK.
    if (std::find(std::begin(playable), std::end(playable), par->codec_id) == std::end(playable))
        return S_FALSE;
    const AVCodec *codec = avcodec_find_encoder(par->codec_id);
    if (!codec || par->sample_rate <= 0)
        return S_FALSE;
    m_ctx.reset(avcodec_alloc_context3(codec));
    m_frame.reset(av_frame_alloc());
    m_packet.reset(av_packet_alloc());
    if (!m_ctx || !m_frame || !m_packet)
        return E_OUTOFMEMORY;
    m_ctx->sample_rate = par->sample_rate;
    // A layout that can't be copied or names no channels is replaced by the default one for the
    // channel count, with at least one channel.
    if (av_channel_layout_copy(&m_ctx->ch_layout, &par->ch_layout) < 0 || m_ctx->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&m_ctx->ch_layout, std::max(1, par->ch_layout.nb_channels));
    m_ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : static_cast<AVSampleFormat>(par->format);
    m_ctx->bit_rate = par->bit_rate > 0 ? par->bit_rate : 64000;
    // One tick is one sample, so the running sample count serves directly as a frame's timestamp.
    m_ctx->time_base = AVRational{1, par->sample_rate};
    if (par->codec_id == AV_CODEC_ID_AAC && par->profile >= 0)
        m_ctx->profile = par->profile;
    if (avcodec_open2(m_ctx.get(), codec, nullptr) < 0)
        return S_FALSE;
    // PCM encoders set no frame size of their own; 1024 samples is then the block length.
    m_frameSize = m_ctx->frame_size > 0 ? m_ctx->frame_size : 1024;
    return S_OK;
}

HRESULT SilenceEncoder::drain(Muxer &mux, int outputStream, std::int64_t shift100ns)
{
    // EAGAIN means the encoder wants another frame, EOF that a flush is complete; both end the
    // loop as success.
    for (;;) {
        const int r = avcodec_receive_packet(m_ctx.get(), m_packet.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return S_OK;
        if (r < 0)
            return hresultFromAv(r);
        const HRESULT hr = mux.write(m_packet.get(), outputStream, m_ctx->time_base, shift100ns);
        av_packet_unref(m_packet.get());
        if (FAILED(hr))
            return hr;
    }
}

HRESULT SilenceEncoder::fill(std::int64_t until, Muxer &mux, int outputStream, std::int64_t shift100ns)
{
    // Whole frames are sent until the target is reached, so the sound may run past it by less than
    // one frame. At 48000 Hz with 1024-sample frames, one second needs 47 frames, or 48128
    // samples. A target already covered adds nothing.
    const std::int64_t target = platform::unitsToAv(until, m_ctx->time_base);
    while (m_samples < target) {
        // The encoder may still hold the last frame's buffers, so each round lets go of them and
        // allocates new ones.
        av_frame_unref(m_frame.get());
        m_frame->nb_samples = m_frameSize;
        m_frame->format = m_ctx->sample_fmt;
        if (av_channel_layout_copy(&m_frame->ch_layout, &m_ctx->ch_layout) < 0 ||
            av_frame_get_buffer(m_frame.get(), 0) < 0)
            return E_OUTOFMEMORY;
        // Silence depends on the sample format: unsigned 8-bit sound rests at 128, not at zero.
        av_samples_set_silence(m_frame->data, 0, m_frame->nb_samples, m_ctx->ch_layout.nb_channels, m_ctx->sample_fmt);
        m_frame->pts = m_samples;
        m_samples += m_frameSize;
        int r = avcodec_send_frame(m_ctx.get(), m_frame.get());
        if (r < 0)
            return hresultFromAv(r);
        const HRESULT hr = drain(mux, outputStream, shift100ns);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT SilenceEncoder::finish(std::int64_t end, Muxer &mux, int outputStream, std::int64_t shift100ns)
{
    HRESULT hr = fill(end, mux, outputStream, shift100ns);
    if (FAILED(hr))
        return hr;
    // The null frame starts the flush that releases delayed packets. The encoder takes no more
    // frames afterwards, so fill must not follow finish.
    if (avcodec_send_frame(m_ctx.get(), nullptr) < 0)
        return S_OK;
    return drain(mux, outputStream, shift100ns);
}

} // namespace editengine
