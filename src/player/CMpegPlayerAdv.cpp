/*
 * Carries out play, pause, stop and seek for the preview, and tears its graph down and rebuilds it
 * on request. Commands go through the base player's worker, whose On* handlers come back here and
 * report events through Notify. A command lock, held during a seek to the end of the video, makes
 * Run, Pause, Stop and SetPosition return S_FALSE and silences Notify. SetPosition rebuilds a
 * torn-down graph first, whereas SetPositionDirect then does nothing. The second camera's player
 * puts its filters into this graph, so it lets go before the graph is reset.
 */
#include "CMpegPlayerAdv.h"

#include "PlayerLog.h"

#include "core/Globals.h"
#include "media/MediaSubtypes.h"
#include "media/ProbeIds.h"
#include "platform/base/PostCall.h"
#include "platform/base/Variant.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <thread>

using namespace platform::graph;
using platform::ComPtr;
using player::logLine;
using player::logResult;

namespace {

const GUID kMp4AvcFrameAlignment = GUID::fromString("{B7A37E68-4127-4C0E-AB81-ECD77DAD0677}");
// Reset waits at most this many 10 ms steps for a graph in transition.
constexpr int kTransitionPolls = 202;

// Holds the command lock for one end-of-video seek; released on every exit.
class CommandLockScope
{
public:
    // A plain flag and not a count: an inner scope would clear it while the outer one still runs,
    // so scopes must not nest.
    explicit CommandLockScope(std::atomic<std::int32_t> &flag) : m_flag(flag) { m_flag = 1; }
    ~CommandLockScope() { m_flag = 0; }
    CommandLockScope(const CommandLockScope &) = delete;
    CommandLockScope &operator=(const CommandLockScope &) = delete;

private:
    std::atomic<std::int32_t> &m_flag;
};

// Times a step under a label of the profiler.
class TimedStep
{
public:
    // The label is kept as a pointer and used again at the end, so its text must outlive the
    // scope, as a string literal does.
    explicit TimedStep(const char *label) : m_label(label) { g_TimingProfiler.Begin(m_label); }
    ~TimedStep() { g_TimingProfiler.End(m_label); }
    TimedStep(const TimedStep &) = delete;
    TimedStep &operator=(const TimedStep &) = delete;

private:
    const char *m_label;
};

} // namespace

CMpegPlayerAdv::CMpegPlayerAdv(IPlayerView *view) : Base(view), m_twin(view)
{
    logLine(u"CMpegPlayerAdv::CMpegPlayerAdv");
}

CMpegPlayerAdv::~CMpegPlayerAdv()
{
    // The worker's handlers use this object's members: it ends before any of them is freed.
    ShutdownWorker();
    // Makes Reset stop the graph through its media control, because Stop would need the worker
    // that has just ended.
    m_bDestroying = true;
    if (IsInitialized())
        CMpegPlayerAdv::Reset();
}

HRESULT CMpegPlayerAdv::Init()
{
    // Cleared first, so a build that fails or throws leaves the player marked as uninitialised.
    m_bInitialized = 0;
    const HRESULT hr = CMpegPlayer::Init();
    if (FAILED(hr))
        return hr;
    ApplyMp4AvcOption();
    m_bInitialized = 1;
    return S_OK;
}

void CMpegPlayerAdv::ApplyMp4AvcOption()
{
    if (GetFileType() != media::FileType::Mp4 || !m_fMP4Dmx || !m_pVideoMediaType ||
        !IsH264Subtype(m_pVideoMediaType->subtype))
        return;
    ComPtr<IModuleConfig> config;
    if (FAILED(m_fMP4Dmx->QueryInterface(IID_IModuleConfig, config.putVoid())) || !config)
        return;
    // Without a view the option is written as false.
    const platform::Variant disable(m_pView && m_pView->GetDisableVideoFrameAlignment());
    (void)config->SetValue(&kMp4AvcFrameAlignment, &disable);
}

