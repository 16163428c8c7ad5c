#pragma once

#include "core/CLogger.h"
#include "core/CTimingProfiler.h"

// The program's global services, built by static initialisation in this order and destroyed in
// the reverse order at exit. The log starts off with no file; the profiler has no figures.
extern CLogger g_Logger;
extern CTimingProfiler g_TimingProfiler;
