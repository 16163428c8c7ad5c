#include "components/editengine/SmartCutBitstream.h"

#include "components/editengine/Bitstreams.h"

#include "contracts/SmartComponentsApi.h"

namespace editengine {

// Whether decoding can start at a packet. H.263 in AVI marks every picture as a key frame, so its
// picture header's coding type decides (0 intra, 1 inter, after the start code, the temporal
// reference and eight type bits).
bool startsDecoding(AVCodecID codec, const AVPacket *p)
{
    if (codec == AV_CODEC_ID_H263)
        return p->size > 4 && ((p->data[4] >> 1) & 1) == 0;
    return (p->flags & AV_PKT_FLAG_KEY) != 0;
}

// The coding type of an MPEG-4 Part 2 packet's first picture: 0 intra, 1 predicted, 2 bidirectional,
// 3 sprite; -1 when it holds none.
int vopType(const AVPacket *p)
{
    const std::uint8_t *vop = afterStartCode(p->data, p->size, 0xB6, 1);
    return vop ? vop[0] >> 6 : -1;
}

// Whether an MPEG-4 Part 2 packet holds a video object layer header before its first picture.
bool hasVolHeader(const AVPacket *p)
{
    for (int i = 0; i + 3 < p->size; ++i)
        if (p->data[i] == 0 && p->data[i + 1] == 0 && p->data[i + 2] == 1) {
            if (p->data[i + 3] == 0xB6)
                return false;
            if ((p->data[i + 3] & 0xF0) == 0x20)
                return true;
        }
    return false;
}

bool containsText(const std::uint8_t *data, int size, QByteArrayView text)
{
    return data && size > 0 && QByteArrayView(reinterpret_cast<const char *>(data), size).indexOf(text) >= 0;
}

VolOptions parseVol(const std::uint8_t *data, std::size_t size)
{
    VolOptions vol;
    vol.divx = containsText(data, static_cast<int>(size), "DivX");
    for (std::size_t i = 0; data && i + 4 < size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || (data[i + 3] & 0xF0) != 0x20)
            continue;
        platform::BitCursor bits(data + i + 4, size - i - 4);
        bits.read(1); // random accessible
        bits.read(8); // object type
        int verid = 1;
        if (bits.read(1)) {
            verid = static_cast<int>(bits.read(4));
            bits.read(3);
        }
        if (bits.read(4) == 15) // extended pixel aspect
            bits.read(16);
        if (bits.read(1)) { // control parameters
            bits.read(3);
            if (bits.read(1))
                bits.read(79); // buffer parameters
        }
        const std::uint32_t shape = bits.read(2);
        if (shape != 0) {
            vol.supported = false;
            return vol;
        }
        bits.read(1);
        vol.timeResolution = static_cast<int>(bits.read(16));
        bits.read(1);
        if (bits.read(1)) { // fixed rate
            int n = 1;
            while ((1 << n) < vol.timeResolution)
                ++n;
            bits.read(n);
        }
        bits.read(1 + 13 + 1 + 13 + 1); // size
        vol.interlaced = bits.read(1) != 0;
        bits.read(1); // overlapped blocks off
        if (bits.read(verid == 1 ? 1 : 2) != 0)
            vol.supported = false; // sprites and global motion
        if (bits.read(1))          // not 8 bits
            bits.read(8);
        vol.mpegQuant = bits.read(1) != 0;
        if (vol.mpegQuant && (bits.read(1) || bits.read(1)))
            vol.supported = false; // custom matrices
        if (verid != 1)
            vol.quarterPel = bits.read(1) != 0;
        // Complexity estimation in every picture header, data partitioning, new prediction,
        // reduced resolution and scalability: the encoder writes none of them.
        if (bits.read(1) == 0)
            vol.supported = false;
        bits.read(1); // resync markers
        if (bits.read(1))
            vol.supported = false;
        if (verid != 1 && (bits.read(1) || bits.read(1)))
            vol.supported = false;
        if (bits.read(1))
            vol.supported = false;
        vol.found = bits.ok() && vol.timeResolution > 0;
        return vol;
    }
    return vol;
}

// The coding options pictures encoded again must share with an MPEG-4 Part 2 stream: from its
// header block, else from the header before its key frame `key`. The encoder's error when it cannot
// match them.
HRESULT streamVol(const AVStream *st, const AVPacket *key, VolOptions &vol, QString &errorText)
{
    const VolOptions inBand = key ? parseVol(key->data, static_cast<std::size_t>(key->size)) : VolOptions{};
    vol = parseVol(st->codecpar->extradata, static_cast<std::size_t>(st->codecpar->extradata_size));
    if (!vol.found)
        vol = inBand;
    vol.divx = vol.divx || inBand.divx;
    if (!vol.supported) {
        errorText = QStringLiteral("The MPEG-4 stream uses options its pictures cannot be encoded with");
        return kNoEncoder;
    }
    return S_OK;
}

// Whether a WMV2 encoder codes its pictures with the options of the stream's header, which
// decoders apply to every picture: after the rate (5 + 11 bits), the motion, filter, transform,
// table and slice bits.
bool sameWmv2Options(const AVCodecParameters *stream, const AVCodecContext *encoder)
{
    if (stream->extradata_size < 4 || encoder->extradata_size < 4)
        return false;
    platform::BitCursor header(stream->extradata, 4);
    platform::BitCursor encoded(encoder->extradata, 4);
    header.read(16);
    encoded.read(16);
    return header.read(11) == encoded.read(11);
}

} // namespace editengine