void CMpegPlayerAdv::Reset()
{
    if (IsInitialized()) {
        // A zero timeout asks without waiting; the loop does the waiting, 202 steps of at least 10
        // ms, or 2.02 s.
        std::int32_t state = CDSPlayer::GetState(0);
        for (int poll = 0; poll < kTransitionPolls && state == kStateTransition; ++poll) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            state = CDSPlayer::GetState(0);
        }
        // A graph still in transition after the last poll is stopped as well, like a paused or
        // running one.
        if (state != kStateStopped && state != kStateNoGraph && state != kStateError) {
            if (!m_bDestroying) {
                (void)Stop(false);
            } else if (const ComPtr<IMediaControl> control = MediaControl()) {
                // No worker is left to carry a command.
                (void)control->Stop();
            }
        }
    }
    // The twin's filters go with this graph; it must not keep the graph alive.
    m_twin.DropGraph();
    Base::Reset();
    m_bInitialized = 0;
}

HRESULT CMpegPlayerAdv::CreateFilters()
{
    return CreatePlayerFilters();
}

HRESULT CMpegPlayerAdv::BuildGraph()
{
    return BuildPlayerGraph();
}

HRESULT CMpegPlayerAdv::Run(bool async)
{
    // S_FALSE is a success code, so a caller that tests with FAILED does not notice that the
    // command was refused.
    if (m_bCommandLock.load())
        return S_FALSE;
    return CDSPlayer::Run(async);
}

HRESULT CMpegPlayerAdv::Pause(bool async)
{
    if (m_bCommandLock.load())
        return S_FALSE;
    const HRESULT hr = CDSPlayer::Pause(async);
    // The worker carries out the commands, so on its own thread it would be waiting for itself.
    if (!async && !OnWorkerThread())
        WaitForOperationCompleted();
    return hr;
}

HRESULT CMpegPlayerAdv::Stop(bool async)
{
    if (m_bCommandLock.load())
        return S_FALSE;
    return CDSPlayer::Stop(async);
}

HRESULT CMpegPlayerAdv::OnStart()
{
    // A negative result would end the worker; a failed start is already in the error holder.
    (void)CDSPlayer::OnStart();
    return 0;
}

HRESULT CMpegPlayerAdv::OnPause()
{
    (void)CDSPlayer::OnPause();
    return 0;
}

HRESULT CMpegPlayerAdv::OnStop()
{
    return CDSPlayer::OnStop();
}

void CMpegPlayerAdv::Notify(std::int32_t event)
{
    // Loaded once, so the pointer tested is the pointer called even if another callback is set
    // meanwhile.
    IMpegPlayerAdvCB *callback = m_pCallback.load();
    if (callback && !m_bCommandLock.load())
        (void)callback->OnEvent(event);
}

HRESULT CMpegPlayerAdv::OnComplete()
{
    Notify(IMpegPlayerAdvCB::kEventComplete);
    return 0;
}

HRESULT CMpegPlayerAdv::OnFullScreenLost()
{
    // The worker never touches a widget: the view leaves full screen on its own thread.
    if (m_pView) {
        if (QObject *context = m_pView->GetGuiContext()) {
            // The posted call captures the view and not the player, which may be gone by the time
            // the call runs.
            IPlayerView *view = m_pView;
            platform::PostToGuiThread(context, [view] { view->LeaveFullScreen(); });
        }
    }
    return 0;
}

HRESULT CMpegPlayerAdv::OnIdle()
{
    if (CDSPlayer::GetState(0) == kStateRunning)
        Notify(IMpegPlayerAdvCB::kEventTick);
    return CDSPlayer::OnIdle();
}

