/*
 * Joins a Window object to a QWidget and gives it numeric messages in place of Qt events. Attach
 * records the object under the widget's handle and installs a WindowBridge, which turns events
 * into WindowProc calls; what an override does not handle goes on to DefWindowProc, which routes
 * commands and closes owned windows. Detach undoes all of this, and both destruction paths,
 * DestroyWindow and widgetGone, end with OnWindowDestroyed. m_defaultReached carries the answer
 * back from DefWindowProc: it is cleared before a close or input message and tells afterwards
 * whether Qt's own handling may go on.
 */
#include "platform/ui/Window.h"

#include "platform/ui/InputTranslator.h"
#include "platform/ui/MessageLoop.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVariant>
#include <QWidget>

namespace platform::ui {

namespace detail {
// SetTimer treats a returned 0 as failure; any other value is the Qt timer id that stopWindowTimer
// takes.
int startWindowTimer(WindowHandle window, UINT id, UINT ms);
void stopWindowTimer(int qtId);
} // namespace detail

namespace {

constexpr const char *kCtrlIdProperty = "clipwright_ctrl_id";

// Not owned: nothing here deletes the target, so it has to be replaced or reset to null before it
// dies.
CommandTarget *g_appCommandTarget = nullptr;

} // namespace

void SetApplicationCommandTarget(CommandTarget *target)
{
    g_appCommandTarget = target;
}

CommandTarget *ApplicationCommandTarget()
{
    return g_appCommandTarget;
}

// Turns the widget's life events into the window's messages.
class WindowBridge : public QObject
{
public:
    WindowBridge(Window *window, QWidget *widget) : QObject(widget), m_window(window)
    {
        widget->installEventFilter(this);
    }
    Window *m_window;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        // The filter is installed only on the QWidget given to the constructor, so the cast holds.
        auto *w = static_cast<QWidget *>(watched);
        // Copied to a local because WM_CLOSE can lead to DestroyWindow, whose Detach deletes this
        // bridge while the handler is still running. After that call m_window can no longer be
        // read.
        Window *window = m_window;
        switch (e->type()) {
        case QEvent::Close: {
            // A disabled window cannot be closed by the user (its close box is input too).
            if (e->spontaneous() && Window::IsInputBlocked(w)) {
                e->ignore();
                return true;
            }
            window->m_defaultReached = false;
            window->WindowProc(WM_CLOSE, 0, 0);
            // An override that did not pass WM_CLOSE on has refused the close, so the event stops
            // here and the widget stays open.
            if (!window->m_defaultReached) {
                e->ignore();
                return true;
            }
            return false;
        }
        case QEvent::Move: {
            // For a top-level window pos() would include the frame; geometry() gives the corner of
            // the client area. A child's position is relative to its parent.
            const QPoint p = w->isWindow() ? w->geometry().topLeft() : w->pos();
            window->WindowProc(WM_MOVE, 0, MAKEPOINTLPARAM(p.x(), p.y()));
            return false;
        }
        case QEvent::Resize: {
            const WPARAM kind = w->isMaximized() ? SIZE_MAXIMIZED : w->isMinimized() ? SIZE_MINIMIZED : SIZE_RESTORED;
            window->WindowProc(
                WM_SIZE, kind,
                MAKELPARAM(static_cast<std::uint16_t>(w->width()), static_cast<std::uint16_t>(w->height())));
            return false;
        }
        case QEvent::Show:
            // Spontaneous show and hide events come from the window system, for example on
            // minimizing; only those caused by the program send WM_SHOWWINDOW.
            if (!e->spontaneous())
                window->WindowProc(WM_SHOWWINDOW, 1, 0);
            return false;
        case QEvent::Hide:
            if (!e->spontaneous())
                window->WindowProc(WM_SHOWWINDOW, 0, 0);
            return false;
        case QEvent::FocusIn:
            window->WindowProc(WM_SETFOCUS, 0, 0);
            return false;
        case QEvent::FocusOut:
            window->WindowProc(WM_KILLFOCUS, 0, 0);
            return false;
        case QEvent::EnabledChange:
            window->WindowProc(WM_ENABLE, w->isEnabled() ? 1 : 0, 0);
            return false;
        default:
            return false;
        }
    }
};

// The plain widget made by Window::Create: paints through the window's OnPaint.
class HostWidget : public QWidget
{
public:
    HostWidget(Window *window, QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags), m_window(window) {}
    Window *m_window;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Null for a placeholder from CreateHostWidget until a Window attaches to it, and again
        // after Detach.
        if (!m_window)
            return;
        QPainter painter(this);
        m_window->OnPaint(painter);
    }
};

Window::Window() = default;

