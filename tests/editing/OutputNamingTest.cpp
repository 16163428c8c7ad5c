#include "editing/OutputNaming.h"

#include "../common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;

namespace {

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Numbered proposals: which titles count as numbered, the counter's steps over existing files.
TEST(OutputNamingTest, DefaultNames)
{
    const QString dir = TestEnv::makeTempDir() + u'/';
    const QString source = dir + QStringLiteral("clip.mp4");
    const struct
    {
        const char *previous; // relative to dir; empty for none
        std::int32_t counter;
        const char *expected;
    } cases[] = {
        {"", 1, "clip_0001.mp4"},
        {"clip_0002.mp4", 3, "clip_0003.mp4"},
        {"Holiday_2019.mp4", 2, "Holiday_0002.mp4"},
        {"Holiday 2019.mp4", 2, "Holiday 2019_0002.mp4"}, // only "_" and four digits are a number
        {"clipABCD.mkv", 4, "clipABCD_0004.mkv"},
        {"_0007.ts", 2, "clip_0002.ts"}, // nothing left of the title: the source's
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.previous);
        std::int32_t counter = c.counter;
        const QString previous = *c.previous ? dir + QString::fromLatin1(c.previous) : QString();
        EXPECT_EQ(editing::MakeDefaultOutputName(source, previous, counter), dir + QString::fromLatin1(c.expected));
        EXPECT_EQ(counter, c.counter);
    }

    // Existing files are stepped over, and the counter follows.
    touch(dir + QStringLiteral("clip_0001.mp4"));
    touch(dir + QStringLiteral("clip_0002.mp4"));
    std::int32_t counter = 1;
    EXPECT_EQ(editing::MakeDefaultOutputName(source, QString(), counter), dir + QStringLiteral("clip_0003.mp4"));
    EXPECT_EQ(counter, 3);
}

TEST(OutputNamingTest, MaskedAndFragmentNames)
{
    const QString dir = TestEnv::makeTempDir() + u'/';
    const QString source = dir + QStringLiteral("clip.mp4");
    touch(dir + QStringLiteral("clip-01.mp4"));
    touch(dir + QStringLiteral("clip-02.mp4"));

    editing::OutputFilesPage page{true, QStringLiteral("[source]-[n:2]"), false};
    std::int32_t counter = 1;
    EXPECT_EQ(editing::MakeMaskedOutputName(source, QString(), counter, &page), dir + QStringLiteral("clip-03.mp4"));
    EXPECT_EQ(counter, 3);

    // A mask without a number stops at the first existing name, proposed unchanged.
    page.mask = QStringLiteral("[source]-01");
    counter = 1;
    EXPECT_EQ(editing::MakeMaskedOutputName(source, dir + QStringLiteral("x.mkv"), counter, &page),
              dir + QStringLiteral("clip-01.mkv"));
    EXPECT_EQ(counter, 1);
    // Without the page: title + "_0001", folder and extension of the previous name.
    EXPECT_EQ(editing::MakeMaskedOutputName(source, QStringLiteral("/else/x.mkv"), counter, nullptr),
              QStringLiteral("/else/clip_0001.mkv"));

    // Fragments: the chosen title + counter; numbers whose file exists are stepped over.
    touch(dir + QStringLiteral("out0001.mp4"));
    counter = 1;
    EXPECT_EQ(editing::MakeFragmentOutputName(source, dir + QStringLiteral("out.mp4"), counter, nullptr),
              dir + QStringLiteral("out0002.mp4"));
    EXPECT_EQ(counter, 2);
    page = {true, QStringLiteral("[source]-[n:2]"), false};
    counter = 1;
    EXPECT_EQ(editing::MakeFragmentOutputName(source, dir + QStringLiteral("out.mp4"), counter, &page),
              dir + QStringLiteral("clip-03.mp4"));
}

TEST(OutputNamingTest, CameraTags)
{
    EXPECT_EQ(editing::SwapCameraTag(QStringLiteral("/v/CAM1_CAM1.mp4")), QStringLiteral("/v/CAM2_CAM2.mp4"));
    EXPECT_EQ(editing::SwapCameraTag(QStringLiteral("/v/trip_CAM2.mp4")), QStringLiteral("/v/trip_CAM1.mp4"));
    EXPECT_EQ(editing::SwapCameraTag(QStringLiteral("/v/CAM1-CAM2.mp4")), QStringLiteral("/v/CAM2-CAM2.mp4"));
    EXPECT_EQ(editing::SwapCameraTag(QStringLiteral("/v/trip.mp4")), QStringLiteral("/v/trip.mp4"));
}

} // namespace
