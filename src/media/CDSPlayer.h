#pragma once

#include "CDSGraph.h"
#include "CExc.h"
#include "CW32Event.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace DSUtils {

// A custom graph driven by a worker thread of its own: Run, Pause and Stop become command events
// that the worker performs on the graph, announcing the results through state events; between
// commands the worker polls the graph's events and state every 50 ms. The owner's thread commands,
// seeks and destroys; the worker runs the On* handlers. A most-derived class whose handlers use its
// own members calls ShutdownWorker() first in its destructor.
class CDSPlayer : public CDSCustomGraph
{
public:
    // Values of GetState and of the stored state.
    enum : std::int32_t {
        kStateStopped = 0,
        kStatePaused = 1,
        kStateRunning = 2,
        kStateCantCue = 16,
        kStateTransition = 32,
        kStateNoGraph = 48,
        kStateError = 64,
    };
    static constexpr std::uint32_t kCommandWaitMs = 1000;
    static constexpr std::uint32_t kIdleWaitMs = 50;
    static constexpr std::uint32_t kStopThreadWaitMs = 5000;
    // The longest WaitForOperationCompleted waits for a graph in transition.
    static constexpr std::uint32_t kOperationWaitMs = 10'000;

    CDSPlayer();
    ~CDSPlayer() override;

    // Init and Reset hold the graph lock, so the worker never meets a half-built or released graph.
    HRESULT Init() override;
    void Reset() override;

    // Commands. Synchronous: waits up to 1000 ms for the state event; S_OK when it came, else the
    // error holder's failure, else -1. Called on the worker itself a command is always asynchronous.
    virtual HRESULT Run(bool async = false);
    virtual HRESULT Pause(bool async = false);
    virtual HRESULT Stop(bool async = false);

    // Worker handlers and notifications.
    virtual HRESULT OnStart();
    virtual HRESULT OnPause();
    virtual HRESULT OnStop();
    virtual HRESULT OnComplete();
    virtual HRESULT OnFullScreenLost();
    virtual HRESULT OnError(const SdkUtils::CExc &error);
    virtual HRESULT OnStateChanged(std::int32_t storedState, std::int32_t newState);
    virtual HRESULT ThreadMain();
    virtual HRESULT PlayerThreadProc();
    virtual HRESULT OnThreadStart();
    virtual HRESULT OnThreadExit();
    virtual HRESULT OnIdle();
    virtual void SetError(HRESULT hr, const char16_t *text);

    // 48 without a graph; else the graph's state (32 in transition, 16 cannot cue, 64 any failure).
    std::int32_t GetState(std::uint32_t timeoutMs);
    // Polls the graph every 100 ms while it is in transition, at most kOperationWaitMs; true when it
    // settled (or there is no graph). Any thread.
    bool WaitForOperationCompleted();

    HRESULT StartThread();
    // Signals quit and waits; true when the worker did not end in time (false at once without one).
    bool StopThread(std::uint32_t timeoutMs);
    // Asks the worker to leave its loop at the next check and waits up to kStopThreadWaitMs; true
    // when it ended. A thread cannot be killed safely, so this is a second, insistent request.
    bool KillThread();
    bool HasWorker() const { return m_bWorkerRunning.load(); }

    HRESULT GetLastError() const { return m_hrLastError.load(); }
    SdkUtils::CExc GetErrorHolder() const;
    std::int32_t GetStoredState() const { return m_nState.load(); }
    SdkUtils::CW32CritSec &GetPlayerLock() { return m_PlayerLock; }

protected:
    // Quits and joins the worker: StopThread, then KillThread, then an unbounded join only when both
    // bounded waits failed, so that the object is never freed under a running worker. Idempotent.
    void ShutdownWorker();
    bool OnWorkerThread() const { return std::this_thread::get_id() == m_workerId.load(); }
    // Copies of the graph's interfaces taken under the graph lock: the worker keeps the object alive
    // for its call even when the owner resets the graph meanwhile.
    platform::ComPtr<IMediaControl> MediaControl();
    platform::ComPtr<IMediaSeeking> MediaSeeking();
    bool Initialized();
    // OnStateChanged (stored, new) without storing.
    void Announce(std::int32_t newState);

    std::atomic<HRESULT> m_hrLastError{0};
    SdkUtils::CW32Event m_evRun, m_evPause, m_evStop, m_evQuit;
    std::atomic<std::int32_t> m_nState{kStateNoGraph};
    SdkUtils::CW32CritSec m_PlayerLock; // serialises the worker's commands and idle passes with Reset
    SdkUtils::CW32Event m_evRunning, m_evPaused, m_evStopped;

private:
    HRESULT Command(SdkUtils::CW32Event &command, SdkUtils::CW32Event &other1, SdkUtils::CW32Event &other2,
                    SdkUtils::CW32Event &stateEvent, bool async, bool reportStart);
    void JoinFinishedWorker();

    mutable std::mutex m_errorMutex; // guards m_Error
    SdkUtils::CExc m_Error{nullptr, E_FAIL};

    std::mutex m_threadMutex; // guards m_thread (owner's calls)
    std::thread m_thread;
    std::atomic<bool> m_bWorkerRunning{false};
    std::atomic<bool> m_bQuitRequested{false};
    std::atomic<std::thread::id> m_workerId{};
    platform::Event m_workerEnded{platform::Event::Reset::Manual, true};
};

} // namespace DSUtils
