/*
 * Turns the subtype GUID and format block of a media type into classifications, display names,
 * file extensions and output type codes. Subtypes are compared as whole GUIDs, so FourCCs and wave
 * format tags are first turned into GUIDs by GUID::fromFourCC. Video names come mainly from the
 * format type and its header, audio and data names mainly from the subtype. For an extracted
 * stream the subtype gives an extension and that extension gives an output code, so the extension
 * strings on both sides must stay identical.
 */
#include "MediaSubtypes.h"

#include <initializer_list>

namespace {

const GUID kH264Subtype = GUID::fromString("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}");
const GUID kGpsBlueSonicF003 = GUID::fromString("{6BDCBD66-4AA0-43BB-8BAC-F5A4B4AD66A0}");
const GUID kGpsCambox = GUID::fromString("{D7A11792-F884-40EE-AF44-3F4ED74DB9FB}");
const GUID kGpsAmbarella = GUID::fromString("{EC7F533C-2087-4DFD-B4B7-51193BC1D9AE}");
const GUID kGpsCdr835 = GUID::fromString("{0428E11C-9E53-42D5-BF91-B570525FD426}");
const GUID kGpsCdr840 = GUID::fromString("{39CE05A2-E948-44FC-839B-5AF2F9300FC1}");
// The wave format tag goes in where a FourCC would, which gives the same GUID that isTag builds
// for 0x2001.
const GUID kWaveDts = GUID::fromFourCC(0x2001);
const GUID kWaveDolbyAc3 = GUID::fromFourCC(0x2000);
const GUID kOggAudioA = GUID::fromString("{D2855FA9-61A7-4DB0-B979-71F297C17A04}");
const GUID kOggAudioB = GUID::fromString("{CDDCA2D5-6D75-4F98-840E-737BEDD5C63B}");
const GUID kAc3Other = GUID::fromString("{EB27CEC4-163E-4CA3-8B74-8E25F91B517E}");

bool isOneOf(const GUID &g, std::initializer_list<GUID> set)
{
    for (const GUID &member : set) {
        if (member == g)
            return true;
    }
    return false;
}

// Compares whole GUIDs, not just the leading number: a subtype that carries the tag value but
// differs elsewhere does not match.
bool isTag(const GUID &subtype, std::initializer_list<std::uint32_t> tags)
{
    for (const std::uint32_t tag : tags) {
        if (subtype == GUID::fromFourCC(tag))
            return true;
    }
    return false;
}

// The four bytes of a FourCC, lowest first, up to the first zero byte.
QString fourCCText(std::uint32_t code)
{
    QString text;
    // The lowest byte is the first character: 0x34363248 holds 48 32 36 34 from the low end and
    // gives "H264". A code of 0 stops at once and gives an empty string.
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((code >> (8 * i)) & 0xFF);
        if (c == 0)
            break;
        text += QChar::fromLatin1(c);
    }
    return text;
}

// One row of the video name table. The FourCC must be in upper case, because the lookup compares
// exactly and its caller passes upper-cased text.
struct VideoSubtypeName
{
    const char *fourCC;
    const char *longName;
    const char *shortName; // null keeps the FourCC text
};

constexpr VideoSubtypeName kVideoNames[] = {
    {"DX50", "DivX 5.0 codec", nullptr},
    {"DIVX", "OpenDivX (DivX 4.0 and later)", nullptr},
    {"3IV2", "MPEG4-based codec 3ivx", nullptr},
    {"DIV3", "Low motion DivX MPEG-4", nullptr},
    {"DVSD", "Sony Digital Video Standard Definition", nullptr},
    {"WMV3", "Windows Media Video 9", "WMV9"},
    {"WMV1", "Windows Media Video 7", "WMV7"},
    {"WMV2", "Windows Media Video 8", "WMV8"},
    {"FLV1", "Sorenson Spark (Sorenson H.263)", "Sorenson Spark"},
    {"FLV4", "On2 TrueMotion VP6", "On2 VP6"},
    {"FSV1", "Flash Screen Video Codec", "Flash Screen Video"},
    {"XVID", "XviD MPEG-4", nullptr},
    {"CVID", "Cinepak video", nullptr},
    {"MSS2", "Windows Media Video 9 Screen", nullptr},
    {"MP42", "Microsoft MPEG-4 V2", nullptr},
    {"H263", "ITU H.263", nullptr},
    {"CRAM", "Microsoft Video 1", nullptr},
    {"MP4V", "MPEG-4 Visual", nullptr},
};

