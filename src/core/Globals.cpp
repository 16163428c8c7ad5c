#include "core/Globals.h"

#include "core/ProfileParser.h"
#include "core/RegisteredMessages.h"

#include "platform/base/MessageNames.h"

// One translation unit fixes the order of construction: the log first, since everything built
// after it may write to it. The priority puts both ahead of the globals of other translation
// units, whose order the language leaves open.
CLogger g_Logger __attribute__((init_priority(1000)));
CTimingProfiler g_TimingProfiler __attribute__((init_priority(1001)));
QString g_ComponentProfile = QString::fromUtf16(kDefaultCodecProfile);

// The registered messages, in the order their ids are handed out.
const std::uint32_t WM_CALCULATOR_CMD = platform::registerMessageName(QStringLiteral("WM_CALCULATOR_CMD"));
const std::uint32_t WM_INTERVALSLISTCLTR_CMD = platform::registerMessageName(QStringLiteral("WM_INTERVALSLISTCLTR_CMD"));
const std::uint32_t WM_JOINERBAR_CMD = platform::registerMessageName(QStringLiteral("WM_JOINERBAR_CMD"));
const std::uint32_t WM_JOINER_CMD = platform::registerMessageName(QStringLiteral("WM_JOINER_CMD"));
const std::uint32_t WM_AUDIOLISTCTRL_CMD = platform::registerMessageName(QStringLiteral("WM_AUDIOLISTCTRL_CMD"));
const std::uint32_t WM_LOGWINDOW_CMD = platform::registerMessageName(QStringLiteral("WM_LOGWINDOW_CMD"));
const std::uint32_t WM_MEDIA_LIBRARY_CTRL = platform::registerMessageName(QStringLiteral("WM_MEDIA_LIBRARY_CTRL"));
const std::uint32_t WM_SKIN_LIST_CTRL_CMD = platform::registerMessageName(QStringLiteral("WM_SKIN_LIST_CTRL_CMD"));
const std::uint32_t WM_SMART_TRIMMING_CMD = platform::registerMessageName(QStringLiteral("WM_SMART_TRIMMING_CMD"));
const std::uint32_t WM_TASKLISTCTRL_CMD = platform::registerMessageName(QStringLiteral("WM_TASKLISTCTRL_CMD"));
const std::uint32_t WM_TASKLIST_CMD = platform::registerMessageName(QStringLiteral("WM_TASKLIST_CMD"));
const std::uint32_t WM_TIME_EDIT = platform::registerMessageName(QStringLiteral("WM_TIME_EDIT"));
const std::uint32_t WM_MEDIALIB_INDEXATION_FINISHED = platform::registerMessageName(QStringLiteral("WM_MEDIALIB_INDEXATION_FINISHED"));
const std::uint32_t WM_RESIZEVIDEOWINDOW = platform::registerMessageName(QStringLiteral("WM_RESIZEVIDEOWINDOW"));
const std::uint32_t WM_TRAYICON_NOTIFY = platform::registerMessageName(QStringLiteral("WM_TRAYICON_NOTIFY"));
