/*
 * Exercises the way paths become rows of the split list. Dropped folders are spread out into
 * files, each path is checked against the path rules and a probe, and an adder walks the paths on
 * a worker while the progress window is up, handing accepted items to a row callback on the GUI
 * thread. The ordering and cancel cases use a made-up probe with paths that need not exist; the
 * media probe and the folder cases work on real files in temporary folders.
 */
#include "tasks/SplitFileAdder.h"
#include "tasks/SplitFileProbe.h"

#include "dialogs/CDialogProgress.h"

#include "common/TestEnv.h"
#include "common/Wait.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using clipwright::test::TestEnv;

namespace {

// A probe that takes every path whose name does not start with "bad", typing it by its length.
bool acceptGood(const QString &path, SplitFileItem &item)
{
    // Only the file name is looked at, and case counts, so a folder called "bad" would not refuse
    // its files.
    if (QFileInfo(path).fileName().startsWith(QStringLiteral("bad")))
        return false;
    // The length shows that the item the probe filled is the one handed back: "/v/a:b/c:d.mp4"
    // gives 14.
    item.fileType = static_cast<int>(path.size());
    return true;
}

// The file stays empty. A failed assertion here leaves this helper only, and the calling test goes
// on.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(SplitFileAdder, ValidationLeavesOutExcludedUnprobedAndOverlongPaths)
{
    int probes = 0;
    const tasks::ProbeSplitFile probe = [&](const QString &path, SplitFileItem &item) {
        ++probes;
        return acceptGood(path, item);
    };
    EXPECT_FALSE(tasks::ValidateSplitFile(QStringLiteral("/v/list.JXTL"), probe));
    EXPECT_EQ(probes, 0) << "an excluded kind is never probed";
    // The extension is admissible, so this refusal comes from the probe.
    EXPECT_FALSE(tasks::ValidateSplitFile(QStringLiteral("/v/bad.mp4"), probe));
    // The slash and ".mp4" put this five characters over the limit. The name starts with "a",
    // which the probe would take, so only the length can refuse it.
    const QString longPath = u'/' + QString(tasks::kMaxSplitPathLength, u'a') + QStringLiteral(".mp4");
    EXPECT_FALSE(tasks::ValidateSplitFile(longPath, probe));
    const QString colons = QStringLiteral("/v/a:b/c:d.mp4"); // colons are ordinary characters
    const std::optional<SplitFileItem> item = tasks::ValidateSplitFile(colons, probe);
    ASSERT_TRUE(item);
    // The probe sets nothing but the type, so the path must have been filled in by the validation.
    EXPECT_EQ(item->path, colons);
    EXPECT_EQ(item->fileType, colons.size());
}

TEST(SplitFileAdder, ADroppedFolderGivesItsFilesAndThoseOfItsSubFolders)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("drop"));
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("clips/sub")));
    ASSERT_TRUE(QDir(dir).mkpath(QStringLiteral("empty")));
    touch(dir + QStringLiteral("/clips/a.mp4"));
    touch(dir + QStringLiteral("/clips/sub/b.wav"));
    touch(dir + QStringLiteral("/single.mkv"));
    QStringList paths =
        tasks::CollectSplitPaths({dir + QStringLiteral("/clips"), dir + QStringLiteral("/empty"),
                                  dir + QStringLiteral("/single.mkv"), dir + QStringLiteral("/missing.mp4")});
    // Two files from "clips", none from "empty", and the two paths given directly: 2 + 0 + 1 + 1.
    ASSERT_EQ(paths.size(), 4);
    // Direct paths keep their place after the folder's files. Collecting does not check that they
    // exist; the missing one passes through and is left for the probe to refuse.
    EXPECT_EQ(paths.mid(2), QStringList({dir + QStringLiteral("/single.mkv"), dir + QStringLiteral("/missing.mp4")}));
    QStringList folderFiles = paths.mid(0, 2);
    // The order inside a folder is not part of the rule, so it is evened out before comparing.
    folderFiles.sort();
    EXPECT_EQ(folderFiles,
              QStringList({dir + QStringLiteral("/clips/a.mp4"), dir + QStringLiteral("/clips/sub/b.wav")}));
}

