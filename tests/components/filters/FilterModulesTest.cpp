/*
 * Checks that filter classes can be created from the module files in the build directory, both
 * directly by path and through a Components key in a registry hive. createdClass is the probe for
 * direct loads: it asks one module for one class and returns the id the filter reports, with the
 * HRESULT beside it. The fixture tests first point the registry at a machine hive, either the
 * built one or one written to a temporary folder, and only then look up keys or create components,
 * since those calls depend on the hive in force. The fixture puts the former hive files back after
 * each test.
 */
#include "components/filters/FilterIds.h"
#include "components/filters/FiltersModule.h"

#include "core/ComponentLoader.h"
#include "core/FilterModuleInfo.h"
#include "core/VersionTexts.h"
#include "core/Globals.h"
#include "core/ProfileParser.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/graph/Interfaces.h"
#include "platform/graph/MediaGuids.h"
#include "platform/registry/Registry.h"

#include "../../common/TestEnv.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;
using platform::ComPtr;
using platform::graph::IBaseFilter;
using platform::graph::IID_IBaseFilter;

namespace {

QString binFile(const QString &name)
{
    return TestEnv::binDir() + u'/' + name;
}

// The class id the created filter reports; GUID_NULL without a filter.
CLSID createdClass(const QString &modulePath, const CLSID &clsid, HRESULT *hr)
{
    ComPtr<IBaseFilter> filter;
    *hr = CreateFromModulePath(modulePath, clsid, IID_IBaseFilter, filter.putVoid());
    CLSID reported{};
    if (filter)
        filter->GetClassID(&reported);
    return reported;
}

// Every module of the build serves the classes it holds and refuses the others, among them the
// system's filters, which are never a module's.
TEST(FilterModules, ModulesServeTheirClasses)
{
    // One row per class, not per module: ClipwrightVendorDemuxers.so holds two classes and so has
    // two rows.
    const struct
    {
        const char *file;
        const CLSID *clsid;
    } rows[] = {
        {"KVN_AVISplitter.so", &filters::CLSID_KvnAviSplitter},
        {"KVN_MKVSplitter.so", &filters::CLSID_KvnMkvSplitter},
        {"KVN_MP4Demuxer.so", &filters::CLSID_KvnMp4Demuxer},
        {"KVN_FLVDemuxer.so", &filters::CLSID_KvnFlvDemuxer},
        {"KVN_MPADemuxer.so", &filters::CLSID_KvnMpaDemuxer},
        {"KVN_FileSourceAsync.so", &filters::CLSID_KvnAsyncFileSource},
        {"KVN_TimelinePreviewSource.so", &filters::CLSID_TimelinePreviewSource},
        {"ClipwrightVendorDemuxers.so", &filters::CLSID_ElecardMpeg2Demuxer},
        {"ClipwrightVendorDemuxers.so", &filters::CLSID_ElecardMp4Demuxer},
    };
    for (const auto &row : rows) {
        const QString file = QString::fromLatin1(row.file);
        SCOPED_TRACE(row.file);
        // The maker's modules carry the names of the loader's table.
        if (file.startsWith(u"KVN_")) {
            EXPECT_EQ(FindComponentModuleName(*row.clsid), file);
        }
        HRESULT hr = E_FAIL;
        // createdClass fills hr, so hr is checked in a statement of its own afterwards; inside one
        // expectation the order of the call and the read would not be fixed.
        EXPECT_EQ(createdClass(binFile(file), *row.clsid, &hr), *row.clsid);
        EXPECT_EQ(hr, S_OK);

        // The foreign class must differ from the row's own. The AVI row, for example, asks for the
        // MKV splitter, while the MKV row itself asks for the MP4 demultiplexer.
        const CLSID other =
            *row.clsid == filters::CLSID_KvnMkvSplitter ? filters::CLSID_KvnMp4Demuxer : filters::CLSID_KvnMkvSplitter;
        EXPECT_EQ(createdClass(binFile(file), other, &hr), GUID{});
        EXPECT_EQ(hr, CLASS_E_CLASSNOTAVAILABLE);
        EXPECT_EQ(createdClass(binFile(file), platform::graph::CLSID_AsyncReader, &hr), GUID{});
        EXPECT_EQ(hr, CLASS_E_CLASSNOTAVAILABLE);
    }
}

class FilterModulesHive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_user = platform::registry::userHiveFile();
        m_machine = platform::registry::machineHiveFile();
    }
    // Runs even when a test stops at a failed ASSERT, so a temporary or built hive does not stay
    // in force for the tests that follow.
    void TearDown() override { platform::registry::setHiveFiles(m_user, m_machine); }

    // The tests also pass m_user back to setHiveFiles, so that they replace the machine hive
    // alone.
    QString m_user, m_machine;
};

