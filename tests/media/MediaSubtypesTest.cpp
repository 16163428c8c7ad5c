/*
 * Compares expected names, file extensions and output type numbers with what the media subtype
 * functions return, and checks the predicates for subtype groups and picture width. Two helpers
 * build the inputs: one fills in a real video header, the other gives a zero-filled format block
 * of a chosen length, so that length limits can be tested to the byte. The tables are walked under
 * SCOPED_TRACE, which makes a failure name its row. The describing functions hand back a short and
 * a long name through two QString arguments.
 */
#include "media/MediaSubtypes.h"

#include <gtest/gtest.h>

using namespace platform::graph;

namespace {

// The subtype is derived from the same compression value that goes into the header, so a row names
// its codec once and the two cannot disagree.
MediaType videoInfo(const GUID &format, std::uint32_t compression, std::uint16_t bits, std::int32_t width = 640,
                    std::uint32_t biSize = 40)
{
    BITMAPINFOHEADER bmi = makeBitmapInfoHeader(width, 480, compression, bits);
    // Overrides the size after the header is made. With 0 here the 24-bit BI_RGB row expects an
    // empty short name instead of "Uncompressed".
    bmi.biSize = biSize;
    if (format == FORMAT_VideoInfo) {
        VIDEOINFOHEADER vih;
        vih.bmiHeader = bmi;
        return makeVideoInfo(GUID::fromFourCC(compression), vih);
    }
    VIDEOINFOHEADER2 vih;
    vih.bmiHeader = bmi;
    MediaType mt = makeVideoInfo2(GUID::fromFourCC(compression), vih);
    // Only the label changes; the block keeps its VIDEOINFOHEADER2 content. The width test uses
    // this to offer the same header as FORMAT_MPEG2Video or FORMAT_MPEGVideo.
    mt.formattype = format;
    return mt;
}

MediaType withBlockSize(const GUID &subtype, const GUID &format, std::size_t size)
{
    MediaType mt(MEDIATYPE_Video, subtype);
    // The vector constructor sets the bytes to zero, so a result can depend only on the subtype,
    // the format type and the length. A size of 0 gives an empty block.
    mt.setFormat(format, std::vector<std::uint8_t>(size));
    return mt;
}

} // namespace

