#include "GraphLookups.h"

#include "core/Iso639Languages.h"

#include "platform/graph/MediaType.h"

using platform::ComPtr;
using namespace platform::graph;

ComPtr<IBaseFilter> FindFilterByCLSID(IFilterGraph *graph, const CLSID &clsid)
{
    if (!graph)
        return nullptr;
    ComPtr<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(filters.put())) || !filters)
        return nullptr;
    for (;;) {
        ComPtr<IBaseFilter> filter;
        std::uint32_t fetched = 0;
        if (filters->Next(1, filter.put(), &fetched) != S_OK || fetched != 1 || !filter)
            return nullptr;
        CLSID classId;
        if (SUCCEEDED(filter->GetClassID(&classId)) && classId == clsid)
            return filter;
    }
}

HRESULT HasDvOutput(IBaseFilter *filter, bool *flag)
{
    ComPtr<IEnumPins> pins;
    if (!filter || !flag || FAILED(filter->EnumPins(pins.put())) || !pins)
        return S_OK;
    for (;;) {
        ComPtr<IPin> pin;
        std::uint32_t fetched = 0;
        if (pins->Next(1, pin.put(), &fetched) != S_OK || fetched != 1 || !pin)
            return S_OK;
        PIN_DIRECTION direction = PINDIR_INPUT;
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT)
            continue;
        ComPtr<IEnumMediaTypes> types;
        if (FAILED(pin->EnumMediaTypes(types.put())) || !types)
            continue;
        AM_MEDIA_TYPE *first = nullptr;
        std::uint32_t got = 0;
        if (types->Next(1, &first, &got) == S_OK && got == 1 && first && first->formattype == FORMAT_DvInfo)
            *flag = true;
        if (first)
            DeleteMediaType(first);
    }
}

std::optional<QString> LanguageFromPinName(const QString &pinName)
{
    static const QString kMarker = QStringLiteral("lang:");
    const qsizetype at = pinName.indexOf(kMarker);
    if (at < 0)
        return std::nullopt;
    return LanguageNameFromCode(pinName.mid(at + kMarker.size(), 3));
}
