#include "components/editengine/MediaIo.h"

#include "components/editengine/Bitstreams.h"
#include "components/editengine/CutPoints.h"
#include "components/editengine/EngineLog.h"
#include "components/editengine/MediaIoInternal.h"
#include "components/editengine/StreamCopy.h"
#include "components/asf/AsfStreamStarts.h"
#include "mediaindex/StreamOrigins.h"
#include "platform/av/AvPointers.h"
#include "platform/base/SaturatingMath.h"

#include <QByteArray>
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
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
}

namespace editengine {

using platform::av::AvPacketPtr;

namespace {

// Input: smaller than most video packets, so that the bulk of each is read by the system straight
// into the packet instead of through this buffer.
constexpr int kInputBufferSize = 16 << 10;

// The rate a raw video stream's pictures follow: its sequence header's timing as the stream gives
// it, else 25 per second.
AVRational untimedRate(const AVStream *stream)
{
    const AVRational rate = rateOf(stream);
    return rate.num > 0 && rate.den > 0 ? rate : AVRational{25, 1};
}

// True when an H.264 access unit holds the slices of an IDR picture, which starts the picture
// order count afresh.
bool holdsIdrPicture(const std::uint8_t *p, int size)
{
    for (int i = 0; i + 3 < size; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1)
            continue;
        const int type = p[i + 3] & 0x1f;
        if (type >= NalType::H264Slice && type <= NalType::H264IdrSlice)
            return type == NalType::H264IdrSlice; // the first slice decides
        i += 2;
    }
    return false;
}

// The count step (one or two per frame) and the reorder delay of a raw H.264 stream, read ahead from
// its first pictures with a parser of its own, numbered as InputFile::numberPicture numbers them.
void scanPictureOrder(int fd, const AVCodecParameters *par, int &pocStep, std::int64_t &delay)
{
    constexpr std::int64_t kScanBytes = 4 << 20;
    constexpr std::size_t kScanPictures = 300;
    const platform::av::AvParserPtr parser(av_parser_init(AV_CODEC_ID_H264));
    const platform::av::AvCodecContextPtr codec(avcodec_alloc_context3(nullptr));
    if (!parser || !codec || avcodec_parameters_to_context(codec.get(), par) < 0)
        return;
    // Picture order counts in decode order, each with whether it starts a period.
    std::vector<std::pair<int, bool>> pictures;
    // The parser may read up to AV_INPUT_BUFFER_PADDING_SIZE bytes past what it is given: the
    // buffer has that much beyond each read, zeroed.
    constexpr std::size_t kChunk = 1 << 16;
    std::vector<std::uint8_t> buffer(kChunk + AV_INPUT_BUFFER_PADDING_SIZE);
    std::int64_t offset = 0;
    bool ended = false;
    while (!ended && pictures.size() < kScanPictures) {
        ssize_t n = 0;
        if (offset < kScanBytes) {
            do
                n = ::pread(fd, buffer.data(), kChunk, offset);
            while (n < 0 && errno == EINTR);
        }
        ended = n <= 0;
        std::fill_n(buffer.begin() + std::max<ssize_t>(0, n), AV_INPUT_BUFFER_PADDING_SIZE, 0);
        const std::uint8_t *data = buffer.data();
        int left = ended ? 0 : static_cast<int>(n);
        offset += std::max<ssize_t>(0, n);
        do {
            std::uint8_t *frame = nullptr;
            int frameSize = 0;
            const int used = av_parser_parse2(parser.get(), codec.get(), &frame, &frameSize, data, left, AV_NOPTS_VALUE,
                                              AV_NOPTS_VALUE, 0);
            if (used < 0)
                return;
            data += used;
            left -= used;
            if (frameSize > 0)
                pictures.emplace_back(parser->output_picture_number,
                                      pictures.empty() || holdsIdrPicture(frame, frameSize));
        } while (left > 0);
    }
    int periodPoc = 0;
    for (const auto &[poc, starts] : pictures) {
        periodPoc = starts ? poc : periodPoc;
        if ((poc - periodPoc) % 2 != 0)
            pocStep = 1;
    }
    std::int64_t periodBase = 0;
    for (std::size_t place = 0; place < pictures.size(); ++place) {
        const auto &[poc, starts] = pictures[place];
        if (starts) {
            periodBase = static_cast<std::int64_t>(place);
            periodPoc = poc;
        }
        delay = std::max(delay, static_cast<std::int64_t>(place) - (periodBase + (poc - periodPoc) / pocStep));
    }
}

// True when the container stores every packet as one whole frame with its key flag and the codecs
// need nothing else from a parser: packets are then read without one, which saves a parse, an
// allocation and a copy of each packet's headers.
bool framesWhole(const AVFormatContext *ctx)
{
    const QByteArray format(ctx->iformat->name);
    if (!format.startsWith("mov,") && !format.startsWith("matroska"))
        return false;
    static const AVCodecID whole[] = {AV_CODEC_ID_H264, AV_CODEC_ID_HEVC,  AV_CODEC_ID_AV1,      AV_CODEC_ID_VP8,
                                      AV_CODEC_ID_VP9,  AV_CODEC_ID_AAC,   AV_CODEC_ID_OPUS,     AV_CODEC_ID_VORBIS,
                                      AV_CODEC_ID_FLAC, AV_CODEC_ID_ALAC,  AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_SUBRIP,
                                      AV_CODEC_ID_ASS,  AV_CODEC_ID_WEBVTT};
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters *par = ctx->streams[i]->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_DATA || par->codec_type == AVMEDIA_TYPE_ATTACHMENT ||
            (ctx->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue; // never parsed, or not read as packets
        const bool pcm = par->codec_id >= AV_CODEC_ID_FIRST_AUDIO && par->codec_id < AV_CODEC_ID_ADPCM_IMA_QT;
        if (!pcm && std::find(std::begin(whole), std::end(whole), par->codec_id) == std::end(whole))
            return false;
    }
    return true;
}

// Where the first slice of a picture in H.264 units with 4-byte lengths begins and how much of it the
// parser reads: it reads every unit before the first slice whole and that slice's header (from at
// most its first 1000 bytes), and stops there. {0, 0} where there is no slice or a length overruns.
struct SliceHead
{
    std::size_t unit = 0; // the slice's first byte, past its length
    std::size_t kept = 0; // its bytes the parser is given
};

SliceHead firstSliceHead(const std::uint8_t *data, std::size_t size)
{
    constexpr std::size_t kLengthSize = 4;
    // Past the 1000 bytes with room for the reads a header may make beyond them.
    constexpr std::size_t kSliceKept = 4096;
    std::size_t at = 0;
    while (size - at > kLengthSize) {
        const std::size_t length = (std::size_t{data[at]} << 24) | (std::size_t{data[at + 1]} << 16) |
                                   (std::size_t{data[at + 2]} << 8) | std::size_t{data[at + 3]};
        const std::size_t unit = at + kLengthSize;
        if (length == 0 || length > size - unit)
            return {};
        const int type = data[unit] & 0x1f;
        if (type == NalType::H264Slice || type == NalType::H264IdrSlice)
            return {unit, std::min(length, kSliceKept)};
        at = unit + length;
    }
    return {};
}

} // namespace

