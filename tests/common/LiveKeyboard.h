#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QObject>
#include <Qt>
#include <QtTest/qtestspontaneevent.h>

#include <optional>

namespace clipwright::test {

// The live keyboard (what QGuiApplication::queryKeyboardModifiers answers) moved on before the
// program handles an input event, as on a busy machine where the user let a modifier go before the
// queued key was handled. Armed with a state, it reports that state from the window system as the
// next key or button event reaches a widget, ahead of the program's handling; the report goes to
// no widget, so the program never sees it as input. Made after the program's own application
// filters, so it runs before them. GUI thread.
class LiveKeyboard : public QObject
{
public:
    LiveKeyboard() { QCoreApplication::instance()->installEventFilter(this); }
    ~LiveKeyboard() override { QCoreApplication::instance()->removeEventFilter(this); }
    LiveKeyboard(const LiveKeyboard &) = delete;
    LiveKeyboard &operator=(const LiveKeyboard &) = delete;

    void atNextInput(Qt::KeyboardModifiers live)
    {
        m_armed = live;
        m_reported.reset();
    }
    // The live state right after the report, read back; empty until an event came.
    std::optional<Qt::KeyboardModifiers> reported() const { return m_reported; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A call a worker posts to a non-widget is read only once its receiver takes it over.
        if (!m_armed || !watched->isWidgetType())
            return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::MouseButtonPress)
            return false;
        const Qt::KeyboardModifiers live = *m_armed;
        m_armed.reset();
        // The window system's own events set the live state, whoever receives them.
        QKeyEvent report(QEvent::KeyRelease, 0, live);
        QSpontaneKeyEvent::setSpontaneous(&report);
        QCoreApplication::instance()->notify(&m_sink, &report);
        m_reported = QGuiApplication::queryKeyboardModifiers();
        return false;
    }

private:
    QObject m_sink;
    std::optional<Qt::KeyboardModifiers> m_armed;
    std::optional<Qt::KeyboardModifiers> m_reported;
};

} // namespace clipwright::test
