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

namespace {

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
    return platform::avToUnits(longest, stream->time_base);
}

// A program stream's pack (bytes): the muxer's default, set explicitly because the pictures'
// stuffing below depends on it.
constexpr int kProgramStreamPack = 2048;

bool isProgramStream(const AVOutputFormat *format)
{
    const QByteArray name(format->name);
    return name == "mpeg" || name == "vob" || name == "svcd" || name == "dvd";
}

// The program stream muxer cuts each stream into PES packets of one pack, taking the stream's bytes
// as they come, and gives a PES packet the time of the first picture that starts in it only: a
// picture starting in the same PES packet as the one before it is written without a time, and a
// decoder can only guess it (the last picture of a file not at all). A picture at least a pack long
// leaves no room for the next one to start in its packet. Only codecs whose syntax allows zero bytes
// between pictures are stuffed.
int pictureBytesIn(const AVOutputFormat *format, AVCodecID codec)
{
    const bool stuffable = codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO ||
                           codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC;
    return isProgramStream(format) && stuffable ? kProgramStreamPack : 0;
}

// Stuffs a picture with zero bytes up to `size`, and with the room the next picture's time may take
// at least: before a closing MPEG-1/2 sequence end code, where the syntax places stuffing, else after
// its last unit (the trailing zeros of an Annex B stream).
int stuffPicture(AVPacket *packet, int size, AVCodecID codec)
{
    const int grow = std::max(size - packet->size, ProgramStreamTimes::kRoom);
    if (grow <= 0)
        return 0;
    // The data may be the source's: it is copied before it is changed.
    int r = av_packet_make_writable(packet);
    if (r >= 0)
        r = av_grow_packet(packet, grow);
    if (r < 0)
        return r;
    std::uint8_t *end = packet->data + packet->size - grow;
    static const std::uint8_t kSequenceEnd[] = {0x00, 0x00, 0x01, 0xB7};
    const bool mpeg = codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO;
    const int tail = mpeg && packet->size - grow >= 4 && std::memcmp(end - 4, kSequenceEnd, 4) == 0 ? 4 : 0;
    std::memmove(end - tail + grow, end - tail, tail);
    std::memset(end - tail, 0, grow);
    return 0;
}

} // namespace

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

// Describes the output stream as its input, with the codec parameters `coded` (the input's, or its
// bitstream filter's output).
static void describeLike(AVStream *out, const AVStream *in, const AVCodecParameters *coded,
                         const AVOutputFormat *format, bool keepCodecTags, bool keepStreamIds)
{
    avcodec_parameters_copy(out->codecpar, coded);
    if (!keepCodecTags)
        out->codecpar->codec_tag = 0;
    if (QByteArray(format->name) == "mp4" && in->codecpar->codec_id == AV_CODEC_ID_HEVC)
        out->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
    out->time_base = in->time_base;
    out->avg_frame_rate = in->avg_frame_rate;
    out->r_frame_rate = in->r_frame_rate;
    // The container checks the stream's aspect against the codec's: they must agree.
    out->sample_aspect_ratio =
        out->codecpar->sample_aspect_ratio.num > 0 ? out->codecpar->sample_aspect_ratio : in->sample_aspect_ratio;
    out->disposition = in->disposition;
    // A transport stream keeps its PIDs when asked (the muxer takes stream ids as PIDs).
    if (keepStreamIds)
        out->id = in->id;
    av_dict_copy(&out->metadata, in->metadata, 0);
}

// Gives the output stream the source's turn where the container has a place for it. The MP4
// family keeps it in its track header; the other containers the engine writes have none.
static HRESULT keepDisplayMatrix(AVFormatContext *ctx, AVStream *out, const AVStream *in, const AVOutputFormat *format)
{
    const QByteArray matrix = displayMatrixOf(in);
    if (matrix.isEmpty())
        return S_OK;
    static const char *const holders[] = {"mp4", "mov", "3gp", "3g2", "ipod", "psp", "ismv", "f4v"};
    const bool held = std::any_of(std::begin(holders), std::end(holders),
                                  [&](const char *h) { return QByteArray(format->name) == h; });
    std::uint8_t *side =
        held ? av_stream_new_side_data(out, AV_PKT_DATA_DISPLAYMATRIX, static_cast<std::size_t>(matrix.size()))
             : nullptr;
    if (held && !side)
        return E_OUTOFMEMORY;
    if (side)
        std::memcpy(side, matrix.constData(), static_cast<std::size_t>(matrix.size()));
    else
        av_log(ctx, AV_LOG_WARNING,
               "stream %d is shown turned, which \"%s\" can't record: its pictures are written unturned\n", in->index,
               format->name);
    return S_OK;
}

