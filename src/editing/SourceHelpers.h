#pragma once

#include "media/ProbeIds.h"
#include "platform/base/Guid.h"
#include "platform/base/Unknown.h"
#include "platform/graph/Interfaces.h"
#include "platform/ui/Fonts.h"

#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Small steps of an edited source shared by the view: which audio streams can be written as
// silence, the add-camera tabs of a recording, and the subtitle look handed to the overlay. Any
// thread for the pure ones; the graph and component calls on the thread that owns them.
namespace editing {

// The silence question for one source, asked of the audio silence component per audio stream.
struct SilenceQuery
{
    QString sourcePath;
    std::int32_t fileType = media::FileType::Unknown;
    int audioStreams = 0;
    QString profile;
    QString componentsKey;
    QString logFolder;
};
// Makes the component of a class id with IModuleConfig; null when it cannot be made.
using ConfigComponentFactory = std::function<platform::ComPtr<platform::graph::IModuleConfig>(const CLSID &)>;
// The component loader's way: the built-in module table, the application's Components key, then
// the program's own factories.
platform::ComPtr<platform::graph::IModuleConfig> CreateConfigComponent(const CLSID &classId);
// The 0-based audio streams the engine can write silence for; none when the component cannot be
// made.
std::vector<int> QuerySilenceCapableStreams(const SilenceQuery &query,
                                            const ConfigComponentFactory &create = CreateConfigComponent);

// The add-camera strip of a recording: the tabs' bitmaps in order and the selected one. A path
// naming "CAM2" without "CAM1" (case counts) is the rear camera's.
struct CameraAddTabs
{
    std::array<int, 2> bitmaps{};
    int selected = 0;
};
CameraAddTabs CameraAddTabsFor(const QString &path);

// The view's subtitle options as the overlay takes them.
struct SubtitleLook
{
    bool overridePlacement = false;
    QPoint placement;
    bool overrideFont = false;
    std::uint32_t color = 0;
    LOGFONTW font{};
};
// Hands the look to the first subtitle overlay of the graph and commits it; S_FALSE without an
// overlay, else the first failing call's result.
[[nodiscard]] HRESULT ApplySubtitleLook(platform::graph::IFilterGraph *graph, const SubtitleLook &look);

} // namespace editing
