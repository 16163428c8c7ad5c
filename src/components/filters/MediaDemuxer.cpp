#include "MediaDemuxer.h"

#include "FfmpegError.h"

#include "mediaindex/MediaIndex.h"
#include "platform/av/AvPointers.h"
#include "platform/av/PictureTurn.h"
#include "components/asf/AsfStreamStarts.h"
#include "mediaindex/StreamOrigins.h"

#include "platform/base/AvTime.h"
#include "platform/base/SaturatingMath.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>

namespace filters {

namespace {

using platform::RefTime;

constexpr int kIoBufferSize = 64 * 1024;
// Packets read while looking for a DV frame at open; a DV AVI interleaves it within the first few.
constexpr int kMaxDvLookahead = 64;
// Tries of a seek that has to step back until it lands before a key frame at or before the target.
constexpr int kSeekTries = 8;

using AvioPtr = platform::av::AvIoContextPtr;
using FormatPtr = platform::av::AvFormatInputPtr;
using PacketPtr = platform::av::AvPacketPtr;

QString metadataText(const AVDictionary *metadata, const char *key)
{
    const AVDictionaryEntry *e = av_dict_get(metadata, key, nullptr, 0);
    return e && e->value ? QString::fromUtf8(e->value) : QString();
}

const char *kindWord(StreamKind kind)
{
    switch (kind) {
    case StreamKind::Video:
        return "Video";
    case StreamKind::Audio:
        return "Audio";
    case StreamKind::Subtitle:
        return "Subtitle";
    case StreamKind::Other:
        break;
    }
    return "Stream";
}

} // namespace

struct MediaDemuxer::Impl
{
    std::shared_ptr<ByteStream> bytes;
    std::int64_t position = 0; // of the AVIO callbacks
    ContainerKind kind = ContainerKind::Avi;
    // The input context uses the I/O context: it is declared after it, so it is closed first.
    AvioPtr io;
    FormatPtr format;
    PacketPtr packet;
    std::vector<DemuxStream> streams;
    std::vector<int> pinOfStream; // by FFmpeg stream index; -1 for streams without a pin
    std::vector<int> streamOfPin;
    std::vector<bool> discontinuity; // by pin: the next packet follows an open or a seek
    std::deque<DemuxPacket> pending; // read ahead, delivered before the next read
    MpegStreamType mpegType = MpegStreamType::None;
    RefTime duration = 0;
    std::int64_t startTime = 0;           // AV_TIME_BASE units
    std::vector<std::int64_t> framesRead; // by FFmpeg stream index, for untimed streams
    std::shared_ptr<const mediaindex::MediaIndexFile> seekIndex;
    // By FFmpeg stream index: the rate of video pictures measured from their times, where the
    // container gives none.
    std::vector<AVRational> cadence;
    // By FFmpeg stream index, in its time base: taken from the times of an ASF stream whose first
    // packet lies hours from the others', so that it starts with them; empty when none is.
    std::vector<std::int64_t> originShift;
    // Added to packet times after an index seek into MPEG audio, whose demuxer guesses the times
    // of a byte position from the bit rate.
    RefTime indexShift = 0;

    static int readBytes(void *opaque, std::uint8_t *buffer, int size);
    static std::int64_t seekBytes(void *opaque, std::int64_t offset, int whence);

