/*
 * Builds a graph of filters, connects their pins, drives them through stopped, paused and running,
 * and gathers their events and stream position. Connecting tries a direct link, then filters
 * already in the graph, then registered ones. Run passes through Pause, and position is kept as a
 * segment start plus the clock time since m_tStart, scaled by the rate. m_lock guards the filter
 * list, state and clock; methods holding it call others that take it again, so it has to be
 * recursive. m_eventMutex guards the events and completion data, and is taken after m_lock where
 * both are needed.
 */
#include "FilterGraph.h"

#include "BasePin.h"
#include "Enumerators.h"
#include "FilterRegistry.h"
#include "SystemClock.h"

#include <algorithm>
#include <chrono>
#include <functional>

namespace platform::graph {

namespace {

// How deep intelligent connect may chain intermediate filters.
constexpr int kMaxConnectDepth = 5;
// Stream time starts this far after Run, so every filter is running when the first sample is due.
constexpr REFERENCE_TIME kRunLatency = 10 * kUnitsPerMs;

// Turns a caller's timeout into a finite one: -1, the usual infinite wait, and anything above the
// limit become kLongestGraphWaitMs, while 500 stays 500.
std::uint32_t boundedWait(std::int64_t timeoutMs)
{
    if (timeoutMs < 0 || timeoutMs > kLongestGraphWaitMs)
        return kLongestGraphWaitMs;
    return static_cast<std::uint32_t>(timeoutMs);
}

// Collects the pins of one direction, each with a reference of its own. Callers connect and
// disconnect pins while walking the result, which a live enumeration might not survive. A null
// filter gives an empty list.
std::vector<ComPtr<IPin>> pinsOf(IBaseFilter *filter, PIN_DIRECTION direction, bool unconnectedOnly)
{
    std::vector<ComPtr<IPin>> out;
    ComPtr<IEnumPins> e;
    if (!filter || FAILED(filter->EnumPins(e.put())))
        return out;
    IPin *pin = nullptr;
    std::uint32_t fetched = 0;
    while (e->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
        // Next returned the pin with a reference added; attach takes that one over instead of
        // adding a second, so every continue below releases it.
        ComPtr<IPin> held = ComPtr<IPin>::attach(pin);
        PIN_DIRECTION d = PINDIR_INPUT;
        if (FAILED(held->QueryDirection(&d)) || d != direction)
            continue;
        if (unconnectedOnly) {
            ComPtr<IPin> peer;
            if (held->ConnectedTo(peer.put()) == S_OK)
                continue;
        }
        out.push_back(held);
    }
    return out;
}

ComPtr<IBaseFilter> filterOf(IPin *pin)
{
    PIN_INFO info;
    if (!pin || FAILED(pin->QueryPinInfo(&info)))
        return nullptr;
    // QueryPinInfo adds a reference to pFilter, which attach takes over. A plain copy here would
    // leak the filter on each call.
    return ComPtr<IBaseFilter>::attach(info.pFilter);
}

void disconnectBoth(IPin *pin)
{
    // A connection has two ends and Disconnect clears just the one it is called on. The peer is
    // fetched first because the pin no longer knows it afterwards.
    ComPtr<IPin> peer;
    if (pin->ConnectedTo(peer.put()) == S_OK)
        peer->Disconnect();
    pin->Disconnect();
}

// A renderer: no output pins and at least one connected input pin.
bool isRenderer(IBaseFilter *filter)
{
    // More inputs in total than unconnected ones means that at least one is connected: one
    // connected input gives 1 > 0, two unconnected ones give 2 > 2 and no renderer.
    return pinsOf(filter, PINDIR_OUTPUT, false).empty() &&
           pinsOf(filter, PINDIR_INPUT, false).size() > pinsOf(filter, PINDIR_INPUT, true).size();
}

} // namespace

// IMediaFilter of the graph: only the clock choice has a meaning of its own.
class FilterGraph::MediaFilterPart final : public IMediaFilter
{
public:
    explicit MediaFilterPart(FilterGraph &graph) : m_graph(graph) {}
    // Identity and reference count are the graph's, so a client holding this part keeps the whole
    // graph alive. The part itself is freed only by the graph's destructor.
    HRESULT QueryInterface(const IID &iid, void **object) override { return m_graph.QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return m_graph.AddRef(); }
    std::uint32_t Release() override { return m_graph.Release(); }
    HRESULT GetClassID(CLSID *classId) override
    {
        if (!classId)
            return E_POINTER;
        *classId = CLSID_FilterGraph;
        return S_OK;
    }
    HRESULT Stop() override { return m_graph.Stop(); }
    HRESULT Pause() override { return m_graph.Pause(); }
    // The start time passed in is ignored; the graph works out its own from the clock and the
    // paused stream time.
    HRESULT Run(REFERENCE_TIME) override { return m_graph.Run(); }
    HRESULT GetState(std::uint32_t timeoutMs, FILTER_STATE *state) override
    {
        OAFilterState s = 0;
        // Clamped before the cast: an infinite wait of 0xFFFFFFFF would not fit the signed
        // parameter.
        const HRESULT hr =
            m_graph.GetState(static_cast<std::int32_t>(std::min<std::uint32_t>(timeoutMs, kLongestGraphWaitMs)), &s);
        if (state)
            *state = static_cast<FILTER_STATE>(s);
        return hr;
    }
    HRESULT SetSyncSource(IReferenceClock *clock) override { return m_graph.setSyncSource(clock); }
    HRESULT GetSyncSource(IReferenceClock **clock) override
    {
        if (!clock)
            return E_POINTER;
        ScopedLock lock(m_graph.m_lock);
        *clock = ComPtr<IReferenceClock>(m_graph.m_clock).detach();
        return S_OK;
    }

private:
    FilterGraph &m_graph;
};

// The system clock is kept twice: as the clock in use and as the fallback that chooseDefaultClock
// returns to when no filter offers one.
FilterGraph::FilterGraph()
    : m_clock(ComPtr<IReferenceClock>::attach(new SystemClock)), m_systemClock(m_clock),
      m_mediaFilter(new MediaFilterPart(*this))
{}

FilterGraph::~FilterGraph()
{
    // Filters are stopped before their pins are touched, since connections change only while a
    // filter is stopped.
    for (const ComPtr<IBaseFilter> &f : downstreamFirst())
        f->Stop();
    // Connections hold references both ways; break them so the filters can go.
    for (const Entry &e : m_filters) {
        for (const ComPtr<IPin> &pin : pinsOf(e.filter.get(), PINDIR_OUTPUT, false))
            disconnectBoth(pin.get());
        for (const ComPtr<IPin> &pin : pinsOf(e.filter.get(), PINDIR_INPUT, false))
            disconnectBoth(pin.get());
        // Clients may still hold references to a filter, so it must forget the graph before the
        // graph is gone.
        e.filter->JoinFilterGraph(nullptr, nullptr);
    }
    m_filters.clear();
    delete m_mediaFilter;
}

HRESULT FilterGraph::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IMediaFilter || iid == IID_IPersist) {
        *object = m_mediaFilter;
        // The reference is counted on the graph, to which the part's own Release also forwards, so
        // the two balance.
        AddRef();
        return S_OK;
    }
    if (iid == IID_IVideoWindow || iid == IID_IBasicAudio) {
        // The renderers' own interface; a graph without one has no video (or no audio).
        for (const ComPtr<IBaseFilter> &f : filters()) {
            // The first filter in the order of adding that answers wins. What the caller gets is
            // the filter's interface, with the filter's identity: querying it further does not
            // lead back to the graph.
            if (SUCCEEDED(f->QueryInterface(iid, object)))
                return S_OK;
        }
        return E_NOINTERFACE;
    }
    return queryInterfaceTable(static_cast<IGraphBuilder *>(this), iid, object,
                               {{IID_IFilterGraph, static_cast<IFilterGraph *>(this)},
                                {IID_IGraphBuilder, static_cast<IGraphBuilder *>(this)},
                                {IID_IMediaControl, static_cast<IMediaControl *>(this)},
                                {IID_IMediaEvent, static_cast<IMediaEvent *>(this)},
                                {IID_IMediaEventEx, static_cast<IMediaEventEx *>(this)},
                                {IID_IMediaEventSink, static_cast<IMediaEventSink *>(this)},
                                {IID_IMediaSeeking, static_cast<IMediaSeeking *>(this)},
                                {IID_IObjectWithSite, static_cast<IObjectWithSite *>(this)},
                                {IID_IGraphConfig, static_cast<IGraphConfig *>(this)}});
}

