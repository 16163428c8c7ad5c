#include "VideoFrameReader.h"

#include "MediaOpening.h"

#include "platform/av/AvPointers.h"
#include "platform/base/AvTime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
}

namespace thumbnails {

using platform::av::AvCodecContextPtr;
using platform::av::AvCodecParametersPtr;
using platform::av::AvFramePtr;
using platform::av::AvPacketPtr;

using platform::RefTime;

namespace {

// Without a key-frame list, a later time this close to the last picture is decoded on.
constexpr RefTime kDecodeOnSpan = platform::kUnitsPerSecond;
// Packets read after a seek before the reader gives up finding a picture (a damaged file).
constexpr int kMaxPacketsPerPicture = 20000;

struct Picture
{
    AvFramePtr frame;
    RefTime time = 0;
};

} // namespace

struct VideoFrameReader::Impl
{
    filters::MediaDemuxer demuxer;
    int stream = -1;
    AvCodecContextPtr codec;
    std::vector<RefTime> keyTimes; // the container's key frames of the stream, ascending
    // The picture last answered and the one decoded after it (later than the last time asked).
    Picture current;
    Picture lookahead;
    bool endOfStream = false;
    bool demuxerDrained = false;
    bool waitKey = true; // after a seek, packets before the stream's first key frame are dropped
    std::int64_t decoded = 0;
    // What open() was given: a read from the start opens the media again.
    QString path;
    std::int32_t fileType = 0;
    QString indexPath;

    HRESULT seekTo(RefTime time);
    HRESULT resetDecoder(RefTime position);
    // S_OK with the next picture in `out`, S_FALSE at the end.
    HRESULT decodeNext(Picture &out);
    HRESULT feedPacket();
    HRESULT advanceTo(RefTime time);
    bool decodesOn(RefTime time) const;
};

VideoFrameReader::VideoFrameReader() : d(std::make_unique<Impl>()) {}

VideoFrameReader::~VideoFrameReader() = default;

int VideoFrameReader::quarterTurns() const
{
    const auto &streams = d->demuxer.streams();
    return d->stream >= 0 && static_cast<std::size_t>(d->stream) < streams.size()
               ? streams[static_cast<std::size_t>(d->stream)].quarterTurns
               : 0;
}

HRESULT VideoFrameReader::open(const QString &path, std::int32_t fileType, const QString &indexPath, int videoNumber)
{
    close();
    HRESULT hr = openMedia(path, fileType, indexPath, d->demuxer);
    if (FAILED(hr))
        return hr;
    d->stream = videoStreamOf(d->demuxer, videoNumber);
    if (d->stream < 0)
        return S_FALSE;
    AvCodecParametersPtr parameters(avcodec_parameters_alloc());
    if (!parameters || !d->demuxer.copyCodecParameters(d->stream, parameters.get())) {
        close();
        return E_OUTOFMEMORY;
    }
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    d->codec.reset(decoder ? avcodec_alloc_context3(decoder) : nullptr);
    if (!d->codec || avcodec_parameters_to_context(d->codec.get(), parameters.get()) < 0) {
        close();
        return VFW_E_UNSUPPORTED_STREAM;
    }
    d->codec->pkt_timebase = platform::kAvUnitTimeBase;
    // A shot decodes the pictures from the key frame before it: below full HD, a few frame threads
    // decode them ahead of each other (about half the time of one thread). Each thread holds
    // pictures and tables of its own, so full HD and larger keep one thread, and none gets one per
    // processor.
    constexpr int kFullHdArea = 1920 * 1080;
    const int threads = std::int64_t{parameters->width} * parameters->height >= kFullHdArea ? 1 : 3;
    d->codec->thread_count =
        std::min(threads, static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u)));
    d->codec->thread_type = FF_THREAD_FRAME;
    if (avcodec_open2(d->codec.get(), decoder, nullptr) < 0) {
        close();
        return VFW_E_UNSUPPORTED_STREAM;
    }
    d->path = path;
    d->fileType = fileType;
    d->indexPath = indexPath;
    d->keyTimes = d->demuxer.keyFrameTimes(d->stream);
    std::sort(d->keyTimes.begin(), d->keyTimes.end());
    return S_OK;
}

void VideoFrameReader::close()
{
    d->codec.reset();
    d->demuxer.close();
    d->stream = -1;
    d->keyTimes.clear();
    d->current = {};
    d->lookahead = {};
    d->endOfStream = false;
    d->demuxerDrained = false;
    d->decoded = 0;
}

bool VideoFrameReader::hasVideo() const
{
    return d->codec != nullptr;
}

platform::RefTime VideoFrameReader::duration() const
{
    return d->demuxer.duration();
}

std::int64_t VideoFrameReader::picturesDecoded() const
{
    return d->decoded;
}

HRESULT VideoFrameReader::frameAt(RefTime time, const AVFrame *&frame)
{
    frame = nullptr;
    if (!d->codec)
        return S_FALSE;
    if (!d->decodesOn(time)) {
        const HRESULT hr = d->seekTo(time);
        if (FAILED(hr))
            return hr;
    }
    const HRESULT hr = d->advanceTo(time);
    if (hr != S_OK)
        return hr;
    frame = d->current.frame.get();
    return S_OK;
}

