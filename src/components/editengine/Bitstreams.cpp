/*
 * Answers questions about coded video and audio from their bytes, without decoding them: where
 * units begin, which of them are parameter sets, whether a packet opens a closed group or holds a
 * B picture, and what an AAC or H.264 configuration says. For H.264 and HEVC the stream's
 * extradata first decides how units are delimited, and the walk over a packet then relies on that.
 * The older MPEG codecs are searched for start codes instead. Nothing is kept between calls, and
 * lengths taken from the data are checked against what is left before they are used.
 */
#include "components/editengine/Bitstreams.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace editengine {

bool isNalCodec(AVCodecID codec)
{
    return codec == AV_CODEC_ID_H264 || codec == AV_CODEC_ID_HEVC;
}

// Finds the first 00 00 01 followed by the given code and returns the byte behind it, or null. At
// least `needed` bytes can be read from there, so callers index the result without further tests:
// with a size of 8 and 4 needed, just position 0 qualifies.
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
    // H.264 keeps the type in the low five bits, so 0x67 is 7; HEVC in the six bits below the top
    // one, so 0x40 is 32. The unit must have at least one byte.
    return codec == AV_CODEC_ID_HEVC ? (unit[0] >> 1) & 0x3F : unit[0] & 0x1F;
}

// Big-endian. The 64-bit result keeps a four-byte length with its top bit set positive, so
// comparing it with the bytes left works.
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
    // Takes one unit with its two-byte length and moves the position past it; false if either runs
    // over the end.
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
        // The low five bits of byte 5 count the sequence sets, which start at byte 6. After them
        // comes one byte with the count of picture sets. A unit that does not fit gives an empty
        // result, not a partial one.
        int at = 6;
        for (int n = data[5] & 0x1F; n > 0; --n)
            if (!take(at))
                return {};
        // A record that ends after its sequence sets is accepted as it is.
        if (at >= size)
            return units;
        for (int n = data[at++]; n > 0; --n)
            if (!take(at))
                return {};
        return units;
    }
    if (size < 23)
        return {};
    // The fixed part of an HEVC record takes 23 bytes, the last of them the number of arrays.
    int at = 23;
    for (int arrays = data[22]; arrays > 0; --arrays) {
        if (at + 3 > size)
            return {};
        // Each array opens with a type byte and a two-byte unit count, so the count is read one
        // byte in and the units start three bytes in.
        const int count = static_cast<int>(readBE(data + at + 1, 2));
        at += 3;
        for (int n = count; n > 0; --n)
            if (!take(at))
                return {};
    }
    return units;
}

// Exp-Golomb and fixed-width fields of an H.264 unit's payload, emulation-prevention bytes left out.
class UnitBits
{
public:
    UnitBits(const std::uint8_t *data, int size)
    {
        int zeros = 0;
        m_bytes.reserve(static_cast<std::size_t>(std::max(size, 0)));
        for (int i = 0; i < size; ++i) {
            // A 3 after two zeros was put in by the encoder and is dropped: 00 00 03 01 is read as
            // 00 00 01. The zero count restarts, so a second such sequence right behind is caught
            // as well.
            if (zeros >= 2 && data[i] == 3) {
                zeros = 0;
                continue;
            }
            zeros = data[i] == 0 ? zeros + 1 : 0;
            m_bytes.push_back(data[i]);
        }
    }
    // Reads from the top bit of each byte down. Past the end it returns 0 and sets a mark that is
    // never cleared, so a parser can read on and ask cutShort() once at the end.
    unsigned bits(int n)
    {
        unsigned v = 0;
        while (n-- > 0) {
            if (m_at >= m_bytes.size() * 8) {
                m_short = true;
                return 0;
            }
            v = (v << 1) | ((m_bytes[m_at >> 3] >> (7 - (m_at & 7))) & 1u);
            ++m_at;
        }
        return v;
    }
    bool flag() { return bits(1) != 0; }
    unsigned ue()
    {
        // Leading zeros tell how many bits follow the 1: for 00101 there are 2, giving (4 - 1) + 1
        // = 4. The limit of 31 keeps the shift within 32 bits, and the mark for short data ends
        // the loop where flag() would return false forever.
        int zeros = 0;
        while (!flag()) {
            if (m_short || ++zeros > 31) {
                m_short = true;
                return 0;
            }
        }
        return ((1u << zeros) - 1) + bits(zeros);
    }
    int se()
    {
        // Codes 1, 2, 3, 4 stand for 1, -1, 2, -2.
        const unsigned k = ue();
        return (k & 1) ? static_cast<int>((k + 1) / 2) : -static_cast<int>(k / 2);
    }
    bool cutShort() const { return m_short; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_at = 0;
    bool m_short = false;
};

void skipHrdParameters(UnitBits &r)
{
    // Nothing is kept here; the fields are read to bring the position to what follows them. The
    // count is stored less one, and the loop also stops on short data, so a damaged count does not
    // keep it running.
    const unsigned count = r.ue() + 1;
    r.bits(8); // bit_rate_scale, cpb_size_scale
    for (unsigned i = 0; i < count && !r.cutShort(); ++i) {
        r.ue();
        r.ue();
        r.flag();
    }
    r.bits(20); // four 5-bit lengths
}

} // namespace

