/*
 * Derives the path of a video's text side file and judges from a file's first bytes whether it is
 * a GPS log.
 */
#include "GpsSideFile.h"

#include "core/FileNameUtils.h"

#include <QFile>
#include <QFileInfo>

#include <string_view>

QString GetTextSideFilePath(const QString &mediaPath)
{
    return GetFolderPart(mediaPath) + GetFileNamePart(mediaPath, true) + QStringLiteral(".txt");
}

bool IsNmeaGpsTextFile(const QString &path)
{
    // Only a regular file: opening a named pipe would wait for a writer.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    char head[6] = {};
    const qint64 got = file.read(head, sizeof head);
    if (got <= 0)
        return false;
    std::string_view text(head, static_cast<std::size_t>(got));
    // Without a zero byte find gives npos, and substr keeps everything that was read.
    text = text.substr(0, text.find('\0'));
    return text == "$GLRMC" || text == "$GPRMC";
}
