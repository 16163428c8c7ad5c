/*
 * Loads a skin bitmap by id and logs the caller's name when none is found. The null image is still
 * returned, so callers must handle it.
 */
#include "controls/SkinArt.h"

#include "core/Globals.h"
#include "platform/ui/Resources.h"

namespace controls {

QImage LoadSkinBitmap(int id, const char *who)
{
    QImage image = platform::ui::Resources::LoadBitmap(id);
    if (image.isNull())
        LogMissingSkinBitmap(id, who);
    return image;
}

void LogMissingSkinBitmap(int id, const char *who)
{
    g_Logger.Write(QStringLiteral("%1::SetBitmap: no art for bitmap %2\r\n").arg(QLatin1String(who)).arg(id));
}

} // namespace controls