TEST(MediaSubtypes, VideoDescriptions)
{
    struct Row
    {
        const char *name;
        MediaType mt;
        const char *shortName;
        const char *longName;
    };
    const GUID avcGuid = GUID::fromString("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}");
    // Several rows sit on either side of a length limit: for MPEG2Video 135 bytes give "Unknown"
    // and 136 give "MPEG2", for MPEGVideo the step is from 103 to 104. Length alone is not enough,
    // as the dvsd row has 200 bytes and still stays unknown. An unlisted FourCC keeps its four
    // characters as the short name while the long name is "None".
    const Row rows[] = {
        {"lower-case xvid", videoInfo(FORMAT_VideoInfo, platform::makeFourCC('x', 'v', 'i', 'd'), 12), "xvid",
         "XviD MPEG-4"},
        {"RGB24", videoInfo(FORMAT_VideoInfo, BI_RGB, 24), "Uncompressed", "Uncompressed Video with 24 bits per pixel"},
        {"BI_RGB with biSize 0", videoInfo(FORMAT_VideoInfo, BI_RGB, 24, 640, 0), "", "None"},
        {"bit fields in VideoInfo2", videoInfo(FORMAT_VideoInfo2, BI_BITFIELDS, 16), "Uncompressed",
         "Uncompressed Video with 16 bits per pixel"},
        {"WMV3 renamed", videoInfo(FORMAT_VideoInfo2, platform::makeFourCC('W', 'M', 'V', '3'), 24), "WMV9",
         "Windows Media Video 9"},
        {"unknown FourCC", videoInfo(FORMAT_VideoInfo, platform::makeFourCC('a', 'b', 'c', 'd'), 24), "abcd", "None"},
        {"VideoInfo block too short", withBlockSize(GUID_NULL, FORMAT_VideoInfo, 87), "Unknown", "None"},
        {"MPEG2Video 135 bytes", withBlockSize(MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2Video, 135), "Unknown", "None"},
        {"MPEG2Video 136 bytes", withBlockSize(MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2Video, 136), "MPEG2",
         "MPEG2 Video"},
        {"AVC in MPEG2Video", withBlockSize(avcGuid, FORMAT_MPEG2Video, 136), "MPEG4 AVC", "MPEG4 AVC Video"},
        {"other subtype in MPEG2Video", withBlockSize(MEDIASUBTYPE_dvsd, FORMAT_MPEG2Video, 200), "Unknown", "None"},
        {"MPEGVideo 103 bytes", withBlockSize(MEDIASUBTYPE_MPEG1Payload, FORMAT_MPEGVideo, 103), "Unknown", "None"},
        {"MPEGVideo 104 bytes", withBlockSize(MEDIASUBTYPE_MPEG1Payload, FORMAT_MPEGVideo, 104), "MPEG-1",
         "MPEG-1 Video"},
        {"no format", withBlockSize(MEDIASUBTYPE_H264, GUID_NULL, 0), "Unknown", "None"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QString s, l;
        DescribeVideoFormat(row.mt, s, l);
        EXPECT_EQ(s, QLatin1String(row.shortName));
        EXPECT_EQ(l, QLatin1String(row.longName));
    }
}

TEST(MediaSubtypes, AudioAndDataDescriptionsAndExtensions)
{
    // Shared by the audio and the data table. The output type belongs to the extension, not to the
    // subtype: the two DTS rows have equal names, but ".dts" leads to 13 and ".wav" to 9.
    struct Row
    {
        GUID subtype;
        const char *shortName;
        const char *longName;
        const char *extension;
        int outputType;
    };
    // Numeric subtypes are wave format tags placed in the first field of the GUID, so 0x55 is the
    // MP3 tag. An unknown audio subtype has an empty extension, which gives output type 13.
    const Row audio[] = {
        {GUID::fromFourCC(0x161), "WMAudio V2", "Windows Media Audio", ".wma", 2},
        {MEDIASUBTYPE_PCM, "PCM", "Microsoft PCM Format", ".wav", 9},
        {MEDIASUBTYPE_DTS, "DTS", "Digital Theater System Audio", ".dts", 13},
        {GUID::fromFourCC(0x2001), "DTS", "Digital Theater System Audio", ".wav", 9},
        {MEDIASUBTYPE_DOLBY_AC3, "AC3", "FAST Multimedia AG DVM (Dolby AC3)", ".ac3", 13},
        {GUID::fromFourCC(0x55), "MPEG1 L-3", "MPEG-1 Layer 3", ".mp3", 3},
        {MEDIASUBTYPE_MPEG1Audio, "MPEG1", "MPEG-1 Audio", ".mp1", 3},
        {GUID::fromFourCC(0x676F), "Ogg Audio", "Vorbis Ogg Audio mode 1", ".webm", 11},
        {MEDIASUBTYPE_Vorbis2, "Vorbis2", "Vorbis2 Audio", ".webm", 11},
        {GUID::fromFourCC(0x1610), "AAC", "Advanced Audio Coding", ".aac", 13},
        {GUID::fromFourCC("samr"), "SAMR", "Adaptive Multi-Rate audio codec", ".wav", 9},
        {GUID_NULL, "Unknown", "None", "", 13},
    };
    for (const Row &row : audio) {
        SCOPED_TRACE(row.subtype.toString().toStdString());
        QString s, l;
        DescribeAudioFormat(MediaType(MEDIATYPE_Audio, row.subtype), s, l);
        EXPECT_EQ(s, QLatin1String(row.shortName));
        EXPECT_EQ(l, QLatin1String(row.longName));
        EXPECT_EQ(AudioExtensionForSubtype(row.subtype), QLatin1String(row.extension));
        EXPECT_EQ(OutputTypeFromAudioExtension(AudioExtensionForSubtype(row.subtype)), row.outputType);
    }
    // The lookup is case-sensitive: ".wma" gives 2 in the table above, while the upper-case form
    // gets the same 13 as an empty extension.
    EXPECT_EQ(OutputTypeFromAudioExtension(QStringLiteral(".WMA")), 13);

    // Unlike audio, an unknown data subtype still gets an extension, ".txt".
    const Row data[] = {
        {GUID::fromString("{39CE05A2-E948-44FC-839B-5AF2F9300FC1}"), "GPS", "CDR840 GPS Data", ".txt", 13},
        {GUID::fromString("{D7A11792-F884-40EE-AF44-3F4ED74DB9FB}"), "GPS", "CAMBOX GPS Data", ".gps", 17},
        {GUID::fromFourCC("XBLB"), "GPS", "BlueSonic Extra Data", ".txt", 13},
        {MEDIASUBTYPE_UTF8, "UTF8", "UTF-8 Plain Text", ".srt", 15},
        {MEDIASUBTYPE_ASS2, "ASS2", "Advanced Sub Station Alpha 2", ".ass", 16},
        {MEDIASUBTYPE_VOBSUB, "VOBSUB", "DVDs subtitle format", ".txt", 13},
        {GUID_NULL, "Unknown", "None", ".txt", 13},
    };
    for (const Row &row : data) {
        SCOPED_TRACE(row.subtype.toString().toStdString());
        QString s, l;
        DescribeDataFormat(MediaType(MEDIATYPE_Text, row.subtype), s, l);
        EXPECT_EQ(s, QLatin1String(row.shortName));
        EXPECT_EQ(l, QLatin1String(row.longName));
        EXPECT_EQ(DataExtensionForSubtype(row.subtype), QLatin1String(row.extension));
        EXPECT_EQ(OutputTypeFromDataExtension(DataExtensionForSubtype(row.subtype)), row.outputType);
    }
    QString s, l;
    // The subtype is null, so the format type alone has to lead to "PGS"; the last table row,
    // without that format, stays "Unknown".
    DescribeDataFormat(MediaType(MEDIATYPE_Subtitle, GUID_NULL, FORMAT_SubtitleInfo), s, l);
    EXPECT_EQ(s, QStringLiteral("PGS"));
}

TEST(MediaSubtypes, SubtypeGroupsAndWidth)
{
    for (const char *code : {"h264", "X264", "H264", "VSSH", "AVC1"})
        EXPECT_TRUE(IsH264Subtype(GUID::fromFourCC(platform::makeFourCC(code[0], code[1], code[2], code[3])))) << code;
    // Case matters: "AVC1" is accepted above and "avc1" is not, although both spellings of H264
    // are.
    EXPECT_FALSE(IsH264Subtype(GUID::fromFourCC("avc1")));
    EXPECT_TRUE(IsMpegSubtype(MEDIASUBTYPE_MPEG1System));
    EXPECT_TRUE(IsMpegSubtype(MEDIASUBTYPE_MPEG2_TRANSPORT));
    EXPECT_FALSE(IsMpegSubtype(MEDIASUBTYPE_MPEG1Video));
    EXPECT_TRUE(IsGpsDataSubtype(GUID::fromFourCC("XBLB")));

    struct Row
    {
        GUID format;
        std::int32_t width;
        bool wider;
    };
    // The limit is strict, so 1920 is not wider and 1921 is. FORMAT_MPEGVideo gives false even at
    // 4000, and a negative width is compared with its sign, so -4000 is not wide either.
    const Row rows[] = {
        {FORMAT_VideoInfo, 1920, false}, {FORMAT_VideoInfo, 1921, true},  {FORMAT_VideoInfo2, 1921, true},
        {FORMAT_MPEG2Video, 1921, true}, {FORMAT_MPEGVideo, 4000, false}, {FORMAT_VideoInfo, -4000, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.width);
        EXPECT_EQ(IsVideoWiderThan1920(videoInfo(row.format, BI_RGB, 24, row.width)), row.wider);
    }
    EXPECT_FALSE(IsVideoWiderThan1920(withBlockSize(GUID_NULL, FORMAT_VideoInfo2, 111)));
}