// --- InputFile ---

InputFile::~InputFile()
{
    close();
}

void InputFile::close()
{
    m_keyChecks.clear();
    m_order.clear();
    m_groupClocks.clear();
    m_originShift.clear();
    m_ctx.reset();
    m_io.reset();
    closeFd(m_fd);
}

HRESULT InputFile::open(const QString &path, QString &errorText, InputMode mode)
{
    return open(path, errorText, mode, nullptr);
}

HRESULT InputFile::open(const QString &path, QString &errorText, InputMode mode,
                        std::vector<std::int64_t> *knownOrigins)
{
    close();
    m_path = path;
    m_mode = mode;
    m_atStart = true;
    m_probeTaken = false;
    m_countsTime = false;
    m_nextDts.clear();
    m_spans.clear();
    m_endReached = false;
    m_untimedPictures = false;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        errorText = QStringLiteral("Can't open \"%1\": %2").arg(path, QString::fromLocal8Bit(strerror(error)));
        return platform::hresultFromErrno(error);
    }
    struct stat st
    {};
    m_size = ::fstat(m_fd, &st) == 0 ? st.st_size : 0;
    m_io = platform::av::makeIoContext(kInputBufferSize, false, this, &InputFile::readPacket, nullptr,
                                       &InputFile::seekFile);
    if (!m_io)
        return E_OUTOFMEMORY;
    AVFormatContext *opened = avformat_alloc_context();
    if (!opened)
        return E_OUTOFMEMORY;
    opened->pb = m_io.get();
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    const QByteArray name = QFile::encodeName(path);
    // Frees `opened` when it fails.
    int r = avformat_open_input(&opened, name.constData(), nullptr, nullptr);
    if (r >= 0)
        m_ctx.reset(opened);
    if (r < 0 && readFailed()) {
        // The file could not be read, whatever the demuxers made of it.
        errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(path, avErrorText(m_io->error));
        return hresultFromAv(m_io->error);
    }
    if (r < 0) {
        errorText = QStringLiteral("\"%1\" is not a media file the engine can read (%2)").arg(path, avErrorText(r));
        return r == AVERROR_INVALIDDATA ? VFW_E_UNKNOWN_FILE_TYPE : hresultFromAv(r);
    }
    if (framesWhole(m_ctx.get())) {
        m_ctx->flags |= AVFMT_FLAG_NOPARSE;
        m_keyChecks.resize(m_ctx->nb_streams);
        for (unsigned i = 0; i < m_ctx->nb_streams; ++i) {
            const AVCodecParameters *par = m_ctx->streams[i]->codecpar;
            if (par->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            auto check = std::make_unique<KeyCheck>();
            check->parser.reset(av_parser_init(par->codec_id));
            if (!check->parser)
                continue; // the demuxer too would take the container's word
            check->parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
            check->codec.reset(avcodec_alloc_context3(nullptr));
            if (!check->codec || avcodec_parameters_to_context(check->codec.get(), par) < 0)
                return E_OUTOFMEMORY;
            // A configuration record (version 1) with 4-byte unit lengths.
            check->lengthPrefixed = par->codec_id == AV_CODEC_ID_H264 && par->extradata_size >= 7 &&
                                    par->extradata[0] == 1 && (par->extradata[4] & 3) == 3;
            m_keyChecks[i] = std::move(check);
        }
    }
    if (mode == InputMode::Header)
        return S_OK;
    // Stream parameters that headers do not give come from decoding a few frames: one decoder
    // thread is plenty for that and far cheaper to start.
    std::vector<AVDictionary *> options(m_ctx->nb_streams, nullptr);
    for (AVDictionary *&o : options)
        av_dict_set(&o, "threads", "1", 0);
    const SequenceProbe probe =
        mode == InputMode::StreamsFromSequence ? probeFromSequence(options, r) : SequenceProbe::NotTaken;
    if (probe == SequenceProbe::NotTaken) {
        m_mode = mode == InputMode::StreamsFromSequence ? InputMode::Streams : mode;
        r = avformat_find_stream_info(m_ctx.get(), options.empty() ? nullptr : options.data());
    }
    for (AVDictionary *&o : options)
        av_dict_free(&o);
    if (probe == SequenceProbe::Unmatched)
        return open(path, errorText, InputMode::Streams, knownOrigins);
    if (r < 0) {
        errorText = QStringLiteral("Can't read the streams of \"%1\" (%2)").arg(path, avErrorText(r));
        return hresultFromAv(r);
    }
    // Once per file: a rewind keeps what the first open found.
    if (QByteArray(m_ctx->iformat->name) == "asf") {
        if (knownOrigins)
            m_originShift = std::move(*knownOrigins);
        else
            findStreamOrigins();
    }
    if (m_ctx->iformat->raw_codec_id != AV_CODEC_ID_NONE) {
        for (unsigned i = 0; i < m_ctx->nb_streams; ++i) {
            const AVStream *st = m_ctx->streams[i];
            const AVCodecID codec = st->codecpar->codec_id;
            if (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_MPEG1VIDEO && codec != AV_CODEC_ID_MPEG2VIDEO)
                continue;
            auto order = std::make_unique<PictureOrder>();
            order->duration = std::max<std::int64_t>(1, av_rescale_q(1, av_inv_q(untimedRate(st)), st->time_base));
            // MPEG-1/2 decoders hold one picture back whenever B-pictures may follow.
            order->delay = std::max(st->codecpar->video_delay, codec == AV_CODEC_ID_H264 ? 0 : 1);
            if (codec == AV_CODEC_ID_H264) {
                order->parser.reset(av_parser_init(codec));
                order->codec.reset(avcodec_alloc_context3(nullptr));
                if (!order->parser || !order->codec ||
                    avcodec_parameters_to_context(order->codec.get(), st->codecpar) < 0)
                    return E_OUTOFMEMORY;
                order->parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
                scanPictureOrder(m_fd, st->codecpar, order->pocStep, order->delay);
            }
            m_order.resize(m_ctx->nb_streams);
            m_order[i] = std::move(order);
            // Times are counted from the first picture on: the file is read from its start, not sought.
            m_countsTime = true;
        }
    }
    return S_OK;
}

