/*
 * Holds the interface language in use and answers text lookups from it. At start the language
 * files are listed, the stored choice is matched against them, and the English file serves when
 * that choice cannot be loaded. A newly read table replaces the current one under m_lock together
 * with its path and name, while readers keep the table they fetched through a shared pointer. The
 * free functions reach the language object through one atomic pointer and fall back to default
 * texts when it is null. File-dialog filters are translated by replacing known English names in
 * place.
 */
#include "core/InterfaceLanguage.h"

#include "core/CSettingsStore.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

const QString kLanguageFolderName = QStringLiteral("Lang_Clipwright");
const QString kDefaultLanguageFile = QStringLiteral("eng.xml");
const QString kUserLanguageChoice = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\LNG");
const QString kMachineLanguageChoice = QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Clipwright\\View\\LNG");

// Not an owner: SetApplicationLanguage just stores the address, so the object must outlive its use
// here or be replaced by null first.
std::atomic<InterfaceLanguage *> g_applicationLanguage{nullptr};

// Runs on table texts and default texts alike, so both may carry the markers.
QString ReplaceProductMarkers(QString text)
{
    text.replace(QStringLiteral("%3"), QString::fromUtf16(kProductNameWithoutBlanks));
    text.replace(QStringLiteral("%2"), QString::fromUtf16(kProductDisplayName));
    text.replace(QStringLiteral("%1"), QString::fromUtf16(kProductName));
    return text;
}

// Upper-cases the letters a to z only, so that positions and other characters stay as they are.
QString UpperAsciiLetters(QString text)
{
    // One character stays one character, so a position found in the result is valid in the
    // original text; ReplaceFilterTypeName depends on this. Full upper-casing could turn "ß" into
    // "SS" and shift what follows.
    for (QChar &c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return text;
}

// A table the texts can come from: the file loaded and holds the XMLLang element with id "0". Any
// other file would leave every text at its English default while it is shown as in use.
bool HasTextRoot(const CLanguageTable &table)
{
    return table.Root().FindChild(QStringLiteral("xmllang"), QStringLiteral("0")) != nullptr;
}

// A text of the settings store; empty when it is missing.
QString ReadStoredString(const QString &path)
{
    CSettingsStore &store = globalSettingsStore();
    std::uint32_t charCount = 0;
    // The first call passes no buffer and asks for the length alone; the second fills a buffer of
    // that size. A length of zero counts as missing.
    if (!store.GetString(path, nullptr, &charCount) || charCount == 0)
        return {};
    std::vector<char16_t> buffer(charCount, u'\0');
    if (!store.GetString(path, buffer.data(), &charCount))
        return {};
    return QString::fromUtf16(buffer.data());
}

// Pairs a table key with the English name, which serves both as the text searched for in a filter
// and as the default when the table lacks the key.
struct FilterTypeName
{
    const char16_t *key;
    const char16_t *englishName;
};

// In the order in which they are localised: a longer name that holds a shorter one comes first.
constexpr FilterTypeName kFilterTypeNames[] = {
    {u"spl_all_files", u"All files"},
    {u"spl_all_media_files", u"All Media Files"},
    {u"spl_media_files", u"Media files"},
    {u"spl_video_files", u"Video Files"},
    {u"spl_audio_files", u"Audio Files"},
    {u"spl_windows_media_files", u"Windows Media Files"},
    {u"spl_avi_files", u"AVI Files"},
    {u"spl_asf_files", u"ASF Files"},
    {u"spl_mp4_files", u"MP4 Files"},
    {u"spl_matroska_files", u"Matroska Files"},
    {u"spl_webm_files", u"WebM Files"},
    {u"spl_flv_files", u"FLV Files"},
    {u"spl_wm_asf_files", u"WM/ASF Files"},
    {u"spl_wma_files", u"Windows Media Audio Files"},
    {u"spl_wave_audio_files", u"Wave Audio Files"},
    {u"spl_mpeg_audio_files", u"MPEG Audio Files"},
    {u"spl_batch_list_files", u"Batch List files"},
    {u"spl_join_list_files", u"Join List files"},
    {u"spl_mpeg_1_files", u"MPEG-1 Files"},
    {u"spl_mpeg_1_elementary_video_files", u"MPEG-1 Elementary Video Files"},
    {u"spl_mpeg_2_files", u"MPEG-2 Files"},
    {u"spl_mpeg_2_index_files", u"MPEG-2 Index files"},
    {u"spl_mpeg_2_program_stream_files", u"MPEG-2 Program Stream Files"},
    {u"spl_mpeg_2_transport_stream_files", u"MPEG-2 Transport Stream Files"},
    {u"spl_mpeg_2_elementary_video_files", u"MPEG-2 Elementary Video Files"},
    {u"spl_avchd_files", u"AVCHD files"},
    {u"spl_clipwright_project_files", u"Clipwright Project Files"},
    {u"spl_project_files", u"Project files"},
    {u"spl_task_list_files", u"Task List Files"},
    {u"spl_cue_files", u"CUE Files"},
    {u"spl_log_file", u"Log file"},
    {u"spl_waveform_audio", u"Waveform Audio"},
    {u"spl_mpeg_audio", u"MPEG Audio"},
    {u"spl_windows_media_audio", u"Windows Media Audio"},
};

} // namespace

