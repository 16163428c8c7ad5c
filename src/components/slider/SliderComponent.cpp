/*
 * Makes the slider component for a class id and an interface id, and through it the slider widget,
 * which is handed back both as a widget and as its control interface.
 */
#include "SliderComponent.h"

#include "SliderWidget.h"

#include <new>

namespace slider {

namespace {

class SliderComponent final : public platform::RefCounted<ISliderComponent>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object,
                                             {{IID_ISliderComponent, static_cast<ISliderComponent *>(this)}});
    }

    ISliderControl *CreateControlWidget(QWidget *parent, ISliderHost *host, QWidget **widget) override
    {
        // Checked before the widget is made, so a refused call leaves no child behind in parent.
        if (!widget)
            return nullptr;
        auto *control = new SliderWidget(parent);
        control->SetHost(host);
        *widget = control;
        return control;
    }
};

} // namespace

HRESULT CreateSliderComponent(const CLSID *clsid, const IID *iid, void **object)
{
    if (!clsid || !iid || !object)
        return E_POINTER;
    *object = nullptr;
    if (*clsid != CLSID_KVNSlider)
        return CLASS_E_CLASSNOTAVAILABLE;
    try {
        // The local reference frees the component if QueryInterface refuses the iid; on success
        // the caller's own reference keeps it alive.
        platform::ComPtr<SliderComponent> component = platform::makeCom<SliderComponent>();
        return component->QueryInterface(*iid, object);
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace slider
