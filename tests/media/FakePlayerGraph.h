/*
 * Stands in for a DirectShow graph so that player code can be driven without real media.
 * FakeFilter owns its FakePins, pins point at each other without references, and FakeGraph answers
 * all graph, control, event, seeking and window calls on one object. Commands go into a call list
 * and change a stored state that GetState reports, while the test sets positions, queues events
 * and adds delays or failures from its side. Call and event lists are guarded by a mutex and most
 * other values are atomic, because the player's worker and the test use the graph at the same
 * time.
 */
#pragma once

#include "platform/graph/Enumerators.h"
#include "platform/graph/Interfaces.h"

#include <atomic>
#include <chrono>
#include <span>
#include <string>
#include <thread>
#include <deque>
#include <mutex>
#include <vector>

// A scripted filter graph for the player tests: states change at once (or after a number of
// "in transition" answers), commands and seeks are recorded, positions and the available range are
// set by the test, and pins of fake filters connect and disconnect by hand.
namespace playertest {

using namespace platform::graph;
using platform::ComPtr;

// m_types gets its single entry in the constructor and nothing here removes it, so front() is
// valid throughout. Peer and format are not locked; set them up before another thread uses the
// pin.
class FakePin final : public platform::RefCounted<IPin>
{
public:
    FakePin(IBaseFilter *owner, PIN_DIRECTION direction, const GUID &major) : m_owner(owner), m_direction(direction)
    {
        m_types.emplace_back(major, GUID_NULL);
    }
    void setFormat(const GUID &formatType, std::span<const std::uint8_t> bytes)
    {
        m_types.front().setFormat(formatType, bytes);
    }
    // Links both sides (no reference: the test owns every pin).
    static void link(FakePin *a, FakePin *b)
    {
        a->m_peer = b;
        b->m_peer = a;
    }
    bool connected() const { return m_peer != nullptr; }

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{IID_IPin, static_cast<IPin *>(this)}});
    }
    HRESULT Connect(IPin *, const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    HRESULT ReceiveConnection(IPin *, const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    // Clears only this side, as in DirectShow, where each pin of a connection is disconnected
    // separately. The peer still reports its link until its own Disconnect is called.
    // Disconnecting an unconnected pin also succeeds.
    HRESULT Disconnect() override
    {
        m_peer = nullptr;
        return S_OK;
    }
    HRESULT ConnectedTo(IPin **pin) override
    {
        *pin = m_peer;
        // By now the output is already null, so a caller that ignores the error does not read a
        // stale pointer.
        if (!m_peer)
            return VFW_E_NOT_CONNECTED;
        // The link itself holds no reference, so one is added for the caller, who must release it.
        m_peer->AddRef();
        return S_OK;
    }
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE *type) override
    {
        if (!m_peer)
            return VFW_E_NOT_CONNECTED;
        // The caller receives its own copy, including the format block, and has to free it.
        return CopyMediaType(type, &m_types.front());
    }
    HRESULT QueryPinInfo(PIN_INFO *info) override
    {
        info->pFilter = m_owner;
        // PIN_INFO carries a counted filter pointer that the caller must release. The owner is
        // null for the renderer pins made by FakeGraph::Render, hence the check.
        if (m_owner)
            m_owner->AddRef();
        info->dir = m_direction;
        copyName(info->achName, u"pin");
        return S_OK;
    }
    HRESULT QueryDirection(PIN_DIRECTION *direction) override
    {
        *direction = m_direction;
        return S_OK;
    }
    HRESULT QueryId(char16_t **) override { return E_NOTIMPL; }
    // Accepts any type, even one that differs from the type the pin lists.
    HRESULT QueryAccept(const AM_MEDIA_TYPE *) override { return S_OK; }
    HRESULT EnumMediaTypes(IEnumMediaTypes **types) override
    {
        *types = new MediaTypeEnum(m_types);
        return S_OK;
    }
    HRESULT QueryInternalConnections(IPin **, std::uint32_t *) override { return E_NOTIMPL; }
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }
    HRESULT NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }

private:
    // Not counted: the filter holds its pins by reference, and a counted pointer back would form a
    // cycle that keeps both alive. A pin kept beyond its filter must not be asked for its owner.
    IBaseFilter *m_owner;
    PIN_DIRECTION m_direction;
    std::vector<MediaType> m_types;
    FakePin *m_peer = nullptr;
};

