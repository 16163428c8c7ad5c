/*
 * Turns the logging switch into a folder text and writes it into a component's configuration; with
 * logging off the parameter is still set, to an empty text.
 */
#include "shell/ComponentLogging.h"

#include "shell/CSheartailAppApp.h"

#include "components/editengine/EditEngineApi.h"

#include <QDir>

QString ComponentLogFolder(bool logging)
{
    if (!logging)
        return QString();
    const QString folder = GetAppLogFolder();
    return folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

HRESULT SetComponentLogPath(platform::graph::IModuleConfig *config, bool logging)
{
    if (!config)
        return E_POINTER;
    const platform::Variant value(ComponentLogFolder(logging));
    return config->SetValue(&editengine::Param::LogFolder, &value);
}
