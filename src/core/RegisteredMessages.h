#pragma once

#include "platform/ui/Messages.h"

// The registered window messages by which controls and tool windows report to their owners. The
// global initialisers register them all, in this order (core/Globals.cpp); the same name always
// gives the same id, so a window that registers a name itself holds the same value.
extern const UINT WM_CALCULATOR_CMD;
extern const UINT WM_INTERVALSLISTCLTR_CMD;
extern const UINT WM_JOINERBAR_CMD;
extern const UINT WM_JOINER_CMD;
extern const UINT WM_AUDIOLISTCTRL_CMD;
extern const UINT WM_LOGWINDOW_CMD;
extern const UINT WM_MEDIA_LIBRARY_CTRL;
extern const UINT WM_SKIN_LIST_CTRL_CMD;
extern const UINT WM_SMART_TRIMMING_CMD;
extern const UINT WM_TASKLISTCTRL_CMD;
extern const UINT WM_TASKLIST_CMD;
extern const UINT WM_TIME_EDIT;
extern const UINT WM_MEDIALIB_INDEXATION_FINISHED;
extern const UINT WM_RESIZEVIDEOWINDOW;
extern const UINT WM_TRAYICON_NOTIFY;