HRESULT CMpegPlayerAdv::UpdateVideoSize()
{
    const CMpegSeqHdr &header = GetSequenceHeader();
    IVideoWindow *own = CMpegPlayer::m_pVideoWindow.get();
    if (!own || !header.m_bValid || (header.m_nAspectRatioCode != 2 && header.m_nAspectRatioCode != 3))
        return 0;
    std::int32_t windowHeight = 0;
    own->get_Height(&windowHeight);
    // The window height beyond the picture is added to the width too. The ratio is height over
    // width: a picture height of 576 with ratio 0.75 gives 768, and a window height of 600 adds
    // 24, so the width becomes 792.
    const std::int32_t extra = windowHeight > header.m_nHeight ? windowHeight - header.m_nHeight : 0;
    own->put_Width(static_cast<std::int32_t>(header.m_nHeight / header.m_dAspectRatio + extra));
    return 0;
}

std::int32_t CMpegPlayerAdv::GetState(std::uint32_t timeoutMs)
{
    SdkUtils::CW32AutoLock lock(GetLock());
    IMediaControl *control = GetMediaControl();
    if (!control)
        return kStateNoGraph;
    OAFilterState state = State_Stopped;
    const HRESULT hr = control->GetState(static_cast<std::int32_t>(timeoutMs), &state);
    // A graph that cannot cue still reports a valid state. Filter states run from 0 to 2, so they
    // cannot be confused with the codes for no graph, transition and error.
    if (hr == S_OK || hr == VFW_S_CANT_CUE)
        return state;
    if (hr == VFW_S_STATE_INTERMEDIATE)
        return kStateTransition;
    return kStateError;
}

HRESULT CMpegPlayerAdv::CheckGraphState()
{
    if (CDSPlayer::GetState(0) != kStateStopped)
        return 0;
    TimedStep timed("ReloadFile_PlayerAdv_SetPosition_Pause");
    return Pause(false);
}

HRESULT CMpegPlayerAdv::SetPosition(REFERENCE_TIME position, REFERENCE_TIME stopPosition)
{
    logLine(u"CMpegPlayerAdv::SetPosition-IN");
    if (m_bCommandLock.load()) {
        logLine(u"CMpegPlayerAdv::SetPosition-OUT#1");
        return S_FALSE;
    }
    // Gives S_FALSE when the graph was not torn down, which passes the FAILED test below and lets
    // the seek go on.
    HRESULT hr = RestoreGraph();
    if (FAILED(hr)) {
        logLine(u"CMpegPlayerAdv::SetPosition-OUT#2");
        return hr;
    }
    const MediaFileType type = GetFileType();
    // These sources seek without the end-of-video rule, so the position is not limited to the
    // video length here.
    if (type == media::FileType::MpegAudio || type == media::FileType::Wav || m_pIndexReader) {
        (void)CheckGraphState();
        hr = CMpegPlayer::SetPosition(position, stopPosition);
        if (FAILED(hr)) {
            // Second try one frame earlier: with 400,000 units a frame, a refused 10,000,000
            // becomes 9,600,000.
            hr = CMpegPlayer::SetPosition(position - m_nAvgTimePerFrame, stopPosition);
            if (FAILED(hr)) {
                logLine(u"CMpegPlayerAdv::SetPosition-OUT#3");
                return hr;
            }
        }
        const ComPtr<IMediaSeeking> seeking = MediaSeeking();
        REFERENCE_TIME current = 0;
        // The answer comes from reading the position back, not from the seek, so a graph without a
        // seeking interface ends in E_FAIL.
        hr = seeking ? seeking->GetCurrentPosition(&current) : E_FAIL;
        logLine(u"CMpegPlayerAdv::SetPosition-OUT#3");
        return hr;
    }
    // A length of 0 switches the end-of-video rule off. With a length of 100,000,000, a request
    // for 120,000,000 is cut to the length and goes to SeekEndOfVideo; a request for 50,000,000
    // goes there only if its stop position reaches the length.
    const REFERENCE_TIME length = m_rtVideoLength.load();
    bool showLastFrame = false;
    if (length != 0 && position >= length) {
        position = length;
        showLastFrame = true;
    }
    if (showLastFrame || (length != 0 && stopPosition >= length))
        return SeekEndOfVideo(position, length);
    (void)CheckGraphState();
    if (m_pView)
        m_pView->RequestGpsPanelUpdate(position);
    logLine(u"CMpegPlayer::SetPosition  if(bShowLastFrame == FALSE)", position);
    hr = CMpegPlayer::SetPosition(position, stopPosition);
    logLine(u"CMpegPlayerAdv::SetPosition-OUT#4");
    return hr;
}

