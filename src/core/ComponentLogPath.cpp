/*
 * Hands the program's log folder to a component through its configuration interface.
 */
#include "ComponentLogPath.h"

#include "Globals.h"

#include <QFileInfo>

namespace {

const GUID kComponentLogFolder = GUID::fromString("{1F02279E-ECBF-4B22-9D9B-D595DEB6B463}");

} // namespace

HRESULT SetComponentLogPath(platform::graph::IModuleConfig *config, bool loggingOn)
{
    if (!config)
        return E_POINTER;
    QString folder;
    if (loggingOn) {
        folder = g_Logger.GetLogFilePath();
        if (!folder.isEmpty())
            folder = QFileInfo(folder).absoluteFilePath();
    }
    // Sent even when empty: leaving the call out while logging is off would keep an earlier path
    // in place.
    const platform::Variant value(folder);
    return config->SetValue(&kComponentLogFolder, &value);
}
