#pragma once

#include "controls/ControlIds.h"
#include "dialogs/DialogIds.h"
#include "prefs/HotKeyAction.h"

#include <cstdint>

// The numbers of the batch manager and its grid: resources, controls, command ids, and the codes
// of its two message protocols (the owner's WM_TASKLIST_CMD operations and the grid's
// WM_TASKLISTCTRL_CMD codes), and the join manager's WM_JOINER_CMD operations; values kept as the
// files and peers know them.
namespace tasks {

inline constexpr int kTaskListTemplate = 227;
inline constexpr int kTaskListMenuBar = 228;
inline constexpr int kTaskListIcon = 270;
inline constexpr int kTaskGridId = 1086;
inline constexpr int kLogPaneId = 1066;
inline constexpr int kStatusBarId = 59393;
inline constexpr int kInPlaceListId = 1;

// Layout of the window, in pixels.
inline constexpr int kLogPaneHeight = 150;
inline constexpr int kStatusBarHeight = 17;
inline constexpr int kMinWidth = 600;
inline constexpr int kMinHeight = 300;
inline constexpr int kMinHeightWithLog = 450;

// Sent by the preferences window when one of its hotkeys is pressed; wParam the command id.
inline constexpr std::uint32_t kHotKeyCommand = prefs::kHotKeyMessage;

// The menu bar's and the grid's commands, defined with the controls, where the preferences' hotkey
// tables name them too.
namespace cmd = controls::taskListCmd;

// WM_TASKLIST_CMD operations (lParam) to the owner.
namespace op {
inline constexpr std::intptr_t Start = 0; // wParam 0 all, 1 the selected tasks
inline constexpr std::intptr_t AddTask = 1;
inline constexpr std::intptr_t LoadList = 2;
inline constexpr std::intptr_t SaveList = 3;
inline constexpr std::intptr_t SaveListAs = 4;
inline constexpr std::intptr_t EditTask = 5;  // wParam the row
inline constexpr std::intptr_t MenuState = 6; // wParam the enable bits; sent
inline constexpr std::intptr_t OpenClip = 7;  // wParam the clip of the current task
inline constexpr std::intptr_t UpdateTask = 8;
inline constexpr std::intptr_t DroppedFiles = 9;
} // namespace op

// The enable bits of operation 6.
namespace enable {
inline constexpr std::uintptr_t Add = 0x1;
inline constexpr std::uintptr_t Update = 0x2;
inline constexpr std::uintptr_t Load = 0x4;
inline constexpr std::uintptr_t Save = 0x8;
inline constexpr std::uintptr_t Start = 0x10;
} // namespace enable

// WM_TASKLISTCTRL_CMD codes (lParam) from the grid.
namespace code {
inline constexpr std::intptr_t DoubleClick = 0;
inline constexpr std::intptr_t RowSelected = 1;
inline constexpr std::intptr_t Save = 2;
inline constexpr std::intptr_t Load = 3;
inline constexpr std::intptr_t Delete = 4;
inline constexpr std::intptr_t ChangeFileName = 6; // wParam 1 source, 0 output
inline constexpr std::intptr_t EditTask = 7;
inline constexpr std::intptr_t Start = 8; // wParam 0 all, 1 the selected tasks
inline constexpr std::intptr_t AudioStream = 9;
inline constexpr std::intptr_t VideoStream = 10;
inline constexpr std::intptr_t ObeySamples = 11;
inline constexpr std::intptr_t ChangeOutFolder = 13;
inline constexpr std::intptr_t DisableAudio = 14;
inline constexpr std::intptr_t DisableVideo = 15;
} // namespace code

// WM_JOINER_CMD operations (lParam) from the join manager to the view, defined with the dialogs,
// whose progress window sends one of them too.
namespace joiner = dialogs::joinerOp;

// The grid's columns.
namespace column {
inline constexpr int Number = 0;
inline constexpr int Type = 1;
inline constexpr int Source = 2;
inline constexpr int Intervals = 3;
inline constexpr int Dest = 4;
inline constexpr int Fragments = 5;
inline constexpr int FullTime = 6;
inline constexpr int Audio = 7;
inline constexpr int Video = 8;
inline constexpr int ObeySamples = 9;
inline constexpr int FullParsing = 10;
inline constexpr int Accuracy = 11;
inline constexpr int Count = 12;
} // namespace column

} // namespace tasks