    // av_read_frame, with times given to packets of streams that carry none (raw elementary
    // streams): the frame count times the frame duration, in decode order.
    int readFrame(AVPacket *p);
    // The duration of a file without timestamps, by counting the reference stream's frames; false
    // when the file was not read (too large), true once it was read and opened at its start again.
    bool measureUntimedDuration();
    HRESULT makeIo();
    HRESULT openWith(const AVInputFormat *input);
    HRESULT probeAndOpen();
    void buildStreams(const std::vector<PacketPtr> &lookahead);
    // Reads an ASF file ahead (into `lookahead`) until every stream showed its first packet and the
    // video streams without an average frame rate enough pictures to measure their cadence.
    void readAsfAhead(std::vector<PacketPtr> &lookahead);
    void shiftOrigin(AVPacket *p) const;
    MpegStreamType detectMpegType() const;
    bool convert(const AVPacket &in, DemuxPacket &out);
    RefTime packetTime(const AVPacket &p) const;
    // `ts` in `tb` as 100-ns units from the file's start. A damaged file's times may lie anywhere
    // in the 64-bit range (the conversion of one past it gives its bottom): the result saturates.
    RefTime sinceStart(std::int64_t ts, AVRational tb) const;
    int referencePin() const;
    // S_OK with the packets from the key frame in `pending`, S_FALSE when the scan must start
    // earlier, or a read failure.
    HRESULT scanToKeyFrame(int ref, platform::RefTime target, bool acceptFirstKey);
    // Back to the first packet: a timestamp seek to the start, else the input opened again (raw
    // elementary streams have no timestamps to seek by).
    HRESULT rewind();
    // Reads from the indexed key frame at or before the target: S_OK with the packets in
    // `pending`, S_FALSE when the index cannot place this seek.
    HRESULT seekThroughIndex(int ref, platform::RefTime target);
    // The key frames of a stream (FFmpeg index) a Matroska file lists in its cues, which the
    // demuxer reads on its first seek only: a second reading of the header seeks once, so that this
    // reading goes on where it is.
    std::vector<platform::RefTime> matroskaCueTimes(int avStream) const;
    // The key frames of a stream (FFmpeg index) in an input's index.
    std::vector<platform::RefTime> indexTimes(const AVFormatContext &ctx, int avStream) const;
};

int MediaDemuxer::Impl::readBytes(void *opaque, std::uint8_t *buffer, int size)
{
    auto *self = static_cast<Impl *>(opaque);
    std::size_t got = 0;
    const HRESULT hr = self->bytes->read(self->position, buffer, static_cast<std::size_t>(size), got);
    if (FAILED(hr))
        return AVERROR(EIO);
    if (got == 0)
        return AVERROR_EOF;
    self->position += static_cast<std::int64_t>(got);
    return static_cast<int>(got);
}

std::int64_t MediaDemuxer::Impl::seekBytes(void *opaque, std::int64_t offset, int whence)
{
    auto *self = static_cast<Impl *>(opaque);
    const std::int64_t length = self->bytes->length();
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return length >= 0 ? length : AVERROR(ENOSYS);
    std::int64_t target = 0;
    switch (whence) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = self->position + offset;
        break;
    case SEEK_END:
        if (length < 0)
            return AVERROR(ENOSYS);
        target = length + offset;
        break;
    default:
        return AVERROR(EINVAL);
    }
    if (target < 0)
        return AVERROR(EINVAL);
    self->position = target;
    return target;
}

HRESULT MediaDemuxer::Impl::makeIo()
{
    format.reset();
    io.reset();
    position = 0;
    io = platform::av::makeIoContext(kIoBufferSize, false, this, &Impl::readBytes, nullptr, &Impl::seekBytes);
    return io ? S_OK : E_OUTOFMEMORY;
}

HRESULT MediaDemuxer::Impl::openWith(const AVInputFormat *input)
{
    AVFormatContext *ctx = avformat_alloc_context();
    if (!ctx)
        return E_OUTOFMEMORY;
    ctx->pb = io.get();
    // On failure avformat_open_input frees the context it was given.
    int err = avformat_open_input(&ctx, "", input, nullptr);
    if (err < 0)
        return hresultFromAverror(err, "avformat_open_input");
    format.reset(ctx);
    err = avformat_find_stream_info(ctx, nullptr);
    if (err < 0)
        return hresultFromAverror(err, "avformat_find_stream_info");
    framesRead.assign(ctx->nb_streams, 0);
    return S_OK;
}

void MediaDemuxer::Impl::shiftOrigin(AVPacket *p) const
{
    const auto si = static_cast<std::size_t>(p->stream_index);
    if (si >= originShift.size())
        return;
    if (p->pts != AV_NOPTS_VALUE)
        p->pts -= originShift[si];
    if (p->dts != AV_NOPTS_VALUE)
        p->dts -= originShift[si];
}

int MediaDemuxer::Impl::readFrame(AVPacket *p)
{
    const int err = av_read_frame(format.get(), p);
    if (err >= 0 && !originShift.empty())
        shiftOrigin(p);
    if (err < 0 || p->pts != AV_NOPTS_VALUE || p->dts != AV_NOPTS_VALUE)
        return err;
    const AVStream *st = format->streams[p->stream_index];
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || rate.num <= 0 || rate.den <= 0)
        return err;
    if (static_cast<std::size_t>(p->stream_index) >= framesRead.size())
        framesRead.resize(static_cast<std::size_t>(p->stream_index) + 1, 0);
    std::int64_t &count = framesRead[static_cast<std::size_t>(p->stream_index)];
    const AVRational frame{rate.den, rate.num};
    p->dts = p->pts =
        av_rescale_q(count, frame, st->time_base) + av_rescale_q(startTime, AV_TIME_BASE_Q, st->time_base);
    p->duration = av_rescale_q(1, frame, st->time_base);
    ++count;
    return err;
}

bool MediaDemuxer::Impl::measureUntimedDuration()
{
    constexpr std::int64_t kMaxScanBytes = 256LL << 20;
    const int ref = referencePin();
    if (ref < 0 || bytes->length() > kMaxScanBytes)
        return false;
    const int refStream = streamOfPin[static_cast<std::size_t>(ref)];
    AVPacket *p = packet.get();
    RefTime end = 0;
    while (readFrame(p) >= 0) {
        const std::int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        if (p->stream_index == refStream && ts != AV_NOPTS_VALUE) {
            const AVStream *st = format->streams[refStream];
            end = std::max(end, sinceStart(ts + p->duration, st->time_base));
        }
        av_packet_unref(p);
    }
    duration = end;
    for (DemuxStream &s : streams) {
        if (s.duration <= 0)
            s.duration = end;
    }
    if (FAILED(rewind()))
        qCWarning(lcFilters, "cannot return to the start after measuring the duration");
    return true;
}

