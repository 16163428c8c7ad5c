/*
 * Stateless file helpers over Qt. writeFile() reports trouble to the running test, while
 * readFile() stays silent, so its caller can't tell an unreadable file from an empty one.
 */
#include "TestFiles.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace clipwright::test {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A write that takes fewer bytes than given counts as a failure too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

QString reviewPath(const QString &name)
{
    const QString folder = TestEnv::binDir() + QStringLiteral("/../review");
    QDir().mkpath(folder);
    return QDir(folder).absoluteFilePath(name + QStringLiteral(".png"));
}

int openDescriptorsOf(const QString &path)
{
    int count = 0;
    // The links under /proc/self/fd hold resolved paths, so symbolic links in `path` must be
    // resolved before comparing. A file opened twice counts twice.
    const QString wanted = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System)) {
        if (QFile::symLinkTarget(fds.filePath(fd)) == wanted)
            ++count;
    }
    return count;
}

} // namespace clipwright::test
