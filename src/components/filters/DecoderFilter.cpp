/*
 * Decodes compressed picture and sound samples into top-down 32-bit RGB pictures and 16-bit PCM
 * sound. inputConnected() opens the decoder for the input type and wraps it in a Codec;
 * receiveInput() then passes samples to Codec::decode(), which feeds the decoder, converts what
 * comes out and sends it on through deliverOutput(). m_codecMutex guards the Codec, so decoding,
 * draining, flushing and disconnecting exclude one another. Option values are stored by SetValue()
 * and reach the decoder with CommitChanges(). Times are 100-ns units counted from the segment
 * start, which is 0.
 */
#include "DecoderFilter.h"

#include "FfmpegError.h"

#include "platform/av/AvPointers.h"
#include "platform/av/PictureTurn.h"
#include "platform/base/AvTime.h"
#include "platform/base/SaturatingMath.h"
#include "platform/graph/MediaSample.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cstring>

namespace filters {

using platform::av::AvCodecContextPtr;
using platform::av::AvCodecParametersPtr;
using platform::av::AvFramePtr;
using platform::av::AvPacketPtr;
using platform::av::SwrContextPtr;
using platform::av::SwsContextPtr;

using namespace platform::graph;
using platform::ComPtr;
using platform::Variant;

namespace {

// 40 ms, or 25 pictures a second, for types that state no frame time.
constexpr REFERENCE_TIME kDefaultFrameTime = 400'000;
// Sound times that differ from the running position by less than this are container rounding.
constexpr REFERENCE_TIME kAudioJitter = 200'000;

// The two Any ranges look at the kind of stream alone, the others at the codec alone. The MPEG-2
// ranges include MPEG-1 video.
bool inRange(DecoderRange range, AVCodecID id, AVMediaType kind)
{
    switch (range) {
    case DecoderRange::AnyVideo:
        return kind == AVMEDIA_TYPE_VIDEO;
    case DecoderRange::AnyAudio:
        return kind == AVMEDIA_TYPE_AUDIO;
    case DecoderRange::Avc:
        return id == AV_CODEC_ID_H264;
    case DecoderRange::Mpeg2:
        return id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_MPEG1VIDEO;
    case DecoderRange::AvcMpeg2:
        return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_MPEG2VIDEO || id == AV_CODEC_ID_MPEG1VIDEO;
    case DecoderRange::Vp8:
        return id == AV_CODEC_ID_VP8;
    case DecoderRange::Vorbis:
        return id == AV_CODEC_ID_VORBIS;
    case DecoderRange::WindowsMediaVideo:
        return id == AV_CODEC_ID_WMV1 || id == AV_CODEC_ID_WMV2 || id == AV_CODEC_ID_WMV3 || id == AV_CODEC_ID_VC1;
    case DecoderRange::Mpeg4Part2:
        return id == AV_CODEC_ID_MPEG4;
    case DecoderRange::MsMpeg4v3:
        return id == AV_CODEC_ID_MSMPEG4V3;
    }
    return false;
}

// Null when FFmpeg's parameters cannot be made from the media type, so callers must check before
// use.
AvCodecParametersPtr parametersOf(const AM_MEDIA_TYPE &type)
{
    AvCodecParametersPtr par(avcodec_parameters_alloc());
    if (!par || !codecFromMediaType(type, *par))
        return nullptr;
    return par;
}

// The picture's aspect ratio from the input's VIDEOINFOHEADER2, else the frame's shape.
void pictureAspect(const AM_MEDIA_TYPE &input, int width, int height, std::uint32_t &x, std::uint32_t &y)
{
    VIDEOINFOHEADER2 vih2;
    if ((input.formattype == FORMAT_VideoInfo2 || input.formattype == FORMAT_MPEG2Video) && readFormat(input, vih2) &&
        vih2.dwPictAspectRatioX > 0 && vih2.dwPictAspectRatioY > 0) {
        x = vih2.dwPictAspectRatioX;
        y = vih2.dwPictAspectRatioY;
        return;
    }
    int num = 1, den = 1;
    // Without a stated aspect the pixels count as square: 1920 by 1080 reduces to 16 by 9.
    av_reduce(&num, &den, width, height, 1 << 20);
    x = static_cast<std::uint32_t>(num);
    y = static_cast<std::uint32_t>(den);
}

} // namespace

// The open codec and the converters behind it, with the timing state of the current segment.
class DecoderFilter::Codec
{
public:
    // The output type tells pictures from sound: a bitmap header gives the picture size, a wave
    // format gives channels and rate. The side that does not apply keeps zeros, which
    // deliverPicture() and deliverSound() check. The height is made positive because the output
    // types carry a negative one for top-down rows.
    Codec(DecoderFilter &filter, AvCodecContextPtr context, const AM_MEDIA_TYPE &output)
        : m_filter(filter), m_context(std::move(context)), m_output(output), m_packet(av_packet_alloc()),
          m_frame(av_frame_alloc())
    {
        BITMAPINFOHEADER bih;
        WAVEFORMATEX wfx;
        if (readBitmapInfoHeader(m_output, bih)) {
            m_width = bih.biWidth;
            m_height = std::abs(bih.biHeight);
        } else if (readFormat(m_output, wfx)) {
            m_channels = wfx.nChannels;
            m_rate = static_cast<int>(wfx.nSamplesPerSec);
        }
        m_frameTime = averageTimePerFrame(m_output);
        if (m_frameTime <= 0)
            m_frameTime = kDefaultFrameTime;
    }

