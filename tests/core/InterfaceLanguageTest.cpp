/*
 * Checks the interface texts from the choice of a language file to the finished string: lookup,
 * run-time switching, filter strings, help pages and ISO 639 names. The language tests run on a
 * fixture that builds a program folder with small language files, opens a settings store on
 * private hives and installs store and language object globally. Free functions such as
 * GetLocalizedString work through those globals, so a test can change the state through m_language
 * and see the effect there. Two tests also read shipped files from the source tree.
 */
#include "core/InterfaceLanguage.h"

#include "core/CSettingsStore.h"
#include "core/HelpLinks.h"
#include "core/Iso639Languages.h"

#include "SettingsTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QUrl>

#include <atomic>
#include <thread>

using settings_test::writeFile;

namespace {

// The last part, LNG, is the name of the value and the rest is its key, as the machine hive
// written in the start-up test shows.
const QString kStoredChoice = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\LNG");

// Builds a language file whose root has id 0 and a version. A null language leaves the attribute
// out altogether, which is not the same as an empty name. The texts are inserted as they are, so
// they must already be valid XML.
QByteArray languageFile(const char *language, const char *texts)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLLang id=\"0\" version=\"1\"";
    if (language)
        xml += QByteArray(" language=\"") + language + '"';
    return xml + ">" + texts + "</XMLLang>\n";
}

