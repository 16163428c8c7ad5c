#pragma once

#include "platform/graph/MediaType.h"

#include <QString>

#include <cstdint>
#include <span>

struct AVCodecParameters;

namespace filters {

enum class StreamKind { Video, Audio, Subtitle, Other };

// What a media type needs besides the codec parameters.
struct StreamTypeHints
{
    std::int64_t avgTimePerFrame = 0; // 100-ns units; 0 when unknown
    QString language;                 // ISO 639-2, for subtitle format blocks
    QString trackName;
    bool riffTags = false;                      // the container stores Windows FourCCs / format tags (AVI, ASF)
    bool interleavedDv = false;                 // offer DV as the interleaved stream with its DVINFO block
    std::span<const std::uint8_t> firstDvFrame; // the first DV frame, for the DVINFO packs
};

// The media type a Windows demultiplexer shows for a stream: major type, subtype (GUID, FourCC or
// WAVE format tag) and a format block laid out as the Windows structure, filled from the codec
// parameters. False (and `out` untouched) for a codec that no filter of ours would take.
bool mediaTypeFromCodec(const AVCodecParameters &par, const StreamTypeHints &hints, platform::graph::MediaType &out);

// The inverse of mediaTypeFromCodec, for decoders: the codec id, picture or sample format and codec
// private data (extradata allocated with av_malloc, owned by `par`) of a compressed media type.
// False for a type no FFmpeg decoder takes (uncompressed pictures, unknown subtypes).
bool codecFromMediaType(const AM_MEDIA_TYPE &mt, AVCodecParameters &par);

// The clockwise quarter turns (0 to 3) that show a video type's pictures upright. The turn travels
// with the type (held in its pUnk, so copies keep it) from the demultiplexer to the decoder; a type
// without one reads as 0. Any thread.
int quarterTurnsOf(const AM_MEDIA_TYPE &mt);
void setQuarterTurns(platform::graph::MediaType &mt, int quarterTurns);

// The stream kind of a media type's major type: the kind of its output pin.
StreamKind streamKindOf(const AM_MEDIA_TYPE &mt);

// The DVINFO packs (AAUX source and control, VAUX source and control) read from one DV frame;
// zero packs when the frame does not carry them.
DVINFO dvInfoFromFrame(std::span<const std::uint8_t> frame);

} // namespace filters