    // Pictures are turned by the input's display turn; the output's size is already the upright one.
    void setQuarterTurns(int turns) { m_turns = turns; }

    // A channel layout can own an allocated channel map, which has no smart pointer here to free
    // it.
    ~Codec() { av_channel_layout_uninit(&m_inLayout); }

    // The constructor cannot report a failed allocation, so the owner must ask here before the
    // first decode.
    bool ready() const { return m_packet && m_frame; }

    // Works on a decoder already open, so the option can change in mid-stream; the caller holds
    // the codec mutex.
    void setOutputCorrupt(bool on)
    {
        if (on)
            m_context->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
        else
            m_context->flags &= ~AV_CODEC_FLAG_OUTPUT_CORRUPT;
    }

    // Sends one sample through the decoder and delivers every frame that is ready. A damaged
    // packet is counted and dropped with S_OK, so the stream goes on; a result other than S_OK
    // from the delivery is handed back to the caller.
    HRESULT decode(IMediaSample *sample)
    {
        std::uint8_t *data = nullptr;
        if (FAILED(sample->GetPointer(&data)))
            return E_POINTER;
        const int size = sample->GetActualDataLength();
        // An empty sample holds nothing to decode and is no error.
        if (size <= 0)
            return S_OK;
        // The data is copied because FFmpeg's decoders need padding behind it, which av_new_packet
        // adds, and may keep a reference after the sample has gone back to its owner.
        if (av_new_packet(m_packet.get(), size) < 0)
            return E_OUTOFMEMORY;
        std::memcpy(m_packet->data, data, static_cast<std::size_t>(size));
        REFERENCE_TIME start = 0, stop = 0;
        const HRESULT timed = sample->GetTime(&start, &stop);
        // GetTime succeeds with a code other than S_OK when the sample has a start but no stop.
        // The start is then still used, while the duration stays 0 for unknown.
        m_packet->pts = SUCCEEDED(timed) ? start : AV_NOPTS_VALUE;
        m_packet->dts = AV_NOPTS_VALUE;
        m_packet->duration = timed == S_OK && stop > start ? stop - start : 0;
        if (sample->IsSyncPoint() == S_OK)
            m_packet->flags |= AV_PKT_FLAG_KEY;
        HRESULT hr = S_OK;
        // The packet must be offered again after AVERROR(EAGAIN), as the decoder has not taken it;
        // leaving the loop at that point would lose it.
        for (;;) {
            const int sent = avcodec_send_packet(m_context.get(), m_packet.get());
            if (sent == AVERROR(EAGAIN)) {
                // The codec holds output: take it, then offer the packet again.
                hr = receiveFrames();
                if (hr != S_OK)
                    break;
                continue;
            }
            if (sent < 0 && sent != AVERROR_EOF) {
                ++m_filter.m_damaged;
                qCWarning(lcFilters, "%s: a damaged packet at %lld was dropped", avcodec_get_name(m_context->codec_id),
                          static_cast<long long>(m_packet->pts));
                break;
            }
            hr = receiveFrames();
            break;
        }
        // The packet is used again for the next sample, so its data is released on each way out of
        // the loop.
        av_packet_unref(m_packet.get());
        return hr;
    }