HRESULT MediaDemuxer::Impl::probeAndOpen()
{
    HRESULT hr = makeIo();
    if (FAILED(hr))
        return hr;
    // The content decides, never a file name: no URL is given to the probe.
    const AVInputFormat *input = nullptr;
    const int score = av_probe_input_buffer2(io.get(), &input, "", nullptr, 0, 0);
    if (score < 0 || !input)
        return VFW_E_INVALID_FILE_FORMAT;
    if (score < AVPROBE_SCORE_RETRY) {
        qCInfo(lcFilters, "content probe too weak (%s, score %d)", input->name, score);
        return VFW_E_INVALID_FILE_FORMAT;
    }
    if (!containerAccepts(kind, input->name)) {
        qCInfo(lcFilters, "container %s refused by this demultiplexer", input->name);
        return VFW_E_UNSUPPORTED_STREAM;
    }
    return openWith(input);
}

MpegStreamType MediaDemuxer::Impl::detectMpegType() const
{
    const char *name = format->iformat->name;
    if (std::strcmp(name, "mpegts") == 0)
        return MpegStreamType::TransportStream;
    if (std::strcmp(name, "h264") == 0)
        return MpegStreamType::H264Es;
    bool mpeg1Video = false;
    bool mpeg2Video = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecID id = format->streams[i]->codecpar->codec_id;
        mpeg1Video = mpeg1Video || id == AV_CODEC_ID_MPEG1VIDEO;
        mpeg2Video = mpeg2Video || id == AV_CODEC_ID_MPEG2VIDEO;
    }
    if (std::strcmp(name, "mpegvideo") == 0)
        return mpeg2Video ? MpegStreamType::Mpeg2VideoEs : MpegStreamType::Mpeg1VideoEs;
    // A program stream: the first pack header tells MPEG-1 ('0010' after the start code) from
    // MPEG-2 ('01').
    std::uint8_t head[4096];
    std::size_t got = 0;
    if (SUCCEEDED(bytes->read(0, head, sizeof head, got))) {
        for (std::size_t i = 0; i + 4 < got; ++i) {
            if (head[i] == 0 && head[i + 1] == 0 && head[i + 2] == 1 && head[i + 3] == 0xBA) {
                if ((head[i + 4] & 0xC0) == 0x40)
                    return MpegStreamType::ProgramStream;
                if ((head[i + 4] & 0xF0) == 0x20)
                    return MpegStreamType::Mpeg1System;
                break;
            }
        }
    }
    return mpeg2Video ? MpegStreamType::ProgramStream : MpegStreamType::Mpeg1System;
}

