/*
 * Opens media files with FFmpeg's libraries and reports what is in them, with times in units of
 * 100 ns. Some functions only read packets, which shows what the container states; others also run
 * the decoders, which shows what a player would get. Each call opens and closes the file itself
 * and shares no state with another, so calls may come in any order. keyFrameTimes falls back on
 * decodeFile where packet times can't place the key pictures. lumaPsnr opens nothing: it compares
 * two luma buffers, such as those decodeFile keeps on request.
 */
#include "MediaDecode.h"

#include "platform/av/AvPointers.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libavutil/samplefmt.h>
}

namespace mediatest {

namespace {

// The unit of the times reported here: one second is 10'000'000, and a picture at 25 per second
// lasts 400'000.
constexpr AVRational k100ns{1, 10000000};

// Containers whose pictures have no presentation time but their place: elementary streams, and
// AVI, which counts pictures.
bool timesByOrder(const AVFormatContext *ctx)
{
    // A raw_codec_id is set by demuxers of bare elementary streams, so it catches those that don't
    // carry the no-timestamps flag.
    return (ctx->iformat->flags & AVFMT_NOTIMESTAMPS) || ctx->iformat->raw_codec_id != AV_CODEC_ID_NONE ||
           QByteArray(ctx->iformat->name) == "avi";
}

} // namespace

// Makes one pass over the packets: notes container facts from each, feeds the first video stream
// and the best audio stream to their decoders, and empties a decoder after each packet it is sent.
// Picture times stay on the file's own clock; the start time is not taken off.
Decoded decodeFile(const QString &path, DecodeOptions options)
{
    Decoded out;
    AVFormatContext *ctx = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&ctx, name.constData(), nullptr, nullptr) < 0)
        return out;
    if (avformat_find_stream_info(ctx, nullptr) < 0) {
        avformat_close_input(&ctx);
        return out;
    }
    // The container's duration is in microseconds: 2'000'000 becomes 20'000'000 here. An unknown
    // one leaves the field at its default.
    if (ctx->duration != AV_NOPTS_VALUE)
        out.duration = av_rescale_q(ctx->duration, AV_TIME_BASE_Q, k100ns);
    int video = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVMediaType type = ctx->streams[i]->codecpar->codec_type;
        out.videoStreams += type == AVMEDIA_TYPE_VIDEO;
        out.audioStreams += type == AVMEDIA_TYPE_AUDIO;
        out.textStreams += type == AVMEDIA_TYPE_SUBTITLE;
        // The first video stream in file order is the one decoded; further ones are only counted.
        if (type == AVMEDIA_TYPE_VIDEO && video < 0)
            video = static_cast<int>(i);
    }
    AVCodecContext *dec = nullptr;
    if (video >= 0) {
        const AVCodec *codec = avcodec_find_decoder(ctx->streams[video]->codecpar->codec_id);
        dec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (dec) {
            avcodec_parameters_to_context(dec, ctx->streams[video]->codecpar);
            dec->pkt_timebase = ctx->streams[video]->time_base;
            dec->thread_count = 1;
            // Freeing also nulls the pointer, and the code below tests it before decoding. A file
            // whose codec can't be opened therefore still gets its packet facts, just no pictures.
            if (avcodec_open2(dec, codec, nullptr) < 0)
                avcodec_free_context(&dec);
        }
    }
    const int audio = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVCodecContext *adec = nullptr;
    if (audio >= 0) {
        const AVCodec *codec = avcodec_find_decoder(ctx->streams[audio]->codecpar->codec_id);
        adec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (adec) {
            avcodec_parameters_to_context(adec, ctx->streams[audio]->codecpar);
            if (avcodec_open2(adec, codec, nullptr) < 0)
                avcodec_free_context(&adec);
        }
    }
    std::int64_t audioSamples = 0;
    const bool byOrder = timesByOrder(ctx);
    // The step between pictures timed by order: 40 ms unless the stream gives a usable rate. A
    // rate of 30000/1001 makes it 333'667.
    std::int64_t frameLength = 400'000;
    if (video >= 0) {
        const AVRational rate = av_guess_frame_rate(ctx, ctx->streams[video], nullptr);
        if (rate.num > 0 && rate.den > 0)
            frameLength = av_rescale_q(1, av_inv_q(rate), k100ns);
    }
    // Anything counted here makes the final ok false.
    std::size_t untimed = 0; // pictures refused for want of a time
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    std::map<int, std::int64_t> lastDts;
    // Takes every frame the audio decoder has ready, adding to the sample count and raising the
    // peak. It shares `frame` with drain(), so each frame is unreferenced before the next use.
    auto drainAudio = [&] {
        while (adec && avcodec_receive_frame(adec, frame) >= 0) {
            audioSamples += frame->nb_samples;
            const int channels = frame->ch_layout.nb_channels;
            const auto format = static_cast<AVSampleFormat>(frame->format);
            // Planar sound has one plane per channel, packed sound one plane with the channels
            // interleaved. A stereo frame of 1024 samples is two planes of 1024 values or one of
            // 2048.
            const bool planar = av_sample_fmt_is_planar(format);
            const int planes = planar ? channels : 1;
            const int perPlane = planar ? frame->nb_samples : frame->nb_samples * channels;
            // Once a frame was decoded the peak is at least 0, even when its sample format is one
            // the switch doesn't read.
            out.audioPeak = std::max(out.audioPeak, 0.0);
            for (int p = 0; p < planes; ++p) {
                for (int i = 0; i < perPlane; ++i) {
                    double v = 0;
                    // The packed form of the format is looked up, so planar and packed variants
                    // share a case. Integer samples are scaled by their full range: -16384 in 16
                    // bits counts as a peak of 0.5.
                    switch (av_get_packed_sample_fmt(format)) {
                    case AV_SAMPLE_FMT_FLT:
                        v = reinterpret_cast<const float *>(frame->extended_data[p])[i];
                        break;
                    case AV_SAMPLE_FMT_S16:
                        v = reinterpret_cast<const std::int16_t *>(frame->extended_data[p])[i] / 32768.0;
                        break;
                    case AV_SAMPLE_FMT_S32:
                        v = reinterpret_cast<const std::int32_t *>(frame->extended_data[p])[i] / 2147483648.0;
                        break;
                    default:
                        break;
                    }
                    out.audioPeak = std::max(out.audioPeak, std::abs(v));
                }
            }
            av_frame_unref(frame);
        }
    };
    // Decoders hand pictures out in presentation order: their packets' order is kept by time.
    std::map<std::int64_t, int> packetOrder;
    // The place in the file of the packet with this presentation time, counted from 0, or -1 when
    // no packet had it. A picture without a time gets -1, since untimed packets are never entered.
    auto orderOf = [&](std::int64_t pts) {
        const auto it = packetOrder.find(pts);
        return it == packetOrder.end() ? -1 : it->second;
    };
    // Takes every picture the decoder has ready: hashes it, settles its time, and appends it to
    // out.frames. Pictures must be handled in the order they come out, because a missing time is
    // built from the picture before.
    auto drain = [&] {
        while (dec && avcodec_receive_frame(dec, frame) >= 0) {
            // The hash covers the first `width` bytes of each row of plane 0. Row padding is left
            // out, as its content may differ between equal pictures; the chroma planes have no
            // part in it.
            std::uint64_t h = 1469598103934665603ull;
            for (int y = 0; y < frame->height; ++y) {
                const std::uint8_t *row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
                for (int x = 0; x < frame->width; ++x)
                    h = (h ^ row[x]) * 1099511628211ull;
            }
            // FFmpeg's estimate from the packet's presentation and decode times, so a picture can
            // have a time even where its packet had no presentation time.
            const std::int64_t ts = frame->best_effort_timestamp;
            std::int64_t time = 0;
            if (ts != AV_NOPTS_VALUE) {
                time = av_rescale_q(ts, ctx->streams[video]->time_base, k100ns);
            } else if (byOrder || options.madeElsewhere) {
                // The first picture shows at 0 and each later one a step after its predecessor: 0,
                // 400'000, 800'000 at 25 per second.
                time = out.frames.empty() ? 0 : out.frames.back().time + frameLength;
            } else {
                ADD_FAILURE() << "\"" << name.constData() << "\": picture " << out.frames.size() + untimed
                              << " in presentation order has no time (the one before it shows at "
                              << (out.frames.empty() ? std::string("none") : std::to_string(out.frames.back().time))
                              << ")";
                // The picture is left out of out.frames, so later pictures move up one index.
                ++untimed;
                av_frame_unref(frame);
                continue;
            }
            out.frames.push_back({time, h, frame->key_frame != 0, orderOf(ts), {}});
            out.width = frame->width;
            out.height = frame->height;
            if (options.keepPictures) {
                // Rows are copied without their padding, giving width times height bytes, so
                // buffers of equal-sized pictures line up sample by sample in lumaPsnr.
                std::vector<std::uint8_t> &luma = out.frames.back().luma;
                luma.reserve(static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height));
                for (int y = 0; y < frame->height; ++y) {
                    const std::uint8_t *row = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
                    luma.insert(luma.end(), row, row + frame->width);
                }
            }
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(ctx, pkt) >= 0) {
        const AVStream *st = ctx->streams[pkt->stream_index];
        // Decode times must strictly rise within each stream: a repeated value clears the flag as
        // a step back does. Streams are kept apart because their packets are interleaved and their
        // time bases can differ.
        if (pkt->dts != AV_NOPTS_VALUE) {
            auto it = lastDts.find(pkt->stream_index);
            if (it != lastDts.end() && pkt->dts <= it->second)
                out.monotonic = false;
            lastDts[pkt->stream_index] = pkt->dts;
        }
        // INT64_MIN marks "none seen yet". Sound starts at its first presentation time, from
        // whichever audio stream comes first; video below starts at its first decode time, which
        // can be earlier than the first picture shown.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && out.firstAudio == INT64_MIN &&
            pkt->pts != AV_NOPTS_VALUE) {
            out.firstAudio = av_rescale_q(pkt->pts, st->time_base, k100ns);
        }
        // Matroska may leave the first packets of a lace without a duration.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && out.audioFrame <= 0 && pkt->duration > 0)
            out.audioFrame = av_rescale_q(pkt->duration, st->time_base, k100ns);
        if (pkt->stream_index == video && out.firstVideo == INT64_MIN && pkt->dts != AV_NOPTS_VALUE)
            out.firstVideo = av_rescale_q(pkt->dts, st->time_base, k100ns);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_SUBTITLE)
            ++out.textPackets;
        // Checked on the packet itself, because the decoder may still work out a time for the
        // picture and hide the gap. Formats timed by order are exempt.
        if (pkt->stream_index == video && pkt->pts == AV_NOPTS_VALUE && options.everyPacketTimed && !byOrder) {
            ADD_FAILURE() << "\"" << name.constData() << "\": the video packet at byte " << pkt->pos
                          << " has no presentation time";
            ++untimed;
        }
        if (pkt->stream_index == video && dec) {
            // Entered before the packet is sent, since its picture may come out at once. The
            // number is the map's size beforehand: packets timed 0, 3, 1 get 0, 1, 2. A repeated
            // time keeps its first number and uses up none.
            if (pkt->pts != AV_NOPTS_VALUE)
                packetOrder.emplace(pkt->pts, static_cast<int>(packetOrder.size()));
            // Draining after each send leaves the decoder room for the next packet. A send that
            // fails is not reported here; decodeErrors counts those.
            avcodec_send_packet(dec, pkt);
            drain();
        }
        if (pkt->stream_index == audio && adec) {
            avcodec_send_packet(adec, pkt);
            drainAudio();
        }
        av_packet_unref(pkt);
    }
    if (dec) {
        // A null packet ends the stream and makes the decoder give up the pictures it still held
        // for reordering. Without it the last ones would be missing.
        avcodec_send_packet(dec, nullptr);
        drain();
    }
    if (adec) {
        avcodec_send_packet(adec, nullptr);
        drainAudio();
        // Length by samples really decoded, not by the container's word: 24'000 samples at 48'000
        // Hz give 5'000'000. The rate is read from the decoder, so this comes before it is freed.
        out.audioDuration = av_rescale(audioSamples, 10'000'000, adec->sample_rate);
    }
    avcodec_free_context(&adec);
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&dec);
    avformat_close_input(&ctx);
    out.ok = untimed == 0;
    return out;
}

