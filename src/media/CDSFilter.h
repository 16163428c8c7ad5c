#pragma once

#include "CDSPin.h"

#include <deque>

namespace DSUtils {

using platform::graph::FILTER_INFO;
using platform::graph::IEnumPins;

// A filter with its cached FILTER_INFO (the graph field always null) and pin enumerator, found by
// class id, by category and friendly name, or by friendly name among all registered filters.
// Thread of its owner.
class CDSFilter : public platform::ComPtr<IBaseFilter>
{
public:
    CDSFilter();
    CDSFilter(const CDSFilter &other);
    explicit CDSFilter(IBaseFilter *filter);
    // Creates the filter by class id.
    CDSFilter(const CLSID &classId, HRESULT *result);
    // The first filter of the category whose "FriendlyName" matches without regard to case;
    // REGDB_E_CLASSNOTREG when none does.
    CDSFilter(const GUID &category, const QString &friendlyName, HRESULT *result);
    // The first registered filter of any merit whose "FriendlyName" matches.
    CDSFilter(const QString &friendlyName, HRESULT *result);
    CDSFilter &operator=(const CDSFilter &other);
    CDSFilter &operator=(IBaseFilter *filter);
    virtual ~CDSFilter();

    // When the filter is in a graph, removes it; then releases the enumerator, name and filter.
    virtual void RemoveFromGraph();

    bool RefreshFilterInfo();
    bool ResetPinEnum();
    // The sum of the predicate's results over all pins (the pin count without a predicate).
    int GetPinCount(const PinPredicate &predicate = nullptr);
    // The pin at which the running sum of predicate results first reaches index + 1.
    CDSPin GetPin(int index, const PinPredicate &predicate = nullptr);
    void GetPin(CDSPin &out, int index, const PinPredicate &predicate = nullptr);
    // Appends every pin the predicate passes; returns the queue's size.
    int GetPins(std::deque<CDSPin> &pins, const PinPredicate &predicate = nullptr);
    // The first pin of the direction whose connection state fits (no flag: any) and, unless the
    // major type is all zeros, that offers a type of that major type.
    CDSPin FindPinByMajorType(PIN_DIRECTION direction, const GUID &majorType, const bool *connected = nullptr);

    QString GetName() const { return platform::graph::nameText(m_FilterInfo.achName); }

private:
    template <class Visit>
    void forEachPin(Visit visit);

    platform::ComPtr<IEnumPins> m_pEnumPins;
    FILTER_INFO m_FilterInfo;
};

} // namespace DSUtils
