/*
 * Turns media types into the codec names, descriptions and codes listed for a stream. Audio and
 * subtitle subtypes are matched against fixed tables, while a video type is judged first by its
 * format block, then by its bitmap header and last by the four characters of its subtype. The
 * builders start from a record that already says "Unknown", so a type that matches nothing still
 * gives a usable descriptor. A caller that holds only a pin can take its first media type here and
 * pass it to the builder for that kind of stream.
 */
#include "StreamInfo.h"

#include "components/filters/FilterIds.h"
#include "media/MediaSubtypes.h"

#include <cstring>
#include <vector>

namespace {

// One codec can arrive under several subtypes, so a row holds a list of them and one set of texts
// for all. The texts are literals, which nobody frees.
struct AudioRow
{
    std::vector<GUID> subtypes;
    const char *codecName;
    const char *description;
    const char *codecCode;
};

// Listed in the Ogg row and tested again at the end of MakeAudioStreamInfo, which changes that
// row's texts for it.
const GUID kWaveOggMode1 = GUID::fromFourCC(0x676F);

// The table is built at the first call and shared afterwards; the language makes concurrent first
// callers wait for that one initialization.
const std::vector<AudioRow> &audioRows()
{
    static const std::vector<AudioRow> rows = {
        {{GUID::fromString("{8D2FD10B-5841-4A6B-8905-588FEC1ADED9}")}, "Vorbis2", "Vorbis2 Audio", "Vorbis2"},
        {{GUID::fromFourCC(0x2001), MEDIASUBTYPE_DTS}, "DTS", "Digital Theater System Audio", "0x2001_DTS"},
        {{GUID::fromFourCC(0x2000), MEDIASUBTYPE_DOLBY_AC3}, "AC3", "FAST Multimedia AG DVM (Dolby AC3)", "0x2000_AC3"},
        {{GUID::fromFourCC(0x0055)}, "MPEG1 L-3", "MPEG-1 Layer 3", "0x0055_MP3"},
        {{GUID::fromFourCC(0x0050), MEDIASUBTYPE_MPEG1Packet, MEDIASUBTYPE_MPEG1Payload, MEDIASUBTYPE_MPEG1Audio},
         "MPEG1", "MPEG-1 Audio", "0x0050_MPA"},
        {{GUID::fromFourCC(0x0001)}, "PCM", "Microsoft Pulse-Code modulation", "0x0001_PCM"},
        {{GUID::fromFourCC(0x0161)}, "WMAudio V7/8", "Windows Media Audio", "0x0161_WMA78"},
        {{GUID::fromFourCC(0x0162)}, "WMAudio V9", "Windows Media Audio", "0x0162_WMA9"},
        {{GUID::fromFourCC(0x000A)}, "WMSP1", "Windows Media Audio 9 Voice", "0x000a_WMSP1"},
        {{GUID::fromFourCC(0x0130)}, "ACELPnet", "ACELPnet", "0x0130_ACELPnet"},
        {{GUID::fromFourCC(0x0163)}, "WMAudio Lossless", "WMAudio lossless", "0x0163_WMALossless"},
        {{GUID::fromString("{D2855FA9-61A7-4DB0-B979-71F297C17A04}"),
          GUID::fromString("{CDDCA2D5-6D75-4F98-840E-737BEDD5C63B}"), kWaveOggMode1},
         "Ogg Audio", "Vorbis Ogg Audio", "OGG"},
        {{MEDIASUBTYPE_DVD_LPCM_AUDIO}, "LPCM", "Linear Pulse Code Modulated Audio", "LPCM"},
        {{GUID::fromFourCC(0x00FF), GUID::fromFourCC(0x1610)}, "AAC", "Advanced Audio Coding", "0x00ff_AAC"},
        {{GUID::fromFourCC(0x0002)}, "MS-ADPCM", "Microsoft Adaptive Delta Pulse Code Modulation", "0x0002_MSADPCM"},
        {{GUID::fromFourCC(0x0011)}, "Intel-ADPCM", "Intel Adaptive Delta Pulse Code Modulation", "0x0011_IADPCM"},
        {{GUID::fromFourCC("ASWF")}, "ADPCM(ShockWave)", "ShockWave Adaptive Delta Pulse Code Modulation", "ASWF"},
        {{GUID::fromFourCC("samr")}, "SAMR", "Adaptive Multi-Rate audio codec", "SAMR"},
        {{GUID::fromFourCC("NELL")}, "Nellymoser", "Nellymoser Asao Codec", "NELL"},
    };
    return rows;
}

struct SubtitleRow
{
    GUID subtype;
    const char *codecName;
    const char *description;
};

const SubtitleRow kSubtitleRows[] = {
    {GUID::fromString("{326444F7-686F-47FF-A4B2-C8C96307B4C2}"), "S_TEXT/ASS", "Advanced Sub Station Alpha"},
    {GUID::fromString("{370689E7-B226-4F67-978D-F10BC1A9C6AE}"), "S_TEXT/ASS2", "Advanced Sub Station Alpha 2"},
    {GUID::fromString("{3020560F-255A-4DDC-806E-6C5CC6DCD70A}"), "S_TEXT/SSA", "Advanced Sub Station Alpha"},
    {GUID::fromString("{87C0B230-03A8-4FDF-8010-B27A5848200D}"), "S_TEXT/UTF8", "UTF-8 Plain Text"},
    {GUID::fromString("{F7239E31-9599-4E43-8DD5-FBAF75CF37F1}"), "S_VOBSUB", "DVDs subtitle format"},
};

// Two 16-byte rectangles, two 4-byte rates and the 8-byte frame duration: 32 + 8 + 8 = 48.
constexpr std::size_t kVideoInfoHeaderSize = 48;   // VIDEOINFOHEADER before its bitmap header
constexpr std::size_t kVideoInfoHeader2Size = 72;  // VIDEOINFOHEADER2 before its bitmap header
constexpr std::uint32_t kMinMpeg2VideoBlock = 136; // MPEG2VIDEOINFO without a sequence header
constexpr std::uint32_t kMinMpeg1VideoBlock = 104; // MPEG1VIDEOINFO without a sequence header
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// The bitmap header the descriptor reads; all zero when the block has none or is too short.
BITMAPINFOHEADER descriptorBitmapHeader(const AM_MEDIA_TYPE &mt)
{
    BITMAPINFOHEADER header;
    // A zero biSize marks a missing header. MakeVideoStreamInfo needs that mark, because a zero
    // biCompression alone would read as BI_RGB.
    header.biSize = 0;
    header.biPlanes = 0;
    std::size_t offset = 0;
    // An MPEG-2 block begins with a VIDEOINFOHEADER2, so the two formats share an offset. Other
    // formats, MPEG-1 included, leave with the zero header.
    if (mt.formattype == FORMAT_VideoInfo)
        offset = kVideoInfoHeaderSize;
    else if (mt.formattype == FORMAT_VideoInfo2 ||
             (mt.formattype == FORMAT_MPEG2Video && mt.cbFormat >= kMinMpeg2VideoBlock))
        offset = kVideoInfoHeader2Size;
    else
        return header;
    // The range comes back empty when the block ends before offset plus header, for example below
    // 48 + 40 = 88 bytes for a VIDEOINFOHEADER; the zeros then stay. Copying avoids any demand on
    // the alignment of the block.
    const auto bytes = platform::graph::formatBytes(mt, offset, sizeof header);
    if (!bytes.empty())
        std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

// The subtype's first field as four characters, lowest byte first; high bytes widen as signed.
QString fourCCText(const GUID &subtype)
{
    QString text;
    // 0x31435641 gives "AVC1": 0x41 is A, 0x56 V, 0x43 C and 0x31 the digit 1. A byte such as 0xE9
    // is negative when signed and becomes U+FFE9. Zero bytes are kept, so the text has four
    // characters in every case.
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::int8_t>((subtype.data1 >> (8 * i)) & 0xFF);
        text.append(QChar(static_cast<char16_t>(static_cast<std::int16_t>(byte))));
    }
    return text;
}

} // namespace

