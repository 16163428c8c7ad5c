#include "MediaCheck.h"

#include "components/editengine/MediaIo.h"
#include "components/editengine/StreamCopy.h"

#include "common/TestEnv.h"
#include "common/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/mount.h>

using namespace editengine;
using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

namespace {

constexpr std::int64_t kMs = 10'000;

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden);
}

// A folder on a tmpfs of a few pages, mounted in a mount namespace of the test's own thread (the
// threads it starts inherit it; nothing outside the process sees the mount). Empty when the test
// may not mount: then only the injected failures are tried.
class SmallDisk
{
public:
    explicit SmallDisk(int bytes)
    {
        static const bool isolated =
            ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        const QString dir = TestEnv::makeTempDir();
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (isolated && ::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                                options.constData()) == 0)
            m_dir = dir;
    }
    ~SmallDisk()
    {
        if (!m_dir.isEmpty())
            ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    const QString &dir() const { return m_dir; }

private:
    QString m_dir;
};

} // namespace

// A disk that fills up while a cut is written ends it with the disk-full code and a text naming the
// write that failed, never the trailer's "success"; nothing is left, not even the temporary file.
// The muxer's output meets the full disk in its writer thread, after the trailer was written to
// memory; the byte copies meet it in their own writes.
TEST(EditEngineOutput, AFullDiskEndsTheCutWithTheFailedWriteNamedAndNothingLeft)
{
    struct Case
    {
        const char *fixture;
        int outType;
        const char *output;
    };
    const Case cases[] = {{"mp4_h264_aac.mp4", 0, "cut.mp4"},
                          {"mp4_h264_aac.mp4", 11, "cut.mkv"},
                          {"mkv_h264_aac_long.mkv", 0, "cut.mkv"},
                          {"ts_h264_aac_long.ts", 0, "cut.ts"}};
    const QString diskFull = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (const bool injected : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(injected ? "injected: " : "tmpfs: ") + c.fixture + " to " + c.output);
            SmallDisk disk(16 << 10);
            if (!injected && disk.dir().isEmpty()) {
                std::fprintf(stderr, "no tmpfs can be mounted here: only the injected failure is tried\n");
                continue;
            }
            const QString dir = injected ? TestEnv::makeTempDir() : disk.dir();
            const QString output = dir + QLatin1Char('/') + QString::fromLatin1(c.output);
            enginetest::TestContext context;
            QString errorText;
            if (injected)
                setWriteFailureForTesting(ENOSPC);
            editengine::JobState job;
            const HRESULT hr = runStreamCopyTask(
                enginetest::trimTask(TestEnv::fixture(QString::fromLatin1(c.fixture)), output, 300 * kMs, 0, c.outType),
                0, 0, job, context, errorText);
            setWriteFailureForTesting(0);
            EXPECT_EQ(hr, E_DISK_FULL);
            EXPECT_TRUE(errorText.contains(output)) << errorText.toStdString();
            EXPECT_FALSE(errorText.contains(QStringLiteral("Success"))) << errorText.toStdString();
            EXPECT_TRUE(errorText.contains(diskFull)) << errorText.toStdString();
            EXPECT_EQ(filesIn(dir), QStringList());
        }
    }
}

// Every name the file system takes works, the longest ones included: the temporary file's name is
// short, whatever the output's.
TEST(EditEngineOutput, OutputsNamedAsLongAsTheFileSystemAllowsAreWritten)
{
    struct Case
    {
        const char *fixture;
        const char *extension; // the muxer's, or a byte copy's
    };
    const Case cases[] = {{"mp4_h264_aac.mp4", "mp4"}, {"mkv_h264_aac_long.mkv", "mkv"}, {"ts_h264_aac_long.ts", "ts"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extension);
        const QString dir = TestEnv::makeTempDir();
        const QString extension = QString::fromLatin1(c.extension);
        for (const int length : {254, 255}) {
            const QString name =
                QString(length - 1 - extension.size(), QLatin1Char('n')) + QLatin1Char('.') + extension;
            ASSERT_EQ(QFile::encodeName(name).size(), length);
            enginetest::TestContext context;
            const QString source = TestEnv::fixture(QString::fromLatin1(c.fixture));
            EXPECT_EQ(enginetest::runTrimTask(source, dir + QLatin1Char('/') + name, 300 * kMs, 1500 * kMs, context),
                      S_OK)
                << length;
            const enginetest::Decoded out = enginetest::decodeFile(dir + QLatin1Char('/') + name);
            EXPECT_TRUE(out.ok);
            EXPECT_FALSE(out.frames.empty());
        }
        EXPECT_EQ(filesIn(dir).size(), 2) << filesIn(dir).join(QLatin1Char(' ')).toStdString();
    }
}

