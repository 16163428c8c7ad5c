#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"
#include "platform/base/Unknown.h"

#include <QString>

inline const IID IID_IClassFactory = platform::Guid::fromString("{00000001-0000-0000-C000-000000000046}");

// A class object: creates instances of one class.
class IClassFactory : public platform::IUnknown
{
public:
    virtual HRESULT CreateInstance(platform::IUnknown *outer, const IID &iid, void **object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;
};

// One loaded module, by full path only, never through a library search path. The holder never
// unloads it. Any thread.
class ComponentModule
{
public:
    // E_FAIL for a path that is not absolute or a module that does not load.
    HRESULT Load(const QString &fullPath);
    bool IsLoaded() const { return m_handle != nullptr; }
    void *GetProc(const char *name) const;
    // The class object of the class id, served by the module's entry point; E_FAIL without a
    // module or entry point.
    HRESULT GetClassFactory(const CLSID &classId, IClassFactory **factory) const;
    // Modules stay loaded while the process runs, since objects they made may still be alive.
    void FreeUnused() {}

private:
    void *m_handle = nullptr;
};
