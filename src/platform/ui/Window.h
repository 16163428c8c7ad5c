#pragma once

#include "platform/ui/CommandTarget.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowHandle.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <map>

class QPainter;

namespace platform::ui {

// The object side of a window: numeric messages, pre-translation, timers by id and the window
// services. Its widget may come later than the object (two-phase life): Attach() adopts an existing
// widget (a QWidget subclass that also derives from Window attaches itself), Create() builds a plain
// host widget that paints through OnPaint. GUI thread only: a worker keeps the WindowHandle (taken
// on the GUI thread) and posts or sends through MessageLoop.
class Window : public CommandTarget, public MessageTarget
{
public:
    Window();
    ~Window() override;
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    // ---- life ----
    // Adopts a widget as this object's window (not owned). Replaces an earlier one.
    void Attach(QWidget *widget);
    // Forgets the widget without destroying it.
    QWidget *Detach();
    // Creates an owned host widget: a child of parent (or a top-level window owned by it when
    // popup is true), at rect in parent coordinates (screen coordinates for a popup), hidden.
    bool Create(QWidget *parent, const QRect &rect, bool popup = false);
    // Destroys an owned widget (later, so that a handler of its own can still return), detaches
    // an adopted one; posted messages to it are dropped from now on.
    void DestroyWindow();

    QWidget *GetWidget() const { return m_widget.data(); }
    WindowHandle GetSafeHwnd() const;
    bool IsWindow() const { return !m_widget.isNull(); }
    // The Window object of a widget or of its nearest ancestor that has one.
    static Window *FromWidget(const QWidget *widget);

    // ---- messages ----
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The default processing: WM_COMMAND is routed through the command maps, WM_CLOSE destroys
    // the window, WM_NCHITTEST answers HTCLIENT; for input messages it lets the widget's own
    // handling run after the window procedure returns.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // None consumed by default.
    bool PreTranslateMessage(Msg &msg) override;
    // WM_COMMAND routing: this object's map; frames route to their view first and then to the
    // application object.
    virtual bool RouteCommand(UINT id, std::uint16_t code);
    // The update handlers of the same route, for menus about to show.
    virtual bool RouteUpdate(CommandUI &ui);

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool DeliverInput(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // ---- timers ----
    // Starts (or restarts, replacing) timer id; WM_TIMER with wParam id arrives every ms
    // milliseconds while the window exists. Returns id, or 0 without a window.
    UINT SetTimer(UINT id, UINT ms);
    bool KillTimer(UINT id);

    // ---- services ----
    void ShowWindow(bool show);
    bool IsWindowVisible() const;
    // Returns true when the window was disabled before (EnableWindow's answer).
    bool EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void SetWindowText(const QString &text);
    QString GetWindowText() const;
    // Rectangles: window rect in screen coordinates, client rect at (0,0).
    QRect GetWindowRect() const;
    QRect GetClientRect() const;
    // Moves and sizes: rect in parent coordinates (screen for top-level windows).
    void MoveWindow(const QRect &rect, bool repaint = true);
    void SetWindowPos(const QPoint &topLeft);
    void CenterWindow(const QWidget *over = nullptr);
    void SetMinimumSize(const QSize &size);
    void BringWindowToTop();
    void SetFocus();
    void Invalidate();
    void UpdateWindow();
    int GetDlgCtrlID() const;
    void SetDlgCtrlID(int id);
    Window *GetParent() const;

    // Control ids live on the widgets, so that plain Qt controls of a dialog have them too.
    static int ControlIdOf(const QWidget *widget);
    static void SetControlIdOf(QWidget *widget, int id);

    // A plain child widget that paints through the OnPaint of the Window later attached to it
    // (dialog placeholders that skinned controls take over).
    static QWidget *CreateHostWidget(QWidget *parent);

    // Control notifications: WM_COMMAND (control id, code; lParam the control) and WM_NOTIFY
    // (control id; lParam the record, which starts with an NMHDR filled in here) sent to the
    // Window that holds the control (its nearest ancestor with a Window object). 0 without one.
    static LRESULT NotifyCommand(QWidget *control, std::uint16_t code);
    static LRESULT NotifyRecord(QWidget *control, UINT code, NMHDR *record);
    // WM_HSCROLL or WM_VSCROLL (code, position; lParam the control) from a scroll bar or slider.
    static LRESULT NotifyScroll(QWidget *control, bool horizontal, std::uint16_t code, std::uint16_t position = 0);

    // The text of a widget as the window layer sees it: the caption of a top-level window, else its "text"
    // (or "title", "plainText") property, else the stored window title.
    static QString WidgetText(const QWidget *widget);
    static void SetWidgetText(QWidget *widget, const QString &text);

protected:
    // Adopts a widget that this object created and owns (deleted with it or by DestroyWindow).
    void AttachOwned(QWidget *widget);
    // Painting of a host widget made by Create().
    virtual void OnPaint(QPainter &painter);
    // Called after Attach or Create gave the object its widget, and before it loses it.
    virtual void OnWindowAttached() {}
    virtual void OnWindowDestroyed() {}

private:
    friend class WindowBridge;
    friend class HostWidget;
    void widgetGone();
    void stopAllTimers();

    QPointer<QWidget> m_widget;
    QObject *m_bridge = nullptr; // event filter on the widget, child of it
    bool m_ownsWidget = false;
    bool m_defaultReached = false; // DefWindowProc ran for the input message being delivered
    std::map<UINT, int> m_timers;  // timer id -> Qt timer id
};

} // namespace platform::ui
