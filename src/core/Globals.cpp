#include "core/Globals.h"

// One translation unit fixes the order of construction: the log first, since everything built
// after it may write to it.
CLogger g_Logger;
CTimingProfiler g_TimingProfiler;
