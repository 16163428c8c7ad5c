/*
 * Finds the module file that serves a class id and makes an object or a control from it.
 * CreateComponentInstance goes from the built-in table to the Components key or the caller's path
 * and then to createOrdinary, and the first success ends the search. Creation from a file runs
 * through a ComponentModule, which loads the file and hands out a class factory for the one class.
 * The registry helpers supply the paths, and relative ones are completed with the program's
 * folder. InstallFilterModuleLoader leads back in from the graph layer: its callback calls
 * CreateFromModulePath.
 */
#include "core/ComponentLoader.h"

#include "core/CComponentControlWindow.h"
#include "core/COCXHelper.h"
#include "core/ComponentModule.h"
#include "core/ModuleFileVersion.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRect>
#include <QStringList>

#include <mutex>

namespace reg = platform::registry;

const GUID g_ApplicationId = platform::Guid::fromString("{1110034E-9D23-4EB6-B637-022140478491}");

namespace {

struct ModuleRow
{
    // Compared as text with what Guid::toString returns, so a new row needs the same braces and
    // letter case, or it will not be found.
    const char *clsid;
    const char *file;
};

// Searched from the top, and the first match wins. A class id listed here is also refused by
// createOrdinary unless a module path is registered for it, so adding a row changes both ways of
// creation.
constexpr ModuleRow kModules[] = {
    {"{B61C3708-CAA8-48CA-9D9C-682D0A5A3852}", "KVN_EditEngine.dll"},
    {"{C798B1D9-FB7E-48B6-8A5A-E80211FD82D5}", "KVN_KFrManager.ax"},
    {"{66AE6E97-23F0-44B6-9548-80E9545EB0EA}", "KVN_CustomEncoder.dll"},
    {"{7B4711F1-FA2D-4056-8CF3-C867DB047DC0}", "KVN_MediaJointer.ax"},
    {"{CDEB7936-8F79-4A00-BC7D-2E228E1DB22C}", "KVN_Trimmer.ax"},
    {"{C10647E7-D02C-4317-B98F-6B156A985F09}", "KVN_ASF_Trimmer.ax"},
    {"{C80E8877-1634-4E3B-8734-E7FFF361519B}", "KVN_MP2TrimmerFA.ax"},
    {"{3484E68E-9CDD-4A77-A09E-0E640C11C2F6}", "KVN_MPEG4TrimmerFA.ax"},
    {"{7E57008A-3ABB-48AC-B74A-291BF4AFC3DC}", "KVN_AVCVideoTrimmer.ax"},
    {"{A0293E86-1BEC-456D-9643-636B6CAE3D68}", "KVN_TrimmerGeoVision.ax"},
    {"{A981D260-365E-4667-8A97-7CAC03C3F884}", "KVN_VP8VideoTrimmer.ax"},
    {"{9DDEA3A4-8241-4890-BF6B-A3224FB0E784}", "KVN_MP4VVideoTrimmer.ax"},
    {"{9DFDB6BC-7944-4081-99A1-C005D1BBB2C3}", "KVN_AVIVideoTrimmer.ax"},
    {"{DE9F412B-77C7-4531-97BD-714918C99AA1}", "KVN_AudioTrimmer.ax"},
    {"{4A60512A-A253-4AD3-8990-8894D5FAB506}", "KVN_SubtitlesTrimmer.ax"},
    {"{5B00F980-F0B1-484B-ADE7-69408D9525F7}", "KVN_MKVSplitter.ax"},
    {"{5F19B8FE-BA79-4183-B3CF-FEE4E8F801E4}", "KVN_MP4Demuxer.ax"},
    {"{321A2C0D-60C1-4CAB-9432-5B97F528C95D}", "KVN_FLVDemuxer.ax"},
    {"{D8701C69-1489-4C87-BC13-CC240AB344C0}", "KVN_MPADemuxer.ax"},
    {"{8B475AC9-F39A-4F92-8369-050AACF8C194}", "KVN_SubtitleParser.ax"},
    {"{B94AF8D0-806D-490B-9B86-1E454BD7E169}", "KVN_GPSDataParser.ax"},
    {"{C589E763-6942-43AA-8C5B-C501492AF638}", "KVN_AVISplitter.ax"},
    {"{4C8D7D7E-A543-456A-A108-76989D10EB0F}", "KVN_FileWriter.ax"},
    {"{6432C990-68CD-4913-98FE-C20322E042C0}", "KVN_ASFMuxer.ax"},
    {"{61E2E41C-96CC-494C-B58A-E4635515BBAE}", "KVN_WavMux.ax"},
    {"{E4B7FAF9-9CFF-4FD5-AC16-0F250F5F97B7}", "KVN_MKVMuxer.ax"},
    {"{2816F675-7419-403E-81DF-5A8ACED2DA51}", "KVN_MP4Muxer.ax"},
    {"{3628B659-0014-4833-B8D7-E8EBB863C91B}", "KVN_FLVMuxer.ax"},
    {"{24E92787-1791-45E2-8032-7AFCA1C79D2A}", "KVN_SubtitleWriter.ax"},
    {"{ED3B0F67-5AE9-4413-AB60-027302BA0097}", "KVN_GPSDataWriter.ax"},
    {"{ACF1E213-BE92-400B-AB80-F41C1CD40D4F}", "KVN_GifWriter.ax"},
    {"{901E8DB5-9EAE-4884-89D8-BFB6A452AF4B}", "KVN_ColorSpaceConverter.ax"},
    {"{1B05B1D2-15B6-41F1-B438-1803EF8C3FB0}", "KVN_VP8Decoder.ax"},
    {"{91A948AE-B158-44D5-8EAF-14520BD45E14}", "KVN_VP8Encoder.ax"},
    {"{302F01F6-9284-4D73-98CB-A85BBD2AC6FB}", "KVN_VorbisDecoder.ax"},
    {"{BC4EB321-771F-4E9F-AF67-37C631ECA106}", "em2vd.ax"},
    {"{51A2EBA2-3219-4E37-9170-EE9B85C7E349}", "em2venc_hd.ax"},
    {"{136DCBF5-3874-4B70-AE3E-15997D6334F7}", "empgdmx.ax"},
    {"{0FD7F9F6-747D-46CF-AC0B-FA9DAE4F6299}", "empegmux.ax"},
    {"{3C46A1D3-C35A-48C0-95AD-A1C7143F124B}", "ElMIxReader.dll"},
    {"{E09EDEC9-05E3-4AAA-9554-149F94C24780}", "eavcenc_hd.ax"},
    {"{5C122C6D-8FCC-46F9-AAB7-DCFB0841E04D}", "eavcdec_hd.ax"},
    {"{50FE4845-BF4B-4E56-AD65-E31B44DDF718}", "eavcenc_sd.ax"},
    {"{BB86CDAD-3833-4EEB-820C-FEC4342DE83B}", "eavcdec_sd.ax"},
    {"{9A79C4D0-84CC-46F3-824C-BC5793D5596C}", "emp4dmx.ax"},
    {"{DF696702-D81B-4250-B08F-555660309849}", "emp4mux.ax"},
    {"{96B57CDD-8966-410C-BB1F-C97EEA765C04}", "wmvdmoe2.dll"},
    {"{04FE9017-F873-410E-871E-AB91661A4EF7}", "ffdshow.ax"},
    {"{A086E273-774B-4C18-91DE-80ABA50F446E}", "KVN_OCXSlider.ocx"},
    {"{C55CD88E-F1F1-4529-AC7D-55235F59E5CD}", "KVN_FrameStepper.dll"},
    {"{FFA6C9A9-CD75-4403-A140-3DEAEC746168}", "KVN_AudioPeakReader.dll"},
    {"{64ED307E-CF09-4749-817B-571CD1C0F1E1}", "KVN_SilenceGen.ax"},
    {"{E90AC461-55A8-46F3-853B-D61C1591B92C}", "KVN_TimelineEditingObj.ax"},
    {"{CDBEAFE4-791B-43E2-8ED0-E35DDD2BA91F}", "KVN_MediaFileChopper.ax"},
    {"{D8823A39-72A4-4F98-9EA3-B977BB983138}", "KVN_SubtitleOverlay.ax"},
    {"{55477800-6391-11D4-9326-00D0B78E0A6F}", "elr.ax"},
    {"{9DD6F945-7DEB-409E-BDFA-F8A9B085C87C}", "KVN_WatermarkFilter.ax"},
    {"{2FC93D0D-98FE-4F0A-9CA1-075C7FC7EA3C}", "KVN_TrimmGraphManager.ax"},
    {"{8E5A8FCC-9662-4B6A-BF09-E901A55ABAA9}", "KVN_TimelinePreviewSource.ax"},
    {"{7E46F4C0-AA90-4D84-8548-E11BCE264834}", "KVN_FileSourceAsync.ax"},
};

bool isInModuleTable(const CLSID &classId)
{
    return !FindComponentModuleName(classId).isEmpty();
}

// A module path as the loader uses it: relative paths are taken from the program's folder.
QString fullModulePath(const QString &path)
{
    // An empty path stays empty; with the folder put before it, "no path" would turn into the
    // program's folder and callers could not tell the two apart.
    if (path.isEmpty() || path.startsWith(u'/'))
        return path;
    return GetComponentFolder() + path;
}

// Makes one object and lets the factory go on return. A factory call that succeeds but leaves no
// factory counts as E_FAIL, so the pointer is not used while null.
HRESULT createFromModule(ComponentModule &module, const CLSID &classId, const IID &iid, void **slot)
{
    platform::ComPtr<IClassFactory> factory;
    HRESULT hr = module.GetClassFactory(classId, factory.put());
    if (FAILED(hr) || !factory)
        return FAILED(hr) ? hr : E_FAIL;
    hr = factory->CreateInstance(nullptr, iid, slot);
    return hr;
}

// The program's own in-process factories for what the system provides, and the filters registered
// with their module. A component of the module table is never made in-process here.
HRESULT createOrdinary(const CLSID &classId, const IID &iid, void **slot)
{
    if (!slot)
        return E_POINTER;
    // A class id of the module table passes only when the filter registry has an entry for it with
    // a module path and no create function. The conditions are tested in order, so registration is
    // read only after find has succeeded. Anything else answers REGDB_E_CLASSNOTREG.
    if (isInModuleTable(classId)) {
        platform::graph::FilterRegistration registration;
        if (!platform::graph::FilterRegistry::instance().find(classId, &registration) || registration.create ||
            registration.modulePath.isEmpty())
            return REGDB_E_CLASSNOTREG;
    }
    return platform::graph::createInstance(classId, iid, slot);
}

// A path text below HKEY_CLASSES_ROOT, read into room for 259 characters and a terminating zero;
// a longer one is refused (ERROR_MORE_DATA) rather than cut.
reg::LSTATUS readPathValue(const QString &key, const QString &valueName, QString *path)
{
    reg::HKEY handle = reg::kNullKey;
    reg::LSTATUS status = reg::openKey(reg::HKEY_CLASSES_ROOT, key, &handle);
    if (status != ERROR_SUCCESS)
        return status;
    // 260 UTF-16 units, but the size passed to the query is in bytes: 520.
    char16_t buffer[260] = {};
    std::uint32_t size = sizeof(buffer);
    std::uint32_t type = 0;
    status = reg::queryValue(handle, valueName, &type, buffer, &size);
    // Closed before the status is looked at, so the handle is released on the failing path too.
    reg::closeKey(handle);
    if (status != ERROR_SUCCESS)
        return status;
    // Other value types count as a missing value. A REG_EXPAND_SZ text is taken as it stands,
    // without replacing variables in it.
    if (type != reg::REG_SZ && type != reg::REG_EXPAND_SZ)
        return ERROR_FILE_NOT_FOUND;
    // The size counts bytes and may include the terminating zero. "a.so" stored with its zero is
    // 10 bytes, so 5 characters are read and the cut at the first zero leaves 4.
    QString text = QString::fromUtf16(buffer, size / sizeof(char16_t));
    const qsizetype end = text.indexOf(QChar(u'\0'));
    if (end >= 0)
        text.truncate(end);
    // Reached when all 260 units are filled and none of them is zero; the longest text accepted
    // has 259 characters.
    if (text.size() >= 260)
        return ERROR_MORE_DATA;
    *path = text;
    return ERROR_SUCCESS;
}

} // namespace