tagVIDEOAUDIOINFO MakeAudioStreamInfo(const GUID &subtype)
{
    tagVIDEOAUDIOINFO info;
    // The record's own default code is empty, so it is set here for subtypes that no row matches.
    info.codecCode = QStringLiteral("Unknown");
    // The rows' subtypes are disjoint, so the first match is the only one.
    for (const AudioRow &row : audioRows()) {
        bool matches = false;
        for (const GUID &candidate : row.subtypes)
            matches = matches || candidate == subtype;
        if (!matches)
            continue;
        info.codecName = QString::fromLatin1(row.codecName);
        info.description = QString::fromLatin1(row.description);
        info.codecCode = QString::fromLatin1(row.codecCode);
        break;
    }
    // Must follow the loop, which has just filled in the Ogg row: the description becomes "Vorbis
    // Ogg Audio mode 1", and the codec name stays "Ogg Audio".
    if (subtype == kWaveOggMode1) {
        info.description += QStringLiteral(" mode 1");
        info.codecCode = QStringLiteral("0x676f_OGGm1");
    }
    return info;
}

// The order of the tests matters: a complete MPEG block names the codec before the bitmap header
// is looked at, and the four characters of the subtype are the last resort.
tagVIDEOAUDIOINFO MakeVideoStreamInfo(const AM_MEDIA_TYPE &mt)
{
    tagVIDEOAUDIOINFO info;
    info.codecCode = QStringLiteral("Unknown");
    const BITMAPINFOHEADER header = descriptorBitmapHeader(mt);

    if (mt.formattype == FORMAT_MPEG2Video && mt.cbFormat >= kMinMpeg2VideoBlock) {
        // The MPEG-2 format block also carries H.264, so the subtype decides. A subtype of neither
        // family goes on to the bitmap header test below.
        if (IsH264Subtype(mt.subtype)) {
            info.codecName = QStringLiteral("MPEG4 AVC");
            info.description = QStringLiteral("MPEG4 AVC Video");
            info.codecCode = QStringLiteral("AVC");
            // "AVC" remains for an H.264 subtype with none of these codes. "H264" and "h264" are
            // different values and keep their own spelling.
            for (const char *code : {"AVC1", "VSSH", "H264", "X264", "h264"}) {
                if (mt.subtype == GUID::fromFourCC(platform::makeFourCC(code[0], code[1], code[2], code[3])))
                    info.codecCode = QString::fromLatin1(code);
            }
            return info;
        }
        if (IsMpegSubtype(mt.subtype)) {
            info.codecName = QStringLiteral("MPEG2");
            info.description = QStringLiteral("MPEG2 Video");
            info.codecCode = IsMpeg2Subtype(mt.subtype) ? QStringLiteral("MPEG2") : QStringLiteral("MPEG1");
            return info;
        }
    } else if (mt.formattype == FORMAT_MPEGVideo && mt.cbFormat >= kMinMpeg1VideoBlock) {
        // The format block alone decides here; the subtype is not read.
        info.codecName = QStringLiteral("MPEG-1");
        info.description = QStringLiteral("MPEG-1 Video");
        info.codecCode = QStringLiteral("MPEG1");
        return info;
    }

    // Without the biSize test, a type with no readable header would count as uncompressed RGB;
    // instead it goes on to its four characters. The code stays "Unknown" on this path.
    if (header.biCompression == kBiBitfields || (header.biCompression == kBiRgb && header.biSize != 0)) {
        info.codecName = QStringLiteral("Uncompressed");
        info.description = QStringLiteral("Uncompressed Video with %1 bits per pixel").arg(unsigned{header.biBitCount});
        return info;
    }

    const QString fourCC = fourCCText(mt.subtype);
    // Set before the lookup, so that whatever the lookup leaves alone keeps the raw characters as
    // its name. The code keeps the subtype's own case, while the lookup gets upper case.
    info.codecName = fourCC;
    info.codecCode = fourCC;
    LookUpVideoFourCC(fourCC.toUpper(), info.codecName, info.description);
    return info;
}

