/*
 * Adds a demultiplexer and a decoder to a filter graph, renders the source file through them, then
 * drives the graph with seeks and state changes. The sequence header found on the decoder's input
 * gives the frame duration, which both frame steps and scan steps multiply. A scan is just a
 * paused graph plus a direction: PauseForward and PauseBackward set it, and the worker's OnIdle
 * then does one seek per pass. OnIdle also pauses and resumes playback as the available range
 * falls behind or catches up. Operations that need a stopped graph note its state first, so that
 * they can restore it afterwards.
 */
#include "CMpegPlayer.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <thread>

using platform::ComPtr;
using namespace platform::graph;
using DSUtils::CDSPin;

namespace {

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A paused graph settles within this many 1 ms polls during a scan step.
constexpr int kScanSettlePolls = 2000;

} // namespace

CMpegPlayer::CMpegPlayer() = default;

CMpegPlayer::~CMpegPlayer()
{
    // The worker has to end first: it runs OnIdle, which uses the interfaces and filters that
    // Reset releases, and which must not be running once this part of the object is gone.
    ShutdownWorker();
    CMpegPlayer::Reset();
}

void CMpegPlayer::Reset()
{
    // The destructor calls this too, and an exception leaving a destructor would end the process,
    // so failures stop here. The filters and the window are released before the base class resets
    // its own part.
    try {
        SdkUtils::CW32AutoLock lock(m_Lock);
        m_nHeaderFlags = 0;
        m_fDecoder = nullptr;
        m_fDemux = nullptr;
        m_pVideoWindow = nullptr;
        CDSPlayer::Reset();
    } catch (...) {
    }
}

HRESULT CMpegPlayer::CreateFilters()
{
    // Both filters join the graph before BuildGraph renders the file, so that rendering can pick
    // them. They are kept as members because ReadVideoHeader inspects the decoder's pins and
    // SetRate the demultiplexer's.
    if (FAILED(AddFilterByCLSID(kDemultiplexerClsid, QStringLiteral("defMoonlight-Elecard MPEG Demultiplexer"),
                                &m_fDemux)))
        throw SdkUtils::CExc(u"WARNING! Creating of Moonlight-Elecard MEPG demultiplexer filter has been failed.\n",
                             E_FAIL);
    if (FAILED(AddFilterByCLSID(kDecoderClsid, QStringLiteral("Moonlight-Elecard MPEG2 Video Decoder"), &m_fDecoder)))
        throw SdkUtils::CExc(u"WARNING! Creating of Moonlight-Elecard MEPG2 video decoder filter has been failed.\n",
                             E_FAIL);
    return S_OK;
}

HRESULT CMpegPlayer::BuildGraph()
{
    if (!get() || FAILED(get()->RenderFile(reinterpret_cast<const char16_t *>(m_strSourceFile.utf16()), nullptr)))
        throw SdkUtils::CExc(u"Unable to render specified input!", E_FAIL);
    return RemoveUnconnectedFilters();
}

HRESULT CMpegPlayer::QueryInterfaces()
{
    if (FAILED(CDSPlayer::QueryInterfaces()))
        throw SdkUtils::CExc(u"CMpegPlayer::QueryInterfaces has been failed!", E_FAIL);
    // A missing base interface throws, while a missing video window is only returned as a result.
    // UpdateVideoSize and SetFullScreen therefore test the pointer before using it.
    return get()->QueryInterface(IID_IVideoWindow, m_pVideoWindow.putVoid());
}

HRESULT CMpegPlayer::OnGraphBuilt()
{
    // Neither the header nor the window size is essential to playback, so a throw from either is
    // swallowed and the player still counts as initialised. The size is set only if reading the
    // header did not throw.
    bool headerRead = false;
    try {
        ReadVideoHeader();
        headerRead = true;
    } catch (...) {
    }
    if (headerRead) {
        try {
            UpdateVideoSize();
        } catch (...) {
        }
    }
    m_bInitialized = 1;
    return 0;
}