class FakeFilter final : public platform::RefCounted<IBaseFilter>
{
public:
    // The returned pointer is borrowed. The filter keeps the reference, so the pin lives as long
    // as the filter unless the caller adds a reference of its own.
    FakePin *addPin(PIN_DIRECTION direction, const GUID &major)
    {
        m_pins.push_back(platform::makeCom<FakePin>(this, direction, major));
        return m_pins.back().get();
    }

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{IID_IBaseFilter, static_cast<IBaseFilter *>(this)}});
    }
    HRESULT GetClassID(CLSID *id) override
    {
        *id = GUID_NULL;
        return S_OK;
    }
    HRESULT Stop() override { return S_OK; }
    HRESULT Pause() override { return S_OK; }
    HRESULT Run(REFERENCE_TIME) override { return S_OK; }
    // Reports stopped even after Run or Pause, which store nothing. The state that can change is
    // the graph's.
    HRESULT GetState(std::uint32_t, FILTER_STATE *state) override
    {
        *state = State_Stopped;
        return S_OK;
    }
    HRESULT SetSyncSource(IReferenceClock *) override { return S_OK; }
    HRESULT GetSyncSource(IReferenceClock **) override { return E_NOTIMPL; }
    HRESULT EnumPins(IEnumPins **pins) override
    {
        // The enumerator gets a list of its own with a reference to each pin, so pins added later
        // do not appear in an enumeration already under way.
        std::vector<ComPtr<IPin>> items(m_pins.begin(), m_pins.end());
        *pins = new SnapshotEnum<IEnumPins, IPin>(IID_IEnumPins, std::move(items));
        return S_OK;
    }
    HRESULT FindPin(const char16_t *, IPin **) override { return E_NOTIMPL; }
    HRESULT QueryFilterInfo(FILTER_INFO *info) override
    {
        copyName(info->achName, u"fake");
        // With no graph to hand out, the caller has no reference to release.
        info->pGraph = nullptr;
        return S_OK;
    }
    HRESULT JoinFilterGraph(IFilterGraph *, const char16_t *) override { return S_OK; }
    HRESULT QueryVendorInfo(char16_t **) override { return E_NOTIMPL; }

private:
    std::vector<ComPtr<FakePin>> m_pins;
};

