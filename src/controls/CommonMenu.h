#pragma once

#include "controls/ControlIds.h"
#include "platform/ui/Messages.h"

namespace controls {

// Registers menu 232 (once; GUI thread).
void RegisterCommonMenu();

} // namespace controls
