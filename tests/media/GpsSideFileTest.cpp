/*
 * Checks the two steps that lead from a video to its GPS log: deriving the path of the text file
 * beside the media, and deciding from the opening bytes of a file whether it is an NMEA log that
 * starts with an RMC sentence. Path rows are pure string work, while the log rows are written to
 * disk first because the check takes a path.
 */
#include "media/GpsSideFile.h"

#include "common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(GpsSideFile, PathBesideTheMedia)
{
    // Only the last extension is replaced, so trip.2024.avi keeps .2024, and a name without a dot
    // gets .txt appended.
    const struct
    {
        const char *media;
        const char *side;
    } rows[] = {
        {"/videos/trip.mp4", "/videos/trip.txt"},
        {"/videos/trip.2024.avi", "/videos/trip.2024.txt"},
        {"/videos/noext", "/videos/noext.txt"},
        {"clip.mp4", "clip.txt"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.media);
        EXPECT_EQ(GetTextSideFilePath(QString::fromLatin1(row.media)), QString::fromLatin1(row.side));
    }
}

TEST(GpsSideFile, RecognisesRmcLogsOnly)
{
    const QString dir = clipwright::test::TestEnv::makeTempDir(QStringLiteral("gps"));
    const struct
    {
        const char *name;
        // A QByteArray with an explicit length is needed for the row with a zero byte: built from
        // a plain C string, it would stop after $GP and only repeat the short case.
        QByteArray content;
        bool nmea;
    } rows[] = {
        {"gps rmc", "$GPRMC,120000.00,A,5546.1234,N\r\n", true},
        {"glonass rmc", "$GLRMC,1", true},
        {"exactly six bytes", "$GPRMC", true},
        {"gga first", "$GPGGA,120000.00", false},
        {"combined talker", "$GNRMC,120000.00", false},
        {"short", "$GPRM", false},
        {"zero inside", QByteArray("$GP\0MC", 6), false},
        {"empty", "", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = dir + QLatin1Char('/') + QString::fromLatin1(row.name) + QStringLiteral(".txt");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.content);
        // Closing flushes QFile's buffer, so the check below reads the whole content through its
        // own handle.
        file.close();
        EXPECT_EQ(IsNmeaGpsTextFile(path), row.nmea);
    }
    EXPECT_FALSE(IsNmeaGpsTextFile(dir + QStringLiteral("/missing.txt")));
    EXPECT_FALSE(IsNmeaGpsTextFile(dir));
    const QString pipe = dir + QStringLiteral("/pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_FALSE(IsNmeaGpsTextFile(pipe)); // no writer: refused, not waited for
    // Joins both helpers on the fixture, which needs a clip.txt starting with an RMC sentence
    // beside clip.mp4.
    const QString clip = clipwright::test::TestEnv::fixture(QStringLiteral("clip.mp4"));
    EXPECT_TRUE(IsNmeaGpsTextFile(GetTextSideFilePath(clip)));
}
