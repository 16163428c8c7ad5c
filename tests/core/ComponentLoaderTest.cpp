/*
 * Checks where a component comes from when it is asked for by class id: a module file beside the
 * program, then a path registered under the application's Components key, then ordinary creation.
 * Two builds of a test module tell the sources apart by their ModuleTag, 1 beside the program and
 * 2 in the registered folder. The fixture writes registry rows as a hive file and points the
 * registry at it, so a test sets its rows before it creates anything. Controls follow the same
 * route, but a wrapper window makes the object.
 */
#include "core/CComponentControlWindow.h"
#include "core/COCXHelper.h"
#include "core/ComponentLoader.h"
#include "core/ComponentModule.h"

#include "SettingsTestSupport.h"
#include "TestComponentApi.h"

#include "platform/base/ModuleEntry.h"
#include "platform/graph/FilterGraph.h"

#include "common/Text.h"

#include <QCoreApplication>
#include <QRect>

#include <gtest/gtest.h>

namespace {

using settings_test::writeFile;

// A class of the module table whose file does lie beside the test program. The next two are in the
// table as well, but their files are not there, which forces the fallbacks.
const CLSID kBeside = platform::Guid::fromString("{FFA6C9A9-CD75-4403-A140-3DEAEC746168}");    // KVN_AudioPeakReader
const CLSID kNotBeside = platform::Guid::fromString("{C55CD88E-F1F1-4529-AC7D-55235F59E5CD}"); // KVN_FrameStepper
const CLSID kSlider = platform::Guid::fromString("{A086E273-774B-4C18-91DE-80ABA50F446E}");

using clipwright::test::q;

// The folder below the program's own does not count as beside it, so this module is reached only
// by a path.
QString registeredModule()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/registered/test_component.so");
}

// Gives one key with its Path value as .reg text. The path is inserted as it stands, so it must
// not contain quotes or backslashes, which that format escapes.
QString componentRow(const CLSID &clsid, const QString &path)
{
    return QStringLiteral("[HKEY_CLASSES_ROOT\\CLSID\\") + g_ApplicationId.toString() +
           QStringLiteral("\\Components\\") + clsid.toString() + QStringLiteral("]\n\"Path\"=\"") + path +
           QStringLiteral("\"\n\n");
}

class ComponentLoaderTest : public settings_test::HiveFixture
{
protected:
    // A machine hive with the Components key and the given rows below it.
    void writeMachine(const QString &rows, bool withKey = true)
    {
        // The .reg format starts with this line, followed by an empty one.
        QString text = QStringLiteral("Windows Registry Editor Version 5.00\n\n");
        // Leaving the key out lets a test see an application with no Components key at all, as
        // opposed to one without rows.
        if (withKey)
            text += QStringLiteral("[HKEY_CLASSES_ROOT\\CLSID\\") + g_ApplicationId.toString() +
                    QStringLiteral("\\Components]\n\n");
        text += rows;
        writeFile(m_machine, text.toUtf8());
        // Done after the file is written, since some tests replace the rows midway and expect the
        // new ones to count.
        platform::registry::setHiveFiles(m_user, m_machine);
    }

    // Creates through the loader; the module's tag, 0 for no object.
    int create(const ComponentRequest &request, HRESULT *hr, ComponentLoadResult *out = nullptr)
    {
        // Holds the only reference kept here, so the object is released on return and the tag has
        // to be read before that.
        platform::ComPtr<ITestComponent> component;
        ComponentLoadResult result(component.putVoid());
        *hr = CreateComponentInstance(request, result);
        // The object is gone once this returns, so callers use the copy for its texts alone.
        if (out)
            *out = result;
        return component ? component->ModuleTag() : 0;
    }
};

TEST(ComponentTable, ModuleNames)
{
    const struct
    {
        // The modules carry different endings, .so, .ax and .dll, so callers must not add one. The
        // last class is not in the table and gives an empty name.
        const char *clsid, *file;
    } rows[] = {
        {"{B61C3708-CAA8-48CA-9D9C-682D0A5A3852}", "KVN_EditEngine.so"},
        {"{A086E273-774B-4C18-91DE-80ABA50F446E}", "KVN_OCXSlider.so"},
        {"{7E46F4C0-AA90-4D84-8548-E11BCE264834}", "KVN_FileSourceAsync.so"},
        {"{04FE9017-F873-410E-871E-AB91661A4EF7}", "ffdshow.ax"},
        {"{3C46A1D3-C35A-48C0-95AD-A1C7143F124B}", "ElMIxReader.dll"},
        {"{5E0C2F3A-1B2C-4D5E-8F90-A1B2C3D4E5F6}", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.clsid);
        EXPECT_EQ(FindComponentModuleName(CLSID::fromString(row.clsid)), q(row.file));
    }
}

