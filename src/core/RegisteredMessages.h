#pragma once

#include "platform/ui/MessageLoop.h"

#include <QString>
#include <QWidget> // the UI layer's window header needs it complete

// The registered window messages by which controls and tool windows report to their owners. Each is
// registered during static initialisation, in this order; the same name always gives the same id,
// so every module that includes this header holds the same values.

inline const UINT WM_CALCULATOR_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_CALCULATOR_CMD"));
inline const UINT WM_INTERVALSLISTCLTR_CMD =
    platform::ui::RegisterWindowMessage(QStringLiteral("WM_INTERVALSLISTCLTR_CMD"));
inline const UINT WM_JOINERBAR_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_JOINERBAR_CMD"));
inline const UINT WM_JOINER_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_JOINER_CMD"));
inline const UINT WM_AUDIOLISTCTRL_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_AUDIOLISTCTRL_CMD"));
inline const UINT WM_LOGWINDOW_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_LOGWINDOW_CMD"));
inline const UINT WM_MEDIA_LIBRARY_CTRL = platform::ui::RegisterWindowMessage(QStringLiteral("WM_MEDIA_LIBRARY_CTRL"));
inline const UINT WM_SKIN_LIST_CTRL_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_SKIN_LIST_CTRL_CMD"));
inline const UINT WM_SMART_TRIMMING_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_SMART_TRIMMING_CMD"));
inline const UINT WM_TASKLISTCTRL_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_TASKLISTCTRL_CMD"));
inline const UINT WM_TASKLIST_CMD = platform::ui::RegisterWindowMessage(QStringLiteral("WM_TASKLIST_CMD"));
inline const UINT WM_TIME_EDIT = platform::ui::RegisterWindowMessage(QStringLiteral("WM_TIME_EDIT"));
inline const UINT WM_MEDIALIB_INDEXATION_FINISHED =
    platform::ui::RegisterWindowMessage(QStringLiteral("WM_MEDIALIB_INDEXATION_FINISHED"));
inline const UINT WM_TRAYICON_NOTIFY = platform::ui::RegisterWindowMessage(QStringLiteral("WM_TRAYICON_NOTIFY"));
