#include "medialib/IndexingScheduler.h"

#include "medialib/CIndexingTask.h"
#include "medialib/MediaLibraryItemInfo.h"

#include "media/MPEG2Helper.h"

#include <QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <thread>

namespace medialib {

namespace {

Q_LOGGING_CATEGORY(lcIndexing, "clipwright.medialib.indexing", QtDebugMsg)

} // namespace

IndexingScheduler::IndexingScheduler(IndexJobStarter starter)
    : m_starter(starter ? std::move(starter) : IndexJobStarter(&MPEG2Helper::CreateIndex))
{
}

IndexingScheduler::~IndexingScheduler()
{
    CancelAll();
    WaitForReleaseThreads();
}

void IndexingScheduler::SetSlotCount(int count)
{
    std::lock_guard lock(m_lock);
    m_slotCount = count;
}

void IndexingScheduler::AddTask(IIndexingSubject *subject, IMediaLibIndexingTask **task)
{
    std::lock_guard lock(m_lock);
    const MediaLibraryItemInfo *item = subject ? subject->GetItemInfo() : nullptr;
    const std::int64_t size = item ? item->m_fileSize : 0;
    if (task)
        *task = nullptr;
    auto *created = new CIndexingTask(m_counter, size, this, subject);
    IMediaLibIndexingTask *forTile = nullptr;
    (void)created->QueryInterface(IID_IMediaLibIndexingTask, reinterpret_cast<void **>(&forTile));
    created->AddRef(); // the scheduler's
    if (task)
        *task = forTile;
    else
        forTile->Release();
    // Before the first strictly larger file: equal sizes keep their queueing order.
    const auto at = std::find_if(m_tasks.begin(), m_tasks.end(),
                                 [size](const CIndexingTask *queued) { return queued->GetFileSize() > size; });
    m_tasks.insert(at, created);
    ++m_counter;
    if (!m_paused)
        TryStartNext();
}

void IndexingScheduler::TryStartNext()
{
    std::lock_guard lock(m_lock);
    const auto running = std::count_if(m_tasks.begin(), m_tasks.end(),
                                       [](const CIndexingTask *task) { return task->IsRunning(); });
    if (running >= m_slotCount)
        return;
    int slot = -1;
    for (int candidate = 0; candidate < m_slotCount && slot < 0; ++candidate) {
        const bool held = std::any_of(m_tasks.begin(), m_tasks.end(), [candidate](const CIndexingTask *task) {
            return task->IsRunning() && task->GetSlot() == candidate;
        });
        if (!held)
            slot = candidate;
    }
    CIndexingTask *next = GetNextInactiveTask(slot);
    if (!next)
        return;
    next->SetSlot(slot);
    (void)next->Start();
}

CIndexingTask *IndexingScheduler::GetNextInactiveTask(int slot)
{
    std::lock_guard lock(m_lock);
    std::vector<CIndexingTask *> waiting;
    for (CIndexingTask *task : m_tasks)
        if (!task->IsRunning())
            waiting.push_back(task);
    if (waiting.empty())
        return nullptr;
    CIndexingTask *chosen = waiting.front();
    if (slot != 0) {
        // Other slots take the earliest queued task of the larger half, so that one big file
        // does not wait behind every small one.
        const std::size_t from = static_cast<std::size_t>(std::max<int>(0, static_cast<int>(waiting.size()) / 2 - 1));
        chosen = waiting[from];
        for (std::size_t i = from; i < waiting.size(); ++i)
            if (waiting[i]->GetSequence() < chosen->GetSequence())
                chosen = waiting[i];
    }
    qCDebug(lcIndexing, "GetNextInactiveTask(%d) -> %lld,%s", slot, static_cast<long long>(chosen->GetFileSize()),
            qUtf8Printable(chosen->GetIndexPathForTrace()));
    return chosen;
}

void IndexingScheduler::SetPaused(bool paused)
{
    std::lock_guard lock(m_lock);
    m_paused = paused;
    if (!paused)
        for (int i = 0; i < m_slotCount; ++i)
            TryStartNext();
}

void IndexingScheduler::OnTaskFinished(int id)
{
    {
        std::lock_guard lock(m_lock);
        const auto it = std::find_if(m_tasks.begin(), m_tasks.end(),
                                     [id](const CIndexingTask *task) { return task->GetId() == id; });
        if (it != m_tasks.end()) {
            // Out of the list, the task no longer reports to this scheduler.
            (*it)->ClearScheduler();
            m_finished.push_back(*it);
            m_tasks.erase(it);
        }
    }
    // The references are released and the next job started on a thread of its own, so that the
    // engine's callback returns at once.
    std::list<ReleaseThread> ended;
    {
        std::lock_guard lock(m_threadsLock);
        for (auto it = m_releaseThreads.begin(); it != m_releaseThreads.end();)
            if (it->done)
                ended.splice(ended.end(), m_releaseThreads, it++);
            else
                ++it;
        ReleaseThread *node = &m_releaseThreads.emplace_back();
        node->thread = std::thread([this, node] {
            ReleaseFinished();
            std::lock_guard threadsLock(m_threadsLock);
            node->done = true;
        });
    }
    // Threads that ended no longer touch this object: joined outside the lock they took last.
    for (ReleaseThread &thread : ended)
        thread.thread.join();
}

void IndexingScheduler::ReleaseFinished()
{
    std::lock_guard lock(m_lock);
    for (CIndexingTask *task : m_finished)
        task->Release();
    m_finished.clear();
    if (!m_paused)
        TryStartNext();
}

void IndexingScheduler::CancelAll()
{
    std::vector<CIndexingTask *> running;
    {
        std::lock_guard lock(m_lock);
        for (CIndexingTask *task : m_tasks) {
            task->ClearScheduler();
            if (task->IsRunning()) {
                running.push_back(task);
            } else {
                task->SetState(TaskState::Dropped);
                task->Release();
            }
        }
        m_tasks.clear();
    }
    // Cancelling detaches the engine's callback, which may wait for a callback in progress that
    // itself waits for the lock: so it happens outside it.
    for (CIndexingTask *task : running) {
        (void)task->Cancel();
        task->Release();
    }
    ReleaseFinished();
}

int IndexingScheduler::GetTaskCount()
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(m_tasks.size());
}

void IndexingScheduler::WaitForReleaseThreads()
{
    // A release thread may start the next job, whose finish adds a thread: until none is left.
    for (;;) {
        std::list<ReleaseThread> threads;
        {
            std::lock_guard lock(m_threadsLock);
            threads.swap(m_releaseThreads);
        }
        if (threads.empty())
            return;
        for (ReleaseThread &thread : threads)
            thread.thread.join();
    }
}

} // namespace medialib
