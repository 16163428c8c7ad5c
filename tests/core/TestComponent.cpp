// A component module for the loader's tests, built twice: beside the test program under a name of
// the module table, and in a sub-folder for registered and given paths.
#include "platform/base/HResult.h"

#include "TestComponentApi.h"

namespace {

const CLSID kServed[] = {
    CLSID_TestComponent,
    platform::Guid::fromString("{FFA6C9A9-CD75-4403-A140-3DEAEC746168}"), // table row KVN_AudioPeakReader
    platform::Guid::fromString("{C55CD88E-F1F1-4529-AC7D-55235F59E5CD}"), // table row KVN_FrameStepper
    platform::Guid::fromString("{A086E273-774B-4C18-91DE-80ABA50F446E}"), // the timeline control
};

class TestComponent final : public platform::RefCounted<ITestComponent>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object,
                                             {{IID_ITestComponent, static_cast<ITestComponent *>(this)}});
    }
    int ModuleTag() override { return TEST_COMPONENT_TAG; }
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT ClipwrightCreateInstance(const CLSID *clsid, const IID *iid,
                                                                                   void **object)
{
    if (!clsid || !iid || !object)
        return E_POINTER;
    *object = nullptr;
    bool served = false;
    for (const CLSID &c : kServed)
        served = served || c == *clsid;
    if (!served)
        return CLASS_E_CLASSNOTAVAILABLE;
    TestComponent *component = new TestComponent;
    const HRESULT hr = component->QueryInterface(*iid, object);
    component->Release();
    return hr;
}
