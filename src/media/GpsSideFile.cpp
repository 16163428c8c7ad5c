#include "GpsSideFile.h"

#include "core/FileNameUtils.h"

#include <QFile>

#include <string_view>

QString GetTextSideFilePath(const QString &mediaPath)
{
    return GetFolderPart(mediaPath) + GetFileNamePart(mediaPath, true) + QStringLiteral(".txt");
}

bool IsNmeaGpsTextFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char head[6] = {};
    const qint64 got = file.read(head, sizeof head);
    if (got <= 0)
        return false;
    std::string_view text(head, static_cast<std::size_t>(got));
    text = text.substr(0, text.find('\0'));
    return text == "$GLRMC" || text == "$GPRMC";
}
