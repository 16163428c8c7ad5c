#include "core/ComponentModule.h"

#include "platform/base/ModuleEntry.h"

#include <QFile>

#include <dlfcn.h>

namespace {

// The class object a module's entry point stands behind.
class ModuleClassFactory final : public platform::RefCounted<IClassFactory>
{
public:
    ModuleClassFactory(ComponentModuleEntry create, const CLSID &classId) : m_create(create), m_classId(classId) {}

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object,
                                             {{IID_IClassFactory, static_cast<IClassFactory *>(this)}});
    }
    HRESULT CreateInstance(platform::IUnknown *outer, const IID &iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        return m_create(&m_classId, &iid, object);
    }
    HRESULT LockServer(bool) override { return S_OK; }

private:
    ComponentModuleEntry m_create;
    CLSID m_classId;
};

} // namespace

HRESULT ComponentModule::Load(const QString &fullPath)
{
    // dlopen searches the library path for a name without "/": only absolute paths are loaded.
    if (!fullPath.startsWith(u'/'))
        return E_FAIL;
    // Functions are bound when first called: a module serves a few of its entry points at start,
    // and binding all of them would cost a search through every loaded library for each one.
    void *handle = dlopen(QFile::encodeName(fullPath).constData(), RTLD_LAZY | RTLD_LOCAL);
    if (!handle)
        return E_FAIL;
    m_handle = handle;
    return S_OK;
}

void *ComponentModule::GetProc(const char *name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

HRESULT ComponentModule::GetClassFactory(const CLSID &classId, IClassFactory **factory) const
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    const auto create = reinterpret_cast<ComponentModuleEntry>(GetProc(kComponentModuleEntryName));
    if (!create)
        return E_FAIL;
    *factory = new ModuleClassFactory(create, classId);
    return S_OK;
}
