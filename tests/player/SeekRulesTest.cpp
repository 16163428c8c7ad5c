/*
 * Checks two pieces of seek arithmetic on plain numbers: capping a reported length by the last
 * sample time, and moving a time back to the start of its frame. Times are in 100 ns units. The
 * alignment function edits the time in place and returns whether it changed, so its test checks
 * both results.
 */
#include "player/SeekRules.h"

#include <gtest/gtest.h>

using player::alignToFrameStart;
using player::clampVideoLength;

namespace {

TEST(SeekRulesTest, VideoLengthPerFileKind)
{
    struct Row
    {
        const char *name;
        std::int32_t fileType;
        bool screenCapture, hasVideoType;
        std::int64_t all, video, expected;
    };
    constexpr std::int64_t R = 600'000'000;
    // Screen capture rows use the last sample of all streams less 10000: 500000000 gives
    // 499990000. The result counts when it is above zero and below R, so 10000 leaves 0 and keeps
    // R, while 10001 gives 1.
    const Row rows[] = {
        {"not ASF keeps R", 12, false, true, 100, 100, R},
        {"screen capture ends 1 ms before the last sample", 2, true, true, 500'000'000, 0, 499'990'000},
        {"screen capture later than R keeps R", 2, true, true, 700'000'000, 0, R},
        {"screen capture never measured", 2, true, true, 0, 0, R},
        {"screen capture sample within 1 ms leaves no length: R", 2, true, true, 10'000, 0, R},
        {"screen capture sample just past 1 ms", 2, true, true, 10'001, 0, 1},
        {"ASF video ends at its last video sample", 2, false, true, 0, 400'000'000, 400'000'000},
        {"ASF video sample after R", 2, false, true, 0, 900'000'000, R},
        {"ASF video never measured", 2, false, true, 0, 0, R},
        {"ASF without video stream (-1)", 2, false, true, 0, -1, R},
        {"ASF without rendered video type", 2, false, false, 0, 400'000'000, R},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clampVideoLength(R, row.fileType, row.screenCapture, row.hasVideoType, row.all, row.video),
                  row.expected);
    }
}

TEST(SeekRulesTest, TimesMoveToTheStartOfTheirAviFrame)
{
    struct Row
    {
        std::uint32_t scale, rate;
        std::int64_t in, out;
        bool moved;
    };
    // A frame lasts 10000000 * scale / rate. At 1001 / 30000 frame 2 starts at 667333.33, so
    // 667000 goes back to frame 1 at 333667. Rounding starts up keeps an aligned time in its own
    // frame: 333666 would fall into frame 0. In the last row, time * rate is beyond 64 bits.
    const Row rows[] = {
        // 25 fps: frames of 400000.
        {1, 25, 0, 0, false},
        {1, 25, 400'000, 400'000, false},
        {1, 25, 799'999, 400'000, true},
        {1, 25, 10'000'123, 10'000'000, true},
        // 29.97 fps: frame 1 starts at 333666.67, rounded up.
        {1001, 30000, 333'667, 333'667, false},
        {1001, 30000, 333'666, 0, true},
        {1001, 30000, 667'000, 333'667, true},
        {1001, 30000, 36'000'000'000, 35'999'964'000, true}, // one hour: 107892 frames
        // Two frames per second (scale below rate): frames of 5000000.
        {1, 2, 7'000'000, 5'000'000, true},
        {1, 2, 5'000'000, 5'000'000, false},
        // Half a frame per second: frames of 2 s; scale above rate no longer means "unchanged".
        {2, 1, 19'999'999, 0, true},
        {2, 1, 20'000'000, 20'000'000, false},
        // Far times do not overflow.
        {1001, 30000, 9'000'000'000'000'000'000, 8'999'999'999'999'675'334, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(::testing::Message() << row.scale << "/" << row.rate << " at " << row.in);
        std::int64_t t = row.in;
        EXPECT_EQ(alignToFrameStart(&t, row.scale, row.rate), row.moved);
        EXPECT_EQ(t, row.out);
    }
    // A zero scale or rate defines no frame length; both calls must leave the shared value
    // untouched.
    std::int64_t t = 123;
    EXPECT_FALSE(alignToFrameStart(&t, 0, 25));
    EXPECT_FALSE(alignToFrameStart(&t, 1, 0));
    EXPECT_EQ(t, 123);
}

} // namespace
