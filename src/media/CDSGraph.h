#pragma once

#include "CDSFilter.h"
#include "CW32Event.h"

#include <deque>

namespace DSUtils {

using platform::graph::IEnumFilters;
using platform::graph::IGraphBuilder;
using platform::graph::IGraphConfig;
using platform::graph::IMediaControl;
using platform::graph::IMediaEventEx;
using platform::graph::IMediaSeeking;
using platform::graph::LONG_PTR;

using FilterPredicate = std::function<int(IBaseFilter *)>;

// A filter graph with its control interfaces: adds and connects filters. The graph lock serialises
// a player's state queries and commands; everything else runs on the owner's thread.
class CDSGraph : public platform::ComPtr<IGraphBuilder>
{
public:
    CDSGraph() = default;
    CDSGraph(const CDSGraph &) = delete;
    CDSGraph &operator=(const CDSGraph &) = delete;
    // Reset, then releases what is left.
    virtual ~CDSGraph();

    // Reset, create the graph, QueryInterfaces; the initialised flag is set on success.
    virtual HRESULT Init();
    // Clears the flag and releases the enumerator, the control interfaces and the graph.
    virtual void Reset();
    // IMediaControl, IMediaSeeking, IMediaEventEx and IGraphConfig; the first failure among the
    // first three (IGraphConfig may be missing).
    virtual HRESULT QueryInterfaces();

    // The name is cut to 127 characters; any success is S_OK.
    HRESULT AddFilter(IBaseFilter *filter, const QString &name);
    HRESULT AddFilter(const CDSFilter &filter, const QString &name) { return AddFilter(filter.get(), name); }
    // Creates, adds and only on success hands the filter to `out`.
    HRESULT AddFilterByCLSID(const CLSID &classId, const QString &name, CDSFilter *out = nullptr);
    HRESULT AddFilterByName(const GUID &category, const QString &friendlyName, const QString &name,
                            CDSFilter *out = nullptr);
    HRESULT AddFilterByFriendlyName(const GUID &category, const QString &friendlyName, const QString &name,
                                    CDSFilter *out = nullptr)
    {
        return AddFilterByName(category, friendlyName, name, out);
    }
    // Tries the downstream filter's free input pins in order (intelligent or direct without a
    // type); the last result, E_FAIL when there is no free input pin.
    HRESULT ConnectPinToFilter(const CDSPin &output, const CDSFilter &downstream, bool intelligent);
    // The upstream filter's first free output pin to the downstream filter; E_FAIL without one.
    HRESULT ConnectFilters(const CDSFilter &upstream, const CDSFilter &downstream, bool intelligent);
    bool ResetFilterEnum();
    int GetFilters(std::deque<CDSFilter> &filters, const FilterPredicate &predicate = nullptr);
    // Removes every filter none of whose pins is connected (filters without pins included); S_OK.
    HRESULT RemoveUnconnectedFilters();
    // One event; E_POINTER without a code place, E_FAIL without IMediaEventEx.
    HRESULT GetEvent(std::int32_t *code, std::int32_t timeoutMs, LONG_PTR *param1 = nullptr,
                     LONG_PTR *param2 = nullptr);

    bool IsInitialized() const { return m_bInitialized != 0; }
    SdkUtils::CW32CritSec &GetLock() { return m_Lock; }
    IMediaControl *GetMediaControl() const { return m_pMediaControl.get(); }
    IMediaSeeking *GetMediaSeeking() const { return m_pMediaSeeking.get(); }
    IMediaEventEx *GetMediaEventEx() const { return m_pMediaEventEx.get(); }
    IGraphConfig *GetGraphConfig() const { return m_pGraphConfig.get(); }

protected:
    std::int32_t m_bInitialized = 0;
    SdkUtils::CW32CritSec m_Lock;
    platform::ComPtr<IEnumFilters> m_pEnumFilters;
    platform::ComPtr<IMediaControl> m_pMediaControl;
    platform::ComPtr<IMediaSeeking> m_pMediaSeeking;
    platform::ComPtr<IMediaEventEx> m_pMediaEventEx;
    platform::ComPtr<IGraphConfig> m_pGraphConfig;
};

// A graph built by a fixed sequence of steps: Reset, create the graph, CreateFilters, BuildGraph,
// QueryInterfaces, OnGraphBuilt; the first failing step ends Init with its result.
class CDSCustomGraph : public CDSGraph
{
public:
    HRESULT Init() override;
    virtual HRESULT CreateFilters() = 0;
    virtual HRESULT BuildGraph() = 0;
    // Sets the initialised flag; S_OK.
    virtual HRESULT OnGraphBuilt();
};

// The number-th pin (from 1) of the direction in the state (1 connected, 0 not, -1 any), with a
// reference for the caller, or null; `result` holds the last enumeration or ConnectedTo result.
IPin *FindPin(HRESULT *result, IBaseFilter *filter, int number, PIN_DIRECTION direction, int state);
// CDSFilter::GetPin on a bare filter; a reference for the caller, or null.
IPin *GetFilterPin(IBaseFilter *filter, int index, const PinPredicate &predicate = nullptr);
int CountFilterPins(IBaseFilter *filter, const PinPredicate &predicate = nullptr);
// E_INVALIDARG for null; the result of GetPages when the object lists its pages (no page frame
// exists here to show them); E_FAIL when it offers none.
HRESULT ShowFilterPropertyPages(platform::IUnknown *object, void *parentWindow);

} // namespace DSUtils