TEST_F(ComponentLoaderTest, ModuleBesideTheProgramComesFirst)
{
    // Even with another module registered for it.
    writeMachine(componentRow(kBeside, registeredModule()));
    HRESULT hr = E_FAIL;
    ComponentLoadResult result(nullptr);
    // Tag 1 proves the choice: the registered module would have answered 2.
    EXPECT_EQ(create(ComponentRequest(g_ApplicationId, kBeside, IID_ITestComponent), &hr, &result), 1);
    EXPECT_EQ(hr, S_OK);
    // The path is reported when the module beside the program served the request; the fallbacks
    // leave it empty, as the next test shows.
    EXPECT_EQ(result.modulePath, QCoreApplication::applicationDirPath() + QStringLiteral("/KVN_AudioPeakReader.so"));
    EXPECT_TRUE(result.version.isEmpty());
    EXPECT_TRUE(result.productName.isEmpty());
}

TEST_F(ComponentLoaderTest, MissingModuleFallsBackInOrder)
{
    // One class is in the module table and the other is not; both point to the same file.
    writeMachine(componentRow(kNotBeside, registeredModule()) + componentRow(CLSID_TestComponent, registeredModule()));
    HRESULT hr = E_FAIL;
    ComponentLoadResult result(nullptr);
    // The registered path serves a request that names the application; the texts stay empty.
    EXPECT_EQ(create(ComponentRequest(g_ApplicationId, kNotBeside, IID_ITestComponent), &hr, &result), 2);
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(result.modulePath.isEmpty());

    // With the application id, a path in the request is never used.
    writeMachine(QString());
    // The Components key now exists without rows, so nothing but the path in the request could
    // lead to the module.
    ComponentRequest request(g_ApplicationId, CLSID_TestComponent, IID_ITestComponent);
    request.modulePath = registeredModule();
    EXPECT_EQ(create(request, &hr), 0);
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);

    // Without it, the given path is used, also relative to the program's folder.
    EXPECT_EQ(
        create(ComponentRequest::WithModulePath(registeredModule(), CLSID_TestComponent, IID_ITestComponent), &hr), 2);
    EXPECT_EQ(create(ComponentRequest::WithModulePath(q("registered/test_component.so"), CLSID_TestComponent,
                                                      IID_ITestComponent),
                     &hr),
              2);

    // A component of the table is never made by ordinary creation.
    EXPECT_EQ(create(ComponentRequest(g_ApplicationId, kNotBeside, IID_ITestComponent), &hr), 0);
    EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
}