HRESULT CMpegPlayerAdv::SeekEndOfVideo(REFERENCE_TIME position, REFERENCE_TIME length)
{
    // Already at the end: a plain seek to the length is enough, and neither the lock nor the
    // completion event is needed.
    if (GetCurrentPosition() >= length) {
        if (m_pView)
            m_pView->RequestGpsPanelUpdate(length);
        logLine(u"CMpegPlayer::SetPosition  CMpegPlayer::GetPosition() >= m_rtVideoLength", length);
        const HRESULT hr = CMpegPlayer::SetPosition(length, 0);
        logLine(u"CMpegPlayerAdv::SetPosition-OUT#5");
        return hr;
    }
    // The lock silences the worker's events; the end of the stream is told here instead.
    CommandLockScope commandLock(m_bCommandLock);
    if (CDSPlayer::GetState(0) == kStateRunning) {
        // Calls the callback directly, because Notify would drop the event while the lock is held.
        if (IMpegPlayerAdvCB *callback = m_pCallback.load())
            (void)callback->OnEvent(IMpegPlayerAdvCB::kEventComplete);
    }
    const REFERENCE_TIME duration = CMpegPlayer::GetDuration();
    if (m_pView)
        m_pView->RequestGpsPanelUpdate(duration);
    logLine(u"CMpegPlayer::SetPosition  ", position);
    TimedStep timed("MpegPlayerAdv_SetPosition");
    // The base's seek is named explicitly: this class's own SetPosition would return S_FALSE under
    // the lock taken above.
    return CMpegPlayer::SetPosition(position, duration);
}

HRESULT CMpegPlayerAdv::SetPositionDirect(REFERENCE_TIME position, std::uint8_t force)
{
    if (m_bTemporarilyDestroyed.load())
        return 0;
    // A running graph has moved on since the last seek, so there even a repeated target is sought
    // again.
    if (position == m_rtLastDirectTarget.load() && CDSPlayer::GetState(0) != kStateRunning && force == 0)
        return 0;
    // Keeps the target as asked for, before it is cut to the length. With a length of 100, a
    // second request for 120 on a paused graph is then recognised as a repeat and skipped.
    m_rtLastDirectTarget = position;
    const REFERENCE_TIME length = m_rtVideoLength.load();
    if (length != 0 && position > length)
        position = length;
    if (m_pView)
        m_pView->RequestGpsPanelUpdate(position);
    logLine(u"CMpegPlayer::SetPositionDirect  ", position);
    TimedStep timed("MpegPlayerAdv_SetPositionDirect");
    return CMpegPlayer::SetPosition(position, 0);
}

void CMpegPlayerAdv::CheckPlayEnd()
{
    const REFERENCE_TIME length = m_rtVideoLength.load();
    // The end begins one frame before the length: with a length of 100,000,000 and 400,000 a
    // frame, from 99,600,000 on. Pause follows the seek, since it would be refused while the seek
    // holds the command lock.
    if (length != 0 && GetPosition() >= length - static_cast<REFERENCE_TIME>(m_nAvgTimePerFrame)) {
        (void)SetPosition(length, 0);
        (void)Pause(false);
    }
}

HRESULT CMpegPlayerAdv::Refresh()
{
    return SetPosition(GetPosition(), 0);
}

HRESULT CMpegPlayerAdv::TemporaryDestroy()
{
    if (m_bTemporarilyDestroyed.load())
        return S_FALSE;
    logLine(u"CMpegPlayerAdv::TemporaryDestroy");
    // Must be read before the graph is released; RestoreGraph seeks back to it.
    m_rtSavedPosition = GetPosition();
    (void)Stop(false);
    TemporaryDestroyGraph();
    logLine(u"CMpegPlayerAdv::TemporaryDestroy End");
    return S_FALSE;
}