void setNames(QString &shortName, QString &longName, const char *s, const char *l)
{
    shortName = QString::fromLatin1(s);
    longName = QString::fromLatin1(l);
}

} // namespace

// Case matters here: "h264" and "H264" are different codes and so different GUIDs, which is why
// both are listed.
bool IsH264Subtype(const GUID &subtype)
{
    return isOneOf(subtype, {kH264Subtype, GUID::fromFourCC("h264"), GUID::fromFourCC("X264"), GUID::fromFourCC("H264"),
                             GUID::fromFourCC("VSSH"), GUID::fromFourCC("AVC1")});
}

// MPEG1Packet and MPEG1Payload also count as audio in DescribeAudioFormat, so a true result alone
// does not tell video from audio.
bool IsMpeg1Subtype(const GUID &subtype)
{
    return isOneOf(subtype, {MEDIASUBTYPE_MPEG1Payload, MEDIASUBTYPE_MPEG1System, MEDIASUBTYPE_MPEG1Packet});
}

bool IsMpeg2Subtype(const GUID &subtype)
{
    return isOneOf(subtype, {MEDIASUBTYPE_MPEG2_VIDEO, MEDIASUBTYPE_MPEG2_PROGRAM, MEDIASUBTYPE_MPEG2_TRANSPORT});
}

bool IsMpegSubtype(const GUID &subtype)
{
    return IsMpeg2Subtype(subtype) || IsMpeg1Subtype(subtype);
}

// These are the same six subtypes that DescribeDataFormat names "GPS"; a new device needs an entry
// in both places.
bool IsGpsDataSubtype(const GUID &subtype)
{
    return isOneOf(subtype,
                   {GUID::fromFourCC("XBLB"), kGpsBlueSonicF003, kGpsCambox, kGpsAmbarella, kGpsCdr835, kGpsCdr840});
}

bool IsVideoWiderThan1920(const AM_MEDIA_TYPE &mt)
{
    using namespace platform::graph;
    // The format type decides which structure to read, because bmiHeader lies at a different
    // offset in the two header versions.
    if (mt.formattype == FORMAT_VideoInfo) {
        VIDEOINFOHEADER vih;
        return readFormat(mt, vih) && vih.bmiHeader.biWidth > 1920;
    }
    // MPEG2VIDEOINFO begins with a VIDEOINFOHEADER2, so the same read serves both format types.
    if (mt.formattype == FORMAT_VideoInfo2 || mt.formattype == FORMAT_MPEG2Video) {
        VIDEOINFOHEADER2 vih;
        // The width is looked at only once readFormat has succeeded, since vih is not initialised
        // before. A width of exactly 1920 gives false, 1921 gives true.
        return readFormat(mt, vih) && vih.bmiHeader.biWidth > 1920;
    }
    return false;
}

bool LookUpVideoFourCC(const QString &upperFourCC, QString &shortName, QString &longName)
{
    for (const VideoSubtypeName &row : kVideoNames) {
        if (upperFourCC == QLatin1String(row.fourCC)) {
            longName = QString::fromLatin1(row.longName);
            // With a null short name the caller's text stays: "DX50" leaves shortName alone, while
            // "WMV3" replaces it with "WMV9".
            if (row.shortName)
                shortName = QString::fromLatin1(row.shortName);
            return true;
        }
    }
    return false;
}