TEST_F(ComponentLoaderTest, WrongInterfaceOrClassFails)
{
    writeMachine(componentRow(kBeside, registeredModule()));
    platform::ComPtr<platform::IUnknown> object;
    ComponentLoadResult result(object.putVoid());
    // An interface the test component does not offer, while its class can be found both beside the
    // program and in the registry.
    const IID other = platform::Guid::fromString("{0F0E0D0C-0B0A-0908-0706-050403020100}");
    EXPECT_TRUE(FAILED(CreateComponentInstance(ComponentRequest(g_ApplicationId, kBeside, other), result)));
    EXPECT_FALSE(object);
    // The module beside the program exists, but no path is reported unless an object came out of
    // it.
    EXPECT_TRUE(result.modulePath.isEmpty());

    // A module that does not hold the class.
    const CLSID unknown = platform::Guid::fromString("{0F0E0D0C-0B0A-0908-0706-0504030201FF}");
    // The module loads but does not know the class, which gives a code of its own. An empty path,
    // below, is a plain E_FAIL.
    EXPECT_EQ(CreateFromModulePath(registeredModule(), unknown, IID_ITestComponent, object.putVoid()),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(CreateFromModulePath(QString(), unknown, IID_ITestComponent, object.putVoid()), E_FAIL);
}

TEST_F(ComponentLoaderTest, OrdinaryCreationMakesSystemClasses)
{
    // Even without a Components key the last step, ordinary creation, has to work for the
    // platform's own classes.
    writeMachine(QString(), false);
    platform::ComPtr<platform::IUnknown> graph;
    ComponentLoadResult result(graph.putVoid());
    EXPECT_EQ(
        CreateComponentInstance(
            ComponentRequest(g_ApplicationId, platform::graph::CLSID_FilterGraph, platform::IID_IUnknown), result),
        S_OK);
    EXPECT_TRUE(graph);
    EXPECT_TRUE(result.modulePath.isEmpty());
}

TEST_F(ComponentLoaderTest, ModulesLoadOnlyByFullPath)
{
    ComponentModule module;
    // The file exists beside the program, yet its bare name is refused and not searched for.
    EXPECT_EQ(module.Load(q("KVN_AudioPeakReader.so")), E_FAIL);
    EXPECT_FALSE(module.IsLoaded());
    // The same object can be used again after a failed load.
    EXPECT_EQ(module.Load(QCoreApplication::applicationDirPath() + QStringLiteral("/KVN_AudioPeakReader.so")), S_OK);
    EXPECT_NE(module.GetProc(kComponentModuleEntryName), nullptr);
    // Asking for a name the module does not export gives null and leaves the module loaded.
    EXPECT_EQ(module.GetProc("DllGetClassObject"), nullptr);
}

TEST_F(ComponentLoaderTest, ComponentsKeyAndPath)
{
    // The key text is relative to HKEY_CLASSES_ROOT, so the root's name is not part of it.
    const QString key = QStringLiteral("CLSID\\") + g_ApplicationId.toString() + QStringLiteral("\\Components");
    writeMachine(QString(), false);
    EXPECT_TRUE(GetComponentsKey(g_ApplicationId, false).isEmpty());

    // The slash and 258 letters make 259 characters, the longest path accepted; the second row
    // adds one more to reach 260.
    const QString longPath = u'/' + QString(258, u'a');
    writeMachine(componentRow(kBeside, longPath) + componentRow(kNotBeside, longPath + u'b'));
    EXPECT_EQ(GetComponentsKey(g_ApplicationId, false), key);
    EXPECT_TRUE(GetComponentsKey(g_ApplicationId, true).isEmpty());

    EXPECT_EQ(GetComponentPathFromKey(key, kBeside), longPath); // 259 characters, whole
    // A trailing backslash on the key makes no difference.
    EXPECT_EQ(GetComponentPathFromKey(key + u'\\', kBeside), longPath);
    EXPECT_TRUE(GetComponentPathFromKey(key, kNotBeside).isEmpty()); // 260: refused, not cut
    // An empty key, a key without a row for the class and a class without a row all give an empty
    // path, not an error.
    EXPECT_TRUE(GetComponentPathFromKey(QString(), kBeside).isEmpty());
    EXPECT_TRUE(GetComponentPathFromKey(q("CLSID"), kBeside).isEmpty());
    EXPECT_TRUE(GetComponentPathFromKey(key, CLSID_TestComponent).isEmpty());
}

// A control wrapper that makes its "control" from the class object it is given.
class FakeControlWindow : public CComponentControlWindow
{
public:
    // Refuses to work without a class object. The attempt by ordinary creation brings none, so it
    // fails, and success shows that the factory of a module arrived.
    bool CreateControl(const CLSID &classId, IClassFactory *factory, const QString &, std::uint32_t style,
                       const QRect &rect, QWidget *, std::uint32_t controlId) override
    {
        // Counted before the checks, so refused attempts show up as well.
        ++calls;
        lastRect = rect;
        lastStyle = style;
        lastId = controlId;
        lastClass = classId;
        if (!factory || refuse)
            return false;
        return SUCCEEDED(factory->CreateInstance(nullptr, IID_ITestComponent, control.putVoid()));
    }

    int calls = 0;
    bool refuse = false;
    QRect lastRect;
    std::uint32_t lastStyle = 0, lastId = 0;
    CLSID lastClass;
    platform::ComPtr<ITestComponent> control;
};

TEST_F(ComponentLoaderTest, ControlFromItsModule)
{
    writeMachine(componentRow(kSlider, registeredModule()));
    FakeControlWindow window;
    // Not beside the program: the wrapper's ordinary creation fails, then the registered module serves.
    EXPECT_EQ(CreateComponentControl(ComponentRequest(g_ApplicationId, kSlider, IID_ITestComponent), window, 1172,
                                     nullptr, 0x50000000),
              S_OK);
    // The first call came without a class object, the second with that of the registered module.
    EXPECT_EQ(window.calls, 2);
    ASSERT_TRUE(window.control);
    EXPECT_EQ(window.control->ModuleTag(), 2);
    // No rectangle was passed in, so this is the default: 190 by 190 at 10,10.
    EXPECT_EQ(window.lastRect, QRect(10, 10, 190, 190));
    EXPECT_EQ(window.lastStyle, 0x50000000u);
    EXPECT_EQ(window.lastId, 1172u);
    EXPECT_EQ(window.lastClass, kSlider);

    // A control the wrapper could not make is a failure even though its module loaded.
    FakeControlWindow refusing;
    refusing.refuse = true;
    EXPECT_TRUE(FAILED(CreateControlFromModule(registeredModule(), kSlider, refusing, 1172, nullptr, 0)));

    // Without the application id the second attempt takes the same (missing) module.
    FakeControlWindow plain;
    // The empty application id means the registered row for the slider, still in the hive, is not
    // consulted.
    EXPECT_EQ(CreateComponentControl(ComponentRequest(GUID{}, kSlider, IID_ITestComponent), plain, 1172, nullptr, 0),
              E_FAIL);
    // The wrapper is asked both times, although no module could supply a class object.
    EXPECT_EQ(plain.calls, 2);
    EXPECT_EQ(CreateControlFromModule(QString(), kSlider, plain, 1, nullptr, 0), E_FAIL);
}

} // namespace
