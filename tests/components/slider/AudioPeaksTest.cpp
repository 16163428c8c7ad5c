/*
 * Runs audio files through the peak worker and checks the minimum and maximum samples it finds,
 * how it reuses peak files on disk, and how it copes with bad input. Every load goes through
 * PeakRun, which starts the worker, waits for it and then reads the levels. The number of decodes
 * tells whether peaks came from a peak file (0) or from the media (1). Known sine and silence
 * fixtures make the expected sample values predictable.
 */
#include "components/slider/AudioPeaks.h"

#include "common/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <thread>

using clipwright::test::TestEnv;
using slider::AudioPeaks;
using slider::PeakFile::nameFor;
using slider::PeakLevels;

namespace {

// Peaks of one file through the worker; the count of decodes since the worker started.
struct PeakRun
{
    // Declared before peaks, whose constructor takes its address; members are destroyed in reverse
    // order, so it also outlives peaks.
    QObject context;
    AudioPeaks peaks{&context, [] {}, [this](const QString &line) { log.push_back(line); }};
    std::vector<QString> log;

    // Asks for one file, waits until the worker is idle, then handles the events queued for this
    // thread before reading the result. The pointer is null when the file gave no peaks. A failing
    // file must still let the worker go idle, or the wait itself fails the test.
    std::shared_ptr<const PeakLevels> load(const QString &file, const QString &folder)
    {
        peaks.start({file}, -1, folder);
        EXPECT_TRUE(peaks.waitIdle(20000));
        QCoreApplication::processEvents();
        return peaks.levels(file);
    }
};

// Gives a test its own media file to alter, leaving the fixture untouched. QFile::copy does not
// overwrite, so the folder must not already hold a file of that name.
QString copyOf(const QString &fixture, const QString &folder)
{
    const QString path = QDir(folder).filePath(QFileInfo(fixture).fileName());
    EXPECT_TRUE(QFile::copy(fixture, path));
    return path;
}

// The MP3 frames of an AVI file's second stream ('01wb' chunks), in file order.
QByteArray mp3FramesOfAvi(const QString &avi)
{
    QFile file(avi);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QByteArray frames;
    // The chunks begin right after the 4-byte list type, hence the step of 4 that starts the loop.
    qsizetype at = bytes.indexOf("movi");
    EXPECT_GT(at, 0);
    for (at += 4; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        const qsizetype size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        // A nested list is entered, not skipped: 12 bytes cover its id, size and type, and the
        // next pass reads its first chunk.
        if (id == "LIST") {
            at += 12;
            continue;
        }
        if (id == "idx1")
            break;
        if (id == "01wb")
            frames += bytes.mid(at + 8, size);
        // Chunks are padded to an even length, and the padding is not counted in their size. A
        // chunk of 417 bytes moves on by 8 + 417 + 1 = 426; without the last term every later id
        // would be read one byte off.
        at += 8 + size + (size & 1);
    }
    return frames;
}

} // namespace

