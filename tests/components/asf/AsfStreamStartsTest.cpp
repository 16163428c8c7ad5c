#include "common/TestEnv.h"
#include "components/asf/AsfStreamStarts.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

using clipwright::test::TestEnv;

namespace {

std::vector<asf::StreamStart> startsOf(const char *fixture)
{
    QFile file(TestEnv::fixture(QString::fromLatin1(fixture)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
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

} // namespace
