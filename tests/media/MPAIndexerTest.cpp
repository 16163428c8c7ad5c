/*
 * Runs CMPAIndexer against a fake engine whose mode decides how the run goes. A run starts with
 * StartIndexing, gets its engine from the installed factory, lets it write under a temporary name
 * and puts that file in place as the index only after a clean end. The tests follow this path
 * through success, cancelling, engine failures, an index already in place and destruction in
 * mid-run. They share one index folder on disk, which is why it is cleared before each test, and
 * the factory has to be installed before a run starts.
 */
#include "media/CMPAIndexer.h"

#include "FakeIndexEngine.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"
#include "common/Wait.h"
#include "mediaindex/IndexFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

using namespace indextest;
using clipwright::test::kWaitBound;
using clipwright::test::waitFor;

namespace {

using clipwright::test::writeFile;

// Rewrites a file with other content of the same size, keeping its last-write time to the
// nanosecond: only the content hash can tell the difference.
void replaceContentKeepingTime(const QString &path, char fill)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat before
    {};
    // A failed ASSERT leaves only this helper and not the calling test. The times must be read
    // before the write below, which would set a new last-write time.
    ASSERT_EQ(::stat(name.constData(), &before), 0);
    writeFile(path, QByteArray(static_cast<qsizetype>(before.st_size), fill));
    // utimensat expects the access time first and the last-write time second.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
}

class MPAIndexerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(mediaindex::GetIndexFolder()).removeRecursively(); // indexes of earlier tests share names
        dir = clipwright::test::TestEnv::makeTempDir();
        media = dir + QStringLiteral("/movie.mp3");
        // Each test's media has the same title and size and so maps to movie_200000.mpaidx,
        // whatever its temporary directory. A leftover index of the same content would pass for
        // current.
        writeFile(media, QByteArray(200'000, 'a'));
    }
    // Runs one indexing to its end.
    HRESULT run(CMPAIndexer &indexer, IIndexProgress *progress = nullptr)
    {
        // EXPECT is used because ASSERT cannot return from a function with a result. After a
        // refused start or a timeout the failure is recorded and the result is read all the same.
        EXPECT_TRUE(indexer.StartIndexing(media, progress));
        EXPECT_TRUE(waitFor([&] { return indexer.IsDone(); }, kWaitBound, "indexer.IsDone()"));
        return indexer.GetResult();
    }

    QString dir, media;
};

