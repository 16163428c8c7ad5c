/*
 * Opens a media file by trying container kinds until the demuxer accepts one, then attaches a seek
 * index if one can be read. Once openMedia() has succeeded, videoStreamOf() turns a video number
 * into an index in the demuxer's stream list.
 */
#include "MediaOpening.h"

#include "mediaindex/MediaIndex.h"
#include "components/filters/ByteStream.h"
#include "components/filters/FilterIds.h"

#include <memory>
#include <vector>

namespace thumbnails {

using filters::ContainerKind;

namespace {

// Identities in the order a file of unknown type is tried: the strict containers first, those
// whose probes accept loosely framed data last.
constexpr ContainerKind kTrialOrder[] = {ContainerKind::Mp4,   ContainerKind::Matroska, ContainerKind::Avi,
                                         ContainerKind::Flv,   ContainerKind::Asf,      ContainerKind::Wave,
                                         ContainerKind::Mpeg2, ContainerKind::MpegAudio};

// Several file types share one container kind, the raw H264 and MPEG video types among them. For
// an unknown type it returns false and leaves kind as it was.
bool kindOfType(std::int32_t type, ContainerKind &kind)
{
    switch (type) {
    case filters::FileType::Avi:
        kind = ContainerKind::Avi;
        return true;
    case filters::FileType::Asf:
        kind = ContainerKind::Asf;
        return true;
    case filters::FileType::MpegAudio:
        kind = ContainerKind::MpegAudio;
        return true;
    case filters::FileType::Mpeg2Program:
    case filters::FileType::Mpeg2Transport:
    case filters::FileType::Mpeg2Video:
    case filters::FileType::Mpeg1System:
    case filters::FileType::Mpeg1Video:
    case filters::FileType::H264:
        kind = ContainerKind::Mpeg2;
        return true;
    case filters::FileType::Wav:
        kind = ContainerKind::Wave;
        return true;
    case filters::FileType::Matroska:
        kind = ContainerKind::Matroska;
        return true;
    case filters::FileType::Mp4:
        kind = ContainerKind::Mp4;
        return true;
    case filters::FileType::Flv:
        kind = ContainerKind::Flv;
        return true;
    default:
        return false;
    }
}

} // namespace

HRESULT openMedia(const QString &path, std::int32_t fileType, const QString &indexPath, filters::MediaDemuxer &demuxer)
{
    demuxer.close();
    HRESULT hr = S_OK;
    std::shared_ptr<filters::FileByteStream> bytes = filters::FileByteStream::open(path, hr);
    // A missing stream counts as an error even if hr reports success.
    if (!bytes)
        return FAILED(hr) ? hr : E_FAIL;
    std::vector<ContainerKind> kinds;
    ContainerKind named = ContainerKind::Avi;
    const bool hasNamed = kindOfType(fileType, named);
    // The stated type only decides what is tried first, so a wrong one does not keep the file from
    // opening. For Wave the order is Wave, Mp4, Matroska, Avi, Flv, Asf, Mpeg2, MpegAudio.
    if (hasNamed)
        kinds.push_back(named);
    for (const ContainerKind kind : kTrialOrder) {
        if (!hasNamed || kind != named)
            kinds.push_back(kind);
    }
    bool opened = false;
    for (const ContainerKind kind : kinds) {
        // The same byte stream is passed to each attempt, and the first kind accepted ends the
        // search.
        if (SUCCEEDED(demuxer.open(bytes, kind))) {
            opened = true;
            break;
        }
    }
    if (!opened)
        return VFW_E_INVALID_FILE_FORMAT;
    // The index is optional: if it cannot be read, the file still counts as opened.
    if (!indexPath.isEmpty()) {
        auto index = std::make_shared<mediaindex::MediaIndexFile>();
        if (SUCCEEDED(mediaindex::read(indexPath, *index)))
            demuxer.setSeekIndex(std::move(index));
    }
    return S_OK;
}

// Counts video streams only. With audio, video, audio, video, number 1 gives index 3, while number
// 5 matches nothing and falls back to the first video at index 1. Without any video the result is
// -1.
int videoStreamOf(const filters::MediaDemuxer &demuxer, int videoNumber)
{
    const std::vector<filters::DemuxStream> &streams = demuxer.streams();
    int first = -1;
    int number = 0;
    for (int i = 0; i < static_cast<int>(streams.size()); ++i) {
        if (streams[i].kind != filters::StreamKind::Video)
            continue;
        if (first < 0)
            first = i;
        if (number == videoNumber)
            return i;
        ++number;
    }
    return first;
}

} // namespace thumbnails
