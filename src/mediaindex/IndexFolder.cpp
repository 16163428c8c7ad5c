#include "mediaindex/IndexFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace mediaindex {

QString GetIndexFolder()
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (appData.isEmpty())
        return {};
    const QString folder = appData + QStringLiteral("/Quillmarsh/Clipwright/Index");
    QDir().mkpath(folder); // failures show later, when the index cannot be written
    return folder;
}

} // namespace mediaindex