void CMpegPlayer::ReadVideoHeader()
{
    m_SeqHdr.Clear();
    // A decoder whose output is not connected takes no part in rendering, so its input type is not
    // consulted and the default duration is used.
    CDSPin output = m_fDecoder ? m_fDecoder.FindPinByMajorType(PINDIR_OUTPUT, GUID_NULL) : CDSPin();
    if (!output || !output.IsConnected()) {
        m_rtFrameDuration = kDefaultFrameDuration;
        return;
    }
    const CDSPin input = m_fDecoder.FindPinByMajorType(PINDIR_INPUT, GUID_NULL);
    if (input) {
        const MediaType type = input.GetConnectionMediaType();
        // The sequence header follows the fixed part of the format block, which is 96 bytes for
        // MPEG-1 and 132 for MPEG-2. A block no longer than that yields length 0, and Parse
        // rejects it.
        if (type.formattype == FORMAT_MPEGVideo) {
            m_nHeaderFlags = 1;
            m_SeqHdr.Parse(formatBytes(type, 96, type.cbFormat > 96 ? type.cbFormat - 96 : 0));
        } else if (type.formattype == FORMAT_MPEG2Video) {
            m_nHeaderFlags = 2;
            m_SeqHdr.Parse(formatBytes(type, 132, type.cbFormat > 132 ? type.cbFormat - 132 : 0));
        }
    }
    m_rtFrameDuration = m_SeqHdr.m_nFrameDuration;
}

HRESULT CMpegPlayer::UpdateVideoSize()
{
    if (!m_pVideoWindow)
        return 0;
    if (m_SeqHdr.m_bValid && (m_SeqHdr.m_nAspectRatioCode == 2 || m_SeqHdr.m_nAspectRatioCode == 3)) {
        std::int32_t windowHeight = 0;
        m_pVideoWindow->get_Height(&windowHeight);
        // The window's height beyond the picture's is added to the width as well, as an allowance
        // for the frame. With a 576-line picture, ratio 0.75 and a window 610 high, the extra is
        // 34 and the width 576 / 0.75 + 34 = 802.
        const std::int32_t extra = windowHeight - m_SeqHdr.m_nHeight > 0 ? windowHeight - m_SeqHdr.m_nHeight : 0;
        const auto width = static_cast<std::int32_t>(m_SeqHdr.m_nHeight / m_SeqHdr.m_dAspectRatio + extra);
        m_pVideoWindow->put_Width(width);
    }
    m_pVideoWindow->put_Visible(OATRUE);
    m_pVideoWindow->put_AutoShow(OATRUE);
    return 0;
}

HRESULT CMpegPlayer::SetPosition(REFERENCE_TIME position, REFERENCE_TIME stopPosition)
{
    SdkUtils::CW32AutoLock lock(m_Lock);
    if (!IsInitialized() || !m_pMediaSeeking)
        return E_FAIL;
    // SetPositions takes both times by pointer and may write to them, so it gets local copies. A
    // stop of 0 selects no positioning, which means that time 0 cannot be set as a stop position
    // here.
    REFERENCE_TIME stop = stopPosition;
    return m_pMediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, &stop,
                                         stopPosition != 0 ? AM_SEEKING_AbsolutePositioning : AM_SEEKING_NoPositioning);
}

HRESULT CMpegPlayer::SetPositionStopped(REFERENCE_TIME position, REFERENCE_TIME stopPosition)
{
    const ComPtr<IMediaControl> control = MediaControl();
    if (!Initialized() || !control)
        return E_FAIL;
    // Taken before the stop, since afterwards the graph could no longer tell whether it had been
    // running.
    const std::int32_t state = GetState(0);
    if (state != kStateStopped) {
        const HRESULT hr = control->Stop();
        if (FAILED(hr))
            return hr;
    }
    WaitForOperationCompleted();
    (void)SetPosition(position, stopPosition);
    // Playback resumes only for a plain seek of a running graph, and a successful start ends any
    // scan. A graph that was paused or stopped, or a call with a stop position, ends in OnComplete
    // with the graph left stopped.
    if (state == kStateRunning && stopPosition == 0) {
        if (SUCCEEDED(Run(false)))
            m_nScanDirection = 0;
    } else {
        OnComplete();
    }
    return S_OK;
}

REFERENCE_TIME CMpegPlayer::GetCurrentPosition()
{
    const ComPtr<IMediaSeeking> seeking = MediaSeeking();
    REFERENCE_TIME value = 0;
    if (!Initialized() || !seeking || FAILED(seeking->GetCurrentPosition(&value)))
        return 0;
    return value;
}

REFERENCE_TIME CMpegPlayer::GetDuration()
{
    const ComPtr<IMediaSeeking> seeking = MediaSeeking();
    REFERENCE_TIME value = 0;
    if (!Initialized() || !seeking || FAILED(seeking->GetDuration(&value)))
        return 0;
    return value;
}

