/*
 * Pulls one stream out of a media file with FFmpeg and hands out its frames one by one, timed in
 * 100-ns units from an origin settled at the open. open() builds the demuxer, the decoder and the
 * packet, then findOrigin() reads ahead to the stream's first timed packet. A packet read ahead
 * stays in m_packet with m_packetPending set, and next() decodes it before it reads on. seek()
 * leaves such a packet too, or reopens the file when the landing is wrong.
 */
#include "ClipStreamReader.h"

#include "FfmpegError.h"

#include "mediaindex/StreamOrigins.h"
#include "platform/av/PictureTurn.h"
#include "platform/base/AvTime.h"
#include "platform/base/SaturatingMath.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace filters {

using platform::graph::REFERENCE_TIME;

namespace {

bool refuses(const DecoderRefusals &refused, AVCodecID id)
{
    return !refused.codecs.isEmpty() && refused.codecs.contains(QString::fromLatin1(avcodec_get_name(id)));
}

} // namespace

// k counts from 0 and attached pictures are passed over: with audio, video and audio streams,
// audio stream 1 is index 2.
int nthStream(const AVFormatContext &format, AVMediaType kind, int k)
{
    int seen = 0;
    for (unsigned i = 0; i < format.nb_streams; ++i) {
        const AVStream *s = format.streams[i];
        if (s->codecpar->codec_type != kind || (s->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (seen++ == k)
            return static_cast<int>(i);
    }
    return -1;
}

AvFormatInputPtr openMediaFile(const QString &path)
{
    AVFormatContext *raw = nullptr;
    const int opened = avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr);
    if (opened < 0) {
        (void)hresultFromAverror(opened, "avformat_open_input");
        return nullptr;
    }
    // Owned from here on, so the file closes when reading the stream info fails.
    AvFormatInputPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return nullptr;
    return format;
}

bool streamDecodes(const AVCodecParameters &par, const DecoderRefusals &refused)
{
    if (refuses(refused, par.codec_id))
        return false;
    const AVCodec *decoder = avcodec_find_decoder(par.codec_id);
    if (!decoder)
        return false;
    // A throwaway context: opening it shows whether the decoder takes these parameters, and it is
    // freed on return.
    AvCodecContextPtr context(avcodec_alloc_context3(decoder));
    return context && avcodec_parameters_to_context(context.get(), &par) >= 0 &&
           avcodec_open2(context.get(), decoder, nullptr) >= 0;
}

std::unique_ptr<ClipStreamReader> ClipStreamReader::open(const QString &path, AVMediaType kind, int k,
                                                         const DecoderRefusals &refused)
{
    auto reader = std::unique_ptr<ClipStreamReader>(new ClipStreamReader);
    reader->m_path = path;
    reader->m_format = openMediaFile(path);
    if (!reader->m_format)
        return nullptr;
    reader->m_stream = nthStream(*reader->m_format, kind, k);
    if (reader->m_stream < 0)
        return nullptr;
    AVStream *stream = reader->m_format->streams[reader->m_stream];
    if (refuses(refused, stream->codecpar->codec_id))
        return nullptr;
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder)
        return nullptr;
    reader->m_codec.reset(avcodec_alloc_context3(decoder));
    if (!reader->m_codec || avcodec_parameters_to_context(reader->m_codec.get(), stream->codecpar) < 0)
        return nullptr;
    reader->m_codec->pkt_timebase = stream->time_base;
    // 0 lets FFmpeg choose the number of decoding threads.
    reader->m_codec->thread_count = 0;
    const int opened = avcodec_open2(reader->m_codec.get(), decoder, nullptr);
    if (opened < 0) {
        (void)hresultFromAverror(opened, "avcodec_open2");
        return nullptr;
    }
    reader->m_packet.reset(av_packet_alloc());
    if (!reader->m_packet)
        return nullptr;
    // Discarding comes before the scan, which has a limited number of packets to find the wanted
    // stream in.
    reader->discardOthers();
    reader->findOrigin();
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    // 30000/1001 frames a second gives 10,000,000 * 1001 / 30000 = 333,667 units; without a usable
    // rate the default of 400,000 stays.
    if (kind == AVMEDIA_TYPE_VIDEO && rate.num > 0 && rate.den > 0)
        reader->m_frameTime = av_rescale(platform::kUnitsPerSecond, rate.den, rate.num);
    return reader;
}

// The reference points into m_format, which seek() may replace through reopen(), so it must not be
// kept across a seek.
const AVCodecParameters &ClipStreamReader::parameters() const
{
    return *m_format->streams[m_stream]->codecpar;
}

int ClipStreamReader::quarterTurns() const
{
    return platform::av::quarterTurnsOf(*m_format->streams[m_stream]);
}

void ClipStreamReader::findOrigin()
{
    // Times count from the file's first timestamp, as the demultiplexer reads them: a stream that
    // starts after the others keeps its lead. Some muxers stamp one stream hours after the others
    // while the header says each starts at 0: that stream counts from its first packet, as the
    // demultiplexer and the engine read it.
    const AVStream *stream = m_format->streams[m_stream];
    const std::int64_t fileStart =
        m_format->start_time != AV_NOPTS_VALUE ? std::max<std::int64_t>(m_format->start_time, 0) : 0;
    // A start of 1,400,000 microseconds is 126,000 in a 1/90000 time base.
    m_origin = av_rescale_q(fileStart, AV_TIME_BASE_Q, stream->time_base);
    // When the scan ends without a timed packet, the origin stays at the file's start and m_first
    // stays unset, which keeps seek() from reopening.
    for (int n = 0; n < mediaindex::kOriginScanPackets; ++n) {
        if (av_read_frame(m_format.get(), m_packet.get()) < 0)
            return;
        const std::int64_t first = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
        if (m_packet->stream_index == m_stream && first != AV_NOPTS_VALUE) {
            m_first = first;
            // A stream that starts 3 seconds late keeps its 3 seconds; one stamped two hours off
            // has its first packet moved to media time 0.
            if (std::llabs(platform::avToUnits(first - m_origin, stream->time_base)) >= mediaindex::kFarOrigin)
                m_origin = first;
            m_packetPending = true;
            return;
        }
        av_packet_unref(m_packet.get());
    }
}

