/*
 * Decodes a video file front to back into BGRA pictures with times and rates how alike two such
 * pictures are. decodeAllPictures demuxes the file, sends the packets of one stream to the decoder
 * and passes each decoded frame through convert into a growing list. It never seeks, so its result
 * does not depend on how well a container can be searched. pictureAt then looks a time up in that
 * list, and psnr compares the pixel bytes of two pictures.
 */
#include "ReferenceFrames.h"

#include <algorithm>
#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// The FFmpeg free functions take the address of a pointer and null it. Each overload takes its
// pointer by value, so only that local copy is nulled.
struct Closer
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
    void operator()(AVFrame *f) const { av_frame_free(&f); }
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};

ReferencePicture convert(const AVFrame &frame, std::int64_t time)
{
    ReferencePicture picture;
    picture.time = time;
    int width = frame.width;
    const AVRational sar = frame.sample_aspect_ratio;
    // Only the width is corrected for pixels that are not square: 720 columns at 16:15 become 768.
    // An unset ratio has a zero numerator and leaves the width alone.
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        width = static_cast<int>(std::lround(static_cast<double>(frame.width) * sar.num / sar.den));
    picture.width = width;
    picture.height = frame.height;
    // Rows are packed without padding, so the stride below must be exactly width * 4.
    picture.bgra.assign(static_cast<std::size_t>(width) * frame.height * 4, 0);
    SwsContext *sws = sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width,
                                     frame.height, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
    std::uint8_t *dst[4] = {picture.bgra.data(), nullptr, nullptr, nullptr};
    const int stride[4] = {width * 4, 0, 0, 0};
    sws_scale(sws, frame.data, frame.linesize, 0, frame.height, dst, stride);
    sws_freeContext(sws);
    return picture;
}

} // namespace

std::vector<ReferencePicture> decodeAllPictures(const QString &path)
{
    std::vector<ReferencePicture> pictures;
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return pictures;
    std::unique_ptr<AVFormatContext, Closer> format(raw);
    avformat_find_stream_info(raw, nullptr);
    const int stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    int first = -1;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && first < 0)
            first = static_cast<int>(i);
    }
    // The best stream only tells whether there is usable video at all; the first video stream in
    // file order is the one decoded.
    if (stream < 0 || first < 0)
        return pictures;
    const AVStream *st = raw->streams[first];
    const AVCodec *decoder = avcodec_find_decoder(st->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, Closer> codec(avcodec_alloc_context3(decoder));
    avcodec_parameters_to_context(codec.get(), st->codecpar);
    codec->pkt_timebase = st->time_base;
    avcodec_open2(codec.get(), decoder, nullptr);
    // The container's start is in microseconds, hence the factor 10 to 100-ns units below. An
    // unknown or negative start counts as zero.
    const std::int64_t start = raw->start_time != AV_NOPTS_VALUE ? std::max<std::int64_t>(raw->start_time, 0) : 0;
    std::unique_ptr<AVPacket, Closer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, Closer> frame(av_frame_alloc());
    // A stream stamped an hour or more after the file's start (another muxer's clock) counts from its
    // first picture, as players show it.
    std::int64_t far = 0;
    // One packet may yield no picture or several, as decoders reorder, so this reads until the
    // decoder wants more input or has ended.
    auto drain = [&] {
        while (avcodec_receive_frame(codec.get(), frame.get()) >= 0) {
            const std::int64_t ts = frame->best_effort_timestamp;
            // A picture without a time (the last of some MPEG files) follows the one before it.
            std::int64_t time = ts != AV_NOPTS_VALUE
                                    ? av_rescale_q(ts, st->time_base, AVRational{1, 10000000}) - start * 10
                                    : (pictures.empty() ? 0 : pictures.back().time + 1);
            // Only the first picture decides the shift. If it is stamped 3,600,000 s, it moves to
            // 0 and the timestamps after it lose the same amount.
            if (pictures.empty() && time >= std::int64_t{3600} * 10'000'000)
                far = time;
            time -= far;
            pictures.push_back(convert(*frame, time));
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(raw, packet.get()) >= 0) {
        if (packet->stream_index == first) {
            avcodec_send_packet(codec.get(), packet.get());
            drain();
        }
        av_packet_unref(packet.get());
    }
    // A null packet starts draining; without it the pictures the decoder still holds back would be
    // missing from the end.
    avcodec_send_packet(codec.get(), nullptr);
    drain();
    return pictures;
}

const ReferencePicture &pictureAt(const std::vector<ReferencePicture> &pictures, std::int64_t time)
{
    // The whole list is scanned, so for times 0, 40 and 80 a request for 50 gives the second
    // picture. The list must not be empty, as index 0 is the fallback.
    std::size_t found = 0;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i].time <= time)
            found = i;
    }
    return pictures[found];
}

double psnr(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b)
{
    // Buffers that cannot be compared rate 0 dB, which fails a minimum set by a caller.
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double sum = 0.0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (i % 4 == 3)
            continue;
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
        ++count;
    }
    if (sum == 0.0)
        return 100.0;
    // A mean squared error of 6.5025 gives 65025 / 6.5025 = 10000, that is 40 dB.
    return 10.0 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(count)));
}
