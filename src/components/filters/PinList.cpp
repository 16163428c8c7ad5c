/*
 * Collects the pins of a filter that face one way by walking its enumerator; a null filter or
 * failed enumeration gives an empty list.
 */
#include "PinList.h"

namespace filters {

using namespace platform::graph;
using platform::ComPtr;

std::vector<ComPtr<IPin>> pinsOf(IBaseFilter *filter, PIN_DIRECTION direction)
{
    std::vector<ComPtr<IPin>> pins;
    ComPtr<IEnumPins> e;
    if (!filter || FAILED(filter->EnumPins(e.put())) || !e)
        return pins;
    IPin *p = nullptr;
    while (e->Next(1, &p, nullptr) == S_OK) {
        // Next hands over a reference, so the pointer is attached and released on every path.
        ComPtr<IPin> pin = ComPtr<IPin>::attach(p);
        PIN_DIRECTION d = PINDIR_INPUT;
        if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction)
            pins.push_back(pin);
    }
    return pins;
}

} // namespace filters
