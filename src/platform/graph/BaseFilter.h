#pragma once

#include "FilterPin.h"
#include "Interfaces.h"

#include "platform/base/Sync.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <vector>

namespace platform::graph {

// Our own interface id for a pin that reports completion and the last sample it rendered; the
// graph reads it for positions when it runs without a clock.
inline const IID IID_IRenderedPin = Guid::fromString("{5B0C1D3E-6F7A-4B8C-9D2E-1F3A4B5C6D7E}");
class IRenderedPin : public IUnknown
{
public:
    // False until a sample arrived since the last stop or flush; the time is the sample's start.
    virtual bool lastSampleTime(REFERENCE_TIME *start) = 0;
};

// The base of every filter: reference count, class id, graph membership, state and clock.
// Derived filters own their pins and list them through pinCount()/pin() (a derived filter returns
// its pin class). Pins share the filter's reference count. State calls come from the graph's
// thread; samples from streaming threads.
class BaseFilter : public IBaseFilter
{
public:
    BaseFilter(const CLSID &classId, const QString &name = {});

    HRESULT QueryInterface(const IID &iid, void **object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;

    HRESULT GetClassID(CLSID *classId) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME tStart) override;
    HRESULT GetState(std::uint32_t timeoutMs, FILTER_STATE *state) override;
    HRESULT SetSyncSource(IReferenceClock *clock) override;
    HRESULT GetSyncSource(IReferenceClock **clock) override;
    HRESULT EnumPins(IEnumPins **pins) override;
    HRESULT FindPin(const char16_t *id, IPin **pin) override;
    HRESULT QueryFilterInfo(FILTER_INFO *info) override;
    HRESULT JoinFilterGraph(IFilterGraph *graph, const char16_t *name) override;
    HRESULT QueryVendorInfo(char16_t **vendorInfo) override;

    virtual int pinCount() = 0;
    virtual FilterPin *pin(int index) = 0;

    FILTER_STATE state() const { return m_state.load(); }
    REFERENCE_TIME startTime() const { return m_start.load(); }
    ComPtr<IReferenceClock> clock();
    // Stream time now (clock time minus the run's start), false without a clock or while not running.
    bool streamTime(REFERENCE_TIME *time);
    // Reports an event to the graph's event sink; S_FALSE outside a graph.
    HRESULT notifyEvent(std::int32_t code, LONG_PTR param1, LONG_PTR param2);
    // The graph this filter belongs to (no reference), null outside a graph.
    IFilterGraph *graph() const { return m_graph; }
    CriticalSection &filterLock() { return m_lock; }

protected:
    ~BaseFilter() override;

    // Extra interfaces of a derived filter (with an added reference); E_NOINTERFACE by default.
    virtual HRESULT queryFilterInterface(const IID &iid, void **object);
    // Stopped -> paused: start streaming. Paused/running -> stopped: stop streaming and join.
    virtual HRESULT onActive() { return S_OK; }
    virtual HRESULT onInactive() { return S_OK; }
    // After the state became running or paused.
    virtual HRESULT onRun(REFERENCE_TIME tStart);
    virtual HRESULT onPause() { return S_OK; }
    // Paused filters that still preroll answer VFW_S_STATE_INTERMEDIATE after the time-out.
    virtual HRESULT waitForPreroll(std::uint32_t timeoutMs);

private:
    std::atomic<std::uint32_t> m_refs{1};
    const CLSID m_classId;
    CriticalSection m_lock; // guards state changes, connections and the name
    std::atomic<FILTER_STATE> m_state{State_Stopped};
    std::atomic<REFERENCE_TIME> m_start{0};
    std::mutex m_clockMutex; // guards m_clock only, so streaming threads never wait for m_lock
    ComPtr<IReferenceClock> m_clock;
    IFilterGraph *m_graph = nullptr;
    QString m_name;
};

} // namespace platform::graph
