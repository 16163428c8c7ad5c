/*
 * Decodes the fixed leading fields of an MPEG video sequence header from their bit positions into
 * plain numbers. m_bValid turns true only after the aspect and frame-rate codes pass.
 */
#include "CMpegSeqHdr.h"

namespace {

constexpr std::size_t kHeaderBytes = 11; // start code, size, aspect and rate, bit rate

} // namespace

bool CMpegSeqHdr::Parse(std::span<const std::uint8_t> b)
{
    // These two checks come before Clear, so input rejected here leaves the earlier values in
    // place, whereas a bad code further down leaves them cleared or partly filled.
    if (b.size() < 4 || b[0] != 0x00 || b[1] != 0x00 || b[2] != 0x01 || b[3] != 0xB3)
        return false;
    if (b.size() < kHeaderBytes)
        return false;
    Clear();
    // Two 12-bit numbers share the middle byte: 2D 02 40 gives 45 * 16 + 0 = 720 by 2 * 256 + 64 =
    // 576.
    m_nWidth = b[4] * 16 + (b[5] >> 4);
    m_nHeight = (b[5] & 0x0F) * 256 + b[6];

    m_nAspectRatioCode = static_cast<std::uint8_t>(b[7] >> 4);
    switch (m_nAspectRatioCode) {
    case 0:
    case 15:
        return false;
    case 2:
        m_dAspectRatio = 0.75;
        break;
    case 3:
        m_dAspectRatio = 0.5625;
        break;
    case 4:
        m_dAspectRatio = 1.0 / 2.21;
        break;
    default:
        m_dAspectRatio = 1.0;
        break;
    }

    static constexpr float kFrameRates[] = {0.0f, 23.976f, 24.0f, 25.0f, 29.97f, 30.0f, 50.0f, 59.94f, 60.0f};
    m_nFrameRateCode = static_cast<std::uint8_t>(b[7] & 0x0F);
    if (m_nFrameRateCode == 0 || m_nFrameRateCode > 8)
        return false;
    m_fFrameRate = kFrameRates[m_nFrameRateCode];
    // Code 3 is 25 frames per second, hence 400000 units.
    m_nFrameDuration = static_cast<std::uint32_t>(10'000'000.0f / m_fFrameRate);

    m_bValid = true;
    // Bytes 03 A9 80 give 937 * 4 + 2 = 3750, or 1,500,000 bits per second.
    m_nBitRateValue = (b[8] * 256u + b[9]) * 4u + (b[10] >> 6);
    m_nBitRate = m_nBitRateValue * 400u;
    return true;
}

void CMpegSeqHdr::Clear()
{
    m_bValid = false;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nBitRateValue = 0;
    m_nAspectRatioCode = 0;
    m_nFrameRateCode = 0;
    m_fFrameRate = 0.0f;
    m_nFrameDuration = 0;
    m_nBitRate = 0;
}