ComponentRequest::ComponentRequest(const GUID &applicationId_, const CLSID &classId_, const IID &interfaceId_)
    : applicationId(applicationId_), classId(classId_), interfaceId(interfaceId_)
{}

ComponentRequest ComponentRequest::WithModulePath(const QString &modulePath, const CLSID &classId,
                                                  const IID &interfaceId)
{
    // The null application id sends CreateComponentInstance to its module path branch; a request
    // that has an id does not get its modulePath looked at.
    ComponentRequest request(GUID{}, classId, interfaceId);
    request.modulePath = modulePath;
    return request;
}

// Scans the table by text and adapts the file name. In names beginning with "KVN_" the part from
// the last dot on is replaced, so "KVN_Trimmer.ax" becomes "KVN_Trimmer.so", while "em2vd.ax" is
// returned unchanged. The result is a bare file name; callers put the folder before it.
QString FindComponentModuleName(const CLSID &classId)
{
    const QString text = classId.toString();
    for (const ModuleRow &row : kModules) {
        if (text == QLatin1String(row.clsid)) {
            QString file = QString::fromLatin1(row.file);
            if (file.startsWith(u"KVN_"))
                file = file.left(file.lastIndexOf(u'.')) + QStringLiteral(".so");
            return file;
        }
    }
    return QString();
}