// The machine hive the build writes sends the other vendors' class ids of the profile to a module of
// ours; no file beside the program carries another vendor's module name.
TEST_F(FilterModulesHive, VendorClassesResolveToOurModule)
{
    platform::registry::setHiveFiles(m_user, binFile(QStringLiteral("machine.reg")));
    const QString location = GetComponentsKey(g_ApplicationId, false);
    ASSERT_FALSE(location.isEmpty());

    // The default profile's MPEG-2 demultiplexer, and the MP4 one when the profile names that vendor.
    ProfileParser profile(g_ComponentProfile);
    ProfileParser elecardMp4(QStringLiteral("dmx<type:MP4>_EL"));
    const CLSID demuxers[] = {
        profile.GetComponentCLSID(ProfileParser::Demultiplexer, ProfileParser::Container, 0),
        elecardMp4.GetComponentCLSID(ProfileParser::Demultiplexer, ProfileParser::Container, 1),
    };
    for (const CLSID &clsid : demuxers) {
        SCOPED_TRACE(clsid.toString().toStdString());
        // The two lookups answer differently: the loader's table gives a module name without the
        // KVN_ prefix, while the hive's entry under the Components key leads to
        // ClipwrightVendorDemuxers.so.
        const QString vendorFile = FindComponentModuleName(clsid);
        ASSERT_FALSE(vendorFile.isEmpty());
        EXPECT_FALSE(vendorFile.startsWith(u"KVN_"));
        const QString path = GetComponentPathFromKey(location, clsid);
        EXPECT_EQ(path, QStringLiteral("ClipwrightVendorDemuxers.so"));
        QString server;
        // Asked by class id alone, without the Components key, the registry must name the same
        // file, so both ways to the class end at one module.
        EXPECT_EQ(ReadInprocServerPath(clsid, &server), ERROR_SUCCESS);
        EXPECT_EQ(server, path);
        HRESULT hr = E_FAIL;
        // The hive holds a bare file name, so the build directory is put in front of it for the
        // load.
        EXPECT_EQ(createdClass(binFile(path), clsid, &hr), clsid);
    }

    // The other vendors' filter rows of the table.
    const char *vendorClasses[] = {
        "{136DCBF5-3874-4B70-AE3E-15997D6334F7}", "{9A79C4D0-84CC-46F3-824C-BC5793D5596C}",
        "{BC4EB321-771F-4E9F-AF67-37C631ECA106}", "{51A2EBA2-3219-4E37-9170-EE9B85C7E349}",
        "{0FD7F9F6-747D-46CF-AC0B-FA9DAE4F6299}", "{E09EDEC9-05E3-4AAA-9554-149F94C24780}",
        "{5C122C6D-8FCC-46F9-AAB7-DCFB0841E04D}", "{50FE4845-BF4B-4E56-AD65-E31B44DDF718}",
        "{BB86CDAD-3833-4EEB-820C-FEC4342DE83B}", "{DF696702-D81B-4250-B08F-555660309849}",
        "{96B57CDD-8966-410C-BB1F-C97EEA765C04}", "{04FE9017-F873-410E-871E-AB91661A4EF7}",
        "{55477800-6391-11D4-9326-00D0B78E0A6F}",
    };
    for (const char *text : vendorClasses) {
        const QString file = FindComponentModuleName(platform::Guid::fromString(text));
        SCOPED_TRACE(file.toStdString());
        // An empty name would turn the path below into the build directory itself, which exists,
        // and the next check would then fail for a misleading reason.
        ASSERT_FALSE(file.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(binFile(file)));
    }
}

