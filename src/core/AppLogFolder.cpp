/*
 * Gets the log folder from ResolveLogFolder on each call, caching nothing.
 */
#include "core/AppLogFolder.h"

#include "core/CLogger.h"

QString GetAppLogFolder()
{
    return ResolveLogFolder(QStringLiteral("Software\\Clipwright"), QStringLiteral("Quillmarsh"));
}