    // Ends a segment: the null packet makes the decoder release its held frames, and these are
    // delivered before the buffers are flushed. The flush must come last, as it would discard
    // those frames, and it is needed because a drained decoder refuses further packets. The
    // running times are cleared so the next segment starts at its own time.
    HRESULT drain()
    {
        avcodec_send_packet(m_context.get(), nullptr);
        const HRESULT hr = receiveFrames();
        avcodec_flush_buffers(m_context.get());
        m_nextTime = AV_NOPTS_VALUE;
        m_lastStart = 0;
        return hr;
    }

    // Unlike drain(), this discards the held frames without delivering them.
    void flush()
    {
        avcodec_flush_buffers(m_context.get());
        m_nextTime = AV_NOPTS_VALUE;
        m_lastStart = 0;
        // Initialising again with the same settings empties the resampler, which would otherwise
        // put old sound before the new.
        if (m_resampler)
            swr_init(m_resampler.get());
    }

private:
    // Takes frames until the decoder wants input or has ended, both of which are S_OK. A decoding
    // error is counted and also gives S_OK. A delivery result other than S_OK, S_FALSE included,
    // stops at once, and frames not yet taken stay in the decoder.
    HRESULT receiveFrames()
    {
        for (;;) {
            const int got = avcodec_receive_frame(m_context.get(), m_frame.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                return S_OK;
            if (got < 0) {
                ++m_filter.m_damaged;
                (void)hresultFromAverror(got, "avcodec_receive_frame");
                return S_OK;
            }
            const HRESULT hr = m_context->codec_type == AVMEDIA_TYPE_VIDEO ? deliverPicture() : deliverSound();
            av_frame_unref(m_frame.get());
            if (hr != S_OK)
                return hr;
        }
    }

    // The output's start: the frame's time, else where the last output ended. Pictures whose time
    // does not move on (a guess the codec repeated) and sound within a small jitter of the running
    // position continue from it, so the output stays continuous.
    REFERENCE_TIME frameStart(REFERENCE_TIME tolerance)
    {
        // With the running position at 10,000,000 and a tolerance of 200,000, sound stamped
        // 10,150,000 starts at 10,000,000, while sound stamped 10,300,000 is a real gap and keeps
        // its time.
        const std::int64_t t = m_frame->best_effort_timestamp;
        if (m_nextTime == AV_NOPTS_VALUE)
            return t != AV_NOPTS_VALUE ? t : 0;
        if (t == AV_NOPTS_VALUE || std::abs(t - m_nextTime) <= tolerance)
            return m_nextTime;
        // If the last picture ran from 400,000 to 800,000 and the next is stamped 400,000 again,
        // it starts at 800,000.
        if (m_context->codec_type == AVMEDIA_TYPE_VIDEO && t <= m_lastStart)
            return m_nextTime;
        return t;
    }

    // Times one decoded picture, converts it to BGRA at the output size, turns it upright if
    // needed and delivers it. A picture that cannot be converted is skipped with S_OK.
    HRESULT deliverPicture()
    {
        // The decoder can mark a frame as damaged even when it was not asked for such frames, so
        // the option is checked here as well. A picture dropped here does not move the running
        // time.
        const bool corrupt = (m_frame->flags & AV_FRAME_FLAG_CORRUPT) || m_frame->decode_error_flags;
        if (corrupt && !m_filter.m_outputCorrupt)
            return S_OK;
        // The running time is brought up to date before the preroll check, so pictures that are
        // not shown still move it on.
        const REFERENCE_TIME start = frameStart(0);
        m_lastStart = start;
        const REFERENCE_TIME duration = m_frame->pkt_duration > 0 ? m_frame->pkt_duration : m_frameTime;
        // A damaged file's times run up to the top of the range.
        const REFERENCE_TIME stop = platform::addSaturated(start, duration);
        m_nextTime = stop;
        // Pictures that end before the segment start are the preroll of a seek.
        if (stop <= 0 || m_width <= 0 || m_height <= 0)
            return S_OK;
        // The picture as stored: the output's sides swapped when a quarter turn makes it upright.
        const bool swapped = platform::av::swapsSides(m_turns);
        // For an upright output of 1080 by 1920 that needs one quarter turn, the picture is scaled
        // to 1920 by 1080 first and then turned.
        const int width = swapped ? m_height : m_width;
        const int height = swapped ? m_width : m_height;
        // sws_getCachedContext reuses the context it is given or frees it and makes another, so
        // ownership is released to it and the result taken back. A change of picture size or pixel
        // format in mid-stream is handled this way.
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), m_frame->width, m_frame->height,
                                            static_cast<AVPixelFormat>(m_frame->format), width, height, AV_PIX_FMT_BGRA,
                                            SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_scaler)
            return S_OK;
        // Rows are packed without padding: 1920 pixels take 7680 bytes, and 1080 such rows take
        // 8,294,400.
        const std::size_t stride = static_cast<std::size_t>(m_width) * 4;
        ComPtr<MediaSample> out = MediaSample::create(stride * static_cast<std::size_t>(m_height));
        std::uint8_t *target = nullptr;
        out->GetPointer(&target);
        const std::size_t scaledStride = static_cast<std::size_t>(width) * 4;
        // A turn cannot be done in place, so the scaler writes to a buffer kept between pictures;
        // an unturned picture is scaled straight into the sample.
        if (m_turns != 0)
            m_turnBuffer.resize(scaledStride * static_cast<std::size_t>(height));
        // BGRA is a packed format, so the first plane and stride are enough.
        std::uint8_t *planes[4] = {m_turns != 0 ? m_turnBuffer.data() : target, nullptr, nullptr, nullptr};
        const int strides[4] = {static_cast<int>(scaledStride), 0, 0, 0};
        sws_scale(m_scaler.get(), m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides);
        if (m_turns != 0) {
            platform::av::turnPicture32(m_turnBuffer.data(), static_cast<std::ptrdiff_t>(scaledStride), width, height,
                                        m_turns, target, static_cast<std::ptrdiff_t>(stride));
        }
        out->SetActualDataLength(static_cast<std::int32_t>(stride * static_cast<std::size_t>(m_height)));
        // A picture that crosses the segment start goes out with its negative start time, whereas
        // sound is cut at 0.
        out->SetTime(&start, &stop);
        // A decoded picture depends on no other, so each one is a sync point.
        out->SetSyncPoint(true);
        return m_filter.deliverOutput(out.get());
    }

