/*
 * Drives a filter graph from a worker thread. Run, Pause and Stop go through Command, which sets
 * an event, starts the worker if needed and may wait for the matching state event.
 * PlayerThreadProc turns those events into OnStart, OnPause and OnStop, and between them polls the
 * graph's events and state. A failing handler ends the worker; the next command from another
 * thread starts a new one. The handlers take the player lock before the graph lock, and
 * m_threadMutex covers starting and joining the thread.
 */
#include "CDSPlayer.h"

#include "core/Globals.h"

#include <array>
#include <chrono>

namespace DSUtils {

using platform::ComPtr;
using namespace platform::graph;

namespace {

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

CDSPlayer::CDSPlayer() = default;

CDSPlayer::~CDSPlayer()
{
    // The worker must be joined before the members go: it uses them, and destroying a joinable
    // std::thread terminates the program.
    ShutdownWorker();
}

HRESULT CDSPlayer::Init()
{
    SdkUtils::CW32AutoLock lock(m_Lock);
    return CDSCustomGraph::Init();
}

void CDSPlayer::Reset()
{
    SdkUtils::CW32AutoLock lock(m_Lock);
    CDSCustomGraph::Reset();
}

HRESULT CDSPlayer::Run(bool async)
{
    return Command(m_evRun, m_evPause, m_evStop, m_evRunning, async, true);
}

HRESULT CDSPlayer::Pause(bool async)
{
    return Command(m_evPause, m_evRun, m_evStop, m_evPaused, async, false);
}

HRESULT CDSPlayer::Stop(bool async)
{
    return Command(m_evStop, m_evRun, m_evPause, m_evStopped, async, false);
}

HRESULT CDSPlayer::Command(SdkUtils::CW32Event &command, SdkUtils::CW32Event &other1, SdkUtils::CW32Event &other2,
                           SdkUtils::CW32Event &stateEvent, bool async, bool reportStart)
{
    // The latest command wins: one of the other kinds that the worker has not yet taken is
    // withdrawn.
    other1.Reset();
    other2.Reset();
    // The worker handles a command only after the handler that gave it returns: waiting for it
    // there could only time out.
    const bool onWorker = OnWorkerThread();
    const bool wait = !async && !onWorker;
    if (wait)
        stateEvent.Reset(); // a state event left over from an earlier asynchronous command is stale
    // The command is set before a new worker starts: a worker that found none within its idle wait
    // would take the idle road and, without a graph, end before the command came.
    command.Set();
    // StartThread needs m_threadMutex, which StopThread holds while it waits for the worker to
    // end; a command given on the worker would block there, and its thread exists anyway.
    const HRESULT started = onWorker ? S_OK : StartThread();
    // Without a worker the event would stay set and be carried out by some later one.
    if (FAILED(started))
        command.Reset();
    if (!wait)
        return reportStart ? started : S_OK;
    if (stateEvent.Wait(kCommandWaitMs))
        return S_OK;
    // The holder starts out with E_FAIL, so a timeout before any error was recorded returns that;
    // -1 is left for a holder whose code is not a failure.
    const HRESULT error = GetErrorHolder().GetHr();
    return FAILED(error) ? error : static_cast<HRESULT>(-1);
}

std::int32_t CDSPlayer::GetState(std::uint32_t timeoutMs)
{
    // The graph lock is held for the whole query, so a long timeout keeps Init, Reset and the
    // worker's polling waiting.
    SdkUtils::CW32AutoLock lock(m_Lock);
    if (!m_pMediaControl)
        return kStateNoGraph;
    OAFilterState state = State_Stopped;
    const HRESULT hr = m_pMediaControl->GetState(static_cast<std::int32_t>(timeoutMs), &state);
    // The comparison is with S_OK and not SUCCEEDED, because the intermediate and cannot-cue
    // answers are success codes too.
    if (hr == S_OK)
        return state;
    if (hr == VFW_S_STATE_INTERMEDIATE)
        return kStateTransition;
    if (hr == VFW_S_CANT_CUE)
        return kStateCantCue;
    return kStateError;
}

bool CDSPlayer::WaitForOperationCompleted()
{
    // Only this reference is kept while sleeping, not the graph lock, so the graph can be reset
    // during the wait.
    const ComPtr<IMediaControl> control = MediaControl();
    if (!control)
        return true;
    // A graph that stays in transition is asked at 0, 100, ... 10000 ms: 101 queries with 100
    // sleeps between them. A failed query also counts as settled.
    for (std::uint32_t waited = 0;; waited += 100) {
        OAFilterState state = State_Stopped;
        if (control->GetState(0, &state) != VFW_S_STATE_INTERMEDIATE)
            return true;
        if (waited >= kOperationWaitMs)
            return false;
        sleepMs(100);
    }
}

ComPtr<IMediaControl> CDSPlayer::MediaControl()
{
    SdkUtils::CW32AutoLock lock(m_Lock);
    return m_pMediaControl;
}

ComPtr<IMediaSeeking> CDSPlayer::MediaSeeking()
{
    SdkUtils::CW32AutoLock lock(m_Lock);
    return m_pMediaSeeking;
}

bool CDSPlayer::Initialized()
{
    SdkUtils::CW32AutoLock lock(m_Lock);
    return IsInitialized();
}

void CDSPlayer::Announce(std::int32_t newState)
{
    OnStateChanged(m_nState.load(), newState);
}

HRESULT CDSPlayer::OnStart()
{
    // Cleared before the checks, so an early E_FAIL leaves no old running event for a waiting Run
    // to take as success.
    m_evRunning.Reset();
    if (!Initialized())
        return E_FAIL;
    SdkUtils::CW32AutoLock lock(m_PlayerLock);
    const ComPtr<IMediaControl> control = MediaControl();
    if (!control)
        return E_FAIL;
    if (GetState(0) != kStateRunning)
        Announce(kStateRunning);
    m_nState = kStateRunning;
    const HRESULT hr = control->Run();
    if (FAILED(hr)) {
        SetError(hr, u"CDSPlayer::OnStart()");
        // The stored state is still running here, so the handler sees the change from 2 to
        // whatever the graph now reports; the error state is stored only afterwards.
        Announce(GetState(0));
        m_nState = kStateError;
        return hr;
    }
    // Run may return while the graph is still in transition, in which case running is announced a
    // second time, now as 2 to 2.
    if (GetState(0) != kStateRunning)
        Announce(kStateRunning);
    m_nState = kStateRunning;
    m_evRunning.Set();
    return hr;
}

HRESULT CDSPlayer::OnPause()
{
    SdkUtils::CW32AutoLock lock(m_PlayerLock);
    m_evPaused.Reset();
    const ComPtr<IMediaControl> control = MediaControl();
    if (!control)
        return E_FAIL;
    if (GetState(0) != kStateTransition)
        Announce(kStateTransition);
    const HRESULT hr = control->Pause();
    if (FAILED(hr)) {
        SetError(hr, u"CDSPlayer::OnPause()");
        Announce(GetState(0));
        m_nState = kStateError;
        return hr;
    }
    // The next idle pass stores the settled state.
    m_nState = kStateTransition;
    m_evPaused.Set();
    return hr;
}

// Neither announces nor stores a state; the next idle pass notices that the graph has stopped and
// reports it.
HRESULT CDSPlayer::OnStop()
{
    SdkUtils::CW32AutoLock lock(m_PlayerLock);
    m_evStopped.Reset();
    const ComPtr<IMediaControl> control = MediaControl();
    if (!control)
        return E_FAIL;
    const HRESULT hr = control->Stop();
    if (FAILED(hr))
        SetError(hr, u"CDSPlayer::OnStop()");
    else
        m_evStopped.Set();
    return hr;
}

HRESULT CDSPlayer::OnComplete()
{
    // On the worker the stop is queued as a command and runs right after this pass; on another
    // thread it is awaited without holding the player lock, which the worker needs to perform it.
    (void)Stop(false);
    return 0;
}

HRESULT CDSPlayer::OnFullScreenLost()
{
    return 0;
}

HRESULT CDSPlayer::OnError(const SdkUtils::CExc &)
{
    return 0;
}

HRESULT CDSPlayer::OnStateChanged(std::int32_t, std::int32_t)
{
    return 0;
}

HRESULT CDSPlayer::OnThreadStart()
{
    return 0;
}

HRESULT CDSPlayer::OnThreadExit()
{
    // The thread object is joined by the owner's next StartThread, StopThread or destruction.
    return 0;
}

HRESULT CDSPlayer::OnIdle()
{
    std::int32_t code = 0;
    HRESULT hr;
    {
        // The lock covers only fetching the event, with no wait, and is released before a handler
        // runs.
        SdkUtils::CW32AutoLock lock(m_Lock);
        hr = GetEvent(&code, 0);
    }
    if (SUCCEEDED(hr)) {
        if (code == EC_COMPLETE)
            return OnComplete();
        if (code == EC_FULLSCREEN_LOST)
            return OnFullScreenLost();
    }
    // An idle pass without a handled event takes about 100 ms: 50 in waitForAny and 50 here.
    sleepMs(static_cast<int>(kIdleWaitMs));
    return 0;
}

void CDSPlayer::SetError(HRESULT hr, const char16_t *text)
{
    m_hrLastError = hr;
    // The text and code must change together, hence the mutex; m_hrLastError is atomic and needs
    // none.
    std::lock_guard lock(m_errorMutex);
    m_Error.Set(text, hr);
}

SdkUtils::CExc CDSPlayer::GetErrorHolder() const
{
    std::lock_guard lock(m_errorMutex);
    return m_Error;
}

HRESULT CDSPlayer::ThreadMain()
{
    // Catches what the handlers outside the inner try throw, such as OnThreadStart or OnError; an
    // exception leaving a std::thread function would terminate the program.
    try {
        return PlayerThreadProc();
    } catch (...) {
        m_hrLastError = E_FAIL;
        return E_FAIL;
    }
}

HRESULT CDSPlayer::PlayerThreadProc()
{
    HRESULT loop = OnThreadStart();
    // The order fixes the indices tested below: 0 run, 1 pause, 2 stop, 3 quit.
    const std::array<platform::Event *, 4> commands{m_evRun.GetHandle(), m_evPause.GetHandle(), m_evStop.GetHandle(),
                                                    m_evQuit.GetHandle()};
    try {
        while (SUCCEEDED(loop) && !m_bQuitRequested.load()) {
            const std::uint32_t which = platform::Event::waitForAny(commands, kIdleWaitMs);
            if (which == platform::kWaitObject0) {
                loop = OnStart();
            } else if (which == platform::kWaitObject0 + 1) {
                loop = OnPause();
            } else if (which == platform::kWaitObject0 + 2) {
                loop = OnStop();
            } else if (which == platform::kWaitTimeout) {
                loop = OnIdle();
                const std::int32_t state = GetState(0);
                // After OnPause has stored 32, a graph that now answers 1 is reported as 32 to 1,
                // once, because the new state is then stored.
                if (state != m_nState.load()) {
                    OnStateChanged(m_nState.load(), state);
                    m_nState = state;
                }
                if (state == kStateNoGraph)
                    break;
            } else {
                break; // quit
            }
        }
        m_hrLastError = loop;
    } catch (const SdkUtils::CExc &e) {
        m_hrLastError = e.GetHr();
        std::lock_guard lock(m_errorMutex);
        m_Error = e;
    } catch (...) {
        SetError(E_FAIL, u"CDSPlayer::PlayerThreadProc() Unexpected error.");
    }
    const HRESULT last = m_hrLastError.load();
    // The holder's mutex is free again here; GetErrorHolder locks it and it is not recursive.
    if (FAILED(last))
        OnError(GetErrorHolder());
    OnThreadExit();
    return last;
}

HRESULT CDSPlayer::StartThread()
{
    std::lock_guard lock(m_threadMutex);
    // Withdraws a quit that a running worker has not yet taken, so that it goes on serving
    // commands.
    m_evQuit.Reset();
    if (m_bWorkerRunning.load())
        return S_OK;
    JoinFinishedWorker();
    m_bQuitRequested = false;
    // These flags are set before the thread exists; done later, they could overwrite the end
    // signalled by a worker that finished at once.
    m_workerEnded.reset();
    m_bWorkerRunning = true;
    try {
        m_thread = std::thread([this] {
            m_workerId = std::this_thread::get_id();
            ThreadMain();
            // Cleared before the end is signalled, since the system may give the id to another
            // thread, which OnWorkerThread would then mistake for the worker.
            m_workerId = std::thread::id();
            m_bWorkerRunning = false;
            m_workerEnded.set();
        });
    } catch (const std::system_error &) {
        m_bWorkerRunning = false;
        m_workerEnded.set();
        return E_FAIL;
    }
    return S_OK;
}

// Called with m_threadMutex held. Assigning a new thread over a joinable one would terminate the
// program, so the finished one is joined first.
void CDSPlayer::JoinFinishedWorker()
{
    // Only a worker that has left ThreadMain is joined here; the join waits at most for its last
    // few instructions.
    if (m_thread.joinable() && !m_bWorkerRunning.load() && !OnWorkerThread())
        m_thread.join();
}

bool CDSPlayer::StopThread(std::uint32_t timeoutMs)
{
    std::lock_guard lock(m_threadMutex);
    if (!m_thread.joinable())
        return false;
    m_evQuit.Set();
    // The worker cannot wait for its own end; true tells the caller that it is still running.
    if (OnWorkerThread())
        return true;
    if (!m_workerEnded.wait(timeoutMs))
        return true;
    m_thread.join();
    return false;
}

bool CDSPlayer::KillThread()
{
    std::lock_guard lock(m_threadMutex);
    if (!m_thread.joinable())
        return true;
    // The flag is tested before each wait, so the loop ends even if another command is taken ahead
    // of the quit event.
    m_bQuitRequested = true;
    m_evQuit.Set();
    if (OnWorkerThread() || !m_workerEnded.wait(kStopThreadWaitMs))
        return false;
    m_thread.join();
    return true;
}

void CDSPlayer::ShutdownWorker()
{
    // The two results have opposite senses: StopThread gives false and KillThread true once the
    // worker is gone. Together they wait up to 10 seconds before the unbounded join.
    if (!StopThread(kStopThreadWaitMs) || KillThread())
        return;
    g_Logger.Write(u"CDSPlayer: the worker thread does not end; waiting for it\r\n");
    std::lock_guard lock(m_threadMutex);
    if (m_thread.joinable() && !OnWorkerThread())
        m_thread.join();
}

} // namespace DSUtils