TEST(SplitFileAdder, ThreadedAddingListsTheAcceptedPathsInOrderOnTheGuiThread)
{
    QStringList paths;
    // Every third path is bad: 2, 5, 8, 11, 14 and 17. That leaves 14 good ones, and the repeated
    // first path makes 15.
    for (int i = 0; i < 20; ++i)
        paths << QStringLiteral("/v/%1%2.mp4").arg(i % 3 == 2 ? QStringLiteral("bad") : QStringLiteral("f")).arg(i);
    paths << paths.front(); // the same file twice is listed twice
    QStringList rows;
    bool onGuiThread = true;
    tasks::SplitFileAdder adder(acceptGood, [&](const SplitFileItem &item) {
        // Once false it stays false, so a single row on another thread fails the test.
        onGuiThread = onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        rows << item.path;
    });
    QWidget owner;
    CDialogProgress progress;
    EXPECT_EQ(adder.Run(paths, progress, &owner), 15);
    QStringList expected;
    // Built by walking the input, so the comparison covers order and the repeated path as well as
    // the choice.
    for (const QString &p : paths)
        if (!p.contains(QStringLiteral("/bad")))
            expected << p;
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(progress.GetOperation(), 16);
    EXPECT_FALSE(progress.IsWindowVisible());
}

TEST(SplitFileAdder, ACancelledAddingKeepsTheRowsAddedSoFar)
{
    QStringList paths;
    for (int i = 0; i < 20; ++i)
        paths << QStringLiteral("/v/f%1.mp4").arg(i);
    QWidget owner;
    CDialogProgress progress;
    // Atomic because the worker counts while the test's thread reads.
    std::atomic<int> probes{0};
    // The sixth probe waits until the progress window is cancelled (which the fifth row does), so
    // the worker meets the cancel before the seventh path whatever the timing.
    const tasks::ProbeSplitFile probe = [&](const QString &path, SplitFileItem &item) {
        if (++probes == 6) {
            // The deadline keeps the worker from waiting for ever if the cancel never comes; the
            // counts below would then fail.
            const auto until = std::chrono::steady_clock::now() + clipwright::test::kWaitBound;
            while (!progress.IsCancelled() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Refusing the sixth path keeps the row count at five, so the cancel is pressed once.
            return false;
        }
        return acceptGood(path, item);
    };
    QStringList rows;
    tasks::SplitFileAdder adder(probe, [&](const SplitFileItem &item) {
        rows << item.path;
        if (rows.size() == 5)
            (void)progress.OnButtonCancel();
    });
    // A cancelled run still returns the number of rows it added; nothing is taken back.
    EXPECT_EQ(adder.Run(paths, progress, &owner), 5);
    EXPECT_EQ(rows, paths.mid(0, 5));
    // The cancel is seen between paths, so the remaining 14 are never probed.
    EXPECT_EQ(probes.load(), 6);
    EXPECT_TRUE(progress.IsCancelled());
}

TEST(SplitFileAdder, TheMediaProbeTypesMediaFilesAndRefusesOthers)
{
    const tasks::ProbeSplitFile probe = tasks::MakeSplitFileProbe(true);
    // Files typed by their signature; a WAV file is typed by the filter graph, whose modules this
    // program does not load.
    for (const char *name : {"mp4_h264_aac.mp4", "split_h264_aac_gop2s.mkv", "split_audio.mp3"}) {
        SCOPED_TRACE(name);
        // A fresh item each time, so a type left by the previous file cannot satisfy the check.
        SplitFileItem item;
        EXPECT_TRUE(probe(TestEnv::fixture(QString::fromLatin1(name)), item));
        EXPECT_NE(item.fileType, 0);
        EXPECT_TRUE(item.indexPath.isEmpty()) << "no index is made by listing";
    }
    SplitFileItem mp3;
    ASSERT_TRUE(probe(TestEnv::fixture(QStringLiteral("split_audio.mp3")), mp3));
    EXPECT_EQ(mp3.fileType, 3);

    const QString dir = TestEnv::makeTempDir(QStringLiteral("probe"));
    QFile fake(dir + QStringLiteral("/notes.mp4"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    // The name promises a movie and the content does not, so the probe has to look inside.
    fake.write("plain text, not a movie\n");
    // Closing writes the buffered text out before the probe opens the file.
    fake.close();
    SplitFileItem item;
    EXPECT_FALSE(probe(fake.fileName(), item));
    EXPECT_FALSE(probe(dir + QStringLiteral("/missing.mp4"), item));
}

TEST(SplitFileAdder, AFolderOfExcludedFilesAddsNothing)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("excluded"));
    for (const char *name : {"a.txt", "b.JPG", "c.mpaidx", "d.xtl"})
        touch(dir + u'/' + QLatin1String(name));
    int rows = 0;
    tasks::SplitFileAdder adder(tasks::MakeSplitFileProbe(false), [&](const SplitFileItem &) { ++rows; });
    QWidget owner;
    CDialogProgress progress;
    // The returned count and the callback's own count must agree on zero, so no row can be added
    // without being counted.
    EXPECT_EQ(adder.Run(tasks::CollectSplitPaths({dir}), progress, &owner), 0);
    EXPECT_EQ(rows, 0);
}
