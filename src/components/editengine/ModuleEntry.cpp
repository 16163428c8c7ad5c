/*
 * Creates the engine for a caller outside the module and hands out the requested interface,
 * turning exceptions into result codes.
 */
#include "components/editengine/CEditEngineControl.h"
#include "contracts/EditEngineApi.h"

#include <new>

// The module's factory: a new engine object per call. Nothing thrown inside leaves the module.
extern "C" __attribute__((visibility("default"))) HRESULT ClipwrightCreateInstance(const CLSID *clsid, const IID *iid,
                                                                                   void **object)
{
    // The pointers are checked before use, and the result is cleared so that a refused class
    // leaves null behind.
    if (!clsid || !iid || !object)
        return E_POINTER;
    *object = nullptr;
    if (*clsid != CLSID_EditEngineControl)
        return CLASS_E_CLASSNOTAVAILABLE;
    try {
        platform::ComPtr<CEditEngineControl> engine = platform::makeCom<CEditEngineControl>();
        return engine->QueryInterface(*iid, object);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}
