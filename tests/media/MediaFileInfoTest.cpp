/*
 * Checks the life of a tagMEDIAFILEINFO record: cleared first, then filled with allocated blocks,
 * then freed, after which all its bytes must be zero. Both tests share one byte-wise check for
 * that end state.
 */
#include "mediaindex/MediaFileInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

using namespace platform::graph;

namespace {

// Compares raw bytes, so padding between the fields counts too, and a field added later is covered
// without a change here.
bool allZero(const tagMEDIAFILEINFO &info)
{
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(&info);
    return std::all_of(bytes, bytes + sizeof info, [](std::uint8_t b) { return b == 0; });
}

} // namespace

TEST(MediaFileInfo, ClearThenFreeLeavesZero)
{
    tagMEDIAFILEINFO info;
    // Non-zero filler, so zeros seen afterwards can only come from the clearing, not from what the
    // stack happened to hold.
    std::memset(static_cast<void *>(&info), 0xAB, sizeof info);
    ClearMediaFileInfo(&info);
    EXPECT_TRUE(allZero(info));
    FreeMediaFileInfo(&info);
    EXPECT_TRUE(allZero(info));
}

TEST(MediaFileInfo, FreeReleasesEveryBlock)
{
    // The sanitizer build reports any block FreeMediaFileInfo misses.
    tagMEDIAFILEINFO info;
    // Must precede the assignments: fields this test never sets would otherwise hold indeterminate
    // pointers when the record is freed.
    ClearMediaFileInfo(&info);
    info.pszMediaPath = mediaindex::allocText(QStringLiteral("/media/clip.mp4"));
    info.pszProfile = mediaindex::allocText(QStringLiteral("profile"));
    EXPECT_EQ(mediaindex::allocText(QString()), nullptr);
    // A null pointer ends the array, so the empty string at index 1 needs a block of its own;
    // alone, as above, it gives null.
    info.ppszSideFiles = mediaindex::allocTextArray({QStringLiteral("/media/clip.srt"), QString()});
    ASSERT_NE(info.ppszSideFiles[1], nullptr);
    EXPECT_EQ(info.ppszSideFiles[1][0], u'\0');
    EXPECT_EQ(info.ppszSideFiles[2], nullptr);
    EXPECT_EQ(QString::fromUtf16(info.ppszSideFiles[0]), QStringLiteral("/media/clip.srt"));
    info.ppszAudioLanguages = mediaindex::allocTextArray({QStringLiteral("eng")});
    const std::array<std::int32_t, 2> programs{1, 2};
    info.pAudioProgramNumbers = mediaindex::allocInt32Array(programs);
    info.nAudioProgramNumbers = 2;
    info.pCodecPrivateData = static_cast<std::uint8_t *>(taskMemAlloc(7));
    info.nCodecPrivateDataLength = 7;
    // Two 8-byte entries make the 16 bytes.
    info.pMp4Data = static_cast<std::uint64_t *>(taskMemAlloc(16));
    info.nMp4DataEntries = 2;
    info.pVideoFormats =
        static_cast<tagMEDIAFILEINFO_VIDEOFORMAT *>(taskMemAlloc(sizeof(tagMEDIAFILEINFO_VIDEOFORMAT)));
    info.nVideoFormats = 1;

    WAVEFORMATEX wfx;
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    const MediaType audio = makeWaveFormatEx(wfx);
    ASSERT_EQ(CopyMediaType(&info.audioMediaType, &audio), S_OK);
    const std::vector<MediaType> types{audio, makeVideoInfo(MEDIASUBTYPE_H264, VIDEOINFOHEADER{})};
    info.pAudioMediaTypes = mediaindex::allocMediaTypeArray(types);
    info.nAudioMediaTypes = 2;
    EXPECT_EQ(info.pAudioMediaTypes[1].cbFormat, sizeof(VIDEOINFOHEADER));
    // Differing addresses show that the array holds its own format block, separate from the one in
    // types.
    EXPECT_NE(info.pAudioMediaTypes[1].pbFormat, types[1].pbFormat);

    FreeMediaFileInfo(&info);
    EXPECT_TRUE(allZero(info));
}