// A subtype outside the table keeps the record's "Unknown" name and description.
tagVIDEOAUDIOINFO MakeSubtitleStreamInfo(const AM_MEDIA_TYPE &mt)
{
    tagVIDEOAUDIOINFO info;
    for (const SubtitleRow &row : kSubtitleRows) {
        if (row.subtype == mt.subtype) {
            info.codecName = QString::fromLatin1(row.codecName);
            info.description = QString::fromLatin1(row.description);
            break;
        }
    }
    return info;
}

std::unique_ptr<platform::graph::MediaType> GetPinFirstMediaType(platform::graph::IPin *pin)
{
    if (!pin)
        return nullptr;
    platform::ComPtr<platform::graph::IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.put())) || !types)
        return nullptr;
    AM_MEDIA_TYPE *first = nullptr;
    std::uint32_t fetched = 0;
    // Next can succeed with fewer types than asked for, so the count and the pointer are checked
    // as well; a type handed out in spite of a failed check is still freed.
    if (types->Next(1, &first, &fetched) != S_OK || fetched != 1 || !first) {
        if (first)
            DeleteMediaType(first);
        return nullptr;
    }
    // The enumerator's type belongs to the caller. It is freed only after the returned object has
    // been built from it.
    auto copy = std::make_unique<platform::graph::MediaType>(*first);
    DeleteMediaType(first);
    return copy;
}

QString GetVideoRendererName(const CLSID &clsid)
{
    if (clsid == filters::CLSID_VideoMixingRenderer)
        return QStringLiteral("VMR7");
    if (clsid == filters::CLSID_VideoMixingRenderer9)
        return QStringLiteral("VMR9");
    if (clsid == filters::CLSID_EnhancedVideoRenderer)
        return QStringLiteral("EVR");
    return {};
}