bool CMpegPlayer::Available(REFERENCE_TIME *earliest, REFERENCE_TIME *latest)
{
    const ComPtr<IMediaSeeking> seeking = MediaSeeking();
    *earliest = *latest = 0;
    return Initialized() && seeking && SUCCEEDED(seeking->GetAvailable(earliest, latest));
}

REFERENCE_TIME CMpegPlayer::GetAvailableStart()
{
    // These can stay uninitialised because Available sets both to 0 before its first test.
    REFERENCE_TIME earliest, latest;
    return Available(&earliest, &latest) ? earliest : 0;
}

REFERENCE_TIME CMpegPlayer::GetAvailableEnd()
{
    REFERENCE_TIME earliest, latest;
    return Available(&earliest, &latest) ? latest : 0;
}

std::int32_t CMpegPlayer::GetBufferedPercent()
{
    const REFERENCE_TIME duration = GetDuration();
    if (duration == 0)
        return 100;
    // Multiplying before dividing keeps the fraction: 30 s available out of 90 s gives 33, rounded
    // down.
    return static_cast<std::int32_t>((GetAvailableEnd() - GetAvailableStart()) * 100 / duration);
}

HRESULT CMpegPlayer::GetRate(double *rate)
{
    if (!rate)
        return E_POINTER;
    *rate = 1.0;
    // Without a seeking interface the caller still gets S_OK and the normal rate of 1.0.
    if (const ComPtr<IMediaSeeking> seeking = MediaSeeking())
        (void)seeking->GetRate(rate);
    return S_OK;
}

HRESULT CMpegPlayer::SetRate(double rate)
{
    const ComPtr<IMediaSeeking> seeking = MediaSeeking();
    const ComPtr<IMediaControl> control = MediaControl();
    if (!seeking || !control || !get())
        return E_FAIL;
    // With no connected demultiplexer input there are no audio branches to plug or unplug, so the
    // rate is set without stopping the graph.
    const CDSPin demuxInput = m_fDemux ? m_fDemux.FindPinByMajorType(PINDIR_INPUT, GUID_NULL) : CDSPin();
    if (!demuxInput || !demuxInput.IsConnected())
        return seeking->SetRate(rate);

    const std::int32_t state = GetState(0);
    const std::int32_t direction = m_nScanDirection.load();
    // Pins can be connected and disconnected only while the graph is stopped, so the stop must
    // have completed before the outputs are touched.
    if (state != kStateStopped) {
        const HRESULT hr = control->Stop();
        if (FAILED(hr))
            return hr;
        WaitForOperationCompleted();
    }
    HRESULT result = seeking->SetRate(rate);

    std::deque<CDSPin> outputs;
    m_fDemux.GetPins(outputs, [](IPin *pin) {
        PIN_DIRECTION d;
        return SUCCEEDED(pin->QueryDirection(&d)) && d == PINDIR_OUTPUT ? 1 : 0;
    });
    // Rounding to whole percent absorbs floating-point noise: 0.996 counts as the normal rate,
    // 0.99 does not. At the normal rate, unconnected audio outputs are rendered again.
    if (std::lround(rate * 100.0) == 100) {
        for (CDSPin &pin : outputs) {
            if (!pin.IsConnected() && pin.GetMediaType(0).majortype == MEDIATYPE_Audio)
                (void)get()->Render(pin.get());
        }
    } else {
        for (CDSPin &pin : outputs) {
            if (pin.IsConnected() && pin.GetConnectionMediaType().majortype == MEDIATYPE_Audio) {
                // Disconnect releases only the pin it is given, so both ends need a call. The peer
                // has to be fetched first because the link to it is lost with the first call.
                const CDSPin peer = pin.GetConnectedPin();
                (void)get()->Disconnect(pin.get());
                if (peer)
                    (void)get()->Disconnect(peer.get());
            }
        }
    }

    if (state == kStateRunning) {
        (void)control->Run();
        WaitForOperationCompleted();
    } else if (state != kStateStopped) {
        // A scan in progress is restored through the same calls that start one, which pause the
        // graph and set the direction again. A graph that was stopped stays stopped.
        if (direction == -1) {
            (void)PauseBackward();
        } else if (direction == 1) {
            (void)PauseForward();
        } else {
            result = control->Pause();
            WaitForOperationCompleted();
        }
    }
    return result;
}

