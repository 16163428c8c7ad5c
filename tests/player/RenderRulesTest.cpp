/*
 * Pins down the rules that pick a frame duration for a media type and decide which pins get a null
 * renderer or may stay open. The tests call these rules directly on table rows, without building a
 * graph or opening a media file. Durations are in 100 ns units, so 400000 is 40 ms. The helper
 * zero-fills the format block, which leaves its size and one 64-bit value as the parts a row
 * controls.
 */
#include "player/RenderRules.h"

#include "platform/graph/MediaGuids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace platform::graph;

namespace {

// A video type whose format block has `size` bytes and AvgTimePerFrame (at byte 40) `frame`.
MediaType videoType(const GUID &format, std::size_t size, std::uint64_t frame, const GUID &major = MEDIATYPE_Video)
{
    MediaType type(major, GUID_NULL);
    std::vector<std::uint8_t> block(size, 0);
    // The value takes 8 bytes from byte 40, so a block under 48 bytes has no room for it. The
    // 32-byte DvInfo block therefore stays zero.
    if (size >= 48)
        std::memcpy(block.data() + 40, &frame, sizeof frame);
    type.setFormat(format, block.data(), block.size());
    return type;
}

} // namespace

TEST(RenderRules, FrameDurationByFormatAndFile)
{
    struct Row
    {
        const char *name;
        MediaType type;
        std::int32_t fileType;
        std::uint32_t rate, scale;
        std::uint32_t expected;
    };
    const std::uint64_t high = (std::uint64_t{7} << 32) | 417083; // only the low half counts
    // Paired rows sit on either side of a size limit: 88 bytes of VideoInfo yield the stored
    // 400000, 80 bytes fall back to 333333. The short MPEG blocks expect 400000 instead. With file
    // type 1 the fallback is 10000000 * scale / rate, so 1001 / 30000 gives 333667, and a zero
    // scale or rate gives 400000.
    const Row rows[] = {
        {"VideoInfo 88", videoType(FORMAT_VideoInfo, 88, 400000), 12, 0, 0, 400000},
        {"VideoInfo 80", videoType(FORMAT_VideoInfo, 80, 400000), 12, 0, 0, 333333},
        {"VideoInfo low half", videoType(FORMAT_VideoInfo, 88, high), 12, 0, 0, 417083},
        {"VideoInfo2 112", videoType(FORMAT_VideoInfo2, 112, 417083), 2, 0, 0, 417083},
        {"VideoInfo2 104", videoType(FORMAT_VideoInfo2, 104, 417083), 2, 0, 0, 333333},
        {"MPEG2Video 136", videoType(FORMAT_MPEG2Video, 136, 333667), 5, 0, 0, 333667},
        {"MPEG2Video 120", videoType(FORMAT_MPEG2Video, 120, 333667), 5, 0, 0, 400000},
        {"MPEGVideo 104", videoType(FORMAT_MPEGVideo, 104, 333667), 7, 0, 0, 333667},
        {"MPEGVideo 96", videoType(FORMAT_MPEGVideo, 96, 333667), 7, 0, 0, 400000},
        {"DvInfo", videoType(FORMAT_DvInfo, 32, 0), 1, 0, 0, 400000},
        {"interleaved DvInfo", videoType(FORMAT_DvInfo, 32, 0, MEDIATYPE_Interleaved), 1, 0, 0, 400000},
        {"VideoInfo 0 in AVI", videoType(FORMAT_VideoInfo, 88, 0), 1, 30000, 1001, 333667},
        {"other format, AVI 30000/1001", videoType(FORMAT_None, 0, 0), 1, 30000, 1001, 333667},
        {"other format, AVI 1/2", videoType(FORMAT_None, 0, 0), 1, 1, 2, 20000000},
        {"other format, AVI 25/1", videoType(FORMAT_None, 0, 0), 1, 25, 1, 400000},
        {"other format, AVI scale 0", videoType(FORMAT_None, 0, 0), 1, 25, 0, 400000},
        {"other format, AVI rate 0", videoType(FORMAT_None, 0, 0), 1, 0, 1, 400000},
        {"other format, MP4", videoType(FORMAT_None, 0, 0), 12, 30000, 1001, 333333},
        {"audio", videoType(FORMAT_VideoInfo, 88, 400000, MEDIATYPE_Audio), 12, 0, 0, 333333},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(player::RenderedFrameDuration(&r.type, r.fileType, r.rate, r.scale), r.expected);
    }
    // A null type still reaches the rate and scale fallback, while the format lookup alone answers
    // 0 for it.
    EXPECT_EQ(player::RenderedFrameDuration(nullptr, 1, 30000, 1001), 333667u);
    EXPECT_EQ(player::FormatFrameDuration(nullptr), 0u);
}

TEST(RenderRules, NullRenderersByContainerAndMajorType)
{
    for (const std::int32_t type : {4, 5, 7, 11, 12})
        EXPECT_TRUE(player::KeepsUnchosenPinsOpen(type)) << type;
    for (const std::int32_t type : {0, 1, 2, 3, 6, 8, 9, 10, 14})
        EXPECT_FALSE(player::KeepsUnchosenPinsOpen(type)) << type;
    struct Row
    {
        GUID major;
        bool audioChosen;
        bool nullRenderer;
    };
    // Audio gets a null renderer whether or not audio is chosen, video just when it is not.
    // Interleaved gets one even with audio chosen.
    const Row rows[] = {
        {MEDIATYPE_Audio, true, true},      {MEDIATYPE_Audio, false, true},     {MEDIATYPE_Video, true, false},
        {MEDIATYPE_Video, false, true},     {MEDIATYPE_Text, false, false},     {MEDIATYPE_Subtitle, false, false},
        {MEDIATYPE_Stream, false, false},   {MEDIATYPE_MPEG2_PES, false, false}, {MEDIATYPE_Interleaved, true, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.major.toString().toStdString());
        EXPECT_EQ(player::TakesNullRenderer(r.major, r.audioChosen), r.nullRenderer);
    }
}
