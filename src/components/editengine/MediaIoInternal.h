#pragma once

// Helpers shared by the input, output and muxer units of MediaIo.h.

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace editengine {

inline AVRational rateOf(const AVStream *stream)
{
    return stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
}

inline void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace editengine
