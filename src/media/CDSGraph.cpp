/*
 * Builds and runs a filter graph: it creates the graph object, caches its control, seeking and
 * event interfaces, adds and connects filters and reads events. CDSGraph::Init yields an empty
 * graph, while CDSCustomGraph::Init also creates and connects filters before it fetches the
 * interfaces. Both start with Reset, so either can be called again. The free functions at the end
 * work on a bare filter, and those that return a pin hand its reference to the caller.
 */
#include "CDSGraph.h"

#include "platform/graph/FilterRegistry.h"

#include <vector>

namespace DSUtils {

using platform::ComPtr;
using namespace platform::graph;

namespace {

bool pinConnected(IPin *pin)
{
    ComPtr<IPin> peer;
    return pin->ConnectedTo(peer.put()) == S_OK && peer;
}

} // namespace

CDSGraph::~CDSGraph()
{
    // The qualified name calls this class's own version; parts of a derived class are already
    // destroyed at this point.
    CDSGraph::Reset();
}

HRESULT CDSGraph::Init()
{
    Reset();
    HRESULT hr = createInstance(CLSID_FilterGraph, IID_IGraphBuilder, putVoid());
    if (SUCCEEDED(hr))
        hr = QueryInterfaces();
    // The flag is raised only when the interfaces are there too. After a failure in
    // QueryInterfaces the graph pointer is still held until the next Reset.
    if (SUCCEEDED(hr))
        m_bInitialized = 1;
    return hr;
}

void CDSGraph::Reset()
{
    m_bInitialized = 0;
    // The enumerator and the interfaces are let go before the graph they came from.
    m_pEnumFilters = nullptr;
    m_pMediaControl = nullptr;
    m_pMediaSeeking = nullptr;
    m_pMediaEventEx = nullptr;
    m_pGraphConfig = nullptr;
    reset();
}

HRESULT CDSGraph::QueryInterfaces()
{
    if (!get())
        return E_POINTER;
    // All interfaces are requested before a result is judged, so one failure does not keep the
    // others from being filled. IGraphConfig is optional: its result is ignored and m_pGraphConfig
    // may stay null.
    const HRESULT control = get()->QueryInterface(IID_IMediaControl, m_pMediaControl.putVoid());
    const HRESULT seeking = get()->QueryInterface(IID_IMediaSeeking, m_pMediaSeeking.putVoid());
    const HRESULT events = get()->QueryInterface(IID_IMediaEventEx, m_pMediaEventEx.putVoid());
    (void)get()->QueryInterface(IID_IGraphConfig, m_pGraphConfig.putVoid());
    for (const HRESULT hr : {control, seeking, events}) {
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CDSGraph::AddFilter(IBaseFilter *filter, const QString &name)
{
    if (!get())
        return E_POINTER;
    char16_t buffer[kMaxFilterName];
    copyName(buffer, name);
    const HRESULT hr = get()->AddFilter(filter, buffer);
    // Success codes are folded into S_OK, for example the one for a filter that was added under a
    // changed name because its own was taken.
    return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT CDSGraph::AddFilterByCLSID(const CLSID &classId, const QString &name, CDSFilter *out)
{
    HRESULT hr = S_OK;
    CDSFilter filter(classId, &hr);
    if (FAILED(hr))
        return hr;
    hr = AddFilter(filter, name);
    // The caller's object is written only once the filter is in the graph; on failure it is left
    // as it was.
    if (SUCCEEDED(hr) && out)
        *out = filter;
    return hr;
}

HRESULT CDSGraph::AddFilterByName(const GUID &category, const QString &friendlyName, const QString &name,
                                  CDSFilter *out)
{
    HRESULT hr = S_OK;
    CDSFilter filter(category, friendlyName, &hr);
    if (FAILED(hr))
        return hr;
    if (!filter)
        return REGDB_E_CLASSNOTREG;
    hr = AddFilter(filter, name);
    if (SUCCEEDED(hr) && out)
        *out = filter;
    return hr;
}

HRESULT CDSGraph::ConnectPinToFilter(const CDSPin &output, const CDSFilter &downstream, bool intelligent)
{
    if (!get() || !output || !downstream)
        return E_POINTER;
    // The free inputs are gathered before a connection is tried, so pins that the filter adds or
    // removes while connecting cannot disturb the enumeration.
    std::vector<ComPtr<IPin>> inputs;
    {
        ComPtr<IEnumPins> e;
        if (FAILED(downstream->EnumPins(e.put())))
            return E_FAIL;
        IPin *pin = nullptr;
        std::uint32_t fetched = 0;
        while (e->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
            ComPtr<IPin> held = ComPtr<IPin>::attach(pin);
            PIN_DIRECTION d;
            if (SUCCEEDED(held->QueryDirection(&d)) && d == PINDIR_INPUT && !pinConnected(held.get()))
                inputs.push_back(held);
        }
    }
    if (inputs.empty())
        return E_FAIL;
    HRESULT hr = E_FAIL;
    // Inputs are tried in enumeration order until one connects; if none does, the last error is
    // returned. Connect may insert further filters between the two pins, while ConnectDirect joins
    // just these two, and the null type leaves the format to them.
    for (const ComPtr<IPin> &input : inputs) {
        hr = intelligent ? get()->Connect(output.get(), input.get())
                         : get()->ConnectDirect(output.get(), input.get(), nullptr);
        if (SUCCEEDED(hr))
            break;
    }
    return hr;
}

HRESULT CDSGraph::ConnectFilters(const CDSFilter &upstream, const CDSFilter &downstream, bool intelligent)
{
    if (!upstream)
        return E_POINTER;
    const bool unconnected = false;
    // The search uses and changes the wrapper's enumerator, so it runs on a copy of the const
    // argument. Only the first free output is tried.
    CDSFilter up(upstream);
    const CDSPin output = up.FindPinByMajorType(PINDIR_OUTPUT, GUID_NULL, &unconnected);
    if (!output)
        return E_FAIL;
    return ConnectPinToFilter(output, downstream, intelligent);
}

bool CDSGraph::ResetFilterEnum()
{
    m_pEnumFilters = nullptr;
    if (get())
        (void)get()->EnumFilters(m_pEnumFilters.put());
    return m_pEnumFilters != nullptr;
}

int CDSGraph::GetFilters(std::deque<CDSFilter> &filters, const FilterPredicate &predicate)
{
    if (ResetFilterEnum()) {
        IBaseFilter *filter = nullptr;
        std::uint32_t fetched = 0;
        while (m_pEnumFilters->Next(1, &filter, &fetched) == S_OK && fetched == 1) {
            // Takes over the reference that Next returned; without this each listed filter would
            // leak one.
            const ComPtr<IBaseFilter> held = ComPtr<IBaseFilter>::attach(filter);
            if (!predicate || predicate(held.get()) != 0)
                filters.emplace_back(held.get());
        }
    }
    return static_cast<int>(filters.size());
}

HRESULT CDSGraph::RemoveUnconnectedFilters()
{
    // Works on a collected list, so removing filters does not disturb an enumeration in progress.
    std::deque<CDSFilter> filters;
    GetFilters(filters);
    for (CDSFilter &filter : filters) {
        const int all = filter.GetPinCount();
        const int unconnected = filter.GetPinCount([](IPin *pin) { return pinConnected(pin) ? 0 : 1; });
        // A filter with 3 pins of which 3 are free is removed; with 2 free it stays. One without
        // pins compares 0 with 0 and is removed too.
        if (all == unconnected)
            get()->RemoveFilter(filter.get());
    }
    return S_OK;
}

HRESULT CDSGraph::GetEvent(std::int32_t *code, std::int32_t timeoutMs, LONG_PTR *param1, LONG_PTR *param2)
{
    if (!code)
        return E_POINTER;
    if (!m_pMediaEventEx)
        return E_FAIL;
    LONG_PTR p1 = 0, p2 = 0;
    const HRESULT hr = m_pMediaEventEx->GetEvent(code, &p1, &p2, timeoutMs);
    if (SUCCEEDED(hr)) {
        // The event's resources are freed before the values are passed on, so callers may use them
        // only as plain numbers. On failure both outputs stay untouched.
        m_pMediaEventEx->FreeEventParams(*code, p1, p2);
        if (param1)
            *param1 = p1;
        if (param2)
            *param2 = p2;
    }
    return hr;
}

HRESULT CDSCustomGraph::Init()
{
    Reset();
    HRESULT hr = createInstance(CLSID_FilterGraph, IID_IGraphBuilder, putVoid());
    if (FAILED(hr))
        return hr;
    // The order matters: filters must exist before BuildGraph can connect them, and the interfaces
    // are fetched from the finished graph. A failing step returns at once with m_bInitialized
    // still 0, since only OnGraphBuilt raises it.
    if (FAILED(hr = CreateFilters()))
        return hr;
    if (FAILED(hr = BuildGraph()))
        return hr;
    if (FAILED(hr = QueryInterfaces()))
        return hr;
    return OnGraphBuilt();
}

HRESULT CDSCustomGraph::OnGraphBuilt()
{
    m_bInitialized = 1;
    return S_OK;
}

// Counts from 1 among the pins that fit the direction and state: number 2 is the second fitting
// pin. State -1 takes any pin, 1 a connected one, any other value a free one. The caller must
// release the returned pin.
IPin *FindPin(HRESULT *result, IBaseFilter *filter, int number, PIN_DIRECTION direction, int state)
{
    HRESULT hr = E_POINTER;
    IPin *found = nullptr;
    ComPtr<IEnumPins> e;
    if (filter && SUCCEEDED(hr = filter->EnumPins(e.put()))) {
        int seen = 0;
        IPin *pin = nullptr;
        std::uint32_t fetched = 0;
        while ((hr = e->Next(1, &pin, &fetched)) == S_OK && fetched == 1) {
            ComPtr<IPin> held = ComPtr<IPin>::attach(pin);
            PIN_DIRECTION d;
            if (FAILED(held->QueryDirection(&d)) || d != direction)
                continue;
            if (state != -1) {
                ComPtr<IPin> peer;
                hr = held->ConnectedTo(peer.put());
                const bool connected = hr != VFW_E_NOT_CONNECTED;
                if (connected != (state == 1))
                    continue;
            }
            if (++seen == number) {
                // Detaching keeps the reference alive past the loop and passes it to the caller.
                found = held.detach();
                break;
            }
        }
    }
    if (result)
        *result = hr;
    return found;
}

IPin *GetFilterPin(IBaseFilter *filter, int index, const PinPredicate &predicate)
{
    CDSFilter wrapper(filter);
    // Here the index counts from 0, unlike in FindPin. The wrapper lives only for this call, and
    // detach leaves the caller owning the pin's reference, or null if there is no such pin.
    return wrapper.GetPin(index, predicate).detach();
}

int CountFilterPins(IBaseFilter *filter, const PinPredicate &predicate)
{
    CDSFilter wrapper(filter);
    // A null filter has no enumerator to walk, so the sum is 0.
    return wrapper.GetPinCount(predicate);
}

HRESULT ShowFilterPropertyPages(platform::IUnknown *object, void *)
{
    if (!object)
        return E_INVALIDARG;
    ComPtr<ISpecifyPropertyPages> pages;
    if (SUCCEEDED(object->QueryInterface(IID_ISpecifyPropertyPages, pages.putVoid()))) {
        std::uint32_t count = 0;
        CLSID *ids = nullptr;
        const HRESULT hr = pages->GetPages(&count, &ids);
        // GetPages allocates the id list and leaves it to its caller, so it is freed here; only
        // the result is passed on.
        taskMemFree(ids);
        return hr;
    }
    return E_FAIL;
}

} // namespace DSUtils
