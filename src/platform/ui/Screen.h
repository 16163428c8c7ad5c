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
int MonitorCount();
// Logical dots per inch / 96 of the primary screen (1.0 without a screen).
double DpiScale();

} // namespace platform::ui
