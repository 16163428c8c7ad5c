// The export of KVN_OCXSlider.so: the timeline control's class object.
#include "SliderComponent.h"

extern "C" __attribute__((visibility("default"))) HRESULT ClipwrightCreateInstance(const CLSID *clsid, const IID *iid,
                                                                                   void **object)
{
    return slider::CreateSliderComponent(clsid, iid, object);
}