NalPacking nalPackingOf(const AVCodecParameters *par)
{
    NalPacking packing;
    // A first byte of 1 is the version of a configuration record, which means units with length
    // prefixes. Data with start codes begins with 0 and keeps the default packing, as does
    // extradata too short to be a record.
    if (par->extradata_size < 7 || par->extradata[0] != 1)
        return packing;
    packing.annexB = false;
    // The low two bits hold the prefix size less one, so 3 means four bytes. They sit in byte 21
    // for HEVC and in byte 4 for H.264.
    if (par->codec_id == AV_CODEC_ID_HEVC)
        packing.lengthSize = par->extradata_size > 21 ? (par->extradata[21] & 3) + 1 : 4;
    else
        packing.lengthSize = (par->extradata[4] & 3) + 1;
    return packing;
}

bool forEachNal(const std::uint8_t *data, int size, NalPacking packing,
                const std::function<void(const std::uint8_t *, int)> &unit)
{
    // False means that a prefix or a unit runs past the end; the units before that point have
    // already been handed out. Units of length 0 are passed over.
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
    // Zeros before the next start code are cut off, since a unit does not end in a zero byte: in
    // 00 00 00 01 67 42 00 00 00 01 68 the first unit is 67 42. Bytes before the first start code
    // belong to no unit and are dropped.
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
    // The last unit has no start code after it and runs to the end of the data.
    endUnit(size);
    return true;
}

std::vector<QByteArray> parameterSets(const AVCodecParameters *par)
{
    if (!isNalCodec(par->codec_id) || par->extradata_size <= 0)
        return {};
    // A record's units are returned as they stand, whatever their type; extradata with start codes
    // is filtered. Either way the units come without prefix or start code.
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
    // The three HEVC types follow one another, so a range test covers them.
    return codec == AV_CODEC_ID_HEVC ? type >= NalType::HevcVps && type <= NalType::HevcPps
                                     : type == NalType::H264Sps || type == NalType::H264Pps;
}

bool startsClosedGroup(const AVPacket *packet, const AVCodecParameters *par)
{
    const AVCodecID codec = par->codec_id;
    if (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO) {
        // The group header begins with 25 bits of time code. The closed flag comes next, which is
        // the second bit of the fourth byte. Without a group header the answer is false.
        const std::uint8_t *gop = afterStartCode(packet->data, packet->size, 0xB8, 4);
        return gop && (gop[3] & 0x40);
    }
    if (codec == AV_CODEC_ID_MPEG4) {
        // Here the time code takes 18 bits, which puts the closed flag at the third bit of the
        // third byte.
        const std::uint8_t *gov = afterStartCode(packet->data, packet->size, 0xB3, 3);
        return gov && (gov[2] & 0x20);
    }
    if (!isNalCodec(codec))
        return false;
    // One IDR unit anywhere in the packet is enough. If the walk breaks off on a bad length, what
    // was found up to there counts.
    bool idr = false;
    forEachNal(packet->data, packet->size, nalPackingOf(par), [&](const std::uint8_t *unit, int) {
        const int type = nalType(codec, unit);
        if (codec == AV_CODEC_ID_HEVC ? type == NalType::HevcIdrWRadl || type == NalType::HevcIdrNLp
                                      : type == NalType::H264IdrSlice)
            idr = true;
    });
    return idr;
}

// 1 for a B picture, 0 for another kind, -1 if no picture header was found or the codec is not
// handled here, as with H.264 and HEVC, so the result must not be used as a plain bool.
int isBPicture(const AVPacket *packet, AVCodecID codec)
{
    if (codec == AV_CODEC_ID_MPEG1VIDEO || codec == AV_CODEC_ID_MPEG2VIDEO) {
        const std::uint8_t *picture = afterStartCode(packet->data, packet->size, 0x00, 2);
        // Ten bits of temporal reference come before the three bits of picture type, which puts
        // the type in bits 5 to 3 of the second byte; 3 is a B picture.
        return picture ? ((picture[1] >> 3) & 7) == 3 : -1;
    }
    if (codec == AV_CODEC_ID_MPEG4) {
        const std::uint8_t *vop = afterStartCode(packet->data, packet->size, 0xB6, 1);
        return vop ? (vop[0] >> 6) == 2 : -1;
    }
    return -1;
}

