/*
 * Builds seek indexes of media files and hands each timeline task to the runner that carries it
 * out. runEngineTask is the entry: it tests for indexation, then GIF, then smart cut, and leaves
 * the rest to stream copy. For indexation, runIndexTask goes through the groups and has
 * scanMediaIndex read the source packet by packet, turning each packet of an indexed stream into a
 * seek entry. The finished index is then written to the group's output. A failure or a stop
 * request ends the whole task at the group it occurs in.
 */
#include "components/editengine/IndexTask.h"

#include "components/editengine/Bitstreams.h"
#include "components/editengine/GifTask.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/SmartCut.h"
#include "components/editengine/StreamCopy.h"
#include "platform/av/AvPointers.h"

#include "platform/base/BitCursor.h"
#include "platform/base/SaturatingMath.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace editengine {

using platform::av::AvPacketPtr;

namespace {


// The coding type of the first picture or slice in a packet of MPEG-1/2 or H.264 video.
std::uint8_t pictureTypeOf(AVCodecID codec, const AVPacket *p)
{
    using namespace mediaindex;
    const std::uint8_t *d = p->data;
    const int n = p->size;
    // Searches for the start code 00 00 01. The bound keeps the byte after it, which tells the
    // unit's type, inside the packet.
    for (int i = 0; i + 3 < n; ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1)
            continue;
        const std::uint8_t code = d[i + 3];
        if (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO) {
            if (code == 0x00 && i + 5 < n) {
                // The picture header opens with a 10-bit temporal reference, so the 3-bit coding
                // type sits in bits 5 to 3 of its second byte: 0x10 gives 2, a P-picture. Values
                // outside 1 to 3 become Unknown.
                const int type = (d[i + 5] >> 3) & 7;
                return type >= 1 && type <= 3 ? static_cast<std::uint8_t>(type) : PictureType::Unknown;
            }
        } else if (codec == AV_CODEC_ID_H264) {
            // The low five bits hold the unit type: 0x65 gives 5, an IDR slice. Parameter sets and
            // other units ahead of the first slice are passed over.
            const int nal = code & 0x1f;
            if (nal == NalType::H264Slice || nal == NalType::H264IdrSlice) {
                // Emulation bytes are rare this early in a slice header and are not removed.
                platform::BitCursor bits(d + i + 4, static_cast<std::size_t>(n - i - 4));
                std::uint32_t firstMb = 0, sliceType = 0;
                // The slice type follows the first macroblock's number, a code of variable length,
                // so that one has to be read first.
                if (!bits.readUe(firstMb) || !bits.readUe(sliceType))
                    return PictureType::Unknown;
                // Types 5 to 9 repeat 0 to 4 and add that the whole picture has that type: 7 % 5 =
                // 2 is I. SI (4) counts as I, and SP (3) falls to P with 0.
                switch (sliceType % 5) {
                case 2:
                case 4:
                    return PictureType::I;
                case 1:
                    return PictureType::B;
                default:
                    return PictureType::P;
                }
            }
        } else {
            break;
        }
    }
    // Reached for other codecs, or when no picture or slice was met. The key flag can vouch only
    // for an I-picture; without it P and B can't be told apart.
    return (p->flags & AV_PKT_FLAG_KEY) ? PictureType::I : PictureType::Unknown;
}

bool isMpegAudioCodec(AVCodecID codec)
{
    return codec == AV_CODEC_ID_MP1 || codec == AV_CODEC_ID_MP2 || codec == AV_CODEC_ID_MP3;
}

} // namespace

