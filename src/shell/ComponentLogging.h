#pragma once

#include "platform/base/HResult.h"
#include "platform/graph/Interfaces.h"

#include <QString>

// The log folder handed to the components that write logs of their own: the program's log folder
// while logging is on, else an empty text.
QString ComponentLogFolder(bool logging);

// Hands a component its log folder (the log folder parameter, a text) through its configuration
// interface; E_POINTER without one, else the answer of the set.
[[nodiscard]] HRESULT SetComponentLogPath(platform::graph::IModuleConfig *config, bool logging);
