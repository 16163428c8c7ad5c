/*
 * Answers window queries by wrapping the widget QApplication reports with WindowHandle::of, which
 * turns null into a null handle, and lets WaitCursor push and pop Qt's override cursor.
 */
#include "platform/ui/WindowServices.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace platform::ui {

WindowHandle GetFocusWindow()
{
    return WindowHandle::of(QApplication::focusWidget());
}

WindowHandle GetForegroundWindow()
{
    return WindowHandle::of(QApplication::activeWindow());
}

WindowHandle WindowFromPoint(QPoint screenPos)
{
    return WindowHandle::of(QApplication::widgetAt(screenPos));
}

WindowHandle FindTopLevelWindow(const QString &title)
{
    // Titles can repeat; the first match in Qt's list wins.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle() == title)
            return WindowHandle::of(w);
    return {};
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

WaitCursor::~WaitCursor()
{
    QApplication::restoreOverrideCursor();
}

} // namespace platform::ui