InputFile::SequenceProbe InputFile::probeFromSequence(std::vector<AVDictionary *> &options, int &result)
{
    AVFormatContext *ctx = m_ctx.get();
    int video = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        if (ctx->streams[i]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
            continue;
        if (video >= 0)
            return SequenceProbe::NotTaken;
        video = static_cast<int>(i);
    }
    if (video < 0 || ctx->duration == AV_NOPTS_VALUE)
        return SequenceProbe::NotTaken;
    AVStream *st = ctx->streams[video];
    AVCodecParameters *par = st->codecpar;
    if (par->codec_id != AV_CODEC_ID_H264 || par->video_delay != 0)
        return SequenceProbe::NotTaken;
    H264Sequence seq;
    bool found = false;
    for (const QByteArray &unit : parameterSets(par)) {
        if (unit.isEmpty() || (unit[0] & 0x1f) != NalType::H264Sps)
            continue;
        found = readH264Sequence(reinterpret_cast<const std::uint8_t *>(unit.constData()),
                                 static_cast<int>(unit.size()), seq);
        break;
    }
    // The decoder's reorder depth is the sequence's only where the sequence bounds it; the format
    // and aspect below are those of 8-bit 4:2:0 without a signal type.
    if (!found || !seq.bitstreamRestriction || seq.maxNumReorderFrames > 16 || seq.chromaFormat != 1 ||
        seq.bitDepthLuma != 8 || seq.bitDepthChroma != 8 || seq.videoSignalTypePresent || seq.width != par->width ||
        seq.height != par->height || seq.chromaLocationTop > 5 ||
        (seq.aspectRatioPresent && seq.aspectRatioIdc > 16 && seq.aspectRatioIdc != 255))
        return SequenceProbe::NotTaken;
    // Every other stream's decoder may open; the video's stays shut.
    QByteArray allowed;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodec *decoder =
            static_cast<int>(i) == video ? nullptr : avcodec_find_decoder(ctx->streams[i]->codecpar->codec_id);
        if (decoder)
            allowed += (allowed.isEmpty() ? "" : ",") + QByteArray(decoder->name);
    }
    if (av_opt_set(ctx, "codec_whitelist", allowed.isEmpty() ? "none" : allowed.constData(), 0) < 0)
        return SequenceProbe::NotTaken;
    // The reorder depth the decoder would find; without a decoder the video would keep the probe
    // reading for its first decode time, which the first packets give once the probe is over.
    par->video_delay = seq.maxNumReorderFrames;
    const int tsProbe = ctx->max_ts_probe;
    ctx->max_ts_probe = 1;
    const std::int64_t announced = st->duration;
    {
        const ShutDecoderScope quiet;
        result = avformat_find_stream_info(ctx, options.empty() ? nullptr : options.data());
    }
    ctx->max_ts_probe = tsProbe;
    av_freep(&ctx->codec_whitelist);
    m_probeTaken = true;
    if (result < 0)
        return SequenceProbe::Taken;
    // What the decoder would have set.
    static const AVRational kAspects[] = {{0, 1},   {1, 1},    {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                          {24, 11}, {20, 11},  {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                          {64, 33}, {160, 99}, {4, 3},   {3, 2},   {2, 1}};
    par->format = AV_PIX_FMT_YUV420P;
    par->sample_aspect_ratio = !seq.aspectRatioPresent     ? AVRational{0, 1}
                               : seq.aspectRatioIdc == 255 ? AVRational{seq.sarWidth, seq.sarHeight}
                                                           : kAspects[seq.aspectRatioIdc];
    if (par->sample_aspect_ratio.num <= 0 || par->sample_aspect_ratio.den <= 0)
        par->sample_aspect_ratio = AVRational{0, 1};
    const bool constrainedBaseline = seq.profileIdc == FF_PROFILE_H264_BASELINE && (seq.constraintFlags & 0x40);
    const bool intra = (seq.profileIdc == FF_PROFILE_H264_HIGH_10 || seq.profileIdc == FF_PROFILE_H264_HIGH_422 ||
                        seq.profileIdc == FF_PROFILE_H264_HIGH_444_PREDICTIVE) &&
                       (seq.constraintFlags & 0x10);
    par->profile =
        seq.profileIdc | (constrainedBaseline ? FF_PROFILE_H264_CONSTRAINED : 0) | (intra ? FF_PROFILE_H264_INTRA : 0);
    par->level = seq.levelIdc;
    par->bits_per_raw_sample = seq.bitDepthLuma;
    if (seq.vui && par->chroma_location == AVCHROMA_LOC_UNSPECIFIED)
        par->chroma_location =
            seq.chromaLocationPresent ? static_cast<AVChromaLocation>(seq.chromaLocationTop + 1) : AVCHROMA_LOC_LEFT;
    // The decoder's probe would have started the video at its first packet and left its length
    // as announced; the file's start is the earliest of its streams'.
    AvPacketPtr first(av_packet_alloc());
    if (!first)
        return SequenceProbe::Unmatched;
    std::int64_t firstPts = AV_NOPTS_VALUE;
    while (av_read_frame(ctx, first.get()) >= 0) {
        const bool isVideo = first->stream_index == video;
        firstPts = isVideo ? first->pts : firstPts;
        av_packet_unref(first.get());
        if (isVideo)
            break;
    }
    if (firstPts == AV_NOPTS_VALUE || ctx->start_time == AV_NOPTS_VALUE ||
        av_rescale_q(firstPts, st->time_base, AV_TIME_BASE_Q) < ctx->start_time)
        return SequenceProbe::Unmatched;
    st->start_time = firstPts;
    st->duration = announced;
    return SequenceProbe::Taken;
}

void InputFile::findStreamOrigins()
{
    // A reader of its own over the file already open, so that this one stays at the start.
    struct Reader
    {
        int fd;
        std::int64_t at = 0;
        static int read(void *opaque, std::uint8_t *data, int size)
        {
            auto *r = static_cast<Reader *>(opaque);
            ssize_t n = 0;
            do
                n = ::pread(r->fd, data, static_cast<size_t>(size), r->at);
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return AVERROR(errno);
            r->at += n;
            return n > 0 ? static_cast<int>(n) : AVERROR_EOF;
        }
        static std::int64_t seek(void *opaque, std::int64_t offset, int whence)
        {
            auto *r = static_cast<Reader *>(opaque);
            struct stat st
            {};
            if (::fstat(r->fd, &st) != 0)
                return AVERROR(errno);
            if (whence & AVSEEK_SIZE)
                return st.st_size;
            whence &= ~AVSEEK_FORCE;
            const std::int64_t at = whence == SEEK_SET   ? offset
                                    : whence == SEEK_CUR ? r->at + offset
                                    : whence == SEEK_END ? st.st_size + offset
                                                         : -1;
            if (at < 0)
                return AVERROR(EINVAL);
            r->at = at;
            return at;
        }
    } reader{m_fd};
    const platform::av::AvIoContextPtr io =
        platform::av::makeIoContext(kInputBufferSize, false, &reader, &Reader::read, nullptr, &Reader::seek);
    if (!io)
        return;
    AVFormatContext *opened = avformat_alloc_context();
    if (!opened)
        return;
    opened->pb = io.get();
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Frees `opened` when it fails.
    if (avformat_open_input(&opened, nullptr, m_ctx->iformat, nullptr) < 0)
        return;
    const platform::av::AvFormatInputPtr scan(opened);
    const AvPacketPtr packet(av_packet_alloc());
    std::vector<std::int64_t> first(scan->nb_streams, INT64_MIN);
    std::size_t found = 0;
    for (int n = 0; packet && n < mediaindex::kOriginScanPackets && found < first.size() &&
                    avio_tell(scan->pb) < mediaindex::kOriginScanBytes;
         ++n) {
        if (av_read_frame(scan.get(), packet.get()) < 0)
            break;
        const auto si = static_cast<std::size_t>(packet->stream_index);
        const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (si < first.size() && first[si] == INT64_MIN && ts != AV_NOPTS_VALUE) {
            first[si] = platform::avToUnits(ts, scan->streams[si]->time_base);
            ++found;
        }
        av_packet_unref(packet.get());
    }
    if (first.size() != m_ctx->nb_streams)
        return;
    // A stream the first packets did not show may begin far into the file.
    struct stat st
    {};
    if (found < first.size() && ::fstat(m_fd, &st) == 0) {
        const int fd = m_fd;
        (void)asf::findLateOrigins(
            first, *m_ctx,
            [fd](std::uint64_t offset, void *data, std::size_t size) {
                auto *to = static_cast<char *>(data);
                while (size > 0) {
                    const ssize_t n = ::pread(fd, to, size, static_cast<off_t>(offset));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        return false;
                    to += n;
                    offset += static_cast<std::uint64_t>(n);
                    size -= static_cast<std::size_t>(n);
                }
                return true;
            },
            static_cast<std::uint64_t>(st.st_size));
    }
    const std::vector<std::int64_t> shifts = mediaindex::farOriginShifts(first);
    m_originShift.assign(shifts.size(), 0);
    for (std::size_t i = 0; i < shifts.size(); ++i)
        m_originShift[i] = platform::unitsToAv(shifts[i], m_ctx->streams[i]->time_base);
}

int InputFile::seek(int stream, std::int64_t timestamp, int flags)
{
    // A stream moved to the others' start lies in the file by its own times, far from the packets
    // of the others shown with it: such a file is read from its start.
    if (!m_originShift.empty())
        return AVERROR(ENOSYS);
    m_groupClocks.clear(); // the pictures read next follow no group read before
    const int r = av_seek_frame(m_ctx.get(), stream, timestamp, flags);
    m_probeTaken = m_probeTaken && r < 0;
    return r;
}

void InputFile::timePicture(GroupClock &clock, const AVStream *stream, AVPacket *packet)
{
    bool groupStart = false;
    const int reference = temporalReference(packet, groupStart);
    std::int64_t frame = packet->duration;
    if (frame <= 0 && rateOf(stream).num > 0)
        frame = av_rescale_q(1, av_inv_q(rateOf(stream)), stream->time_base);
    if (reference < 0 || frame <= 0)
        return;
    if (groupStart && clock.shownEnd != AV_NOPTS_VALUE)
        clock.groupBase = clock.shownEnd;
    if (packet->pts != AV_NOPTS_VALUE)
        clock.groupBase = packet->pts - reference * frame;
    else if (clock.groupBase != AV_NOPTS_VALUE)
        packet->pts = clock.groupBase + reference * frame;
    if (packet->pts != AV_NOPTS_VALUE)
        clock.shownEnd =
            clock.shownEnd == AV_NOPTS_VALUE ? packet->pts + frame : std::max(clock.shownEnd, packet->pts + frame);
}

void InputFile::numberPicture(PictureOrder &order, AVPacket *packet)
{
    const std::int64_t place = order.decoded++;
    std::int64_t number = place;
    if (order.parser) {
        std::uint8_t *frame = nullptr;
        int frameSize = 0;
        av_parser_parse2(order.parser.get(), order.codec.get(), &frame, &frameSize, packet->data, packet->size,
                         AV_NOPTS_VALUE, AV_NOPTS_VALUE, -1);
        const int poc = order.parser->output_picture_number;
        // A period starts at an IDR picture, and the first one at the first picture read: a stream
        // cut from an open group starts with an I-picture whose count goes on from the pictures
        // before it.
        if (place == 0 || holdsIdrPicture(packet->data, packet->size)) {
            order.periodBase = place;
            order.periodPoc = poc;
        }
        const int offset = poc - order.periodPoc;
        if (offset % 2 != 0)
            order.pocStep = 1;
        number = order.periodBase + offset / order.pocStep;
    } else {
        const std::uint8_t *p = packet->data;
        for (int i = 0; i + 5 < packet->size; ++i) {
            if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1)
                continue;
            if (p[i + 3] == 0xb8) { // a group of pictures starts the temporal references afresh
                order.periodBase = place;
            } else if (p[i + 3] == 0x00) {
                number = order.periodBase + ((p[i + 4] << 2) | (p[i + 5] >> 6));
                // Without group headers the 10-bit reference wraps.
                while (number + 512 < place) {
                    order.periodBase += 1024;
                    number += 1024;
                }
                break;
            }
            i += 2;
        }
    }
    // A stream that reorders more than its header and the first pictures said: its later pictures
    // wait longer, and the decode times already given stay in order.
    if (place - number > order.delay)
        order.delay = place - number;
    packet->pts = number * order.duration;
    packet->dts = std::max((place - order.delay) * order.duration, order.lastDts + 1);
    packet->duration = order.duration;
    order.lastDts = packet->dts;
}