void MediaDemuxer::Impl::readAsfAhead(std::vector<PacketPtr> &lookahead)
{
    constexpr std::size_t kPictures = 48;
    AVFormatContext *ctx = format.get();
    std::vector<std::vector<std::int64_t>> times(ctx->nb_streams);
    std::vector<RefTime> first(ctx->nb_streams, AV_NOPTS_VALUE);
    std::vector<std::size_t> wanted(ctx->nb_streams, 1);
    std::size_t missing = ctx->nb_streams;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream *st = ctx->streams[i];
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && st->avg_frame_rate.num <= 0 &&
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            wanted[i] = kPictures;
    }
    while (missing > 0 && lookahead.size() < static_cast<std::size_t>(mediaindex::kOriginScanPackets) &&
           avio_tell(ctx->pb) < mediaindex::kOriginScanBytes) {
        PacketPtr p(av_packet_alloc());
        if (!p || readFrame(p.get()) < 0)
            break;
        const auto si = static_cast<std::size_t>(p->stream_index);
        const std::int64_t ts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
        if (si < times.size() && ts != AV_NOPTS_VALUE && times[si].size() < wanted[si]) {
            if (times[si].empty())
                first[si] = platform::avToUnits(ts, ctx->streams[si]->time_base);
            times[si].push_back(ts);
            missing -= times[si].size() == wanted[si];
        }
        lookahead.push_back(std::move(p));
    }
    if (std::find(first.begin(), first.end(), AV_NOPTS_VALUE) != first.end()) {
        // A stream the first packets did not show may begin far into the file.
        const auto readAt = [this](std::uint64_t offset, void *data, std::size_t size) {
            std::size_t got = 0;
            return bytes->read(static_cast<std::int64_t>(offset), data, size, got) == S_OK && got == size;
        };
        const std::vector<std::vector<std::int64_t>> late = asf::findLateOrigins(
            first, *ctx, readAt, static_cast<std::uint64_t>(std::max<std::int64_t>(bytes->length(), 0)));
        for (std::size_t i = 0; i < late.size(); ++i) {
            if (late[i].empty() || !times[i].empty())
                continue;
            for (std::size_t k = 0; k < late[i].size() && k < wanted[i]; ++k)
                times[i].push_back(platform::unitsToAv(late[i][k], ctx->streams[i]->time_base));
        }
    }
    const std::vector<std::int64_t> shifts = mediaindex::farOriginShifts(first);
    originShift.assign(shifts.size(), 0);
    for (std::size_t i = 0; i < shifts.size(); ++i)
        originShift[i] = platform::unitsToAv(shifts[i], ctx->streams[i]->time_base);
    for (PacketPtr &p : lookahead)
        shiftOrigin(p.get());
    cadence.assign(ctx->nb_streams, AVRational{0, 1});
    // The rates cameras and encoders use, which times rounded to the container's unit only approach.
    static const AVRational common[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001}, {30, 1},
                                        {48, 1},       {50, 1}, {60000, 1001}, {60, 1}};
    for (std::size_t i = 0; i < times.size(); ++i) {
        std::vector<std::int64_t> &t = times[i];
        if (wanted[i] < kPictures)
            continue;
        std::sort(t.begin(), t.end());
        t.erase(std::unique(t.begin(), t.end()), t.end());
        if (t.size() < 3)
            continue;
        // The pictures' spacing fitted over all their times, each rounded to the container's unit.
        const double n = static_cast<double>(t.size());
        const double meanPlace = (n - 1) / 2;
        double meanTime = 0;
        for (std::int64_t v : t)
            meanTime += static_cast<double>(v - t.front()) / n;
        double covariance = 0, variance = 0;
        for (std::size_t k = 0; k < t.size(); ++k) {
            const double dk = static_cast<double>(k) - meanPlace;
            covariance += dk * (static_cast<double>(t[k] - t.front()) - meanTime);
            variance += dk * dk;
        }
        const double spacing = covariance / variance * av_q2d(ctx->streams[i]->time_base);
        if (spacing <= 0)
            continue;
        const double rate = 1 / spacing;
        // The nearest of them, when the times (whole milliseconds) cannot tell it from the rate.
        AVRational chosen = av_d2q(rate, 100000);
        double nearest = rate * 0.003;
        for (const AVRational &c : common) {
            const double off = std::abs(av_q2d(c) - rate);
            if (off < nearest) {
                chosen = c;
                nearest = off;
            }
        }
        cadence[i] = chosen;
    }
}

void MediaDemuxer::Impl::buildStreams(const std::vector<PacketPtr> &lookahead)
{
    const bool riff = kind == ContainerKind::Avi || kind == ContainerKind::Wave || kind == ContainerKind::Asf;
    pinOfStream.assign(format->nb_streams, -1);
    std::vector<int> programOf(format->nb_streams, -1);
    for (unsigned p = 0; p < format->nb_programs; ++p) {
        const AVProgram *program = format->programs[p];
        for (unsigned i = 0; i < program->nb_stream_indexes; ++i) {
            const unsigned s = program->stream_index[i];
            if (s < programOf.size() && programOf[s] < 0)
                programOf[s] = program->program_num;
        }
    }
    int perKind[4] = {0, 0, 0, 0};
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream *st = format->streams[i];
        StreamTypeHints hints;
        AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
        if (i < cadence.size() && cadence[i].num > 0)
            rate = cadence[i];
        if (rate.num > 0 && rate.den > 0)
            hints.avgTimePerFrame = av_rescale(platform::kUnitsPerSecond, rate.den, rate.num);
        hints.language = metadataText(st->metadata, "language");
        if (hints.language == QLatin1String("und"))
            hints.language.clear();
        hints.trackName = metadataText(st->metadata, "title");
        hints.riffTags = riff;
        hints.interleavedDv = kind == ContainerKind::Avi;
        for (const PacketPtr &p : lookahead) {
            if (p->stream_index == static_cast<int>(i)) {
                hints.firstDvFrame = {p->data, static_cast<std::size_t>(p->size)};
                break;
            }
        }
        DemuxStream stream;
        if (!mediaTypeFromCodec(*st->codecpar, hints, stream.mediaType))
            continue;
        stream.kind = streamKindOf(stream.mediaType);
        if (stream.kind == StreamKind::Video) {
            stream.quarterTurns = platform::av::quarterTurnsOf(*st);
            setQuarterTurns(stream.mediaType, stream.quarterTurns);
        }
        stream.language = hints.language;
        stream.programNumber = programOf[i];
        stream.interlaced =
            st->codecpar->field_order != AV_FIELD_UNKNOWN && st->codecpar->field_order != AV_FIELD_PROGRESSIVE;
        // A stream length past the range of 100-ns units converts to a negative figure: the file's is taken.
        const RefTime stated = st->duration > 0 ? platform::avToUnits(st->duration, st->time_base) : -1;
        stream.duration = stated >= 0 ? stated : duration;
        const int number = ++perKind[static_cast<int>(stream.kind)];
        stream.pinName = QStringLiteral("%1 %2").arg(QLatin1String(kindWord(stream.kind))).arg(number);
        if (stream.programNumber >= 0)
            stream.pinName += QStringLiteral(" (Prog# %1)").arg(stream.programNumber);
        if (stream.language.size() == 3)
            stream.pinName += QStringLiteral(" lang:") + stream.language;
        pinOfStream[i] = static_cast<int>(streams.size());
        streamOfPin.push_back(static_cast<int>(i));
        streams.push_back(std::move(stream));
    }
    discontinuity.assign(streams.size(), true);
}

