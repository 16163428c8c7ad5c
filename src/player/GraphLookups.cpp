/*
 * Answers questions about a graph by walking its filters and pins, and reads a language out of a
 * pin's name. The functions share no state and change nothing in the graph.
 */
#include "GraphLookups.h"

#include "core/Iso639Languages.h"
#include "media/CMediaTypeChecker.h"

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
        // Next gives something other than S_OK at the end of the list, which is how a search
        // without a match finishes.
        if (filters->Next(1, filter.put(), &fetched) != S_OK || fetched != 1 || !filter)
            return nullptr;
        CLSID classId;
        // A filter that cannot tell its class id is passed over and the search goes on.
        if (SUCCEEDED(filter->GetClassID(&classId)) && classId == clsid)
            return filter;
    }
}

HRESULT HasDvOutput(IBaseFilter *filter, bool *flag)
{
    if (!filter || !flag)
        return S_OK;
    std::vector<ComPtr<IPin>> pins;
    const auto dvOutput = [](IPin *pin) {
        PIN_DIRECTION direction = PINDIR_INPUT;
        return SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT && IsDvOutputPin(pin);
    };
    if (CollectFilterPins(filter, dvOutput, pins) > 0)
        *flag = true;
    return S_OK;
}

std::optional<QString> LanguageFromPinName(const QString &pinName)
{
    static const QString kMarker = QStringLiteral("lang:");
    const qsizetype at = pinName.indexOf(kMarker);
    if (at < 0)
        return std::nullopt;
    // For "Audio lang:eng" the marker is at 6, so the three characters from 11 give "eng". The
    // search is case-sensitive.
    return LanguageNameFromCode(pinName.mid(at + kMarker.size(), 3));
}
