#pragma once

#include "platform/ui/Messages.h"

#include <QtGlobal>

#include <cstdint>

class QWidget;

namespace platform::ui {

class MessageTarget;
class Window;

// A window reference that can be kept, compared, packed into a wParam/lParam and tested after
// the window is gone: each widget gets a process-unique number on first use, never reused.
// Copying and comparing are safe on any thread; resolving (widget(), window()) only on the GUI thread.
class WindowHandle
{
public:
    WindowHandle() = default;

    // The handle of a widget (assigned on first use); a null handle for nullptr. GUI thread.
    static WindowHandle of(const QWidget *widget);
    static WindowHandle fromValue(std::uintptr_t value) { return WindowHandle(value); }

    std::uintptr_t value() const { return m_value; }
    bool isNull() const { return m_value == 0; }
    explicit operator bool() const { return m_value != 0; }

    // The widget while it exists, else nullptr. GUI thread.
    QWidget *widget() const;
    // The Window object attached to the widget, if any. GUI thread.
    Window *window() const;
    // The same object as the target the message loop delivers to. GUI thread.
    MessageTarget *target() const;
    bool isAlive() const { return widget() != nullptr; }

    friend bool operator==(WindowHandle a, WindowHandle b) { return a.m_value == b.m_value; }
    friend bool operator!=(WindowHandle a, WindowHandle b) { return a.m_value != b.m_value; }

private:
    explicit WindowHandle(std::uintptr_t value) : m_value(value) {}
    std::uintptr_t m_value = 0;

    friend class Window;
    // window and target are one object, seen as each (both null to detach).
    static void setWindow(const QWidget *widget, Window *window, MessageTarget *target);
    // The widget is being destroyed: its handle reads as gone from now on.
    static void forget(const QWidget *widget);
};

} // namespace platform::ui
