/*
 * Maps the container identities of the demultiplexers to FFmpeg's input format names and to the
 * numeric media file type codes. Both functions are plain lookups without shared state, and
 * several identities may accept the same format name, as "mp3" shows.
 */
#include "ContainerKind.h"

#include "FilterIds.h"

#include <cstring>
#include <initializer_list>

namespace filters {

namespace {

bool oneOf(const char *name, std::initializer_list<const char *> names)
{
    // Whole names are compared, so a name that is merely part of a longer one does not match.
    for (const char *n : names) {
        if (std::strcmp(name, n) == 0)
            return true;
    }
    return false;
}

} // namespace

bool containerAccepts(ContainerKind kind, const char *formatName)
{
    if (!formatName)
        return false;
    switch (kind) {
    case ContainerKind::Avi:
        return oneOf(formatName, {"avi"});
    case ContainerKind::Wave:
        return oneOf(formatName, {"wav"});
    case ContainerKind::Mpeg1Stream:
        return oneOf(formatName, {"mpeg", "mpegvideo", "mp3"});
    case ContainerKind::Mpeg2:
        return oneOf(formatName, {"mpeg", "mpegts", "mpegvideo", "h264"});
    case ContainerKind::Matroska:
        // FFmpeg gives this demuxer one name with a comma in it, so the string is a single entry
        // and not two.
        return oneOf(formatName, {"matroska,webm"});
    case ContainerKind::Mp4:
        return oneOf(formatName, {"mov,mp4,m4a,3gp,3g2,mj2"});
    case ContainerKind::Flv:
        return oneOf(formatName, {"flv"});
    case ContainerKind::MpegAudio:
        return oneOf(formatName, {"mp3"});
    case ContainerKind::Asf:
        return oneOf(formatName, {"asf", "mp3"});
    }
    return false;
}

int mediaFileTypeOf(ContainerKind kind, MpegStreamType mpegType)
{
    // The stream type matters for the two MPEG identities alone, which leave this switch by the
    // break; the others ignore mpegType.
    switch (kind) {
    case ContainerKind::Avi:
        return FileType::Avi;
    case ContainerKind::Asf:
        return FileType::Asf;
    case ContainerKind::MpegAudio:
        return FileType::MpegAudio;
    case ContainerKind::Wave:
        return FileType::Wav;
    case ContainerKind::Matroska:
        return FileType::Matroska;
    case ContainerKind::Mp4:
        return FileType::Mp4;
    case ContainerKind::Flv:
        return FileType::Flv;
    case ContainerKind::Mpeg1Stream:
    case ContainerKind::Mpeg2:
        break;
    }
    // Mpeg2 with TransportStream gives FileType::Mpeg2Transport, while None ends at Unknown.
    switch (mpegType) {
    case MpegStreamType::Mpeg1System:
        return FileType::Mpeg1System;
    case MpegStreamType::ProgramStream:
        return FileType::Mpeg2Program;
    case MpegStreamType::TransportStream:
        return FileType::Mpeg2Transport;
    case MpegStreamType::Mpeg2VideoEs:
        return FileType::Mpeg2Video;
    case MpegStreamType::H264Es:
        return FileType::H264;
    case MpegStreamType::Mpeg1VideoEs:
        return FileType::Mpeg1Video;
    case MpegStreamType::None:
        break;
    }
    return FileType::Unknown;
}

} // namespace filters
