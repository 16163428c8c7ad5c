#pragma once

#include "platform/ui/Messages.h"

namespace platform::ui {
class Menu;
class Window;
} // namespace platform::ui

namespace controls {

// The time fields' context menu (resource 172): localising its items, and mirroring the check and
// grey states that the main frame's menu keeps for the positioning and time-format commands.
// GUI thread.
void LocalizeTimeEditMenu(platform::ui::Menu &menu);
// Copies the state words of 32902 and 32903 from the owner's submenu 4 and, with timeModes, of
// 33144 and 33149 from submenu 2, as both check and enable flags.
void CopyOwnerMenuStates(platform::ui::Menu &menu, const platform::ui::Menu &owner, bool timeModes);
// The menu of a frame window (the main frame); null for other windows.
platform::ui::Menu *MenuOfWindow(platform::ui::Window *window);

} // namespace controls
