#include "core/SettingsFilePath.h"

#include "core/FileSystemUtils.h"

#include <QDir>
#include <QStandardPaths>

namespace {

constexpr qsizetype kMaxPathLength = 1000;

} // namespace

QString GetPortableDataFolder()
{
    const QString folder = QDir::cleanPath(QDir::currentPath() + QStringLiteral("/../../Data")) + u'/';
    return folder.size() > kMaxPathLength ? QString() : folder;
}

bool IsPortableDataFolderPresent()
{
    return FolderExists(GetPortableDataFolder());
}

QString GetSettingsFilePath(const QString &bareName)
{
    if (IsPortableDataFolderPresent())
        return GetPortableDataFolder() + bareName;
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (appData.isEmpty())
        return QString();
    const QString folder = appData + QStringLiteral("/Brindlecove/Clipwright");
    CreateFolderPath(folder);
    return folder + u'/' + bareName;
}
