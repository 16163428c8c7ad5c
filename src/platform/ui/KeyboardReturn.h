#pragma once

#include <QPointer>
#include <QWidget>

namespace platform::ui {

// Gives the keyboard back, when a window closes, to the widget that had it when the window opened
// (or to that widget's window when the widget itself is gone or hidden), so that the shortcuts of
// the window underneath work again without a click. GUI thread.
class KeyboardReturn
{
public:
    // Notes where the keyboard is now.
    void Record();
    // Gives it back when it is nowhere, or still inside `closing`; a keyboard that went elsewhere
    // meanwhile stays there. With nothing noted (the keyboard was nowhere), `fallback` gets it.
    void Restore(const QWidget *closing, QWidget *fallback = nullptr);

private:
    QPointer<QWidget> m_focus;
    QPointer<QWidget> m_window;
};

// Records on construction, restores on destruction: for a window run modally in between.
class KeyboardReturnScope
{
public:
    explicit KeyboardReturnScope(const QWidget *closing = nullptr) : m_closing(closing) { m_return.Record(); }
    ~KeyboardReturnScope() { m_return.Restore(m_closing); }
    KeyboardReturnScope(const KeyboardReturnScope &) = delete;
    KeyboardReturnScope &operator=(const KeyboardReturnScope &) = delete;
    void SetClosing(const QWidget *closing) { m_closing = closing; }

private:
    KeyboardReturn m_return;
    QPointer<const QWidget> m_closing;
};

} // namespace platform::ui
