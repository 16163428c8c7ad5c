#pragma once

#include <cstdint>

// The registered window messages by which controls and tool windows report to their owners. The
// global initialisers register them all, in this order (core/Globals.cpp); the same name always
// gives the same id, so a window that registers a name itself holds the same value.
extern const std::uint32_t WM_CALCULATOR_CMD;
extern const std::uint32_t WM_INTERVALSLISTCLTR_CMD;
extern const std::uint32_t WM_JOINERBAR_CMD;
extern const std::uint32_t WM_JOINER_CMD;
extern const std::uint32_t WM_AUDIOLISTCTRL_CMD;
extern const std::uint32_t WM_LOGWINDOW_CMD;
extern const std::uint32_t WM_MEDIA_LIBRARY_CTRL;
extern const std::uint32_t WM_SKIN_LIST_CTRL_CMD;
extern const std::uint32_t WM_SMART_TRIMMING_CMD;
extern const std::uint32_t WM_TASKLISTCTRL_CMD;
extern const std::uint32_t WM_TASKLIST_CMD;
extern const std::uint32_t WM_TIME_EDIT;
extern const std::uint32_t WM_MEDIALIB_INDEXATION_FINISHED;
extern const std::uint32_t WM_RESIZEVIDEOWINDOW;
extern const std::uint32_t WM_TRAYICON_NOTIFY;