RefTime MediaDemuxer::Impl::sinceStart(std::int64_t ts, AVRational tb) const
{
    return platform::subtractSaturated(platform::avToUnits(ts, tb), startTime * 10);
}

RefTime MediaDemuxer::Impl::packetTime(const AVPacket &p) const
{
    const std::int64_t ts = p.pts != AV_NOPTS_VALUE ? p.pts : p.dts;
    const AVStream *st = format->streams[p.stream_index];
    return platform::addSaturated(sinceStart(ts, st->time_base), indexShift);
}

bool MediaDemuxer::Impl::convert(const AVPacket &in, DemuxPacket &out)
{
    if (in.stream_index < 0 || static_cast<std::size_t>(in.stream_index) >= pinOfStream.size())
        return false;
    const int pin = pinOfStream[static_cast<std::size_t>(in.stream_index)];
    if (pin < 0)
        return false;
    const AVStream *st = format->streams[in.stream_index];
    out.stream = pin;
    out.data.assign(in.data, in.data + in.size);
    out.hasTime = in.pts != AV_NOPTS_VALUE || in.dts != AV_NOPTS_VALUE;
    out.start = out.hasTime ? packetTime(in) : 0;
    // A time outside the range of 100-ns units converts to FFmpeg's "no time": the packet has none.
    if (out.start == AV_NOPTS_VALUE) {
        out.hasTime = false;
        out.start = 0;
    }
    // A damaged file's times run up to the top of the range, where a sum would overflow.
    out.stop = platform::addSaturated(out.start, in.duration > 0 ? platform::avToUnits(in.duration, st->time_base) : 0);
    out.keyFrame = (in.flags & AV_PKT_FLAG_KEY) != 0;
    out.discontinuity = discontinuity[static_cast<std::size_t>(pin)];
    discontinuity[static_cast<std::size_t>(pin)] = false;
    return true;
}

int MediaDemuxer::Impl::referencePin() const
{
    for (std::size_t i = 0; i < streams.size(); ++i) {
        if (streams[i].kind == StreamKind::Video)
            return static_cast<int>(i);
    }
    return streams.empty() ? -1 : 0;
}

HRESULT MediaDemuxer::Impl::rewind()
{
    // A stream moved in time is sought in its own time, which lies after the others' start.
    if (originShift.empty() && avformat_seek_file(format.get(), -1, INT64_MIN, startTime, startTime, 0) >= 0)
        return S_OK;
    const AVInputFormat *input = format->iformat;
    const unsigned streamCount = format->nb_streams;
    HRESULT hr = makeIo();
    if (SUCCEEDED(hr))
        hr = openWith(input);
    // The pins were made from the first open; the streams must be the same ones.
    if (SUCCEEDED(hr) && format->nb_streams < streamCount)
        hr = VFW_E_INVALID_FILE_FORMAT;
    return hr;
}

MediaDemuxer::MediaDemuxer() : d(std::make_unique<Impl>()) {}

MediaDemuxer::~MediaDemuxer() = default;
MediaDemuxer::MediaDemuxer(MediaDemuxer &&) noexcept = default;
MediaDemuxer &MediaDemuxer::operator=(MediaDemuxer &&) noexcept = default;