// Needs a living QCoreApplication: without one Qt returns an empty folder and the result would be
// "/".
QString GetComponentFolder()
{
    return QCoreApplication::applicationDirPath() + u'/';
}

// Tries up to three sources in order. A failure of the first two is not reported: the search goes
// on, and the caller gets the code of the last step. The object is written through
// result.interfaceSlot, while the texts in result depend on which source succeeded.
HRESULT CreateComponentInstance(const ComponentRequest &request, ComponentLoadResult &result)
{
    const QString fileName = FindComponentModuleName(request.classId);
    if (!fileName.isEmpty()) {
        const QString path = GetComponentFolder() + fileName;
        ComponentModule module;
        if (SUCCEEDED(module.Load(path))) {
            const HRESULT hr = createFromModule(module, request.classId, request.interfaceId, result.interfaceSlot);
            // Runs after createFromModule has returned, so the class factory is already released
            // here. The new object may live on, as its module stays loaded.
            module.FreeUnused();
            if (SUCCEEDED(hr)) {
                result.modulePath = path;
                return hr;
            }
        }
    }
    // The application id takes precedence over a module path; only one of the two is tried.
    // Success in either branch returns with the version, product name and module path in result
    // left as they were.
    if (!request.applicationId.isNull()) {
        const HRESULT hr =
            CreateFromComponentsKey(request.applicationId, request.classId, request.interfaceId, result.interfaceSlot);
        if (SUCCEEDED(hr))
            return hr;
    } else if (!request.modulePath.isEmpty()) {
        const HRESULT hr =
            CreateFromModulePath(request.modulePath, request.classId, request.interfaceId, result.interfaceSlot);
        if (SUCCEEDED(hr))
            return hr;
    }
    const HRESULT hr = createOrdinary(request.classId, request.interfaceId, result.interfaceSlot);
    if (FAILED(hr))
        return hr;
    // These texts come from the class id's InprocServer32 entry, not from the object just made.
    // Without such an entry the module path and the product name are empty, and creation still
    // counts as a success.
    result.modulePath = GetComServerPath(request.classId);
    result.productName = GetModuleProductName(result.modulePath);
    result.version = GetComponentFileVersion(request.classId);
    return hr;
}

