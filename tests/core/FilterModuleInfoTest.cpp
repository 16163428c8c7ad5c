/*
 * Checks how a module's version is read from its bytes and how a filter's module file is found
 * through the registry. The version test takes a real module from beside the test program, alters
 * single bytes or cuts it short, and compares what the reader makes of each variant. The path test
 * writes a machine hive as text, hands it to the registry layer and then asks for path and version
 * by class id.
 */
#include "core/FilterModuleInfo.h"

#include "common/TestEnv.h"
#include "common/Text.h"
#include "core/ComponentLoader.h"
#include "core/ModuleFileVersion.h"
#include "core/SettingsTestSupport.h"
#include "core/VersionTexts.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;

namespace {

using clipwright::test::q;

QString testModule()
{
    return QCoreApplication::applicationDirPath() + q("/KVN_AudioPeakReader.so");
}

// Gives an empty array when the module cannot be opened; the test asserts on that before it alters
// bytes by index.
QByteArray moduleBytes()
{
    QFile file(testModule());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Feeds the reader from memory, so altered modules need no file on disk. The buffer has to be open
// for reading before the call.
QString versionOf(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadModuleVersion(buffer);
}

// The version is read from the module file as the build stamped it, without loading the module;
// anything else gives an empty text.
TEST(FilterModuleInfo, ModuleVersions)
{
    const QByteArray module = moduleBytes();
    ASSERT_FALSE(module.isEmpty());
    EXPECT_EQ(GetModuleFileVersion(testModule()), GetFileVersionString());

    // Offset of the eight-character mark that stands directly before the version numbers. indexOf
    // gives -1 when it is absent, and the byte changes below would then have no valid position.
    const qsizetype mark = module.indexOf("CWVERSN1");
    ASSERT_GT(mark, 0);
    QByteArray badMark = module;
    badMark[mark] = 'X';
    QByteArray otherVersion = module;
    otherVersion[mark + 8] = 7; // the first number, little-endian
    otherVersion[mark + 9] = 1;
    QByteArray bigEndian = module;
    // Byte 5 of an ELF header gives the byte order, and 2 means big-endian.
    bigEndian[5] = 2;
    QByteArray badTable = module;
    // In a 64-bit ELF header the section table offset fills bytes 0x28 to 0x2F, low byte first, so
    // this changes its highest byte.
    badTable[0x2F] = 0x7f; // section headers far beyond the end

    const QString dir = TestEnv::makeTempDir(q("versions"));
    const QString text = dir + q("/text.so");
    settings_test::writeFile(text, "not a module");
    EXPECT_EQ(GetModuleFileVersion(QString()), QString());
    EXPECT_EQ(GetModuleFileVersion(q("/missing/KVN_None.so")), QString());
    EXPECT_EQ(GetModuleFileVersion(text), QString());
    EXPECT_EQ(GetModuleFileVersion(QCoreApplication::applicationFilePath()), QString());

    const struct
    {
        const char *what;
        // The 64 bytes of the "headers only" row are exactly one 64-bit ELF header, so the
        // sections it refers to are absent.
        QByteArray bytes;
        QString version;
    } rows[] = {
        {"module", module, GetFileVersionString()},
        {"other version", otherVersion, q("263.") + GetFileVersionString().section(u'.', 1)},
        {"damaged mark", badMark, QString()},
        {"big-endian", bigEndian, QString()},
        {"section table outside the file", badTable, QString()},
        {"headers only", module.left(64), QString()},
        {"cut in the middle", module.left(module.size() / 2), QString()},
        {"empty", QByteArray(), QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(versionOf(row.bytes), row.version);
    }
    // The smallest modules of both classes, kept as seeds of the reader's fuzz target.
    for (const char *seed : {"module64.so", "module32.so"}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(GetModuleFileVersion(TestEnv::sourceDir() + q("/tests/core/fuzz/corpus/fuzz_module_version/") +
                                       QString::fromLatin1(seed)),
                  q("1.0.0.0"));
    }
}

class FilterModulePaths : public settings_test::HiveFixture
{
};

// The components key's path first, then the registered server; relative paths from the program's
// folder.
TEST_F(FilterModulePaths, ComponentsKeyThenServer)
{
    const QString components = q("CLSID\\") + g_ApplicationId.toString() + q("\\Components");
    const CLSID both = platform::Guid::fromString("{11111111-2222-3333-4444-555555555555}");
    const CLSID serverOnly = platform::Guid::fromString("{22222222-2222-3333-4444-555555555555}");
    const CLSID neither = platform::Guid::fromString("{33333333-2222-3333-4444-555555555555}");
    // In hive text @ stands for a key's default value, which holds the server path here. The path
    // under Components is a bare file name.
    settings_test::writeFile(m_machine, "Windows Registry Editor Version 5.00\n\n[HKEY_CLASSES_ROOT\\" +
                                            components.toUtf8() + "]\n\n[HKEY_CLASSES_ROOT\\" + components.toUtf8() +
                                            "\\" + both.toString().toUtf8() +
                                            "]\n\"Path\"=\"KVN_AudioPeakReader.so\"\n\n"
                                            "[HKEY_CLASSES_ROOT\\CLSID\\" +
                                            both.toString().toUtf8() +
                                            "\\InprocServer32]\n@=\"/elsewhere/server.so\"\n\n"
                                            "[HKEY_CLASSES_ROOT\\CLSID\\" +
                                            serverOnly.toString().toUtf8() +
                                            "\\InprocServer32]\n@=\"/elsewhere/server.so\"\n");
    platform::registry::setHiveFiles(m_user, m_machine);
    const QString key = GetComponentsKey(g_ApplicationId, false);
    ASSERT_EQ(key, components);

    EXPECT_EQ(GetFilterModulePath(both, key), testModule());
    EXPECT_EQ(GetFilterModuleVersion(both, key), GetFileVersionString());
    // Without a components key the lookup goes straight to the registered server.
    EXPECT_EQ(GetFilterModulePath(both, QString()), q("/elsewhere/server.so"));
    EXPECT_EQ(GetFilterModulePath(serverOnly, key), q("/elsewhere/server.so"));
    // The registered path is reported although this test creates no such file; the version is then
    // empty.
    EXPECT_EQ(GetFilterModuleVersion(serverOnly, key), QString());
    EXPECT_EQ(GetFilterModulePath(neither, key), QString());
    EXPECT_EQ(DescribeGraphFilters(nullptr, key), QString());
}

} // namespace