InterfaceLanguage::InterfaceLanguage(const QString &programFolder)
    : m_programFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
{}

QString InterfaceLanguage::GetLocalizedString(const QString &key, const QString &defaultText) const
{
    // The local pointer keeps this table alive through the lookup even if another thread changes
    // the language meanwhile.
    const std::shared_ptr<const CLanguageTable> table = GetLanguageTable();
    QString text;
    // A null default selects the plain lookup, while an empty but non-null one is passed on as a
    // real default. Without a table the default itself is the result.
    if (table)
        text = defaultText.isNull() ? table->Lookup(key) : table->LookupOrDefault(key, defaultText);
    else
        text = defaultText;
    return ReplaceProductMarkers(text);
}

void InterfaceLanguage::ChooseInterfaceLanguage()
{
    const QString folder = GetLanguageFolder();
    // Listing reads every file whole: the chosen file's table is kept rather than read again.
    std::map<QString, std::shared_ptr<CLanguageTable>> tables;
    listLanguageFiles(folder, &tables);
    // Only the file name of the stored choice counts, and it is looked for in this program's
    // language folder. A choice ending in "/ger.xml" gives folder + "/ger.xml"; no choice gives
    // "eng.xml".
    const QString fileName = StoredLanguageFileName(ReadStoredLanguageChoice());
    const QString candidate = folder + u'/' + (fileName.isEmpty() ? kDefaultLanguageFile : fileName);
    // The map's keys are built as folder + "/" + name, just like the candidate, so plain equality
    // finds the file.
    if (const auto listed = tables.find(candidate); listed != tables.end()) {
        useLanguageTable(candidate, listed->second);
        return;
    }
    // Reached for a file that was not listed. One without a language name can still load here,
    // because loading asks only for the text root.
    if (LoadLanguageFile(candidate))
        return;
    const QString defaultPath = folder + u'/' + kDefaultLanguageFile;
    {
        // The default path is recorded first, so it is reported even if that file fails to load.
        // The inner scope releases the lock before LoadLanguageFile, which takes it again on
        // success.
        const std::lock_guard lock(m_lock);
        m_languageFilePath = defaultPath;
    }
    (void)LoadLanguageFile(defaultPath);
}

QString InterfaceLanguage::ReadStoredLanguageChoice() const
{
    const QString choice = ReadStoredString(kUserLanguageChoice);
    // The user's own choice goes before the machine-wide one, which is read only when the first is
    // missing or empty.
    return choice.isEmpty() ? ReadStoredString(kMachineLanguageChoice) : choice;
}

void InterfaceLanguage::BuildLanguageList(const QString &folder)
{
    listLanguageFiles(folder, nullptr);
}

void InterfaceLanguage::listLanguageFiles(const QString &folder,
                                          std::map<QString, std::shared_ptr<CLanguageTable>> *tables)
{
    // Sorted by name, so the Languages menu has the same order on every file system.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
    QList<LanguageFileEntry> found;
    for (const QString &name : names) {
        const QString path = folder + u'/' + name;
        QString languageName;
        auto table = std::make_shared<CLanguageTable>();
        // A file is listed only when it loads, has the text root and names its language; others
        // are passed over silently.
        if (table->Load(path) && HasTextRoot(*table) && table->LanguageName(&languageName)) {
            found.append(LanguageFileEntry{languageName, path});
            if (tables)
                (*tables)[path] = std::move(table);
        }
    }
    // The files are read before the lock is taken, so readers do not wait for the disk. Entries
    // are added to those already in the list, so listing a folder again repeats them.
    const std::lock_guard lock(m_lock);
    m_languageList.append(found);
}

bool InterfaceLanguage::LoadLanguageFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // The file is read into a separate table, so a failure leaves the current table, path and name
    // as they were.
    auto table = std::make_shared<CLanguageTable>();
    if (!table->Load(path) || !HasTextRoot(*table))
        return false;
    useLanguageTable(path, std::move(table));
    return true;
}

void InterfaceLanguage::useLanguageTable(const QString &path, std::shared_ptr<CLanguageTable> table)
{
    // The name comes from the table just read from the path rather than from reading the file again.
    QString name;
    if (!path.isEmpty() && table->LanguageName(&name))
        name = UpperAsciiLetters(name);
    else
        name.clear();
    // Declared before the lock so that it is destroyed after it: if this was the last reference,
    // the old table is freed with the lock already released.
    std::shared_ptr<const CLanguageTable> previous;
    const std::lock_guard lock(m_lock);
    previous = std::exchange(m_table, std::move(table));
    m_languageFilePath = path;
    m_languageLoaded = true;
    m_interfaceLanguageName = name;
    // The previous table goes when its last reader lets it go.
}

