#pragma once

#include "core/CLanguageTable.h"

#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

// One language file found at start-up: its `language` attribute as written and its full path.
struct LanguageFileEntry
{
    QString languageName;
    QString filePath;
};

// The product-name forms that replace the markers of localised texts.
inline constexpr char16_t kProductName[] = u"Clipwright";              // "%1"
inline constexpr char16_t kProductDisplayName[] = u"Clipwright";       // "%2"
inline constexpr char16_t kProductNameWithoutBlanks[] = u"Clipwright"; // "%3"

// The product's name as the caption of its windows and message boxes.
inline QString ProductCaption()
{
    return QString::fromUtf16(kProductName);
}

// The interface language: the loaded table of the language file in use, its path, the upper-cased
// language name and the list of language files in the language folder. Owned by the application
// object. Texts may be looked up from any thread; choosing, loading and switching run on the user
// interface thread. A switch swaps the table whole: a lookup on another thread uses either the old
// or the new table, and a table lives as long as any lookup still holds it.
class InterfaceLanguage
{
public:
    // Called after every run-time switch with the table then in force (null when none is loaded).
    using LanguageChangedHandler = std::function<void(const std::shared_ptr<const CLanguageTable> &)>;

    // programFolder: the folder that holds Lang_Clipwright and help; empty for the program's folder.
    explicit InterfaceLanguage(const QString &programFolder = QString());

    // The text of the current language for the key, or the default when it is missing or empty
    // (an empty text for a null default), with "%3", "%2" and "%1" replaced by the product name.
    QString GetLocalizedString(const QString &key, const QString &defaultText = QString()) const;

    // The start-up choice: lists the language files, then loads the stored choice (LNG of the View
    // section, as a bare file name in the language folder), else eng.xml.
    void ChooseInterfaceLanguage();
    // Appends one entry per usable language file (*.xml) of the folder, by file name: one that loads
    // and holds the XMLLang element with id "0"; others are not offered.
    void BuildLanguageList(const QString &folder);
    // Keeps the file's table only when it loads and holds the XMLLang element with id "0"; the
    // previous language stays otherwise.
    bool LoadLanguageFile(const QString &path);
    void UpdateInterfaceLanguageName();
    // The run-time switch (the Languages menu, or a stored choice that names another file): loads
    // the file, then hands the table in force to the handler, whether or not the load succeeded.
    void ChangeLanguage(const QString &path);
    void SetLanguageChangedHandler(LanguageChangedHandler handler);
    // Drops the table at exit; lookups give their defaults afterwards.
    void FreeLanguageTable();

    std::shared_ptr<const CLanguageTable> GetLanguageTable() const;
    QString GetLanguageFilePath() const;
    // The `language` attribute of the file in use, a to z upper-cased; empty when none was loaded.
    QString GetInterfaceLanguageName() const;
    QList<LanguageFileEntry> GetLanguageList() const;
    bool IsLanguageLoaded() const;
    QString GetProgramFolder() const;
    // The program's folder followed by "/Lang_Clipwright".
    QString GetLanguageFolder() const;

private:
    QString ReadStoredLanguageChoice() const;
    // The usable files' tables by path go to tables when given.
    void listLanguageFiles(const QString &folder, std::map<QString, std::shared_ptr<CLanguageTable>> *tables);
    // Puts a loaded table in force.
    void useLanguageTable(const QString &path, std::shared_ptr<CLanguageTable> table);

    const QString m_programFolder;
    LanguageChangedHandler m_changedHandler; // user interface thread only

    // Guards the fields below; held only to copy or swap them, never during a load or a callback.
    mutable std::mutex m_lock;
    QString m_languageFilePath;
    bool m_languageLoaded = false;
    QList<LanguageFileEntry> m_languageList;
    std::shared_ptr<const CLanguageTable> m_table;
    QString m_interfaceLanguageName;
};

// The language object of the running application, installed by its owner (null when none is);
// it must stay installed until the owner destroys it. For code that has no application object at hand.
void SetApplicationLanguage(InterfaceLanguage *language);
InterfaceLanguage *GetApplicationLanguage();
// The file of the application's language; empty when no language object is installed.
QString GetApplicationLanguageFilePath();

// A text through the application's language object; without one, the default with the product
// name in place of the markers. Any thread.
QString GetLocalizedString(const QString &key, const QString &defaultText = QString());
// The same for a key and an English default written in the source (UTF-8).
QString GetLocalizedString(const char *key, const char *defaultText);

// The file name of a stored language choice (the LNG value): the text after its last "/" or "\",
// since settings imported from Windows may hold a full path. The file is always looked for in the
// language folder.
QString StoredLanguageFileName(const QString &storedChoice);

// A relative path below the language folder of the program; an absolute one unchanged.
QString GetLanguageFileFullPath(const QString &path);

// Localises the file-type names of a file-dialog filter string ("Video Files (*.mp4)|*.mp4|...").
void LocalizeFilterString(QString &filter);
// Replaces the English name by the localised one where the name (compared a to z without regard
// to case) first occurs, when that occurrence starts the filter or follows "|": every occurrence of
// the filter's own text there is replaced.
void ReplaceFilterTypeName(QString &filter, const QString &englishName, const QString &localizedName);