    // Converts one decoded frame to 16-bit sound at the connected rate and channel count, cuts
    // what lies before the segment start and delivers the rest.
    HRESULT deliverSound()
    {
        if (m_channels <= 0 || m_rate <= 0)
            return S_OK;
        // The input format can change in mid-stream while the output type stays as connected, so
        // the resampler is rebuilt whenever rate, sample format or channel layout differ from
        // those it was made for.
        if (!m_resampler || m_frame->sample_rate != m_inRate || m_frame->format != m_inFormat ||
            av_channel_layout_compare(&m_frame->ch_layout, &m_inLayout) != 0) {
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, m_channels);
            SwrContext *created = nullptr;
            const int allocated = swr_alloc_set_opts2(&created, &outLayout, AV_SAMPLE_FMT_S16, m_rate,
                                                      &m_frame->ch_layout, static_cast<AVSampleFormat>(m_frame->format),
                                                      m_frame->sample_rate, 0, nullptr);
            // Owned before the check, so a context that fails to initialise is freed.
            SwrContextPtr swr(created);
            // The old resampler and its recorded input format stay in place, so the next frame of
            // the new format tries again.
            if (allocated < 0 || swr_init(swr.get()) < 0)
                return S_OK;
            m_resampler = std::move(swr);
            m_inRate = m_frame->sample_rate;
            m_inFormat = m_frame->format;
            av_channel_layout_uninit(&m_inLayout);
            av_channel_layout_copy(&m_inLayout, &m_frame->ch_layout);
        }
        REFERENCE_TIME start = frameStart(kAudioJitter);
        // This is an upper bound that includes samples still held in the resampler; swr_convert
        // tells the true count, which sets the length and the stop time.
        const int capacity = swr_get_out_samples(m_resampler.get(), m_frame->nb_samples);
        if (capacity <= 0)
            return S_OK;
        // One 16-bit value for each channel: 4 bytes for stereo.
        const std::size_t frameBytes = static_cast<std::size_t>(m_channels) * 2;
        ComPtr<MediaSample> out = MediaSample::create(frameBytes * static_cast<std::size_t>(capacity));
        std::uint8_t *target = nullptr;
        out->GetPointer(&target);
        const int count = swr_convert(m_resampler.get(), &target, capacity,
                                      const_cast<const std::uint8_t **>(m_frame->extended_data), m_frame->nb_samples);
        if (count <= 0)
            return S_OK;
        // 960 samples at 48,000 Hz last 200,000 units, counted at the output rate.
        REFERENCE_TIME stop = platform::addSaturated(start, av_rescale(count, platform::kUnitsPerSecond, m_rate));
        // Set before the preroll check, so skipped sound still moves the running position on.
        m_nextTime = stop;
        if (stop <= 0)
            return S_OK;
        int skip = 0;
        // With a start of -100,000 at 48,000 Hz, 480 of 960 samples are cut; the other 480 run
        // from 0 to 100,000. The count limits the cut, so the remaining length cannot go negative.
        if (start < 0) {
            // Sound before the segment start is the preroll of a seek: cut it at 0.
            skip =
                static_cast<int>(std::min<std::int64_t>(av_rescale(-start, m_rate, platform::kUnitsPerSecond), count));
            // The kept samples move to the front of the same buffer; the ranges may overlap, hence
            // memmove.
            std::memmove(target, target + frameBytes * static_cast<std::size_t>(skip),
                         frameBytes * static_cast<std::size_t>(count - skip));
            start = 0;
        }
        // Rounding can cut the whole frame although its stop lies just above 0.
        if (count - skip <= 0)
            return S_OK;
        out->SetActualDataLength(static_cast<std::int32_t>(frameBytes * static_cast<std::size_t>(count - skip)));
        out->SetTime(&start, &stop);
        out->SetSyncPoint(true);
        return m_filter.deliverOutput(out.get());
    }

    // The owning filter, which holds the damage count and the option and delivers the output; it
    // must outlive the codec.
    DecoderFilter &m_filter;
    AvCodecContextPtr m_context;
    MediaType m_output;
    AvPacketPtr m_packet;
    AvFramePtr m_frame;
    SwsContextPtr m_scaler;
    int m_turns = 0;                        // clockwise quarter turns applied to every picture
    std::vector<std::uint8_t> m_turnBuffer; // a turned picture before its turn
    SwrContextPtr m_resampler;
    // The input format the resampler was built for; it changes only after a new resampler has been
    // initialised.
    int m_inRate = 0;
    int m_inFormat = -1;
    AVChannelLayout m_inLayout{};
    int m_width = 0;
    int m_height = 0;
    int m_channels = 0;
    int m_rate = 0;
    REFERENCE_TIME m_frameTime = kDefaultFrameTime;
    std::int64_t m_nextTime = AV_NOPTS_VALUE; // where the next output starts when it has no time
    REFERENCE_TIME m_lastStart = 0;           // the last picture's start
};

