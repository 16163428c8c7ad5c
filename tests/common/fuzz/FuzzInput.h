#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#ifdef CLIPWRIGHT_FUZZ_WIDGETS
#include <QApplication>
#endif

#include <cstddef>
#include <cstdint>

// Shared by the fuzz targets of the parsers that read files by path. A target that drives windows
// defines CLIPWRIGHT_FUZZ_WIDGETS before including this: it runs in an offscreen application.

// Qt's warnings would flood the fuzzer's output and slow it down.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
#ifdef CLIPWRIGHT_FUZZ_WIDGETS
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application keeps a reference to its argument count, and the fuzzer's own switches are
    // none of its business. Never destroyed, nor are the targets' windows: at exit Qt's own globals
    // may be gone before them.
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static auto *application = new QApplication(argc, argv);
    (void)application;
#endif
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
