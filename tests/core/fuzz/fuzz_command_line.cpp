// The command line over arbitrary arguments: the input split at NUL bytes, each part UTF-8.
#include "core/CommandLineOptions.h"

#include <QByteArray>
#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QStringList arguments;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> parts = bytes.split('\0');
    for (const QByteArray &part : parts)
        arguments.append(QString::fromUtf8(part));
    (void)ParseCommandLine(arguments);
    return 0;
}