TEST_F(MPAIndexerTest, IndexNameCarriesTitleAndSize)
{
    const QString folder = mediaindex::GetIndexFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(QDir(folder).exists());

    const QString big = dir + QStringLiteral("/clip.final.mp3");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Sets the size without writing any data; the size is all that the name needs from this
        // file. Only the last extension is dropped, so clip.final stays whole.
        ASSERT_TRUE(f.resize(1'234'567));
    }
    EXPECT_EQ(CMPAIndexer::GetIndexFileName(big), folder + QStringLiteral("/clip.final_1234567.mpaidx"));
    EXPECT_EQ(CMPAIndexer::GetTempIndexFileName(big), folder + QStringLiteral("/clip.final_1234567.mpaidx.tmp"));

    // The same name and size elsewhere share the name; another size does not.
    QDir().mkpath(dir + QStringLiteral("/copy"));
    const QString copy = dir + QStringLiteral("/copy/movie.mp3");
    writeFile(copy, QByteArray(200'000, 'b'));
    EXPECT_EQ(CMPAIndexer::GetIndexFileName(copy), CMPAIndexer::GetIndexFileName(media));
    // One byte more changes the name from movie_200000 to movie_200001, while different bytes of
    // equal size did not.
    writeFile(copy, QByteArray(200'001, 'b'));
    EXPECT_NE(CMPAIndexer::GetIndexFileName(copy), CMPAIndexer::GetIndexFileName(media));

    // A name that would not fit is refused, not cut.
    EXPECT_TRUE(
        CMPAIndexer::GetIndexFileName(dir + QLatin1Char('/') + QString(300, u'x') + QStringLiteral(".mp3")).isEmpty());
}

TEST_F(MPAIndexerTest, CompletedRunPublishesTheIndex)
{
    auto engine = platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::Completes);
    ScopedEngineFactory factory(engine);
    FakeProgress progress;
    // Declared last and so destroyed first, while the progress object and the factory still exist.
    CMPAIndexer indexer;
    EXPECT_FALSE(CMPAIndexer::IsIndexed(media));

    EXPECT_EQ(run(indexer, &progress), S_OK);
    EXPECT_TRUE(CMPAIndexer::IsIndexed(media));
    EXPECT_FALSE(QFile::exists(CMPAIndexer::GetTempIndexFileName(media)));
    EXPECT_EQ(engine->text(editengine::Param::Source), media);
    // The engine is pointed at the temporary name, so a half-written file never sits under the
    // name that IsIndexed looks for.
    EXPECT_EQ(engine->text(editengine::Param::IndexOutput), CMPAIndexer::GetTempIndexFileName(media));
    EXPECT_TRUE(progress.engine.load());
    // Checked without waiting: once IsDone is true, the engine must no longer hold the callback.
    EXPECT_FALSE(engine->callbackAttached.load());

    // The engine's file is put in place as it was written, with the media's last-write time.
    const QString indexName = CMPAIndexer::GetIndexFileName(media);
    {
        QFile index(indexName);
        ASSERT_TRUE(index.open(QIODevice::ReadOnly));
        EXPECT_EQ(index.readAll(), engine->written());
    }
    EXPECT_EQ(QFileInfo(indexName).lastModified(), QFileInfo(media).lastModified());

    // New content of the same name, size and last-write time makes the index outdated.
    replaceContentKeepingTime(media, 'c');
    EXPECT_FALSE(CMPAIndexer::IsIndexed(media));
}

TEST_F(MPAIndexerTest, CancelLeavesOnlyTheTemporaryFile)
{
    auto engine = platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::RunsUntilStopped);
    ScopedEngineFactory factory(engine);
    FakeProgress progress;
    CMPAIndexer indexer;
    ASSERT_TRUE(indexer.StartIndexing(media, &progress));
    // Waiting for reported progress ensures that the stop below hits a running engine and not one
    // still being set up.
    ASSERT_TRUE(waitFor([&] { return progress.percent.load() == 42; }, kWaitBound, "progress.percent.load() == 42"));
    // The cancel request goes through the progress object; the indexer picks it up from there, and
    // no method of the indexer is called.
    progress.stopped = true;
    ASSERT_TRUE(waitFor([&] { return indexer.IsDone(); }, kWaitBound, "indexer.IsDone()"));

    EXPECT_TRUE(indexer.IsCancelled());
    EXPECT_EQ(indexer.GetResult(), E_ABORT);
    EXPECT_FALSE(QFile::exists(CMPAIndexer::GetIndexFileName(media)));
    EXPECT_TRUE(QFile::exists(CMPAIndexer::GetTempIndexFileName(media)));
}

TEST_F(MPAIndexerTest, FailingEnginesEndTheRunWithoutAnIndex)
{
    struct Case
    {
        const char *name;
        // A function instead of a ready engine, so that each engine is made only when its case
        // runs. An empty pointer stands for an engine that could not be created.
        std::function<ComPtr<IEditEngineControl>()> engine;
        HRESULT expected;
    };
    const Case cases[] = {
        {"not created", [] { return ComPtr<IEditEngineControl>(); }, REGDB_E_CLASSNOTREG},
        {"error without stop",
         [] {
             return ComPtr<IEditEngineControl>(
                 platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::FailsSilently));
         },
         E_FAIL},
        {"error, then stop, after a complete index",
         [] {
             // A complete file on disk is not enough: an error reported by the engine outweighs
             // it.
             return ComPtr<IEditEngineControl>(
                 platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::FailsAfterIndex));
         },
         E_FAIL},
        {"output that is no index of the media",
         [] {
             // The engine reports success here, so the failure has to come from the indexer
             // checking the output before it puts it in place.
             return ComPtr<IEditEngineControl>(
                 platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::CompletesWithJunk));
         },
         E_FAIL},
        {"complete index, but the stop times out",
         [] {
             // Even a finished index is withheld when the engine cannot be confirmed as stopped,
             // and the timeout becomes the result of the run.
             return ComPtr<IEditEngineControl>(platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::StopTimesOut));
         },
         HRESULT_FROM_WIN32(ERROR_TIMEOUT)},
        {"complete index, but every detach times out",
         [] {
             return ComPtr<IEditEngineControl>(
                 platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::DetachTimesOut));
         },
         HRESULT_FROM_WIN32(ERROR_TIMEOUT)},
        {"start refused",
         [] {
             return ComPtr<IEditEngineControl>(platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::RefusesStart));
         },
         E_FAIL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEngineFactory factory(c.engine());
        CMPAIndexer indexer;
        EXPECT_EQ(run(indexer), c.expected);
        EXPECT_FALSE(CMPAIndexer::IsIndexed(media));
        // Not the same as the check above: IsIndexed is also false for an invalid index, whereas
        // this requires that no file at all is left under the final name.
        EXPECT_FALSE(QFile::exists(CMPAIndexer::GetIndexFileName(media)));
    }
}

