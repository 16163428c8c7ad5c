/*
 * Runs seeks on a worker thread, one at a time. SetPosition overwrites a single target slot and
 * signals an event; ThreadProc takes whatever the slot then holds and waits for the seek to
 * finish. Targets 200 and 300 arriving during a seek to 100 therefore lead to 300 alone. Stop
 * raises the quit flag and keeps serving one window message until the worker reports its end.
 */
#include "CPositioningThread.h"

#include "CMpegPlayerAdv.h"
#include "PlayerLog.h"

#include "platform/ui/MessageLoop.h"

using player::logLine;

namespace {

constexpr std::uint32_t kStopWaitMs = 1000;

} // namespace

CPositioningThread::CPositioningThread(IPlayerView *view) : m_pView(view) {}

CPositioningThread::~CPositioningThread()
{
    Stop();
}

void CPositioningThread::Start(CMpegPlayerAdv *player)
{
    logLine(u"CPositioningThread::Start begin");
    if (m_thread.joinable()) {
        // Two threads must never seek one player.
        logLine(u"ERROR_POSITIONING");
        Stop();
    }
    m_pMpegPayerAdv = player;
    {
        std::lock_guard lock(m_lock);
        m_bQuit = false;
        m_rtTarget = -1;
    }
    // Both events may still be set from an earlier run. A stale m_ended would end Stop's loop
    // after one pass, leaving join to block without serving the message a seek may be waiting in.
    m_event.reset();
    m_ended.reset();
    m_thread = std::thread([this] { ThreadProc(); });
    logLine(u"CPositioningThread::Start complete");
}

void CPositioningThread::SetPosition(REFERENCE_TIME target)
{
    {
        std::lock_guard lock(m_lock);
        m_rtTarget = target;
    }
    m_event.set();
}

void CPositioningThread::ThreadProc()
{
    logLine(u"CPositioningThread::ThreadProc begin");
    for (;;) {
        m_event.wait(platform::kInfinite);
        REFERENCE_TIME target;
        {
            std::lock_guard lock(m_lock);
            // Quit is tested before the target is read, so a seek still pending at Stop is
            // dropped.
            if (m_bQuit)
                break;
            target = m_rtTarget;
        }
        if (target == -1 || !m_pMpegPayerAdv)
            continue;
        const std::uint8_t force = m_pView && m_pView->IsEditingPlaybackRunning() ? 1 : 0;
        logLine(u"m_pMpegPayerAdv->SetPositionDirect begin ", target);
        (void)m_pMpegPayerAdv->SetPositionDirect(target, force);
        logLine(u"m_pMpegPayerAdv->WaitForOperationCompleted ", target);
        // Holding the loop here keeps seeks from overlapping; m_lock is free meanwhile, so
        // SetPosition does not block.
        m_pMpegPayerAdv->WaitForOperationCompleted();
        logLine(u"m_pMpegPayerAdv->CheckGraphState ", target);
        (void)m_pMpegPayerAdv->CheckGraphState();
        logLine(u"m_pMpegPayerAdv->SetPositionDirect end");
    }
    logLine(u"CPositioningThread::ThreadProc end");
    m_ended.set();
}

void CPositioningThread::Stop()
{
    if (!m_thread.joinable())
        return;
    logLine(u"CPositioningThread::Stop begin");
    const bool pump = platform::ui::MessageLoop::IsGuiThread();
    const platform::ui::WindowHandle viewWindow = m_pView ? m_pView->GetViewWindow() : platform::ui::WindowHandle();
    do {
        {
            std::lock_guard lock(m_lock);
            m_bQuit = true;
        }
        m_event.set();
        // A seek may be waiting in the view's 0xA145: serve that message, and nothing else.
        if (pump)
            platform::ui::MessageLoop::PumpOne(platform::ui::MessageFilter::only(viewWindow, kGpsPanelUpdateMessage));
    } while (!m_ended.wait(kStopWaitMs));
    // m_ended is the worker's last act, so join has almost nothing left to wait for.
    m_thread.join();
    logLine(u"CPositioningThread::Stop complete");
}
