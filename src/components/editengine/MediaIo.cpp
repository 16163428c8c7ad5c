#include "components/editengine/MediaIo.h"

#include "components/editengine/AvPointers.h"
#include "components/editengine/CutPoints.h"
#include "components/editengine/StreamCopy.h"
#include "components/editengine/StreamOrigins.h"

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

namespace {

// Output: written in chunks large enough that writing costs about what `cp` costs. The I/O
// context's own buffer only gathers the small writes between them.
constexpr int kChunkSize = 1 << 20;
constexpr int kIoBufferSize = 32 << 10;
// Input: smaller than most video packets, so that the bulk of each is read by the system straight
// into the packet instead of through this buffer.
constexpr int kInputBufferSize = 16 << 10;
// What a range copy answers when its source ended before the range did.
constexpr int kSourceEnded = -1;

std::atomic<int> g_failWrites{0};
std::atomic<int> g_failReads{0};
std::atomic<std::int64_t> g_failReadsFrom{0};
std::atomic<std::int64_t> g_failReadsTo{0};
std::atomic<int> g_refuseKernelCopy{0};
std::atomic<int> g_failFilterStart{0};
std::atomic<bool> g_truncate{false};
std::atomic<bool> g_truncateOnCopy{false}; // at the first range copied, not at a read
std::atomic<std::int64_t> g_truncateAt{0};
std::mutex g_truncateLock;
QString g_truncatePath;

AVRational rateOf(const AVStream *stream)
{
    return stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
}

struct InputCloser
{
    void operator()(AVFormatContext *ctx) const { avformat_close_input(&ctx); }
};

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
        if (type >= 1 && type <= 5)
            return type == 5; // the first slice decides
        i += 2;
    }
    return false;
}

// The longest span (100-ns) between key frames that a stream's index lists; 0 without two of them.
std::int64_t longestIndexedGroup(const AVStream *stream)
{
    auto *st = const_cast<AVStream *>(stream);
    std::int64_t longest = 0, last = AV_NOPTS_VALUE;
    const int count = avformat_index_get_entries_count(st);
    for (int k = 0; k < count; ++k) {
        const AVIndexEntry *e = avformat_index_get_entry(st, k);
        if (!e || !(e->flags & AVINDEX_KEYFRAME) || e->timestamp == AV_NOPTS_VALUE)
            continue;
        if (last != AV_NOPTS_VALUE)
            longest = std::max(longest, e->timestamp - last);
        last = e->timestamp;
    }
    return av_rescale_q(longest, stream->time_base, kTime100ns);
}

