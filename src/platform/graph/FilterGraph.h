#pragma once

#include "Interfaces.h"

#include "platform/base/Sync.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace platform::graph {

// Waits given as "infinite" (or any longer time) end after this long: every wait is bounded.
constexpr std::uint32_t kLongestGraphWaitMs = 60'000;
// Events beyond this many unread ones push out the oldest.
constexpr std::size_t kEventQueueCapacity = 1024;

// The filter graph manager: holds filters in the order they were added, connects them directly or
// through other filters, changes their states downstream first, forwards seeking to the sources
// behind its renderers, collects their events and keeps the clock. Created through
// createInstance(CLSID_FilterGraph). Calls come from one controlling thread at a time; filters
// report events from any thread.
class FilterGraph final : public RefCounted<IGraphBuilder, IMediaControl, IMediaEventEx, IMediaEventSink, IMediaSeeking,
                                            IObjectWithSite, IGraphConfig>
{
public:
    FilterGraph();

    HRESULT QueryInterface(const IID &iid, void **object) override;

    // IFilterGraph / IGraphBuilder
    HRESULT AddFilter(IBaseFilter *filter, const char16_t *name) override;
    HRESULT RemoveFilter(IBaseFilter *filter) override;
    HRESULT EnumFilters(IEnumFilters **filters) override;
    HRESULT FindFilterByName(const char16_t *name, IBaseFilter **filter) override;
    HRESULT ConnectDirect(IPin *output, IPin *input, const AM_MEDIA_TYPE *type) override;
    HRESULT Reconnect(IPin *pin) override;
    HRESULT Disconnect(IPin *pin) override;
    HRESULT SetDefaultSyncSource() override;
    HRESULT Connect(IPin *output, IPin *input) override;
    HRESULT Render(IPin *output) override;
    HRESULT RenderFile(const char16_t *file, const char16_t *playList) override;
    HRESULT AddSourceFilter(const char16_t *file, const char16_t *name, IBaseFilter **filter) override;
    HRESULT SetLogFile(std::uintptr_t) override { return S_OK; }
    HRESULT Abort() override { return S_OK; }
    HRESULT ShouldOperationContinue() override { return S_OK; }

    // IMediaControl
    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT StopWhenReady() override;
    HRESULT GetState(std::int32_t timeoutMs, OAFilterState *state) override;
    HRESULT RenderFile(const QString &file) override;

    // IMediaEventEx / IMediaEventSink
    HRESULT GetEvent(std::int32_t *code, LONG_PTR *param1, LONG_PTR *param2, std::int32_t timeoutMs) override;
    HRESULT WaitForCompletion(std::int32_t timeoutMs, std::int32_t *code) override;
    HRESULT CancelDefaultHandling(std::int32_t code) override;
    HRESULT RestoreDefaultHandling(std::int32_t code) override;
    HRESULT FreeEventParams(std::int32_t, LONG_PTR, LONG_PTR) override { return S_OK; }
    HRESULT SetNotifyFlags(std::int32_t noNotify) override;
    HRESULT GetNotifyFlags(std::int32_t *noNotify) override;
    HRESULT Notify(std::int32_t code, LONG_PTR param1, LONG_PTR param2) override;

    // IMediaSeeking, forwarded to the sources behind the renderers.
    HRESULT GetCapabilities(std::uint32_t *capabilities) override;
    HRESULT GetDuration(REFERENCE_TIME *duration) override;
    HRESULT GetStopPosition(REFERENCE_TIME *stop) override;
    HRESULT GetCurrentPosition(REFERENCE_TIME *current) override;
    HRESULT SetPositions(REFERENCE_TIME *current, std::uint32_t currentFlags, REFERENCE_TIME *stop,
                         std::uint32_t stopFlags) override;
    HRESULT GetPositions(REFERENCE_TIME *current, REFERENCE_TIME *stop) override;
    HRESULT GetAvailable(REFERENCE_TIME *earliest, REFERENCE_TIME *latest) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double *rate) override;

    // IObjectWithSite: the site may offer IAMGraphBuilderCallback.
    HRESULT SetSite(IUnknown *site) override;
    HRESULT GetSite(const IID &iid, void **site) override;

    // IMediaFilter's SetSyncSource for the whole graph; null runs without a clock (as fast as
    // samples come). Reached through QueryInterface(IID_IMediaFilter).
    HRESULT setSyncSource(IReferenceClock *clock);
    // The clock a graph without an explicitly set one runs on; graph lock held, stopped.
    void chooseDefaultClock();

private:
    ~FilterGraph() override;

    struct Entry
    {
        ComPtr<IBaseFilter> filter;
        QString name;
    };
    struct GraphEvent
    {
        std::int32_t code;
        LONG_PTR param1;
        LONG_PTR param2;
    };
    class MediaFilterPart;

    std::vector<ComPtr<IBaseFilter>> filters();
    std::vector<ComPtr<IBaseFilter>> downstreamFirst();
    std::vector<ComPtr<IMediaSeeking>> seekers();
    int rendererCount();
    bool contains(IBaseFilter *filter);
    HRESULT connectVia(IPin *output, IPin *input, int depth);
    bool tryThrough(IPin *output, IBaseFilter *filter, IPin *input, int depth);
    void resetCompletion();
    void queueEvent(const GraphEvent &event);
    REFERENCE_TIME clockNow();
    REFERENCE_TIME streamPosition();
    HRESULT pauseFilters();
    HRESULT runFilters(REFERENCE_TIME tStart);

    CriticalSection m_lock; // guards everything below except the event queue
    std::vector<Entry> m_filters;
    FILTER_STATE m_state = State_Stopped;
    ComPtr<IReferenceClock> m_clock; // null: no clock
    // False until a clock is set: the graph then takes, when it leaves the stopped state, the
    // first filter that offers a clock (an audio renderer), else its system clock.
    bool m_clockSetExplicitly = false;
    ComPtr<IReferenceClock> m_systemClock;
    REFERENCE_TIME m_tStart = 0;
    REFERENCE_TIME m_pausedStreamTime = 0;
    REFERENCE_TIME m_segmentStart = 0;
    double m_rate = 1.0;
    ComPtr<IUnknown> m_site;
    MediaFilterPart *m_mediaFilter;

    std::mutex m_eventMutex; // guards the queue and the completion bookkeeping
    std::condition_variable m_eventArrived;
    std::deque<GraphEvent> m_events;
    std::set<LONG_PTR> m_completed;
    int m_renderers = 0;
    bool m_completeSent = false;
    bool m_defaultCompletion = true;
    std::int32_t m_noNotify = 0;
};

} // namespace platform::graph
