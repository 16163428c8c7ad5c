#pragma once

#include "components/editengine/AvPointers.h"

#include <new>

namespace editengine::smartcut {

using PacketPtr = AvPacketPtr;
using FramePtr = AvFramePtr;
using CodecPtr = AvCodecPtr;

inline FramePtr cloneFrame(const AVFrame *f)
{
    FramePtr copy(av_frame_clone(f));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

} // namespace editengine::smartcut
