/*
 * Checks how indexing jobs are picked, started, cancelled and ended, with fake engines in place of
 * real ones. In all but the last test the scheduler gets its job starter from FakeStarts, which
 * logs each attempt and keeps the engine it hands out; the test then plays the engine's part by
 * calling the callback installed on it. Starts made on the calling thread are checked at once,
 * while those that follow the end or failure of another job are waited for. The scheduler works
 * with raw subject pointers and a starter that refers to test locals, so CancelAll is called while
 * these still exist.
 */
#include "MediaLibTestSupport.h"

#include "medialib/CIndexingTask.h"
#include "medialib/IndexingScheduler.h"

#include "common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

using namespace medialib;
using namespace medialib::test;

namespace {

constexpr std::int64_t kMB = 1024 * 1024;

// Starts jobs on fake engines, writing a partial index file for each; files named in `refuse`
// fail to start (the mapped value as the answer). The scheduler starts jobs on its release
// threads too, so what the starter records is read through the accessors, under `lock`.
struct FakeStarts
{
    const QString folder = clipwright::test::TestEnv::makeTempDir(QStringLiteral("index"));
    std::map<QString, HRESULT> refuse; // set before the first start

    // Returns a copy, so a caller can index and compare it after the lock is released, even while
    // another thread records a further start.
    std::vector<QString> startedPaths()
    {
        std::lock_guard guard(lock);
        return started;
    }
    // Throws through at() if no job was started for the path. The reference stays usable after the
    // scheduler lets go of the engine, because the map holds its own until this object is
    // destroyed.
    FakeIndexEngine &engine(const QString &mediaPath)
    {
        std::lock_guard guard(lock);
        return *engines.at(mediaPath);
    }

    IndexJobStarter starter()
    {
        // The lambda captures `this`, so a FakeStarts must outlive the scheduler using it.
        // Declaring it before the scheduler is enough, as locals are destroyed in reverse order.
        return [this](const QString &mediaPath, IEditEngineControlCB *callback, const QString &, QString *indexPath,
                      platform::ComPtr<IEditEngineControl> *engine, bool) -> HRESULT {
            std::lock_guard guard(lock);
            // Recorded before the refusal check, so startedPaths() counts attempts, including the
            // refused ones.
            started.push_back(mediaPath);
            if (const auto it = refuse.find(mediaPath); it != refuse.end())
                return it->second;
            auto fake = platform::makeCom<FakeIndexEngine>();
            *indexPath = folder + QStringLiteral("/") + QFileInfo(mediaPath).fileName() + QStringLiteral(".mpaidx");
            // A real file on disk lets a test see whether cancelling the job deletes it.
            QFile partial(*indexPath);
            EXPECT_TRUE(partial.open(QIODevice::WriteOnly));
            partial.write("partial");
            (void)fake->SetCallback(callback);
            *engine = fake;
            engines[mediaPath] = fake;
            return S_OK;
        };
    }

private:
    std::mutex lock;
    std::vector<QString> started;                                 // under lock
    std::map<QString, platform::ComPtr<FakeIndexEngine>> engines; // by media path, under lock
};

// Members are destroyed in reverse order, so the task reference is released before the subject the
// task was made for.
struct Queued
{
    std::unique_ptr<FakeSubject> subject;
    platform::ComPtr<IMediaLibIndexingTask> task;
};

// Index 0 gets the path /media/f0.mp3, index 1 /media/f1.mp3 and so on, which lets a test name a
// file in `refuse` beforehand. Unless the scheduler is paused, a job may start on the first
// AddTask, before the later files are queued.
std::vector<Queued> queue(IndexingScheduler &scheduler, const std::vector<std::int64_t> &sizes)
{
    std::vector<Queued> out;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        Queued q;
        q.subject = std::make_unique<FakeSubject>(sizes[i], QStringLiteral("/media/f%1.mp3").arg(i));
        IMediaLibIndexingTask *task = nullptr;
        scheduler.AddTask(q.subject.get(), &task);
        // AddTask hands out a reference the caller must release; attach takes it over without
        // adding another.
        q.task = platform::ComPtr<IMediaLibIndexingTask>::attach(task);
        out.push_back(std::move(q));
    }
    return out;
}

int stateOf(const Queued &q)
{
    int state = -1;
    (void)q.task->GetState(&state);
    return state;
}

} // namespace

