#pragma once

#include <QPointer>
#include <QWidget>

#include <utility>

namespace shell {

// A widget made with its owner object and handed to the window tree later: the owner deletes it
// when it goes first, and forgets it when the window tree deleted it first (a frame closing takes
// its children along). GUI thread.
template <class T>
class OwnedWidget
{
public:
    template <class... Args>
    explicit OwnedWidget(Args &&...args) : m_widget(new T(std::forward<Args>(args)...))
    {
    }
    ~OwnedWidget() { delete m_widget.data(); }
    OwnedWidget(const OwnedWidget &) = delete;
    OwnedWidget &operator=(const OwnedWidget &) = delete;

    T *get() const { return m_widget.data(); }
    T *operator->() const { return m_widget.data(); }
    T &operator*() const { return *m_widget; }
    explicit operator bool() const { return !m_widget.isNull(); }

private:
    QPointer<T> m_widget;
};

} // namespace shell