// A stream whose container needs a bitstream filter is never written unconverted: a filter that
// can't start ends the task with an error naming the filter and the stream, and leaves no file.
TEST(EditEngineOutput, ABitstreamFilterThatCannotStartEndsTheTask)
{
    struct Case
    {
        int outType;
        const char *output;
    };
    const Case cases[] = {{5, "cut.ts"}, {10, "cut.h264"}, {1, "cut.avi"}};
    const QString source = TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        const QString dir = TestEnv::makeTempDir();
        KVN_TimeLines root;
        root.timelines.push_back(enginetest::trimTask(source, dir + QLatin1Char('/') + QString::fromLatin1(c.output), 0,
                                                      1500 * kMs, c.outType));
        setFilterStartFailureForTesting(ENOSYS);
        const enginetest::JobRun run = enginetest::runJob(root);
        setFilterStartFailureForTesting(0);
        EXPECT_EQ(run.sequence, QStringLiteral("SET"));
        EXPECT_TRUE(run.errorText.contains(QStringLiteral("\"h264_mp4toannexb\""))) << run.errorText.toStdString();
        EXPECT_TRUE(run.errorText.contains(QStringLiteral("stream 0 (h264)"))) << run.errorText.toStdString();
        EXPECT_EQ(filesIn(dir), QStringList());
    }
}

// A writer thread that keeps the muxer waiting for room in its queue (a stalled disk) doesn't keep
// the task from ending: once Stop is asked, the write gives up with ECANCELED and the output is
// discarded; without a stop the bytes all arrive once the writer moves again.
TEST(EditEngineOutput, StopEndsTheWaitForAStalledWriter)
{
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stopped" : "not stopped");
        const QString dir = TestEnv::makeTempDir();
        const QString path = dir + QStringLiteral("/out.bin");
        OutputFile file;
        QString errorText;
        ASSERT_EQ(file.open(path, false, errorText), S_OK);
        setOutputWriterStalledForTesting(true);
        std::atomic<bool> stopFlag{false};
        std::atomic<bool> returned{false};
        // More than the writer's queue holds.
        const std::vector<std::uint8_t> bytes(8 << 20, 0x5a);
        std::thread muxer([&] {
            const TaskStopScope scope(stopFlag);
            avio_write(file.io(), bytes.data(), static_cast<int>(bytes.size()));
            avio_flush(file.io());
            returned = true;
        });
        EXPECT_FALSE(returned.load()) << "the queue should be full while the writer is stalled";
        if (stop)
            stopFlag = true;
        else
            setOutputWriterStalledForTesting(false);
        EXPECT_TRUE(waitFor([&] { return returned.load(); }, kWaitBound, "the write to return"));
        setOutputWriterStalledForTesting(false);
        muxer.join();
        if (stop) {
            EXPECT_EQ(file.error(), ECANCELED);
            EXPECT_NE(file.commit(errorText), S_OK);
            EXPECT_EQ(filesIn(dir), QStringList());
        } else {
            EXPECT_EQ(file.error(), 0);
            EXPECT_EQ(file.commit(errorText), S_OK) << errorText.toStdString();
            EXPECT_EQ(QFileInfo(path).size(), static_cast<qint64>(bytes.size()));
        }
    }
}