int InputFile::readPacket(void *opaque, std::uint8_t *data, int size)
{
    const auto *self = static_cast<const InputFile *>(opaque);
    const int fd = self->m_fd;
    if (self->m_faults) {
        if (const int planned = plannedReadError(self->m_faults, ::lseek(fd, 0, SEEK_CUR)))
            return AVERROR(planned);
    }
    for (;;) {
        const ssize_t n = ::read(fd, data, static_cast<size_t>(size));
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0)
            return ::lseek(fd, 0, SEEK_CUR) < self->m_size ? kSourceShrank : AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

std::int64_t InputFile::seekFile(void *opaque, std::int64_t offset, int whence)
{
    const int fd = static_cast<const InputFile *>(opaque)->m_fd;
    if (whence & AVSEEK_SIZE) {
        struct stat st
        {};
        return ::fstat(fd, &st) == 0 ? st.st_size : AVERROR(errno);
    }
    const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : at;
}

int InputFile::read(AVPacket *packet)
{
    if (m_probeTaken) {
        // The packets from the file's start as Streams reads them, from the same streams.
        std::vector<AVDiscard> discard;
        for (unsigned i = 0; i < m_ctx->nb_streams; ++i)
            discard.push_back(m_ctx->streams[i]->discard);
        QString ignored;
        const HRESULT hr = open(m_path, ignored, InputMode::Streams);
        if (FAILED(hr))
            return readFailed() ? m_io->error : AVERROR(EIO);
        for (unsigned i = 0; i < m_ctx->nb_streams && i < discard.size(); ++i)
            m_ctx->streams[i]->discard = discard[i];
    }
    const int r = av_read_frame(m_ctx.get(), packet);
    // A failed read of the file is that failure, whatever the demuxer made of it.
    if (r < 0) {
        if (readFailed())
            return m_io->error;
        m_endReached = m_endReached || atEnd(r);
        return r;
    }
    m_atStart = false;
    checkKey(packet);
    if (!m_originShift.empty() && static_cast<std::size_t>(packet->stream_index) < m_originShift.size()) {
        const std::int64_t shift = m_originShift[static_cast<std::size_t>(packet->stream_index)];
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts -= shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts -= shift;
    }
    if (m_nextDts.size() != m_ctx->nb_streams)
        m_nextDts.assign(m_ctx->nb_streams, 0);
    std::int64_t &next = m_nextDts[packet->stream_index];
    // Without the stream parameters the demuxer leaves the later frames of a PES untimed: their
    // times are the reader's to count, not a raw stream's.
    const auto si = static_cast<std::size_t>(packet->stream_index);
    const bool raw = si < m_order.size() && m_order[si];
    const AVCodecID codec = m_ctx->streams[si]->codecpar->codec_id;
    const bool mpegVideo = codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO;
    m_untimedPictures = m_untimedPictures || (!raw && mpegVideo && packet->pts == AV_NOPTS_VALUE);
    if (!raw && mpegVideo && (packet->pts != AV_NOPTS_VALUE || packet->dts != AV_NOPTS_VALUE)) {
        if (m_groupClocks.size() != m_ctx->nb_streams)
            m_groupClocks.assign(m_ctx->nb_streams, {});
        timePicture(m_groupClocks[si], m_ctx->streams[si], packet);
    }
    // A raw stream's times, where the demuxer guesses them, follow only its pictures' places.
    if (raw) {
        numberPicture(*m_order[si], packet);
    } else if (packet->pts == AV_NOPTS_VALUE && packet->dts == AV_NOPTS_VALUE && m_mode == InputMode::Streams) {
        const AVStream *st = m_ctx->streams[packet->stream_index];
        std::int64_t duration = packet->duration;
        if (duration <= 0 && rateOf(st).num > 0)
            duration = av_rescale_q(1, av_inv_q(rateOf(st)), st->time_base);
        packet->dts = next;
        if (duration > 0)
            packet->duration = duration;
        next = platform::addSaturated(next, std::max<std::int64_t>(1, duration));
        m_countsTime = true;
    } else if (packet->dts != AV_NOPTS_VALUE) {
        // A damaged block may last to the end of 64-bit time (a Matroska duration of INT64_MAX).
        next = platform::addSaturated(packet->dts, std::max<std::int64_t>(1, packet->duration));
    }
    const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (time != AV_NOPTS_VALUE) {
        if (m_spans.size() != m_ctx->nb_streams)
            m_spans.resize(m_ctx->nb_streams, {INT64_MAX, INT64_MIN});
        const AVStream *st = m_ctx->streams[packet->stream_index];
        const std::int64_t start = platform::avToUnits(time, st->time_base);
        std::int64_t duration = platform::avToUnits(std::max<std::int64_t>(0, packet->duration), st->time_base);
        if (duration == AV_NOPTS_VALUE) // too long for 100-ns units: it lasts to their end
            duration = kEnd;
        if (duration == 0 && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && rateOf(st).num > 0)
            duration = platform::avToUnits(1, av_inv_q(rateOf(st)));
        auto &span = m_spans[packet->stream_index];
        span.first = std::min(span.first, start);
        // A damaged file's packets may end past the largest time.
        span.second = std::max(span.second, platform::addSaturated(start, duration));
    }
    return r;
}

std::int64_t InputFile::streamEnd(int stream) const
{
    return stream >= 0 && stream < static_cast<int>(m_spans.size()) ? m_spans[stream].second : INT64_MIN;
}

std::int64_t InputFile::announcedEnd(int stream) const
{
    if (!m_ctx || stream < 0 || stream >= static_cast<int>(m_ctx->nb_streams) || m_countsTime || !m_order.empty() ||
        m_ctx->duration_estimation_method != AVFMT_DURATION_FROM_STREAM)
        return INT64_MIN;
    const AVStream *st = m_ctx->streams[stream];
    const std::int64_t shift =
        static_cast<std::size_t>(stream) < m_originShift.size() ? m_originShift[static_cast<std::size_t>(stream)] : 0;
    if (st->duration > 0 && st->start_time != AV_NOPTS_VALUE)
        return platform::avToUnits(st->start_time + st->duration - shift, st->time_base);
    const bool moved = std::any_of(m_originShift.begin(), m_originShift.end(), [](std::int64_t s) { return s != 0; });
    if (moved || m_ctx->duration <= 0 || m_ctx->start_time == AV_NOPTS_VALUE)
        return INT64_MIN;
    return platform::avToUnits(m_ctx->start_time + m_ctx->duration, AV_TIME_BASE_Q);
}

std::int64_t InputFile::coveredLength(int stream, std::int64_t from, std::int64_t to) const
{
    if (stream < 0 || stream >= static_cast<int>(m_spans.size()))
        return 0;
    // The range as asked, from where the stream's data starts within it, else from where the file's
    // does: a stream whose packets all lie past the range (stamped on another clock) is planned over
    // the range all the same. Only the end of its data, once met, ends it.
    std::int64_t dataStart = INT64_MAX;
    for (const auto &span : m_spans)
        dataStart = std::min(dataStart, span.first);
    if (dataStart == INT64_MAX)
        return 0;
    const auto &span = m_spans[stream];
    // A stream without a packet in the whole file covers nothing.
    if (m_endReached && span.second == INT64_MIN)
        return 0;
    from = std::max(from, span.first < to ? span.first : dataStart);
    if (m_endReached)
        to = std::min(to, span.second);
    if (to <= from)
        return 0;
    std::int64_t length = 0;
    return __builtin_sub_overflow(to, from, &length) ? INT64_MAX : length;
}

void InputFile::checkKey(AVPacket *packet)
{
    // Flags proved right a few times are trusted for the pictures they leave out.
    constexpr int kProved = 3;
    const auto si = static_cast<std::size_t>(packet->stream_index);
    if (si >= m_keyChecks.size() || !m_keyChecks[si] || packet->size <= 0)
        return;
    KeyCheck &check = *m_keyChecks[si];
    const bool flagged = packet->flags & AV_PKT_FLAG_KEY;
    if (!flagged && check.agreed >= kProved && !check.wrong)
        return;
    const std::uint8_t *data = packet->data;
    int size = packet->size;
    // The parser clears a buffer as large as what it is given: a picture is given only the part it
    // reads, the slice's length cut to match.
    const SliceHead slice =
        check.lengthPrefixed ? firstSliceHead(packet->data, static_cast<std::size_t>(packet->size)) : SliceHead{};
    if (slice.kept > 0 && slice.unit + slice.kept < static_cast<std::size_t>(packet->size)) {
        const std::size_t end = slice.unit + slice.kept;
        check.head.assign(packet->data, packet->data + end);
        check.head.resize(end + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        for (std::size_t i = 0; i < 4; ++i)
            check.head[slice.unit - 1 - i] = static_cast<std::uint8_t>(slice.kept >> (8 * i));
        data = check.head.data();
        size = static_cast<int>(end);
    }
    std::uint8_t *frame = nullptr;
    int frameSize = 0;
    av_parser_parse2(check.parser.get(), check.codec.get(), &frame, &frameSize, data, size, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, -1);
    // As the demuxer decides with its parser.
    const int known = check.parser->key_frame;
    const AVPictureType type = static_cast<AVPictureType>(check.parser->pict_type);
    const bool key =
        known == 1 || (known < 0 && (type == AV_PICTURE_TYPE_I || (type == AV_PICTURE_TYPE_NONE && flagged)));
    if (key != flagged)
        check.wrong = true;
    else if (key)
        ++check.agreed;
    packet->flags = key ? packet->flags | AV_PKT_FLAG_KEY : packet->flags & ~AV_PKT_FLAG_KEY;
}

HRESULT InputFile::rewind(QString &errorText)
{
    if (m_atStart && !m_probeTaken)
        return S_OK;
    const QString path = m_path;
    const std::int64_t size = m_size;
    std::vector<std::int64_t> origins = m_originShift;
    const HRESULT hr =
        open(path, errorText, m_mode == InputMode::StreamsFromSequence ? InputMode::Streams : m_mode, &origins);
    if (SUCCEEDED(hr) && m_size < size) {
        errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(path, avErrorText(kSourceShrank));
        return hresultFromAv(kSourceShrank);
    }
    return hr;
}

bool InputFile::readFailed() const
{
    return m_io && m_io->error < 0 && m_io->error != AVERROR_EOF;
}

bool InputFile::atEnd(int result) const
{
    return result == AVERROR_EOF || (m_io && avio_feof(m_io.get()) && !readFailed());
}

std::vector<int> InputFile::streamsOf(Kind kind) const
{
    std::vector<int> out;
    for (unsigned i = 0; m_ctx && i < m_ctx->nb_streams; ++i)
        if (kindOf(m_ctx->streams[i]) == kind)
            out.push_back(static_cast<int>(i));
    return out;
}

std::int64_t InputFile::position() const
{
    return m_io ? avio_tell(m_io.get()) : 0;
}

} // namespace editengine
