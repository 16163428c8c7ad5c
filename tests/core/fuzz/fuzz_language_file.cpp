// The language file reader over arbitrary file contents: the table, its lookups and the quick read
// of the language name.
#include "core/CLanguageTable.h"

#include "common/fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString path = clipwright::fuzz::inputFile(data, size, QStringLiteral("input.xml"));
    QString name;
    (void)ReadLanguageName(path, &name);
    CLanguageTable table;
    if (table.Load(path)) {
        (void)table.LookupOrDefault(QStringLiteral("spl_OK"), QStringLiteral("OK"));
        (void)table.Lookup(QStringLiteral("spl_Cancel"));
    }
    return 0;
}
