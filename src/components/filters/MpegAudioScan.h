#pragma once

#include "ByteStream.h"

namespace filters {

// What the frames of an MPEG audio file say: the first frame's parameters and whether the bit rate
// varies (a Xing or VBRI header, or frames of different bit rates).
struct MpegAudioSummary
{
    int sampleRate = 0;
    int bitRateKbps = 0;
    int layer = 0;       // 1 to 3
    int version = 0;     // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
    int channelMode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    bool variableBitRate = false;
};

// Scans the frames near the start of the stream (after an ID3v2 tag); false when none is found.
bool scanMpegAudio(ByteStream &bytes, MpegAudioSummary &summary);

} // namespace filters
