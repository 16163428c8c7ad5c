#pragma once

#include <cstdint>
#include <span>

// The fields of an MPEG-1/MPEG-2 video sequence header that the player needs: picture size, aspect
// ratio, frame rate and bit rate. A plain value; thread of its owner.
class CMpegSeqHdr
{
public:
    CMpegSeqHdr() = default;
    virtual ~CMpegSeqHdr() = default;
    CMpegSeqHdr(const CMpegSeqHdr &) = default;
    CMpegSeqHdr &operator=(const CMpegSeqHdr &) = default;

    // Reads a header starting with 00 00 01 B3; false for another start code, a forbidden aspect or
    // frame-rate code, or fewer bytes than the fields need.
    virtual bool Parse(std::span<const std::uint8_t> bytes);
    // Zeroes every field except the aspect ratio.
    virtual void Clear();

    bool m_bValid = false;
    std::int32_t m_nWidth = 0;
    std::int32_t m_nHeight = 0;
    std::uint32_t m_nBitRateValue = 0; // 18 bits as coded
    std::uint8_t m_nAspectRatioCode = 0;
    double m_dAspectRatio = 0.0; // height / width
    std::uint8_t m_nFrameRateCode = 0;
    float m_fFrameRate = 0.0f;          // frames per second
    std::uint32_t m_nFrameDuration = 0; // 100-ns units
    std::uint32_t m_nBitRate = 0;       // bits per second
};
