/*
 * Checks how media types own and expose their format block: copying, moving and freeing, bounded
 * reads, and the builders that lay out video, audio and subtitle formats. Builders or setFormat
 * fill a block, then readers take it apart again. Several tests shorten the block or overwrite a
 * length inside it, so the readers must trust the block's real size over what its contents claim.
 */
#include "platform/graph/MediaType.h"

#include <gtest/gtest.h>

#include <array>

using namespace platform::graph;

namespace {

class CountedUnknown : public platform::RefCounted<platform::IUnknown>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {});
    }
    // Release returns the count that remains, so a matched AddRef and Release read it without
    // changing it.
    std::uint32_t refs()
    {
        AddRef();
        return Release();
    }
};

} // namespace

TEST(MediaType, CopiesAreDeepAndFreeReleasesEverything)
{
    auto unknown = platform::makeCom<CountedUnknown>();
    const std::array<std::uint8_t, 5> bytes{1, 2, 3, 4, 5};
    MediaType original(MEDIATYPE_Video, MEDIASUBTYPE_H264);
    original.setFormat(FORMAT_VideoInfo, bytes);
    original.pUnk = unknown.get();
    // pUnk is a raw pointer that the media type releases when freed, so the reference it stands
    // for has to be added by hand. The count is now 2: the test's pointer and original.
    unknown->AddRef();

    AM_MEDIA_TYPE copy;
    ASSERT_EQ(CopyMediaType(&copy, &original), S_OK);
    EXPECT_NE(copy.pbFormat, original.pbFormat);
    EXPECT_TRUE(sameMediaType(copy, original));
    // The copy added a reference of its own, 2 + 1 = 3, and freeing it brings the count back to 2.
    EXPECT_EQ(unknown->refs(), 3u);
    FreeMediaType(copy);
    EXPECT_EQ(copy.pbFormat, nullptr);
    EXPECT_EQ(copy.cbFormat, 0u);
    EXPECT_EQ(unknown->refs(), 2u);

    MediaType moved = std::move(original);
    EXPECT_EQ(original.pbFormat, nullptr);
    EXPECT_EQ(moved.cbFormat, 5u);
    AM_MEDIA_TYPE *created = CreateMediaType(&moved);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(sameMediaType(*created, moved));
    DeleteMediaType(created);
    // The move passed the reference along without adding one. Assigning an empty type releases it,
    // which leaves the test's own pointer as the single holder.
    moved = MediaType();
    EXPECT_EQ(unknown->refs(), 1u);
}

TEST(MediaType, ReadersNeverReadPastTheBlock)
{
    struct Row
    {
        const char *name;
        GUID format;
        std::size_t size;
    };
    // For the two MPEG formats the required size ends with the bitmap header, not with the whole
    // structure, because the reader needs nothing beyond that point.
    const Row rows[] = {
        {"VIDEOINFOHEADER", FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER)},
        {"VIDEOINFOHEADER2", FORMAT_VideoInfo2, sizeof(VIDEOINFOHEADER2)},
        {"MPEG1VIDEOINFO", FORMAT_MPEGVideo, offsetof(MPEG1VIDEOINFO, hdr.bmiHeader) + sizeof(BITMAPINFOHEADER)},
        {"MPEG2VIDEOINFO", FORMAT_MPEG2Video, offsetof(MPEG2VIDEOINFO, hdr.bmiHeader) + sizeof(BITMAPINFOHEADER)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const std::size_t size : {std::size_t(0), row.size - 1, row.size}) {
            MediaType mt(MEDIATYPE_Video, GUID_NULL);
            std::vector<std::uint8_t> block(size, 0x11);
            mt.setFormat(row.format, block);
            BITMAPINFOHEADER bmi;
            // A marker for failed reads: with a block one byte short, the output must keep -5. A
            // full block of 0x11 bytes gives 0x11111111.
            bmi.biWidth = -5;
            const bool read = readBitmapInfoHeader(mt, bmi);
            EXPECT_EQ(read, size == row.size) << size;
            EXPECT_EQ(bmi.biWidth, read ? 0x11111111 : -5);
        }
    }

    MediaType audio(MEDIATYPE_Audio, MEDIASUBTYPE_PCM);
    // 17 bytes is one short of a WAVEFORMATEX, so neither the header nor its extra data may be
    // read.
    audio.setFormat(FORMAT_WaveFormatEx, std::vector<std::uint8_t>(17));
    WAVEFORMATEX wfx;
    EXPECT_FALSE(readFormat(audio, wfx));
    EXPECT_TRUE(waveFormatExtra(audio).empty());
    // The ranges are checked against 17 bytes: 10 + 8 = 18 is too long, while 9 + 8 = 17 just
    // fits. With SIZE_MAX the sum wraps round to 1, so adding offset and length alone would
    // wrongly accept it.
    EXPECT_TRUE(formatBytes(audio, 10, 8).empty());
    EXPECT_EQ(formatBytes(audio, 9, 8).size(), 8u);
    EXPECT_TRUE(formatBytes(audio, SIZE_MAX, 2).empty());
}

