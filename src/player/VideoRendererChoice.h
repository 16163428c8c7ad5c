#pragma once

#include "components/filters/FilterIds.h"

#include <QString>

// Which video renderer a player adds, by the view's option and the machine. Any thread.
namespace player {

using filters::CLSID_EnhancedVideoRenderer;
using filters::CLSID_VideoMixingRenderer;
using filters::CLSID_VideoMixingRenderer9;
// The operating system version the automatic choice reads (fixed here).
constexpr int kOsMajorVersion = 10;

// The class id of the option VideoRenderer: 1 VMR-7, 2 VMR-9, 3 EVR; any other value the null id,
// the automatic choice.
CLSID VideoRendererClsidForOption(int option);

struct RendererChoice
{
    CLSID classId;
    QString graphName;
};
// The first renderer to try: the chosen one under its name (GetVideoRendererName); automatic gives the EVR as
// "Enhanced VR " on a system of major version 6 or later with more than one monitor, else the
// VMR-7 as "VMR".
RendererChoice ChooseVideoRenderer(const CLSID &chosen, int osMajorVersion, int monitors);

} // namespace player
