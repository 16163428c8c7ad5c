#include "platform/ui/WindowHandle.h"

#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <mutex>

namespace platform::ui {

namespace {

constexpr const char *kHandleProperty = "clipwright_hwnd";

// The object attached to a widget, as a Window and as the target the message loop delivers to.
struct Attached
{
    Window *window = nullptr;
    MessageTarget *target = nullptr;
};

struct Entry
{
    QPointer<QWidget> widget;
    Attached attached;
};

// Handles are created and resolved on the GUI thread; the lock only keeps the table sound when
// a worker asks for a widget's state through the message layer's checks.
struct Table
{
    std::mutex mutex;
    QHash<std::uintptr_t, Entry> entries;
    std::uintptr_t next = 0x10;
};

Table &table()
{
    static Table t;
    return t;
}

// What is attached to the widget of a handle while it exists; nothing for a gone widget.
Attached attachedTo(std::uintptr_t value)
{
    if (!value)
        return {};
    Table &t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.constFind(value);
    if (it == t.entries.constEnd() || !it->widget)
        return {};
    return it->attached;
}

} // namespace

WindowHandle WindowHandle::of(const QWidget *widget)
{
    if (!widget)
        return {};
    const QVariant stored = widget->property(kHandleProperty);
    if (stored.isValid())
        return WindowHandle(static_cast<std::uintptr_t>(stored.toULongLong()));
    auto *w = const_cast<QWidget *>(widget);
    std::uintptr_t value = 0;
    {
        Table &t = table();
        std::lock_guard lock(t.mutex);
        value = t.next;
        t.next += 4;
        t.entries.insert(value, Entry{QPointer<QWidget>(w), {}});
    }
    w->setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(value));
    QObject::connect(w, &QObject::destroyed, [value] {
        Table &t = table();
        std::lock_guard lock(t.mutex);
        t.entries.remove(value);
    });
    return WindowHandle(value);
}

QWidget *WindowHandle::widget() const
{
    if (!m_value)
        return nullptr;
    Table &t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.constFind(m_value);
    return it == t.entries.constEnd() ? nullptr : it->widget.data();
}

Window *WindowHandle::window() const
{
    return attachedTo(m_value).window;
}

MessageTarget *WindowHandle::target() const
{
    return attachedTo(m_value).target;
}

void WindowHandle::setWindow(const QWidget *widget, Window *window, MessageTarget *target)
{
    const WindowHandle h = of(widget);
    if (!h)
        return;
    Table &t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.entries.find(h.m_value);
    if (it != t.entries.end())
        it->attached = {window, target};
}

} // namespace platform::ui

namespace platform::ui {

void WindowHandle::forget(const QWidget *widget)
{
    if (!widget)
        return;
    const QVariant stored = widget->property(kHandleProperty);
    if (!stored.isValid())
        return;
    Table &t = table();
    std::lock_guard lock(t.mutex);
    t.entries.remove(static_cast<std::uintptr_t>(stored.toULongLong()));
}

} // namespace platform::ui
