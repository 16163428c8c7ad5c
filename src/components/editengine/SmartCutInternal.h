#pragma once

#include "platform/av/AvPointers.h"

#include <new>

namespace editengine::smartcut {

using platform::av::AvCodecContextPtr;
using platform::av::AvFramePtr;
using platform::av::AvPacketPtr;

using PacketPtr = AvPacketPtr;
using FramePtr = AvFramePtr;
using CodecPtr = AvCodecContextPtr;

inline FramePtr cloneFrame(const AVFrame *f)
{
    FramePtr copy(av_frame_clone(f));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

} // namespace editengine::smartcut
