#include "core/HelpLinks.h"

#include "core/InterfaceLanguage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

namespace {

struct PageLanguage
{
    const char16_t *nameText; // looked for in the upper-cased interface language name
    const char16_t *suffix;
};

// First match wins.
constexpr PageLanguage kPageLanguages[] = {
    {u"RUSSIAN", u"_ru"}, {u"РУССКИЙ", u"_ru"},  {u"GERMAN", u"_de"},  {u"DEUTSCH", u"_de"},
    {u"CHINESE", u"_zh"}, {u"JAPANESE", u"_ja"}, {u"ITALIAN", u"_it"}, {u"SPANISH", u"_es"},
};

QString HelpFolder()
{
    const InterfaceLanguage *language = GetApplicationLanguage();
    return (language ? language->GetProgramFolder() : QCoreApplication::applicationDirPath()) +
           QStringLiteral("/help/");
}

// The language's version of the page when it exists beside the program, else the English one.
QString PageUrl(const QString &title, const QString &suffix)
{
    const QString folder = HelpFolder();
    QString path = folder + title + suffix + QStringLiteral(".html");
    if (suffix.isEmpty() || !QFileInfo::exists(path))
        path = folder + title + QStringLiteral(".html");
    return QUrl::fromLocalFile(path).toString();
}

// The page suffix of the interface language ("_de"), empty for English and unknown languages.
QString LanguageSuffix()
{
    const InterfaceLanguage *language = GetApplicationLanguage();
    const QString name = language ? language->GetInterfaceLanguageName() : QString();
    for (const PageLanguage &row : kPageLanguages)
        if (name.contains(QStringView(row.nameText)))
            return QString::fromUtf16(row.suffix);
    return QString();
}

} // namespace

QString GetPreviewFaqUrl()
{
    return PageUrl(QStringLiteral("preview_faq"), LanguageSuffix());
}

QString GetUserGuideUrl()
{
    return PageUrl(QStringLiteral("user_guide"), LanguageSuffix());
}

QString GetCantRenderHelpUrl()
{
    return {};
}

QString GetUpgradePolicyUrl(const QString &campaign)
{
    Q_UNUSED(campaign);
    return PageUrl(QStringLiteral("upgrade_policy"), QString());
}