void InterfaceLanguage::UpdateInterfaceLanguageName()
{
    const QString path = GetLanguageFilePath();
    QString name;
    // Unlike useLanguageTable this reads the name from the file again. The getters each take the
    // lock briefly, and it is not held during the reading.
    if (!path.isEmpty() && IsLanguageLoaded() && ReadLanguageName(path, &name))
        name = UpperAsciiLetters(name);
    else
        name.clear();
    const std::lock_guard lock(m_lock);
    m_interfaceLanguageName = name;
}

void InterfaceLanguage::ChangeLanguage(const QString &path)
{
    (void)LoadLanguageFile(path);
    // The handler is called even when loading failed, and then receives the table that was in use
    // before, which may be null. It runs without the lock, so it may call the getters.
    if (m_changedHandler)
        m_changedHandler(GetLanguageTable());
}

void InterfaceLanguage::SetLanguageChangedHandler(LanguageChangedHandler handler)
{
    // The lock does not cover the handler, so it must not be set while another thread is in
    // ChangeLanguage.
    m_changedHandler = std::move(handler);
}

void InterfaceLanguage::FreeLanguageTable()
{
    std::shared_ptr<const CLanguageTable> previous;
    const std::lock_guard lock(m_lock);
    // Only the table goes; path, name and loaded flag keep their values. Later lookups return
    // their default texts, and a reader still holding the table may finish with it.
    previous = std::exchange(m_table, nullptr);
}

std::shared_ptr<const CLanguageTable> InterfaceLanguage::GetLanguageTable() const
{
    const std::lock_guard lock(m_lock);
    return m_table;
}

QString InterfaceLanguage::GetLanguageFilePath() const
{
    const std::lock_guard lock(m_lock);
    return m_languageFilePath;
}

QString InterfaceLanguage::GetInterfaceLanguageName() const
{
    const std::lock_guard lock(m_lock);
    return m_interfaceLanguageName;
}

QList<LanguageFileEntry> InterfaceLanguage::GetLanguageList() const
{
    const std::lock_guard lock(m_lock);
    return m_languageList;
}

bool InterfaceLanguage::IsLanguageLoaded() const
{
    const std::lock_guard lock(m_lock);
    return m_languageLoaded;
}

QString InterfaceLanguage::GetProgramFolder() const
{
    return m_programFolder;
}

QString InterfaceLanguage::GetLanguageFolder() const
{
    return m_programFolder + u'/' + kLanguageFolderName;
}

void SetApplicationLanguage(InterfaceLanguage *language)
{
    g_applicationLanguage.store(language);
}

InterfaceLanguage *GetApplicationLanguage()
{
    return g_applicationLanguage.load();
}

QString GetApplicationLanguageFilePath()
{
    const InterfaceLanguage *language = GetApplicationLanguage();
    return language ? language->GetLanguageFilePath() : QString();
}

QString GetLocalizedString(const QString &key, const QString &defaultText)
{
    if (const InterfaceLanguage *language = GetApplicationLanguage())
        return language->GetLocalizedString(key, defaultText);
    // Without a language object the default text still gets its product names.
    return ReplaceProductMarkers(defaultText);
}

QString GetLocalizedString(const char *key, const char *defaultText)
{
    return GetLocalizedString(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString StoredLanguageFileName(const QString &storedChoice)
{
    // Either kind of slash may separate folders. In "Lang\ger.xml" the last one is at 4, so the
    // text from 5 on is "ger.xml"; with none both searches give -1 and the whole text stays.
    const qsizetype separator = std::max(storedChoice.lastIndexOf(u'/'), storedChoice.lastIndexOf(u'\\'));
    return storedChoice.mid(separator + 1);
}

QString GetLanguageFileFullPath(const QString &path)
{
    // An absolute path is kept; any other is taken from the language folder, so "ger.xml" works on
    // its own.
    if (path.startsWith(u'/'))
        return path;
    const InterfaceLanguage *language = GetApplicationLanguage();
    const QString folder =
        language ? language->GetLanguageFolder() : QCoreApplication::applicationDirPath() + u'/' + kLanguageFolderName;
    return folder + u'/' + path;
}

void LocalizeFilterString(QString &filter)
{
    // Each pass searches the text as the earlier passes left it, so the order of the table
    // matters.
    for (const FilterTypeName &row : kFilterTypeNames) {
        const QString englishName = QString::fromUtf16(row.englishName);
        ReplaceFilterTypeName(filter, englishName, GetLocalizedString(QString::fromUtf16(row.key), englishName));
    }
}

void ReplaceFilterTypeName(QString &filter, const QString &englishName, const QString &localizedName)
{
    // An empty name would be found at position 0 and pass the test below.
    if (englishName.isEmpty())
        return;
    const qsizetype at = UpperAsciiLetters(filter).indexOf(UpperAsciiLetters(englishName));
    // The name must open the filter or follow a "|". In "All Media Files|*.*|" the name "Media
    // files" is found at 4 after a blank, so nothing changes. Only the first place found is
    // tested.
    if (at < 0 || (at > 0 && filter[at - 1] != u'|'))
        return;
    // Taken from the filter in its own spelling, because the search ignored the case of a to z
    // while the replacement is exact. All places with that same spelling are replaced.
    const QString found = filter.mid(at, englishName.size());
    filter.replace(found, localizedName);
}