// Row two, traced: sizes 4, 3, 2, 1 have the indices 0 to 3. Slot 0 takes the smallest, size 1 at
// index 3; slot 1 takes the earliest queued of the larger ones, size 4 at index 0. When slot 0 is
// freed, the smallest still waiting is size 2 at index 2.
TEST(IndexingSchedulerTest, SlotsTakeTheSmallestFileAndTheEarliestQueuedOfTheLargerHalf)
{
    struct Row
    {
        std::vector<std::int64_t> sizes; // queued in this order while paused
        std::vector<std::size_t> firstTwo; // indices of the queued files started on resume
        std::size_t afterFirstEnds;        // the file slot 0 takes when its job ends
    };
    const Row rows[] = {
        {{10 * kMB, 20 * kMB, 30 * kMB}, {0, 1}, 2},
        {{4, 3, 2, 1}, {3, 0}, 2},
        {{5, 5, 5}, {0, 1}, 2}, // equal sizes keep their queueing order
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.sizes.size());
        FakeStarts starts;
        IndexingScheduler scheduler(starts.starter());
        scheduler.SetSlotCount(2);
        // Without the pause the first file queued would start at once, whatever its size, and the
        // choice between all of them could not be tested.
        scheduler.SetPaused(true);
        std::vector<Queued> tasks = queue(scheduler, row.sizes);
        for (const Queued &q : tasks)
            EXPECT_EQ(stateOf(q), TaskState::Queued) << "nothing starts while paused";
        scheduler.SetPaused(false);
        // Read without waiting, so both slots must have been filled by the time SetPaused returns.
        const std::vector<QString> firstTwo = starts.startedPaths();
        ASSERT_EQ(firstTwo.size(), 2u);
        EXPECT_EQ(firstTwo[0], tasks[row.firstTwo[0]].subject->item.m_path);
        EXPECT_EQ(firstTwo[1], tasks[row.firstTwo[1]].subject->item.m_path);

        // The job of slot 0 ends: the next smallest waiting file takes the freed slot.
        FakeIndexEngine &first = starts.engine(firstTwo[0]);
        first.currentCallback()->OnStarted();
        first.currentCallback()->OnStopped();
        EXPECT_EQ(stateOf(tasks[row.firstTwo[0]]), TaskState::Done);
        // The follow-up start may come from a release thread after OnStopped has returned, hence
        // the wait.
        ASSERT_TRUE(waitUntil([&] { return starts.startedPaths().size() == 3; }));
        EXPECT_EQ(starts.startedPaths()[2], tasks[row.afterFirstEnds].subject->item.m_path);
        scheduler.CancelAll();
    }
}

TEST(IndexingSchedulerTest, SecondSlotScansFromTheMiddleOfTheWaitingTasks)
{
    FakeStarts starts;
    IndexingScheduler scheduler(starts.starter());
    scheduler.SetSlotCount(2);
    scheduler.SetPaused(true);
    // Queued 4, 3, 2, 1, 6: in the list 1, 2, 3, 4, 6; slot 1 scans positions 1..4 (5 / 2 - 1).
    std::vector<Queued> tasks = queue(scheduler, {4, 3, 2, 1, 6});
    // Both picks are made under one lock and while paused, so they see the same list and neither
    // starts anything. The task pointers stay valid after Unlock because `tasks` holds references.
    scheduler.Lock();
    CIndexingTask *forSlot1 = scheduler.GetNextInactiveTask(1);
    CIndexingTask *forSlot0 = scheduler.GetNextInactiveTask(0);
    scheduler.Unlock();
    ASSERT_NE(forSlot1, nullptr);
    // Positions 1 to 4 hold the sizes 2, 3, 4 and 6; of these, 4 was queued first.
    EXPECT_EQ(forSlot1->GetFileSize(), 4); // sequence 0, the first queued
    EXPECT_EQ(forSlot0->GetFileSize(), 1);
    scheduler.CancelAll();
}

