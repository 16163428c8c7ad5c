/*
 * An event filter on the application object turns Qt input into window messages. Each event is
 * offered to MessageLoop::PreTranslate and then to the MessageTarget of the receiving widget; if
 * neither consumes it, the filter returns false and Qt carries on, possibly passing the event to
 * the parent widget, which brings it back here. The last signatures seen let the filter recognise
 * such a repeat. A left press on a caption starts a window drag instead of normal delivery. The
 * capture functions at the end work separately, on Qt's mouse grabber and a remembered widget.
 */
#include "platform/ui/InputTranslator.h"

#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/MessageTarget.h"

#include <QApplication>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace platform::ui {

namespace {

// The identity of one input event across Qt's propagation to the parents: same type, time, place.
struct Signature
{
    // None matches no real input event, so a default Signature means that nothing has been
    // recorded.
    QEvent::Type type = QEvent::None;
    quint64 timestamp = 0;
    QPointF global;
    // Holds the button of a mouse event, the vertical delta of a wheel event or the Qt key of a
    // key event.
    int key = 0;
    // Left out of sameEvent, because propagation changes the receiver. It turns null if the widget
    // is destroyed, and the ancestor test then fails.
    QPointer<QWidget> receiver;

    bool sameEvent(const Signature &o) const
    {
        return type == o.type && timestamp == o.timestamp && global == o.global && key == o.key;
    }
};

// The walk starts at the parent, so a widget is not its own ancestor. An equal signature arriving
// again at the same widget therefore counts as a new event.
bool isStrictAncestor(const QWidget *ancestor, const QWidget *w)
{
    if (!ancestor || !w)
        return false;
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

UINT mouseMessage(const QMouseEvent &e)
{
    // The release and double-click messages follow the press message by one and two:
    // WM_RBUTTONDOWN is 0x0204, its release 0x0205 and its double click 0x0206. Moves ignore this
    // base.
    const int base = e.button() == Qt::RightButton    ? WM_RBUTTONDOWN
                     : e.button() == Qt::MiddleButton ? WM_MBUTTONDOWN
                                                      : WM_LBUTTONDOWN;
    switch (e.type()) {
    case QEvent::MouseButtonPress:
        return base;
    case QEvent::MouseButtonRelease:
        return base + 1;
    case QEvent::MouseButtonDblClick:
        return base + 2;
    default:
        return WM_MOUSEMOVE;
    }
}

class Translator : public QObject
{
public:
    QPointer<QWidget> capture;

protected:
    bool eventFilter(QObject *obj, QEvent *e) override
    {
        // A filter on the application object also sees events for windows and other non-widget
        // objects. The casts to QWidget below depend on this test.
        if (!obj->isWidgetType())
            return false;
        // Comes before the dispatch so that GetKeyState, called from a message handler, answers
        // with the modifiers of this event.
        RecordInputState(*e);
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return mouse(static_cast<QWidget *>(obj), static_cast<QMouseEvent *>(e));
        case QEvent::Wheel:
            return wheel(static_cast<QWidget *>(obj), static_cast<QWheelEvent *>(e));
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return key(static_cast<QWidget *>(obj), static_cast<QKeyEvent *>(e));
        case QEvent::Leave: {
            // Hover tracking: the window learns that the mouse left it.
            MessageTarget *target = WindowHandle::of(static_cast<QWidget *>(obj)).target();
            if (target)
                target->WindowProc(WM_MOUSELEAVE, 0, 0);
            return false;
        }
        case QEvent::ContextMenu: {
            auto *w = static_cast<QWidget *>(obj);
            // Returning true swallows the event, so Qt does not act on it for a blocked window
            // either.
            if (MessageTarget::IsInputBlocked(w))
                return true;
            MessageTarget *target = WindowHandle::of(w).target();
            if (!target)
                return false;
            const QPoint g = static_cast<QContextMenuEvent *>(e)->globalPos();
            // A true result from deliver asks for Qt's default handling, while a true result from
            // a filter stops the event, hence the negation.
            return !deliver(target, WM_CONTEXTMENU, WindowHandle::of(w).value(), MAKEPOINTLPARAM(g.x(), g.y()));
        }
        default:
            return false;
        }
    }

private:
    // The last event offered to pre-translation, with the widget that first received it.
    Signature m_preTranslated;
    // The last event handed to a window procedure. It stays set when the procedure declines, which
    // keeps ancestors from getting the same event.
    Signature m_delivered;
    QPointer<QWidget> m_dragWindow;       // dragged by the program (no system move)
    QPointer<QWidget> m_systemDragWindow; // dragged by the window system
    QPoint m_dragOffset;

    // Runs the window procedure; true when it asked for the default (Qt's own) handling.
    static bool deliver(MessageTarget *target, UINT message, WPARAM wParam, LPARAM lParam)
    {
        return target->DeliverInput(message, wParam, lParam);
    }

    // Pre-translation once per event, delivery once to the innermost window that has a Window
    // object. Returns true when the event is consumed.
    bool route(QWidget *w, Signature sig, UINT message, WPARAM wParam, LPARAM lParam)
    {
        sig.receiver = w;
        const bool propagated = m_preTranslated.sameEvent(sig) && isStrictAncestor(w, m_preTranslated.receiver);
        if (!propagated) {
            m_preTranslated = sig;
            // A new event forgets the earlier delivery, so an old signature that happens to be
            // equal cannot suppress it.
            m_delivered = Signature();
            Msg msg{WindowHandle::of(w), message, wParam, lParam};
            if (MessageLoop::PreTranslate(msg))
                return true;
        }
        return deliverOnce(w, sig, message, wParam, lParam);
    }

    bool mouse(QWidget *w, QMouseEvent *e)
    {
        // During a drag by the program, moves with the left button held only reposition the window
        // and produce no WM_MOUSEMOVE.
        if (m_dragWindow && e->type() == QEvent::MouseMove && (e->buttons() & Qt::LeftButton)) {
            m_dragWindow->move(e->globalPosition().toPoint() - m_dragOffset);
            return true;
        }
        if (m_dragWindow && e->type() == QEvent::MouseButtonRelease) {
            endDrag();
            return true;
        }
        // The window system moved the window; the first mouse event without the button held after
        // it tells that the user let go.
        if (m_systemDragWindow && (e->type() == QEvent::MouseButtonRelease || !(e->buttons() & Qt::LeftButton)))
            endDrag();
        if (MessageTarget::IsInputBlocked(w))
            return true;
        const QPoint g = e->globalPosition().toPoint();
        Signature sig{e->type(), e->timestamp(), e->globalPosition(), static_cast<int>(e->button()), {}};
        // A press that a window inside already took and passed on to Qt stays with it: Qt's own
        // propagation to the parents is not a click on them.
        if (m_delivered.sameEvent(sig) && isStrictAncestor(w, m_delivered.receiver))
            return false;
        // The hit test gets screen coordinates. A caption answer bypasses pre-translation and the
        // client message: the target gets WM_NCLBUTTONDOWN and the top-level window starts to
        // move.
        if (e->type() == QEvent::MouseButtonPress && e->button() == Qt::LeftButton) {
            if (MessageTarget *target = WindowHandle::of(w).target()) {
                if (target->WindowProc(WM_NCHITTEST, 0, MAKEPOINTLPARAM(g.x(), g.y())) == HTCAPTION) {
                    target->WindowProc(WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), MAKEPOINTLPARAM(g.x(), g.y()));
                    startDrag(w->window(), g);
                    return true;
                }
            }
        }
        const QPoint p = e->position().toPoint();
        return route(w, sig, mouseMessage(*e), MouseKeyFlags(e->buttons(), e->modifiers()),
                     MAKEPOINTLPARAM(p.x(), p.y()));
    }