Window::~Window()
{
    // A global window object may outlive the application; its widget cannot be freed then.
    const bool canDelete = m_ownsWidget && m_widget && QCoreApplication::instance();
    // Detach resets the ownership flag and the pointer, so canDelete has to be worked out before
    // it. It also removes the bridge, so deleting the widget sends no WM_DESTROY into a
    // half-destroyed object.
    QWidget *w = Detach();
    if (canDelete)
        delete w;
}

void Window::Attach(QWidget *widget)
{
    if (m_widget == widget)
        return;
    // An earlier widget is only let go here, not deleted, even if it was owned.
    Detach();
    if (!widget)
        return;
    InputTranslator::ensureInstalled();
    m_widget = widget;
    m_ownsWidget = false;
    // The same object is stored twice because Window and MessageTarget are separate types to the
    // handle table, which hands out either pointer.
    WindowHandle::setWindow(widget, this, this);
    m_bridge = new WindowBridge(this, widget);
    if (auto *host = dynamic_cast<HostWidget *>(widget))
        host->m_window = this;
    // The bridge dies with the widget; tell the object before that happens.
    QObject::connect(m_bridge, &QObject::destroyed, [this, bridge = m_bridge] {
        // Detach clears m_bridge before deleting the bridge, so the two match only when the widget
        // itself is dying.
        if (m_bridge == bridge) {
            m_bridge = nullptr;
            widgetGone();
        }
    });
    OnWindowAttached();
}

// Returns the widget, or null if there was none, and gives up ownership: from here on the caller
// or the Qt parent is responsible for it. No message is sent.
QWidget *Window::Detach()
{
    QWidget *w = m_widget.data();
    stopAllTimers();
    if (m_bridge) {
        QObject *bridge = m_bridge;
        m_bridge = nullptr; // so that its destroyed handler does not call back
        if (w)
            w->removeEventFilter(bridge);
        static_cast<WindowBridge *>(bridge)->m_window = nullptr;
        delete bridge;
    }
    if (w) {
        // Only the attachment is cleared. The handle value stays with the widget, so a later
        // Attach to it finds the same handle.
        WindowHandle::setWindow(w, nullptr, nullptr);
        if (auto *host = dynamic_cast<HostWidget *>(w))
            host->m_window = nullptr;
    }
    m_widget.clear();
    m_ownsWidget = false;
    return w;
}

// Runs while the widget is being destroyed. The pointer is cleared first, so a WM_DESTROY handler
// sees no window here, unlike in DestroyWindow, where the widget is still attached.
void Window::widgetGone()
{
    stopAllTimers();
    m_ownsWidget = false;
    m_widget.clear();
    WindowProc(WM_DESTROY, 0, 0);
    OnWindowDestroyed();
}

bool Window::Create(QWidget *parent, const QRect &rect, bool popup)
{
    if (m_widget)
        return false;
    Qt::WindowFlags flags;
    if (popup)
        flags = Qt::Window | Qt::FramelessWindowHint;
    auto *host = new HostWidget(this, parent, flags);
    // The bridge is not installed yet, so no move, size or show message comes before WM_CREATE.
    // The explicit hide() also keeps a child from appearing together with its parent.
    host->setGeometry(rect);
    host->hide();
    AttachOwned(host);
    WindowProc(WM_CREATE, 0, 0);
    return true;
}

void Window::DestroyWindow()
{
    if (!m_widget)
        return;
    // Read before Detach, which resets the flag.
    const bool owned = m_ownsWidget;
    WindowProc(WM_DESTROY, 0, 0);
    QWidget *w = Detach();
    OnWindowDestroyed();
    if (owned && w) {
        // Removes the table entry at once, so the handle resolves to nothing during the time until
        // deleteLater takes effect.
        WindowHandle::forget(w);
        w->hide();
        w->deleteLater();
    }
}

WindowHandle Window::GetSafeHwnd() const
{
    return WindowHandle::of(m_widget.data());
}

// The search stops after the first top-level widget, so a control in a dialog never resolves to
// the window that owns the dialog.
Window *Window::FromWidget(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (Window *window = WindowHandle::of(w).window())
            return window;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(message, wParam, lParam);
}

LRESULT Window::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_COMMAND:
        // The low word is the command id and the high word the notification code; 0 means that a
        // handler took the command.
        return RouteCommand(LOWORD(wParam), HIWORD(wParam)) ? 0 : 1;
    case WM_CLOSE:
        // Tells the bridge that the close was not refused. An adopted widget is left to Qt's own
        // close handling; only an owned one is destroyed here.
        m_defaultReached = true;
        if (m_ownsWidget)
            DestroyWindow();
        return 0;
    case WM_NCHITTEST:
        return HTCLIENT;
    default:
        if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || (message >= WM_KEYDOWN && message <= WM_SYSCHAR) ||
            message == WM_CONTEXTMENU)
            m_defaultReached = true;
        return 0;
    }
}