bool VideoFrameReader::Impl::decodesOn(RefTime time) const
{
    if (!current.frame || time < current.time)
        return false;
    if (lookahead.frame && time < lookahead.time)
        return true; // the same picture
    if (endOfStream && !lookahead.frame)
        return true; // past the last picture
    if (!keyTimes.empty()) {
        // Decoding on is cheaper until a key frame lies between the last picture and the time.
        const auto next = std::upper_bound(keyTimes.begin(), keyTimes.end(), current.time);
        return next == keyTimes.end() || *next > time;
    }
    return time - current.time < kDecodeOnSpan;
}

HRESULT VideoFrameReader::Impl::resetDecoder(RefTime position)
{
    // A timestamp seek to the start lands past the first pictures of a file whose video starts
    // after its first timestamp (transport streams): the start is read from a fresh open instead.
    const HRESULT hr = position > 0 ? demuxer.seek(position) : openMedia(path, fileType, indexPath, demuxer);
    if (FAILED(hr))
        return hr;
    avcodec_flush_buffers(codec.get());
    current = {};
    lookahead = {};
    endOfStream = false;
    demuxerDrained = false;
    waitKey = true;
    return S_OK;
}

HRESULT VideoFrameReader::Impl::seekTo(RefTime time)
{
    // The demultiplexer seeks by the key frames of its first video stream, and some key frames
    // start pictures shown later: step back until the first picture decoded is not after the time.
    RefTime back = 0;
    for (;;) {
        const RefTime position = std::max<RefTime>(time - back, 0);
        HRESULT hr = resetDecoder(position);
        if (FAILED(hr))
            return hr;
        hr = decodeNext(lookahead);
        if (FAILED(hr))
            return hr;
        if (hr == S_FALSE)
            endOfStream = true;
        if (hr == S_FALSE || lookahead.time <= time || position == 0)
            return S_OK;
        back = back == 0 ? platform::kUnitsPerSecond : back * 2;
    }
}

HRESULT VideoFrameReader::Impl::advanceTo(RefTime time)
{
    for (;;) {
        if (lookahead.frame) {
            if (lookahead.time <= time || !current.frame) {
                current = std::move(lookahead);
                lookahead = {};
                continue;
            }
            return S_OK;
        }
        if (endOfStream)
            return current.frame ? S_OK : S_FALSE;
        const HRESULT hr = decodeNext(lookahead);
        if (FAILED(hr))
            return hr;
        if (hr == S_FALSE)
            endOfStream = true;
    }
}

HRESULT VideoFrameReader::Impl::feedPacket()
{
    filters::DemuxPacket packet;
    for (int read = 0; read < kMaxPacketsPerPicture; ++read) {
        const HRESULT hr = demuxer.readPacket(packet);
        if (hr == S_FALSE || FAILED(hr)) {
            // A read failure ends the stream where it is: the pictures before it stay reachable.
            demuxerDrained = true;
            return avcodec_send_packet(codec.get(), nullptr) < 0 ? S_FALSE : S_OK;
        }
        if (packet.stream != stream || packet.data.empty())
            continue;
        if (waitKey && !packet.keyFrame)
            continue;
        waitKey = false;
        AvPacketPtr p(av_packet_alloc());
        if (!p || av_new_packet(p.get(), static_cast<int>(packet.data.size())) < 0)
            return E_OUTOFMEMORY;
        std::memcpy(p->data, packet.data.data(), packet.data.size());
        // AVI stores decode times only; the decoder orders the pictures from them.
        const std::int64_t ts = packet.hasTime ? packet.start : AV_NOPTS_VALUE;
        if (demuxer.kind() == filters::ContainerKind::Avi)
            p->dts = ts;
        else
            p->pts = ts;
        if (packet.keyFrame)
            p->flags |= AV_PKT_FLAG_KEY;
        // A packet the decoder refuses (damaged data) is dropped; decoding goes on with the next.
        (void)avcodec_send_packet(codec.get(), p.get());
        return S_OK;
    }
    demuxerDrained = true;
    return avcodec_send_packet(codec.get(), nullptr) < 0 ? S_FALSE : S_OK;
}

HRESULT VideoFrameReader::Impl::decodeNext(Picture &out)
{
    AvFramePtr frame(av_frame_alloc());
    if (!frame)
        return E_OUTOFMEMORY;
    for (int tries = 0; tries < kMaxPacketsPerPicture; ++tries) {
        const int err = avcodec_receive_frame(codec.get(), frame.get());
        if (err >= 0) {
            std::int64_t ts = frame->best_effort_timestamp;
            // A picture without time follows the one before it.
            out.time = ts != AV_NOPTS_VALUE ? ts : (current.frame ? current.time + 1 : 0);
            out.frame = std::move(frame);
            ++decoded;
            return S_OK;
        }
        if (err == AVERROR_EOF)
            return S_FALSE;
        if (err != AVERROR(EAGAIN))
            return S_FALSE;
        if (demuxerDrained)
            return S_FALSE;
        const HRESULT hr = feedPacket();
        if (FAILED(hr))
            return hr;
        if (hr == S_FALSE)
            return S_FALSE;
    }
    return S_FALSE;
}

} // namespace thumbnails