    void startDrag(QWidget *top, QPoint global)
    {
        // Ends a drag still on record first, so that its window gets WM_EXITSIZEMOVE before the
        // next WM_ENTERSIZEMOVE goes out.
        endDrag();
        if (MessageTarget *target = WindowHandle::of(top).target())
            target->WindowProc(WM_ENTERSIZEMOVE, 0, 0);
        // startSystemMove returns false where the platform cannot move the window itself. The
        // mouse moves then drive it through m_dragWindow.
        if (QWindow *handle = top->windowHandle(); handle && handle->startSystemMove()) {
            m_systemDragWindow = top;
            return;
        }
        m_dragWindow = top;
        // The offset keeps the grabbed point under the pointer: a press at (500, 300) on a window
        // at (400, 250) stores (100, 50), and a move to (520, 310) puts the window at (420, 260).
        m_dragOffset = global - top->pos();
    }

    // Tells the dragged window that the user let it go.
    void endDrag()
    {
        // Takes a copy and clears both pointers before the procedure runs, so a handler that
        // causes further mouse events finds no drag in progress.
        QPointer<QWidget> top = m_dragWindow ? m_dragWindow : m_systemDragWindow;
        m_dragWindow.clear();
        m_systemDragWindow.clear();
        if (!top)
            return;
        if (MessageTarget *target = WindowHandle::of(top).target())
            target->WindowProc(WM_EXITSIZEMOVE, 0, 0);
    }

