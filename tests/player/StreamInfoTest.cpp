/*
 * Feeds media subtypes and format blocks to the functions that describe audio, video and subtitle
 * streams, and compares the texts they return. Small builders make the media types, tables pair
 * them with expected texts, and expectInfo compares a row. A video result depends on the format
 * block as well as the subtype, so three blocks are cut one byte below the size at which they
 * count. Two shorter tests cover a pin's first media type and the renderer names.
 */
#include "player/StreamInfo.h"

#include "components/filters/FilterIds.h"
#include "platform/graph/FakeFilters.h"

#include <gtest/gtest.h>

using namespace platform::graph;

namespace {

struct Expected
{
    const char *codecName;
    const char *description;
    const char *codecCode;
};

// These are EXPECT checks, so a bad row reports all its differing fields and the loop goes on. The
// language must stay empty in every row, so Expected has no field for it.
void expectInfo(const tagVIDEOAUDIOINFO &info, const Expected &e)
{
    EXPECT_EQ(info.codecName, QString::fromLatin1(e.codecName));
    EXPECT_EQ(info.description, QString::fromLatin1(e.description));
    EXPECT_EQ(info.codecCode, QString::fromLatin1(e.codecCode));
    EXPECT_TRUE(info.language.isEmpty());
}

// A tag goes in as the same 32-bit number a four-character code would; wave(0x2001) must give the
// same texts as MEDIASUBTYPE_DTS.
GUID wave(std::uint32_t tag) { return GUID::fromFourCC(tag); }

// Subtype and compression are separate arguments because they need not match: the RGB rows pair a
// subtype GUID with compression 0 or 3.
MediaType videoInfo(const GUID &subtype, std::uint32_t compression, std::uint16_t bits)
{
    VIDEOINFOHEADER vih;
    vih.bmiHeader = makeBitmapInfoHeader(64, 48, compression, bits);
    return makeVideoInfo(subtype, vih);
}

MediaType videoInfo2(const GUID &subtype)
{
    VIDEOINFOHEADER2 vih;
    vih.bmiHeader = makeBitmapInfoHeader(64, 48, subtype.fourCC(), 24);
    return makeVideoInfo2(subtype, vih);
}

MediaType mpeg2Video(const GUID &subtype)
{
    VIDEOINFOHEADER2 vih;
    vih.bmiHeader = makeBitmapInfoHeader(64, 48, subtype.fourCC(), 24);
    return makeMpeg2VideoInfo(subtype, vih, 0, 0, {});
}

// The type with its format block cut to `size` bytes.
MediaType cutFormat(const MediaType &mt, std::size_t size)
{
    // The leading bytes are taken, so size must not exceed the length of the block.
    const auto block = mt.format().first(size);
    MediaType cut = mt;
    // The format type is kept, so the result still claims a layout that its block is too short to
    // hold.
    cut.setFormat(mt.formattype, std::vector<std::uint8_t>(block.begin(), block.end()));
    return cut;
}

} // namespace

TEST(StreamInfoTest, NewRecordNamesAnUnknownCodec)
{
    // An untouched record has an empty codecCode, whereas an audio lookup without a match writes
    // "Unknown" there.
    const tagVIDEOAUDIOINFO info;
    EXPECT_EQ(info.codecName, "Unknown");
    EXPECT_EQ(info.description, "Unknown");
    EXPECT_TRUE(info.language.isEmpty());
    EXPECT_TRUE(info.codecCode.isEmpty());
}

