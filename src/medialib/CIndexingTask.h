#pragma once

#include "medialib/IIndexingTaskHost.h"
#include "medialib/IMediaLibIndexingTask.h"

#include "contracts/EditEngineApi.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

// One index job of a media-library item: hands the job to its own editing engine and takes the
// engine's callbacks. Reference counted; the scheduler and the tile each hold one reference.
// State, running flag and slot are atomics: the engine's thread writes them, the tile's watcher
// and the panel read them. The scheduler pointer is guarded by the scheduler's lock.
class CIndexingTask final : public IMediaLibIndexingTask, public IEditEngineControlCB
{
public:
    CIndexingTask(int id, std::int64_t fileSize, medialib::IIndexingTaskHost *scheduler,
                  medialib::IIndexingSubject *subject);

    // ---- IUnknown (one count for both interfaces) ----
    HRESULT QueryInterface(const IID &iid, void **object) override;
    std::uint32_t AddRef() override { return ++m_refs; }
    std::uint32_t Release() override;

    // ---- IMediaLibIndexingTask ----
    HRESULT GetState(int *state) override;
    HRESULT GetProgress(int *percent) override;
    QString GetIndexFileName() override;
    // Stops the job, deletes the index file this task's job was writing, ends in state 3.
    HRESULT Cancel() override;

    // ---- IEditEngineControlCB ----
    HRESULT OnStarted() override { return OnStart(); }
    HRESULT OnStopped() override { return OnStop(); }
    HRESULT OnNotify() override { return S_OK; }
    HRESULT OnError(std::int32_t code, const char16_t *text) override;

    // Starts the engine job; called by the scheduler with its lock held. A failed start (or no
    // index file that can be written) ends the task in state 3 through the scheduler.
    HRESULT Start();
    HRESULT OnStart();
    HRESULT OnStop();

    int GetId() const { return m_id; }
    int GetSequence() const { return m_sequence; }
    std::int64_t GetFileSize() const { return m_fileSize; }
    int GetStateValue() const { return m_state.load(); }
    bool IsRunning() const { return m_running.load(); }
    int GetSlot() const { return m_slot.load(); }
    void SetSlot(int slot) { m_slot = slot; }
    void SetState(int state) { m_state = state; }
    // Cleared by the scheduler under its lock; once cleared it stays cleared.
    medialib::IIndexingTaskHost *GetScheduler() const { return m_scheduler.load(); }
    void ClearScheduler() { m_scheduler = nullptr; }
    QString GetIndexPathForTrace();

private:
    ~CIndexingTask();
    void finishJob(int state);
    void detachCallback();

    std::atomic<std::uint32_t> m_refs{0};
    const int m_id;
    const int m_sequence;
    const std::int64_t m_fileSize;
    std::atomic<medialib::IIndexingTaskHost *> m_scheduler;
    medialib::IIndexingSubject *m_subject;
    std::atomic<int> m_state{medialib::TaskState::Queued};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_slot{-1};

    std::mutex m_lock;   // guards the fields below
    QString m_indexPath; // the file this task's job writes; empty until the job started
    platform::ComPtr<IEditEngineControl> m_engine;
};