TEST(MediaType, LengthsClaimedInsideTheBlockAreCut)
{
    const std::array<std::uint8_t, 4> seq{0x00, 0x00, 0x01, 0xB3};
    MediaType mpeg2 = makeMpeg2VideoInfo(MEDIASUBTYPE_MPEG2_VIDEO, VIDEOINFOHEADER2{}, 4, 8, seq);
    ASSERT_EQ(mpeg2.cbFormat, 136u);
    EXPECT_EQ(mpeg2.pbFormat[132 + 3], 0xB3);
    ASSERT_EQ(sequenceHeader(mpeg2).size(), 4u);

    // A block that claims a longer header than it holds.
    const std::uint32_t claimed = 1000;
    std::memcpy(mpeg2.pbFormat + offsetof(MPEG2VIDEOINFO, cbSequenceHeader), &claimed, 4);
    // The header starts at byte 132 of 136, so a claim of 1000 bytes is cut to the 4 that exist.
    EXPECT_EQ(sequenceHeader(mpeg2).size(), 4u);

    MediaType mpeg1 = makeMpeg1VideoInfo(MEDIASUBTYPE_MPEG1Payload, VIDEOINFOHEADER{}, seq);
    EXPECT_EQ(mpeg1.cbFormat, 104u);
    EXPECT_EQ(mpeg1.pbFormat[96], 0x00);
    EXPECT_EQ(mpeg1.pbFormat[99], 0xB3);
    std::memcpy(mpeg1.pbFormat + offsetof(MPEG1VIDEOINFO, cbSequenceHeader), &claimed, 4);
    // This block is 104 bytes, more than the 96 + 4 its header needs, so the cut gives 104 - 96 =
    // 8 bytes.
    EXPECT_EQ(sequenceHeader(mpeg1).size(), 8u);

    WAVEFORMATEX wfx;
    wfx.wFormatTag = WAVE_FORMAT_RAW_AAC1;
    const std::array<std::uint8_t, 2> aacConfig{0x12, 0x10};
    MediaType aac = makeWaveFormatEx(wfx, aacConfig);
    EXPECT_EQ(aac.subtype, GUID::fromFourCC(0xFF));
    ASSERT_EQ(waveFormatExtra(aac).size(), 2u);
    // Changes the low byte of cbSize from 2 to 200, while the block still holds two bytes after
    // the header.
    aac.pbFormat[offsetof(WAVEFORMATEX, cbSize)] = 200;
    EXPECT_EQ(waveFormatExtra(aac).size(), 2u);
}

TEST(MediaType, BuildersFillTheWindowsLayout)
{
    VIDEOINFOHEADER vih;
    vih.AvgTimePerFrame = 400000;
    vih.bmiHeader = makeBitmapInfoHeader(1921, 1080, platform::makeFourCC('X', 'V', 'I', 'D'), 12);
    const MediaType video = makeVideoInfo(GUID::fromFourCC("XVID"), vih);
    EXPECT_EQ(averageTimePerFrame(video), 400000);
    BITMAPINFOHEADER bmi;
    ASSERT_TRUE(readBitmapInfoHeader(video, bmi));
    EXPECT_EQ(bmi.biWidth, 1921);

    const MediaType subtitle = makeSubtitleInfo(MEDIASUBTYPE_UTF8, QStringLiteral("english"), QStringLiteral("Main"));
    SUBTITLEINFO info;
    ASSERT_TRUE(readFormat(subtitle, info));
    // The language field has room for three letters and a terminator, so "english" is cut to
    // "eng".
    EXPECT_STREQ(info.IsoLang, "eng");
    EXPECT_EQ(QString::fromUtf16(info.TrackName), QStringLiteral("Main"));
    EXPECT_EQ(info.dwOffset, sizeof(SUBTITLEINFO));
}
