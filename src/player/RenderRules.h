#pragma once

#include "platform/graph/MediaType.h"

#include <cstdint>

// The rules the player renders streams by, apart from the graph. Any thread.
namespace player {

// The frame duration (100-ns units) a video type's format block gives: the low 32 bits of its
// AvgTimePerFrame when the block is long enough for its format, else that format's default; 0 for
// other formats and for types that are neither video nor interleaved.
std::uint32_t FormatFrameDuration(const AM_MEDIA_TYPE *type);
// The duration the player keeps for a rendered video type: the format's, else for AVI files
// (type 1) 10,000,000 x scale / rate rounded (400,000 when either is 0), else 333,333.
std::uint32_t RenderedFrameDuration(const AM_MEDIA_TYPE *type, std::int32_t fileType,
                                    std::uint32_t aviRate, std::uint32_t aviScale);

// Containers whose unchosen streams stay open while a video or audio stream is chosen: MKV/WebM,
// MP4, MPEG-2 program and transport streams, MPEG-1 system streams.
bool KeepsUnchosenPinsOpen(std::int32_t fileType);
// Whether an unconnected output pin whose first type has this major type gets a "Null" renderer:
// text, subtitle, stream and PES pins never; video pins only while no audio stream is chosen.
bool TakesNullRenderer(const GUID &majorType, bool audioChosen);

} // namespace player