bool Window::PreTranslateMessage(Msg &)
{
    return false;
}

bool Window::RouteCommand(UINT id, std::uint16_t code)
{
    return OnCmdMsg(id, code);
}

bool Window::RouteUpdate(CommandUI &ui)
{
    return OnUpdateCmdUI(ui);
}

LRESULT Window::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    return WindowProc(message, wParam, lParam);
}

// True means that the message reached DefWindowProc, so the widget's own handling should still
// run; false means that the window procedure consumed it.
bool Window::DeliverInput(UINT message, WPARAM wParam, LPARAM lParam)
{
    m_defaultReached = false;
    WindowProc(message, wParam, lParam);
    return m_defaultReached;
}

bool Window::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    const WindowHandle h = GetSafeHwnd();
    return h && MessageLoop::Post(h, message, wParam, lParam);
}

UINT Window::SetTimer(UINT id, UINT ms)
{
    if (!m_widget)
        return 0;
    // Stops a timer already running under this id, so one id never drives two Qt timers. If the
    // new one fails to start, the old one is gone all the same.
    KillTimer(id);
    const int qtId = detail::startWindowTimer(GetSafeHwnd(), id, ms);
    if (qtId == 0)
        return 0;
    m_timers[id] = qtId;
    return id;
}

bool Window::KillTimer(UINT id)
{
    const auto it = m_timers.find(id);
    if (it == m_timers.end())
        return false;
    detail::stopWindowTimer(it->second);
    m_timers.erase(it);
    return true;
}

void Window::stopAllTimers()
{
    for (const auto &entry : m_timers)
        detail::stopWindowTimer(entry.second);
    m_timers.clear();
}

void Window::OnPaint(QPainter &) {}

void Window::ShowWindow(bool show)
{
    if (m_widget)
        m_widget->setVisible(show);
}

bool Window::IsWindowVisible() const
{
    return m_widget && m_widget->isVisible();
}

bool Window::EnableWindow(bool enable)
{
    if (!m_widget)
        return false;
    const bool wasDisabled = !IsWindowEnabled();
    // A window with children keeps their own state: only its input is blocked (the children are
    // not drawn disabled). A leaf control takes Qt's disabled state, which also changes its look.
    if (m_widget->isWindow() || !m_widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty()) {
        m_widget->setProperty(kInputBlockedProperty, !enable);
        // wasDisabled == enable holds exactly when the state changes: disabled and now enabled, or
        // the reverse. The property raises no EnabledChange event, so WM_ENABLE is sent by hand;
        // the setEnabled branch gets it through the bridge.
        if (wasDisabled == enable)
            WindowProc(WM_ENABLE, enable ? 1 : 0, 0);
    } else {
        m_widget->setEnabled(enable);
    }
    return wasDisabled;
}

bool Window::IsWindowEnabled() const
{
    if (!m_widget)
        return false;
    // EnableWindow blocks a window in one of two ways, so both have to be checked.
    return !m_widget->property(kInputBlockedProperty).toBool() && m_widget->isEnabled();
}

void Window::SetWindowText(const QString &text)
{
    SetWidgetText(m_widget.data(), text);
}

QString Window::GetWindowText() const
{
    return WidgetText(m_widget.data());
}

namespace {
// Tried in this order by both WidgetText and SetWidgetText, so that a text is read back from the
// property it was written to.
constexpr const char *kTextProperties[] = {"text", "title", "plainText"};
} // namespace

QString Window::WidgetText(const QWidget *widget)
{
    if (!widget)
        return {};
    // A top-level widget skips the properties because it may have a "text" that is not its
    // caption, as QMessageBox does.
    if (!widget->isWindow()) {
        for (const char *name : kTextProperties) {
            const QVariant v = widget->property(name);
            if (v.isValid())
                return v.toString();
        }
    }
    return widget->windowTitle();
}

void Window::SetWidgetText(QWidget *widget, const QString &text)
{
    if (!widget)
        return;
    if (!widget->isWindow()) {
        for (const char *name : kTextProperties) {
            // property() gives an invalid QVariant for a name the widget lacks. Without this check
            // setProperty would create a dynamic property and the search would end there.
            if (widget->property(name).isValid()) {
                widget->setProperty(name, text);
                return;
            }
        }
    }
    widget->setWindowTitle(text);
}

QWidget *Window::CreateHostWidget(QWidget *parent)
{
    return new HostWidget(nullptr, parent, {});
}

