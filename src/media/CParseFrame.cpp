/*
 * Searches a buffer byte by byte for an MPEG audio frame header and derives the frame's length and
 * duration from its bit fields. FindFrame loads four bytes into m_header, and IsValidHeader and
 * GetSamplesPerFrame work on that value. Validation has to precede the table lookups, because
 * reserved layer and sample-rate codes would index past the tables.
 */
#include "CParseFrame.h"

namespace {

// Header fields.
std::uint32_t versionBits(std::uint32_t h)
{
    return (h >> 19) & 3u; // 0 MPEG-2.5, 1 reserved, 2 MPEG-2, 3 MPEG-1
}
std::uint32_t layerBits(std::uint32_t h)
{
    return (h >> 17) & 3u; // 1 Layer III, 2 Layer II, 3 Layer I
}
std::uint32_t bitRateIndex(std::uint32_t h)
{
    return (h >> 12) & 15u;
}
std::uint32_t sampleRateIndex(std::uint32_t h)
{
    return (h >> 10) & 3u;
}

constexpr std::uint32_t kLayer1 = 3;
constexpr std::uint32_t kMpeg1 = 3;

// kbit/s by bit rate index.
constexpr std::int32_t kBitRatesV1[3][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}, // Layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},    // Layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},     // Layer III
};
constexpr std::int32_t kBitRatesV2[2][16] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}, // Layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},      // Layers II and III
};

std::int32_t bitRateKbps(std::uint32_t h)
{
    const std::uint32_t layer = layerBits(h);
    const std::uint32_t index = bitRateIndex(h);
    // Layer codes count down from 3 for Layer I, so 3 - layer picks the row. Code 0 would give row
    // 3, which does not exist.
    if (versionBits(h) == kMpeg1)
        return kBitRatesV1[3 - layer][index];
    return kBitRatesV2[layer == kLayer1 ? 0 : 1][index];
}

std::int32_t sampleRateHz(std::uint32_t h)
{
    constexpr std::int32_t kMpeg1Rates[3] = {44100, 48000, 32000};
    const std::uint32_t index = sampleRateIndex(h);
    switch (versionBits(h)) {
    case 3:
        return kMpeg1Rates[index];
    case 2:
        return kMpeg1Rates[index] / 2;
    default:
        return kMpeg1Rates[index] / 4;
    }
}

} // namespace

bool CParseFrame::IsValidHeader() const
{
    const std::uint32_t h = m_header;
    // The first comparison holds only if the top 11 bits, the sync pattern, are all set. The
    // others reject reserved codes, and bit rate index 0, which names no rate to compute a length
    // from.
    return h > 0xFFDFFFFFu && versionBits(h) != 1 && layerBits(h) != 0 && bitRateIndex(h) != 0 &&
           bitRateIndex(h) != 15 && sampleRateIndex(h) != 3 && (h & 3u) != 2;
}

std::int32_t CParseFrame::GetSamplesPerFrame()
{
    const std::uint32_t version = versionBits(m_header);
    const std::uint32_t layer = layerBits(m_header);
    std::int32_t samples = 0;
    // Layer II has 1152 samples in every version, while Layer III drops to 576 outside MPEG-1.
    // Reserved codes give 0.
    if (version != 1 && layer != 0) {
        if (layer == kLayer1)
            samples = 384;
        else if (layer == 2 || version == kMpeg1)
            samples = 1152;
        else
            samples = 576;
    }
    m_samplesPerFrame = samples;
    return samples;
}

MpaFrameInfo &CParseFrame::FindFrame(MpaFrameInfo &result, const std::uint8_t *buffer, std::int32_t length,
                                     std::int32_t start, const MpaFrameInfo &reference)
{
    // Cleared before the reference is read, so the two must not be the same object.
    result = MpaFrameInfo{};
    if (!buffer || start < 0 || length < 4)
        return result;
    for (std::int32_t offset = start; offset <= length - 4; ++offset) {
        const std::uint8_t *p = buffer + offset;
        m_header = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
        if (!IsValidHeader())
            continue;
        // For FF FB 90 00 this gives 1152 samples, 128000 bit/s and 44100 Hz, so the frame length
        // is 1152 * 128000 / 44100 / 8 = 417 bytes without padding.
        const auto samples = static_cast<std::uint32_t>(GetSamplesPerFrame());
        const auto bitRate = static_cast<std::uint32_t>(bitRateKbps(m_header)) * 1000u;
        const auto sampleRate = static_cast<std::uint32_t>(sampleRateHz(m_header));
        const std::uint32_t padding = (m_header >> 9) & 1u;
        result.samplesPerFrame = static_cast<std::int32_t>(samples);
        result.channelMode = static_cast<std::int32_t>((m_header >> 6) & 3u);
        result.bitRate = static_cast<std::int32_t>(bitRate);
        result.sampleRate = static_cast<std::int32_t>(sampleRate);
        // Layer I frames are counted in four-byte slots, its padding is one slot.
        result.frameLength =
            static_cast<std::int32_t>(layerBits(m_header) == kLayer1 ? (12u * bitRate / sampleRate + padding) * 4u
                                                                     : samples * bitRate / sampleRate / 8u + padding);
        result.frameDuration = static_cast<double>(samples) * 10'000'000.0 / sampleRate;
        // A header with another sample rate is passed over, but its values stay in the result, so
        // only the offset tells whether a frame was found.
        if (reference.sampleRate == 0 || reference.sampleRate == result.sampleRate) {
            result.offset = offset;
            return result;
        }
    }
    return result;
}
