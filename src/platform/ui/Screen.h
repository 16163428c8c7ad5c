#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace platform::ui {

// Screen geometry in logical pixels. GUI thread.
QRect PrimaryScreenRect();
// The bounding rectangle of all screens.
QRect VirtualScreenRect();
// The work area (screen minus panels) of the screen holding a point, or of the primary screen.
QRect WorkArea(QPoint onScreen);
QRect WorkArea();
// Where a window's frame goes to lie on the work area of the screen holding its centre: wholly
// along each side it fits, else with its top-left corner (where title bar and menus start) on the
// area. The frame's own top-left when it already does.
QPoint OnWorkArea(const QRect &frame);
int MonitorCount();
// Logical dots per inch / 96 of the primary screen (1.0 without a screen).
double DpiScale();

} // namespace platform::ui
