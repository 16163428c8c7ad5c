/*
 * Remembers which widget and window have the keyboard, and later returns it if the closing window
 * would leave it nowhere. Restore depends on an earlier Record; both targets are weak pointers, so
 * a widget deleted in between reads as null.
 */
#include "platform/ui/KeyboardReturn.h"

#include <QApplication>

namespace platform::ui {

namespace {

// False when either pointer is null, so a null `closing` rules nothing out. Qt's isAncestorOf
// stops at window borders: a separate dialog parented to `window` is not inside it.
bool inside(const QWidget *w, const QWidget *window)
{
    return w && window && (w == window || window->isAncestorOf(w));
}

} // namespace

void KeyboardReturn::Record()
{
    m_focus = QApplication::focusWidget();
    m_window = m_focus ? m_focus->window() : QApplication::activeWindow();
}

void KeyboardReturn::Restore(const QWidget *closing, QWidget *fallback)
{
    // Another modal window up meanwhile keeps the keyboard; it gives it back itself.
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != closing)
        return;
    QWidget *now = QApplication::focusWidget();
    QWidget *active = QApplication::activeWindow();
    // A keyboard in a window that is hidden now, or in the one closing, is nowhere.
    const bool lost = !active || !active->isVisible() || inside(active, closing) || !now ||
                      !now->window()->isVisible() || inside(now, closing);
    if (!lost)
        return;
    QWidget *target = m_focus && m_focus->isVisible() && m_focus->isEnabled() && !inside(m_focus, closing)
                          ? m_focus.data()
                          : nullptr;
    // First choice is the recorded widget's window, then the recorded window, then the fallback's.
    QWidget *window = target                               ? target->window()
                      : m_window && m_window->isVisible() ? m_window.data()
                      : fallback                          ? fallback->window()
                                                          : nullptr;
    if (!window || !window->isVisible() || inside(window, closing))
        return;
    window->activateWindow();
    // Without a target, a window that remembers its own focus widget keeps it.
    if (target)
        target->setFocus(Qt::ActiveWindowFocusReason);
    else if (!window->focusWidget())
        window->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace platform::ui
