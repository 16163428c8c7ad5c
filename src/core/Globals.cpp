#include "core/Globals.h"

#include "core/ProfileParser.h"
#include "core/RegisteredMessages.h"

#include "platform/ui/MessageLoop.h"

// One translation unit fixes the order of construction: the log first, since everything built
// after it may write to it. The priority puts both ahead of the globals of other translation
// units, whose order the language leaves open.
CLogger g_Logger __attribute__((init_priority(1000)));
CTimingProfiler g_TimingProfiler __attribute__((init_priority(1001)));
QString g_ComponentProfile = QString::fromUtf16(kDefaultCodecProfile);

// The registered messages, in the order their ids are handed out.
const UINT WM_CALCULATOR_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_CALCULATOR_CMD"));
const UINT WM_INTERVALSLISTCLTR_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_INTERVALSLISTCLTR_CMD"));
const UINT WM_JOINERBAR_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_JOINERBAR_CMD"));
const UINT WM_JOINER_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_JOINER_CMD"));
const UINT WM_AUDIOLISTCTRL_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_AUDIOLISTCTRL_CMD"));
const UINT WM_LOGWINDOW_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_LOGWINDOW_CMD"));
const UINT WM_MEDIA_LIBRARY_CTRL = platform::ui::RegisterWindowMessage(QStringLiteral("WM_MEDIA_LIBRARY_CTRL"));
const UINT WM_SKIN_LIST_CTRL_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_SKIN_LIST_CTRL_CMD"));
const UINT WM_SMART_TRIMMING_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_SMART_TRIMMING_CMD"));
const UINT WM_TASKLISTCTRL_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_TASKLISTCTRL_CMD"));
const UINT WM_TASKLIST_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_TASKLIST_CMD"));
const UINT WM_TIME_EDIT = platform::ui::RegisterWindowMessage(QStringLiteral("WM_TIME_EDIT"));
const UINT WM_MEDIALIB_INDEXATION_FINISHED = platform::ui::RegisterWindowMessage(QStringLiteral("WM_MEDIALIB_INDEXATION_FINISHED"));
const UINT WM_RESIZEVIDEOWINDOW = platform::ui::RegisterWindowMessage(QStringLiteral("WM_RESIZEVIDEOWINDOW"));
const UINT WM_TRAYICON_NOTIFY = platform::ui::RegisterWindowMessage(QStringLiteral("WM_TRAYICON_NOTIFY"));