HRESULT MediaDemuxer::open(std::shared_ptr<ByteStream> bytes, ContainerKind kind)
{
    close();
    if (!bytes)
        return E_POINTER;
    if (bytes->length() == 0)
        return VFW_E_INVALID_FILE_FORMAT;
    d->bytes = std::move(bytes);
    d->kind = kind;
    HRESULT hr = d->probeAndOpen();
    if (FAILED(hr)) {
        close();
        return hr;
    }
    AVFormatContext *ctx = d->format.get();
    // Times count from the file's first timestamp; a negative start (audio priming) shifts nothing,
    // nor does one past the range of 100-ns units (damage).
    d->startTime = ctx->start_time != AV_NOPTS_VALUE && ctx->start_time <= platform::kEndOfTime / 10
                       ? std::max<std::int64_t>(ctx->start_time, 0)
                       : 0;
    // A raw video stream's length guessed from its bit rate is no count of its pictures: those are
    // counted below.
    const bool rawVideo = ctx->iformat->raw_codec_id != AV_CODEC_ID_NONE &&
                          avcodec_get_type(static_cast<AVCodecID>(ctx->iformat->raw_codec_id)) == AVMEDIA_TYPE_VIDEO;
    // A length past the range of 100-ns units (its conversion gives no time) is damage: the file is
    // measured as one without a length.
    const RefTime length = ctx->duration > 0 ? platform::avToUnits(ctx->duration, AV_TIME_BASE_Q) : 0;
    if (length > 0 && !(rawVideo && ctx->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE))
        d->duration = length;

    const char *name = ctx->iformat->name;
    if (kind == ContainerKind::Mpeg1Stream) {
        // The MPEG-1 splitter reads no MPEG-2 video.
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            if (ctx->streams[i]->codecpar->codec_id == AV_CODEC_ID_MPEG2VIDEO) {
                close();
                return VFW_E_UNSUPPORTED_STREAM;
            }
        }
    }
    if (kind == ContainerKind::Mpeg2)
        d->mpegType = d->detectMpegType();

    // A DV stream of an AVI file is offered with the DVINFO packs of its first frame.
    std::vector<PacketPtr> lookahead;
    if (kind == ContainerKind::Avi) {
        int dvStream = -1;
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            if (ctx->streams[i]->codecpar->codec_id == AV_CODEC_ID_DVVIDEO) {
                dvStream = static_cast<int>(i);
                break;
            }
        }
        while (dvStream >= 0 && static_cast<int>(lookahead.size()) < kMaxDvLookahead) {
            PacketPtr p(av_packet_alloc());
            if (!p || d->readFrame(p.get()) < 0)
                break;
            const bool found = p->stream_index == dvStream;
            lookahead.push_back(std::move(p));
            if (found)
                break;
        }
    }
    // ASF gives a frame rate only in its extended stream headers: without one, the pictures' cadence.
    if (kind == ContainerKind::Asf)
        d->readAsfAhead(lookahead);
    d->buildStreams(lookahead);
    for (const PacketPtr &p : lookahead) {
        DemuxPacket out;
        if (d->convert(*p, out))
            d->pending.push_back(std::move(out));
    }
    d->packet.reset(av_packet_alloc());
    if (!d->packet) {
        close();
        return E_OUTOFMEMORY;
    }
    if (!d->originShift.empty()) {
        // The header's length, or one guessed from the bit rate, counts the hours between the
        // streams' origins: the streams are measured instead, and read again from the start.
        const RefTime stated = d->duration;
        std::vector<RefTime> streamStated;
        for (DemuxStream &s : d->streams) {
            streamStated.push_back(s.duration);
            s.duration = 0;
        }
        d->duration = 0;
        if (d->measureUntimedDuration()) {
            d->pending.clear();
            d->discontinuity.assign(d->streams.size(), true);
        } else {
            d->duration = stated;
            for (std::size_t i = 0; i < d->streams.size(); ++i)
                d->streams[i].duration = streamStated[i];
        }
    } else if (d->duration <= 0 && lookahead.empty()) {
        (void)d->measureUntimedDuration();
    }
    if (!d->format) {
        close();
        return VFW_E_INVALID_FILE_FORMAT;
    }
    qCInfo(lcFilters, "opened %s: %zu pins", name, d->streams.size());
    return S_OK;
}

void MediaDemuxer::close()
{
    d->pending.clear();
    d->packet.reset();
    d->format.reset();
    d->io.reset();
    d->bytes.reset();
    d->position = 0;
    d->streams.clear();
    d->pinOfStream.clear();
    d->streamOfPin.clear();
    d->discontinuity.clear();
    d->mpegType = MpegStreamType::None;
    d->cadence.clear();
    d->originShift.clear();
    d->duration = 0;
    d->startTime = 0;
}

bool MediaDemuxer::isOpen() const
{
    return d->format != nullptr;
}

ContainerKind MediaDemuxer::kind() const
{
    return d->kind;
}

const std::vector<DemuxStream> &MediaDemuxer::streams() const
{
    return d->streams;
}

platform::RefTime MediaDemuxer::duration() const
{
    return d->duration;
}

MpegStreamType MediaDemuxer::mpegStreamType() const
{
    return d->mpegType;
}

HRESULT MediaDemuxer::readPacket(DemuxPacket &packet)
{
    if (!d->format)
        return VFW_E_WRONG_STATE;
    if (!d->pending.empty()) {
        packet = std::move(d->pending.front());
        d->pending.pop_front();
        return S_OK;
    }
    for (;;) {
        const int err = d->readFrame(d->packet.get());
        if (err == AVERROR_EOF)
            return S_FALSE;
        if (err == AVERROR(EAGAIN))
            continue;
        if (err < 0)
            return hresultFromAverror(err, "av_read_frame");
        const bool offered = d->convert(*d->packet, packet);
        av_packet_unref(d->packet.get());
        if (offered)
            return S_OK;
    }
}

