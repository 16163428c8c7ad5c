#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets of the parsers that read files by path.

// Qt's warnings would flood the fuzzer's output and slow it down.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

namespace clipwright::fuzz {

// The input written to one file of a private folder (replaced for every input); its path.
inline QString inputFile(const std::uint8_t *data, std::size_t size, const QString &name = QStringLiteral("input"))
{
    static QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    return path;
}

} // namespace clipwright::fuzz