    bool wheel(QWidget *w, QWheelEvent *e)
    {
        if (MessageTarget::IsInputBlocked(w))
            return true;
        const QPoint g = e->globalPosition().toPoint();
        // Going through the signed 16-bit type keeps the sign in the bits: a delta of -120 becomes
        // 0xFF88 in the high word of wParam.
        const auto delta = static_cast<std::uint16_t>(static_cast<std::int16_t>(e->angleDelta().y()));
        Signature sig{e->type(), e->timestamp(), e->globalPosition(), e->angleDelta().y(), {}};
        // Unlike the other mouse messages, the wheel message carries screen coordinates.
        return route(w, sig, WM_MOUSEWHEEL,
                     MAKEWPARAM(static_cast<std::uint16_t>(MouseKeyFlags(e->buttons(), e->modifiers())), delta),
                     MAKEPOINTLPARAM(g.x(), g.y()));
    }

    bool key(QWidget *w, QKeyEvent *e)
    {
        if (MessageTarget::IsInputBlocked(w))
            return true;
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        // A key without a virtual key code is left wholly to Qt.
        if (!TranslateKeyEvent(*e, &message, &wParam, &lParam))
            return false;
        Signature sig{e->type(), e->timestamp(), QPointF(), e->key(), w};
        // The same test as in route(), made here because the character step below needs its result
        // too.
        const bool propagated = m_preTranslated.sameEvent(sig) && isStrictAncestor(w, m_preTranslated.receiver);
        if (!propagated) {
            m_preTranslated = sig;
            m_delivered = Signature();
            Msg down{WindowHandle::of(w), message, wParam, lParam};
            if (MessageLoop::PreTranslate(down))
                return true;
        }
        // The key message, then its characters, as the message loop translates them.
        bool eaten = deliverOnce(w, sig, message, wParam, lParam);
        // Characters go out only with the first arrival of a press; otherwise each ancestor that
        // Qt propagates to would get the text again.
        if (e->type() == QEvent::KeyPress && !propagated) {
            const UINT charMessage = (message == WM_SYSKEYDOWN) ? WM_SYSCHAR : WM_CHAR;
            // The text may hold no character or several. Each becomes its own message with the
            // lParam of the key, and one that pre-translation takes ends the loop.
            for (const QChar c : e->text()) {
                Msg ch{WindowHandle::of(w), charMessage, c.unicode(), lParam};
                if (MessageLoop::PreTranslate(ch))
                    return true;
                if (MessageTarget *target = WindowHandle::of(w).target())
                    eaten = !target->DeliverInput(charMessage, c.unicode(), lParam) || eaten;
            }
        }
        return eaten;
    }

    // Delivery to the innermost Window only; true when the event is consumed.
    bool deliverOnce(QWidget *w, Signature sig, UINT message, WPARAM wParam, LPARAM lParam)
    {
        sig.receiver = w;
        MessageTarget *target = WindowHandle::of(w).target();
        // A widget without a target leaves m_delivered alone, so the event can still reach a
        // parent that has one.
        if (!target)
            return false;
        if (m_delivered.sameEvent(sig) && isStrictAncestor(w, m_delivered.receiver))
            return false;
        m_delivered = sig;
        return !deliver(target, message, wParam, lParam);
    }
};

Translator *g_translator = nullptr;

} // namespace

void InputTranslator::ensureInstalled()
{
    // Without an application object nothing is installed, and a later call can still do it.
    if (g_translator || !qApp)
        return;
    g_translator = new Translator;
    g_translator->setParent(qApp);
    // The application object owns the translator and deletes it. Resetting the pointer then lets
    // ensureInstalled serve a later application object.
    QObject::connect(g_translator, &QObject::destroyed, [] { g_translator = nullptr; });
    qApp->installEventFilter(g_translator);
}

namespace {

// The window that holds the capture, kept here as well: platforms that cannot grab the mouse
// (the headless one) still answer GetCapture as SetCapture left it.
QPointer<QWidget> &captureHolder()
{
    // The QPointer turns null when the widget is destroyed, so GetCapture does not return a dead
    // widget.
    static QPointer<QWidget> holder;
    return holder;
}

} // namespace

void SetCapture(QWidget *widget)
{
    // Only a different grabber is released. A null widget thus drops the current grab and, below,
    // empties the holder.
    if (QWidget *old = QWidget::mouseGrabber(); old && old != widget)
        old->releaseMouse();
    captureHolder() = widget;
    if (widget && QGuiApplication::platformName() != QLatin1String("offscreen"))
        widget->grabMouse();
}

void ReleaseCapture()
{
    captureHolder().clear();
    if (QWidget *w = QWidget::mouseGrabber())
        w->releaseMouse();
}

QWidget *GetCapture()
{
    // Qt's own grabber comes first; the remembered widget answers only when Qt reports none.
    if (QWidget *grabber = QWidget::mouseGrabber())
        return grabber;
    return captureHolder().data();
}

} // namespace platform::ui
