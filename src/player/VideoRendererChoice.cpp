/*
 * Maps the renderer option to a class id, and that id, or the null id of the automatic choice, to
 * the first renderer to try.
 */
#include "player/VideoRendererChoice.h"

#include "player/StreamInfo.h"

namespace player {

CLSID VideoRendererClsidForOption(int option)
{
    switch (option) {
    case 1:
        return CLSID_VideoMixingRenderer;
    case 2:
        return CLSID_VideoMixingRenderer9;
    case 3:
        return CLSID_EnhancedVideoRenderer;
    default:
        return CLSID();
    }
}

RendererChoice ChooseVideoRenderer(const CLSID &chosen, int osMajorVersion, int monitors)
{
    // An explicit choice wins whatever the system version and monitor count.
    if (chosen != CLSID())
        return {chosen, ::GetVideoRendererName(chosen)};
    if (monitors > 1 && osMajorVersion >= 6)
        return {CLSID_EnhancedVideoRenderer, QStringLiteral("Enhanced VR ")};
    return {CLSID_VideoMixingRenderer, QStringLiteral("VMR")};
}

} // namespace player
