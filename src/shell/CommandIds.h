#pragma once

#include "controls/ControlIds.h"
#include "platform/ui/Messages.h"

#include <cstdint>

// The shell's names for the command ids of its menus, buttons and relayed commands and the view's
// control ids (defined with the controls), the view's timer ids and the media library's indexing
// modes; the numbers are kept, as settings, command lines and other windows' messages carry them.
// Any thread may read them.
namespace shell {

// The commands and the view's control ids are defined with the controls, where the preferences'
// hotkey tables and the menu icons name them too.
using namespace controls::commands;

// The view's timers.
inline constexpr UINT kTimerRunProgress = 2;     // polls the progress of a run
inline constexpr UINT kTimerIdleCursor = 3;      // hides the idle cursor in full screen
inline constexpr UINT kTimerEditingPlayback = 4; // follows the editing player while it plays
inline constexpr UINT kTimerAutoBackup = 5;      // writes the project backups while auto-backup is on
inline constexpr UINT kTimerPreviewPlayback = 6; // follows the media library's preview player
inline constexpr UINT kAutoBackupPeriodMs = 10000;

// The Tools menu's place in the frame's menu bar.
inline constexpr int kToolsMenu = 5;

} // namespace shell

// Indexing modes: what follows when the media library's indexing has ended.
namespace IndexingMode {
constexpr std::int32_t None = 0;           // nothing
constexpr std::int32_t DropAll = 1;        // put every library item on the timeline
constexpr std::int32_t ApplyProject = 2;   // apply the kept project timeline
constexpr std::int32_t MatchTimelines = 3; // match the open timelines with the kept items
constexpr std::int32_t DropAtPoint = 4;    // drop the kept items at the kept point
} // namespace IndexingMode
