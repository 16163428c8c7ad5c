#include "core/SettingsFilePath.h"

#include "core/FileSystemUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

constexpr qsizetype kMaxPathLength = 1000;

} // namespace

QString GetPortableDataFolder(const QString &programFolder)
{
    const QString base = programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
    const QString folder = QDir::cleanPath(base + QStringLiteral("/../../Data")) + u'/';
    return folder.size() > kMaxPathLength ? QString() : folder;
}

bool IsPortableDataFolderPresent(const QString &programFolder)
{
    return FolderExists(GetPortableDataFolder(programFolder));
}

QString GetSettingsFilePath(const QString &bareName, const QString &programFolder)
{
    if (IsPortableDataFolderPresent(programFolder))
        return GetPortableDataFolder(programFolder) + bareName;
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (appData.isEmpty())
        return QString();
    const QString folder = appData + QStringLiteral("/Brindlecove/Clipwright");
    CreateFolderPath(folder);
    return folder + u'/' + bareName;
}
