/*
 * Checks CSettingsStore on its two back ends: registry hive files, chosen by opening with an empty
 * path, and an XML preferences file, chosen by passing its path. A value is addressed by one text
 * of root, key and name, which SplitSettingsPath takes apart and ParseRegistryRoot partly
 * interprets. Tests that should hold for both back ends are parameterized and run twice; the
 * others target one back end, a second process or the replaceable global store. A store must be
 * opened before use, and SetCloseAfterAccess decides whether it holds on to its data between
 * calls.
 */
#include "core/CSettingsStore.h"

#include "SettingsTestSupport.h"

#include <QProcess>

using settings_test::HiveFixture;
using settings_test::readFile;
using settings_test::writeFile;

namespace {

// Ends in a backslash so that a test only has to append the value's name.
const QString kView = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\");

enum class Mode { Registry, Xml };

// A store on the registry or on a preferences file.
class StoreTest : public HiveFixture, public ::testing::WithParamInterface<Mode>
{
protected:
    // The preferences file is written in both modes, but only the XML mode opens it; the registry
    // mode passes an empty path.
    void SetUp() override
    {
        HiveFixture::SetUp();
        m_prefs = path("config.xml");
        writeFile(m_prefs, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><preferences/>");
        ASSERT_TRUE(m_store.Open(GetParam() == Mode::Xml ? m_prefs : QString()));
    }

    QString m_prefs;
    CSettingsStore m_store;
};

// Returns n letters a, not blanks; used to build path parts of an exact length.
QString spaces(int n)
{
    return QString(n, u'a');
}

} // namespace

TEST(SettingsPath, Grammar)
{
    // The first backslash ends the root and the last one starts the name; what lies between is the
    // key, with its leading backslash. With a single backslash the key is empty, and with a final
    // one the name is. Each part may have at most 259 characters. For the key that includes the
    // backslash, so 258 letters pass and 259 fail.
    const struct
    {
        QString path;
        bool ok;
        QString root, key, name;
    } rows[] = {
        {QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\LNG"), true,
         QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("\\Software\\Clipwright\\View"), QStringLiteral("LNG")},
        {QStringLiteral("HKCU\\Name"), true, QStringLiteral("HKCU"), QString(), QStringLiteral("Name")},
        {QStringLiteral("HKCU\\Key\\"), true, QStringLiteral("HKCU"), QStringLiteral("\\Key"), QString()},
        {QStringLiteral("NoBackslash"), false, {}, {}, {}},
        {spaces(259) + QStringLiteral("\\k\\n"), true, spaces(259), QStringLiteral("\\k"), QStringLiteral("n")},
        {spaces(260) + QStringLiteral("\\k\\n"), false, {}, {}, {}},
        {QStringLiteral("HKCU\\") + spaces(258) + QStringLiteral("\\n"), true, QStringLiteral("HKCU"),
         u'\\' + spaces(258), QStringLiteral("n")},
        {QStringLiteral("HKCU\\") + spaces(259) + QStringLiteral("\\n"), false, {}, {}, {}},
        {QStringLiteral("HKCU\\k\\") + spaces(259), true, QStringLiteral("HKCU"), QStringLiteral("\\k"), spaces(259)},
        {QStringLiteral("HKCU\\k\\") + spaces(260), false, {}, {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.left(40).toStdString());
        // The preset text shows that a refused path does not write to root.
        QString root = QStringLiteral("untouched"), key, name;
        ASSERT_EQ(SplitSettingsPath(row.path, &root, &key, &name), row.ok);
        if (row.ok) {
            EXPECT_EQ(root, row.root);
            EXPECT_EQ(key, row.key);
            EXPECT_EQ(name, row.name);
        } else {
            EXPECT_EQ(root, u"untouched");
        }
    }
    // Short and long root names are both accepted, but only in upper case, unlike the key and
    // value names behind them.
    platform::registry::HKEY root;
    for (const char *good : {"HKLM", "HKEY_LOCAL_MACHINE", "HKCU", "HKEY_CURRENT_USER", "HKCR", "HKEY_CLASSES_ROOT"})
        EXPECT_TRUE(ParseRegistryRoot(QLatin1String(good), &root)) << good;
    for (const char *bad : {"hkcu", "HKEY_current_user", "HKU", ""})
        EXPECT_FALSE(ParseRegistryRoot(QLatin1String(bad), &root)) << bad;
}

TEST_F(HiveFixture, StoreFailsUntilOpenedAndRefusesLowerCaseRoots)
{
    CSettingsStore store;
    std::uint32_t v = 9;
    EXPECT_FALSE(store.SetDWORD(kView + QStringLiteral("X"), 1));
    EXPECT_FALSE(store.GetDWORD(kView + QStringLiteral("X"), &v));
    // A store that was never opened must not create the user hive as a side effect.
    EXPECT_FALSE(QFile::exists(m_user));

    ASSERT_TRUE(store.Open(QString())); // empty text: the registry
    ASSERT_TRUE(store.SetDWORD(QStringLiteral("HKCU\\Direct"), 4));
    EXPECT_FALSE(store.SetDWORD(QStringLiteral("hkcu\\Software\\X"), 1));
    EXPECT_FALSE(store.GetDWORD(QStringLiteral("hkcu\\Direct"), &v));
    // Written through HKCU and read through the long name: in registry mode both spellings reach
    // the same value.
    ASSERT_TRUE(store.GetDWORD(QStringLiteral("HKEY_CURRENT_USER\\DIRECT"), &v)); // names ignore case
    EXPECT_EQ(v, 4u);
    EXPECT_FALSE(store.SetDWORD(QStringLiteral("HKLM\\Software\\Clipwright\\X"), 1)); // machine hive is read-only
    char16_t version[16];
    // The capacity is counted in char16_t units, not in bytes.
    std::uint32_t count = 16;
    ASSERT_TRUE(store.GetString(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Clipwright\\Version"), version, &count));
    EXPECT_EQ(QString::fromUtf16(version), u"1.0.0");
}

TEST_P(StoreTest, SentinelsAndCapacities)
{
    std::uint32_t v = 5;
    // Storing 0xFFFFFFFF succeeds, but reading treats it as no value and leaves v at 5. The
    // neighbour 0xFFFFFFFE is an ordinary value.
    ASSERT_TRUE(m_store.SetDWORD(kView + QStringLiteral("All"), 0xFFFFFFFFu));
    EXPECT_FALSE(m_store.GetDWORD(kView + QStringLiteral("All"), &v));
    EXPECT_EQ(v, 5u);
    ASSERT_TRUE(m_store.SetDWORD(kView + QStringLiteral("Neg"), 0xFFFFFFFEu));
    ASSERT_TRUE(m_store.GetDWORD(kView + QStringLiteral("Neg"), &v));
    EXPECT_EQ(v, 0xFFFFFFFEu);

    char16_t buffer[8] = {u'x', u'x', u'x', u'x', u'x', u'x', u'x', u'x'};
    std::uint32_t count = 8;
    // Strings have a reserved value too: this text can be stored, but reading it fails as if it
    // were absent.
    ASSERT_TRUE(m_store.SetString(kView + QStringLiteral("Magic"), QStringLiteral("#?#?")));
    EXPECT_FALSE(m_store.GetString(kView + QStringLiteral("Magic"), buffer, &count));

    ASSERT_TRUE(m_store.SetString(kView + QStringLiteral("LNG"), QStringLiteral("eng.xml")));
    // A null buffer with a count of 0 asks only for the size needed.
    count = 0;
    ASSERT_TRUE(m_store.GetString(kView + QStringLiteral("LNG"), nullptr, &count));
    // The registry stores no terminator (7 + 1); the XML size counts one more unit (7 + 2).
    EXPECT_EQ(count, GetParam() == Mode::Registry ? 8u : 9u);
    // The 7 characters would fit, but not their terminator, so the read fails and the buffer keeps
    // its old content.
    count = 7;
    EXPECT_FALSE(m_store.GetString(kView + QStringLiteral("LNG"), buffer, &count));
    EXPECT_EQ(buffer[0], u'x');
    // Eight units are enough on both back ends, even though the XML size query asks for nine.
    count = 8;
    ASSERT_TRUE(m_store.GetString(kView + QStringLiteral("LNG"), buffer, &count));
    EXPECT_EQ(QString::fromUtf16(buffer), u"eng.xml");
    EXPECT_EQ(count, 8u);

    const unsigned char pos[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(m_store.SetBinary(kView + QStringLiteral("Pos"), pos, 8));
    unsigned char back[8] = {};
    // For binary values the count is in bytes.
    count = 8;
    ASSERT_TRUE(m_store.GetBinary(kView + QStringLiteral("Pos"), back, &count));
    EXPECT_EQ(std::memcmp(back, pos, 8), 0);
    EXPECT_FALSE(m_store.GetDWORD(kView + QStringLiteral("Missing"), &v));
}

TEST_P(StoreTest, TypeMismatches)
{
    // Four bytes, as long as a DWORD, so the refusal below rests on the type and not on the
    // length. The length is passed explicitly because the data contains zero bytes.
    ASSERT_TRUE(m_store.SetBinary(kView + QStringLiteral("Bin"), "\x01\x00\x00\x00", 4));
    ASSERT_TRUE(m_store.SetDWORD(kView + QStringLiteral("Num"), 42));
    std::uint32_t v = 0;
    // A binary value is never a DWORD.
    EXPECT_FALSE(m_store.GetDWORD(kView + QStringLiteral("Bin"), &v));
    char16_t text[8] = {};
    std::uint32_t count = 8;
    // The registry checks the type; the XML file hands out any value's text.
    const bool asText = m_store.GetString(kView + QStringLiteral("Num"), text, &count);
    EXPECT_EQ(asText, GetParam() == Mode::Xml);
    if (asText) {
        EXPECT_EQ(QString::fromUtf16(text), u"42");
    }
}

TEST_P(StoreTest, ValuesPersistAcrossStores)
{
    ASSERT_TRUE(m_store.SetDWORD(kView + QStringLiteral("Kept"), 17));
    // While this is 0 the store may keep its data open between calls. Setting it back to 1 before
    // the second store opens releases it, so that the value is there to be read.
    m_store.SetCloseAfterAccess(0);
    ASSERT_TRUE(m_store.SetString(kView + QStringLiteral("Batch"), QStringLiteral("x")));
    m_store.SetCloseAfterAccess(1);
    CSettingsStore other;
    ASSERT_TRUE(other.Open(GetParam() == Mode::Xml ? m_prefs : QString()));
    std::uint32_t v = 0;
    ASSERT_TRUE(other.GetDWORD(kView + QStringLiteral("Kept"), &v));
    EXPECT_EQ(v, 17u);
    // Only existence matters here, so the size query is enough.
    std::uint32_t count = 0;
    EXPECT_TRUE(other.GetString(kView + QStringLiteral("Batch"), nullptr, &count));
}

// Without this the StoreTest cases would not run. The function gives each run a readable suffix in
// place of a number.
INSTANTIATE_TEST_SUITE_P(BothBackEnds, StoreTest, ::testing::Values(Mode::Registry, Mode::Xml),
                         [](const auto &info) { return info.param == Mode::Registry ? "Registry" : "Xml"; });

TEST_F(HiveFixture, XmlModeKeepsTheRootTextAsWrittenAndSeesFileChangesAfterRelease)
{
    const QString prefs = path("p.xml");
    writeFile(prefs, "<preferences/>");
    CSettingsStore store;
    ASSERT_TRUE(store.Open(prefs));
    ASSERT_TRUE(store.SetDWORD(QStringLiteral("HKCU\\S\\V"), 1));
    std::uint32_t v = 0;
    // In XML mode the root is plain text in the file, so the short and long spellings name two
    // different values, unlike in the registry.
    EXPECT_FALSE(store.GetDWORD(QStringLiteral("HKEY_CURRENT_USER\\S\\V"), &v));

    store.SetCloseAfterAccess(0);
    // This read loads the file and, with closing turned off, keeps the loaded copy for the reads
    // that follow.
    ASSERT_TRUE(store.GetDWORD(QStringLiteral("HKCU\\S\\V"), &v));
    {
        CSettingsStore other;
        ASSERT_TRUE(other.Open(prefs));
        ASSERT_TRUE(other.SetDWORD(QStringLiteral("HKCU\\S\\V"), 2));
    }
    ASSERT_TRUE(store.GetDWORD(QStringLiteral("HKCU\\S\\V"), &v));
    EXPECT_EQ(v, 1u); // the loaded copy stays until released
    store.SetCloseAfterAccess(1);
    ASSERT_TRUE(store.GetDWORD(QStringLiteral("HKCU\\S\\V"), &v));
    EXPECT_EQ(v, 2u);
}

TEST_F(HiveFixture, MalformedPreferencesFileSurvivesTheStore)
{
    const QString prefs = path("broken.xml");
    // The closing tag of preferences is missing, so the file cannot be parsed although the value
    // itself looks complete.
    const QByteArray broken = "<preferences><RegistrySettings><HKCU><S><V>7</V></S></HKCU>";
    writeFile(prefs, broken);
    {
        CSettingsStore store;
        // Opening succeeds even on a malformed file; the error shows only when a value is read or
        // written.
        ASSERT_TRUE(store.Open(prefs));
        std::uint32_t v = 0;
        EXPECT_FALSE(store.GetDWORD(QStringLiteral("HKCU\\S\\V"), &v));
        store.SetCloseAfterAccess(0);
        EXPECT_FALSE(store.SetDWORD(QStringLiteral("HKCU\\S\\V"), 1));
        ASSERT_TRUE(store.Open(prefs)); // closes the writer that holds the template
        store.SetCloseAfterAccess(0);
        EXPECT_FALSE(store.SetDWORD(QStringLiteral("HKCU\\S\\W"), 1));
    }
    // Compared after the inner block ends, so that anything the store might write while being
    // reopened or destroyed is covered as well.
    EXPECT_EQ(readFile(prefs), broken);
}

TEST_F(HiveFixture, SecondProcessSeesWritesBothWays)
{
    CSettingsStore store;
    ASSERT_TRUE(store.Open());
    ASSERT_TRUE(store.SetDWORD(kView + QStringLiteral("FromTest"), 11));

    QProcess peer;
    // The peer program gets both hive files, a command and a path. The lower-case name must find
    // the value stored as FromTest, so the other process ignores case too.
    peer.start(QStringLiteral(CLIPWRIGHT_SETTINGS_PEER),
               {m_user, m_machine, QStringLiteral("get"), kView + QStringLiteral("fromtest")});
    ASSERT_TRUE(peer.waitForFinished(30000));
    EXPECT_EQ(peer.exitCode(), 0);
    EXPECT_EQ(peer.readAllStandardOutput().trimmed(), QByteArray("11"));

    peer.start(QStringLiteral(CLIPWRIGHT_SETTINGS_PEER),
               {m_user, m_machine, QStringLiteral("set"), kView + QStringLiteral("FromPeer"), QStringLiteral("22")});
    ASSERT_TRUE(peer.waitForFinished(30000));
    ASSERT_EQ(peer.exitCode(), 0);
    std::uint32_t v = 0;
    // The store was opened before the peer wrote, so it has to pick up the change without being
    // opened again.
    ASSERT_TRUE(store.GetDWORD(kView + QStringLiteral("FromPeer"), &v));
    EXPECT_EQ(v, 22u);
    EXPECT_TRUE(store.GetDWORD(kView + QStringLiteral("FromTest"), &v)); // our own value kept
}

TEST(GlobalSettingsStore, CanBeReplacedForATest)
{
    CSettingsStore &builtIn = globalSettingsStore();
    CSettingsStore mine;
    // Each replacement returns the store that was active before, which lets a test put it back.
    // Null selects the built-in store again, and that must happen before mine is destroyed.
    EXPECT_EQ(replaceGlobalSettingsStore(&mine), &builtIn);
    EXPECT_EQ(&globalSettingsStore(), &mine);
    EXPECT_EQ(replaceGlobalSettingsStore(nullptr), &mine);
    EXPECT_EQ(&globalSettingsStore(), &builtIn);
}