HRESULT CMpegPlayer::StepFrames(std::int32_t count)
{
    // Ends any scan first, or the worker would go on moving the position after the step.
    m_nScanDirection = 0;
    REFERENCE_TIME current = 0;
    const ComPtr<IMediaSeeking> seeking = MediaSeeking();
    if (!seeking || FAILED(seeking->GetCurrentPosition(&current)))
        current = GetCurrentPosition();
    // A negative count steps back: -3 frames of 333333 units move the position by -999999. The
    // target is then clamped to the available range, if that is known.
    REFERENCE_TIME target = current + m_rtFrameDuration.load() * count;
    REFERENCE_TIME earliest, latest;
    if (Available(&earliest, &latest)) {
        if (target > latest)
            target = latest;
        if (target < earliest)
            target = earliest;
    }
    return SetPosition(target, 0);
}

HRESULT CMpegPlayer::PauseForward()
{
    // The direction is set only after the pause succeeds, so a failed pause leaves the previous
    // direction in force.
    const HRESULT hr = Pause(false);
    if (SUCCEEDED(hr))
        m_nScanDirection = 1;
    return hr;
}

HRESULT CMpegPlayer::PauseBackward()
{
    const HRESULT hr = Pause(false);
    if (SUCCEEDED(hr))
        m_nScanDirection = -1;
    return hr;
}

HRESULT CMpegPlayer::SetFullScreen(bool fullScreen)
{
    if (!m_pVideoWindow)
        return S_FALSE;
    return m_pVideoWindow->put_FullScreenMode(fullScreen ? OATRUE : OAFALSE);
}

HRESULT CMpegPlayer::OnIdle()
{
    if (!HasWorker() || !Initialized())
        return 0;
    const ComPtr<IMediaSeeking> seeking = MediaSeeking();
    if (!seeking)
        return 0;

    REFERENCE_TIME earliest = 0, latest = 0;
    const bool haveRange = SUCCEEDED(seeking->GetAvailable(&earliest, &latest));
    if (haveRange) {
        REFERENCE_TIME duration = 0, current = 0;
        (void)seeking->GetDuration(&duration);
        (void)seeking->GetCurrentPosition(&current);
        // Enough means that the whole duration is available or that more than 2 s (20,000,000
        // units) lie ahead. A duration of 0 also passes, so a source that reports none is not held
        // up.
        const bool enough = latest - earliest >= duration || latest > current + kBufferAheadUnits;
        if (enough && m_bBuffering.load()) {
            m_bBuffering = false;
            const HRESULT hr = Run(false);
            if (SUCCEEDED(hr))
                m_nScanDirection = 0;
            return hr;
        }
        // Only a running graph is paused for data, and the flag records that this pause is the
        // player's own. The resume above depends on the flag, so a pause made by the user is not
        // undone.
        if (!enough && !m_bBuffering.load() && GetState(0) == kStateRunning) {
            m_bBuffering = true;
            const HRESULT hr = Pause(false);
            if (SUCCEEDED(hr))
                m_nScanDirection = 0;
            return hr;
        }
    }

    const std::int32_t direction = m_nScanDirection.load();
    if (direction == 0) {
        REFERENCE_TIME current = 0;
        // Playback has run past the available data: the graph is stopped and the end reported, but
        // only if it was running.
        if (haveRange && SUCCEEDED(seeking->GetCurrentPosition(&current)) && current > latest) {
            if (GetState(0) != kStateRunning)
                return 0;
            const ComPtr<IMediaControl> control = MediaControl();
            const HRESULT hr = control ? control->Stop() : E_FAIL;
            if (FAILED(hr))
                return hr;
            WaitForOperationCompleted();
            return OnComplete();
        }
    } else if (GetState(0) != kStateStopped) {
        REFERENCE_TIME current = 0;
        // One scan step per pass: with 333333 units, direction -1 and multiplier 2 the position
        // moves by -666666. A seek refused as an invalid argument ends the scan and reports
        // completion.
        if (FAILED(seeking->GetCurrentPosition(&current)) ||
            SetPosition(current + m_rtFrameDuration.load() * direction * m_nStepMultiplier.load(), 0) == E_INVALIDARG) {
            m_nScanDirection = 0;
            return OnComplete();
        }
        // Waits for the paused graph to settle on the new position before the next step, but gives
        // up after 2000 polls so that a stuck graph cannot block the worker for good.
        for (int i = 0; i < kScanSettlePolls && GetState(0) == kStateTransition; ++i)
            sleepMs(1);
        sleepMs(static_cast<int>(kIdleWaitMs));
        return seeking->GetCurrentPosition(&current);
    }
    return CDSPlayer::OnIdle();
}