// Returns the ten-bit display position within the group: bytes 01 80 give 4 + 2 = 6. Without a
// picture header it returns -1 and leaves groupStart as it was.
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
    // Five bits of object type, four of frequency index and four of channels: bytes 12 10 give 2,
    // 4 and 2. The fields are filled in even when the result is false.
    config.objectType = asc[0] >> 3;
    config.frequencyIndex = ((asc[0] & 7) << 1) | (asc[1] >> 7);
    config.channelConfig = (asc[1] >> 3) & 0xF;
    // These limits are what an ADTS header can express: its profile field has two bits for the
    // type less one, and an index of 15 would mean a frequency spelled out in the configuration.
    return config.objectType >= 1 && config.objectType <= 4 && config.frequencyIndex < 13 &&
           config.channelConfig >= 1 && config.channelConfig <= 7;
}

int adtsHeaderSize(const std::uint8_t *data, int size)
{
    // The mask leaves out the MPEG version bit and the checksum bit, so both versions pass while
    // the layer bits must be 0. The last test admits just frames with a single data block.
    if (size < 7 || data[0] != 0xFF || (data[1] & 0xF6) != 0xF0 || (data[6] & 3) != 0)
        return 0;
    // A set bit means no checksum; otherwise two more bytes follow the seven.
    const int header = (data[1] & 1) ? 7 : 9;
    return size >= header ? header : 0;
}

void writeAdtsHeader(const AacConfig &config, int payload, std::uint8_t header[7])
{
    // The length includes the header and is spread over 13 bits, so a payload may have at most
    // 8184 bytes. For 1000 it is 1007: 0 in byte 3, 125 in byte 4 and 7 in the top bits of byte 5.
    // The configuration should have passed aacConfigOf, so that its values fit their fields.
    const int length = payload + 7;
    header[0] = 0xFF;
    header[1] = 0xF1; // MPEG-4, no checksum
    header[2] = static_cast<std::uint8_t>(((config.objectType - 1) << 6) | (config.frequencyIndex << 2) |
                                          (config.channelConfig >> 2));
    header[3] = static_cast<std::uint8_t>(((config.channelConfig & 3) << 6) | ((length >> 11) & 3));
    header[4] = static_cast<std::uint8_t>((length >> 3) & 0xFF);
    header[5] = static_cast<std::uint8_t>(((length & 7) << 5) | 0x1F);
    // With the low bits of the byte before, this sets the buffer fullness to all ones, the mark
    // for a variable rate; the two zero bits at the end mean one data block.
    header[6] = 0xFC;
}

