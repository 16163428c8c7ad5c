#pragma once

#include "medialib/IIndexingTaskHost.h"
#include "medialib/IMediaLibIndexingTask.h"

#include "contracts/EditEngineApi.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

class CIndexingTask;

namespace medialib {

// The queue of the media library's index jobs: tasks wait in ascending order of file size and at
// most `slot count` of them run. Any thread; one re-entrant lock guards the slot count, counter,
// paused flag and both lists. The lock is never held while a task's callback is detached from
// its engine (a detach waits for a callback in progress, which may wait for this lock).
class IndexingScheduler final : public IIndexingTaskHost
{
public:
    explicit IndexingScheduler(IndexJobStarter starter = {});
    ~IndexingScheduler();
    IndexingScheduler(const IndexingScheduler &) = delete;
    IndexingScheduler &operator=(const IndexingScheduler &) = delete;

    void SetSlotCount(int count);
    // Queues a task for the subject; *task receives the caller's reference.
    void AddTask(IIndexingSubject *subject, IMediaLibIndexingTask **task);
    void TryStartNext();
    // The waiting task a slot would start, or null; called with the lock held.
    CIndexingTask *GetNextInactiveTask(int slot);
    void SetPaused(bool paused);
    void OnTaskFinished(int id) override;
    void ReleaseFinished();
    // Drops the waiting tasks (state 5) and cancels the running ones (state 3).
    void CancelAll();
    int GetTaskCount();

    // The progress panel walks the task list under the lock.
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }
    const std::vector<CIndexingTask *> &GetTaskList() const { return m_tasks; }

    const IndexJobStarter &GetStarter() const override { return m_starter; }
    // Joins every release thread of a finished job; for the owner's end and tests. Never called
    // on a release thread.
    void WaitForReleaseThreads();

private:
    IndexJobStarter m_starter;
    std::recursive_mutex m_lock;
    int m_slotCount = 0;
    int m_counter = 1;
    bool m_paused = false;
    std::vector<CIndexingTask *> m_tasks;    // one reference each
    std::vector<CIndexingTask *> m_finished; // one reference each
    // The release threads (they call back into this object): each is joined, by the next finish
    // once it ended, or by the end of the scheduler.
    struct ReleaseThread
    {
        std::thread thread;
        bool done = false; // under m_threadsLock
    };
    std::mutex m_threadsLock;
    std::list<ReleaseThread> m_releaseThreads;
};

} // namespace medialib
