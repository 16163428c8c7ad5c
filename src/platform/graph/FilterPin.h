#pragma once

#include "Interfaces.h"

#include <QString>

namespace platform::graph {

// What a filter walks of its pins: the pin's interface, its name, and the state hooks input pins
// act on. Keeps the filter apart from the pin classes, which hold a reference to their filter.
// Called by the filter with its lock held (the hooks) or while it lists its pins.
class FilterPin
{
public:
    virtual IPin *pinInterface() = 0;
    virtual const QString &name() const = 0;
    // The filter stopped or started running; nothing to do for an output pin.
    virtual void onFilterStop() {}
    virtual void onFilterRun() {}

protected:
    // Pins are owned by their filter and never deleted through this interface.
    ~FilterPin() = default;
};

} // namespace platform::graph