void DescribeVideoFormat(const AM_MEDIA_TYPE &mt, QString &shortName, QString &longName)
{
    using namespace platform::graph;
    // Set first, so that each early return and unmatched case below leaves "Unknown" and "None"
    // behind.
    setNames(shortName, longName, "Unknown", "None");
    if (mt.formattype == FORMAT_VideoInfo || mt.formattype == FORMAT_VideoInfo2) {
        BITMAPINFOHEADER bmi;
        if (!readBitmapInfoHeader(mt, bmi))
            return;
        // BI_RGB is 0, the value a zero-filled header would also show, so it counts as
        // uncompressed only when biSize is set. An all-zero header goes on to the FourCC path and
        // ends with an empty short name and the long name "None".
        if (bmi.biCompression == BI_BITFIELDS || (bmi.biCompression == BI_RGB && bmi.biSize != 0)) {
            shortName = QStringLiteral("Uncompressed");
            longName = QStringLiteral("Uncompressed Video with %1 bits per pixel").arg(bmi.biBitCount);
            return;
        }
        // The FourCC text becomes the short name before the lookup, so an unlisted code is still
        // shown by its own letters, with "None" as the long name.
        shortName = fourCCText(bmi.biCompression);
        // Only the search key is upper-cased. A stream marked "xvid" finds the XVID row and gets
        // its long name, but keeps "xvid" as the short name; "wmv3" becomes "WMV9".
        LookUpVideoFourCC(shortName.toUpper(), shortName, longName);
        return;
    }
    // Only the size of the block is checked, as the name depends on the subtype alone. A shorter
    // block keeps the default names.
    if (mt.formattype == FORMAT_MPEG2Video && mt.cbFormat >= sizeof(MPEG2VIDEOINFO)) {
        // IsMpegSubtype also accepts the MPEG-1 subtypes, so one that arrives with this format
        // type is named "MPEG2". A subtype in neither group keeps the defaults.
        if (IsH264Subtype(mt.subtype))
            setNames(shortName, longName, "MPEG4 AVC", "MPEG4 AVC Video");
        else if (IsMpegSubtype(mt.subtype))
            setNames(shortName, longName, "MPEG2", "MPEG2 Video");
        return;
    }
    if (mt.formattype == FORMAT_MPEGVideo && mt.cbFormat >= sizeof(MPEG1VIDEOINFO))
        setNames(shortName, longName, "MPEG-1", "MPEG-1 Video");
}