TEST_F(MPAIndexerTest, RenameOntoAnExistingIndex)
{
    auto engine = platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::Completes);
    ScopedEngineFactory factory(engine);
    {
        // The inner scope ends this indexer, so that the later runs meet only its file on disk.
        CMPAIndexer first;
        ASSERT_EQ(run(first), S_OK);
    }
    // A current index stays and the second run reports that it could not put its own in place.
    {
        // A new engine for each run, with the inner factory taking over for the length of the
        // block.
        auto again = platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::Completes);
        ScopedEngineFactory second(again);
        CMPAIndexer indexer;
        // The index already in place was made from the same content, so it wins. The new output
        // stays under its temporary name.
        EXPECT_EQ(run(indexer), HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS));
        EXPECT_TRUE(QFile::exists(CMPAIndexer::GetTempIndexFileName(media)));
        EXPECT_TRUE(CMPAIndexer::IsIndexed(media));
    }
    // An index of other content under the same name gives way to the new one.
    replaceContentKeepingTime(media, 'd');
    ASSERT_FALSE(CMPAIndexer::IsIndexed(media));
    {
        // The index on disk was built from the letter a, while the media now holds the letter d
        // under the same index name. The temporary file of the second run is also still there, so
        // this run has to cope with both leftovers.
        auto third = platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::Completes);
        ScopedEngineFactory factory3(third);
        CMPAIndexer indexer;
        EXPECT_EQ(run(indexer), S_OK);
        EXPECT_TRUE(CMPAIndexer::IsIndexed(media));
    }
}

TEST_F(MPAIndexerTest, DestroyingDuringARunCancelsIt)
{
    auto engine = platform::makeCom<FakeIndexEngine>(FakeIndexEngine::Mode::RunsUntilStopped);
    ScopedEngineFactory factory(engine);
    {
        CMPAIndexer indexer;
        ASSERT_TRUE(indexer.StartIndexing(media, nullptr));
        // Waits until the engine holds the callback, so that the destructor at the end of the
        // block meets an engine that could still call back.
        ASSERT_TRUE(
            waitFor([&] { return engine->callbackAttached.load(); }, kWaitBound, "engine->callbackAttached.load()"));
    }
    // There is no waiting here on purpose: the destructor may return only after the callback is
    // detached, or the engine could call into a destroyed indexer.
    EXPECT_FALSE(engine->callbackAttached.load());
    EXPECT_FALSE(QFile::exists(CMPAIndexer::GetIndexFileName(media)));
}

} // namespace
