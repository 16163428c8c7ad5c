#include "ContainerKind.h"

#include <cstring>
#include <initializer_list>

namespace filters {

namespace {

bool oneOf(const char *name, std::initializer_list<const char *> names)
{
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
    switch (kind) {
    case ContainerKind::Avi:
        return 1;
    case ContainerKind::Asf:
        return 2;
    case ContainerKind::MpegAudio:
        return 3;
    case ContainerKind::Wave:
        return 9;
    case ContainerKind::Matroska:
        return 11;
    case ContainerKind::Mp4:
        return 12;
    case ContainerKind::Flv:
        return 14;
    case ContainerKind::Mpeg1Stream:
    case ContainerKind::Mpeg2:
        break;
    }
    switch (mpegType) {
    case MpegStreamType::Mpeg1System:
        return 7;
    case MpegStreamType::ProgramStream:
        return 4;
    case MpegStreamType::TransportStream:
        return 5;
    case MpegStreamType::Mpeg2VideoEs:
        return 6;
    case MpegStreamType::H264Es:
        return 10;
    case MpegStreamType::Mpeg1VideoEs:
        return 8;
    case MpegStreamType::None:
        break;
    }
    return 0;
}

} // namespace filters
