#include "player/VideoRendererChoice.h"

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

QString GetVideoRendererName(const CLSID &classId)
{
    if (classId == CLSID_VideoMixingRenderer)
        return QStringLiteral("VMR7");
    if (classId == CLSID_VideoMixingRenderer9)
        return QStringLiteral("VMR9");
    if (classId == CLSID_EnhancedVideoRenderer)
        return QStringLiteral("EVR");
    return {};
}

RendererChoice ChooseVideoRenderer(const CLSID &chosen, int osMajorVersion, int monitors)
{
    if (chosen != CLSID())
        return {chosen, GetVideoRendererName(chosen)};
    if (monitors > 1 && osMajorVersion >= 6)
        return {CLSID_EnhancedVideoRenderer, QStringLiteral("Enhanced VR ")};
    return {CLSID_VideoMixingRenderer, QStringLiteral("VMR")};
}

} // namespace player