// Returns a snapshot with references, so callers can walk it without the lock while filters are
// added or removed, as connectVia does.
std::vector<ComPtr<IBaseFilter>> FilterGraph::filters()
{
    ScopedLock lock(m_lock);
    std::vector<ComPtr<IBaseFilter>> out;
    for (const Entry &e : m_filters)
        out.push_back(e.filter);
    return out;
}

bool FilterGraph::contains(IBaseFilter *filter)
{
    ScopedLock lock(m_lock);
    return std::any_of(m_filters.begin(), m_filters.end(), [&](const Entry &e) { return e.filter.get() == filter; });
}

// Orders the filters by a depth-first walk that appends a filter after everything it feeds:
// source, decoder, renderer come out as renderer, decoder, source. State changes use this order so
// that a receiver is ready before its sender starts to deliver.
std::vector<ComPtr<IBaseFilter>> FilterGraph::downstreamFirst()
{
    const std::vector<ComPtr<IBaseFilter>> all = filters();
    std::vector<ComPtr<IBaseFilter>> order;
    std::set<IBaseFilter *> visited;
    std::function<void(const ComPtr<IBaseFilter> &)> visit = [&](const ComPtr<IBaseFilter> &f) {
        // A filter reached over two branches is listed once, and a loop of connections ends here
        // instead of recursing forever.
        if (!visited.insert(f.get()).second)
            return;
        for (const ComPtr<IPin> &out : pinsOf(f.get(), PINDIR_OUTPUT, false)) {
            ComPtr<IPin> peer;
            if (out->ConnectedTo(peer.put()) == S_OK) {
                const ComPtr<IBaseFilter> next = filterOf(peer.get());
                // A peer belonging to a filter outside this graph is not followed, so its state is
                // left alone.
                if (next && contains(next.get()))
                    visit(next);
            }
        }
        order.push_back(f);
    };
    for (const ComPtr<IBaseFilter> &f : all)
        visit(f);
    return order;
}

// Finds the seeking interfaces by asking, for each connected input of a renderer, the output pin
// that feeds it. Position, duration and rate calls all work through this list; an empty one means
// that the graph cannot seek.
std::vector<ComPtr<IMediaSeeking>> FilterGraph::seekers()
{
    std::vector<ComPtr<IMediaSeeking>> out;
    for (const ComPtr<IBaseFilter> &f : filters()) {
        if (!isRenderer(f.get()))
            continue;
        for (const ComPtr<IPin> &in : pinsOf(f.get(), PINDIR_INPUT, false)) {
            ComPtr<IPin> upstream;
            ComPtr<IMediaSeeking> seeking;
            if (in->ConnectedTo(upstream.put()) != S_OK ||
                FAILED(upstream->QueryInterface(IID_IMediaSeeking, seeking.putVoid())))
                continue;
            // Two inputs may lead to the same interface; listing it once keeps a seek from being
            // carried out twice.
            if (std::none_of(out.begin(), out.end(), [&](const auto &s) { return s.get() == seeking.get(); }))
                out.push_back(seeking);
        }
    }
    return out;
}

int FilterGraph::rendererCount()
{
    int count = 0;
    for (const ComPtr<IBaseFilter> &f : filters())
        count += isRenderer(f.get()) ? 1 : 0;
    return count;
}