HRESULT Muxer::create(const AVOutputFormat *format, const QString &path, bool measureOnly,
                      const std::vector<const AVStream *> &templates, bool keepCodecTags, const AVFormatContext *source,
                      QString &errorText, bool keepStreamIds)
{
    m_path = path;
    m_errorText = &errorText;
    const QByteArray name = QFile::encodeName(path);
    AVFormatContext *created = nullptr;
    const int r = avformat_alloc_output_context2(&created, format, nullptr, name.constData());
    m_ctx.reset(created);
    if (r < 0 || !m_ctx)
        return hresultFromAv(r);
    m_scratch.reset(av_packet_alloc());
    if (!m_scratch)
        return E_OUTOFMEMORY;
    // The file's tags (its title, comments...) as the streams' below.
    if (source)
        av_dict_copy(&m_ctx->metadata, source->metadata, 0);
    for (const AVStream *in : templates) {
        const HRESULT hr = addStream(in, format, source, keepCodecTags, keepStreamIds, errorText);
        if (FAILED(hr))
            return hr;
    }
    const HRESULT hr = openFile(format, measureOnly, errorText);
    return FAILED(hr) ? hr : writeHeader(format, errorText);
}

HRESULT Muxer::addStream(const AVStream *in, const AVOutputFormat *format, const AVFormatContext *source,
                         bool keepCodecTags, bool keepStreamIds, QString &errorText)
{
    Stream s;
    s.kind = kindOf(in);
    s.codec = in->codecpar->codec_id;
    s.stream = avformat_new_stream(m_ctx.get(), nullptr);
    if (!s.stream)
        return E_OUTOFMEMORY;
    const AVCodecParameters *par = in->codecpar;
    if (const char *filterName = bitstreamFilterFor(in, format, source)) {
        const HRESULT hr = startFilter(s, in, filterName, source, errorText);
        if (FAILED(hr))
            return hr;
    }
    describeLike(s.stream, in, s.bsf ? s.bsf->par_out : par, format, keepCodecTags, keepStreamIds);
    const HRESULT hr = keepDisplayMatrix(m_ctx.get(), s.stream, in, format);
    if (FAILED(hr))
        return hr;
    if (s.kind == Kind::Video && rateOf(in).num > 0)
        s.stream->codecpar->video_delay = par->video_delay;
    if (s.kind == Kind::Video) {
        s.sourceGroup = longestIndexedGroup(in);
        s.pictureBytes = pictureBytesIn(format, s.stream->codecpar->codec_id);
        // The stuffing adds up to that much a picture. The muxer paces its clock by the streams'
        // rates: without it counted, the pictures would reach the player after their decode times.
        const AVRational rate = in->avg_frame_rate.num > 0 ? in->avg_frame_rate : in->r_frame_rate;
        if (s.pictureBytes > 0 && s.stream->codecpar->bit_rate > 0 && rate.num > 0 && rate.den > 0)
            s.stream->codecpar->bit_rate += av_rescale(8 * s.pictureBytes, rate.num, rate.den);
    }
    m_streams.push_back(std::move(s));
    return S_OK;
}

