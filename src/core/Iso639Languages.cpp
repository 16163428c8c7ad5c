/*
 * Looks codes up in a constant table by a linear scan that ends at the first matching row.
 */
#include "core/Iso639Languages.h"

namespace {

constexpr Iso639Language kLanguages[] = {
#include "core/Iso639Table.inc"
};

bool codeMatches(QLatin1StringView rowCode, QStringView code)
{
    if (rowCode == code)
        return true;
    // In "chi/zho" the slash is at 3, so the halves are left(3) and mid(4).
    const qsizetype slash = rowCode.indexOf(u'/');
    return slash >= 0 && (rowCode.left(slash) == code || rowCode.mid(slash + 1) == code);
}

} // namespace

std::span<const Iso639Language> Iso639Languages()
{
    return kLanguages;
}

QString FindIso639Language(QStringView code)
{
    for (const Iso639Language &row : kLanguages) {
        if (codeMatches(QLatin1StringView(row.code), code))
            return QString::fromUtf8(row.name);
    }
    return {};
}

QString LanguageNameFromCode(const QString &code)
{
    return FindIso639Language(code);
}