// Adds a filter under a unique name, and returns VFW_S_DUPLICATE_NAME, a success code, when the
// name had to be altered. The name is the given one, else the registered one, else "Filter". A
// filter already in the graph is refused with VFW_E_DUPLICATE_NAME.
HRESULT FilterGraph::AddFilter(IBaseFilter *filter, const char16_t *name)
{
    if (!filter)
        return E_POINTER;
    ScopedLock lock(m_lock);
    if (contains(filter))
        return VFW_E_DUPLICATE_NAME;
    QString base = name ? QString::fromUtf16(name) : QString();
    if (base.isEmpty()) {
        CLSID clsid;
        FilterRegistration r;
        if (SUCCEEDED(filter->GetClassID(&clsid)) && FilterRegistry::instance().find(clsid, &r))
            base = r.name;
        if (base.isEmpty())
            base = QStringLiteral("Filter");
    }
    base.truncate(kMaxFilterName - 1);
    auto taken = [&](const QString &n) {
        return std::any_of(m_filters.begin(), m_filters.end(), [&](const Entry &e) { return e.name == n; });
    };
    QString unique = base;
    HRESULT result = S_OK;
    // If "Decoder" is taken, "Decoder 0001" is tried, then "Decoder 0002", up to 9999. Each try
    // cuts the base, not the suffix, so that a long name stays within kMaxFilterName - 1
    // characters and still differs.
    for (int i = 1; taken(unique) && i < 10000; ++i) {
        const QString suffix = QStringLiteral(" %1").arg(i, 4, 10, QLatin1Char('0'));
        unique = base.left(kMaxFilterName - 1 - suffix.size()) + suffix;
        result = VFW_S_DUPLICATE_NAME;
    }
    if (taken(unique))
        return VFW_E_DUPLICATE_NAME;
    // The filter may refuse to join. Nothing has been recorded yet, so the graph is unchanged in
    // that case.
    const HRESULT hr = filter->JoinFilterGraph(this, reinterpret_cast<const char16_t *>(unique.utf16()));
    if (FAILED(hr))
        return hr;
    filter->SetSyncSource(m_clock.get());
    m_filters.push_back({ComPtr<IBaseFilter>(filter), unique});
    return result;
}

HRESULT FilterGraph::RemoveFilter(IBaseFilter *filter)
{
    if (!filter)
        return E_POINTER;
    ScopedLock lock(m_lock);
    auto it =
        std::find_if(m_filters.begin(), m_filters.end(), [&](const Entry &e) { return e.filter.get() == filter; });
    if (it == m_filters.end())
        return VFW_E_NOT_FOUND;
    // Keeps the filter alive through the calls below, even if the graph's entry held the last
    // reference.
    const ComPtr<IBaseFilter> held = it->filter;
    held->Stop();
    for (const ComPtr<IPin> &pin : pinsOf(held.get(), PINDIR_INPUT, false)) {
        ComPtr<IPin> peer;
        if (pin->ConnectedTo(peer.put()) == S_OK) {
            // The upstream side must be stopped to let go of the connection.
            if (const ComPtr<IBaseFilter> up = filterOf(peer.get()))
                up->Stop();
        }
        // Both ends are cleared, so the neighbour's pin is free for a new connection.
        disconnectBoth(pin.get());
    }
    for (const ComPtr<IPin> &pin : pinsOf(held.get(), PINDIR_OUTPUT, false)) {
        ComPtr<IPin> peer;
        if (pin->ConnectedTo(peer.put()) == S_OK) {
            if (const ComPtr<IBaseFilter> down = filterOf(peer.get()))
                down->Stop();
        }
        disconnectBoth(pin.get());
    }
    held->JoinFilterGraph(nullptr, nullptr);
    held->SetSyncSource(nullptr);
    // The entry is looked up afresh, because the earlier iterator would not survive a change of
    // m_filters during the calls into the filters above.
    m_filters.erase(std::find_if(m_filters.begin(), m_filters.end(), [&](const Entry &e) { return e.filter == held; }));
    return S_OK;
}

HRESULT FilterGraph::EnumFilters(IEnumFilters **out)
{
    if (!out)
        return E_POINTER;
    *out = new SnapshotEnum<IEnumFilters, IBaseFilter>(IID_IEnumFilters, filters());
    return S_OK;
}

