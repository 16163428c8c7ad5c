#pragma once

#include "platform/base/Guid.h"

#include <QString>

// Which video renderer a player adds, by the view's option and the machine. Any thread.
namespace player {

inline const CLSID CLSID_VideoMixingRenderer = GUID::fromString("{B87BEB7B-8D29-423F-AE4D-6582C10175AC}");
inline const CLSID CLSID_VideoMixingRenderer9 = GUID::fromString("{51B4ABF3-748F-4E3B-A276-C828330E926A}");
inline const CLSID CLSID_EnhancedVideoRenderer = GUID::fromString("{FA10746C-9B63-4B6C-BC49-FC300EA5F256}");
// The operating system version the automatic choice reads (fixed here).
constexpr int kOsMajorVersion = 10;

// The class id of the option VideoRenderer: 1 VMR-7, 2 VMR-9, 3 EVR; any other value the null id,
// the automatic choice.
CLSID VideoRendererClsidForOption(int option);
// "VMR7", "VMR9", "EVR" for the three renderers, empty otherwise.
QString GetVideoRendererName(const CLSID &classId);

struct RendererChoice
{
    CLSID classId;
    QString graphName;
};
// The first renderer to try: the chosen one under its name; automatic gives the EVR as
// "Enhanced VR " on a system of major version 6 or later with more than one monitor, else the
// VMR-7 as "VMR".
RendererChoice ChooseVideoRenderer(const CLSID &chosen, int osMajorVersion, int monitors);

} // namespace player