HRESULT MediaDemuxer::seek(platform::RefTime target)
{
    if (!d->format)
        return VFW_E_WRONG_STATE;
    d->pending.clear();
    const int ref = d->referencePin();
    if (ref < 0)
        return S_OK;
    target = std::max<RefTime>(target, 0);
    d->indexShift = 0;
    // Streams moved in time lie in the file by their own times, far from the packets of the others
    // shown with them: such a file is read from its start.
    const bool moved = !d->originShift.empty();
    if (d->seekIndex && !moved) {
        const HRESULT hr = d->seekThroughIndex(ref, target);
        if (hr != S_FALSE)
            return hr;
    }
    AVFormatContext *ctx = d->format.get();
    // Timestamp seeks land near the target, not always before it: step back until the scan finds
    // a key frame at or before the target, and read from the start when nothing else works.
    RefTime attempt = target;
    RefTime step = platform::kUnitsPerSecond;
    for (int tries = 0; tries < kSeekTries; ++tries) {
        // The last try reads from the start.
        bool fromStart = attempt == 0 || tries == kSeekTries - 1 || moved;
        int err = -1;
        if (!fromStart) {
            const std::int64_t ts = d->startTime + attempt / 10;
            err = avformat_seek_file(ctx, -1, INT64_MIN, ts, ts, 0);
            if (err < 0)
                err = av_seek_frame(ctx, -1, ts, AVSEEK_FLAG_BACKWARD);
        }
        if (err < 0) {
            fromStart = true;
            const HRESULT hr = d->rewind();
            if (FAILED(hr))
                return hr;
            ctx = d->format.get();
        }
        const HRESULT hr = d->scanToKeyFrame(ref, target, fromStart);
        if (hr != S_FALSE)
            return hr;
        if (fromStart)
            break;
        attempt = std::max<RefTime>(attempt - step, 0);
        step *= 2;
    }
    // No key frame in the whole stream: the scan read to the end, and so does the next read.
    d->discontinuity.assign(d->streams.size(), true);
    return S_OK;
}

void MediaDemuxer::setSeekIndex(std::shared_ptr<const mediaindex::MediaIndexFile> index)
{
    d->seekIndex = std::move(index);
}

HRESULT MediaDemuxer::Impl::seekThroughIndex(int ref, RefTime target)
{
    if (!bytes || seekIndex->media.size != bytes->length())
        return S_FALSE;
    const int refStream = streamOfPin[static_cast<std::size_t>(ref)];
    int indexed = -1;
    for (int i = 0; i < static_cast<int>(seekIndex->streams.size()); ++i)
        if (seekIndex->streams[i].id == refStream)
            indexed = i;
    const mediaindex::SeekEntry *entry = seekIndex->keyAtOrBefore(indexed, target);
    if (!entry || entry->time > target)
        return S_FALSE;
    // MPEG audio starts at 0: an entry before that is damage, and its time corrects nothing.
    if (kind == ContainerKind::MpegAudio && entry->time < 0)
        return S_FALSE;
    if (av_seek_frame(format.get(), -1, entry->offset, AVSEEK_FLAG_BYTE) < 0)
        return S_FALSE;
    if (kind == ContainerKind::MpegAudio) {
        // The frame at the entry's offset is the entry's: its time corrects the guessed ones.
        AVPacket *p = packet.get();
        int err = 0;
        while ((err = readFrame(p)) >= 0 && p->stream_index != refStream)
            av_packet_unref(p);
        if (err < 0 || (p->pts == AV_NOPTS_VALUE && p->dts == AV_NOPTS_VALUE)) {
            av_packet_unref(p);
            return S_FALSE;
        }
        indexShift = entry->time - packetTime(*p);
        av_packet_unref(p);
        if (av_seek_frame(format.get(), -1, entry->offset, AVSEEK_FLAG_BYTE) < 0)
            return S_FALSE;
    }
    // The first key frame read from there is the indexed one.
    return scanToKeyFrame(ref, target, true);
}