LRESULT Window::NotifyCommand(QWidget *control, std::uint16_t code)
{
    // Starts at the parent, so a control that has its own Window object does not notify itself.
    Window *parent = control ? FromWidget(control->parentWidget()) : nullptr;
    if (!parent)
        return 0;
    const int id = ControlIdOf(control);
    // The id is cut to 16 bits, so -1 arrives as 65535. lParam carries the handle's number, not a
    // pointer.
    return parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<std::uint16_t>(id), code),
                               static_cast<LPARAM>(WindowHandle::of(control).value()));
}

LRESULT Window::NotifyRecord(QWidget *control, UINT code, NMHDR *record)
{
    Window *parent = control ? FromWidget(control->parentWidget()) : nullptr;
    if (!parent || !record)
        return 0;
    record->hwndFrom = WindowHandle::of(control).value();
    record->idFrom = static_cast<std::uintptr_t>(ControlIdOf(control));
    record->code = code;
    // The call is synchronous and passes the caller's own record, so changes made by the handler
    // are visible to the caller on return.
    return parent->SendMessage(WM_NOTIFY, record->idFrom, reinterpret_cast<LPARAM>(record));
}

LRESULT Window::NotifyScroll(QWidget *control, bool horizontal, std::uint16_t code, std::uint16_t position)
{
    Window *parent = control ? FromWidget(control->parentWidget()) : nullptr;
    if (!parent)
        return 0;
    return parent->SendMessage(horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, position),
                               static_cast<LPARAM>(WindowHandle::of(control).value()));
}

void Window::AttachOwned(QWidget *widget)
{
    // Attach resets the ownership flag, so it is set afterwards; OnWindowAttached therefore still
    // runs with the widget marked as not owned.
    Attach(widget);
    m_ownsWidget = widget != nullptr;
}

QRect Window::GetWindowRect() const
{
    if (!m_widget)
        return {};
    if (m_widget->isWindow())
        return m_widget->frameGeometry();
    return QRect(m_widget->mapToGlobal(QPoint(0, 0)), m_widget->size());
}

QRect Window::GetClientRect() const
{
    return m_widget ? m_widget->rect() : QRect();
}

void Window::MoveWindow(const QRect &rect, bool repaint)
{
    if (!m_widget)
        return;
    // For a top-level window setGeometry excludes the frame while GetWindowRect includes it, so
    // the two rectangles differ on a framed window.
    m_widget->setGeometry(rect);
    if (repaint)
        m_widget->update();
}

void Window::SetWindowPos(const QPoint &topLeft)
{
    if (m_widget)
        m_widget->move(topLeft);
}

// Centers over the given widget, else over the parent, else on the primary screen. All of it is
// computed in screen coordinates: a 200x100 window over a 400x300 area at (100,100) goes to
// (200,200).
void Window::CenterWindow(const QWidget *over)
{
    if (!m_widget)
        return;
    QRect area;
    if (!over)
        over = m_widget->parentWidget();
    if (over)
        area = over->isWindow() ? over->frameGeometry() : QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    QRect r = m_widget->frameGeometry();
    r.moveCenter(area.center());
    if (m_widget->isWindow())
        m_widget->move(r.topLeft());
    else if (m_widget->parentWidget())
        m_widget->move(m_widget->parentWidget()->mapFromGlobal(r.topLeft()));
}

void Window::SetMinimumSize(const QSize &size)
{
    if (m_widget)
        m_widget->setMinimumSize(size);
}

void Window::BringWindowToTop()
{
    if (!m_widget)
        return;
    // Among child widgets this changes only the stacking order; activation applies to top-level
    // windows.
    m_widget->raise();
    if (m_widget->isWindow())
        m_widget->activateWindow();
}

void Window::SetFocus()
{
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

void Window::Invalidate()
{
    // Schedules a paint for later, and Qt merges repeated requests; UpdateWindow paints before it
    // returns.
    if (m_widget)
        m_widget->update();
}

void Window::UpdateWindow()
{
    if (m_widget)
        m_widget->repaint();
}

int Window::GetDlgCtrlID() const
{
    return ControlIdOf(m_widget.data());
}

void Window::SetDlgCtrlID(int id)
{
    SetControlIdOf(m_widget.data(), id);
}

int Window::ControlIdOf(const QWidget *widget)
{
    // 0 stands both for no widget and for a widget that was never given an id.
    return widget ? widget->property(kCtrlIdProperty).toInt() : 0;
}

void Window::SetControlIdOf(QWidget *widget, int id)
{
    if (widget)
        widget->setProperty(kCtrlIdProperty, id);
}

Window *Window::GetParent() const
{
    if (!m_widget || !m_widget->parentWidget())
        return nullptr;
    // The search begins above this widget, so a popup finds the window that owns it.
    return FromWidget(m_widget->parentWidget());
}

} // namespace platform::ui
