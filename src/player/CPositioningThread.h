#pragma once

#include "platform/base/Sync.h"
#include "platform/graph/Interfaces.h"

#include <cstdint>
#include <mutex>
#include <thread>

class CMpegPlayerAdv;
class IPlayerView;

// Performs the newest pending seek of the editing player while the user drags the timeline, so that
// the GUI thread never waits for the graph: a newer target replaces one not yet taken. Start, Stop
// and the destructor on the GUI thread; SetPosition on any thread.
class CPositioningThread
{
public:
    using REFERENCE_TIME = platform::graph::REFERENCE_TIME;

    // The view may be null.
    explicit CPositioningThread(IPlayerView *view = nullptr);
    virtual ~CPositioningThread();
    CPositioningThread(const CPositioningThread &) = delete;
    CPositioningThread &operator=(const CPositioningThread &) = delete;

    // Starts seeking the player; a thread still running is stopped first.
    void Start(CMpegPlayerAdv *player);
    // Stores the target (-1: none) and wakes the thread.
    void SetPosition(REFERENCE_TIME target);
    // Ends the thread, serving meanwhile the view's 0xA145 that a seek may be waiting in.
    void Stop();
    bool IsRunning() const { return m_thread.joinable(); }

    static constexpr std::uint32_t kGpsPanelUpdateMessage = 0xA145;

private:
    void ThreadProc();

    IPlayerView *const m_pView;
    std::thread m_thread;             // GUI thread
    CMpegPlayerAdv *m_pMpegPayerAdv = nullptr; // set before the thread starts
    platform::Event m_event{platform::Event::Reset::Auto};
    platform::Event m_ended{platform::Event::Reset::Manual};
    std::mutex m_lock; // guards m_bQuit and m_rtTarget; never held while the player is called
    bool m_bQuit = false;
    REFERENCE_TIME m_rtTarget = -1;
};
