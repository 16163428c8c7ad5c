#pragma once

#include "platform/graph/Interfaces.h"

#include <vector>

namespace filters {

// The pins of a filter in its order that have the direction, each with a reference.
std::vector<platform::ComPtr<platform::graph::IPin>> pinsOf(platform::graph::IBaseFilter *filter,
                                                            platform::graph::PIN_DIRECTION direction);

} // namespace filters
