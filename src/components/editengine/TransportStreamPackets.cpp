/*
 * Decodes the bit fields of packet, PES and audio frame headers, and joins a table section that
 * spans several packets. The header decoders keep no state and report through their arguments and
 * return value. audioFrameBytes runs audioFrameSamples first and relies on its checks, so a caller
 * can walk a payload frame by frame until it returns 0. firstSection copies what it needs out of
 * the file's window, because the next read may replace it.
 */
#include "components/editengine/TransportStreamPackets.h"

namespace editengine {

// Both outputs stay untouched on false. The times are the raw 33-bit values, not unwrapped.
bool pesTimes(const std::uint8_t *p, std::int64_t &pts, std::int64_t &dts)
{
    const std::uint8_t *pes = p + payloadOffset(p);
    // Without a payload, `pes` is the packet's end, so the bound must be tested before any byte is
    // read. The 14 bytes are the 9 fixed ones and the 5 of the first time.
    if (pes + 14 > p + kPacketSize || pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || !(pes[7] & 0x80))
        return false;
    const auto time = [](const std::uint8_t *t) {
        // The masks and last shift drop the marker bits between the 3, 15 and 15 bits of time.
        // Bytes 21 00 05 BF 21 (hex) give 65536 + 24448 + 16 = 90000, one second.
        return (static_cast<std::int64_t>(t[0] & 0x0e) << 29) | (t[1] << 22) | ((t[2] & 0xfe) << 14) | (t[3] << 7) |
               (t[4] >> 1);
    };
    pts = time(pes + 9);
    // A decode time absent or cut off by the packet's end falls back to the presentation time.
    dts = (pes[7] & 0x40) && pes + 19 <= p + kPacketSize ? time(pes + 14) : pts;
    return true;
}

bool audioFrameSamples(AVCodecID codec, const std::uint8_t *d, int n, int &samples, int &rate)
{
    switch (codec) {
    case AV_CODEC_ID_AAC: {
        static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                    22050, 16000, 12000, 11025, 8000,  7350};
        // The mask skips the version and CRC-present bits; an index from 13 up would read past the
        // table.
        if (n < 7 || d[0] != 0xFF || (d[1] & 0xF6) != 0xF0 || ((d[2] >> 2) & 0x0F) >= 13)
            return false; // not ADTS
        rate = rates[(d[2] >> 2) & 0x0F];
        samples = 1024 * ((d[6] & 0x03) + 1);
        return true;
    }
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3: {
        static const int rates[] = {44100, 48000, 32000};
        if (n < 4 || d[0] != 0xFF || (d[1] & 0xE0) != 0xE0)
            return false;
        const int version = (d[1] >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
        const int layer = (d[1] >> 1) & 3;   // 3 layer I, 2 layer II, 1 layer III
        const int index = (d[2] >> 2) & 3;
        if (version == 1 || layer == 0 || index == 3)
            return false;
        // 44100 becomes 22050 for MPEG-2 and 11025 for MPEG-2.5.
        rate = rates[index] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
        samples = layer == 3 ? 384 : (layer == 1 && version != 3) ? 576 : 1152;
        return true;
    }
    case AV_CODEC_ID_AC3: {
        static const int rates[] = {48000, 44100, 32000};
        // Stream ids above 10 are E-AC-3, whose header is laid out differently.
        if (n < 6 || d[0] != 0x0B || d[1] != 0x77 || (d[5] >> 3) > 10 || (d[4] >> 6) == 3)
            return false;
        rate = rates[d[4] >> 6];
        samples = 1536;
        return true;
    }
    default:
        return false;
    }
}

int audioFrameBytes(AVCodecID codec, const std::uint8_t *d, int n)
{
    int samples = 0, rate = 0;
    // Passing this also ensures the bytes read below exist, `rate` isn't zero and the table
    // indices are in range.
    if (!audioFrameSamples(codec, d, n, samples, rate))
        return 0;
    switch (codec) {
    case AV_CODEC_ID_AAC:
        return ((d[3] & 0x03) << 11) | (d[4] << 3) | (d[5] >> 5);
    case AV_CODEC_ID_MP1:
    case AV_CODEC_ID_MP2:
    case AV_CODEC_ID_MP3: {
        // kbit/s by version (MPEG-1, else) and layer (I, II, III), then the header's index.
        static const int rates[2][3][15] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                             {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                             {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                            {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                             {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                             {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
        const bool mpeg1 = ((d[1] >> 3) & 3) == 3;
        const int layer = 3 - ((d[1] >> 1) & 3); // 0: I, 1: II, 2: III
        const int index = d[2] >> 4;
        if (index == 0 || index == 15)
            return 0;
        const int bits = rates[mpeg1 ? 0 : 1][layer][index] * 1000;
        const int padding = (d[2] >> 1) & 1;
        if (layer == 0)
            return (12 * bits / rate + padding) * 4;
        // 128 kbit/s at 44100 Hz in MPEG-1 gives 417 bytes, 418 with padding.
        return (layer == 2 && !mpeg1 ? 72 : 144) * bits / rate + padding;
    }
    case AV_CODEC_ID_AC3: {
        // 16-bit words by bit rate (two codes each, the second with a padding word at 44.1 kHz)
        // and sample rate.
        static const int words[19][3] = {{64, 69, 96},       {80, 87, 120},      {96, 104, 144},    {112, 121, 168},
                                         {128, 139, 192},    {160, 174, 240},    {192, 208, 288},   {224, 243, 336},
                                         {256, 278, 384},    {320, 348, 480},    {384, 417, 576},   {448, 487, 672},
                                         {512, 557, 768},    {640, 696, 960},    {768, 835, 1152},  {896, 975, 1344},
                                         {1024, 1114, 1536}, {1152, 1253, 1728}, {1280, 1393, 1920}};
        const int code = d[4] & 0x3f;
        const int fs = d[4] >> 6;
        if (code >= 38)
            return 0;
        // Code 20 at 44.1 kHz gives 2 * 417 = 834 bytes, code 21 gives 836.
        return 2 * (words[code / 2][fs] + (fs == 1 ? (code & 1) : 0));
    }
    default:
        return 0;
    }
}

bool firstSection(PacketFile &file, std::int64_t from, int pid, Section &section)
{
    section = Section();
    for (std::int64_t at = from; at < from + kTableSearch; at += kPacketSize) {
        const std::uint8_t *p = file.at(at);
        if (!p)
            return false;
        if (pidOf(p) != pid || !hasPayload(p))
            continue;
        const int offset = payloadOffset(p);
        if (unitStart(p)) {
            // A new unit start drops a section still incomplete.
            section = Section();
            // The first payload byte counts the bytes to skip before the section starts.
            const int start = offset + 1 + (offset < kPacketSize ? p[offset] : 0);
            if (start >= kPacketSize)
                continue;
            section.bytes.assign(p + start, p + kPacketSize);
        } else if (!section.packets.empty()) {
            section.bytes.insert(section.bytes.end(), p + offset, p + kPacketSize);
        } else {
            continue;
        }
        section.packets.push_back(at);
        if (section.bytes.size() >= 3) {
            // The 12-bit length excludes the first three bytes: B0 0D (hex) means 16 in all. What
            // follows is cut off.
            const std::size_t length = 3 + (((section.bytes[1] & 0x0f) << 8) | section.bytes[2]);
            if (section.bytes.size() >= length) {
                section.bytes.resize(length);
                // Eight header bytes and a four-byte CRC are the least accepted; a shorter section
                // ends the search.
                return length >= 12;
            }
        }
    }
    return false;
}

} // namespace editengine