DecoderFilter::DecoderFilter(const CLSID &classId, DecoderRange range)
    : TransformFilter(classId, QStringLiteral("In"), QStringLiteral("Out")), m_range(range)
{}

// Defined here because Codec is a complete type only in this source file.
DecoderFilter::~DecoderFilter() = default;

HRESULT DecoderFilter::queryFilterInterface(const IID &iid, void **object)
{
    // A pointer handed out carries its own reference, which the caller releases.
    if (iid == IID_IModuleConfig) {
        *object = static_cast<IModuleConfig *>(this);
        AddRef();
        return S_OK;
    }
    return TransformFilter::queryFilterInterface(iid, object);
}

// Checks the range and that FFmpeg has a decoder, without opening one; a stream that fails to open
// is turned down later by inputConnected().
bool DecoderFilter::takes(const AM_MEDIA_TYPE &type) const
{
    const AvCodecParametersPtr par = parametersOf(type);
    return par && inRange(m_range, par->codec_id, par->codec_type) && avcodec_find_decoder(par->codec_id);
}

HRESULT DecoderFilter::checkInputType(const AM_MEDIA_TYPE &type)
{
    return takes(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Pictures are offered in two forms, index 0 with a VIDEOINFOHEADER2 and index 1 with a
// VIDEOINFOHEADER; sound has one. Both picture forms describe the same size and layout, so the
// Codec that inputConnected() sets up from index 0 fits either choice.
HRESULT DecoderFilter::outputTypeAt(const AM_MEDIA_TYPE &input, int index, MediaType &type)
{
    const AvCodecParametersPtr par = parametersOf(input);
    if (!par)
        return VFW_S_NO_MORE_ITEMS;
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        if (index > 1 || par->width <= 0 || par->height <= 0)
            return VFW_S_NO_MORE_ITEMS;
        // Pictures leave upright: a quarter turn swaps the sides and the aspect.
        const bool swapped = platform::av::swapsSides(quarterTurnsOf(input));
        const int width = swapped ? par->height : par->width;
        const int height = swapped ? par->width : par->height;
        // 4 bytes a pixel: 1920 by 1080 gives 8,294,400.
        const std::uint32_t imageSize = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4;
        RECT rect;
        rect.right = width;
        rect.bottom = height;
        // Top-down rows: a negative height.
        const BITMAPINFOHEADER bih = makeBitmapInfoHeader(width, -height, BI_RGB, 32);
        if (index == 0) {
            VIDEOINFOHEADER2 vih;
            vih.rcSource = rect;
            vih.rcTarget = rect;
            vih.AvgTimePerFrame = averageTimePerFrame(input);
            // The aspect is worked out for the picture as stored and then swapped with the sides,
            // so 16 by 9 becomes 9 by 16 after a quarter turn.
            pictureAspect(input, par->width, par->height, vih.dwPictAspectRatioX, vih.dwPictAspectRatioY);
            if (swapped)
                std::swap(vih.dwPictAspectRatioX, vih.dwPictAspectRatioY);
            vih.bmiHeader = bih;
            vih.bmiHeader.biSizeImage = imageSize;
            type = makeVideoInfo2(MEDIASUBTYPE_RGB32, vih);
        } else {
            VIDEOINFOHEADER vih;
            vih.rcSource = rect;
            vih.rcTarget = rect;
            vih.AvgTimePerFrame = averageTimePerFrame(input);
            vih.bmiHeader = bih;
            vih.bmiHeader.biSizeImage = imageSize;
            type = makeVideoInfo(MEDIASUBTYPE_RGB32, vih);
        }
        type.majortype = MEDIATYPE_Video;
        // Every decoded picture has the same size and needs no other picture to be shown.
        type.bFixedSizeSamples = 1;
        type.bTemporalCompression = 0;
        type.lSampleSize = imageSize;
        return S_OK;
    }
    if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
        if (index > 0 || par->ch_layout.nb_channels <= 0 || par->sample_rate <= 0)
            return VFW_S_NO_MORE_ITEMS;
        WAVEFORMATEX wfx;
        wfx.wFormatTag = WAVE_FORMAT_PCM;
        // More than 8 channels are offered as 8, and the resampler mixes down to that number. Six
        // channels at 48,000 Hz give blocks of 12 bytes and 576,000 bytes a second.
        wfx.nChannels = static_cast<std::uint16_t>(std::min(par->ch_layout.nb_channels, 8));
        wfx.nSamplesPerSec = static_cast<std::uint32_t>(par->sample_rate);
        wfx.wBitsPerSample = 16;
        wfx.nBlockAlign = static_cast<std::uint16_t>(wfx.nChannels * 2);
        wfx.nAvgBytesPerSec = wfx.nBlockAlign * wfx.nSamplesPerSec;
        type = makeWaveFormatEx(wfx, {}, MEDIASUBTYPE_PCM);
        type.majortype = MEDIATYPE_Audio;
        type.bFixedSizeSamples = 1;
        type.lSampleSize = wfx.nBlockAlign;
        return S_OK;
    }
    return VFW_S_NO_MORE_ITEMS;
}

