#pragma once

#include "controls/ControlIds.h"
#include "platform/ui/Messages.h"

#include <QIcon>

namespace platform::ui {
class Menu;
}

namespace controls {

// The shared menu icons: cells of 21 x 20 pixels (a 20 x 20 icon and a 1-pixel gap) in bitmap 252.
constexpr int IDB_MENU_ICONS = 252;
constexpr int kMenuIconCellWidth = 21;
constexpr int kMenuIconSize = 20;

// The cell of a command's icon, or -1 when it has none.
int MenuIconCell(UINT command);
// The icon of a cell (transparent where the art is, and where it is magenta); null when missing.
QIcon MenuIconOfCell(int cell);
QIcon MenuIconFor(UINT command);
// Gives every item of the menu and its popups whose command has a cell its icon. GUI thread.
void ApplyMenuIcons(platform::ui::Menu &menu);

// Registers the menu resources that the controls load (233, the file labels' menu; 172, the time
// fields' menu). Idempotent.
void RegisterControlMenus();

} // namespace controls
