/*
 * Imports a saved settings file and checks both places its contents go to. Registry values pass by
 * type into the global settings store, one hive per ImportRegistryHive call, while
 * ImportPreferencesFiles copies option sections into config.xml or the batch manager's file. The
 * tests also cover broken input, broken targets and the lookup of the installed version. The
 * fixture gives each test an opened store, a fresh input file and no target files.
 */
#include "core/CSettingsStore.h"
#include "core/CXmlConfigFile.h"
#include "core/SettingsFilePath.h"
#include "core/SettingsImport.h"
#include "core/VersionTexts.h"

#include "SettingsTestSupport.h"

#include "common/Text.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using settings_test::readFile;
using settings_test::writeFile;

using clipwright::test::q;

// Holds one value for each type the import has to tell apart, a negative number among them, plus a
// machine version and two option sections that both belong in config.xml. The base64 text decodes
// to the five bytes 1 to 5.
const char kSettingsFile[] = R"(<?xml version="1.0"?>
<preferences version="1.0.0.0">
<RegistrySettings xmlns:dt="urn:schemas-microsoft-com:datatypes">
<HKEY_CURRENT_USER><Software><Clipwright>
<View>
<LNG dt:dt="string">deu.xml</LNG>
<Split_Mode dt:dt="i4">3</Split_Mode>
<Negative dt:dt="i4">-1</Negative>
<Window dt:dt="bin.base64">AQIDBAU=</Window>
<Ratio dt:dt="r8">1.5</Ratio>
<Big dt:dt="i8">5</Big>
</View>
</Clipwright></Software></HKEY_CURRENT_USER>
<HKEY_LOCAL_MACHINE><Software><Clipwright><Version dt:dt="string">9.9</Version></Clipwright></Software></HKEY_LOCAL_MACHINE>
</RegistrySettings>
<options type="OUTPUT_MASK"><mask value="%name%_cut"/></options>
<options type="ALL_HOTKEYS"><hotkey id="32771" key="F5"/><hotkey id="32772" key="F6"/></options>
</preferences>
)";

class SettingsImportTest : public settings_test::HiveFixture
{
protected:
    // The base fixture runs first, then the store is opened, since the imports and the helpers
    // below work on that global store.
    void SetUp() override
    {
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_settings = path("import.xml");
        writeFile(m_settings, kSettingsFile);
        m_config = GetSettingsFilePath(q("config.xml"));
        m_batch = GetSettingsFilePath(q("config_batchManager.xml"));
        // Both targets have fixed paths, so a file left by an earlier test would be merged into or
        // mistaken for a new result.
        QFile::remove(m_config);
        QFile::remove(m_batch);
    }

    // Success is returned apart from the number, so a test can tell a missing value from a stored
    // zero.
    static bool dword(const char *valuePath, std::uint32_t *value)
    {
        return globalSettingsStore().GetDWORD(q(valuePath), value);
    }

    // count carries the buffer's room of 64 units into the call. A failed read gives an empty
    // text, so missing and empty look alike here.
    static QString text(const char *valuePath)
    {
        char16_t buffer[64] = {};
        std::uint32_t count = 64;
        return globalSettingsStore().GetString(q(valuePath), buffer, &count) ? QString::fromUtf16(buffer) : QString();
    }

    QString m_settings, m_config, m_batch;
};

// Split_Mode with i4 and 3 arrives as a DWORD. The negative i4, the r8 and the i8 must not be
// readable as one.
TEST_F(SettingsImportTest, RegistryValuesByType)
{
    ImportRegistryHive(m_settings, q("HKEY_CURRENT_USER"));
    ImportRegistryHive(m_settings, q("HKEY_LOCAL_MACHINE"));

    EXPECT_EQ(text("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\LNG"), q("deu.xml"));
    std::uint32_t value = 0;
    // The underscore that stood for a blank stays.
    EXPECT_TRUE(dword("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\Split_Mode", &value));
    EXPECT_EQ(value, 3u);
    EXPECT_FALSE(dword("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\Negative", &value));
    EXPECT_FALSE(dword("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\Ratio", &value));
    EXPECT_FALSE(dword("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\Big", &value));

    // Only the decoded bytes are stored.
    unsigned char bytes[16] = {};
    // Goes in as the room of 16 bytes and comes back as the 5 that were stored.
    std::uint32_t count = sizeof(bytes);
    ASSERT_TRUE(
        globalSettingsStore().GetBinary(q("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\Window"), bytes, &count));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[4], 5);

    // The machine hive is read-only: its values are refused and the installed version stays.
    EXPECT_EQ(GetInstalledVersion(), q("1.0.0"));
}

