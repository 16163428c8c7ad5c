/*
 * Configures components through IModuleConfig values and picks the add-camera tabs for a path.
 * QuerySilenceCapableStreams gets its component from a factory, CreateConfigComponent by default,
 * and reads the answer from whether the request is accepted. ApplySubtitleLook instead looks for a
 * component already in the graph, sets three values on it and commits them.
 */
#include "editing/SourceHelpers.h"

#include "contracts/EditEngineApi.h"
#include "contracts/SmartComponentsApi.h"
#include "core/ComponentLoader.h"

#include "platform/base/Variant.h"

namespace editing {

namespace {

const CLSID kSubtitleOverlay = GUID::fromString("{D8823A39-72A4-4F98-9EA3-B977BB983138}");
const GUID kPlacement = GUID::fromString("{51C86082-83A6-4CEF-8123-92EDF8A153A9}");
const GUID kColor = GUID::fromString("{7DA39ED1-0A08-4384-B234-93F33212F1AD}");
const GUID kFont = GUID::fromString("{F3FCD2F1-3311-46F3-B64F-59E8550FC7FF}");

// The pointer leads into the string's own buffer, so the string must stay alive and unchanged
// while it is in use.
const char16_t *utf16(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

} // namespace

platform::ComPtr<platform::graph::IModuleConfig> CreateConfigComponent(const CLSID &classId)
{
    platform::ComPtr<platform::graph::IModuleConfig> config;
    ComponentLoadResult result(config.putVoid());
    if (FAILED(CreateComponentInstance(ComponentRequest(g_ApplicationId, classId, platform::graph::IID_IModuleConfig),
                                       result)))
        return {};
    return config;
}

// An empty factory or a failed creation skips the stream instead of ending the query. With three
// streams of which the second is refused, the result is {0, 2}.
std::vector<int> QuerySilenceCapableStreams(const SilenceQuery &query, const ConfigComponentFactory &create)
{
    std::vector<int> capable;
    for (int i = 0; i < query.audioStreams; ++i) {
        // A fresh component per stream, as each request stands alone.
        const platform::ComPtr<platform::graph::IModuleConfig> component =
            create ? create(CLSID_AudioSilence) : nullptr;
        if (!component)
            continue;
        // The log folder is optional to the query: a refusal is ignored and the request still goes
        // out.
        const platform::Variant logFolder(query.logFolder);
        (void)component->SetValue(&editengine::Param::LogFolder, &logFolder);
        editengine::SilenceRequest request;
        request.sourcePath = utf16(query.sourcePath);
        // The request counts streams from 1, the returned list from 0.
        request.audioStream = i + 1;
        request.fileType = query.fileType;
        request.profile = utf16(query.profile);
        request.componentsKey = utf16(query.componentsKey);
        const platform::Variant value(platform::ByteRef{sizeof request, &request});
        if (SUCCEEDED(component->SetValue(&editengine::SilenceRequestParam, &value)))
            capable.push_back(i);
    }
    return capable;
}

// The selected tab is the recording's own camera, and the add tab takes the other camera's place:
// second for a front recording, first for a rear one. Paths with both tags or neither count as
// front.
CameraAddTabs CameraAddTabsFor(const QString &path)
{
    constexpr int kAdd = 621, kFront = 457, kRear = 458;
    if (!path.contains(QStringLiteral("CAM1")) && path.contains(QStringLiteral("CAM2")))
        return {{kAdd, kRear}, kRear};
    return {{kFront, kAdd}, kFront};
}

HRESULT ApplySubtitleLook(platform::graph::IFilterGraph *graph, const SubtitleLook &look)
{
    if (!graph)
        return E_POINTER;
    platform::ComPtr<platform::graph::IEnumFilters> filters;
    HRESULT hr = graph->EnumFilters(filters.put());
    if (FAILED(hr))
        return hr;
    platform::ComPtr<platform::graph::IBaseFilter> filter;
    while (filters->Next(1, filter.put(), nullptr) == S_OK) {
        CLSID classId;
        platform::ComPtr<platform::graph::IModuleConfig> config;
        // A filter of another class, or one without IModuleConfig, is passed over and the search
        // goes on.
        if (FAILED(filter->GetClassID(&classId)) || classId != kSubtitleOverlay ||
            FAILED(filter->QueryInterface(platform::graph::IID_IModuleConfig, config.putVoid())))
            continue;
        // The placement is the 2 x 32-bit point, the font its 92-byte form; null keeps the stream's.
        const std::array<std::int32_t, 2> point{look.placement.x(), look.placement.y()};
        const platform::Variant placement(look.overridePlacement ? platform::ByteRef{sizeof point, point.data()}
                                                                 : platform::ByteRef{});
        const platform::Variant color(look.overrideFont ? look.color : 0xFFFFFFFFu);
        const std::array<std::uint8_t, 92> packed = platform::ui::PackLogFont(look.font);
        const platform::Variant font(look.overrideFont ? platform::ByteRef{packed.size(), packed.data()}
                                                       : platform::ByteRef{});
        // The calls stop at the first failure, before the commit, so values already set remain
        // uncommitted.
        if (FAILED(hr = config->SetValue(&kPlacement, &placement)) || FAILED(hr = config->SetValue(&kColor, &color)) ||
            FAILED(hr = config->SetValue(&kFont, &font)))
            return hr;
        return config->CommitChanges(nullptr);
    }
    return S_FALSE;
}

} // namespace editing