bool readH264Sequence(const std::uint8_t *unit, int size, H264Sequence &out)
{
    if (size < 4)
        return false;
    // The unit's type byte is skipped. Each field must then be read in order, even if its value is
    // not wanted, because the place of the later ones depends on it.
    UnitBits r(unit + 1, size - 1);
    H264Sequence s;
    s.profileIdc = static_cast<int>(r.bits(8));
    s.constraintFlags = static_cast<int>(r.bits(8));
    s.levelIdc = static_cast<int>(r.bits(8));
    r.ue(); // seq_parameter_set_id
    // Just these profiles carry chroma format, bit depths and scaling lists; for others the
    // defaults of H264Sequence stay.
    static const int withChromaFormat[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    if (std::find(std::begin(withChromaFormat), std::end(withChromaFormat), s.profileIdc) !=
        std::end(withChromaFormat)) {
        // Capped so that a damaged value still fits an int while remaining above the valid range
        // of 0 to 3.
        s.chromaFormat = static_cast<int>(std::min(r.ue(), 4u));
        if (s.chromaFormat == 3)
            r.flag(); // separate_colour_plane_flag
        s.bitDepthLuma = static_cast<int>(std::min(r.ue(), 32u)) + 8;
        s.bitDepthChroma = static_cast<int>(std::min(r.ue(), 32u)) + 8;
        r.flag(); // qpprime_y_zero_transform_bypass_flag
        if (r.flag()) {
            // Twelve lists for 4:4:4, otherwise eight. The first six have 16 entries, the rest 64.
            for (int i = 0; i < (s.chromaFormat != 3 ? 8 : 12) && !r.cutShort(); ++i) {
                if (!r.flag())
                    continue;
                int last = 8, next = 8;
                for (int j = 0; j < (i < 6 ? 16 : 64) && !r.cutShort(); ++j) {
                    // Once next becomes 0 no further differences are coded for this list, so
                    // reading must stop while the loop runs out.
                    if (next != 0)
                        next = static_cast<int>((static_cast<long long>(last) + r.se() + 256) % 256);
                    last = next != 0 ? next : last;
                }
            }
        }
    }
    r.ue(); // log2_max_frame_num_minus4
    const unsigned pocType = r.ue();
    // Type 0 has one more field and type 1 a list of offsets; other types add nothing.
    if (pocType == 0) {
        r.ue();
    } else if (pocType == 1) {
        r.flag();
        r.se();
        r.se();
        const unsigned cycle = r.ue();
        for (unsigned i = 0; i < cycle && !r.cutShort(); ++i)
            r.se();
    }
    r.ue();   // max_num_ref_frames
    r.flag(); // gaps_in_frame_num_value_allowed_flag
    const unsigned widthMbs = r.ue() + 1;
    const unsigned heightMapUnits = r.ue() + 1;
    const bool frameMbsOnly = r.flag();
    if (!frameMbsOnly)
        r.flag(); // mb_adaptive_frame_field_flag
    r.flag();     // direct_8x8_inference_flag
    unsigned left = 0, right = 0, top = 0, bottom = 0;
    if (r.flag()) {
        left = r.ue();
        right = r.ue();
        top = r.ue();
        bottom = r.ue();
    }
    // Cropping is counted in chroma samples across and, for field coding, in pairs of rows. For
    // 1920x1080 progressive 4:2:0 there are 68 units of 16 rows, 1088 in all, and a bottom crop of
    // 4 takes off 4 * 2 = 8.
    const unsigned cropX = s.chromaFormat == 1 || s.chromaFormat == 2 ? 2 : 1;
    const unsigned cropY = (s.chromaFormat == 1 ? 2 : 1) * (frameMbsOnly ? 1 : 2);
    s.width = static_cast<int>(widthMbs * 16 - (left + right) * cropX);
    s.height = static_cast<int>(heightMapUnits * 16 * (frameMbsOnly ? 1 : 2) - (top + bottom) * cropY);
    s.vui = r.flag();
    if (s.vui) {
        s.aspectRatioPresent = r.flag();
        if (s.aspectRatioPresent) {
            s.aspectRatioIdc = static_cast<int>(r.bits(8));
            // 255 means that the ratio is not from the table but follows as two 16-bit numbers.
            if (s.aspectRatioIdc == 255) {
                s.sarWidth = static_cast<int>(r.bits(16));
                s.sarHeight = static_cast<int>(r.bits(16));
            }
        }
        if (r.flag())
            r.flag(); // overscan_appropriate_flag
        s.videoSignalTypePresent = r.flag();
        if (s.videoSignalTypePresent) {
            r.bits(4); // video_format, video_full_range_flag
            if (r.flag())
                r.bits(24); // colour description
        }
        s.chromaLocationPresent = r.flag();
        if (s.chromaLocationPresent) {
            s.chromaLocationTop = static_cast<int>(std::min(r.ue(), 255u));
            r.ue();
        }
        if (r.flag()) { // timing_info_present_flag
            r.bits(32);
            r.bits(32);
            r.flag();
        }
        const bool nalHrd = r.flag();
        if (nalHrd)
            skipHrdParameters(r);
        const bool vclHrd = r.flag();
        if (vclHrd)
            skipHrdParameters(r);
        // This flag is present once, if at least one of the two parameter blocks was.
        if (nalHrd || vclHrd)
            r.flag(); // low_delay_hrd_flag
        r.flag();     // pic_struct_present_flag
        s.bitstreamRestriction = r.flag();
        if (s.bitstreamRestriction) {
            r.flag(); // motion_vectors_over_pic_boundaries_flag
            r.ue();
            r.ue();
            r.ue();
            r.ue();
            s.maxNumReorderFrames = static_cast<int>(std::min(r.ue(), 255u));
            r.ue(); // max_dec_frame_buffering
        }
    }
    // Reads past the end gave zeros without stopping, so one check here covers the whole parse.
    // The caller's structure is left unchanged on failure.
    if (r.cutShort())
        return false;
    out = s;
    return true;
}

} // namespace editengine
