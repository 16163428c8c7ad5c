/*
 * Exercises the registry functions on top of two .reg files, a writable one for the current user
 * and a read-only one for the machine. The fixture gives each test its own directory and points
 * the registry at it with setHiveFiles, which has to happen before any key is opened. The tests
 * then work through handles and often read the files directly as well, to see that a change
 * reached the disk or that a refused one did not. The last test runs a second process on the same
 * files to check that concurrent writers keep each other's values.
 */
#include "platform/registry/Registry.h"

#include "common/TestEnv.h"
#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>

using namespace platform::registry;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so a test that must
// tell the two apart has to check for existence itself.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using clipwright::test::writeFile;

// Writes only the machine file. Neither user.reg nor its cfg directory exists when a test starts,
// so the first write has to create both, and a test can prove that nothing was written by the
// file's absence.
class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = clipwright::test::TestEnv::makeTempDir(QStringLiteral("reg"));
        m_user = m_dir + QStringLiteral("/cfg/user.reg");
        m_machine = m_dir + QStringLiteral("/machine.reg");
        writeFile(m_machine, "Windows Registry Editor Version 5.00\n\n"
                             "[HKEY_LOCAL_MACHINE\\Software\\Clipwright]\n\"Version\"=\"1.0.0\"\n\n"
                             "[HKEY_CLASSES_ROOT\\CLSID\\{1}\\Components]\n\n");
        setHiveFiles(m_user, m_machine);
    }

    // Opens or creates a key below the current user. A failure is recorded but does not stop the
    // test; the caller closes the handle.
    HKEY create(const QString &path)
    {
        HKEY key = kNullKey;
        EXPECT_EQ(createKey(HKEY_CURRENT_USER, path, &key), ERROR_SUCCESS) << qPrintable(path);
        return key;
    }

    // Returns the stored number, starting from 0. A failed query can therefore look like a stored
    // 0; pass rc where the difference matters. The value's type is not checked here.
    static std::uint32_t dword(HKEY key, const QString &name, LSTATUS *rc = nullptr)
    {
        std::uint32_t value = 0, size = sizeof value, type = 0;
        const LSTATUS r = queryValue(key, name, &type, &value, &size);
        if (rc)
            *rc = r;
        return value;
    }

    QString m_dir, m_user, m_machine;
};

} // namespace

