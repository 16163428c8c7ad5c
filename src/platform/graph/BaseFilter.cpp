/*
 * Implements the state machine, identity and graph membership that filters share. State calls take
 * m_lock, update the atomic state and then call the virtual hooks where a derived filter does its
 * work; pins are told of a stop or run on the way. Streaming code reads the state and start time
 * without m_lock, and the clock has a mutex of its own. Pins are reached through pinCount() and
 * pin(), so enumeration and lookup work on whatever the derived filter lists.
 */
#include "BaseFilter.h"

#include "Enumerators.h"

namespace platform::graph {

// Longer names are cut so that the terminating zero still fits in the array.
void copyName(char16_t (&target)[kMaxFilterName], QStringView name)
{
    const qsizetype n = std::min<qsizetype>(name.size(), kMaxFilterName - 1);
    std::copy_n(name.utf16(), n, target);
    target[n] = 0;
}

BaseFilter::BaseFilter(const CLSID &classId, const QString &name) : m_classId(classId), m_name(name) {}

BaseFilter::~BaseFilter() = default;

HRESULT BaseFilter::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    // The four ids share one cast, so a caller comparing IUnknown pointers sees a single identity
    // for the filter.
    if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IMediaFilter || iid == IID_IBaseFilter) {
        *object = static_cast<IBaseFilter *>(this);
        AddRef();
        return S_OK;
    }
    return queryFilterInterface(iid, object);
}

HRESULT BaseFilter::queryFilterInterface(const IID &, void **object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t BaseFilter::AddRef()
{
    return ++m_refs;
}

std::uint32_t BaseFilter::Release()
{
    const std::uint32_t left = --m_refs;
    if (left == 0)
        delete this;
    // Returns the local copy, since m_refs may already be destroyed with the object.
    return left;
}

HRESULT BaseFilter::GetClassID(CLSID *classId)
{
    if (!classId)
        return E_POINTER;
    *classId = m_classId;
    return S_OK;
}

HRESULT BaseFilter::Stop()
{
    ScopedLock lock(m_lock);
    if (m_state == State_Stopped)
        return S_OK;
    // The state changes before the hooks run, so a streaming thread that checks it already sees
    // the stop while onInactive ends the streaming.
    m_state = State_Stopped;
    for (int i = 0; i < pinCount(); ++i)
        pin(i)->onFilterStop();
    return onInactive();
}

HRESULT BaseFilter::Pause()
{
    ScopedLock lock(m_lock);
    // onActive runs when leaving the stopped state, not on running to paused. If it fails, the
    // filter stays stopped.
    if (m_state == State_Stopped) {
        const HRESULT hr = onActive();
        if (FAILED(hr))
            return hr;
    }
    m_state = State_Paused;
    return onPause();
}

HRESULT BaseFilter::Run(REFERENCE_TIME tStart)
{
    ScopedLock lock(m_lock);
    if (m_state == State_Stopped) {
        // Passes through Pause so that onActive has run first. Pause takes m_lock again, which
        // works because the lock is re-entrant.
        const HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    // Stored before the state, so a thread that sees the filter turn running also finds the new
    // start in streamTime.
    m_start = tStart;
    m_state = State_Running;
    return onRun(tStart);
}

HRESULT BaseFilter::onRun(REFERENCE_TIME)
{
    // Lets input pins report an end of stream that arrived while paused. An override has to call
    // this or notify the pins itself.
    for (int i = 0; i < pinCount(); ++i)
        pin(i)->onFilterRun();
    return S_OK;
}

HRESULT BaseFilter::waitForPreroll(std::uint32_t)
{
    return S_OK;
}

HRESULT BaseFilter::GetState(std::uint32_t timeoutMs, FILTER_STATE *state)
{
    if (!state)
        return E_POINTER;
    *state = m_state;
    // The preroll wait happens without taking m_lock, so it does not hold up a Stop from another
    // thread.
    return *state == State_Paused ? waitForPreroll(timeoutMs) : S_OK;
}

HRESULT BaseFilter::SetSyncSource(IReferenceClock *clock)
{
    std::lock_guard lock(m_clockMutex);
    m_clock = ComPtr<IReferenceClock>(clock);
    return S_OK;
}

HRESULT BaseFilter::GetSyncSource(IReferenceClock **clock)
{
    if (!clock)
        return E_POINTER;
    std::lock_guard lock(m_clockMutex);
    *clock = ComPtr<IReferenceClock>(m_clock).detach();
    return S_OK;
}

ComPtr<IReferenceClock> BaseFilter::clock()
{
    std::lock_guard lock(m_clockMutex);
    return m_clock;
}

bool BaseFilter::streamTime(REFERENCE_TIME *time)
{
    // The local reference keeps the clock alive and lets GetTime run outside m_clockMutex. With a
    // clock time of 50,000,000 and a start of 30,000,000 the result is 20,000,000, or two seconds.
    const ComPtr<IReferenceClock> c = clock();
    REFERENCE_TIME now = 0;
    if (!c || m_state != State_Running || FAILED(c->GetTime(&now)))
        return false;
    *time = now - m_start;
    return true;
}

HRESULT BaseFilter::notifyEvent(std::int32_t code, LONG_PTR param1, LONG_PTR param2)
{
    IFilterGraph *g = m_graph;
    if (!g)
        return S_FALSE;
    ComPtr<IMediaEventSink> sink;
    if (FAILED(g->QueryInterface(IID_IMediaEventSink, sink.putVoid())))
        return S_FALSE;
    return sink->Notify(code, param1, param2);
}

HRESULT BaseFilter::EnumPins(IEnumPins **pins)
{
    if (!pins)
        return E_POINTER;
    std::vector<ComPtr<IPin>> list;
    {
        // The lock covers building the list. The enumerator then owns a reference to each pin and
        // does not follow later changes.
        ScopedLock lock(m_lock);
        for (int i = 0; i < pinCount(); ++i)
            list.emplace_back(pin(i)->pinInterface());
    }
    *pins = new SnapshotEnum<IEnumPins, IPin>(IID_IEnumPins, std::move(list));
    return S_OK;
}

HRESULT BaseFilter::FindPin(const char16_t *id, IPin **out)
{
    if (!id || !out)
        return E_POINTER;
    *out = nullptr;
    ScopedLock lock(m_lock);
    for (int i = 0; i < pinCount(); ++i) {
        if (pin(i)->name() == QStringView(id)) {
            *out = ComPtr<IPin>(pin(i)->pinInterface()).detach();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT BaseFilter::QueryFilterInfo(FILTER_INFO *info)
{
    if (!info)
        return E_POINTER;
    ScopedLock lock(m_lock);
    copyName(info->achName, m_name);
    info->pGraph = m_graph;
    // The caller receives a counted graph pointer and must release it.
    if (m_graph)
        m_graph->AddRef();
    return S_OK;
}

HRESULT BaseFilter::JoinFilterGraph(IFilterGraph *graph, const char16_t *name)
{
    ScopedLock lock(m_lock);
    // Kept without AddRef: the graph holds its filters, and a counted pointer back would keep both
    // alive. A null graph means the filter has left it.
    m_graph = graph;
    m_name = name ? QString::fromUtf16(name) : QString();
    return S_OK;
}

HRESULT BaseFilter::QueryVendorInfo(char16_t **)
{
    return E_NOTIMPL;
}

} // namespace platform::graph
