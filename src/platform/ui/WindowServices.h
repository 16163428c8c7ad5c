#pragma once

#include "platform/ui/WindowHandle.h"

#include <QPoint>
#include <QString>

class QWidget;

namespace platform::ui {

// Process-wide window queries and the wait cursor. GUI thread.

// The widget that has the keyboard focus, or null.
WindowHandle GetFocusWindow();
// The active top-level window of this program, or null.
WindowHandle GetForegroundWindow();
// The innermost visible widget of this program at a screen point, or null.
WindowHandle WindowFromPoint(QPoint screenPos);
// A visible or hidden top-level window of this program with exactly this title, or null.
WindowHandle FindTopLevelWindow(const QString &title);

// Shows the busy cursor for its lifetime (nests).
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace platform::ui
