#pragma once

#include "components/editengine/AvPointers.h"

// The owners the frame-accurate cut holds its packets, pictures and codecs by.
namespace editengine::smartcut {

using PacketPtr = AvPacketPtr;
using FramePtr = AvFramePtr;
using CodecPtr = AvCodecPtr;

} // namespace editengine::smartcut
