#pragma once

#include "platform/av/AvPointers.h"

// The owners the frame-accurate cut holds its packets, pictures and codecs by.
namespace editengine {

using platform::av::AvCodecContextPtr;
using platform::av::AvFramePtr;
using platform::av::cloneFrame;
using platform::av::AvPacketPtr;

using PacketPtr = AvPacketPtr;
using FramePtr = AvFramePtr;
using CodecPtr = AvCodecContextPtr;

} // namespace editengine