class FakeGraph final
    : public platform::RefCounted<IGraphBuilder, IMediaControl, IMediaEventEx, IMediaSeeking, IVideoWindow>
{
public:
    // Recorded calls, in order: "Run", "Pause", "Stop", "SetRate", "Render", "Disconnect".
    std::vector<std::string> calls()
    {
        // Returns a copy made under the lock, so a test can examine it while the worker goes on
        // recording.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    std::int32_t state() const { return m_state.load(); }
    // Changes the state without adding to the call list, so a test can imitate a graph that
    // changes state by itself.
    void setState(std::int32_t state) { m_state = state; }
    void queueEvent(std::int32_t code)
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(code);
    }
    // Four separate stores: each value is read whole, but a reader on another thread may see the
    // new current position together with the old duration. Set the positions before the worker
    // starts if they must agree.
    void setPositions(REFERENCE_TIME current, REFERENCE_TIME duration, REFERENCE_TIME earliest, REFERENCE_TIME latest)
    {
        m_current = current;
        m_duration = duration;
        m_earliest = earliest;
        m_latest = latest;
    }
    REFERENCE_TIME current() const { return m_current.load(); }
    // How often the player's worker has asked for an event: once per pass of its idle loop.
    int eventPolls() const { return m_eventPolls.load(); }
    double rate() const { return m_rate.load(); }

    // A failing code makes Run return it and leave the state alone. Any success code, S_FALSE
    // included, leads to State_Running and S_OK.
    std::atomic<HRESULT> runResult{S_OK};
    std::atomic<int> runDelayMs{0};
    // GetState answers "in transition" this many more times.
    std::atomic<int> transitions{0};
    // Takes precedence over transitions and does not count them down, so the graph stays in
    // transition until the test clears it.
    std::atomic<bool> stuckInTransition{false};
    // Plain integers outside the lock: read them only when no other thread can be calling the
    // window methods.
    std::int32_t windowWidth = 0, windowHeight = 0, windowVisible = 0;

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        // Several bases lead to IUnknown, so the cast picks one of them as the object's identity.
        // IFilterGraph and IMediaEvent are listed as well because callers may ask for the base
        // interfaces by their own ids.
        return platform::queryInterfaceTable(static_cast<IGraphBuilder *>(this), iid, object,
                                             {{IID_IFilterGraph, static_cast<IFilterGraph *>(this)},
                                              {IID_IGraphBuilder, static_cast<IGraphBuilder *>(this)},
                                              {IID_IMediaControl, static_cast<IMediaControl *>(this)},
                                              {IID_IMediaEvent, static_cast<IMediaEvent *>(this)},
                                              {IID_IMediaEventEx, static_cast<IMediaEventEx *>(this)},
                                              {IID_IMediaSeeking, static_cast<IMediaSeeking *>(this)},
                                              {IID_IVideoWindow, static_cast<IVideoWindow *>(this)}});
    }

    // IFilterGraph / IGraphBuilder
    HRESULT AddFilter(IBaseFilter *, const char16_t *) override { return S_OK; }
    HRESULT RemoveFilter(IBaseFilter *) override { return S_OK; }
    // The list is empty whatever was passed to AddFilter, so code that walks the graph's filters
    // finds none.
    HRESULT EnumFilters(IEnumFilters **filters) override
    {
        *filters = new SnapshotEnum<IEnumFilters, IBaseFilter>(IID_IEnumFilters, {});
        return S_OK;
    }
    HRESULT FindFilterByName(const char16_t *, IBaseFilter **) override { return E_NOTIMPL; }
    HRESULT ConnectDirect(IPin *, IPin *, const AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    HRESULT Reconnect(IPin *) override { return E_NOTIMPL; }
    HRESULT Disconnect(IPin *pin) override
    {
        record("Disconnect");
        return pin->Disconnect();
    }
    HRESULT SetDefaultSyncSource() override { return S_OK; }
    HRESULT Connect(IPin *, IPin *) override { return E_NOTIMPL; }
    // Connects the pin to a new renderer pin.
    HRESULT Render(IPin *output) override
    {
        record("Render");
        // The new pin has no owner filter and carries the audio major type whatever the output
        // offers. m_renderers keeps it until the graph is destroyed, so the uncounted peer pointer
        // in the output pin stays valid, even across repeated Render calls.
        m_renderers.push_back(platform::makeCom<FakePin>(nullptr, PINDIR_INPUT, MEDIATYPE_Audio));
        // Works only with FakePin objects: the cast is unchecked, and any other IPin would be
        // undefined behaviour.
        FakePin::link(static_cast<FakePin *>(output), m_renderers.back().get());
        return S_OK;
    }
    HRESULT RenderFile(const char16_t *, const char16_t *) override { return S_OK; }
    HRESULT AddSourceFilter(const char16_t *, const char16_t *, IBaseFilter **) override { return E_NOTIMPL; }
    HRESULT SetLogFile(std::uintptr_t) override { return S_OK; }
    HRESULT Abort() override { return S_OK; }
    HRESULT ShouldOperationContinue() override { return S_OK; }

    // IMediaControl
    HRESULT Run() override
    {
        // Recorded before the delay and with the lock already released, so a test can see "Run" in
        // the list while the call is still in progress.
        record("Run");
        if (runDelayMs.load() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(runDelayMs.load()));
        // Read after the delay, so a test can still change the outcome while Run is sleeping. On
        // failure the previous state remains.
        if (FAILED(runResult.load()))
            return runResult.load();
        m_state = State_Running;
        return S_OK;
    }
    HRESULT Pause() override
    {
        record("Pause");
        m_state = State_Paused;
        return S_OK;
    }
    HRESULT Stop() override
    {
        record("Stop");
        m_state = State_Stopped;
        return S_OK;
    }
    // Appears in the call list as "Stop".
    HRESULT StopWhenReady() override { return Stop(); }
    HRESULT GetState(std::int32_t, OAFilterState *state) override
    {
        *state = m_state.load();
        // The new state has already been stored, and the intermediate code is a success code, so a
        // caller must compare the result itself and not just test for success. The timeout is
        // ignored and the answer comes at once.
        if (stuckInTransition.load())
            return VFW_S_STATE_INTERMEDIATE;
        // With transitions set to 2, two calls answer "in transition" and the third returns S_OK.
        if (transitions.load() > 0) {
            --transitions;
            return VFW_S_STATE_INTERMEDIATE;
        }
        return S_OK;
    }
    HRESULT RenderFile(const QString &) override { return S_OK; }

    // IMediaEventEx
    HRESULT GetEvent(std::int32_t *code, LONG_PTR *p1, LONG_PTR *p2, std::int32_t) override
    {
        // Counted before the queue is examined, so empty polls count too. A test can watch this
        // number grow to know that the worker is still looping.
        ++m_eventPolls;
        std::lock_guard lock(m_mutex);
        // E_ABORT is what a real graph returns when the wait runs out; here it comes at once, so
        // the caller's loop has to do its own pausing.
        if (m_events.empty())
            return E_ABORT;
        *code = m_events.front();
        m_events.pop_front();
        *p1 = *p2 = 0;
        return S_OK;
    }
    HRESULT WaitForCompletion(std::int32_t, std::int32_t *) override { return E_NOTIMPL; }
    HRESULT CancelDefaultHandling(std::int32_t) override { return S_OK; }
    HRESULT RestoreDefaultHandling(std::int32_t) override { return S_OK; }
    // GetEvent hands out zero parameters, so nothing needs freeing.
    HRESULT FreeEventParams(std::int32_t, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyFlags(std::int32_t) override { return S_OK; }
    HRESULT GetNotifyFlags(std::int32_t *flags) override
    {
        *flags = 0;
        return S_OK;
    }

    // IMediaSeeking
    HRESULT GetCapabilities(std::uint32_t *caps) override
    {
        *caps = 0;
        return S_OK;
    }
    HRESULT GetDuration(REFERENCE_TIME *d) override
    {
        *d = m_duration;
        return S_OK;
    }
    // The stop position equals the duration and cannot be moved, since SetPositions ignores its
    // stop argument.
    HRESULT GetStopPosition(REFERENCE_TIME *s) override
    {
        *s = m_duration;
        return S_OK;
    }
    HRESULT GetCurrentPosition(REFERENCE_TIME *c) override
    {
        *c = m_current;
        return S_OK;
    }
    HRESULT SetPositions(REFERENCE_TIME *current, std::uint32_t flags, REFERENCE_TIME *, std::uint32_t) override
    {
        // The mask strips modifier flags, so an absolute seek combined with a key frame flag still
        // counts. Relative seeks and calls without positioning leave the position unchanged. The
        // target is not limited to the available range, so current() shows exactly what the player
        // asked for.
        if ((flags & AM_SEEKING_PositioningBitsMask) == AM_SEEKING_AbsolutePositioning)
            m_current = *current;
        return S_OK;
    }
    HRESULT GetPositions(REFERENCE_TIME *c, REFERENCE_TIME *s) override
    {
        *c = m_current;
        *s = m_duration;
        return S_OK;
    }
    HRESULT GetAvailable(REFERENCE_TIME *earliest, REFERENCE_TIME *latest) override
    {
        *earliest = m_earliest;
        *latest = m_latest;
        return S_OK;
    }
    HRESULT SetRate(double rate) override
    {
        // Any rate is accepted, zero and negative ones included; checking the range is left to the
        // player.
        record("SetRate");
        m_rate = rate;
        return S_OK;
    }
    HRESULT GetRate(double *rate) override
    {
        *rate = m_rate;
        return S_OK;
    }

    // IVideoWindow
    HRESULT put_Visible(std::int32_t v) override
    {
        windowVisible = v;
        return S_OK;
    }
    HRESULT get_Visible(std::int32_t *v) override
    {
        *v = windowVisible;
        return S_OK;
    }
    HRESULT put_AutoShow(std::int32_t) override { return S_OK; }
    HRESULT put_WindowState(std::int32_t) override { return S_OK; }
    HRESULT put_WindowStyle(std::int32_t) override { return S_OK; }
    HRESULT put_Owner(std::uintptr_t) override { return S_OK; }
    HRESULT put_MessageDrain(std::uintptr_t) override { return S_OK; }
    HRESULT put_Left(std::int32_t) override { return S_OK; }
    HRESULT put_Top(std::int32_t) override { return S_OK; }
    HRESULT put_Width(std::int32_t w) override
    {
        windowWidth = w;
        return S_OK;
    }
    HRESULT put_Height(std::int32_t h) override
    {
        windowHeight = h;
        return S_OK;
    }
    HRESULT get_Height(std::int32_t *h) override
    {
        *h = windowHeight;
        return S_OK;
    }
    HRESULT get_Width(std::int32_t *w) override
    {
        *w = windowWidth;
        return S_OK;
    }
    // Leaves windowWidth and windowHeight untouched; only put_Width and put_Height change them.
    HRESULT SetWindowPosition(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return S_OK; }
    HRESULT put_FullScreenMode(std::int32_t) override { return S_OK; }
    HRESULT get_FullScreenMode(std::int32_t *f) override
    {
        *f = 0;
        return S_OK;
    }

private:
    void record(const char *call)
    {
        // std::mutex is not recursive, so a method that already holds m_mutex must not call this,
        // or it would deadlock.
        std::lock_guard lock(m_mutex);
        m_calls.emplace_back(call);
    }

    // Guards m_calls and m_events only; the atomics below are read and written without it.
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
    std::deque<std::int32_t> m_events;
    std::atomic<int> m_eventPolls{0};
    std::atomic<std::int32_t> m_state{State_Stopped};
    std::atomic<REFERENCE_TIME> m_current{0}, m_duration{0}, m_earliest{0}, m_latest{0};
    std::atomic<double> m_rate{1.0};
    // Not locked, so Render must not be called from two threads at once.
    std::vector<ComPtr<FakePin>> m_renderers;
};

} // namespace playertest