// The count step (one or two per frame) and the reorder delay of a raw H.264 stream, read ahead from
// its first pictures with a parser of its own, numbered as InputFile::numberPicture numbers them.
void scanPictureOrder(int fd, const AVCodecParameters *par, int &pocStep, std::int64_t &delay)
{
    constexpr std::int64_t kScanBytes = 4 << 20;
    constexpr std::size_t kScanPictures = 300;
    AVCodecParserContext *parser = av_parser_init(AV_CODEC_ID_H264);
    AVCodecContext *codec = avcodec_alloc_context3(nullptr);
    const auto release = qScopeGuard([&] {
        av_parser_close(parser);
        avcodec_free_context(&codec);
    });
    if (!parser || !codec || avcodec_parameters_to_context(codec, par) < 0)
        return;
    // Picture order counts in decode order, each with whether it starts a period.
    std::vector<std::pair<int, bool>> pictures;
    std::vector<std::uint8_t> buffer(1 << 16);
    std::int64_t offset = 0;
    bool ended = false;
    while (!ended && pictures.size() < kScanPictures) {
        ssize_t n = 0;
        if (offset < kScanBytes) {
            do
                n = ::pread(fd, buffer.data(), buffer.size(), offset);
            while (n < 0 && errno == EINTR);
        }
        ended = n <= 0;
        const std::uint8_t *data = buffer.data();
        int left = ended ? 0 : static_cast<int>(n);
        offset += std::max<ssize_t>(0, n);
        do {
            std::uint8_t *frame = nullptr;
            int frameSize = 0;
            const int used = av_parser_parse2(parser, codec, &frame, &frameSize, data, left, AV_NOPTS_VALUE,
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

void freeIo(AVIOContext *&io)
{
    if (io) {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

void setWriteFailureForTesting(int error)
{
    g_failWrites = error;
}

void setReadFailureForTesting(int error, std::int64_t from, std::int64_t to)
{
    g_failReadsFrom = from;
    g_failReadsTo = to;
    g_failReads = error;
}

void truncateSourceForTesting()
{
    std::lock_guard lock(g_truncateLock);
    if (g_truncate.exchange(false))
        (void)::truncate(QFile::encodeName(g_truncatePath).constData(), g_truncateAt.load());
}

int readFailureForTesting(std::int64_t offset)
{
    if (g_truncate.load() && !g_truncateOnCopy.load() && offset >= g_truncateAt.load()) {
        std::lock_guard lock(g_truncateLock);
        if (g_truncate.exchange(false))
            (void)::truncate(QFile::encodeName(g_truncatePath).constData(), g_truncateAt.load());
    }
    const int injected = g_failReads.load();
    return injected && offset >= g_failReadsFrom.load() && offset < g_failReadsTo.load() ? injected : 0;
}

void setSourceTruncationForTesting(const QString &path, std::int64_t at)
{
    std::lock_guard lock(g_truncateLock);
    g_truncatePath = path;
    g_truncateAt = at;
    g_truncate = !path.isEmpty();
}

void setSourceTruncationOnCopyForTesting(bool onCopy)
{
    g_truncateOnCopy = onCopy;
}

void setKernelCopyRefusalForTesting(int error)
{
    g_refuseKernelCopy = error;
}

void setFilterStartFailureForTesting(int error)
{
    g_failFilterStart = error;
}

HRESULT hresultFromAv(int error)
{
    if (error == kSourceShrank)
        return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    if (error == AVERROR(ENOSPC))
        return E_DISK_FULL;
    if (error == AVERROR(ENOMEM))
        return E_OUTOFMEMORY;
    if (error < 0 && error > -4096)
        return platform::hresultFromErrno(-error);
    return E_FAIL;
}

QString avErrorText(int error)
{
    if (error == kSourceShrank)
        return QStringLiteral("the file became shorter while it was read");
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

Kind kindOf(const AVStream *stream)
{
    switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) ? Kind::Other : Kind::Video;
    case AVMEDIA_TYPE_AUDIO:
        return Kind::Audio;
    case AVMEDIA_TYPE_SUBTITLE:
        return Kind::Text;
    default:
        return Kind::Other;
    }
}

HRESULT checkHeld(const QString &output, Kind kind, int number, std::int64_t held, std::int64_t planned,
                  std::int64_t group, QString &errorText)
{
    if (planned <= 0 || held >= planned - std::max<std::int64_t>(group, kTime100ns.den / 2))
        return S_OK;
    const auto seconds = [](std::int64_t t) {
        return QString::number(static_cast<double>(t) / kTime100ns.den, 'f', 3);
    };
    errorText = QStringLiteral("\"%1\" holds %2 s of its %3 stream %4 where %5 s were planned")
                    .arg(output, seconds(std::max<std::int64_t>(0, held)),
                         kind == Kind::Video ? QStringLiteral("video") : QStringLiteral("audio"),
                         QString::number(number), seconds(planned));
    return VFW_E_FILE_TOO_SHORT;
}

// --- InputFile ---

InputFile::KeyCheck::~KeyCheck()
{
    av_parser_close(parser);
    avcodec_free_context(&codec);
}

InputFile::PictureOrder::~PictureOrder()
{
    av_parser_close(parser);
    avcodec_free_context(&codec);
}

InputFile::~InputFile()
{
    close();
}

void InputFile::close()
{
    m_keyChecks.clear();
    m_order.clear();
    m_originShift.clear();
    avformat_close_input(&m_ctx);
    freeIo(m_io);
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
    m_countsTime = false;
    m_nextDts.clear();
    m_spans.clear();
    m_endReached = false;
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0) {
        const int error = errno;
        errorText = QStringLiteral("Can't open \"%1\": %2").arg(path, QString::fromLocal8Bit(strerror(error)));
        return platform::hresultFromErrno(error);
    }
    struct stat st
    {};
    m_size = ::fstat(m_fd, &st) == 0 ? st.st_size : 0;
    auto *buffer = static_cast<std::uint8_t *>(av_malloc(kInputBufferSize));
    m_io = buffer ? avio_alloc_context(buffer, kInputBufferSize, 0, this, &InputFile::readPacket, nullptr,
                                       &InputFile::seekFile)
                  : nullptr;
    if (!m_io) {
        av_free(buffer);
        return E_OUTOFMEMORY;
    }
    m_ctx = avformat_alloc_context();
    if (!m_ctx)
        return E_OUTOFMEMORY;
    m_ctx->pb = m_io;
    m_ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    const QByteArray name = QFile::encodeName(path);
    int r = avformat_open_input(&m_ctx, name.constData(), nullptr, nullptr);
    if (r < 0 && readFailed()) {
        // The file could not be read, whatever the demuxers made of it.
        errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(path, avErrorText(m_io->error));
        return hresultFromAv(m_io->error);
    }
    if (r < 0) {
        errorText = QStringLiteral("\"%1\" is not a media file the engine can read (%2)").arg(path, avErrorText(r));
        return r == AVERROR_INVALIDDATA ? VFW_E_UNKNOWN_FILE_TYPE : hresultFromAv(r);
    }
    if (framesWhole(m_ctx)) {
        m_ctx->flags |= AVFMT_FLAG_NOPARSE;
        m_keyChecks.resize(m_ctx->nb_streams);
        for (unsigned i = 0; i < m_ctx->nb_streams; ++i) {
            const AVCodecParameters *par = m_ctx->streams[i]->codecpar;
            if (par->codec_type != AVMEDIA_TYPE_VIDEO)
                continue;
            auto check = std::make_unique<KeyCheck>();
            check->parser = av_parser_init(par->codec_id);
            if (!check->parser)
                continue; // the demuxer too would take the container's word
            check->parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
            check->codec = avcodec_alloc_context3(nullptr);
            if (!check->codec || avcodec_parameters_to_context(check->codec, par) < 0)
                return E_OUTOFMEMORY;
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
    r = avformat_find_stream_info(m_ctx, options.empty() ? nullptr : options.data());
    for (AVDictionary *&o : options)
        av_dict_free(&o);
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
                order->parser = av_parser_init(codec);
                order->codec = avcodec_alloc_context3(nullptr);
                if (!order->parser || !order->codec || avcodec_parameters_to_context(order->codec, st->codecpar) < 0)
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
    auto *buffer = static_cast<std::uint8_t *>(av_malloc(kInputBufferSize));
    AVIOContext *io =
        buffer ? avio_alloc_context(buffer, kInputBufferSize, 0, &reader, &Reader::read, nullptr, &Reader::seek) : nullptr;
    if (!io) {
        av_free(buffer);
        return;
    }
    const auto releaseIo = qScopeGuard([&] { freeIo(io); });
    AVFormatContext *opened = avformat_alloc_context();
    if (!opened)
        return;
    opened->pb = io;
    opened->flags |= AVFMT_FLAG_CUSTOM_IO;
    if (avformat_open_input(&opened, nullptr, m_ctx->iformat, nullptr) < 0)
        return;
    const std::unique_ptr<AVFormatContext, InputCloser> scan(opened);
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
            first[si] = av_rescale_q(ts, scan->streams[si]->time_base, kTime100ns);
            ++found;
        }
        av_packet_unref(packet.get());
    }
    if (first.size() != m_ctx->nb_streams)
        return;
    const std::vector<std::int64_t> shifts = mediaindex::farOriginShifts(first);
    m_originShift.assign(shifts.size(), 0);
    for (std::size_t i = 0; i < shifts.size(); ++i)
        m_originShift[i] = av_rescale_q(shifts[i], kTime100ns, m_ctx->streams[i]->time_base);
}

int InputFile::seek(int stream, std::int64_t timestamp, int flags)
{
    // A stream moved to the others' start lies in the file by its own times, far from the packets
    // of the others shown with it: such a file is read from its start.
    if (!m_originShift.empty())
        return AVERROR(ENOSYS);
    return av_seek_frame(m_ctx, stream, timestamp, flags);
}

void InputFile::numberPicture(PictureOrder &order, AVPacket *packet)
{
    const std::int64_t place = order.decoded++;
    std::int64_t number = place;
    if (order.parser) {
        std::uint8_t *frame = nullptr;
        int frameSize = 0;
        av_parser_parse2(order.parser, order.codec, &frame, &frameSize, packet->data, packet->size, AV_NOPTS_VALUE,
                         AV_NOPTS_VALUE, -1);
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
    if (g_failReads.load() || g_truncate.load()) {
        if (const int injected = readFailureForTesting(::lseek(fd, 0, SEEK_CUR)))
            return AVERROR(injected);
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
    const int r = av_read_frame(m_ctx, packet);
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
    // A raw stream's times, where the demuxer guesses them, follow only its pictures' places.
    if (si < m_order.size() && m_order[si]) {
        numberPicture(*m_order[si], packet);
    } else if (packet->pts == AV_NOPTS_VALUE && packet->dts == AV_NOPTS_VALUE && m_mode == InputMode::Streams) {
        const AVStream *st = m_ctx->streams[packet->stream_index];
        std::int64_t duration = packet->duration;
        if (duration <= 0 && rateOf(st).num > 0)
            duration = av_rescale_q(1, av_inv_q(rateOf(st)), st->time_base);
        packet->dts = next;
        if (duration > 0)
            packet->duration = duration;
        next += std::max<std::int64_t>(1, duration);
        m_countsTime = true;
    } else if (packet->dts != AV_NOPTS_VALUE) {
        next = packet->dts + std::max<std::int64_t>(1, packet->duration);
    }
    const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (time != AV_NOPTS_VALUE) {
        if (m_spans.size() != m_ctx->nb_streams)
            m_spans.resize(m_ctx->nb_streams, {INT64_MAX, INT64_MIN});
        const AVStream *st = m_ctx->streams[packet->stream_index];
        const std::int64_t start = av_rescale_q(time, st->time_base, kTime100ns);
        std::int64_t duration = av_rescale_q(std::max<std::int64_t>(0, packet->duration), st->time_base, kTime100ns);
        if (duration == 0 && st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && rateOf(st).num > 0)
            duration = av_rescale_q(1, av_inv_q(rateOf(st)), kTime100ns);
        auto &span = m_spans[packet->stream_index];
        span.first = std::min(span.first, start);
        span.second = std::max(span.second, start + duration);
    }
    return r;
}

std::int64_t InputFile::streamEnd(int stream) const
{
    return stream >= 0 && stream < static_cast<int>(m_spans.size()) ? m_spans[stream].second : INT64_MIN;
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
    from = std::max(from, m_spans[stream].first < to ? m_spans[stream].first : dataStart);
    if (m_endReached)
        to = std::min(to, m_spans[stream].second);
    return std::max<std::int64_t>(0, to - from);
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
    std::uint8_t *frame = nullptr;
    int frameSize = 0;
    av_parser_parse2(check.parser, check.codec, &frame, &frameSize, packet->data, packet->size, AV_NOPTS_VALUE,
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
    if (m_atStart)
        return S_OK;
    const QString path = m_path;
    const std::int64_t size = m_size;
    std::vector<std::int64_t> origins = m_originShift;
    const HRESULT hr = open(path, errorText, m_mode, &origins);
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
    return result == AVERROR_EOF || (m_io && avio_feof(m_io) && !readFailed());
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
    return m_io ? avio_tell(m_io) : 0;
}

// --- OutputFile ---

OutputFile::~OutputFile()
{
    discard();
}

HRESULT OutputFile::open(const QString &finalPath, bool measureOnly, QString &errorText)
{
    discard(); // of an earlier file never committed
    m_final = finalPath;
    m_measure = measureOnly;
    m_pos = m_size = m_appended = 0;
    m_writeErrorAt = 0;
    m_writeError = 0;
    m_error = 0;
    m_errorAt = 0;
    if (!measureOnly) {
        // A short name of its own: the final name may be as long as the file system allows.
        const QString folder = QFileInfo(finalPath).absolutePath();
        for (int attempt = 0; m_fd < 0; ++attempt) {
            m_temp = folder + QStringLiteral("/.clipwright-%1.part")
                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
            m_fd = ::open(QFile::encodeName(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (m_fd < 0 && (errno != EEXIST || attempt >= 100)) {
                const int error = errno;
                m_temp.clear();
                errorText =
                    QStringLiteral("Can't create \"%1\": %2").arg(finalPath, QString::fromLocal8Bit(strerror(error)));
                return platform::hresultFromErrno(error);
            }
        }
    }
    // Field by field writes (avio_w8, avio_wb32...) gather in the context's buffer; every avio_write,
    // small or large, flushes it and comes straight to writePacket (direct), which copies the bytes
    // once, into the chunks the writer thread writes.
    auto *buffer = static_cast<std::uint8_t *>(av_malloc(kIoBufferSize));
    m_io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &OutputFile::writePacket,
                                       &OutputFile::seek)
                  : nullptr;
    if (!m_io) {
        av_free(buffer);
        return E_OUTOFMEMORY;
    }
    m_io->direct = 1;
    return S_OK;
}

void OutputFile::fail(int error, std::int64_t at)
{
    if (!m_error) {
        m_error = error;
        m_errorAt = at;
    }
}

QString OutputFile::failureText() const
{
    int error = m_error;
    std::int64_t at = m_errorAt;
    if (!error) {
        error = m_writeError.load();
        at = m_writeErrorAt.load();
    }
    if (!error)
        return {};
    return QStringLiteral("Can't write \"%1\" at byte %2: %3")
        .arg(m_final)
        .arg(at)
        .arg(QString::fromLocal8Bit(strerror(error)));
}

int OutputFile::writePacket(void *opaque, std::uint8_t *data, int size)
{
    auto *self = static_cast<OutputFile *>(opaque);
    if (const int writeError = self->m_writeError.load())
        self->fail(writeError, self->m_writeErrorAt.load());
    if (self->m_error)
        return AVERROR(self->m_error);
    if (!self->m_measure)
        self->gather(data, size);
    if (self->m_error)
        return AVERROR(self->m_error);
    self->m_pos += size;
    self->m_size = std::max(self->m_size, self->m_pos);
    return size;
}

void OutputFile::gather(const std::uint8_t *data, int size)
{
    std::int64_t at = m_pos;
    if (m_open.size > 0 && m_open.offset + m_open.size != at)
        handOff(); // a seek: what follows goes elsewhere
    while (size > 0) {
        if (!m_open.data) {
            m_open.data.reset(new (std::nothrow) std::uint8_t[kChunkSize]);
            if (!m_open.data) {
                fail(ENOMEM, at);
                return;
            }
        }
        if (m_open.size == 0)
            m_open.offset = at;
        const int n = std::min(size, kChunkSize - m_open.size);
        std::memcpy(m_open.data.get() + m_open.size, data, static_cast<std::size_t>(n));
        m_open.size += n;
        data += n;
        size -= n;
        at += n;
        if (m_open.size == kChunkSize)
            handOff();
    }
}

void OutputFile::handOff()
{
    // A few chunks in flight are enough to keep the writer busy.
    constexpr std::size_t kInFlight = 4;
    if (m_open.size == 0)
        return;
    std::unique_lock lock(m_lock);
    if (!m_writer.joinable()) {
        m_stopWriter = false;
        m_writer = std::thread([this] { writeQueued(); });
    }
    m_room.wait(lock, [this] { return m_queue.size() < kInFlight; });
    m_queue.push_back(std::move(m_open));
    m_wake.notify_one();
    m_open = Chunk{};
    if (!m_spare.empty()) {
        m_open.data = std::move(m_spare.back().data);
        m_spare.pop_back();
    }
}

void OutputFile::flushIo()
{
    if (m_io)
        avio_flush(m_io);
    handOff();
}

void OutputFile::writeQueued()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopWriter || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        m_busy = true;
        Chunk &chunk = m_queue.front();
        lock.unlock();
        int done = 0;
        while (done < chunk.size && !m_writeError.load()) {
            int error = g_failWrites.load(); // where a full disk fails the system's write
            ssize_t n = 0;
            if (!error) {
                n = ::pwrite(m_fd, chunk.data.get() + done, static_cast<size_t>(chunk.size - done),
                             chunk.offset + done);
                if (n < 0 && errno == EINTR)
                    continue;
                error = n < 0 ? errno : n == 0 ? EIO : 0;
            }
            if (error) {
                m_writeErrorAt = chunk.offset + done;
                m_writeError = error;
            } else {
                done += static_cast<int>(n);
            }
        }
        lock.lock();
        m_busy = false;
        m_spare.push_back(std::move(m_queue.front()));
        m_queue.pop_front();
        m_room.notify_all();
    }
}

void OutputFile::stopWriter(bool drop)
{
    {
        std::unique_lock lock(m_lock);
        if (!m_writer.joinable())
            return;
        if (drop) {
            // The chunk being written stays until the writer is done with it.
            while (m_queue.size() > (m_busy ? 1u : 0u))
                m_queue.pop_back();
        }
        m_stopWriter = true;
        m_wake.notify_one();
    }
    m_writer.join();
    m_queue.clear();
    m_spare.clear();
}

std::int64_t OutputFile::seek(void *opaque, std::int64_t offset, int whence)
{
    auto *self = static_cast<OutputFile *>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return self->m_size;
    std::int64_t to = offset;
    if (whence == SEEK_CUR)
        to = self->m_pos + offset;
    else if (whence == SEEK_END)
        to = self->m_size + offset;
    if (to < 0)
        return AVERROR(EINVAL);
    // Chunks carry their own offsets: the file's position is never used.
    self->m_pos = to;
    self->m_appended = 0;
    return to;
}

std::int64_t OutputFile::bytes() const
{
    // The context's count includes the bytes in its buffer but not those placed beside it.
    return m_io ? std::max(m_size, avio_tell(m_io) + m_appended) : m_size;
}

HRESULT OutputFile::appendFileRange(int fd, std::int64_t offset, std::int64_t length)
{
    // The buffered bytes take their place in the file first; the queued ones carry their offsets.
    flushIo();
    if (const int writeError = m_writeError.load())
        fail(writeError, m_writeErrorAt.load());
    if (!m_error) {
        int error = g_failWrites.load();
        if (!error && !m_measure)
            error = copyRange(fd, offset, length, m_pos);
        if (error == kSourceEnded)
            return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF); // the source's fault, not the output's
        if (error)
            fail(error, m_pos);
    }
    if (m_error)
        return m_error == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(m_error);
    advance(length);
    return S_OK;
}

HRESULT OutputFile::writeAt(std::int64_t offset, const std::uint8_t *data, int size)
{
    flushIo();
    stopWriter(false); // a queued chunk may hold the bytes written over
    if (const int writeError = m_writeError.load())
        fail(writeError, m_writeErrorAt.load());
    if (!m_error) {
        if (const int error = writeBytes(offset, data, size))
            fail(error, offset);
    }
    return m_error == 0 ? S_OK : m_error == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(m_error);
}

HRESULT OutputFile::truncate(std::int64_t size)
{
    flushIo();
    stopWriter(false); // queued chunks may lie past the new end
    if (const int writeError = m_writeError.load())
        fail(writeError, m_writeErrorAt.load());
    if (!m_error && !m_measure && ::ftruncate(m_fd, size) != 0)
        fail(errno, size);
    if (m_error)
        return m_error == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(m_error);
    m_pos = m_size = size;
    m_appended = m_io ? m_pos - avio_tell(m_io) : 0;
    return S_OK;
}

HRESULT OutputFile::copyRangeAt(int fd, std::int64_t offset, std::int64_t length, std::int64_t at) const
{
    int error = g_failWrites.load();
    if (!error && !m_measure)
        error = copyRange(fd, offset, length, at);
    if (error == kSourceEnded)
        return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    return error == 0 ? S_OK : error == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(error);
}

HRESULT OutputFile::writeBytesAt(std::int64_t at, const std::uint8_t *data, int size) const
{
    const int error = writeBytes(at, data, size);
    return error == 0 ? S_OK : error == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(error);
}

// Writes the bytes at `at`; the errno of the failure, 0 when done.
int OutputFile::writeBytes(std::int64_t at, const std::uint8_t *data, int size) const
{
    int error = g_failWrites.load();
    for (int done = 0; !error && !m_measure && done < size;) {
        const ssize_t n = ::pwrite(m_fd, data + done, static_cast<size_t>(size - done), at + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += static_cast<int>(n);
    }
    return error;
}

void OutputFile::advance(std::int64_t length)
{
    flushIo();
    m_pos += length;
    m_size = std::max(m_size, m_pos);
    // io() has flushed: its count is where its next byte would land but for what was placed beside it.
    m_appended = m_io ? m_pos - avio_tell(m_io) : 0;
}

// Copies the range to `at`; the errno of the failure, 0 when done.
int OutputFile::copyRange(int fd, std::int64_t offset, std::int64_t length, std::int64_t at) const
{
    if (g_truncateOnCopy.load() && g_truncate.load())
        truncateSourceForTesting();
    loff_t in = offset;
    loff_t out = at;
    std::int64_t left = length;
    bool kernel = g_refuseKernelCopy.load() == 0;
    while (left > 0 && kernel) {
        const ssize_t n = ::copy_file_range(fd, &in, m_fd, &out, static_cast<size_t>(left), 0);
        if (n > 0) {
            left -= n;
            continue;
        }
        if (n == 0)
            return kSourceEnded;
        if (errno == EINTR)
            continue;
        // File systems or kernels that cannot copy between these files: by reading and writing.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        kernel = false;
    }
    std::vector<std::uint8_t> buffer;
    while (left > 0) {
        if (buffer.empty())
            buffer.resize(static_cast<std::size_t>(std::min<std::int64_t>(left, kChunkSize)));
        const ssize_t n = ::pread(fd, buffer.data(), static_cast<size_t>(std::min<std::int64_t>(left, kChunkSize)), in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : kSourceEnded;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(m_fd, buffer.data() + done, static_cast<size_t>(n - done), out + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += w;
        }
        in += n;
        out += n;
        left -= n;
    }
    return 0;
}

HRESULT OutputFile::commit(QString &errorText, const BeforeRename &beforeRename)
{
    flushIo();
    stopWriter(false);
    if (const int writeError = m_writeError.load())
        fail(writeError, m_writeErrorAt.load());
    freeIo(m_io);
    if (!m_error && !m_measure) {
        const int closed = ::close(m_fd); // the descriptor is gone whatever it answers
        const int closeError = errno;
        m_fd = -1;
        if (closed != 0)
            fail(closeError, m_size);
    }
    if (m_error) {
        errorText = failureText();
        const int failed = m_error;
        discard();
        return failed == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(failed);
    }
    if (m_measure)
        return S_OK;
    if (beforeRename) {
        const HRESULT hr = beforeRename(m_temp);
        if (hr != S_OK) {
            discard();
            return hr;
        }
    }
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_final).constData()) != 0) {
        const int renameError = errno;
        errorText =
            QStringLiteral("Can't write \"%1\": %2").arg(m_final, QString::fromLocal8Bit(strerror(renameError)));
        discard();
        return platform::hresultFromErrno(renameError);
    }
    m_temp.clear();
    return S_OK;
}

void OutputFile::discard()
{
    stopWriter(true);
    m_open = Chunk{};
    freeIo(m_io);
    closeFd(m_fd);
    if (!m_temp.isEmpty())
        ::unlink(QFile::encodeName(m_temp).constData());
    m_temp.clear();
}

// --- Muxer ---

Muxer::~Muxer()
{
    discard();
}

HRESULT Muxer::failure(int error)
{
    // The file's own failure is the cause of whatever the muxer answered after it.
    if (m_file.error() && m_errorText)
        *m_errorText = m_file.failureText();
    if (m_file.error() == ENOSPC || error == AVERROR(ENOSPC))
        return E_DISK_FULL;
    if (m_file.error())
        return platform::hresultFromErrno(m_file.error());
    return hresultFromAv(error);
}

static const char *bitstreamFilterFor(const AVStream *in, const AVOutputFormat *format, const AVFormatContext *source)
{
    const AVCodecParameters *par = in->codecpar;
    const QByteArray name(format->name);
    const bool annexB = name == "avi" || name == "vob" || name == "mpeg" || name == "asf" || name == "h264" ||
                        name == "hevc" || name == "mpegts" || name == "svcd" || name == "dvd";
    const bool lengthPrefixed = par->extradata_size > 0 && par->extradata[0] == 1;
    if (annexB && lengthPrefixed && par->codec_id == AV_CODEC_ID_H264)
        return "h264_mp4toannexb";
    if (annexB && lengthPrefixed && par->codec_id == AV_CODEC_ID_HEVC)
        return "hevc_mp4toannexb";
    const bool asc =
        name == "mp4" || name == "mov" || name == "matroska" || name == "webm" || name == "flv" || name == "ipod";
    if (asc && par->codec_id == AV_CODEC_ID_AAC && par->extradata_size == 0)
        return "aac_adtstoasc";
    if (par->codec_id == AV_CODEC_ID_MPEG4 && name != "avi" && source && source->iformat &&
        QByteArray(source->iformat->name) == "avi")
        return "mpeg4_unpack_bframes";
    return nullptr;
}

HRESULT Muxer::create(const AVOutputFormat *format, const QString &path, bool measureOnly,
                      const std::vector<const AVStream *> &templates, bool keepCodecTags, const AVFormatContext *source,
                      QString &errorText, bool keepStreamIds)
{
    m_path = path;
    m_errorText = &errorText;
    const QByteArray name = QFile::encodeName(path);
    int r = avformat_alloc_output_context2(&m_ctx, format, nullptr, name.constData());
    if (r < 0 || !m_ctx)
        return hresultFromAv(r);
    m_scratch = av_packet_alloc();
    if (!m_scratch)
        return E_OUTOFMEMORY;
    // The file's tags (its title, comments...) as the streams' below.
    if (source)
        av_dict_copy(&m_ctx->metadata, source->metadata, 0);
    for (const AVStream *in : templates) {
        Stream s;
        s.kind = kindOf(in);
        s.codec = in->codecpar->codec_id;
        s.stream = avformat_new_stream(m_ctx, nullptr);
        if (!s.stream)
            return E_OUTOFMEMORY;
        const AVCodecParameters *par = in->codecpar;
        if (const char *filterName = bitstreamFilterFor(in, format, source)) {
            // The stream can't be written as the container needs it without its filter.
            const AVBitStreamFilter *filter = av_bsf_get_by_name(filterName);
            r = filter ? av_bsf_alloc(filter, &s.bsf) : AVERROR_BSF_NOT_FOUND;
            if (r >= 0)
                r = avcodec_parameters_copy(s.bsf->par_in, par);
            if (r >= 0) {
                s.bsf->time_base_in = in->time_base;
                r = g_failFilterStart.load() ? AVERROR(g_failFilterStart.load()) : av_bsf_init(s.bsf);
            }
            if (r < 0) {
                av_bsf_free(&s.bsf);
                const QString input = source && source->url ? QString::fromUtf8(source->url) : path;
                errorText = QStringLiteral("Can't start the \"%1\" bitstream filter for stream %2 (%3) of \"%4\" (%5)")
                                .arg(QString::fromLatin1(filterName))
                                .arg(in->index)
                                .arg(QString::fromLatin1(avcodec_get_name(par->codec_id)), input, avErrorText(r));
                return hresultFromAv(r);
            }
        }
        avcodec_parameters_copy(s.stream->codecpar, s.bsf ? s.bsf->par_out : par);
        if (!keepCodecTags)
            s.stream->codecpar->codec_tag = 0;
        if (QByteArray(format->name) == "mp4" && par->codec_id == AV_CODEC_ID_HEVC)
            s.stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        s.stream->time_base = in->time_base;
        s.stream->avg_frame_rate = in->avg_frame_rate;
        s.stream->r_frame_rate = in->r_frame_rate;
        // The container checks the stream's aspect against the codec's: they must agree.
        s.stream->sample_aspect_ratio = s.stream->codecpar->sample_aspect_ratio.num > 0
                                            ? s.stream->codecpar->sample_aspect_ratio
                                            : in->sample_aspect_ratio;
        s.stream->disposition = in->disposition;
        // A transport stream keeps its PIDs when asked (the muxer takes stream ids as PIDs).
        if (keepStreamIds)
            s.stream->id = in->id;
        av_dict_copy(&s.stream->metadata, in->metadata, 0);
        if (s.kind == Kind::Video && rateOf(in).num > 0)
            s.stream->codecpar->video_delay = par->video_delay;
        if (s.kind == Kind::Video)
            s.sourceGroup = longestIndexedGroup(in);
        m_streams.push_back(s);
    }
    r = -1;
    HRESULT hr = m_file.open(path, measureOnly, errorText);
    if (FAILED(hr))
        return hr;
    m_ctx->pb = m_file.io();
    m_ctx->flush_packets = 0; // the buffer is written when full, not after every packet
    // AVI places its chunks by count, not time: moving every stream so that audio starting before
    // the video is not negative would number the video from 1, and the muxer would fill the gap
    // after its first chunk with an empty one.
    if (QByteArray(format->name) == "avi")
        m_ctx->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    m_ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    AVDictionary *options = nullptr;
    if (QByteArray(format->name) == "wav")
        av_dict_set(&options, "rf64", "auto", 0);
    // Matroska's optional per-element checksums cost more than the whole copy. A cluster is built
    // in memory before it is written: kept small, it stays in the processor's cache (key frames
    // still start clusters, and the cues still point at them).
    if (QByteArray(format->name) == "matroska" || QByteArray(format->name) == "webm") {
        av_dict_set(&options, "write_crc32", "0", 0);
        av_dict_set(&options, "cluster_size_limit", "262144", 0);
    }
    r = avformat_write_header(m_ctx, &options);
    av_dict_free(&options);
    if (r < 0) {
        errorText = QStringLiteral("Can't start \"%1\" (%2)").arg(path, avErrorText(r));
        return failure(r); // the file's failure, when it is one, replaces the text
    }
    m_headerWritten = true;
    m_headerBytes = avio_tell(m_ctx->pb);
    return S_OK;
}

HRESULT Muxer::write(const AVPacket *packet, int outputStream, AVRational inputTimeBase, std::int64_t shift100ns)
{
    Stream &stream = m_streams[outputStream];
    av_packet_unref(m_scratch);
    int r = av_packet_ref(m_scratch, packet);
    if (r < 0)
        return hresultFromAv(r);
    if (!stream.bsf)
        return writeFiltered(m_scratch, stream, inputTimeBase, shift100ns);
    // The filter was set up with the first source's time base; a joined source may have another.
    av_packet_rescale_ts(m_scratch, inputTimeBase, stream.bsf->time_base_in);
    r = av_bsf_send_packet(stream.bsf, m_scratch);
    if (r < 0)
        return S_OK; // a packet the filter cannot take is left out, as a decoder would skip it
    AVPacket *filtered = av_packet_alloc();
    if (!filtered)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    while (SUCCEEDED(hr) && av_bsf_receive_packet(stream.bsf, filtered) >= 0) {
        hr = writeFiltered(filtered, stream, stream.bsf->time_base_out, shift100ns);
        av_packet_unref(filtered);
    }
    av_packet_free(&filtered);
    return hr;
}

HRESULT Muxer::writeFiltered(AVPacket *packet, Stream &stream, AVRational timeBase, std::int64_t shift100ns)
{
    std::int64_t pts = packet->pts;
    const std::int64_t dts = packet->dts;
    if (pts == AV_NOPTS_VALUE)
        pts = dts;
    const AVRational outTb = stream.stream->time_base;
    std::int64_t duration100 = av_rescale_q(packet->duration, timeBase, kTime100ns);
    std::int64_t outPts = AV_NOPTS_VALUE;
    std::int64_t outDts = AV_NOPTS_VALUE;
    if (pts != AV_NOPTS_VALUE) {
        std::int64_t pts100 = av_rescale_q(pts, timeBase, kTime100ns) + shift100ns;
        std::int64_t dts100 = pts100;
        if (dts != AV_NOPTS_VALUE) {
            dts100 = av_rescale_q(dts, timeBase, kTime100ns) + shift100ns;
        } else if (stream.kind == Kind::Video) {
            // A reordered picture without a decode time (Matroska's first packets): one frame after
            // the one before, or the reorder delay before its own time, never its presentation time,
            // which would push the pictures shown before it out of order.
            const AVRational rate = stream.stream->avg_frame_rate;
            const std::int64_t frame = duration100 > 0 ? duration100
                                       : rate.num > 0  ? av_rescale_q(1, av_inv_q(rate), kTime100ns)
                                                       : 0;
            dts100 = stream.lastDts == INT64_MIN
                         ? pts100 - stream.stream->codecpar->video_delay * frame
                         : std::min(pts100, av_rescale_q(stream.lastDts, outTb, kTime100ns) + frame);
        }
        if (stream.kind == Kind::Audio && stream.lastEnd != INT64_MIN && pts100 + duration100 / 2 < stream.lastEnd)
            return S_OK; // overlaps audio already written (the rounding carried across a join)
        if (stream.kind == Kind::Text && pts100 < 0) {
            duration100 = std::max<std::int64_t>(0, duration100 + pts100);
            pts100 = 0;
        }
        outPts = av_rescale_q_rnd(pts100, kTime100ns, outTb, AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        outDts = av_rescale_q_rnd(stream.kind == Kind::Text ? pts100 : dts100, kTime100ns, outTb,
                                  AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        if (stream.lastDts != INT64_MIN && outDts <= stream.lastDts)
            outDts = stream.lastDts + 1;
        if (outPts < outDts)
            outPts = outDts;
        stream.lastDts = outDts;
        stream.lastEnd = std::max(stream.lastEnd, pts100 + duration100);
        m_end = std::max(m_end, pts100 + duration100);
        std::int64_t shown = duration100;
        if (shown <= 0 && stream.kind == Kind::Video && stream.stream->avg_frame_rate.num > 0)
            shown = av_rescale_q(1, av_inv_q(stream.stream->avg_frame_rate), kTime100ns);
        stream.fragmentFirst = std::min(stream.fragmentFirst, pts100);
        stream.fragmentEnd = std::max(stream.fragmentEnd, pts100 + shown);
        if (stream.kind == Kind::Video && (packet->flags & AV_PKT_FLAG_KEY)) {
            if (stream.lastKey != INT64_MIN)
                stream.longestGroup = std::max(stream.longestGroup, pts100 - stream.lastKey);
            stream.lastKey = pts100;
        }
    }
    packet->pts = outPts;
    packet->dts = outDts;
    packet->duration = av_rescale_q(duration100, kTime100ns, outTb);
    packet->stream_index = stream.stream->index;
    packet->pos = -1;
    m_payload += packet->size;
    ++m_packets;
    // Takes over the packet's reference.
    const int r = av_interleaved_write_frame(m_ctx, packet);
    if (r < 0 || m_file.error())
        return failure(r);
    return S_OK;
}

void Muxer::endFragment(const std::vector<std::int64_t> &planned)
{
    for (std::size_t i = 0; i < m_streams.size(); ++i) {
        Stream &s = m_streams[i];
        if (s.fragmentEnd > s.fragmentFirst)
            s.held += s.fragmentEnd - s.fragmentFirst;
        s.fragmentFirst = INT64_MAX;
        s.fragmentEnd = INT64_MIN;
        if (i < planned.size())
            s.planned += std::max<std::int64_t>(0, planned[i]);
    }
}

HRESULT Muxer::checkPlan(QString &errorText) const
{
    // The group of pictures: the longest the output's video holds, else the source's spacing of key
    // frames. The sound ends with the pictures, so it is held to the least shortfall, not to a group.
    std::int64_t group = 0;
    for (const Stream &s : m_streams)
        if (s.kind == Kind::Video)
            group = std::max(group, s.longestGroup > 0 ? s.longestGroup : s.sourceGroup);
    int ordinal[4] = {};
    for (const Stream &s : m_streams) {
        const int number = ++ordinal[static_cast<int>(s.kind)];
        if (s.kind != Kind::Video && s.kind != Kind::Audio)
            continue;
        const HRESULT hr =
            checkHeld(m_path, s.kind, number, s.held, s.planned, s.kind == Kind::Video ? group : 0, errorText);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT Muxer::finish(QString &errorText, const OutputFile::BeforeRename &beforeRename)
{
    if (!m_ctx)
        return E_UNEXPECTED;
    if (const HRESULT hr = checkPlan(errorText); FAILED(hr)) {
        discard();
        return hr;
    }
    for (Stream &s : m_streams) {
        if (!s.bsf)
            continue;
        (void)av_bsf_send_packet(s.bsf, nullptr);
        AVPacket *filtered = av_packet_alloc();
        while (filtered && av_bsf_receive_packet(s.bsf, filtered) >= 0) {
            const HRESULT hr = writeFiltered(filtered, s, s.bsf->time_base_out, 0);
            av_packet_unref(filtered);
            if (FAILED(hr)) {
                av_packet_free(&filtered);
                return hr;
            }
        }
        av_packet_free(&filtered);
    }
    const int r = av_write_trailer(m_ctx);
    m_headerWritten = false;
    if (r < 0 || m_file.error()) {
        // The writes may have failed while the trailer, written to memory, succeeded.
        errorText = m_file.error() ? m_file.failureText()
                                   : QStringLiteral("Can't finish \"%1\" (%2)").arg(m_path, avErrorText(r));
        const HRESULT hr = failure(r);
        discard();
        return hr;
    }
    const HRESULT hr = m_file.commit(errorText, beforeRename);
    discard();
    return hr;
}

void Muxer::discard()
{
    m_errorText = nullptr;
    m_file.discard();
    for (Stream &s : m_streams)
        av_bsf_free(&s.bsf);
    m_streams.clear();
    av_packet_free(&m_scratch);
    if (m_ctx) {
        m_ctx->pb = nullptr;
        avformat_free_context(m_ctx);
        m_ctx = nullptr;
    }
    m_headerWritten = false;
}

// --- SilenceEncoder ---

SilenceEncoder::~SilenceEncoder()
{
    avcodec_free_context(&m_ctx);
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
}

HRESULT SilenceEncoder::open(const AVCodecParameters *par)
{
    // Codecs whose encoder writes streams that the copied stream's set-up decodes as well.
    static const AVCodecID playable[] = {AV_CODEC_ID_AAC,       AV_CODEC_ID_MP2,       AV_CODEC_ID_MP3,
                                         AV_CODEC_ID_AC3,       AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE,
                                         AV_CODEC_ID_PCM_U8,    AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S32LE,
                                         AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_DVD};
    if (std::find(std::begin(playable), std::end(playable), par->codec_id) == std::end(playable))
        return S_FALSE;
    const AVCodec *codec = avcodec_find_encoder(par->codec_id);
    if (!codec || par->sample_rate <= 0)
        return S_FALSE;
    m_ctx = avcodec_alloc_context3(codec);
    m_frame = av_frame_alloc();
    m_packet = av_packet_alloc();
    if (!m_ctx || !m_frame || !m_packet)
        return E_OUTOFMEMORY;
    m_ctx->sample_rate = par->sample_rate;
    if (av_channel_layout_copy(&m_ctx->ch_layout, &par->ch_layout) < 0 || m_ctx->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&m_ctx->ch_layout, std::max(1, par->ch_layout.nb_channels));
    m_ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : static_cast<AVSampleFormat>(par->format);
    m_ctx->bit_rate = par->bit_rate > 0 ? par->bit_rate : 64000;
    m_ctx->time_base = AVRational{1, par->sample_rate};
    if (par->codec_id == AV_CODEC_ID_AAC && par->profile >= 0)
        m_ctx->profile = par->profile;
    if (avcodec_open2(m_ctx, codec, nullptr) < 0)
        return S_FALSE;
    m_frameSize = m_ctx->frame_size > 0 ? m_ctx->frame_size : 1024;
    return S_OK;
}

HRESULT SilenceEncoder::drain(Muxer &mux, int outputStream, std::int64_t shift100ns)
{
    for (;;) {
        const int r = avcodec_receive_packet(m_ctx, m_packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return S_OK;
        if (r < 0)
            return hresultFromAv(r);
        const HRESULT hr = mux.write(m_packet, outputStream, m_ctx->time_base, shift100ns);
        av_packet_unref(m_packet);
        if (FAILED(hr))
            return hr;
    }
}

HRESULT SilenceEncoder::fill(std::int64_t until, Muxer &mux, int outputStream, std::int64_t shift100ns)
{
    const std::int64_t target = av_rescale_q(until, kTime100ns, m_ctx->time_base);
    while (m_samples < target) {
        av_frame_unref(m_frame);
        m_frame->nb_samples = m_frameSize;
        m_frame->format = m_ctx->sample_fmt;
        if (av_channel_layout_copy(&m_frame->ch_layout, &m_ctx->ch_layout) < 0 || av_frame_get_buffer(m_frame, 0) < 0)
            return E_OUTOFMEMORY;
        av_samples_set_silence(m_frame->data, 0, m_frame->nb_samples, m_ctx->ch_layout.nb_channels, m_ctx->sample_fmt);
        m_frame->pts = m_samples;
        m_samples += m_frameSize;
        int r = avcodec_send_frame(m_ctx, m_frame);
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
    if (avcodec_send_frame(m_ctx, nullptr) < 0)
        return S_OK;
    return drain(mux, outputStream, shift100ns);
}

} // namespace editengine
