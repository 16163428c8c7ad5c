#pragma once

#include <cstdint>

// One MPEG audio frame found by CParseFrame::FindFrame.
struct MpaFrameInfo
{
    std::int32_t offset = -1; // of the frame header in the scanned buffer; -1 when none was accepted
    std::int32_t samplesPerFrame = 0;
    std::int32_t channelMode = 0; // 0 stereo, 1 joint stereo, 2 dual channel, 3 mono
    std::int32_t frameLength = 0; // bytes, padding included
    double frameDuration = 0;     // 100-ns units
    std::int32_t bitRate = 0;     // bits per second
    std::int32_t sampleRate = 0;  // Hz
};

// Reads MPEG-1, MPEG-2 and MPEG-2.5 audio frame headers (Layers I to III) out of a byte buffer.
// One thread at a time.
class CParseFrame
{
public:
    virtual ~CParseFrame() = default;

    // Scans from `start` for the first valid header whose sample rate matches the reference record's
    // (any rate when that is 0) and fills `result`; result.offset stays -1 when there is none.
    MpaFrameInfo &FindFrame(MpaFrameInfo &result, const std::uint8_t *buffer, std::int32_t length, std::int32_t start,
                            const MpaFrameInfo &reference);

    // On the current header (the last one FindFrame looked at).
    bool IsValidHeader() const;
    std::int32_t GetSamplesPerFrame();

    std::uint32_t header() const { return m_header; }

private:
    std::uint32_t m_header = 0; // big-endian value of the four header bytes
    std::int32_t m_samplesPerFrame = 0;
};