HRESULT MediaDemuxer::Impl::scanToKeyFrame(int ref, RefTime target, bool acceptFirstKey)
{
    // From the latest key frame of the reference stream at or before the target, every packet is
    // kept until the reference stream has passed the target; earlier packets are dropped.
    const int refStream = streamOfPin[static_cast<std::size_t>(ref)];
    AVPacket *p = packet.get();
    bool candidate = false;
    RefTime keyTime = 0;
    std::deque<DemuxPacket> kept;
    // Streams moved in time: the other streams' packets shown from the key frame on lie before it
    // in the file. A bounded number is kept.
    constexpr std::size_t kMaxEarly = 4096;
    const bool moved = !originShift.empty();
    std::deque<DemuxPacket> early;
    for (;;) {
        const int err = readFrame(p);
        if (err == AVERROR(EAGAIN))
            continue;
        if (err == AVERROR_EOF)
            break;
        if (err < 0)
            return hresultFromAverror(err, "av_read_frame");
        const bool timed = p->pts != AV_NOPTS_VALUE || p->dts != AV_NOPTS_VALUE;
        if (p->stream_index == refStream && timed) {
            const RefTime t = packetTime(*p);
            const bool key = (p->flags & AV_PKT_FLAG_KEY) != 0;
            if (key && (t <= target || (!candidate && acceptFirstKey))) {
                kept.clear();
                candidate = true;
                keyTime = t;
                discontinuity.assign(streams.size(), true);
            } else if (!candidate && key) {
                av_packet_unref(p);
                return S_FALSE; // the first key frame is already past the target
            } else if (candidate) {
                const std::int64_t decodeTs = p->dts != AV_NOPTS_VALUE ? p->dts : p->pts;
                const AVStream *st = format->streams[p->stream_index];
                if (sinceStart(decodeTs, st->time_base) > target) {
                    DemuxPacket out;
                    if (convert(*p, out))
                        kept.push_back(std::move(out));
                    av_packet_unref(p);
                    break;
                }
            }
        }
        if (candidate) {
            DemuxPacket out;
            if (convert(*p, out))
                kept.push_back(std::move(out));
        } else if (moved && p->stream_index != refStream && timed && early.size() < kMaxEarly) {
            DemuxPacket out;
            if (convert(*p, out) && out.stop >= target - 60 * platform::kUnitsPerSecond)
                early.push_back(std::move(out));
        }
        av_packet_unref(p);
    }
    if (!candidate)
        return S_FALSE;
    if (moved && !kept.empty()) {
        // After the key frame, which a seek delivers first.
        std::deque<DemuxPacket> merged;
        merged.push_back(std::move(kept.front()));
        kept.pop_front();
        for (DemuxPacket &out : early)
            if (std::max(out.stop, out.start) > keyTime)
                merged.push_back(std::move(out));
        for (DemuxPacket &out : kept)
            merged.push_back(std::move(out));
        kept = std::move(merged);
        // The first packet of each stream after the seek is its discontinuity.
        std::vector<bool> seen(streams.size(), false);
        for (DemuxPacket &out : kept) {
            out.discontinuity = !seen[static_cast<std::size_t>(out.stream)];
            seen[static_cast<std::size_t>(out.stream)] = true;
        }
        discontinuity.assign(streams.size(), false);
        for (std::size_t i = 0; i < seen.size(); ++i)
            discontinuity[i] = !seen[i];
    }
    pending = std::move(kept);
    return S_OK;
}

std::vector<platform::RefTime> MediaDemuxer::Impl::indexTimes(const AVFormatContext &ctx, int avStream) const
{
    std::vector<RefTime> times;
    AVStream *st = ctx.streams[avStream];
    const int count = avformat_index_get_entries_count(st);
    for (int i = 0; i < count; ++i) {
        const AVIndexEntry *e = avformat_index_get_entry(st, i);
        if (e && (e->flags & AVINDEX_KEYFRAME))
            times.push_back(sinceStart(e->timestamp, st->time_base));
    }
    return times;
}

std::vector<platform::RefTime> MediaDemuxer::Impl::matroskaCueTimes(int avStream) const
{
    Impl side;
    side.bytes = bytes;
    if (FAILED(side.makeIo()))
        return {};
    AVFormatContext *ctx = avformat_alloc_context();
    if (!ctx)
        return {};
    ctx->pb = side.io.get();
    // On failure avformat_open_input frees the context it was given.
    if (avformat_open_input(&ctx, "", format->iformat, nullptr) < 0)
        return {};
    side.format.reset(ctx);
    if (avStream >= static_cast<int>(ctx->nb_streams))
        return {};
    // Whether it lands or not, the seek has read the cues.
    (void)av_seek_frame(ctx, avStream, 0, AVSEEK_FLAG_BACKWARD);
    return indexTimes(*ctx, avStream);
}

std::vector<platform::RefTime> MediaDemuxer::keyFrameTimes(int stream) const
{
    if (!d->format || stream < 0 || static_cast<std::size_t>(stream) >= d->streamOfPin.size())
        return {};
    const int avStream = d->streamOfPin[static_cast<std::size_t>(stream)];
    std::vector<RefTime> times = d->indexTimes(*d->format, avStream);
    if (d->kind == ContainerKind::Matroska) {
        std::vector<RefTime> cues = d->matroskaCueTimes(avStream);
        if (cues.size() > times.size())
            times = std::move(cues);
    }
    return times;
}

bool MediaDemuxer::copyCodecParameters(int stream, AVCodecParameters *parameters) const
{
    if (!d->format || !parameters || stream < 0 || static_cast<std::size_t>(stream) >= d->streamOfPin.size())
        return false;
    const AVStream *st = d->format->streams[d->streamOfPin[static_cast<std::size_t>(stream)]];
    return avcodec_parameters_copy(parameters, st->codecpar) >= 0;
}

} // namespace filters
