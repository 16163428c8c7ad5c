#include "components/editengine/Bitstreams.h"

namespace editengine {

bool isNalCodec(AVCodecID codec)
{
    return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC;
}

const std::uint8_t *afterStartCode(const std::uint8_t *data, int size, std::uint8_t code, int needed)
{
    for (int i = 0; i + 3 + needed < size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == code)
            return data + i + 4;
    return nullptr;
}

namespace {

int nalType(AVCodecID codec, const std::uint8_t *unit)
{
    return codec == AV_CODEC_ID_HEVC ? (unit[0] >> 1) & 0x3F : unit[0] & 0x1F;
}

std::int64_t readBE(const std::uint8_t *p, int bytes)
{
    std::int64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Reads the units of an H.264 or HEVC configuration record.
std::vector<QByteArray> recordUnits(AVCodecID codec, const std::uint8_t *data, int size)
{
    std::vector<QByteArray> units;
    auto take = [&](int &at) {
        if (at + 2 > size)
            return false;
        const int length = static_cast<int>(readBE(data + at, 2));
        at += 2;
        if (length > size - at)
            return false;
        units.emplace_back(reinterpret_cast<const char *>(data + at), length);
        at += length;
        return true;
    };
    if (codec == AV_CODEC_ID_H264) {
        if (size < 7)
            return {};
        int at = 6;
        for (int n = data[5] & 0x1F; n > 0; --n)
            if (!take(at))
                return {};
        if (at >= size)
            return units;
        for (int n = data[at++]; n > 0; --n)
            if (!take(at))
                return {};
        return units;
    }
    if (size < 23)
        return {};
    int at = 23;
    for (int arrays = data[22]; arrays > 0; --arrays) {
        if (at + 3 > size)
            return {};
        const int count = static_cast<int>(readBE(data + at + 1, 2));
        at += 3;
        for (int n = count; n > 0; --n)
            if (!take(at))
                return {};
    }
    return units;
}

} // namespace

NalPacking nalPackingOf(const AVCodecParameters *par)
{
    NalPacking packing;
    if (par->extradata_size < 7 || par->extradata[0] != 1)
        return packing;
    packing.annexB = false;
    if (par->codec_id == AV_CODEC_ID_HEVC)
        packing.lengthSize = par->extradata_size > 21 ? (par->extradata[21] & 3) + 1 : 4;
    else
        packing.lengthSize = (par->extradata[4] & 3) + 1;
    return packing;
}

bool forEachNal(const std::uint8_t *data, int size, NalPacking packing,
                const std::function<void(const std::uint8_t *, int)> &unit)
{
    if (!packing.annexB) {
        int at = 0;
        while (at < size) {
            if (packing.lengthSize > size - at)
                return false;
            const std::int64_t length = readBE(data + at, packing.lengthSize);
            at += packing.lengthSize;
            if (length > size - at)
                return false;
            if (length > 0)
                unit(data + at, static_cast<int>(length));
            at += static_cast<int>(length);
        }
        return true;
    }
    // Start codes: 00 00 01, any zero bytes before one belong to it.
    int start = -1;
    int i = 0;
    auto endUnit = [&](int end) {
        if (start < 0)
            return;
        while (end > start && data[end - 1] == 0)
            --end;
        if (end > start)
            unit(data + start, end - start);
    };
    while (i + 2 < size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            endUnit(i);
            i += 3;
            start = i;
            continue;
        }
        ++i;
    }
    endUnit(size);
    return true;
}

std::vector<QByteArray> parameterSets(const AVCodecParameters *par)
{
    if (!isNalCodec(par->codec_id) || par->extradata_size <= 0)
        return {};
    if (!nalPackingOf(par).annexB)
        return recordUnits(par->codec_id, par->extradata, par->extradata_size);
    std::vector<QByteArray> units;
    forEachNal(par->extradata, par->extradata_size, NalPacking{}, [&](const std::uint8_t *p, int n) {
        if (isParameterSet(par->codec_id, p, n))
            units.emplace_back(reinterpret_cast<const char *>(p), n);
    });
    return units;
}

bool isParameterSet(AVCodecID codec, const std::uint8_t *unit, int size)
{
    if (size < 1)
        return false;
    const int type = nalType(codec, unit);
    return codec == AV_CODEC_ID_HEVC ? type >= NalType::HevcVps && type <= NalType::HevcPps
                                     : type == NalType::H264Sps || type == NalType::H264Pps;
}

bool startsClosedGroup(const AVPacket *packet, const AVCodecParameters *par)
{
    const AVCodecID codec = par->codec_id;
    if (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO) {
        const std::uint8_t *gop = afterStartCode(packet->data, packet->size, 0xB8, 4);
        return gop && (gop[3] & 0x40);
    }
    if (codec == AV_CODEC_ID_MPEG4) {
        const std::uint8_t *gov = afterStartCode(packet->data, packet->size, 0xB3, 3);
        return gov && (gov[2] & 0x20);
    }
    if (!isNalCodec(codec))
        return false;
    bool idr = false;
    forEachNal(packet->data, packet->size, nalPackingOf(par), [&](const std::uint8_t *unit, int) {
        const int type = nalType(codec, unit);
        if (codec == AV_CODEC_ID_HEVC ? type == NalType::HevcIdrWRadl || type == NalType::HevcIdrNLp
                                      : type == NalType::H264IdrSlice)
            idr = true;
    });
    return idr;
}

int isBPicture(const AVPacket *packet, AVCodecID codec)
{
    if (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO) {
        const std::uint8_t *picture = afterStartCode(packet->data, packet->size, 0x00, 2);
        return picture ? ((picture[1] >> 3) & 7) == 3 : -1;
    }
    if (codec == AV_CODEC_ID_MPEG4) {
        const std::uint8_t *vop = afterStartCode(packet->data, packet->size, 0xB6, 1);
        return vop ? (vop[0] >> 6) == 2 : -1;
    }
    return -1;
}

int temporalReference(const AVPacket *packet, bool &groupStart)
{
    const std::uint8_t *picture = afterStartCode(packet->data, packet->size, 0x00, 2);
    if (!picture)
        return -1;
    const std::uint8_t *group = afterStartCode(packet->data, packet->size, 0xB8, 0);
    groupStart = group && group < picture;
    return (picture[0] << 2) | (picture[1] >> 6);
}

bool aacConfigOf(const AVCodecParameters *par, AacConfig &config)
{
    if (par->extradata_size < 2)
        return false;
    const std::uint8_t *asc = par->extradata;
    config.objectType = asc[0] >> 3;
    config.frequencyIndex = ((asc[0] & 7) << 1) | (asc[1] >> 7);
    config.channelConfig = (asc[1] >> 3) & 0xF;
    return config.objectType >= 1 && config.objectType <= 4 && config.frequencyIndex < 13 &&
           config.channelConfig >= 1 && config.channelConfig <= 7;
}

int adtsHeaderSize(const std::uint8_t *data, int size)
{
    if (size < 7 || data[0] != 0xFF || (data[1] & 0xF6) != 0xF0 || (data[6] & 3) != 0)
        return 0;
    const int header = (data[1] & 1) ? 7 : 9;
    return size >= header ? header : 0;
}

void writeAdtsHeader(const AacConfig &config, int payload, std::uint8_t header[7])
{
    const int length = payload + 7;
    header[0] = 0xFF;
    header[1] = 0xF1; // MPEG-4, no checksum
    header[2] = static_cast<std::uint8_t>(((config.objectType - 1) << 6) | (config.frequencyIndex << 2) |
                                          (config.channelConfig >> 2));
    header[3] = static_cast<std::uint8_t>(((config.channelConfig & 3) << 6) | ((length >> 11) & 3));
    header[4] = static_cast<std::uint8_t>((length >> 3) & 0xFF);
    header[5] = static_cast<std::uint8_t>(((length & 7) << 5) | 0x1F);
    header[6] = 0xFC;
}

} // namespace editengine