// Goes by the subtype alone and never reads the format block. The first matching branch sets both
// names; as an example, tag 0x1610 fails the tests down to the {0xFF, 0x1610} pair and gives
// "AAC". The tag values do not overlap between branches, and a new one must keep it so or the
// earlier branch hides the later.
void DescribeAudioFormat(const AM_MEDIA_TYPE &mt, QString &shortName, QString &longName)
{
    const GUID &s = mt.subtype;
    if (s == MEDIASUBTYPE_Vorbis2)
        setNames(shortName, longName, "Vorbis2", "Vorbis2 Audio");
    else if (isOneOf(s, {kWaveDts, MEDIASUBTYPE_DTS}))
        setNames(shortName, longName, "DTS", "Digital Theater System Audio");
    else if (isOneOf(s, {kWaveDolbyAc3, MEDIASUBTYPE_DOLBY_AC3}))
        setNames(shortName, longName, "AC3", "FAST Multimedia AG DVM (Dolby AC3)");
    else if (isTag(s, {0x55}))
        setNames(shortName, longName, "MPEG1 L-3", "MPEG-1 Layer 3");
    else if (isTag(s, {0x50}) ||
             isOneOf(s, {MEDIASUBTYPE_MPEG1Packet, MEDIASUBTYPE_MPEG1Payload, MEDIASUBTYPE_MPEG1Audio}))
        setNames(shortName, longName, "MPEG1", "MPEG-1 Audio");
    else if (isTag(s, {1}))
        setNames(shortName, longName, "PCM", "Microsoft PCM Format");
    else if (isTag(s, {0x161}))
        setNames(shortName, longName, "WMAudio V2", "Windows Media Audio");
    else if (isTag(s, {0x162}))
        setNames(shortName, longName, "WMAudio V9", "Windows Media Audio");
    else if (isTag(s, {0x0A}))
        setNames(shortName, longName, "WMSP1", "Windows Media Audio 9 Voice");
    else if (isTag(s, {0x130}))
        setNames(shortName, longName, "ACELPnet", "ACELPnet");
    else if (isTag(s, {0x163}))
        setNames(shortName, longName, "WMAudio Lossless", "WMAudio lossless");
    else if (isOneOf(s, {kOggAudioA, kOggAudioB}))
        setNames(shortName, longName, "Ogg Audio", "Vorbis Ogg Audio");
    else if (isTag(s, {0x676F}))
        setNames(shortName, longName, "Ogg Audio", "Vorbis Ogg Audio mode 1");
    else if (s == MEDIASUBTYPE_DVD_LPCM_AUDIO)
        setNames(shortName, longName, "LPCM", "Linear Pulse Code Modulated Audio");
    else if (isTag(s, {0xFF, 0x1610}))
        setNames(shortName, longName, "AAC", "Advanced Audio Coding");
    else if (isTag(s, {2}))
        setNames(shortName, longName, "MS-ADPCM", "Microsoft Adaptive Delta Pulse Code Modulation");
    else if (isTag(s, {0x11}))
        setNames(shortName, longName, "Intel-ADPCM", "Intel Adaptive Delta Pulse Code Modulation");
    else if (s == GUID::fromFourCC("ASWF"))
        setNames(shortName, longName, "ADPCM(ShockWave)", "ShockWave Adaptive Delta Pulse Code Modulation");
    else if (s == GUID::fromFourCC("samr"))
        setNames(shortName, longName, "SAMR", "Adaptive Multi-Rate audio codec");
    else if (s == GUID::fromFourCC("NELL"))
        setNames(shortName, longName, "Nellymoser", "Nellymoser Asao Codec");
    else
        setNames(shortName, longName, "Unknown", "None");
}

// Goes by the subtype except for PGS, which comes with a null subtype and is known only by its
// format type. A null subtype with another format type falls through to "Unknown".
void DescribeDataFormat(const AM_MEDIA_TYPE &mt, QString &shortName, QString &longName)
{
    const GUID &s = mt.subtype;
    if (s == MEDIASUBTYPE_UTF8)
        setNames(shortName, longName, "UTF8", "UTF-8 Plain Text");
    else if (s == MEDIASUBTYPE_SSA)
        setNames(shortName, longName, "SSA", "Advanced Sub Station Alpha");
    else if (s == MEDIASUBTYPE_ASS)
        setNames(shortName, longName, "ASS", "Advanced Sub Station Alpha");
    else if (s == MEDIASUBTYPE_ASS2)
        setNames(shortName, longName, "ASS2", "Advanced Sub Station Alpha 2");
    else if (s == MEDIASUBTYPE_USF)
        setNames(shortName, longName, "USF", "UTF-8 Plain Text");
    else if (s == MEDIASUBTYPE_VOBSUB)
        setNames(shortName, longName, "VOBSUB", "DVDs subtitle format");
    else if (s.isNull() && mt.formattype == FORMAT_SubtitleInfo)
        setNames(shortName, longName, "PGS", "Presentation Grapic Stream Subtitle");
    else if (s == GUID::fromFourCC("XBLB"))
        setNames(shortName, longName, "GPS", "BlueSonic Extra Data");
    else if (s == kGpsBlueSonicF003)
        setNames(shortName, longName, "GPS", "BlueSonicF003 GPS Data");
    else if (s == kGpsCambox)
        setNames(shortName, longName, "GPS", "CAMBOX GPS Data");
    else if (s == kGpsAmbarella)
        setNames(shortName, longName, "GPS", "Ambarella GPS Data");
    else if (s == kGpsCdr835)
        setNames(shortName, longName, "GPS", "CDR835 GPS Data");
    else if (s == kGpsCdr840)
        setNames(shortName, longName, "GPS", "CDR840 GPS Data");
    else
        setNames(shortName, longName, "Unknown", "None");
}

