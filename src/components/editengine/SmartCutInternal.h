#pragma once

#include "components/editengine/AvPointers.h"

#include <new>

namespace editengine::smartcut {

using PacketPtr = AvPacketPtr;
using FramePtr = AvFramePtr;
using CodecPtr = AvCodecPtr;

} // namespace editengine::smartcut