void InstallFilterModuleLoader()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait until the loader is set; later calls do
    // nothing.
    std::call_once(once, [] {
        platform::graph::FilterRegistry::instance().setModuleLoader(
            [](const QString &path, const CLSID &classId, platform::graph::IBaseFilter **filter) {
                // The cast relies on the interface id passed with it: asking for IID_IBaseFilter
                // makes the pointer stored in the slot an IBaseFilter. Another id here would put a
                // pointer of the wrong type into it.
                return CreateFromModulePath(path, classId, platform::graph::IID_IBaseFilter,
                                            reinterpret_cast<void **>(filter));
            });
    });
}

QString GetComponentsKey(const GUID &applicationId, bool skip)
{
    if (skip)
        return QString();
    const QString key = QStringLiteral("CLSID\\") + applicationId.toString() + QStringLiteral("\\Components");
    reg::HKEY handle = reg::kNullKey;
    // Opened only to learn whether the key exists. The handle is closed at once and the key's text
    // is returned, so the caller has nothing to release.
    if (reg::openKey(reg::HKEY_CLASSES_ROOT, key, &handle) != ERROR_SUCCESS)
        return QString();
    reg::closeKey(handle);
    return key;
}

QString GetComponentPathFromKey(const QString &key, const CLSID &classId)
{
    // This also stops the empty text that GetComponentsKey returns for a missing key, so the two
    // calls can be chained without a check between them.
    if (!key.contains(u"Components"))
        return QString();
    QString componentKey = key;
    // Accepts the key with or without its closing backslash: "...\Components" gets one before the
    // class id, "...\Components\" does not get a second.
    if (!key.contains(u"Components\\"))
        componentKey += u'\\';
    componentKey += classId.toString();
    QString path;
    return readPathValue(componentKey, QStringLiteral("Path"), &path) == ERROR_SUCCESS ? path : QString();
}