HRESULT Muxer::startFilter(Stream &s, const AVStream *in, const char *filterName, const AVFormatContext *source,
                           QString &errorText)
{
    // The stream can't be written as the container needs it without its filter.
    const AVBitStreamFilter *filter = av_bsf_get_by_name(filterName);
    AVBSFContext *bsf = nullptr;
    int r = filter ? av_bsf_alloc(filter, &bsf) : AVERROR_BSF_NOT_FOUND;
    s.bsf.reset(bsf);
    if (r >= 0)
        r = avcodec_parameters_copy(s.bsf->par_in, in->codecpar);
    if (r >= 0) {
        s.bsf->time_base_in = in->time_base;
        r = m_faults && m_faults->filterStartError ? AVERROR(m_faults->filterStartError) : av_bsf_init(s.bsf.get());
    }
    if (r >= 0)
        return S_OK;
    const QString input = source && source->url ? QString::fromUtf8(source->url) : m_path;
    errorText = QStringLiteral("Can't start the \"%1\" bitstream filter for stream %2 (%3) of \"%4\" (%5)")
                    .arg(QString::fromLatin1(filterName))
                    .arg(in->index)
                    .arg(QString::fromLatin1(avcodec_get_name(in->codecpar->codec_id)), input, avErrorText(r));
    return hresultFromAv(r);
}

HRESULT Muxer::openFile(const AVOutputFormat *format, bool measureOnly, QString &errorText)
{
    const HRESULT hr = m_file.open(m_path, measureOnly, errorText);
    if (FAILED(hr))
        return hr;
    m_ctx->pb = m_file.io(); // the file's, not the context's
    m_ctx->flush_packets = 0; // the buffer is written when full, not after every packet
    // AVI places its chunks by count, not time: moving every stream so that audio starting before
    // the video is not negative would number the video from 1, and the muxer would fill the gap
    // after its first chunk with an empty one.
    if (QByteArray(format->name) == "avi")
        m_ctx->avoid_negative_ts = AVFMT_AVOID_NEG_TS_DISABLED;
    if (isProgramStream(format)) {
        m_ctx->packet_size = kProgramStreamPack;
        if (!timeProgramStream())
            return E_OUTOFMEMORY;
    }
    m_ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    return S_OK;
}

bool Muxer::timeProgramStream()
{
    int stuffed = 0;
    for (std::size_t i = 0; i < m_streams.size(); ++i) {
        if (m_streams[i].pictureBytes > 0) {
            m_timedStream = static_cast<int>(i);
            ++stuffed;
        }
    }
    if (stuffed != 1) {
        m_timedStream = -1;
        return true;
    }
    m_pesTimes = std::make_unique<ProgramStreamTimes>();
    if (!m_pesTimes->open(m_file.io()))
        return false;
    m_ctx->pb = m_pesTimes->io();
    return true;
}

HRESULT Muxer::writeHeader(const AVOutputFormat *format, QString &errorText)
{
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
    const int r = avformat_write_header(m_ctx.get(), &options);
    av_dict_free(&options);
    if (r < 0) {
        errorText = QStringLiteral("Can't start \"%1\" (%2)").arg(m_path, avErrorText(r));
        return failure(r); // the file's failure, when it is one, replaces the text
    }
    m_headerWritten = true;
    m_headerBytes = avio_tell(m_ctx->pb);
    return S_OK;
}

HRESULT Muxer::write(const AVPacket *packet, int outputStream, AVRational inputTimeBase, std::int64_t shift100ns)
{
    Stream &stream = m_streams[outputStream];
    av_packet_unref(m_scratch.get());
    int r = av_packet_ref(m_scratch.get(), packet);
    if (r < 0)
        return hresultFromAv(r);
    if (!stream.bsf)
        return writeFiltered(m_scratch.get(), stream, inputTimeBase, shift100ns);
    // The filter was set up with the first source's time base; a joined source may have another.
    av_packet_rescale_ts(m_scratch.get(), inputTimeBase, stream.bsf->time_base_in);
    r = av_bsf_send_packet(stream.bsf.get(), m_scratch.get());
    if (r < 0)
        return S_OK; // a packet the filter cannot take is left out, as a decoder would skip it
    const AvPacketPtr filtered(av_packet_alloc());
    if (!filtered)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    while (SUCCEEDED(hr) && av_bsf_receive_packet(stream.bsf.get(), filtered.get()) >= 0) {
        hr = writeFiltered(filtered.get(), stream, stream.bsf->time_base_out, shift100ns);
        av_packet_unref(filtered.get());
    }
    return hr;
}