// Each import is tried with a file whose elements are not closed and with one that does not exist.
// Neither may store a value or create a target file.
TEST_F(SettingsImportTest, MissingOrMalformedFileImportsNothing)
{
    writeFile(m_settings, "<preferences><RegistrySettings>");
    ImportRegistryHive(m_settings, q("HKEY_CURRENT_USER"));
    ImportPreferencesFiles(m_settings);
    ImportRegistryHive(path("missing.xml"), q("HKEY_CURRENT_USER"));
    ImportPreferencesFiles(path("missing.xml"));
    EXPECT_TRUE(text("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\LNG").isEmpty());
    EXPECT_FALSE(QFile::exists(m_config));
    EXPECT_FALSE(QFile::exists(m_batch));
}

// The target starts with one hotkey, F1, and the import brings F5 and F6. Two children afterwards
// mean the section was replaced; a merge would leave three.
TEST_F(SettingsImportTest, SectionsReplaceTheirTypeAndKeepTheRest)
{
    writeFile(m_config, "<?xml version=\"1.0\"?>\n<preferences version=\"1.0.0.0\">\n"
                        "<options type=\"ALL_HOTKEYS\"><hotkey id=\"1\" key=\"F1\"/></options>\n"
                        "<options type=\"VIEW\"><grid on=\"1\"/></options>\n"
                        "<RecentfileList><file name=\"/a.mp4\"/></RecentfileList>\n</preferences>\n");
    ImportPreferencesFiles(m_settings);

    CXmlConfigFile config;
    ASSERT_TRUE(config.Load(m_config, false));
    const auto hotkeys = config.FindNodeByAttribute(q("preferences/options"), q("type"), q("ALL_HOTKEYS"), false);
    ASSERT_TRUE(hotkeys);
    EXPECT_EQ(hotkeys.childCount(), 2);
    EXPECT_EQ(hotkeys.firstChild().attribute(q("key")).value_or(QString()), q("F5"));
    // This section was not in the target before and is added, while VIEW and the recent files,
    // which the import does not mention, remain.
    EXPECT_TRUE(config.FindNodeByAttribute(q("preferences/options"), q("type"), q("OUTPUT_MASK"), false));
    EXPECT_TRUE(config.FindNodeByAttribute(q("preferences/options"), q("type"), q("VIEW"), false));
    EXPECT_TRUE(config.SelectNode(q("preferences/RecentfileList/file"), false));
    // The old section must be gone and not merely stand beside the new one.
    EXPECT_EQ(config.document()->selectNodes(q("/preferences/options[@type='ALL_HOTKEYS']")).size(), 1);

    // The settings file has no batch-manager section: that file is not made.
    EXPECT_FALSE(QFile::exists(m_batch));
}

// The two sections go to different files, and each target is handled by itself: the unreadable
// config.xml keeps its bytes, yet the batch manager's file is still written.
TEST_F(SettingsImportTest, NewTargetHoldsOnlyTheSectionAndBrokenTargetIsKept)
{
    writeFile(m_settings, "<preferences><options type=\"ALL_HOTKEYS_BATCHMANAGER\"><hotkey id=\"7\"/></options>"
                          "<options type=\"ALL_HOTKEYS\"><hotkey id=\"8\"/></options></preferences>");
    const QByteArray broken = "<preferences><options type=\"ALL_HOTKEYS\">";
    writeFile(m_config, broken);
    ImportPreferencesFiles(m_settings);

    EXPECT_EQ(readFile(m_config), broken);
    CXmlConfigFile batch;
    ASSERT_TRUE(batch.Load(m_batch, false));
    const auto root = batch.document()->documentElement();
    EXPECT_EQ(root.nodeName(), q("preferences"));
    // One child shows that ALL_HOTKEYS was not copied into the batch manager's file as well.
    ASSERT_EQ(root.childCount(), 1);
    EXPECT_EQ(root.firstChild().attribute(q("type")).value_or(QString()), q("ALL_HOTKEYS_BATCHMANAGER"));
}

// An empty version and a missing one both read as "Unknown".
TEST_F(SettingsImportTest, InstalledVersion)
{
    const struct
    {
        const char *row, *version;
    } rows[] = {
        {"\"Version\"=\"1.2.3\"", "1.2.3"},
        {"\"Version\"=\"\"", "Unknown"},
        {"\"Other\"=\"1\"", "Unknown"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.row);
        writeFile(m_machine,
                  QByteArray("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Clipwright]\n") +
                      row.row + "\n");
        // The hive files are set again after each write, so that the lookup works on the row's new
        // contents.
        platform::registry::setHiveFiles(m_user, m_machine);
        EXPECT_EQ(GetInstalledVersion(), q(row.version));
    }
    // Three dots mean a version of four parts.
    EXPECT_EQ(GetFileVersionString().count(u'.'), 3);
}

} // namespace
