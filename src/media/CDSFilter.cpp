/*
 * Wraps a filter pointer together with a cached description and a pin enumerator. The constructors
 * obtain the filter in different ways and end by refreshing the description, so that it belongs to
 * the held filter or is empty. Pin counts and searches run through forEachPin, which creates the
 * enumerator on first use and rewinds it for each walk. Taking on another filter has to drop that
 * enumerator, since it would still list the old filter's pins.
 */
#include "CDSFilter.h"

#include "platform/graph/FilterRegistry.h"

namespace DSUtils {

using platform::ComPtr;
using namespace platform::graph;

namespace {

// An entry whose property bag or name cannot be read yields an empty string.
QString friendlyNameOf(IMoniker *moniker)
{
    ComPtr<IPropertyBag> bag;
    platform::Variant name;
    if (FAILED(moniker->BindToStorage(IID_IPropertyBag, bag.putVoid())) || FAILED(bag->Read(u"FriendlyName", &name)))
        return {};
    return name.toText();
}

} // namespace

CDSFilter::CDSFilter()
{
    RefreshFilterInfo();
}

CDSFilter::CDSFilter(const CDSFilter &other) : ComPtr<IBaseFilter>(other.get())
{
    RefreshFilterInfo();
}

CDSFilter::CDSFilter(IBaseFilter *filter) : ComPtr<IBaseFilter>(filter)
{
    RefreshFilterInfo();
}

CDSFilter::CDSFilter(const CLSID &classId, HRESULT *result)
{
    const HRESULT hr = createInstance(classId, IID_IBaseFilter, putVoid());
    if (result)
        *result = hr;
    RefreshFilterInfo();
}

CDSFilter::CDSFilter(const GUID &category, const QString &friendlyName, HRESULT *result)
{
    HRESULT hr = S_OK;
    // Each device of the category is made until the match, as the system enumerator binds them.
    for (const ComPtr<IMoniker> &moniker : enumerateCategory(category)) {
        ComPtr<IPropertyBag> bag;
        hr = moniker->BindToStorage(IID_IPropertyBag, bag.putVoid());
        if (FAILED(hr))
            continue;
        ComPtr<IBaseFilter> filter;
        hr = moniker->BindToObject(IID_IBaseFilter, filter.putVoid());
        if (FAILED(hr))
            continue;
        platform::Variant name;
        hr = bag->Read(u"FriendlyName", &name);
        // The filter is kept only once its name matches; the other instances are released at the
        // end of their pass.
        if (SUCCEEDED(hr) && name.toText().compare(friendlyName, Qt::CaseInsensitive) == 0) {
            ComPtr<IBaseFilter>::operator=(filter);
            break;
        }
    }
    // Errors from single devices are left behind here: without a match the caller gets this one
    // code.
    if (!get())
        hr = REGDB_E_CLASSNOTREG;
    if (result)
        *result = hr;
    RefreshFilterInfo();
}

CDSFilter::CDSFilter(const QString &friendlyName, HRESULT *result)
{
    HRESULT hr = S_OK;
    for (const ComPtr<IMoniker> &moniker : enumerateAllFilters()) {
        // The name is compared before binding, so only the matching entry is instantiated.
        if (friendlyNameOf(moniker.get()).compare(friendlyName, Qt::CaseInsensitive) != 0)
            continue;
        hr = moniker->BindToObject(IID_IBaseFilter, putVoid());
        break;
    }
    // A match that fails to bind keeps its own error; the code is replaced only when no entry
    // matched.
    if (!get() && SUCCEEDED(hr))
        hr = REGDB_E_CLASSNOTREG;
    if (result)
        *result = hr;
    RefreshFilterInfo();
}

CDSFilter &CDSFilter::operator=(const CDSFilter &other)
{
    // Only the pointer is taken over; the description is queried anew and the enumerator is not
    // shared.
    return *this = other.get();
}

CDSFilter &CDSFilter::operator=(IBaseFilter *filter)
{
    // Assigning the filter already held keeps the enumerator but still refreshes the description.
    if (filter != get()) {
        ComPtr<IBaseFilter>::operator=(ComPtr<IBaseFilter>(filter));
        m_pEnumPins = nullptr;
    }
    RefreshFilterInfo();
    return *this;
}

CDSFilter::~CDSFilter() = default;

bool CDSFilter::RefreshFilterInfo()
{
    m_FilterInfo = FILTER_INFO();
    if (!get() || FAILED(get()->QueryFilterInfo(&m_FilterInfo)))
        return false;
    // QueryFilterInfo returns the graph with a reference. A graph holds its filters, so keeping
    // that reference in the cache could keep both alive.
    if (m_FilterInfo.pGraph) {
        m_FilterInfo.pGraph->Release();
        m_FilterInfo.pGraph = nullptr;
    }
    return true;
}

void CDSFilter::RemoveFromGraph()
{
    if (get()) {
        // The graph is asked for again because the cached description has its graph pointer
        // cleared.
        FILTER_INFO info;
        if (SUCCEEDED(get()->QueryFilterInfo(&info)) && info.pGraph) {
            info.pGraph->RemoveFilter(get());
            info.pGraph->Release();
        }
    }
    m_pEnumPins = nullptr;
    m_FilterInfo = FILTER_INFO();
    reset();
}

bool CDSFilter::ResetPinEnum()
{
    m_pEnumPins = nullptr;
    if (get())
        (void)get()->EnumPins(m_pEnumPins.put());
    return m_pEnumPins != nullptr;
}

template <class Visit>
void CDSFilter::forEachPin(Visit visit)
{
    if (!m_pEnumPins && !ResetPinEnum())
        return;
    // The enumerator is shared by all walks of this object, so a visitor must not start another
    // walk on it: that would move the position of this one.
    m_pEnumPins->Reset();
    IPin *pin = nullptr;
    std::uint32_t fetched = 0;
    while (m_pEnumPins->Next(1, &pin, &fetched) == S_OK && fetched == 1) {
        // Next returns the pin with a reference; attach takes it over without adding one, and it
        // is dropped after the visit.
        const ComPtr<IPin> held = ComPtr<IPin>::attach(pin);
        if (!visit(held.get()))
            break;
    }
}

int CDSFilter::GetPinCount(const PinPredicate &predicate)
{
    int sum = 0;
    forEachPin([&](IPin *pin) {
        sum += predicate ? predicate(pin) : 1;
        return true;
    });
    return sum;
}

CDSPin CDSFilter::GetPin(int index, const PinPredicate &predicate)
{
    CDSPin found;
    int sum = 0;
    forEachPin([&](IPin *pin) {
        sum += predicate ? predicate(pin) : 1;
        // For index 1, predicate results 0, 1, 0, 1 give sums 0, 1, 1, 2, so the fourth pin is
        // found. The test is for equality, which suits predicates that return 0 or 1. When the sum
        // never gets there, the result stays empty.
        if (sum == index + 1) {
            found = pin;
            return false;
        }
        return true;
    });
    return found;
}

void CDSFilter::GetPin(CDSPin &out, int index, const PinPredicate &predicate)
{
    out = GetPin(index, predicate);
}

int CDSFilter::GetPins(std::deque<CDSPin> &pins, const PinPredicate &predicate)
{
    forEachPin([&](IPin *pin) {
        if (!predicate || predicate(pin) != 0)
            pins.emplace_back(pin);
        return true;
    });
    return static_cast<int>(pins.size());
}

CDSPin CDSFilter::FindPinByMajorType(PIN_DIRECTION direction, const GUID &majorType, const bool *connected)
{
    CDSPin found;
    forEachPin([&](IPin *pin) {
        PIN_DIRECTION d;
        if (FAILED(pin->QueryDirection(&d)) || d != direction)
            return true;
        // The pointer gives three choices: null accepts any pin, true only connected ones, false
        // only free ones.
        if (connected) {
            ComPtr<IPin> peer;
            const bool isConnected = pin->ConnectedTo(peer.put()) == S_OK && peer;
            if (isConnected != *connected)
                return true;
        }
        // The media types are listed last, only for pins that passed the other tests, and the
        // search stops at the first type that fits.
        if (!majorType.isNull()) {
            CDSPin candidate(pin);
            bool offers = false;
            const int count = candidate.GetMediaTypeCount();
            for (int i = 0; i < count && !offers; ++i)
                offers = candidate.GetMediaType(i).majortype == majorType;
            if (!offers)
                return true;
        }
        found = pin;
        return false;
    });
    return found;
}

} // namespace DSUtils
