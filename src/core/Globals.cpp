#include "core/Globals.h"

#include "core/ProfileParser.h"

// One translation unit fixes the order of construction: the log first, since everything built
// after it may write to it. The priority puts both ahead of the globals of other translation
// units, whose order the language leaves open.
CLogger g_Logger __attribute__((init_priority(1000)));
CTimingProfiler g_TimingProfiler __attribute__((init_priority(1001)));
QString g_ComponentProfile = QString::fromUtf16(kDefaultCodecProfile);