QString AudioExtensionForSubtype(const GUID &subtype)
{
    const GUID &s = subtype;
    // A null subtype yields an empty string; without this test it would run through to the ".wav"
    // default.
    if (s.isNull())
        return {};
    if (s == MEDIASUBTYPE_DTS)
        return QStringLiteral(".dts");
    if (isOneOf(s, {kWaveDolbyAc3, MEDIASUBTYPE_DOLBY_AC3, kAc3Other}))
        return QStringLiteral(".ac3");
    // The same pair of tags that DescribeAudioFormat names "AAC".
    if (isTag(s, {0xFF, 0x1610}))
        return QStringLiteral(".aac");
    if (isTag(s, {0x55}))
        return QStringLiteral(".mp3");
    if (isTag(s, {0x50}) || isOneOf(s, {MEDIASUBTYPE_MPEG1Packet, MEDIASUBTYPE_MPEG1Payload, MEDIASUBTYPE_MPEG1Audio}))
        return QStringLiteral(".mp1");
    // Four tags share one extension although DescribeAudioFormat gives each its own short name.
    if (isTag(s, {0x161, 0x162, 0x0A, 0x163}))
        return QStringLiteral(".wma");
    // Vorbis in its several subtypes goes into a WebM file, which OutputTypeFromAudioExtension
    // then maps to 11.
    if (isOneOf(s, {kOggAudioA, kOggAudioB, MEDIASUBTYPE_Vorbis2}) || isTag(s, {0x676F}))
        return QStringLiteral(".webm");
    // The fallback for whatever is not matched above, PCM (tag 1) and the ADPCM tags 2 and 0x11
    // among them.
    return QStringLiteral(".wav");
}

QString DataExtensionForSubtype(const GUID &subtype)
{
    if (subtype.isNull())
        return QStringLiteral(".txt");
    if (isOneOf(subtype, {kGpsCambox, kGpsAmbarella, kGpsCdr835}))
        return QStringLiteral(".gps");
    // The three script subtypes share ".ass", so the difference between SSA, ASS and ASS2 does not
    // survive in the extension.
    if (isOneOf(subtype, {MEDIASUBTYPE_SSA, MEDIASUBTYPE_ASS, MEDIASUBTYPE_ASS2}))
        return QStringLiteral(".ass");
    if (subtype == MEDIASUBTYPE_UTF8)
        return QStringLiteral(".srt");
    // USF and VOBSUB are among the subtypes that end here.
    return QStringLiteral(".txt");
}

// The codes 2, 3, 9 and 11 equal Asf, MpegAudio, Wav and Matroska in media::FileType and must stay
// in step with them. Other text, such as ".ac3", ".dts", ".aac" or an empty string, gives 13,
// which that list does not contain.
int OutputTypeFromAudioExtension(const QString &extension)
{
    if (extension == u".wma")
        return 2;
    if (extension == u".mp3" || extension == u".mp1")
        return 3;
    if (extension == u".wav")
        return 9;
    if (extension == u".webm")
        return 11;
    return 13;
}

// Here 15, 16 and 17 equal Srt, Ass and GpsText in media::FileType. The ".txt" that
// DataExtensionForSubtype falls back to gives 13.
int OutputTypeFromDataExtension(const QString &extension)
{
    if (extension == u".ass")
        return 16;
    if (extension == u".srt")
        return 15;
    if (extension == u".gps")
        return 17;
    return 13;
}