HRESULT scanMediaIndex(const QString &mediaPath, mediaindex::MediaIndexFile &index,
                       const std::function<void(int)> &progress, const std::function<bool()> &stop, QString &errorText)
{
    using namespace mediaindex;
    // Filled locally and moved out at the end, so a failed or stopped scan leaves the caller's
    // index as it was.
    MediaIndexFile result;
    HRESULT hr = identify(mediaPath, result.media);
    if (FAILED(hr)) {
        errorText = QStringLiteral("Can't read \"%1\"").arg(mediaPath);
        return hr;
    }
    InputFile in;
    hr = in.open(mediaPath, errorText);
    if (FAILED(hr))
        return hr;
    AVFormatContext *ctx = in.context();
    // Entry times are counted from this start; when the container gives none they keep their own
    // origin.
    result.startTime = ctx->start_time != AV_NOPTS_VALUE ? platform::avToUnits(ctx->start_time, AV_TIME_BASE_Q) : 0;
    result.duration = ctx->duration > 0 ? platform::avToUnits(ctx->duration, AV_TIME_BASE_Q) : 0;

    // Container stream -> index stream; only video and audio are indexed.
    std::vector<int> slot(ctx->nb_streams, -1);
    bool onlyMpegAudio = true;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const Kind kind = kindOf(ctx->streams[i]);
        if (kind != Kind::Video && kind != Kind::Audio) {
            // The demuxer drops these packets itself, and the slot stays -1.
            ctx->streams[i]->discard = AVDISCARD_ALL;
            continue;
        }
        if (kind == Kind::Video || !isMpegAudioCodec(ctx->streams[i]->codecpar->codec_id))
            onlyMpegAudio = false;
        StreamIndex s;
        s.type = QString::fromUtf16(kind == Kind::Video ? kVideoIndexType : kAudioIndexType);
        // The id is the container's stream number, not the place in the index: video, subtitles,
        // audio give ids 0 and 2 but slots 0, -1, 1.
        s.id = static_cast<std::int32_t>(i);
        s.codec = ctx->streams[i]->codecpar->codec_id;
        slot[i] = static_cast<int>(result.streams.size());
        result.streams.push_back(std::move(s));
    }
    // Also keeps a file without indexed streams from passing as MPEG audio, since onlyMpegAudio
    // would still be true.
    if (result.streams.empty()) {
        errorText = QStringLiteral("\"%1\" holds no video or audio stream to index").arg(mediaPath);
        return VFW_E_NO_ACCEPTABLE_TYPES;
    }
    result.kind = onlyMpegAudio ? IndexKind::MpegAudio : IndexKind::Mpeg;

    AvPacketPtr packet(av_packet_alloc());
    if (!packet)
        return E_OUTOFMEMORY;
    // At least 1, because the progress below divides by it.
    const std::int64_t size = std::max<std::int64_t>(1, in.fileSize());
    int lastPercent = -1;
    for (;;) {
        if (stop && stop())
            return E_ABORT;
        const int r = in.read(packet.get());
        if (r < 0) {
            if (in.atEnd(r))
                break;
            errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(mediaPath, avErrorText(r));
            return hresultFromAv(r);
        }
        // A stream the demuxer found after the open (a program that gained one) has no slot.
        const auto stream = static_cast<std::size_t>(packet->stream_index);
        const int s = stream < slot.size() ? slot[stream] : -1;
        if (s >= 0) {
            const AVStream *st = ctx->streams[packet->stream_index];
            SeekEntry e;
            // Each time stands in for the other when one is missing. With neither, the entry's
            // time is 0 and its decode time follows.
            const std::int64_t pts = platform::avToUnits(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts, st->time_base);
            const std::int64_t dts = platform::avToUnits(packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts, st->time_base);
            // A damaged file's times may lie further from its start than 64 bits hold: they saturate.
            e.time = pts == AV_NOPTS_VALUE ? 0 : platform::subtractSaturated(pts, result.startTime);
            e.decodeTime = dts == AV_NOPTS_VALUE ? e.time : platform::subtractSaturated(dts, result.startTime);
            // Without a packet position from the demuxer, the reader's place after the read is
            // used as an approximation.
            e.offset = packet->pos >= 0 ? packet->pos : in.position();
            if (kindOf(st) == Kind::Video) {
                e.pictureType = pictureTypeOf(st->codecpar->codec_id, packet.get());
                e.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            } else {
                // Every audio packet counts as a seek point.
                e.key = true;
            }
            result.streams[s].entries.push_back(e);
        }
        // The packet is reused, so its data is released on each turn, also for streams without a
        // slot.
        av_packet_unref(packet.get());
        if (progress) {
            // Stops at 99 so that 100 is left for the caller to report once the index is written.
            const int percent = static_cast<int>(std::clamp<std::int64_t>(in.position() * 100 / size, 0, 99));
            if (percent != lastPercent)
                progress(lastPercent = percent);
        }
    }
    index = std::move(result);
    return S_OK;
}

bool isIndexTask(const KVN_TimeLine &task)
{
    // One indexation entry in any group makes the whole task an indexation; runIndexTask then
    // handles all groups that have clips.
    for (const KVN_TimeLineGroup &group : task.groups)
        for (const KVN_TimeLineTask &t : group.tasks)
            if (t.type == timeline::TaskType::Indexation)
                return true;
    return false;
}

HRESULT runIndexTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &, RunContext &context,
                     QString &errorText)
{
    int input = firstInput;
    const int groups = std::max(1, task.groupCount());
    for (int g = 0; g < task.groupCount(); ++g) {
        const KVN_TimeLineGroup &group = task.groups[g];
        if (group.tracks.empty() || group.tracks.front().clips.empty())
            continue;
        const QString source = group.tracks.front().clips.front().src;
        context.setInput(input, source);
        // Only the first clip is read, but input numbers count all clips of the track, so the next
        // group starts after them. Output numbers follow the group's index, skipped groups
        // included.
        input += group.tracks.front().clipCount();
        QString output = group.output;
        if (output.isEmpty())
            output = source + QStringLiteral(".mlmix");
        context.setOutput(firstOutput + g, output);
        mediaindex::MediaIndexFile index;
        // The total gives each group an equal share: the second of four groups at 50 percent
        // reports (100 + 50) / 4 = 37.
        HRESULT hr = scanMediaIndex(
            source, index, [&](int percent) { context.setPercents(percent, percent, (g * 100 + percent) / groups); },
            [&] { return context.stopRequested(); }, errorText);
        if (FAILED(hr))
            return hr;
        // A measuring run still scans, so read errors show up, but writes nothing.
        if (context.measureOnly())
            continue;
        QDir().mkpath(QFileInfo(output).absolutePath());
        hr = mediaindex::write(output, index, errorText);
        if (FAILED(hr))
            return hr;
        context.setOutputSize(QFileInfo(output).size());
        context.setPercents(100, 100, ((g + 1) * 100) / groups);
    }
    return S_OK;
}

HRESULT runEngineTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &job, RunContext &context,
                      QString &errorText)
{
    if (isIndexTask(task))
        return runIndexTask(task, firstInput, firstOutput, job, context, errorText);
    if (isGifTask(task))
        return runGifTask(task, firstInput, firstOutput, job, context, errorText);
    // Handed to the test and then to the smart cut, so both work with the same opened sources.
    OpenedSources opened;
    if (isSmartCutTask(task, &opened, context.faults())) {
        // A fragment whose seam can't be made is cut at key-frame accuracy by the frame-accurate
        // cut itself (and logged there); any other failure ends the task.
        return runSmartCutTask(task, firstInput, firstOutput, job, context, errorText, &opened);
    }
    // Stream copy isn't given these sources, so they are let go before it starts.
    opened.clear();
    return runStreamCopyTask(task, firstInput, firstOutput, job, context, errorText);
}

} // namespace editengine
