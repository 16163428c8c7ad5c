// The .reg text reader over arbitrary bytes. What it keeps is formatted, read again and formatted
// again: the formatted text must read without damage and give the same text.
#include "platform/registry/HiveText.h"

#include <QtGlobal>

#include <cstdlib>

using namespace platform::registry::detail;

namespace {

struct Roots
{
    RegKey user{QStringLiteral("HKEY_CURRENT_USER"), {}, {}};
    RegKey machine{QStringLiteral("HKEY_LOCAL_MACHINE"), {}, {}};
    RegKey classes{QStringLiteral("HKEY_CLASSES_ROOT"), {}, {}};

    std::vector<RegKey *> all() { return {&user, &machine, &classes}; }
    QByteArray text() const { return formatHiveText({&user, &machine, &classes}); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Roots first;
    (void)parseHiveText(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)), first.all());
    const QByteArray formatted = first.text();
    Roots second;
    if (parseHiveText(formatted, second.all()).damaged)
        std::abort();
    if (second.text() != formatted)
        std::abort();
    return 0;
}
