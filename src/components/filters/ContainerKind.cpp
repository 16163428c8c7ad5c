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

} // namespace filters
