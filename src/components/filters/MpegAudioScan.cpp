/*
 * Reads one block near the start of a stream and works out the parameters and bit-rate behaviour
 * of its MPEG audio. scanMpegAudio skips an ID3v2 tag, then tries each byte position until
 * parseHeader accepts a header that a matching second frame confirms. That first frame fills the
 * summary. Whether the rate varies comes from a tag inside the frame or, failing that, from
 * walking the following frames by their computed lengths.
 */
#include "MpegAudioScan.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace filters {

namespace {

constexpr std::size_t kScanBytes = 512 * 1024;
constexpr int kScanFrames = 300;

struct Frame
{
    int version = 0;
    int layer = 0;
    int bitRateKbps = 0;
    int sampleRate = 0;
    int channelMode = 0;
    std::size_t length = 0;
};

// The row is chosen from version and layer, the column is the header's four-bit rate index.
// parseHeader rejects columns 0 and 15, so their zeros are not used as rates.
constexpr int kBitRates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}, // MPEG-1 layer 1
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},    // MPEG-1 layer 2
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},     // MPEG-1 layer 3
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},    // MPEG-2 layer 1
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},         // MPEG-2 layers 2, 3
};
constexpr int kSampleRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};

// The caller guarantees four readable bytes at h. A false result can leave f partly filled.
bool parseHeader(const std::uint8_t *h, Frame &f)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return false;
    const int versionBits = (h[1] >> 3) & 3;
    const int layerBits = (h[1] >> 1) & 3;
    const int rateIndex = h[2] >> 4;
    const int srIndex = (h[2] >> 2) & 3;
    if (versionBits == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || srIndex == 3)
        return false;
    f.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    f.layer = 4 - layerBits;
    const int table = f.version == 1 ? f.layer - 1 : (f.layer == 1 ? 3 : 4);
    f.bitRateKbps = kBitRates[table][rateIndex];
    f.sampleRate = kSampleRates[f.version == 1 ? 0 : f.version == 2 ? 1 : 2][srIndex];
    f.channelMode = h[3] >> 6;
    const int padding = (h[2] >> 1) & 1;
    // Layer 3 of MPEG-1 at 128 kbps and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes, 418 with
    // padding. Layer 1 counts in four-byte slots, hence the final multiplication.
    const long bits = static_cast<long>(f.bitRateKbps) * 1000;
    if (f.layer == 1)
        f.length = static_cast<std::size_t>((12 * bits / f.sampleRate + padding) * 4);
    else if (f.layer == 3 && f.version != 1)
        f.length = static_cast<std::size_t>(72 * bits / f.sampleRate + padding);
    else
        f.length = static_cast<std::size_t>(144 * bits / f.sampleRate + padding);
    return f.length >= 4;
}

// Bit rate and channel mode are left out because they may change between frames of one stream.
bool sameStream(const Frame &a, const Frame &b)
{
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

} // namespace

bool scanMpegAudio(ByteStream &bytes, MpegAudioSummary &summary)
{
    std::uint8_t tag[10] = {};
    std::size_t got = 0;
    std::int64_t start = 0;
    if (SUCCEEDED(bytes.read(0, tag, sizeof tag, got)) && got == sizeof tag && std::memcmp(tag, "ID3", 3) == 0) {
        // The tag size holds seven bits per byte: 00 00 02 01 means 2 * 128 + 1 = 257, so audio
        // starts at 267, or 277 with a footer.
        const std::int64_t size = (std::int64_t(tag[6] & 0x7F) << 21) | (std::int64_t(tag[7] & 0x7F) << 14) |
                                  (std::int64_t(tag[8] & 0x7F) << 7) | std::int64_t(tag[9] & 0x7F);
        start = 10 + size + ((tag[5] & 0x10) ? 10 : 0);
    }
    std::vector<std::uint8_t> buffer(kScanBytes);
    if (FAILED(bytes.read(start, buffer.data(), buffer.size(), got)))
        return false;
    buffer.resize(got);

    // The first frame is one that a second frame of the same stream follows.
    std::size_t pos = 0;
    Frame first;
    for (; pos + 4 <= buffer.size(); ++pos) {
        Frame next;
        // A candidate whose successor would lie beyond the buffer is accepted unconfirmed, which
        // lets a very short file pass.
        if (parseHeader(&buffer[pos], first) &&
            (pos + first.length + 4 > buffer.size() ||
             (parseHeader(&buffer[pos + first.length], next) && sameStream(first, next))))
            break;
    }
    if (pos + 4 > buffer.size())
        return false;
    summary.sampleRate = first.sampleRate;
    summary.bitRateKbps = first.bitRateKbps;
    summary.layer = first.layer;
    summary.version = first.version;
    summary.channelMode = first.channelMode;

    // A Xing/Info header sits after the side information of the first frame, VBRI at byte 36.
    const bool mono = first.channelMode == 3;
    const std::size_t sideInfo = first.version == 1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    auto tagAt = [&](std::size_t offset, const char *text) {
        return pos + offset + 4 <= buffer.size() && std::memcmp(&buffer[pos + offset], text, 4) == 0;
    };
    if (first.layer == 3) {
        if (tagAt(4 + sideInfo, "Xing") || tagAt(36, "VBRI")) {
            summary.variableBitRate = true;
            return true;
        }
        if (tagAt(4 + sideInfo, "Info"))
            return true;
    }
    // Without a tag, one differing bit rate settles the question; lost sync, the buffer's end or
    // the frame limit leaves the rate constant.
    int frames = 0;
    while (pos + 4 <= buffer.size() && frames < kScanFrames) {
        Frame f;
        if (!parseHeader(&buffer[pos], f) || !sameStream(f, first))
            break;
        if (f.bitRateKbps != first.bitRateKbps) {
            summary.variableBitRate = true;
            break;
        }
        pos += f.length;
        ++frames;
    }
    return true;
}

} // namespace filters