HRESULT CreateFromComponentsKey(const GUID &applicationId, const CLSID &classId, const IID &iid, void **slot)
{
    const QString path = GetComponentPathFromKey(GetComponentsKey(applicationId, false), classId);
    if (path.isEmpty())
        return E_FAIL;
    return CreateFromModulePath(path, classId, iid, slot);
}

// Loads the module and makes one object through its class factory. The results of Load and
// GetClassFactory are dropped because the factory pointer covers both: without a loaded module or
// its entry point it stays null, and the answer is E_FAIL. Only an error from CreateInstance
// itself reaches the caller with its own code.
HRESULT CreateFromModulePath(const QString &modulePath, const CLSID &classId, const IID &iid, void **slot)
{
    if (modulePath.isEmpty())
        return E_FAIL;
    ComponentModule module;
    (void)module.Load(fullModulePath(modulePath));
    platform::ComPtr<IClassFactory> factory;
    (void)module.GetClassFactory(classId, factory.put());
    if (!factory)
        return E_FAIL;
    const HRESULT hr = factory->CreateInstance(nullptr, iid, slot);
    // The factory holds the module's entry point, so it is released before the module is offered
    // for unloading. Keep this order if FreeUnused ever does real work.
    factory.reset();
    module.FreeUnused();
    return hr;
}

std::uint32_t ReadInprocServerPath(const CLSID &classId, QString *path)
{
    QString text;
    // The empty value name asks for the key's default value.
    const reg::LSTATUS status = readPathValue(
        QStringLiteral("CLSID\\") + classId.toString() + QStringLiteral("\\InprocServer32"), QString(), &text);
    // path may be null when only the status is wanted, and it is left unchanged on failure.
    if (status == ERROR_SUCCESS && path)
        *path = text;
    return status;
}

QString GetComServerPath(const CLSID &classId)
{
    QString path;
    // A registered relative path is completed with the program's folder, as it is for loading, so
    // both refer to the same file.
    return ReadInprocServerPath(classId, &path) == ERROR_SUCCESS ? fullModulePath(path) : QString();
}

QString GetModuleProductName(const QString &modulePath)
{
    if (modulePath.isEmpty() || !QFileInfo(modulePath).isFile())
        return QString();
    return QStringLiteral(CLIPWRIGHT_PRODUCT_NAME);
}

QString GetComponentFileVersion(const CLSID &classId)
{
    return GetModuleFileVersion(GetComServerPath(classId));
}

// Tries to load the module first, and the outcome chooses the way. If it loads, COCXHelper makes
// the control from the path and its answer is final. If it does not, the control window tries by
// class id alone. An empty name fails before either, which is how CreateComponentControl gets past
// a class id that is not in the table.
HRESULT CreateControlFromModule(const QString &moduleName, const CLSID &classId, CComponentControlWindow &controlWindow,
                                std::uint32_t controlId, QWidget *parent, std::uint32_t style)
{
    if (moduleName.isEmpty())
        return E_FAIL;
    const QString path = fullModulePath(moduleName);
    ComponentModule module;
    // Serves as a test that the file can be loaded; the helper below is given the path, not this
    // module.
    const HRESULT loaded = module.Load(path);
    module.FreeUnused();
    const QRect rect(10, 10, 190, 190); // (10, 10) to (200, 200), right and bottom outside
    if (SUCCEEDED(loaded)) {
        COCXHelper helper;
        helper.Init(path, classId);
        // A control that could not be made is a failure, not a success with no window.
        return helper.Create(controlWindow, QString(), style, rect, parent, controlId) ? S_OK : E_FAIL;
    }
    // loaded is a failure code here, so the caller learns why the module did not load when this
    // attempt fails as well.
    return controlWindow.CreateControl(classId, nullptr, QString(), style, rect, parent, controlId) ? S_OK : loaded;
}

HRESULT CreateComponentControl(const ComponentRequest &request, CComponentControlWindow &controlWindow,
                               std::uint32_t controlId, QWidget *parent, std::uint32_t style)
{
    QString moduleName = FindComponentModuleName(request.classId);
    const HRESULT hr = CreateControlFromModule(moduleName, request.classId, controlWindow, controlId, parent, style);
    if (SUCCEEDED(hr))
        return hr;
    // With an application id the name is replaced even when no path is registered. It is then
    // empty, and the second attempt ends with E_FAIL.
    if (!request.applicationId.isNull())
        moduleName = GetComponentPathFromKey(GetComponentsKey(request.applicationId, false), request.classId);
    return CreateControlFromModule(moduleName, request.classId, controlWindow, controlId, parent, style);
}
