#pragma once

#include "platform/graph/Interfaces.h"

// Tells one of the maker's components where the program logs: the full path of the log folder
// while logging is on, an empty text while it is off, set on its log-folder option. E_POINTER for a
// null interface; else the option call's result. Any thread.
HRESULT SetComponentLogPath(platform::graph::IModuleConfig *config, bool loggingOn);