// A component whose registered module file is gone is missing: the loader reports the failure and no
// in-process filter stands in for it.
TEST_F(FilterModulesHive, RemovedModuleMakesItsComponentsMissing)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("modules"));
    // Two copies keep the build's own module untouched. present.so is the control: its success
    // shows that the written hive is read properly, so the failure of the other entry comes from
    // the deleted file.
    const QString present = dir + QStringLiteral("/present.so");
    const QString removed = dir + QStringLiteral("/removed.so");
    const QString module = binFile(QStringLiteral("ClipwrightVendorDemuxers.so"));
    ASSERT_TRUE(QFile::copy(module, present));
    ASSERT_TRUE(QFile::copy(module, removed));
    ASSERT_TRUE(QFile::remove(removed));

    const QString components =
        QStringLiteral("HKEY_CLASSES_ROOT\\CLSID\\") + g_ApplicationId.toString() + QStringLiteral("\\Components");
    // Gives one key in .reg syntax: a bracketed line ending in the class id, a "Path" value and a
    // blank line. The path is inserted unescaped, so it must hold no backslash or quotation mark.
    const auto row = [&](const CLSID &clsid, const QString &path) {
        return u'[' + components + u'\\' + clsid.toString() + QStringLiteral("]\n\"Path\"=\"") + path +
               QStringLiteral("\"\n\n");
    };
    const QString machine = dir + QStringLiteral("/machine.reg");
    {
        // The enclosing block ends the life of the QFile, which flushes and closes it before the
        // hive file is put to use.
        QFile file(machine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((QStringLiteral("Windows Registry Editor Version 5.00\n\n[") + components + QStringLiteral("]\n\n") +
                    row(filters::CLSID_ElecardMpeg2Demuxer, present) + row(filters::CLSID_ElecardMp4Demuxer, removed))
                       .toUtf8());
    }
    platform::registry::setHiveFiles(m_user, machine);

    ComPtr<IBaseFilter> filter;
    // The result object holds the address of the smart pointer, so the loader delivers the filter
    // through it; each request gets a result and pointer of its own.
    ComponentLoadResult result(filter.putVoid());
    EXPECT_EQ(CreateComponentInstance(ComponentRequest(g_ApplicationId, filters::CLSID_ElecardMpeg2Demuxer,
                                                       platform::graph::IID_IBaseFilter),
                                      result),
              S_OK);
    EXPECT_TRUE(filter);

    ComPtr<IBaseFilter> missing;
    ComponentLoadResult none(missing.putVoid());
    // present.so holds this class too and has just served a request, so a failure here also shows
    // that the loader goes by the class's own entry and does not turn to another module. Any
    // failure code is accepted.
    EXPECT_TRUE(FAILED(CreateComponentInstance(
        ComponentRequest(g_ApplicationId, filters::CLSID_ElecardMp4Demuxer, platform::graph::IID_IBaseFilter), none)));
    EXPECT_FALSE(missing);
    EXPECT_TRUE(none.modulePath.isEmpty());
}

// The log's description of a graph: a filter from a module beside the program (listed under the
// Components key) with the module's version and path, and system filters, which have neither.
TEST_F(FilterModulesHive, GraphDescriptionNamesModulesAndVersions)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("describe"));
    const QString module = binFile(QStringLiteral("KVN_FileSourceAsync.so"));
    const QString components =
        QStringLiteral("HKEY_CLASSES_ROOT\\CLSID\\") + g_ApplicationId.toString() + QStringLiteral("\\Components");
    const QString machine = dir + QStringLiteral("/machine.reg");
    {
        QFile file(machine);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Here the entry holds the module's full path, unlike the bare name in the built hive, and
        // the description is expected to repeat it unchanged.
        file.write((QStringLiteral("Windows Registry Editor Version 5.00\n\n[") + components + QStringLiteral("]\n\n[") +
                    components + u'\\' + filters::CLSID_KvnAsyncFileSource.toString() + QStringLiteral("]\n\"Path\"=\"") +
                    module + QStringLiteral("\"\n"))
                       .toUtf8());
    }
    platform::registry::setHiveFiles(m_user, machine);
    const QString key = GetComponentsKey(g_ApplicationId, false);
    ASSERT_FALSE(key.isEmpty());

    // The graph and the null renderer are created by class id without a module path, so the
    // system's classes are registered first.
    filters::registerSystemFilters();
    ComPtr<platform::graph::IFilterGraph> graph;
    ASSERT_EQ(platform::graph::createInstance(platform::graph::CLSID_FilterGraph, platform::graph::IID_IFilterGraph,
                                              graph.putVoid()),
              S_OK);
    ComPtr<IBaseFilter> source;
    ASSERT_EQ(CreateFromModulePath(module, filters::CLSID_KvnAsyncFileSource, IID_IBaseFilter, source.putVoid()), S_OK);
    ComPtr<IBaseFilter> renderer;
    ASSERT_EQ(platform::graph::createInstance(platform::graph::CLSID_NullRenderer, IID_IBaseFilter, renderer.putVoid()),
              S_OK);
    ASSERT_EQ(graph->AddFilter(source.get(), u"Source"), S_OK);
    ASSERT_EQ(graph->AddFilter(renderer.get(), u"Null"), S_OK);

    // Each filter's line ends with a line break, so two filters split into three parts, the last
    // of them empty.
    const QStringList lines = DescribeGraphFilters(graph.get(), key).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3) << DescribeGraphFilters(graph.get(), key).toStdString();
    // The fields are name, class id, version and path. The version is compared with this program's
    // own, so module and test must be built with the same one. Searching the list leaves the order
    // of the filters open.
    EXPECT_TRUE(lines.contains(QStringLiteral("Source | ") + filters::CLSID_KvnAsyncFileSource.toString() +
                               QStringLiteral(" | ") + GetFileVersionString() + QStringLiteral(" | ") + module));
    // Empty fields keep their separators, hence the two spaces between the last bars and the space
    // at the end.
    EXPECT_TRUE(lines.contains(QStringLiteral("Null | ") + platform::graph::CLSID_NullRenderer.toString() +
                               QStringLiteral(" |  | ")));
    EXPECT_TRUE(lines.last().isEmpty());
}

} // namespace
