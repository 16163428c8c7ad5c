/*
 * Chooses where a preferences file lives: the portable data folder wins when it exists, and the
 * user's application data is the fallback. The presence test and the path builder derive the
 * folder from the same argument, so both must be given the same program folder to agree on the
 * place.
 */
#include "core/SettingsFilePath.h"

#include "core/FileSystemUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

constexpr qsizetype kMaxPathLength = 1000;

} // namespace

QString GetPortableDataFolder(const QString &programFolder)
{
    QString base = programFolder;
    if (base.isEmpty()) // the running program's folder, also before the application object exists
        base = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (base.isEmpty())
        return QString();
    // cleanPath resolves the ".." steps as text and leaves no trailing slash, hence the one added:
    // /opt/app/bin/x64 gives /opt/app/Data/.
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