HRESULT Muxer::writeFiltered(AVPacket *packet, Stream &stream, AVRational timeBase, std::int64_t shift100ns)
{
    std::int64_t pts = packet->pts;
    const std::int64_t dts = packet->dts;
    if (pts == AV_NOPTS_VALUE)
        pts = dts;
    const AVRational outTb = stream.stream->time_base;
    std::int64_t duration100 = platform::avToUnits(packet->duration, timeBase);
    std::int64_t outPts = AV_NOPTS_VALUE;
    std::int64_t outDts = AV_NOPTS_VALUE;
    if (pts != AV_NOPTS_VALUE) {
        std::int64_t pts100 = platform::avToUnits(pts, timeBase) + shift100ns;
        std::int64_t dts100 = pts100;
        if (dts != AV_NOPTS_VALUE) {
            dts100 = platform::avToUnits(dts, timeBase) + shift100ns;
        } else if (stream.kind == Kind::Video) {
            // A reordered picture without a decode time (Matroska's first packets): one frame after
            // the one before, or the reorder delay before its own time, never its presentation time,
            // which would push the pictures shown before it out of order.
            const AVRational rate = stream.stream->avg_frame_rate;
            const std::int64_t frame = duration100 > 0 ? duration100
                                       : rate.num > 0  ? platform::avToUnits(1, av_inv_q(rate))
                                                       : 0;
            dts100 = stream.lastDts == INT64_MIN
                         ? pts100 - stream.stream->codecpar->video_delay * frame
                         : std::min(pts100, platform::avToUnits(stream.lastDts, outTb) + frame);
        }
        if (stream.kind == Kind::Audio && stream.lastEnd != INT64_MIN && pts100 + duration100 / 2 < stream.lastEnd)
            return S_OK; // overlaps audio already written (the rounding carried across a join)
        if (stream.kind == Kind::Text && pts100 < 0) {
            duration100 = std::max<std::int64_t>(0, duration100 + pts100);
            pts100 = 0;
        }
        outPts = platform::unitsToAv(pts100, outTb, AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        outDts = platform::unitsToAv(stream.kind == Kind::Text ? pts100 : dts100, outTb, AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        if (stream.lastDts != INT64_MIN && outDts <= stream.lastDts)
            outDts = stream.lastDts + 1;
        if (outPts < outDts)
            outPts = outDts;
        stream.lastDts = outDts;
        stream.lastEnd = std::max(stream.lastEnd, pts100 + duration100);
        m_end = std::max(m_end, pts100 + duration100);
        std::int64_t shown = duration100;
        if (shown <= 0 && stream.kind == Kind::Video && stream.stream->avg_frame_rate.num > 0)
            shown = platform::avToUnits(1, av_inv_q(stream.stream->avg_frame_rate));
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
    packet->duration = platform::unitsToAv(duration100, outTb);
    packet->stream_index = stream.stream->index;
    packet->pos = -1;
    if (stream.pictureBytes > 0) {
        const int r = stuffPicture(packet, stream.pictureBytes, stream.codec);
        if (r < 0)
            return hresultFromAv(r);
    }
    if (m_pesTimes && stream.stream->index == m_timedStream) {
        constexpr AVRational k90kHz{1, 90000};
        m_pesTimes->picture(packet->size, outPts == AV_NOPTS_VALUE ? outPts : av_rescale_q(outPts, outTb, k90kHz),
                            outDts == AV_NOPTS_VALUE ? outDts : av_rescale_q(outDts, outTb, k90kHz));
    }
    m_payload += packet->size;
    ++m_packets;
    // Takes over the packet's reference.
    const int r = av_interleaved_write_frame(m_ctx.get(), packet);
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
        (void)av_bsf_send_packet(s.bsf.get(), nullptr);
        const AvPacketPtr filtered(av_packet_alloc());
        while (filtered && av_bsf_receive_packet(s.bsf.get(), filtered.get()) >= 0) {
            const HRESULT hr = writeFiltered(filtered.get(), s, s.bsf->time_base_out, 0);
            av_packet_unref(filtered.get());
            if (FAILED(hr))
                return hr;
        }
    }
    const int r = av_write_trailer(m_ctx.get());
    m_headerWritten = false;
    if (m_pesTimes)
        m_pesTimes->flush();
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
    m_streams.clear();
    m_scratch.reset();
    m_ctx.reset();
    m_pesTimes.reset();
    m_timedStream = -1;
    m_headerWritten = false;
}

} // namespace editengine