HRESULT CMpegPlayerAdv::RestoreGraph()
{
    if (!m_bTemporarilyDestroyed.load())
        return S_FALSE;
    logLine(u"CMpegPlayerAdv::RestoreGraph begin");
    (void)Init();
    RestoreGraphWindows();
    (void)Pause(false);
    // Cleared only after the rebuild, so that SetPositionDirect on the positioning thread returns
    // at once while the graph is incomplete.
    m_bTemporarilyDestroyed = 0;
    const HRESULT hr = CMpegPlayer::SetPosition(m_rtSavedPosition, 0);
    logLine(u"CMpegPlayerAdv::RestoreGraph end");
    return hr;
}

void CMpegPlayerAdv::SetPath(const QString &path, const QString &indexPath,
                             const std::vector<const CMediaTypeChecker *> *sourceProbes)
{
    Base::SetPath(path, indexPath, sourceProbes);
    SetSourceFile(path);
}

std::uint8_t CMpegPlayerAdv::SetZoom(double zoom, int anchorX, int anchorY)
{
    // Taken before the zoom, so that the redraw seeks to the frame that was on screen.
    const REFERENCE_TIME position = GetPosition();
    const std::uint8_t changed = Base::SetZoom(zoom, anchorX, anchorY);
    (void)m_twin.SetZoom(zoom, anchorX, anchorY);
    if (changed)
        (void)SetPosition(position, 0); // draws the paused frame at the new size
    return changed;
}

void CMpegPlayerAdv::Pan(int dx, int dy)
{
    Base::Pan(dx, dy);
    m_twin.Pan(dx, dy);
}

// Position and run state are read before the stop and put back at the end. The seek back is
// forced, because SetPositionDirect would skip a target equal to the last one on a graph that is
// not running.
HRESULT CMpegPlayerAdv::LoadSecondFile(const QString &path, QWidget *window)
{
    logLine(u"CMpegPlayerAdv::LoadSecondFile");
    const REFERENCE_TIME position = GetPosition();
    const bool running = GetState(kStopWaitMs) == kStateRunning;
    (void)Stop(false);
    // The graph changes only when stopped; the wait is bounded and keeps the GUI thread's events
    // moving (a worker may be waiting for it).
    QElapsedTimer waited;
    waited.start();
    // After five seconds the loop gives up and loading goes on, whatever state the graph is in.
    while (GetState(0) != kStateStopped && GetState(0) != kStateNoGraph && waited.elapsed() < kStopWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const int stream = m_pView ? m_pView->GetPreviewStreamIndex() : 0;

    // The shared graph comes before the twin's Init, which builds its filters inside it.
    m_twin.ShareGraph(get());
    m_twin.SetPath(path, QString(), nullptr);
    if (FAILED(m_twin.Init()))
        logLine(u"CMpegPlayerAdv::LoadSecondFile the second camera has no picture");
    if (m_twin.HasVideo() && window)
        m_twin.SetVideoWindow(window, stream);

    SwitchVideoStreamBoth(stream, stream, false);
    const auto slot = m_mapVideoWindows.find(stream);
    // A slot stays null until SetVideoWindow has bound a window to its stream.
    if (slot != m_mapVideoWindows.end() && slot->second)
        SetVideoWindow(slot->second.data(), stream);
    (void)SetPositionDirect(position, 1);
    if (running)
        (void)Run(false);
    else
        (void)Pause(false);
    return S_OK;
}

void CMpegPlayerAdv::SwitchVideoStreamBoth(int oldIndex, int newIndex, bool secondCamera)
{
    if (secondCamera)
        m_twin.SwitchVideoStream(oldIndex, newIndex, false);
    SwitchVideoStream(oldIndex, newIndex, false);
}
