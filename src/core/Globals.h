#pragma once

#include "core/CLogger.h"
#include "core/CTimingProfiler.h"

#include <QString>

// The program's global services, built by static initialisation in this order and destroyed in
// the reverse order at exit. The log starts off with no file; the profiler has no figures. The
// log and the profiler are built before every other global of the program (the application object
// among them), since those may write to the log while they are built.
extern CLogger g_Logger;
extern CTimingProfiler g_TimingProfiler;
// The codec profile text handed to the components; starts as the default profile.
extern QString g_ComponentProfile;