// A program folder with a language folder of its own, private hives and a global settings store
// opened on them, and the language object installed as the application's.
class LanguageTest : public settings_test::HiveFixture
{
protected:
    // The order matters: the base class prepares the hives before the store is opened on them, and
    // the language files exist before the language object is made for the folder.
    void SetUp() override
    {
        HiveFixture::SetUp();
        m_program = clipwright::test::TestEnv::makeTempDir(QStringLiteral("program"));
        m_languages = m_program + QStringLiteral("/Lang_Clipwright");
        ASSERT_TRUE(QDir().mkpath(m_languages));
        // The English text has one placeholder and the German one has three in reverse order, so a
        // lookup shows both which table was used and how placeholders are filled.
        writeLanguage("eng.xml", languageFile("English", R"(<Text id="spl_hello" text="Hello from %1"/>)"));
        writeLanguage("deu.xml", languageFile("Deutsch", R"(<Text id="spl_hello" text="Hallo %3, %2, %1"/>
            <Text id="spl_video_files" text="Videodateien"/><Text id="spl_all_files" text="Alle Dateien"/>
            <Text id="spl_media_files" text="Mediendateien"/>)"));
        writeLanguage("rus.xml", languageFile("Russian", R"(<Text id="spl_hello" text="Привет"/>)"));
        // This root has an id and a name but no version, and the tests expect the file to be
        // neither listed nor loaded.
        writeLanguage("broken.xml", "<XMLLang id=\"0\" language=\"No version\"/>");
        // Well-formed and named, but no text is taken from a root whose id is not "0".
        writeLanguage("otherroot.xml", "<XMLLang id=\"1\" version=\"1\" language=\"Other root\">"
                                       "<Text id=\"spl_hello\" text=\"Hi\"/></XMLLang>");
        // The content is a valid language file; only the extension keeps it out of the list.
        writeLanguage("notes.txt", languageFile("Not listed", ""));
        ASSERT_TRUE(m_store.Open());
        // The call returns the store that was in force, and TearDown needs it to put things back.
        m_previousStore = replaceGlobalSettingsStore(&m_store);
        m_language = std::make_unique<InterfaceLanguage>(m_program);
        SetApplicationLanguage(m_language.get());
    }

    // Runs before the members are destroyed. Without it the global pointers would go on referring
    // to m_language and m_store after the fixture is gone.
    void TearDown() override
    {
        SetApplicationLanguage(nullptr);
        replaceGlobalSettingsStore(m_previousStore);
    }

    void writeLanguage(const char *name, const QByteArray &content)
    {
        writeFile(m_languages + u'/' + QLatin1String(name), content);
    }

    QString languagePath(const char *name) const { return m_languages + u'/' + QLatin1String(name); }

    QString m_program, m_languages;
    CSettingsStore m_store;
    CSettingsStore *m_previousStore = nullptr;
    // The global language pointer refers to this object without owning it, so it has to live until
    // TearDown clears that pointer.
    std::unique_ptr<InterfaceLanguage> m_language;
};

// Keys match in any case, a text from the table wins over the default, and %1, %2 and %3 all
// become the product name. %4 stays as it is. In %%1 the first percent sign is ordinary text, so
// the result is %Clipwright.
TEST_F(LanguageTest, LookupFallsBackToTheDefaultAndPutsInTheProductName)
{
    const struct
    {
        const char *key, *defaultText; // null default: none given
        const char *withoutTable, *withTable;
    } rows[] = {
        {"spl_hello", "Hi %1", "Hi Clipwright", "Hallo Clipwright, Clipwright, Clipwright"},
        {"SPL_HELLO", nullptr, "", "Hallo Clipwright, Clipwright, Clipwright"},
        {"spl_missing", "%3/%2/%1 %4 %%1", "Clipwright/Clipwright/Clipwright %4 %Clipwright",
         "Clipwright/Clipwright/Clipwright %4 %Clipwright"},
        {"spl_missing", nullptr, "", ""},
        {"spl_missing", "", "", ""},
    };
    // The pass without a table has to come first, because the loaded file stays in force for the
    // rest of the test.
    for (bool withTable : {false, true}) {
        if (withTable) {
            ASSERT_TRUE(m_language->LoadLanguageFile(languagePath("deu.xml")));
        }
        for (const auto &row : rows) {
            SCOPED_TRACE(std::string(row.key) + (withTable ? " with table" : " without table"));
            const QString key = QString::fromUtf8(row.key);
            // A null text stands for no default and differs from an empty one, yet both lead to an
            // empty result for a missing key.
            const QString def = row.defaultText ? QString::fromUtf8(row.defaultText) : QString();
            const QString expected = QString::fromUtf8(withTable ? row.withTable : row.withoutTable);
            EXPECT_EQ(m_language->GetLocalizedString(key, def), expected);
            EXPECT_EQ(GetLocalizedString(key, def), expected);
        }
    }
    // With no language object installed the free function still fills in the product name, here in
    // the default text.
    SetApplicationLanguage(nullptr);
    EXPECT_EQ(GetLocalizedString(QStringLiteral("spl_hello"), QStringLiteral("Hi %1")), u"Hi Clipwright");
}

TEST_F(LanguageTest, StartUpChoiceKeepsOnlyTheFileNameAndFallsBackToEnglish)
{
    const struct
    {
        const char *name;
        // Of a stored path only the last part counts, with slash and backslash both taken as
        // separators: ..\..\rus.xml becomes rus.xml in the language folder. A path ending in a
        // slash leaves no name and leads to eng.xml. An empty user choice gives way to the
        // machine's.
        const char *userChoice, *machineChoice; // null: not stored
        const char *file;
        const char *languageName;
    } rows[] = {
        {"nothing stored", nullptr, nullptr, "eng.xml", "ENGLISH"},
        {"stored file", "deu.xml", nullptr, "deu.xml", "DEUTSCH"},
        {"full path elsewhere", "/usr/share/other/deu.xml", nullptr, "deu.xml", "DEUTSCH"},
        {"path written on Windows", "C:\\Program Files\\Clipwright\\Lang_Clipwright\\rus.xml", nullptr, "rus.xml",
         "RUSSIAN"},
        {"climbing out of the folder", "..\\..\\rus.xml", nullptr, "rus.xml", "RUSSIAN"},
        {"missing file", "missing.xml", nullptr, "eng.xml", "ENGLISH"},
        {"not a language file", "broken.xml", nullptr, "eng.xml", "ENGLISH"},
        {"folder only", "/some/folder/", nullptr, "eng.xml", "ENGLISH"},
        {"machine fallback", "", "rus.xml", "rus.xml", "RUSSIAN"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Without a machine choice the hive holds its header line alone, so the value is truly
        // absent and not merely empty.
        writeFile(m_machine, QByteArray("Windows Registry Editor Version 5.00\n\n") +
                                 (row.machineChoice ? QByteArray("[HKEY_LOCAL_MACHINE\\Software\\Clipwright\\View]\n"
                                                                 "\"LNG\"=\"") +
                                                          row.machineChoice + "\"\n"
                                                    : QByteArray()));
        // Drops the choice stored for the previous row. The hives are then set again before
        // SetString writes the new choice, so that no row sees an older one.
        QFile::remove(m_user);
        platform::registry::setHiveFiles(m_user, m_machine);
        if (row.userChoice) {
            ASSERT_TRUE(m_store.SetString(kStoredChoice, QString::fromUtf8(row.userChoice)));
        }
        // A new object for each row starts with no language loaded; the fixture's own object would
        // carry the last row's table along.
        InterfaceLanguage language(m_program);
        language.ChooseInterfaceLanguage();
        EXPECT_EQ(language.GetLanguageFilePath(), languagePath(row.file));
        // The name in force is given in upper case, unlike the list of languages, which keeps the
        // spelling of the file.
        EXPECT_EQ(language.GetInterfaceLanguageName(), QString::fromUtf8(row.languageName));
        EXPECT_TRUE(language.IsLanguageLoaded());
    }
}

TEST_F(LanguageTest, ListsReadableLanguageFilesByName)
{
    m_language->ChooseInterfaceLanguage();
    QStringList entries;
    for (const LanguageFileEntry &entry : m_language->GetLanguageList())
        entries << entry.languageName + u'=' + QFileInfo(entry.filePath).fileName();
    // The order follows the language names. The broken file, the one with another root id and the
    // text file are absent.
    EXPECT_EQ(entries.join(u','), QStringLiteral("Deutsch=deu.xml,English=eng.xml,Russian=rus.xml"));
    EXPECT_EQ(m_language->GetLanguageList()[0].filePath, languagePath("deu.xml"));

    // The file not offered is refused when named all the same; the language in force stays.
    const QString inForce = m_language->GetLanguageFilePath();
    EXPECT_FALSE(m_language->LoadLanguageFile(languagePath("otherroot.xml")));
    EXPECT_EQ(m_language->GetLanguageFilePath(), inForce);
}

TEST_F(LanguageTest, WithoutLanguageFilesEveryTextIsItsDefault)
{
    // The folder goes after SetUp has filled it, so even the stored deu.xml and the English
    // fallback cannot be read.
    QDir(m_languages).removeRecursively();
    ASSERT_TRUE(m_store.SetString(kStoredChoice, QStringLiteral("deu.xml")));
    m_language->ChooseInterfaceLanguage();
    EXPECT_TRUE(m_language->GetLanguageList().isEmpty());
    EXPECT_EQ(m_language->GetLanguageTable(), nullptr);
    EXPECT_FALSE(m_language->IsLanguageLoaded());
    // The path still names the English file although nothing was loaded, so it does not prove that
    // a table exists; IsLanguageLoaded does.
    EXPECT_EQ(m_language->GetLanguageFilePath(), languagePath("eng.xml"));
    EXPECT_TRUE(m_language->GetInterfaceLanguageName().isEmpty());
    EXPECT_EQ(GetLocalizedString(QStringLiteral("spl_hello"), QStringLiteral("Hello")), u"Hello");
    EXPECT_EQ(QUrl(GetPreviewFaqUrl()).toLocalFile(), m_program + QStringLiteral("/help/preview_faq.html"));
}

TEST_F(LanguageTest, RunTimeSwitchHandsTheTableInForceToTheWindows)
{
    m_language->ChooseInterfaceLanguage();
    std::vector<std::shared_ptr<const CLanguageTable>> handed;
    // The handler holds a reference to the local list, so no switch may happen once the test body
    // has ended.
    m_language->SetLanguageChangedHandler([&](const std::shared_ptr<const CLanguageTable> &table) {
        handed.push_back(table);
        // The windows re-read their texts from inside the notification.
        EXPECT_EQ(table, m_language->GetLanguageTable());
    });

    // A bare file name is completed to a path in the language folder, while an absolute path,
    // checked further down, comes back unchanged.
    m_language->ChangeLanguage(GetLanguageFileFullPath(QStringLiteral("deu.xml")));
    ASSERT_EQ(handed.size(), 1u);
    ASSERT_NE(handed[0], nullptr);
    EXPECT_EQ(handed[0]->Lookup(QStringLiteral("spl_video_files")), u"Videodateien");
    EXPECT_EQ(m_language->GetLanguageFilePath(), languagePath("deu.xml"));
    EXPECT_EQ(m_language->GetInterfaceLanguageName(), u"DEUTSCH");

    // A failed switch keeps the language in force and still tells the windows.
    m_language->ChangeLanguage(languagePath("broken.xml"));
    ASSERT_EQ(handed.size(), 2u);
    // Shared pointers compare by address, so this asks for the very same table and not for a
    // reloaded copy with equal texts.
    EXPECT_EQ(handed[1], handed[0]);
    EXPECT_EQ(m_language->GetLanguageFilePath(), languagePath("deu.xml"));

    EXPECT_EQ(GetLanguageFileFullPath(QStringLiteral("/abs/x.xml")), u"/abs/x.xml");
    // Freeing the table sends lookups back to their defaults. The tables in the local list stay
    // alive through their shared pointers.
    m_language->FreeLanguageTable();
    EXPECT_EQ(GetLocalizedString(QStringLiteral("spl_video_files"), QStringLiteral("Video Files")), u"Video Files");
}

TEST_F(LanguageTest, LookupsOnAnotherThreadSurviveSwitches)
{
    // A table has to be in force before the reader starts, otherwise its first lookups could
    // return the default x and count as unexpected.
    ASSERT_TRUE(m_language->LoadLanguageFile(languagePath("deu.xml")));
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    std::thread reader([&] {
        while (!done.load()) {
            const QString text = GetLocalizedString(QStringLiteral("spl_hello"), QStringLiteral("x"));
            // Both whole texts are right, since a switch may fall before or after the lookup. The
            // default x would mean that a lookup found no table between two languages.
            if (text != u"Привет" && text != u"Hallo Clipwright, Clipwright, Clipwright")
                ++unexpected;
        }
    });
    // Even rounds load Russian and odd ones German, so each of the 200 calls really changes the
    // language.
    for (int i = 0; i < 200; ++i)
        m_language->ChangeLanguage(languagePath(i % 2 ? "deu.xml" : "rus.xml"));
    // The flag must be set before the join, because the reader loops until it sees it. The count
    // is checked once the thread has ended.
    done = true;
    reader.join();
    EXPECT_EQ(unexpected.load(), 0);
}

// For each known name the first occurrence decides, in any case of letters, and it is replaced
// only where it starts a part. So VIDEO FILES is translated and the later Video Files is not,
// while My Video Files prevents the translation of the Video Files after it.
TEST_F(LanguageTest, FilterStringsLocaliseNamesThatStartAPart)
{
    const char *const rows[][2] = {
        {"Video Files (*.mp4)|*.mp4|All files (*.*)|*.*||", "Videodateien (*.mp4)|*.mp4|Alle Dateien (*.*)|*.*||"},
        {"VIDEO FILES|*.avi|Video Files|*.mp4|", "Videodateien|*.avi|Video Files|*.mp4|"},
        {"My Video Files (*.mp4)|*.mp4|Video Files|*.avi|", "My Video Files (*.mp4)|*.mp4|Video Files|*.avi|"},
        // "All Media Files" stays English (no text), and its "Media Files" blocks the shorter name.
        {"All Media Files|*.*|Media files|*.mp4|", "All Media Files|*.*|Media files|*.mp4|"},
        {"Media files|*.mp4|", "Mediendateien|*.mp4|"},
    };
    ASSERT_TRUE(m_language->LoadLanguageFile(languagePath("deu.xml")));
    for (const auto &row : rows) {
        SCOPED_TRACE(row[0]);
        QString filter = QString::fromUtf8(row[0]);
        LocalizeFilterString(filter);
        EXPECT_EQ(filter, QString::fromUtf8(row[1]));
    }
    // Without a table the filter string has to come back unchanged.
    m_language->FreeLanguageTable();
    QString filter = QString::fromUtf8(rows[0][0]);
    LocalizeFilterString(filter);
    EXPECT_EQ(filter, QString::fromUtf8(rows[0][0]));
}

TEST_F(LanguageTest, PreviewHelpPageFollowsTheInterfaceLanguage)
{
    // The shipped pages, as they lie beside the program.
    const QString shipped = clipwright::test::TestEnv::sourceDir() + QStringLiteral("/resources/help");
    ASSERT_TRUE(QDir().mkpath(m_program + QStringLiteral("/help")));
    for (const QString &name : QDir(shipped).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped + u'/' + name, m_program + QStringLiteral("/help/") + name));
    // Removes the Japanese page from the copy alone, so that the Japanese row shows the fallback
    // to the page without a suffix.
    QFile::remove(m_program + QStringLiteral("/help/preview_faq_ja.html"));

    const struct
    {
        // The language word may stand inside a longer name, as in Swiss German (Deutsch). The
        // Cyrillic name matches in capitals only, because its small letters are not converted
        // before the comparison.
        const char *language; // null: no language attribute
        const char *page;
    } rows[] = {
        {"Russian", "preview_faq_ru.html"},
        {"РУССКИЙ", "preview_faq_ru.html"},
        {"Русский", "preview_faq.html"}, // only a to z are upper-cased
        {"Swiss German (Deutsch)", "preview_faq_de.html"},
        {"deutsch", "preview_faq_de.html"},
        {"Chinese", "preview_faq_zh.html"},
        {"Italian", "preview_faq_it.html"},
        {"Spanish", "preview_faq_es.html"},
        {"Japanese", "preview_faq.html"}, // its page is missing here
        {"French", "preview_faq.html"},
        {nullptr, "preview_faq.html"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.language ? row.language : "(none)");
        // The same file is rewritten for each row, so every load has to read it again even though
        // the path does not change.
        writeLanguage("x.xml", languageFile(row.language, ""));
        ASSERT_TRUE(m_language->LoadLanguageFile(languagePath("x.xml")));
        const QString page = QUrl(GetPreviewFaqUrl()).toLocalFile();
        EXPECT_EQ(page, m_program + QStringLiteral("/help/") + QString::fromUtf8(row.page));
        EXPECT_TRUE(QFileInfo::exists(page));
    }
    EXPECT_TRUE(GetCantRenderHelpUrl().isEmpty());
    const QString policy = QUrl(GetUpgradePolicyUrl(QStringLiteral("Link_UpgradePolicy"))).toLocalFile();
    EXPECT_EQ(policy, m_program + QStringLiteral("/help/upgrade_policy.html"));
    EXPECT_TRUE(QFileInfo::exists(policy));
    // Looks in the source tree and not in the copy, so the Japanese page has to be there although
    // it was removed beside the program.
    for (const char *suffix : {"", "_ru", "_de", "_zh", "_ja", "_it", "_es"})
        EXPECT_TRUE(QFileInfo::exists(shipped + QStringLiteral("/preview_faq%1.html").arg(QLatin1String(suffix))))
            << suffix;
}

// Codes match exactly, in lower case and with three letters, so ENG and en find nothing. Languages
// with two codes are found by either one, and chi/zho by both joined with a slash. Where a code
// has several names one is fixed: spa gives Castilian, not Spanish.
TEST(Iso639, LanguageNamesByCode)
{
    const char *const rows[][2] = {
        {"eng", "English"},
        {"chi", "Chinese"},
        {"zho", "Chinese"},
        {"chi/zho", "Chinese"},
        {"cze", "Czech"},
        {"ces", "Czech"},
        {"dut", "Dutch"},
        {"gre", "Greek, Modern (1453-)"},
        {"rum", "Moldavian"},
        {"fre", "French"},
        {"fra", "French"},
        {"ger", "German"},
        {"deu", "German"},
        {"spa", "Castilian"},
        {"qaa-qtz", "Reserved for local use"},
        {"ENG", ""},
        {"en", ""},
        {"xyz", ""},
        {"", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(FindIso639Language(QString::fromUtf8(row[0])), QString::fromUtf8(row[1]));
        EXPECT_EQ(LanguageNameFromCode(QString::fromUtf8(row[0])), QString::fromUtf8(row[1]));
    }
    const auto table = Iso639Languages();
    // The exact count makes a lost or doubled table row show up; a deliberate change of the table
    // needs a new number here.
    EXPECT_EQ(table.size(), 566u);
    for (std::size_t i = 1; i < table.size(); ++i) {
        // Neighbours must be in order by name without regard to case. Equal names may stand side
        // by side, so the check is not for a strict order.
        EXPECT_LE(QString::fromUtf8(table[i - 1].name).compare(QString::fromUtf8(table[i].name), Qt::CaseInsensitive),
                  0)
            << table[i].name;
    }
}

// Every key the program asks for has its English text in the shipped eng.xml, and the texts that
// the code also holds as defaults agree with it.
TEST_F(LanguageTest, ShippedEnglishFileHoldsEveryKeyTheCodeUses)
{
    const QString source = clipwright::test::TestEnv::sourceDir();
    // A table of its own gives the bare texts from the file, without the placeholders being filled
    // or a default taking over.
    CLanguageTable english;
    ASSERT_TRUE(english.Load(source + QStringLiteral("/resources/Lang_Clipwright/eng.xml")))
        << english.GetLastError().toStdString();
    QString name;
    ASSERT_TRUE(ReadLanguageName(source + QStringLiteral("/resources/Lang_Clipwright/eng.xml"), &name));
    EXPECT_EQ(name, u"English");

    // Finds complete string literals such as "spl_hello" and captures the key without its quotes.
    // The raw string needs the delimiter re, because the pattern itself contains a bracket
    // followed by a quote, which would end a plain one.
    const QRegularExpression literal(QStringLiteral(R"re("(spl_[A-Za-z0-9_]+)")re"));
    QStringList missing;
    int used = 0;
    QDirIterator files(source + QStringLiteral("/src"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = literal.globalMatch(text); match.hasNext();) {
            const QString key = match.next().captured(1);
            ++used;
            // A key with an empty text counts as missing too. A key used in several places is
            // listed once per use, with the file's name.
            if (english.Lookup(key).isEmpty())
                missing << key + QStringLiteral(" (") + QFileInfo(file.fileName()).fileName() + u')';
        }
    }
    // Guards against a scan that finds no sources or no keys and would then pass with nothing
    // checked.
    EXPECT_GT(used, 0);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();

    // The English filter names come back unchanged through eng.xml.
    const QString filter = QStringLiteral(
        "All files|a|All Media Files|a|Media files|a|Video Files|a|Audio Files|a|Windows Media Files|a|AVI Files|a|"
        "ASF Files|a|MP4 Files|a|Matroska Files|a|WebM Files|a|FLV Files|a|WM/ASF Files|a|"
        "Windows Media Audio Files|a|Wave Audio Files|a|MPEG Audio Files|a|Batch List files|a|Join List files|a|"
        "MPEG-1 Files|a|MPEG-1 Elementary Video Files|a|MPEG-2 Files|a|MPEG-2 Index files|a|"
        "MPEG-2 Program Stream Files|a|MPEG-2 Transport Stream Files|a|MPEG-2 Elementary Video Files|a|"
        "AVCHD files|a|Clipwright Project Files|a|Project files|a|Task List Files|a|CUE Files|a|Log file|a|"
        "Waveform Audio|a|MPEG Audio|a|Windows Media Audio|a|");
    // LocalizeFilterString works through the installed language object, so the file has to be
    // loaded there as well; the table above served the key check alone.
    ASSERT_TRUE(m_language->LoadLanguageFile(source + QStringLiteral("/resources/Lang_Clipwright/eng.xml")));
    // The function changes its argument, so it gets a copy. The final comparison is exact: a name
    // replaced by a text that differs only in its capitals fails.
    QString localised = filter;
    LocalizeFilterString(localised);
    EXPECT_EQ(localised, filter);
}

} // namespace
