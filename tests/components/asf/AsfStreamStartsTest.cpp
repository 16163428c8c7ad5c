#include "AsfSynth.h"
#include "common/TestEnv.h"
#include "components/asf/AsfStreamStarts.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using clipwright::test::TestEnv;

namespace {

std::vector<asf::StreamStart> startsIn(const QByteArray &bytes)
{
    const auto size = static_cast<std::uint64_t>(bytes.size());
    return asf::findStreamStarts(
        [&](std::uint64_t offset, void *to, std::size_t count) {
            if (offset > size || count > size - offset)
                return false;
            std::memcpy(to, bytes.constData() + offset, count);
            return true;
        },
        size);
}

std::vector<asf::StreamStart> startsOf(const char *fixture)
{
    QFile file(TestEnv::fixture(QString::fromLatin1(fixture)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return startsIn(file.readAll());
}

// Each stream's first time and the cadence of its first objects, whether it is interleaved with the
// others or written whole after them (GStreamer's muxer puts four minutes of sound first, its
// pictures stamped 3,600,000 s on); nothing for a file that is no ASF.
TEST(AsfStreamStarts, FindsEachStreamsFirstPacketWhereverItLies)
{
    const struct
    {
        const char *fixture;
        std::int64_t videoMs;
        std::int64_t audioMs;
    } rows[] = {{"wmv_wmv2_wmav2.wmv", 46, 0}, {"wmv_gst_long.wmv", 3'600'000'000, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fixture);
        const std::vector<asf::StreamStart> starts = startsOf(row.fixture);
        ASSERT_EQ(starts.size(), 2u);
        for (const asf::StreamStart &s : starts) {
            ASSERT_TRUE(s.video || s.audio) << s.number;
            EXPECT_EQ(s.firstMs, s.video ? row.videoMs : row.audioMs) << s.number;
            if (!s.video)
                continue;
            ASSERT_EQ(s.timesMs.size(), asf::kStartTimes);
            EXPECT_EQ(s.timesMs.front(), row.videoMs);
            EXPECT_EQ(s.timesMs.back() - s.timesMs.front(), 40 * static_cast<std::int64_t>(asf::kStartTimes - 1));
        }
    }
    EXPECT_TRUE(startsOf("mp4_h264_aac.mp4").empty());
}

// Header fields of a small file overwritten: a preroll past 32 bits or a packet size of 0 finds no
// start (the reader refuses both), the largest 32-bit preroll still gives times before it.
TEST(AsfStreamStarts, DamagedHeaderFields)
{
    // The file properties object follows the header object; its fields from the object's start.
    constexpr std::size_t kProperties = asf::kHeaderObjectSize;
    constexpr std::size_t kPreroll = kProperties + 80;
    constexpr std::size_t kPacketSizes = kProperties + 92; // smallest, then largest
    const struct
    {
        const char *name;
        std::size_t at;
        std::string bytes;
        std::int64_t firstMs; // INT64_MIN: no starts
    } rows[] = {
        {"preroll past 32 bits", kPreroll, asfsynth::le(0x8000'0000'0000'03E8u, 8), INT64_MIN},
        {"preroll of 2^32 ms", kPreroll, asfsynth::le(std::uint64_t{1} << 32, 8), INT64_MIN},
        {"largest preroll", kPreroll, asfsynth::le(0xFFFF'FFFFu, 8), 1000 - std::int64_t{0xFFFF'FFFF}},
        {"packet size 0", kPacketSizes, asfsynth::le(0, 8), INT64_MIN},
    };
    asfsynth::Recipe recipe;
    recipe.frames = asfsynth::frames(3);
    const std::string whole = asfsynth::file(recipe);
    const std::vector<asf::StreamStart> healthy = startsIn(QByteArray::fromStdString(whole));
    ASSERT_EQ(healthy.size(), 1u);
    ASSERT_EQ(healthy.front().firstMs, 0);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::string damaged = whole;
        damaged.replace(row.at, row.bytes.size(), row.bytes);
        const std::vector<asf::StreamStart> starts = startsIn(QByteArray::fromStdString(damaged));
        if (row.firstMs == INT64_MIN) {
            EXPECT_TRUE(starts.empty());
            continue;
        }
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts.front().firstMs, row.firstMs);
        EXPECT_EQ(starts.front().timesMs.size(), 3u);
    }
}

} // namespace