// Compares the whole name, case included, against the unique names given by AddFilter. A match is
// returned with a reference the caller must release; without one, *filter is null.
HRESULT FilterGraph::FindFilterByName(const char16_t *name, IBaseFilter **filter)
{
    if (!name || !filter)
        return E_POINTER;
    *filter = nullptr;
    ScopedLock lock(m_lock);
    for (const Entry &e : m_filters) {
        if (e.name == QStringView(name)) {
            *filter = ComPtr<IBaseFilter>(e.filter).detach();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

// Connects two pins with no filter in between. The graph must be stopped, the first pin must be an
// output and both filters must already be in this graph. A null type leaves the choice to the
// pins' negotiation.
HRESULT FilterGraph::ConnectDirect(IPin *output, IPin *input, const AM_MEDIA_TYPE *type)
{
    if (!output || !input)
        return E_POINTER;
    ScopedLock lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    PIN_DIRECTION d = PINDIR_INPUT;
    if (FAILED(output->QueryDirection(&d)) || d != PINDIR_OUTPUT)
        return VFW_E_INVALID_DIRECTION;
    const ComPtr<IBaseFilter> from = filterOf(output), to = filterOf(input);
    if (!from || !to || !contains(from.get()) || !contains(to.get()))
        return VFW_E_NOT_IN_GRAPH;
    return output->Connect(input, type);
}

HRESULT FilterGraph::Reconnect(IPin *pin)
{
    if (!pin)
        return E_POINTER;
    ComPtr<IPin> peer;
    if (pin->ConnectedTo(peer.put()) != S_OK)
        return VFW_E_NOT_CONNECTED;
    // The type is copied out before the disconnect, as it is meaningful only while the pins are
    // connected.
    MediaType type;
    pin->ConnectionMediaType(&type);
    PIN_DIRECTION d = PINDIR_INPUT;
    pin->QueryDirection(&d);
    // The caller may pass either end, so the pair is sorted into output and input by the direction
    // of the given pin.
    IPin *output = d == PINDIR_OUTPUT ? pin : peer.get();
    IPin *input = d == PINDIR_OUTPUT ? peer.get() : pin;
    const ComPtr<IPin> keepOutput(output), keepInput(input);
    disconnectBoth(pin);
    return ConnectDirect(output, input, &type);
}

// Clears only the given end; the caller has to disconnect the peer as well.
HRESULT FilterGraph::Disconnect(IPin *pin)
{
    if (!pin)
        return E_POINTER;
    ScopedLock lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    return pin->Disconnect();
}

HRESULT FilterGraph::SetDefaultSyncSource()
{
    // The temporary lives until the call returns, by which time m_clock and the filters have been
    // handed the clock. It counts as an explicit choice, so chooseDefaultClock no longer replaces
    // it.
    return setSyncSource(ComPtr<IReferenceClock>::attach(new SystemClock).get());
}

// A null clock is a valid choice: clockNow() then gives 0, and a renderer without stream time
// presents its samples as they arrive.
HRESULT FilterGraph::setSyncSource(IReferenceClock *clock)
{
    ScopedLock lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_NOT_STOPPED;
    m_clockSetExplicitly = true;
    m_clock = ComPtr<IReferenceClock>(clock);
    for (const Entry &e : m_filters)
        e.filter->SetSyncSource(clock);
    return S_OK;
}

// Prefers the first filter that offers a clock, such as an audio renderer, over the system clock,
// so that the other filters keep pace with it. Runs when the graph leaves the stopped state, once
// the filters are known, and yields to a clock set explicitly.
void FilterGraph::chooseDefaultClock()
{
    if (m_clockSetExplicitly)
        return;
    ComPtr<IReferenceClock> chosen;
    for (const Entry &e : m_filters) {
        if (SUCCEEDED(e.filter->QueryInterface(IID_IReferenceClock, chosen.putVoid())) && chosen)
            break;
        chosen = nullptr;
    }
    if (!chosen)
        chosen = m_systemClock;
    if (chosen == m_clock)
        return;
    m_clock = chosen;
    for (const Entry &e : m_filters)
        e.filter->SetSyncSource(m_clock.get());
}

// Tries to lead output through one filter, to input or, when input is null, to any renderer. Each
// free input pin is tried in turn, and the rest of the way is left to connectVia one level deeper.
// If the way on fails, the link made here is undone before the next input is tried.
bool FilterGraph::tryThrough(IPin *output, IBaseFilter *filter, IPin *input, int depth)
{
    for (const ComPtr<IPin> &in : pinsOf(filter, PINDIR_INPUT, true)) {
        if (FAILED(output->Connect(in.get(), nullptr)))
            continue;
        // Read only after the connection, since some filters create their output pins, or know
        // their types, once an input is connected.
        const std::vector<ComPtr<IPin>> outs = pinsOf(filter, PINDIR_OUTPUT, true);
        if (!input) {
            if (pinsOf(filter, PINDIR_OUTPUT, false).empty())
                return true; // a renderer
            // With several free outputs, such as those of a splitter, one that can be rendered is
            // enough; the others may stay unconnected.
            int rendered = 0;
            for (const ComPtr<IPin> &out : outs)
                rendered += SUCCEEDED(connectVia(out.get(), nullptr, depth + 1)) ? 1 : 0;
            if (rendered > 0)
                return true;
        } else {
            for (const ComPtr<IPin> &out : outs) {
                if (SUCCEEDED(connectVia(out.get(), input, depth + 1)))
                    return true;
            }
        }
        disconnectBoth(output);
    }
    return false;
}

// Connects output to input, or renders it when input is null, by recursion with tryThrough. The
// cheapest way comes first: a direct link, then filters already present, then newly created ones.
HRESULT FilterGraph::connectVia(IPin *output, IPin *input, int depth)
{
    if (input && SUCCEEDED(ConnectDirect(output, input, nullptr)))
        return S_OK;
    const HRESULT failure = input ? VFW_E_CANNOT_CONNECT : VFW_E_CANNOT_RENDER;
    // Depth counts the filters already chained. At depths 0 to 4 another one may be inserted; at
    // depth 5 only the direct link above is tried, which bounds both the chain and the search.
    if (depth >= kMaxConnectDepth)
        return failure;
    const ComPtr<IBaseFilter> from = filterOf(output);
    const ComPtr<IBaseFilter> to = input ? filterOf(input) : nullptr;

    // Filters already in the graph first.
    for (const ComPtr<IBaseFilter> &f : filters()) {
        // Passing through the filter that owns either end would loop the stream back into it.
        if (f == from || f == to)
            continue;
        if (tryThrough(output, f.get(), input, depth))
            return S_OK;
    }

    // Then registered filters by merit, each vetted by the site's callback.
    ComPtr<IAMGraphBuilderCallback> callback;
    {
        // The lock covers only the reading of m_site; this scope does not hold it while the
        // callback runs in the application.
        ScopedLock lock(m_lock);
        if (m_site)
            m_site->QueryInterface(IID_IAMGraphBuilderCallback, callback.putVoid());
    }
    for (const FilterRegistration &r : FilterRegistry::instance().candidatesFor(pinMediaTypes(output))) {
        const ComPtr<IMoniker> moniker =
            makeFilterMoniker(r, r.categories.empty() ? CLSID_LegacyAmFilterCategory : r.categories.front());
        // The site can refuse twice: here by the moniker, before the filter is created, and below
        // with the filter itself, before it joins the graph.
        if (callback && FAILED(callback->SelectedFilter(moniker.get())))
            continue;
        ComPtr<IBaseFilter> candidate;
        if (FAILED(moniker->BindToObject(IID_IBaseFilter, candidate.putVoid())))
            continue;
        if (callback && FAILED(callback->CreatedFilter(candidate.get())))
            continue;
        // The candidate must be in the graph before it is tried, because ConnectDirect refuses
        // pins whose filters are not.
        if (FAILED(AddFilter(candidate.get(), reinterpret_cast<const char16_t *>(r.name.utf16()))))
            continue;
        if (tryThrough(output, candidate.get(), input, depth))
            return S_OK;
        // Takes a failed candidate out again, together with any connections it still has, so that
        // it does not take part in the next attempts.
        RemoveFilter(candidate.get());
    }
    return failure;
}

HRESULT FilterGraph::Connect(IPin *output, IPin *input)
{
    if (!output || !input)
        return E_POINTER;
    {
        // Checked up front so that a graph that is not stopped gives its own error, instead of a
        // failed search that has created filters for nothing.
        ScopedLock lock(m_lock);
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
    }
    return connectVia(output, input, 0);
}

HRESULT FilterGraph::Render(IPin *output)
{
    if (!output)
        return E_POINTER;
    ComPtr<IPin> peer;
    // An output pin feeds a single input, so a connected one cannot be rendered again.
    if (output->ConnectedTo(peer.put()) == S_OK)
        return VFW_E_ALREADY_CONNECTED;
    {
        ScopedLock lock(m_lock);
        if (m_state != State_Stopped)
            return VFW_E_NOT_STOPPED;
    }
    return connectVia(output, nullptr, 0);
}

HRESULT FilterGraph::AddSourceFilter(const char16_t *file, const char16_t *name, IBaseFilter **out)
{
    if (!file)
        return E_POINTER;
    FilterRegistration r;
    if (!FilterRegistry::instance().sourceFor(QString::fromUtf16(file), &r))
        return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    ComPtr<IBaseFilter> source;
    HRESULT hr = FilterRegistry::instance().create(r, source.put());
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSourceFilter> loader;
    if (FAILED(source->QueryInterface(IID_IFileSourceFilter, loader.putVoid())))
        return VFW_E_CANNOT_LOAD_SOURCE_FILTER;
    // The file is loaded before the filter is added, so a file that cannot be opened leaves the
    // graph untouched.
    hr = loader->Load(file, nullptr);
    if (FAILED(hr))
        return hr;
    hr = AddFilter(source.get(), name ? name : file);
    if (FAILED(hr))
        return hr;
    // The graph holds its own reference by now; detach passes this one to the caller.
    if (out)
        *out = source.detach();
    return S_OK;
}

// Adds a source for the file and renders each of its outputs. If one of two outputs succeeds, the
// result is VFW_S_PARTIAL_RENDER; if none does, the source is removed again and the last failure
// is returned. A source without free outputs gives VFW_E_CANNOT_RENDER.
HRESULT FilterGraph::RenderFile(const char16_t *file, const char16_t *)
{
    ComPtr<IBaseFilter> source;
    HRESULT hr = AddSourceFilter(file, file, source.put());
    if (FAILED(hr))
        return hr;
    int rendered = 0, failed = 0;
    HRESULT lastFailure = VFW_E_CANNOT_RENDER;
    for (const ComPtr<IPin> &out : pinsOf(source.get(), PINDIR_OUTPUT, true)) {
        hr = Render(out.get());
        if (SUCCEEDED(hr)) {
            ++rendered;
        } else {
            ++failed;
            lastFailure = hr;
        }
    }
    if (rendered == 0) {
        RemoveFilter(source.get());
        return lastFailure;
    }
    return failed ? VFW_S_PARTIAL_RENDER : S_OK;
}

HRESULT FilterGraph::RenderFile(const QString &file)
{
    return RenderFile(reinterpret_cast<const char16_t *>(file.utf16()), nullptr);
}

REFERENCE_TIME FilterGraph::clockNow()
{
    REFERENCE_TIME now = 0;
    if (m_clock)
        m_clock->GetTime(&now);
    return now;
}

// Prepares the counting of EC_COMPLETE for a new pass through the stream. Without it
// m_completeSent would stay set, and a second pass would end without an event.
void FilterGraph::resetCompletion()
{
    // Counted before m_eventMutex is taken, because rendererCount takes m_lock; the other way
    // round would reverse the order of the two locks.
    const int renderers = rendererCount();
    std::lock_guard lock(m_eventMutex);
    m_completed.clear();
    m_completeSent = false;
    m_renderers = renderers;
}

// Pauses the filters and returns S_FALSE if at least one is still waiting for its first sample.
// GetState with a timeout of 0 only polls, so the call does not wait for the preroll.
HRESULT FilterGraph::pauseFilters()
{
    HRESULT result = S_OK;
    for (const ComPtr<IBaseFilter> &f : downstreamFirst()) {
        const HRESULT hr = f->Pause();
        if (FAILED(hr))
            return hr;
        FILTER_STATE s;
        if (f->GetState(0, &s) == VFW_S_STATE_INTERMEDIATE)
            result = S_FALSE;
    }
    return result;
}

HRESULT FilterGraph::runFilters(REFERENCE_TIME tStart)
{
    for (const ComPtr<IBaseFilter> &f : downstreamFirst()) {
        const HRESULT hr = f->Run(tStart);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT FilterGraph::Pause()
{
    ScopedLock lock(m_lock);
    if (m_state == State_Stopped) {
        // Renderers and clock are settled only when leaving the stopped state, when connections
        // may have changed since the last run.
        resetCompletion();
        chooseDefaultClock();
    }
    // Remembers how much stream time has been played, from which Run later continues.
    if (m_state == State_Running && m_clock)
        m_pausedStreamTime = clockNow() - m_tStart;
    const HRESULT hr = pauseFilters();
    if (FAILED(hr)) {
        // Some filters may already be paused when one fails, so all are stopped to bring them back
        // to one common state.
        for (const ComPtr<IBaseFilter> &f : downstreamFirst())
            f->Stop();
        m_state = State_Stopped;
        return hr;
    }
    m_state = State_Paused;
    return hr;
}

HRESULT FilterGraph::Run()
{
    ScopedLock lock(m_lock);
    if (m_state == State_Running)
        return S_OK;
    if (m_state == State_Stopped) {
        m_pausedStreamTime = 0;
        // Running goes through paused, so that filters have their resources and threads ready.
        // S_FALSE is no failure here: the graph runs even if the preroll is not finished.
        const HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    // Chosen so that stream time goes on from the pause: paused at 2 s with the clock at 100 s,
    // m_tStart becomes 100.010 - 2 = 98.010 s, and at clock time 100.010 s the stream is at 2 s
    // again.
    m_tStart = clockNow() + kRunLatency - m_pausedStreamTime;
    const HRESULT hr = runFilters(m_tStart);
    if (FAILED(hr)) {
        Stop();
        return hr;
    }
    m_state = State_Running;
    return S_OK;
}

HRESULT FilterGraph::Stop()
{
    ScopedLock lock(m_lock);
    if (m_state == State_Stopped)
        return S_OK;
    // Read before the state changes, because streamPosition uses the clock only while the graph
    // runs or is paused.
    const REFERENCE_TIME position = streamPosition();
    for (const ComPtr<IBaseFilter> &f : downstreamFirst())
        f->Stop();
    m_state = State_Stopped;
    // The played time is now part of position, which becomes the segment start; keeping it here
    // too would count it twice.
    m_pausedStreamTime = 0;
    // The next run goes on from where this one stopped.
    REFERENCE_TIME at = position;
    // Done after the filters have stopped, so the sources take the new position with no samples
    // under way.
    for (const ComPtr<IMediaSeeking> &s : seekers())
        s->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    m_segmentStart = position;
    return S_OK;
}

HRESULT FilterGraph::StopWhenReady()
{
    return Stop();
}

// Reports the graph's own state in *state, and by the result whether its filters have reached it:
// VFW_S_STATE_INTERMEDIATE means that one was still on its way when the time ran out.
HRESULT FilterGraph::GetState(std::int32_t timeoutMs, OAFilterState *state)
{
    if (!state)
        return E_POINTER;
    std::vector<ComPtr<IBaseFilter>> list;
    {
        ScopedLock lock(m_lock);
        *state = m_state;
        if (m_state == State_Stopped)
            return S_OK;
        // The waiting below uses this snapshot without m_lock, so another thread can still stop
        // the graph meanwhile.
        list = filters();
    }
    // One deadline serves all filters: of 1000 ms, a first filter that takes 400 leaves 600 for
    // the next. Once it has passed, the rest are still polled with a timeout of 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundedWait(timeoutMs));
    for (const ComPtr<IBaseFilter> &f : list) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        FILTER_STATE s;
        if (f->GetState(static_cast<std::uint32_t>(std::max<std::int64_t>(left.count(), 0)), &s) ==
            VFW_S_STATE_INTERMEDIATE)
            return VFW_S_STATE_INTERMEDIATE;
    }
    return S_OK;
}

// Events.

void FilterGraph::queueEvent(const GraphEvent &event)
{
    // The caller holds m_eventMutex. When the queue is full the oldest event gives way, so an
    // application that does not read its events cannot make it grow without bound.
    if (m_events.size() >= kEventQueueCapacity)
        m_events.pop_front();
    m_events.push_back(event);
    m_eventArrived.notify_all();
}

HRESULT FilterGraph::Notify(std::int32_t code, LONG_PTR param1, LONG_PTR param2)
{
    // Takes m_eventMutex alone. Filters report from their streaming threads, and waiting for
    // m_lock here could deadlock with a Stop that holds it while waiting for such a thread.
    std::lock_guard lock(m_eventMutex);
    if (code == EC_COMPLETE && m_defaultCompletion) {
        // One EC_COMPLETE for the graph, once every renderer has reported its own.
        m_completed.insert(param2);
        // m_completed is a set, so a renderer that reports twice with the same param2 counts once.
        // With two renderers the first report is swallowed and the second queues the event;
        // m_completeSent holds back further ones until resetCompletion.
        if (!m_completeSent && static_cast<int>(m_completed.size()) >= m_renderers) {
            m_completeSent = true;
            queueEvent({EC_COMPLETE, param1, 0});
        }
        return S_OK;
    }
    queueEvent({code, param1, param2});
    return S_OK;
}

// Removes and returns the oldest event, waiting for one if the queue is empty. A timeout of 0
// polls, a negative one waits up to kLongestGraphWaitMs, and E_ABORT means that nothing arrived.
HRESULT FilterGraph::GetEvent(std::int32_t *code, LONG_PTR *param1, LONG_PTR *param2, std::int32_t timeoutMs)
{
    if (!code)
        return E_POINTER;
    std::unique_lock lock(m_eventMutex);
    if (!m_eventArrived.wait_for(lock, std::chrono::milliseconds(boundedWait(timeoutMs)),
                                 [this] { return !m_events.empty(); }))
        return E_ABORT;
    // Copied, since pop_front would leave a reference to the front dangling.
    const GraphEvent e = m_events.front();
    m_events.pop_front();
    *code = e.code;
    if (param1)
        *param1 = e.param1;
    if (param2)
        *param2 = e.param2;
    return S_OK;
}

HRESULT FilterGraph::WaitForCompletion(std::int32_t timeoutMs, std::int32_t *code)
{
    if (!code)
        return E_POINTER;
    *code = 0;
    {
        // Only the state check needs m_lock; holding it through the wait would keep other threads
        // from stopping the graph.
        ScopedLock lock(m_lock);
        if (m_state != State_Running)
            return VFW_E_WRONG_STATE;
    }
    // Looks through the queue without taking anything out, so the ending event can still be read
    // with GetEvent afterwards. A completion already queued ends the wait at once. On a timeout
    // *code stays 0.
    auto ending = [this](std::int32_t *found) {
        for (const GraphEvent &e : m_events) {
            if (e.code == EC_COMPLETE || e.code == EC_ERRORABORT || e.code == EC_USERABORT) {
                *found = e.code;
                return true;
            }
        }
        return false;
    };
    std::unique_lock lock(m_eventMutex);
    return m_eventArrived.wait_for(lock, std::chrono::milliseconds(boundedWait(timeoutMs)),
                                   [&] { return ending(code); })
               ? S_OK
               : E_ABORT;
}

// EC_COMPLETE is the one event with default handling. Once that is cancelled, Notify queues each
// renderer's own report instead of a single one for the graph.
HRESULT FilterGraph::CancelDefaultHandling(std::int32_t code)
{
    if (code != EC_COMPLETE)
        return S_FALSE;
    std::lock_guard lock(m_eventMutex);
    m_defaultCompletion = false;
    return S_OK;
}

HRESULT FilterGraph::RestoreDefaultHandling(std::int32_t code)
{
    if (code != EC_COMPLETE)
        return S_FALSE;
    std::lock_guard lock(m_eventMutex);
    m_defaultCompletion = true;
    return S_OK;
}

HRESULT FilterGraph::SetNotifyFlags(std::int32_t noNotify)
{
    std::lock_guard lock(m_eventMutex);
    m_noNotify = noNotify;
    return S_OK;
}

HRESULT FilterGraph::GetNotifyFlags(std::int32_t *noNotify)
{
    if (!noNotify)
        return E_POINTER;
    std::lock_guard lock(m_eventMutex);
    *noNotify = m_noNotify;
    return S_OK;
}

// Seeking.

REFERENCE_TIME FilterGraph::streamPosition()
{
    // Position is the segment start plus the stream time scaled by the rate: a segment from 10 s,
    // played for 4 s at rate 1.5, stands at 16 s. Callers hold m_lock, since the state, clock and
    // segment are read together.
    REFERENCE_TIME stream = 0;
    bool known = false;
    if (m_clock && m_state == State_Running) {
        // Just after Run, m_tStart still lies up to 10 ms ahead; the negative difference would
        // place the stream before its segment.
        stream = std::max<REFERENCE_TIME>(clockNow() - m_tStart, 0);
        known = true;
    } else if (m_clock && m_state == State_Paused && m_pausedStreamTime > 0) {
        stream = m_pausedStreamTime;
        known = true;
    } else if (m_state != State_Stopped) {
        // Without a clock the renderers' last samples tell how far the stream got.
        for (const ComPtr<IBaseFilter> &f : filters()) {
            for (const ComPtr<IPin> &in : pinsOf(f.get(), PINDIR_INPUT, false)) {
                ComPtr<IRenderedPin> rendered;
                REFERENCE_TIME t = 0;
                if (SUCCEEDED(in->QueryInterface(IID_IRenderedPin, rendered.putVoid())) &&
                    rendered->lastSampleTime(&t)) {
                    // Several renderers may have got to different points; the furthest one counts.
                    stream = known ? std::max(stream, t) : t;
                    known = true;
                }
            }
        }
    }
    REFERENCE_TIME position = m_segmentStart + static_cast<REFERENCE_TIME>(static_cast<double>(stream) * m_rate);
    REFERENCE_TIME stop = 0;
    const auto list = seekers();
    // The first seeking interface speaks for the graph. Its stop position caps the result, as the
    // clock runs on after the last sample.
    if (!list.empty() && SUCCEEDED(list.front()->GetStopPosition(&stop))) {
        bool complete = false;
        {
            std::lock_guard lock(m_eventMutex);
            complete = m_completeSent;
        }
        // A completed stream stands at its stop position.
        position = complete && m_state != State_Stopped ? stop : std::min(position, stop);
    }
    return position;
}

HRESULT FilterGraph::GetCapabilities(std::uint32_t *capabilities)
{
    if (!capabilities)
        return E_POINTER;
    const auto list = seekers();
    if (list.empty())
        return E_NOTIMPL;
    // Starts with all bits set and keeps those that every interface has: 0x7 and 0x5 leave 0x5.
    // One that fails leaves c at 0, and with it no capability for the graph.
    std::uint32_t all = ~0u;
    for (const auto &s : list) {
        std::uint32_t c = 0;
        s->GetCapabilities(&c);
        all &= c;
    }
    *capabilities = all;
    return S_OK;
}

HRESULT FilterGraph::GetDuration(REFERENCE_TIME *duration)
{
    if (!duration)
        return E_POINTER;
    const auto list = seekers();
    if (list.empty())
        return E_NOTIMPL;
    // The longest stream decides, and interfaces that cannot tell are passed over. If none can,
    // the result stays E_NOTIMPL and *duration is 0.
    HRESULT result = E_NOTIMPL;
    REFERENCE_TIME longest = 0;
    for (const auto &s : list) {
        REFERENCE_TIME d = 0;
        if (SUCCEEDED(s->GetDuration(&d))) {
            longest = std::max(longest, d);
            result = S_OK;
        }
    }
    *duration = longest;
    return result;
}

HRESULT FilterGraph::GetStopPosition(REFERENCE_TIME *stop)
{
    if (!stop)
        return E_POINTER;
    const auto list = seekers();
    return list.empty() ? E_NOTIMPL : list.front()->GetStopPosition(stop);
}

HRESULT FilterGraph::GetCurrentPosition(REFERENCE_TIME *current)
{
    if (!current)
        return E_POINTER;
    ScopedLock lock(m_lock);
    if (seekers().empty())
        return E_NOTIMPL;
    *current = streamPosition();
    return S_OK;
}

// Moves all seeking interfaces to one common position. A running graph is paused for the seek and
// run again afterwards; a paused or stopped one keeps its state. The first failure is returned,
// but the remaining interfaces are still asked.
HRESULT FilterGraph::SetPositions(REFERENCE_TIME *current, std::uint32_t currentFlags, REFERENCE_TIME *stop,
                                  std::uint32_t stopFlags)
{
    ScopedLock lock(m_lock);
    const auto list = seekers();
    if (list.empty())
        return E_NOTIMPL;
    const bool wasRunning = m_state == State_Running;
    if (wasRunning) {
        // Pause without moving the stream position; the run below starts a new stream time.
        m_pausedStreamTime = clockNow() - m_tStart;
        pauseFilters();
        m_state = State_Paused;
    }
    const std::uint32_t mode = currentFlags & AM_SEEKING_PositioningBitsMask;
    // A relative move is turned into an absolute one here: at 12 s, an offset of 5 s makes 17 s.
    // Were the offset passed on, each interface would apply it to its own position.
    REFERENCE_TIME target = streamPosition();
    if (mode == AM_SEEKING_AbsolutePositioning && current)
        target = *current;
    else if (mode == AM_SEEKING_RelativePositioning && current)
        target += *current;
    HRESULT result = S_OK;
    for (const auto &s : list) {
        // Fresh copies for each interface, as a callee may write the position it reached back
        // through these pointers.
        REFERENCE_TIME at = target;
        REFERENCE_TIME until = stop ? *stop : 0;
        const HRESULT hr = s->SetPositions(mode == AM_SEEKING_NoPositioning ? nullptr : &at,
                                           mode == AM_SEEKING_NoPositioning ? AM_SEEKING_NoPositioning
                                                                            : AM_SEEKING_AbsolutePositioning,
                                           stop ? &until : nullptr, stopFlags);
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    // After a real move the segment begins at target with no time played, and the stream may
    // complete once more. With AM_SEEKING_NoPositioning, as when only the stop changes, position
    // and played time carry on.
    if (mode != AM_SEEKING_NoPositioning && SUCCEEDED(result)) {
        m_segmentStart = target;
        m_pausedStreamTime = 0;
        resetCompletion();
        if (current)
            *current = target;
    }
    if (wasRunning) {
        // The same sum as in Run: after a move m_pausedStreamTime is 0 and stream time begins
        // anew, otherwise it goes on from where the pause caught it.
        m_tStart = clockNow() + kRunLatency - m_pausedStreamTime;
        runFilters(m_tStart);
        m_state = State_Running;
    }
    return result;
}

HRESULT FilterGraph::GetPositions(REFERENCE_TIME *current, REFERENCE_TIME *stop)
{
    HRESULT hr = S_OK;
    if (current)
        hr = GetCurrentPosition(current);
    // The stop position is asked for only if the current one, where wanted, was found, so the
    // result tells of the first failure.
    if (stop && SUCCEEDED(hr))
        hr = GetStopPosition(stop);
    return hr;
}

HRESULT FilterGraph::GetAvailable(REFERENCE_TIME *earliest, REFERENCE_TIME *latest)
{
    const auto list = seekers();
    return list.empty() ? E_NOTIMPL : list.front()->GetAvailable(earliest, latest);
}

HRESULT FilterGraph::SetRate(double rate)
{
    // Written as a negation so that NaN is refused too, as it fails every comparison.
    if (!(rate > 0.0))
        return E_INVALIDARG;
    ScopedLock lock(m_lock);
    const auto list = seekers();
    if (list.empty())
        return E_NOTIMPL;
    // Taken while m_rate is still the old rate, then made the new segment start, so that the new
    // rate applies only from here on. Going from rate 1 to 2 at 10 s gives 16 s after 3 more
    // seconds; scaling the whole 13 s would give 26 s.
    const REFERENCE_TIME position = streamPosition();
    for (const auto &s : list) {
        const HRESULT hr = s->SetRate(rate);
        if (FAILED(hr))
            return hr;
    }
    m_segmentStart = position;
    m_pausedStreamTime = 0;
    if (m_state == State_Running)
        m_tStart = clockNow();
    m_rate = rate;
    return S_OK;
}

HRESULT FilterGraph::GetRate(double *rate)
{
    if (!rate)
        return E_POINTER;
    ScopedLock lock(m_lock);
    *rate = m_rate;
    return S_OK;
}

// Keeps a reference to the site, which connectVia asks for its builder callback; a null site
// removes it.
HRESULT FilterGraph::SetSite(IUnknown *site)
{
    ScopedLock lock(m_lock);
    m_site = ComPtr<IUnknown>(site);
    return S_OK;
}

HRESULT FilterGraph::GetSite(const IID &iid, void **site)
{
    if (!site)
        return E_POINTER;
    ScopedLock lock(m_lock);
    *site = nullptr;
    return m_site ? m_site->QueryInterface(iid, site) : E_FAIL;
}

// Here rather than beside the registry: the graph is one of the classes it makes.
HRESULT createInstance(const CLSID &clsid, const IID &iid, void **object)
{
    // Creates a graph, a clock or a registered filter and returns the requested interface. created
    // holds the first reference and QueryInterface adds the caller's, so when the interface is
    // refused, the new object is released on return.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ComPtr<IUnknown> created;
    if (clsid == CLSID_FilterGraph) {
        // The graph inherits IUnknown through several interfaces, so the cast has to name one of
        // them to be unambiguous.
        created = ComPtr<IUnknown>::attach(static_cast<IGraphBuilder *>(new FilterGraph));
    } else if (clsid == CLSID_SystemClock) {
        created = ComPtr<IUnknown>::attach(new SystemClock);
    } else {
        IBaseFilter *filter = nullptr;
        const HRESULT hr = FilterRegistry::instance().create(clsid, &filter);
        if (FAILED(hr))
            return hr;
        created = ComPtr<IUnknown>::attach(filter);
    }
    return created->QueryInterface(iid, object);
}

} // namespace platform::graph