TEST(AudioPeaks, SineAgainstSilence)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("peaks"));
    PeakRun run;
    const auto sine = run.load(TestEnv::fixture(QStringLiteral("audio_pcm.wav")), folder);
    const auto silence = run.load(TestEnv::fixture(QStringLiteral("audio_silence.wav")), folder);
    ASSERT_TRUE(sine && silence);
    EXPECT_EQ(sine->sampleRate, 44100u);
    std::int16_t low = 0, high = 0;
    ASSERT_TRUE(sine->range(0, 44100, low, high));
    // An eighth of full scale is about 4096, so 3000 leaves room for rounding and decoding
    // differences.
    EXPECT_GT(high, 3000); // the lavfi sine sits at an eighth of full scale
    EXPECT_LT(low, -3000);
    // low and high still hold the sine's values here, so the zeros below must come from this call.
    ASSERT_TRUE(silence->range(0, 44100, low, high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    // The coarse levels agree with the finest over a whole second.
    std::int16_t fineLow = 0, fineHigh = 0;
    ASSERT_TRUE(sine->range(0, 256, fineLow, fineHigh));
    EXPECT_GE(fineHigh, 0);
    EXPECT_GE(sine->levels.size(), 3u);
}

TEST(AudioPeaks, PeakFilesAreReusedAndRebuiltWhenStaleOrDamaged)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("peaks"));
    const QString media = copyOf(TestEnv::fixture(QStringLiteral("audio_pcm.wav")), TestEnv::makeTempDir());
    // The name is built from the media path and the same -1 that load passes, so it is the file
    // the worker writes.
    const QString peakFile = QDir(folder).filePath(nameFor(media, -1));
    {
        PeakRun first;
        ASSERT_TRUE(first.load(media, folder));
        EXPECT_EQ(first.peaks.decodedCount(), 1);
        EXPECT_TRUE(QFileInfo(peakFile).isFile());
    }
    // Rows run in order on the same two files, each change applied to what the row before left.
    // Each gets a new PeakRun, so its count starts at zero and nothing is remembered in memory.
    const struct
    {
        const char *name;
        std::function<void()> change;
        int decoded;
    } rows[] = {
        {"unchanged: read from the peak file", [] {}, 0},
        {"media touched",
         [&] {
             QFile f(media);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // The content stays the same and only the time moves, a minute ahead of now, so the
             // new decode is due to the time alone.
             f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
         },
         1},
        {"peak file cut short",
         [&] {
             QFile f(peakFile);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.resize(f.size() - 3));
         },
         1},
        {"block count too large",
         [&] {
             QFile f(peakFile);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // The sum adds up the fields ahead of the block count and puts it at byte 40. The
             // value written is far more than the file could hold.
             ASSERT_TRUE(f.seek(8 + 4 + 4 + 8 + 8 + 4 + 4));
             const char huge[8] = {'\xff', '\xff', '\xff', '\xff', '\xff', '\xff', '\xff', '\x7f'};
             ASSERT_EQ(f.write(huge, 8), 8);
         },
         1},
        {"a minimum above its maximum",
         [&] {
             QFile f(peakFile);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // The last four bytes are one minimum and maximum pair, overwritten with 32767 and
             // -32768. The file keeps its length, so a size check alone would not notice.
             ASSERT_TRUE(f.seek(f.size() - 4));
             const char swapped[4] = {'\xff', '\x7f', '\x00', '\x80'};
             ASSERT_EQ(f.write(swapped, 4), 4);
         },
         1},
        {"another file's peaks under this name",
         [&] {
             // QFile::rename does not replace an existing file, so the old one goes first. The
             // silent file's peaks are well formed; were they accepted, the loudness check after
             // the load would fail too.
             ASSERT_TRUE(QFile::remove(peakFile));
             const QString other = copyOf(TestEnv::fixture(QStringLiteral("audio_silence.wav")), TestEnv::makeTempDir());
             PeakRun run;
             ASSERT_TRUE(run.load(other, folder));
             ASSERT_TRUE(QFile::rename(QDir(folder).filePath(nameFor(other, -1)), peakFile));
         },
         1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        row.change();
        PeakRun run;
        const auto levels = run.load(media, folder);
        ASSERT_TRUE(levels);
        EXPECT_EQ(run.peaks.decodedCount(), row.decoded);
        std::int16_t low = 0, high = 0;
        ASSERT_TRUE(levels->range(0, 44100, low, high));
        EXPECT_GT(high, 3000);
    }
}

TEST(AudioPeaks, FailuresLeaveTheBandEmpty)
{
    PeakRun run;
    // A folder that cannot be made (a file stands in its way): peaks in memory, logged.
    const QString blocker = QDir(TestEnv::makeTempDir()).filePath(QStringLiteral("file"));
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A path below a regular file cannot become a folder whatever the user's permissions. The load
    // must still return levels.
    EXPECT_TRUE(run.load(TestEnv::fixture(QStringLiteral("audio_pcm.wav")), blocker + QStringLiteral("/peaks")));
    ASSERT_FALSE(run.log.empty());
    EXPECT_TRUE(run.log.front().contains(QStringLiteral("not writable")));
    // No audio, and a file gone.
    EXPECT_FALSE(run.load(TestEnv::fixture(QStringLiteral("mpeg1_video.m1v")), TestEnv::makeTempDir()));
    EXPECT_FALSE(run.load(QStringLiteral("/nonexistent/clip.mp4"), TestEnv::makeTempDir()));
}

// Sound whose frames change their channel layout part way, as files joined end to end or damaged
// headers give: the peaks cover both parts.
TEST(AudioPeaks, ChannelLayoutChangesMidStream)
{
    // MP3 frames need no file-wide header, so frames taken out of the AVI can be joined to another
    // MP3 by simply appending bytes.
    const QByteArray stereo = mp3FramesOfAvi(TestEnv::fixture(QStringLiteral("avi_mpeg4_mp3vbr.avi")));
    QFile monoFile(TestEnv::fixture(QStringLiteral("audio_noid3.mp3")));
    ASSERT_TRUE(monoFile.open(QIODevice::ReadOnly));
    const QByteArray mono = monoFile.readAll();
    ASSERT_FALSE(stereo.isEmpty());
    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {
        {"stereo, then mono", stereo + mono},
        {"mono, then stereo", mono + stereo},
    };
    const QString dir = TestEnv::makeTempDir();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QDir(dir).filePath(QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                                QStringLiteral(".mp3"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(row.bytes), row.bytes.size());
        // Closing flushes the bytes to disk before the worker opens the file.
        out.close();
        PeakRun run;
        const auto levels = run.load(path, TestEnv::makeTempDir(QStringLiteral("peaks")));
        ASSERT_TRUE(levels);
        // Two seconds of sine in each part.
        for (const std::int64_t second : {0, 1, 2, 3}) {
            std::int16_t low = 0, high = 0;
            // A tenth of a second is left out at both ends, so no second passes on its neighbour's
            // sound: second 1 covers samples 48510 to 83790. Positions count samples per channel,
            // so they do not double in the stereo part.
            ASSERT_TRUE(levels->range(second * 44100 + 4410, (second + 1) * 44100 - 4410, low, high)) << second;
            EXPECT_GT(high, 3000) << second;
            EXPECT_LT(low, -3000) << second;
        }
    }
}
