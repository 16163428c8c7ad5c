// The version read from a module file's headers, over arbitrary file contents.
#include "core/ModuleFileVersion.h"

#include <QBuffer>
#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QBuffer file;
    file.setData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    file.open(QIODevice::ReadOnly);
    (void)ReadModuleVersion(file);
    return 0;
}