// Lists the best audio stream's packets without decoding: their start times, their joined payload,
// the frame length and the end of the last sound. A file that can't be opened or has no sound
// gives an empty result, with no test failure.
AudioPackets readAudioPackets(const QString &path)
{
    AudioPackets out;
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return out;
    avformat_find_stream_info(ctx, nullptr);
    const int audio = av_find_best_stream(ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVPacket *pkt = av_packet_alloc();
    while (audio >= 0 && av_read_frame(ctx, pkt) >= 0) {
        if (pkt->stream_index == audio) {
            const AVRational tb = ctx->streams[audio]->time_base;
            const std::int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (ts == AV_NOPTS_VALUE) {
                ADD_FAILURE() << "\"" << path.toStdString() << "\": sound packet " << out.times.size()
                              << " (at byte " << pkt->pos << ") has no time";
                av_packet_unref(pkt);
                continue;
            }
            const std::int64_t t = av_rescale_q(ts, tb, k100ns);
            std::int64_t duration = av_rescale_q(pkt->duration, tb, k100ns);
            // Some containers leave the length of a frame to the next one's time.
            if (out.times.size() == 1 && out.frame == 0)
                out.frame = t - out.times.front();
            // A packet without a length takes the frame length known so far. With packets at 0 and
            // 213'333 and no lengths, the first counts as 0 long; the second sets the frame to
            // 213'333 and the end to 426'666.
            if (duration <= 0)
                duration = out.frame;
            if (out.times.empty())
                out.frame = duration;
            out.times.push_back(t);
            // The maximum, so a packet stored late but timed early can't pull the end back.
            out.end = std::max(out.end, t + duration);
            out.data.append(reinterpret_cast<const char *>(pkt->data), pkt->size);
            // Counts packets that begin with an ADTS header: twelve set bits, then layer bits of
            // zero. The mask ignores the version and checksum bits, so FF F1 and FF F9 both count,
            // while FF FB, an MPEG layer III header, leaves F2 and does not.
            if (pkt->size >= 2 && pkt->data[0] == 0xFF && (pkt->data[1] & 0xF6) == 0xF0)
                ++out.adts;
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return out;
}

// Lists the best video stream's packets in file order, without decoding. A file that can't be
// opened fails the test; one without video just gives an empty list.
std::vector<VideoPacket> readVideoPackets(const QString &path)
{
    std::vector<VideoPacket> out;
    AVFormatContext *opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "\"" << path.toStdString() << "\" can't be opened";
        return out;
    }
    // Owns the context from here on, so the early return below closes the file too.
    const platform::av::AvFormatInputPtr ctx(opened);
    avformat_find_stream_info(ctx.get(), nullptr);
    const int video = av_find_best_stream(ctx.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0)
        return out;
    const AVRational tb = ctx->streams[video]->time_base;
    // A missing time is passed on as kNoTime instead of being rescaled into a number that looks
    // real.
    auto time = [&](std::int64_t t) { return t == AV_NOPTS_VALUE ? kNoTime : av_rescale_q(t, tb, k100ns); };
    const platform::av::AvPacketPtr pkt(av_packet_alloc());
    while (pkt && av_read_frame(ctx.get(), pkt.get()) >= 0) {
        if (pkt->stream_index == video)
            out.push_back({time(pkt->pts), time(pkt->dts), pkt->pos, (pkt->flags & AV_PKT_FLAG_KEY) != 0});
        av_packet_unref(pkt.get());
    }
    return out;
}

// Decodes the best video and the best audio stream to the end and counts what goes wrong. -1 means
// the file couldn't be opened, which keeps it apart from 0, a decode without errors.
int decodeErrors(const QString &path)
{
    AVFormatContext *ctx = nullptr;
    if (avformat_open_input(&ctx, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(ctx, nullptr);
    std::map<int, AVCodecContext *> decoders;
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
        const int index = av_find_best_stream(ctx, type, -1, -1, nullptr, 0);
        const AVCodec *codec = index >= 0 ? avcodec_find_decoder(ctx->streams[index]->codecpar->codec_id) : nullptr;
        AVCodecContext *dec = codec ? avcodec_alloc_context3(codec) : nullptr;
        // A stream that is absent or has no decoder is passed over and adds no error; so is one
        // whose decoder won't open.
        if (!dec)
            continue;
        avcodec_parameters_to_context(dec, ctx->streams[index]->codecpar);
        dec->pkt_timebase = ctx->streams[index]->time_base;
        dec->thread_count = 1;
        if (avcodec_open2(dec, codec, nullptr) < 0)
            avcodec_free_context(&dec);
        else
            decoders[index] = dec;
    }
    int errors = 0;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *frame = av_frame_alloc();
    auto drain = [&](AVCodecContext *dec) {
        for (;;) {
            const int r = avcodec_receive_frame(dec, frame);
            // These two are no errors: the decoder wants more input, or has handed out everything
            // after the flush.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            // A frame can come out and still be damaged, with the decoder covering up the loss;
            // its error flags make it count. A failed receive counts once and ends this drain.
            if (r < 0 || frame->decode_error_flags)
                ++errors;
            av_frame_unref(frame);
            if (r < 0)
                return;
        }
    };
    while (av_read_frame(ctx, pkt) >= 0) {
        const auto it = decoders.find(pkt->stream_index);
        if (it != decoders.end()) {
            if (avcodec_send_packet(it->second, pkt) < 0)
                ++errors;
            drain(it->second);
        }
        av_packet_unref(pkt);
    }
    for (auto &entry : decoders) {
        // The flush brings out delayed frames, whose errors count as well, so it must come before
        // the decoder is freed.
        avcodec_send_packet(entry.second, nullptr);
        drain(entry.second);
        avcodec_free_context(&entry.second);
    }
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    return errors;
}

// Gives the key pictures' times in rising order, by one of three ways: by index for raw streams,
// by packet times for most containers, or by decoding when some key packet lacks the presentation
// time others have. Except for raw streams, times count from the file's start.
std::vector<std::int64_t> keyFrameTimes(const QString &path)
{
    std::vector<std::int64_t> keys;
    AVFormatContext *ctx = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&ctx, name.constData(), nullptr, nullptr) < 0)
        return keys;
    avformat_find_stream_info(ctx, nullptr);
    if (ctx->iformat->raw_codec_id != AV_CODEC_ID_NONE) {
        // A raw stream without times: its key pictures by their place in presentation order.
        avformat_close_input(&ctx);
        // decodeFile opens the file anew. The index is turned into a time at 25 pictures per
        // second whatever the stream's own rate, so a key picture at index 50 gives 20'000'000.
        const Decoded decoded = decodeFile(path);
        for (std::size_t i = 0; i < decoded.frames.size(); ++i)
            if (decoded.frames[i].key)
                keys.push_back(static_cast<std::int64_t>(i) * 400'000);
        return keys;
    }
    const int video = av_find_best_stream(ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVPacket *pkt = av_packet_alloc();
    bool timesShown = false;  // the container gives pictures presentation times
    bool untimedKey = false;  // but not to some key picture, whose decode time is earlier
    while (video >= 0 && av_read_frame(ctx, pkt) >= 0) {
        if (pkt->stream_index == video) {
            timesShown = timesShown || pkt->pts != AV_NOPTS_VALUE;
            untimedKey = untimedKey || ((pkt->flags & AV_PKT_FLAG_KEY) && pkt->pts == AV_NOPTS_VALUE);
            // The decode time stands in for a missing presentation time. That result holds only if
            // no packet in the stream has a presentation time; otherwise the two kinds would be
            // mixed, and the list is rebuilt below.
            const std::int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if ((pkt->flags & AV_PKT_FLAG_KEY) && ts == AV_NOPTS_VALUE)
                ADD_FAILURE() << "\"" << path.toStdString() << "\": the key frame at byte " << pkt->pos
                              << " has no time";
            else if (pkt->flags & AV_PKT_FLAG_KEY)
                keys.push_back(av_rescale_q(ts, ctx->streams[video]->time_base, k100ns));
        }
        av_packet_unref(pkt);
    }
    // Read while the context is still open, for the subtraction at the end.
    const std::int64_t start =
        ctx->start_time != AV_NOPTS_VALUE ? av_rescale_q(ctx->start_time, AV_TIME_BASE_Q, k100ns) : 0;
    av_packet_free(&pkt);
    avformat_close_input(&ctx);
    if (timesShown && untimedKey) {
        // A key picture begun inside another's PES packet: the decoder tells when it is shown.
        keys.clear();
        // With madeElsewhere set, a picture the decoder can't time is placed one step after the
        // last instead of failing the test.
        for (const Frame &f : decodeFile(path, {.madeElsewhere = true}).frames)
            if (f.key)
                keys.push_back(f.time);
    }
    // Packets come in decode order, which need not be the order of showing.
    std::sort(keys.begin(), keys.end());
    // A file starting at 14'000'000 with a key picture there reports that picture at 0.
    for (std::int64_t &k : keys)
        k -= start;
    return keys;
}

// The start that keyFrameTimes takes off; adding it to those times gives them on the clock
// decodeFile uses for timed containers. It is 0 when the file can't be opened or states no start.
std::int64_t fileStartTime(const QString &path)
{
    AVFormatContext *ctx = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&ctx, name.constData(), nullptr, nullptr) < 0)
        return 0;
    avformat_find_stream_info(ctx, nullptr);
    const std::int64_t start =
        ctx->start_time != AV_NOPTS_VALUE ? av_rescale_q(ctx->start_time, AV_TIME_BASE_Q, k100ns) : 0;
    avformat_close_input(&ctx);
    return start;
}

// Likeness of two luma buffers in decibels, higher meaning closer. Buffers of different sizes, or
// empty ones, give 0.
double lumaPsnr(const std::vector<std::uint8_t> &a, const std::vector<std::uint8_t> &b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
        sum += d * d;
    }
    // Equal buffers would divide by zero below, so they get a fixed 100.
    if (sum == 0.0)
        return 100.0;
    // If every sample is off by 5, the mean square error is 25 and the result about 34.2; off by
    // 1, it is about 48.1.
    const double mse = sum / static_cast<double>(a.size());
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

} // namespace mediatest
