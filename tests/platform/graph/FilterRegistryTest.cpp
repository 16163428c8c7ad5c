/*
 * Writes a registry hive file with one filter under two categories and one malformed entry, then
 * checks what the filter registry loads from it and how it creates the filter. Loading merges the
 * rows by class id, and creation goes through a module loader that the test installs. The registry
 * instance and the hive paths are shared by the whole process, so the test removes its filter and
 * loader and restores the paths at the end.
 */
#include "platform/graph/FilterRegistry.h"

#include "common/TestEnv.h"
#include "platform/registry/Registry.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace platform::graph;

TEST(FilterRegistry, ReadsModuleFiltersFromTheMachineHive)
{
    const QString dir = clipwright::test::TestEnv::makeTempDir();
    const QString machine = QDir(dir).filePath(QStringLiteral("machine.reg"));
    QFile file(machine);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The rows as clipwright_register_filter writes them: one filter in two categories.
    file.write(R"(Windows Registry Editor Version 5.00

[HKEY_CLASSES_ROOT\CLSID\{083863F1-70DE-11D0-BD40-00A0C911CE86}\Instance\{55555555-0000-0000-0000-000000000001}]
"FriendlyName"="KVN Test Splitter"
"CLSID"="{55555555-0000-0000-0000-000000000001}"
"Merit"=dword:00600000
"InputTypes"="{E436EB83-524F-11CE-9F53-0020AF0BA770}/{00000000-0000-0000-0000-000000000000}"
"SourceExtensions"="tst,TSX"
"Module"="/opt/clipwright/libtestfilters.so"

[HKEY_CLASSES_ROOT\CLSID\{4A69B442-28BE-4991-969C-B500ADF5D8A8}\Instance\{55555555-0000-0000-0000-000000000001}]
"FriendlyName"="KVN Test Splitter"
"CLSID"="{55555555-0000-0000-0000-000000000001}"
"Merit"=dword:00600000
"InputTypes"="{E436EB83-524F-11CE-9F53-0020AF0BA770}/{00000000-0000-0000-0000-000000000000}"
"SourceExtensions"="tst,TSX"
"Module"="/opt/clipwright/libtestfilters.so"

[HKEY_CLASSES_ROOT\CLSID\{083863F1-70DE-11D0-BD40-00A0C911CE86}\Instance\{not-a-guid}]
"FriendlyName"="Broken"
)");
    // Closing writes out the buffered text, so it must come before the load reads the file.
    file.close();
    const QString oldUser = platform::registry::userHiveFile(), oldMachine = platform::registry::machineHiveFile();
    // The test doesn't create user.reg. Pointing the user hive at it keeps entries of the real
    // user out of the counts below.
    platform::registry::setHiveFiles(QDir(dir).filePath(QStringLiteral("user.reg")), machine);

    FilterRegistry &registry = FilterRegistry::instance();
    // Two category rows are counted although they describe one filter; the entry with the
    // malformed id isn't.
    EXPECT_EQ(registry.loadRegisteredFilters(), 2);
    const CLSID clsid = GUID::fromString("{55555555-0000-0000-0000-000000000001}");
    FilterRegistration r;
    ASSERT_TRUE(registry.find(clsid, &r));
    EXPECT_EQ(r.name, QStringLiteral("KVN Test Splitter"));
    EXPECT_EQ(r.merit, MERIT_NORMAL);
    EXPECT_EQ(r.categories, (std::vector<CLSID>{CLSID_LegacyAmFilterCategory, DMOCATEGORY_VIDEO_DECODER}));
    // The second category row repeats the input types, and merging must not list them twice.
    ASSERT_EQ(r.inputTypes.size(), 1u);
    EXPECT_EQ(r.inputTypes[0].first, MEDIATYPE_Stream);
    EXPECT_EQ(r.sourceExtensions, (QStringList{QStringLiteral("tst"), QStringLiteral("tsx")}));
    EXPECT_EQ(enumerateCategory(DMOCATEGORY_VIDEO_DECODER).size(), 1u);

    // Created through the module loader, which the component loader installs.
    IBaseFilter *filter = nullptr;
    EXPECT_EQ(registry.create(clsid, &filter), REGDB_E_CLASSNOTREG);
    QString askedPath;
    registry.setModuleLoader([&](const QString &path, const CLSID &id, IBaseFilter **out) {
        askedPath = path;
        *out = nullptr;
        // The error code serves as a marker: seeing E_OUTOFMEMORY come back from create shows that
        // the loader ran with the right id and that its result was passed on unchanged.
        return id == clsid ? E_OUTOFMEMORY : E_FAIL;
    });
    EXPECT_EQ(registry.create(clsid, &filter), E_OUTOFMEMORY);
    EXPECT_EQ(askedPath, QStringLiteral("/opt/clipwright/libtestfilters.so"));
    // The loader captures local variables by reference, so it must be removed before they go out
    // of scope.
    registry.setModuleLoader(nullptr);
    registry.remove(clsid);
    platform::registry::setHiveFiles(oldUser, oldMachine);
}