// Everything is built in local objects first, so a failure on the way leaves m_codec as it was.
HRESULT DecoderFilter::inputConnected(const AM_MEDIA_TYPE &type)
{
    // The codec opens with the connection, so a stream no decoder can open is refused here.
    const AvCodecParametersPtr par = parametersOf(type);
    if (!par)
        return VFW_E_TYPE_NOT_ACCEPTED;
    const AVCodec *decoder = avcodec_find_decoder(par->codec_id);
    if (!decoder)
        return VFW_E_TYPE_NOT_ACCEPTED;
    AvCodecContextPtr context(avcodec_alloc_context3(decoder));
    if (!context)
        return E_OUTOFMEMORY;
    if (avcodec_parameters_to_context(context.get(), par.get()) < 0)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Packets carry sample times unchanged, so the decoder is told that they are in 100-ns units.
    context->pkt_timebase = platform::kAvUnitTimeBase;
    context->thread_count = 0;
    // Pictures with errors are shown only when the option asks for them.
    context->flags &= ~AV_CODEC_FLAG_OUTPUT_CORRUPT;
    if (m_outputCorrupt)
        context->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
    const int opened = avcodec_open2(context.get(), decoder, nullptr);
    if (opened < 0) {
        (void)hresultFromAverror(opened, "avcodec_open2");
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    MediaType output;
    // The first output type gives the Codec its picture size or sound format.
    if (outputTypeAt(type, 0, output) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    auto codec = std::make_unique<Codec>(*this, std::move(context), output);
    if (!codec->ready())
        return E_OUTOFMEMORY;
    codec->setQuarterTurns(quarterTurnsOf(type));
    // The lock covers just the exchange, not the slow opening of the decoder. The damage count
    // starts again with each connection.
    std::lock_guard lock(m_codecMutex);
    m_codec = std::move(codec);
    m_damaged = 0;
    return S_OK;
}

void DecoderFilter::inputDisconnected()
{
    // Waits for a decode in progress before the codec is destroyed.
    std::lock_guard lock(m_codecMutex);
    m_codec.reset();
}

HRESULT DecoderFilter::receiveInput(IMediaSample *input)
{
    // The mutex is held through the delivery as well, so a flush() from another thread waits until
    // the decode has returned.
    std::lock_guard lock(m_codecMutex);
    return m_codec ? m_codec->decode(input) : VFW_E_NOT_CONNECTED;
}

HRESULT DecoderFilter::drain()
{
    std::lock_guard lock(m_codecMutex);
    // Without a codec there is nothing to deliver, which is not an error.
    return m_codec ? m_codec->drain() : S_OK;
}

void DecoderFilter::flush()
{
    std::lock_guard lock(m_codecMutex);
    if (m_codec)
        m_codec->flush();
}

HRESULT DecoderFilter::onInactive()
{
    // Frames and times of the stopped run are dropped so they do not turn up in the next one.
    flush();
    return TransformFilter::onInactive();
}

// Stores one of the two known options; negative values and values that are not numbers are
// refused. The decoder does not change until CommitChanges().
HRESULT DecoderFilter::SetValue(const GUID *parameter, const Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    if (*parameter != kDecoderFieldNavigation && *parameter != kDecoderErrorRestore)
        return E_INVALIDARG;
    bool ok = false;
    const std::int64_t v = value->toInt64(&ok);
    if (!ok || v < 0)
        return E_INVALIDARG;
    platform::ScopedLock lock(filterLock());
    (*parameter == kDecoderFieldNavigation ? m_fieldNavigation : m_errorRestore) = static_cast<std::uint32_t>(v);
    return S_OK;
}

// Answers the stored value, even when it has not been committed yet.
HRESULT DecoderFilter::GetValue(const GUID *parameter, Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    platform::ScopedLock lock(filterLock());
    if (*parameter == kDecoderFieldNavigation)
        *value = Variant(m_fieldNavigation);
    else if (*parameter == kDecoderErrorRestore)
        *value = Variant(m_errorRestore);
    else
        return E_INVALIDARG;
    return S_OK;
}

HRESULT DecoderFilter::CommitChanges(Variant *)
{
    // 5 shows pictures the codec could not decode cleanly (as far as it restored them); 1 drops
    // them. The field navigation mode has no counterpart in the codec and changes nothing.
    platform::ScopedLock lock(filterLock());
    // Any value other than 5 drops damaged pictures.
    m_outputCorrupt = m_errorRestore == 5;
    // The codec mutex is taken inside the filter lock; taking the two in the opposite order
    // elsewhere could deadlock.
    std::lock_guard codecLock(m_codecMutex);
    // Without a codec the choice is kept in m_outputCorrupt, and inputConnected() applies it to
    // the next decoder.
    if (m_codec)
        m_codec->setOutputCorrupt(m_outputCorrupt);
    return S_OK;
}

} // namespace filters