TEST_F(RegistryTest, ValuesKeepTypeSizeAndNameCase)
{
    HKEY key = create(QStringLiteral("Software\\Clipwright\\View"));
    const QByteArray text = QStringLiteral(u"Ünï").toUtf8();
    const char16_t wide[] = u"Ünï"; // 3 UTF-16 units, 5 UTF-8 bytes
    const std::uint32_t d = 7;
    // Sizes are in bytes: three UTF-16 units make 6, and the array's terminator is left out.
    ASSERT_EQ(setValue(key, QStringLiteral("LNG"), REG_SZ, wide, 6), ERROR_SUCCESS);
    ASSERT_EQ(setValue(key, QStringLiteral("ShowMenu"), REG_DWORD, &d, 4), ERROR_SUCCESS);
    ASSERT_EQ(setValue(key, QString(), REG_BINARY, "\x01\x02", 2), ERROR_SUCCESS);

    // Names are found whatever their case; the first spelling is kept.
    HKEY again = kNullKey;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\clipwright\\view"), &again), ERROR_SUCCESS);
    std::uint32_t type = 0, size = 0;
    ASSERT_EQ(queryValue(again, QStringLiteral("lng"), &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u); // UTF-16 units, no terminator
    EXPECT_EQ(dword(again, QStringLiteral("SHOWMENU")), 7u);
    // Writing under another spelling must replace the existing value, not add one: the count below
    // stays at 3 and the name is still listed as ShowMenu.
    ASSERT_EQ(setValue(again, QStringLiteral("showmenu"), REG_DWORD, &d, 4), ERROR_SUCCESS);

    // A buffer one byte short gets ERROR_MORE_DATA and the size needed, and is not written.
    char buffer[8] = {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x'};
    // The size goes in as the room available and comes out as the room needed or used, so it has
    // to be set again before each call that passes a buffer.
    size = 5;
    EXPECT_EQ(queryValue(again, QStringLiteral("LNG"), &type, buffer, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(buffer[0], 'x');
    size = 6;
    ASSERT_EQ(queryValue(again, QStringLiteral("LNG"), &type, buffer, &size), ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(buffer, wide, 6), 0);
    EXPECT_EQ(queryValue(again, QStringLiteral("Missing"), &type, nullptr, &size), ERROR_FILE_NOT_FOUND);

    QString name;
    std::uint32_t count = 0;
    ASSERT_EQ(queryInfoKey(again, nullptr, &count), ERROR_SUCCESS);
    EXPECT_EQ(count, 3u);
    // Values are listed in the order they were first set: LNG, ShowMenu, then the default value.
    // Index 1 is therefore ShowMenu, and index 3 is past the end.
    ASSERT_EQ(enumValue(again, 1, &name, &type), ERROR_SUCCESS);
    EXPECT_EQ(name, u"ShowMenu");
    EXPECT_EQ(enumValue(again, 3, &name, &type), ERROR_NO_MORE_ITEMS);

    // Compares the whole file while both handles are still open, so a write must reach the disk
    // without waiting for closeKey. The string is stored as UTF-8 and the default value appears as
    // @.
    EXPECT_EQ(readFile(m_user), QByteArray("Windows Registry Editor Version 5.00\n\n"
                                           "[HKEY_CURRENT_USER\\Software\\Clipwright\\View]\n"
                                           "\"LNG\"=\"") +
                                    text + "\"\n\"ShowMenu\"=dword:00000007\n@=hex:01,02\n\n");
    closeKey(key);
    closeKey(again);
}

TEST_F(RegistryTest, KeysEnumerateDeleteAndInvalidate)
{
    HKEY top = create(QStringLiteral("Software\\T"));
    // Creating A\deep also makes the key A on the way. The creation order b, A, c differs from the
    // order expected below, so the listing has to be sorted.
    for (const char *sub : {"b", "A\\deep", "c"})
        closeKey(create(QStringLiteral("Software\\T\\") + QLatin1String(sub)));
    const char16_t *order[] = {u"A", u"b", u"c"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        QString name;
        ASSERT_EQ(enumKey(top, i, &name), ERROR_SUCCESS);
        EXPECT_EQ(name, QString::fromUtf16(order[i]));
    }
    QString name;
    EXPECT_EQ(enumKey(top, 3, &name), ERROR_NO_MORE_ITEMS);

    // Kept open while its key is deleted: the handle must then answer ERROR_KEY_DELETED instead of
    // reading stale data, and it is still closed at the end.
    HKEY deep = kNullKey;
    ASSERT_EQ(openKey(top, QStringLiteral("a\\DEEP"), &deep), ERROR_SUCCESS);
    EXPECT_EQ(deleteKey(top, QStringLiteral("A")), ERROR_ACCESS_DENIED); // has a sub-key
    EXPECT_EQ(deleteKey(top, QStringLiteral("a\\deep")), ERROR_SUCCESS);
    EXPECT_EQ(queryInfoKey(deep, nullptr, nullptr), ERROR_KEY_DELETED);
    // Works now that the sub-key is gone; a second deletion finds nothing.
    EXPECT_EQ(deleteKey(top, QStringLiteral("a")), ERROR_SUCCESS);
    EXPECT_EQ(deleteKey(top, QStringLiteral("a")), ERROR_FILE_NOT_FOUND);

    // One trailing backslash is accepted and an empty path opens the parent itself, while a
    // leading or doubled backslash is an invalid parameter, not a missing key.
    const struct
    {
        const char *subKey;
        LSTATUS expected;
    } opens[] = {
        {"Software\\T\\b", ERROR_SUCCESS},
        {"software\\t\\B\\", ERROR_SUCCESS},
        {"", ERROR_SUCCESS},
        {"Software\\T\\x", ERROR_FILE_NOT_FOUND},
        {"\\Software", ERROR_INVALID_PARAMETER},
        {"Software\\\\T", ERROR_INVALID_PARAMETER},
    };
    for (const auto &row : opens) {
        SCOPED_TRACE(row.subKey);
        HKEY k = kNullKey;
        EXPECT_EQ(openKey(HKEY_CURRENT_USER, QString::fromLatin1(row.subKey), &k), row.expected);
        closeKey(k);
    }
    EXPECT_EQ(closeKey(HKEY{12345678}), ERROR_INVALID_HANDLE);
    closeKey(deep);
    closeKey(top);
}

TEST_F(RegistryTest, MachineHiveIsReadOnly)
{
    const QByteArray before = readFile(m_machine);
    HKEY key = kNullKey;
    ASSERT_EQ(openKey(HKEY_LOCAL_MACHINE, QStringLiteral("software\\clipwright"), &key), ERROR_SUCCESS);
    char16_t version[8] = {};
    std::uint32_t size = sizeof version, type = 0;
    ASSERT_EQ(queryValue(key, QStringLiteral("Version"), &type, version, &size), ERROR_SUCCESS);
    // The size comes back in bytes: "1.0.0" takes 10 of the 16 available, so half of it, 5, is the
    // number of characters.
    EXPECT_EQ(QString::fromUtf16(version, size / 2), u"1.0.0");
    HKEY components = kNullKey;
    EXPECT_EQ(openKey(HKEY_CLASSES_ROOT, QStringLiteral("CLSID\\{1}\\Components"), &components), ERROR_SUCCESS);
    closeKey(components);

    const std::uint32_t d = 1;
    EXPECT_EQ(setValue(key, QStringLiteral("Version"), REG_DWORD, &d, 4), ERROR_ACCESS_DENIED);
    HKEY created = kNullKey;
    // Refused even though the key exists and could be opened: createKey asks for more than
    // reading.
    EXPECT_EQ(createKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Clipwright"), &created), ERROR_ACCESS_DENIED);
    EXPECT_EQ(createKey(HKEY_CLASSES_ROOT, QStringLiteral("New"), &created), ERROR_ACCESS_DENIED);
    EXPECT_EQ(deleteKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Clipwright")), ERROR_ACCESS_DENIED);
    EXPECT_EQ(readFile(m_machine), before);
    // Neither the reads nor the refused writes may bring a user file into being.
    EXPECT_FALSE(QFile::exists(m_user));
    closeKey(key);
}

TEST_F(RegistryTest, DamagedUserFileIsKeptAside)
{
    // The misspelt type in the last line is the damage; the value Good before it must still be
    // readable.
    const QByteArray damaged = "Windows Registry Editor Version 5.00\n\n"
                               "[HKEY_CURRENT_USER\\Software\\A]\n\"Good\"=dword:00000005\n"
                               "\"Broken\"=dwrd:1\n";
    // The fixture does not make this directory, and the damaged file has to be in place before the
    // first key is opened.
    QDir().mkpath(m_dir + QStringLiteral("/cfg"));
    writeFile(m_user, damaged);
    HKEY key = kNullKey;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, QStringLiteral("Software\\A"), &key), ERROR_SUCCESS);
    EXPECT_EQ(dword(key, QStringLiteral("Good")), 5u);

    // Opening the key was enough to trigger the rescue: one copy under a new name holds the
    // damaged bytes unchanged, while user.reg keeps the part that could be read.
    const QStringList aside = QDir(m_dir + QStringLiteral("/cfg")).entryList({QStringLiteral("user.reg.damaged-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(readFile(m_dir + QStringLiteral("/cfg/") + aside.first()), damaged);
    EXPECT_TRUE(readFile(m_user).contains("\"Good\"=dword:00000005"));
    closeKey(key);
}

TEST_F(RegistryTest, SecondProcessWritesAreSeenAndNoneIsLost)
{
    HKEY key = create(QStringLiteral("Software\\Shared"));
    QProcess peer;
    // The peer sets peer0 to peer39 in the same key, each through its own open, while the loop
    // below sets own0 to own39.
    peer.start(QStringLiteral(CLIPWRIGHT_REGISTRY_PEER),
               {m_user, m_machine, QStringLiteral("Software\\Shared"), QStringLiteral("peer"), QStringLiteral("40")});
    ASSERT_TRUE(peer.waitForStarted(10000));
    // Interleave our own writes with the peer's.
    for (std::uint32_t i = 0; i < 40; ++i) {
        HKEY k = create(QStringLiteral("Software\\Shared"));
        ASSERT_EQ(setValue(k, QStringLiteral("own") + QString::number(i), REG_DWORD, &i, 4), ERROR_SUCCESS);
        closeKey(k);
    }
    ASSERT_TRUE(peer.waitForFinished(30000));
    ASSERT_EQ(peer.exitCode(), 0);

    HKEY fresh = kNullKey;
    ASSERT_EQ(openKey(HKEY_CURRENT_USER, QStringLiteral("Software\\Shared"), &fresh), ERROR_SUCCESS);
    std::uint32_t values = 0;
    ASSERT_EQ(queryInfoKey(fresh, nullptr, &values), ERROR_SUCCESS);
    // 40 values from each process. If either wrote the file back from an outdated copy, some of
    // the other's would be missing and the sum would fall short of 80.
    EXPECT_EQ(values, 80u);
    LSTATUS rc = 0;
    // The status is checked as well, because a failed query alone would not explain a wrong
    // number.
    EXPECT_EQ(dword(fresh, QStringLiteral("peer39"), &rc), 39u);
    EXPECT_EQ(rc, ERROR_SUCCESS);
    closeKey(fresh);
    closeKey(key);
}