TEST(IndexingSchedulerTest, CancelAllDropsWaitingTasksAndCancelsTheRunningOne)
{
    FakeStarts starts;
    IndexingScheduler scheduler(starts.starter());
    scheduler.SetSlotCount(1);
    std::vector<Queued> tasks = queue(scheduler, {1, 2, 3});
    ASSERT_EQ(starts.startedPaths().size(), 1u);
    // Taken before CancelAll, so that the file can be looked up after the job is gone.
    const QString partial = tasks[0].task->GetIndexFileName();
    ASSERT_TRUE(QFileInfo::exists(partial));
    FakeIndexEngine &engine = starts.engine(tasks[0].subject->item.m_path);

    scheduler.CancelAll();
    EXPECT_EQ(stateOf(tasks[0]), TaskState::Failed);
    EXPECT_EQ(stateOf(tasks[1]), TaskState::Dropped);
    EXPECT_EQ(stateOf(tasks[2]), TaskState::Dropped);
    EXPECT_EQ(scheduler.GetTaskCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(partial)) << "the partial index is deleted";
    EXPECT_TRUE(engine.stopped);
    EXPECT_EQ(engine.currentCallback(), nullptr) << "the callback is detached";
    EXPECT_EQ(starts.startedPaths().size(), 1u) << "nothing else starts";
}

TEST(IndexingSchedulerTest, FailedStartEndsInStateThreeAndFreesItsSlot)
{
    // S_FALSE counts as success for the SUCCEEDED macro, yet a starter answering it has supplied
    // no engine, so it must end the task just as E_FAIL does.
    for (const HRESULT refusal : {E_FAIL, S_FALSE}) {
        SCOPED_TRACE(refusal);
        FakeStarts starts;
        IndexingScheduler scheduler(starts.starter());
        scheduler.SetSlotCount(1);
        starts.refuse[QStringLiteral("/media/f0.mp3")] = refusal;
        std::vector<Queued> tasks = queue(scheduler, {1, 2});
        EXPECT_EQ(stateOf(tasks[0]), TaskState::Failed);
        EXPECT_TRUE(tasks[0].task->GetIndexFileName().isEmpty());
        // The refused attempt is the first entry, so a size of 2 means the second file was
        // started.
        ASSERT_TRUE(waitUntil([&] { return starts.startedPaths().size() == 2; })) << "the slot is free again";
        EXPECT_EQ(scheduler.GetTaskCount(), 1);
        // Cancelling the failed task deletes nothing: its job never wrote a file.
        EXPECT_EQ(tasks[0].task->Cancel(), S_OK);
        scheduler.CancelAll();
    }
}

TEST(IndexingSchedulerTest, ProgressOfAnUnstartedTaskLeavesTheValueAndAnErrorStaysTheOutcome)
{
    FakeStarts starts;
    IndexingScheduler scheduler(starts.starter());
    scheduler.SetSlotCount(1);
    std::vector<Queued> tasks = queue(scheduler, {1, 2});
    int value = 77;
    EXPECT_EQ(tasks[1].task->GetProgress(&value), S_OK);
    EXPECT_EQ(value, 77);
    FakeIndexEngine &engine = starts.engine(tasks[0].subject->item.m_path);
    engine.progress = 40;
    EXPECT_EQ(tasks[0].task->GetProgress(&value), S_OK);
    EXPECT_EQ(value, 40);
    IEditEngineControlCB *callback = engine.currentCallback();
    // OnStopped alone would end the job as Done; after an OnError it must not overwrite the
    // failure.
    callback->OnError(5, u"broken");
    callback->OnStopped();
    EXPECT_EQ(stateOf(tasks[0]), TaskState::Failed);
    scheduler.CancelAll();
}

TEST(IndexingSchedulerTest, AJobWritesOnlyAnIndexNameOfItsOwnFile)
{
    QString wished;
    int starts = 0;
    IndexingScheduler scheduler([&wished, &starts](const QString &, IEditEngineControlCB *, const QString &,
                                                   QString *indexPath, platform::ComPtr<IEditEngineControl> *, bool) {
        ++starts;
        // On entry *indexPath holds the name the job proposes to write to. A name unrelated to the
        // media file must not get this far, so an empty string is expected.
        wished = *indexPath;
        return E_FAIL;
    });
    scheduler.SetSlotCount(1);
    FakeSubject subject(1, QStringLiteral("/media/song.mp3"));
    subject.item.SetIndexPath(QStringLiteral("/home/user/.bashrc")); // read from a project
    IMediaLibIndexingTask *task = nullptr;
    scheduler.AddTask(&subject, &task);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(wished.isEmpty());
    // This test keeps the raw pointer from AddTask, so it gives the reference back itself.
    task->Release();
    scheduler.CancelAll();
}