TEST(StreamInfoTest, AudioTable)
{
    // Several subtypes may share one entry. The code text cannot be computed from the tag, since
    // 0x1610 gives 0x00ff_AAC. Letter case counts: samr is found, SAMR is not. A subtype without
    // an entry, GUID_NULL included, gives "Unknown" in all three fields.
    const struct
    {
        GUID subtype;
        Expected expected;
    } rows[] = {
        {MEDIASUBTYPE_Vorbis2, {"Vorbis2", "Vorbis2 Audio", "Vorbis2"}},
        {wave(0x2001), {"DTS", "Digital Theater System Audio", "0x2001_DTS"}},
        {MEDIASUBTYPE_DTS, {"DTS", "Digital Theater System Audio", "0x2001_DTS"}},
        {MEDIASUBTYPE_DOLBY_AC3, {"AC3", "FAST Multimedia AG DVM (Dolby AC3)", "0x2000_AC3"}},
        {wave(0x0055), {"MPEG1 L-3", "MPEG-1 Layer 3", "0x0055_MP3"}},
        {MEDIASUBTYPE_MPEG1Payload, {"MPEG1", "MPEG-1 Audio", "0x0050_MPA"}},
        {MEDIASUBTYPE_MPEG1Audio, {"MPEG1", "MPEG-1 Audio", "0x0050_MPA"}},
        {wave(0x0001), {"PCM", "Microsoft Pulse-Code modulation", "0x0001_PCM"}},
        {wave(0x000A), {"WMSP1", "Windows Media Audio 9 Voice", "0x000a_WMSP1"}},
        {wave(0x0163), {"WMAudio Lossless", "WMAudio lossless", "0x0163_WMALossless"}},
        {GUID::fromString("{D2855FA9-61A7-4DB0-B979-71F297C17A04}"), {"Ogg Audio", "Vorbis Ogg Audio", "OGG"}},
        {GUID::fromString("{CDDCA2D5-6D75-4F98-840E-737BEDD5C63B}"), {"Ogg Audio", "Vorbis Ogg Audio", "OGG"}},
        {wave(0x676F), {"Ogg Audio", "Vorbis Ogg Audio mode 1", "0x676f_OGGm1"}},
        {MEDIASUBTYPE_DVD_LPCM_AUDIO, {"LPCM", "Linear Pulse Code Modulated Audio", "LPCM"}},
        {wave(0x1610), {"AAC", "Advanced Audio Coding", "0x00ff_AAC"}},
        {wave(0x0011), {"Intel-ADPCM", "Intel Adaptive Delta Pulse Code Modulation", "0x0011_IADPCM"}},
        {GUID::fromFourCC("ASWF"), {"ADPCM(ShockWave)", "ShockWave Adaptive Delta Pulse Code Modulation", "ASWF"}},
        {GUID::fromFourCC("samr"), {"SAMR", "Adaptive Multi-Rate audio codec", "SAMR"}},
        {GUID::fromFourCC("SAMR"), {"Unknown", "Unknown", "Unknown"}},
        {GUID::fromFourCC("NELL"), {"Nellymoser", "Nellymoser Asao Codec", "NELL"}},
        {wave(0x0092), {"Unknown", "Unknown", "Unknown"}},
        {GUID_NULL, {"Unknown", "Unknown", "Unknown"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.subtype.toString().toStdString());
        expectInfo(MakeAudioStreamInfo(row.subtype), row.expected);
    }
}

TEST(StreamInfoTest, VideoTable)
{
    const GUID elementaryH264 = GUID::fromString("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}");
    // At 135 bytes, one below the minimum, the block is ignored and H264 is named by its four
    // characters instead of as MPEG4 AVC.
    const MediaType shortMpeg2 = cutFormat(mpeg2Video(GUID::fromFourCC("H264")), 135);
    MediaType mpeg1Block(MEDIATYPE_Video, MEDIASUBTYPE_MPEG1Payload);
    // 104 bytes are just enough for this layout; the zero contents carry no codec name of their
    // own.
    mpeg1Block.setFormat(FORMAT_MPEGVideo, std::vector<std::uint8_t>(104));
    MediaType shortMpeg1Block(MEDIATYPE_Video, GUID::fromFourCC("mp4v"));
    // One byte less and the block is passed over, which leaves the subtype mp4v to supply the
    // name.
    shortMpeg1Block.setFormat(FORMAT_MPEGVideo, std::vector<std::uint8_t>(103));
    // The bitmap header starts at byte 48 of a VIDEOINFOHEADER and is 40 bytes long, so 48 + 39 =
    // 87 bytes leave it one short.
    const MediaType truncatedRgb = cutFormat(videoInfo(MEDIASUBTYPE_RGB24, 0, 24), 48 + 39);
    MediaType noFormat(MEDIATYPE_Video, GUID::fromFourCC("XVID"));

    // The same subtype can give different answers: MEDIASUBTYPE_MPEG1Payload is MPEG2 Video in an
    // MPEG2Video block and MPEG-1 Video in an MPEGVideo block. The code text keeps the case of the
    // four characters, as H264 and h264 show.
    const struct
    {
        const char *name;
        MediaType mt;
        Expected expected;
    } rows[] = {
        {"H264 in MPEG2Video", mpeg2Video(GUID::fromFourCC("H264")), {"MPEG4 AVC", "MPEG4 AVC Video", "H264"}},
        {"h264 in MPEG2Video", mpeg2Video(GUID::fromFourCC("h264")), {"MPEG4 AVC", "MPEG4 AVC Video", "h264"}},
        {"elementary H.264", mpeg2Video(elementaryH264), {"MPEG4 AVC", "MPEG4 AVC Video", "AVC"}},
        {"MPEG-2 video", mpeg2Video(MEDIASUBTYPE_MPEG2_VIDEO), {"MPEG2", "MPEG2 Video", "MPEG2"}},
        {"MPEG-1 in MPEG2Video", mpeg2Video(MEDIASUBTYPE_MPEG1Payload), {"MPEG2", "MPEG2 Video", "MPEG1"}},
        {"MPEG2Video under 136 bytes", shortMpeg2, {"H264", "Unknown", "H264"}},
        {"MPEGVideo block", mpeg1Block, {"MPEG-1", "MPEG-1 Video", "MPEG1"}},
        {"MPEGVideo under 104 bytes", shortMpeg1Block, {"mp4v", "MPEG-4 Visual", "mp4v"}},
        {"RGB24", videoInfo(MEDIASUBTYPE_RGB24, 0, 24), {"Uncompressed", "Uncompressed Video with 24 bits per pixel", "Unknown"}},
        {"bit fields", videoInfo(MEDIASUBTYPE_RGB32, 3, 32), {"Uncompressed", "Uncompressed Video with 32 bits per pixel", "Unknown"}},
        {"xvid", videoInfo(GUID::fromFourCC("xvid"), platform::makeFourCC('x', 'v', 'i', 'd'), 24), {"xvid", "XviD MPEG-4", "xvid"}},
        {"WMV3", videoInfo(GUID::fromFourCC("WMV3"), platform::makeFourCC('W', 'M', 'V', '3'), 24), {"WMV9", "Windows Media Video 9", "WMV3"}},
        {"dvsd", videoInfo(GUID::fromFourCC("dvsd"), platform::makeFourCC('d', 'v', 's', 'd'), 24), {"dvsd", "Sony Digital Video Standard Definition", "dvsd"}},
        {"avc1 in MPEG2Video", mpeg2Video(GUID::fromFourCC("avc1")), {"avc1", "Unknown", "avc1"}},
        {"AVC1 in VideoInfo2", videoInfo2(GUID::fromFourCC("AVC1")), {"AVC1", "Unknown", "AVC1"}},
        {"no format block", noFormat, {"XVID", "XviD MPEG-4", "XVID"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expectInfo(MakeVideoStreamInfo(row.mt), row.expected);
    }

    // A bitmap header cut short counts as none: RGB24 is then named by its first field as text,
    // 0x7D 0xEB 0x36 0xE4, the bytes from 0x80 up widened as signed.
    const tagVIDEOAUDIOINFO cut = MakeVideoStreamInfo(truncatedRgb);
    // As a signed byte 0xEB is -21, or 0xFFEB in 16 bits, and 0xE4 is -28, or 0xFFE4. No table row
    // could hold this text, because Expected is read as Latin-1, which ends at 0xFF.
    const QString text = QString(QChar(u'}')) + QChar(char16_t(0xFFEB)) + QChar(u'6') + QChar(char16_t(0xFFE4));
    EXPECT_EQ(cut.codecName, text);
    EXPECT_EQ(cut.codecCode, text);
    EXPECT_EQ(cut.description, "Unknown");
}

TEST(StreamInfoTest, SubtitleTable)
{
    // Subtitle lookups leave codecCode empty, even for the USF row, which has no entry.
    const struct
    {
        GUID subtype;
        Expected expected;
    } rows[] = {
        {MEDIASUBTYPE_ASS, {"S_TEXT/ASS", "Advanced Sub Station Alpha", ""}},
        {MEDIASUBTYPE_ASS2, {"S_TEXT/ASS2", "Advanced Sub Station Alpha 2", ""}},
        {MEDIASUBTYPE_SSA, {"S_TEXT/SSA", "Advanced Sub Station Alpha", ""}},
        {MEDIASUBTYPE_UTF8, {"S_TEXT/UTF8", "UTF-8 Plain Text", ""}},
        {MEDIASUBTYPE_VOBSUB, {"S_VOBSUB", "DVDs subtitle format", ""}},
        {MEDIASUBTYPE_USF, {"Unknown", "Unknown", ""}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.subtype.toString().toStdString());
        expectInfo(MakeSubtitleStreamInfo(MediaType(MEDIATYPE_Subtitle, row.subtype)), row.expected);
    }
}

TEST(StreamInfoTest, FirstMediaTypeOfAPin)
{
    EXPECT_EQ(GetPinFirstMediaType(nullptr), nullptr);
    auto source = platform::makeCom<graphtest::FakeSource>(1, platform::kUnitsPerSecond, GUID::fromFourCC("XVID"));
    platform::ComPtr<IPin> pin;
    // The pin is used straight after, so a failed search must end the test here; the same goes for
    // mt below.
    ASSERT_EQ(source->FindPin(u"Out0", pin.put()), S_OK);
    const auto mt = GetPinFirstMediaType(pin.get());
    ASSERT_NE(mt, nullptr);
    EXPECT_TRUE(sameMediaType(*mt, graphtest::videoOf(GUID::fromFourCC("XVID"))));
}

TEST(StreamInfoTest, VideoRendererNames)
{
    EXPECT_EQ(GetVideoRendererName(filters::CLSID_VideoMixingRenderer), "VMR7");
    EXPECT_EQ(GetVideoRendererName(filters::CLSID_VideoMixingRenderer9), "VMR9");
    EXPECT_EQ(GetVideoRendererName(filters::CLSID_EnhancedVideoRenderer), "EVR");
    // An unlisted class id gives an empty text, not the "Unknown" of the codec lookups.
    EXPECT_TRUE(GetVideoRendererName(GUID_NULL).isEmpty());
}
