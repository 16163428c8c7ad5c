#include "components/editengine/SmartComponents.h"

// The factory of a companion module of the engine (capability checker, silence component,
// key-frame manager, index reader): each module file serves the classes it is named for.
extern "C" __attribute__((visibility("default"))) HRESULT ClipwrightCreateInstance(const CLSID *clsid, const IID *iid,
                                                                                   void **object)
{
    if (!clsid || !iid || !object)
        return E_POINTER;
    return editengine::createEngineComponent(*clsid, *iid, object);
}