void ClipStreamReader::seek(REFERENCE_TIME mediaTime)
{
    // Media time 2 s with an origin of 126,000 in 1/90000 units aims at 180,000 + 126,000 =
    // 306,000.
    const std::int64_t target = platform::unitsToAv(mediaTime, m_format->streams[m_stream]->time_base) + m_origin;
    // The packet read ahead belongs to the old position and must not be decoded at the new one.
    if (m_packetPending)
        av_packet_unref(m_packet.get());
    m_packetPending = false;
    av_seek_frame(m_format.get(), m_stream, target, AVSEEK_FLAG_BACKWARD);
    // An index on another clock than the stream's (a muxer's, of a stream it stamped hours off) sends
    // the seek past the target: the stream is then read from the file's start.
    const std::int64_t landed = peekTime();
    // A landing on the stream's first packet is accepted even past the target, as reading from the
    // file's start would find nothing earlier.
    if (landed != AV_NOPTS_VALUE && landed > target && m_first != AV_NOPTS_VALUE && landed > m_first)
        (void)reopen();
    // Frames held from the old position are dropped, and a decoder that was drained to its end
    // takes packets again.
    avcodec_flush_buffers(m_codec.get());
    m_draining = false;
    m_next = AV_NOPTS_VALUE;
}

void ClipStreamReader::discardOthers()
{
    // Only the wanted stream is read; the others are discarded by the demuxer.
    for (unsigned i = 0; i < m_format->nb_streams; ++i) {
        if (static_cast<int>(i) != m_stream)
            m_format->streams[i]->discard = AVDISCARD_ALL;
    }
}

std::int64_t ClipStreamReader::peekTime()
{
    while (av_read_frame(m_format.get(), m_packet.get()) >= 0) {
        if (m_packet->stream_index == m_stream) {
            m_packetPending = true;
            return m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
        }
        av_packet_unref(m_packet.get());
    }
    return AV_NOPTS_VALUE;
}

// The old demuxer is kept when the file no longer opens or has too few streams for m_stream. The
// discard marks live in the demuxer's streams, so they are set again on the new one.
bool ClipStreamReader::reopen()
{
    if (m_packetPending)
        av_packet_unref(m_packet.get());
    m_packetPending = false;
    AvFormatInputPtr format = openMediaFile(m_path);
    if (!format || static_cast<int>(format->nb_streams) <= m_stream)
        return false;
    m_format = std::move(format);
    discardOthers();
    return true;
}

ClipStreamReader::Result ClipStreamReader::next(AVFrame *frame, REFERENCE_TIME *start, REFERENCE_TIME *duration)
{
    const AVStream *stream = m_format->streams[m_stream];
    // The decoder is asked for a frame first and is fed a packet, or the end of the file, when it
    // wants more.
    for (;;) {
        const int got = avcodec_receive_frame(m_codec.get(), frame);
        if (got == 0) {
            // A damaged file's times may lie anywhere in the 64-bit range, its origin among them.
            std::int64_t t = frame->best_effort_timestamp;
            // A time of 396,000 with an origin of 126,000 in 1/90000 units is 3 s, or 30,000,000;
            // a frame without a time starts where the last one ended.
            REFERENCE_TIME at = 0;
            if (t != AV_NOPTS_VALUE)
                at = platform::avToUnits(platform::subtractSaturated(t, m_origin), stream->time_base);
            else if (m_next != AV_NOPTS_VALUE)
                at = m_next;
            REFERENCE_TIME length = 0;
            // The length of sound follows from its sample count: 1024 samples at 48,000 Hz last
            // 213,333 units.
            if (m_codec->codec_type == AVMEDIA_TYPE_AUDIO && frame->sample_rate > 0)
                length = av_rescale(frame->nb_samples, platform::kUnitsPerSecond, frame->sample_rate);
            else if (frame->pkt_duration > 0)
                length = platform::avToUnits(frame->pkt_duration, stream->time_base);
            else
                length = m_frameTime;
            m_next = platform::addSaturated(at, length);
            *start = at;
            *duration = length;
            return Result::Frame;
        }
        if (got == AVERROR_EOF)
            return Result::End;
        if (got != AVERROR(EAGAIN)) {
            (void)hresultFromAverror(got, "avcodec_receive_frame");
            return Result::Failed;
        }
        if (m_draining)
            return Result::End;
        // A packet kept by findOrigin() or peekTime() counts as just read.
        const int read = m_packetPending ? 0 : av_read_frame(m_format.get(), m_packet.get());
        m_packetPending = false;
        if (read < 0) {
            // The null packet makes the decoder give up the frames it still holds; the loop
            // collects them until AVERROR_EOF.
            m_draining = true;
            avcodec_send_packet(m_codec.get(), nullptr);
            continue;
        }
        if (m_packet->stream_index == m_stream) {
            const int sent = avcodec_send_packet(m_codec.get(), m_packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                qCWarning(lcFilters, "a damaged packet was dropped (%s)", avcodec_get_name(m_codec->codec_id));
        }
        av_packet_unref(m_packet.get());
    }
}

} // namespace filters
