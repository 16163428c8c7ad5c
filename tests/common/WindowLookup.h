#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QWidget>

#include <type_traits>

// The program's own windows and controls as the window system and the dialogs list them, for the
// suites that look at what the program shows rather than ask the object that made it. GUI thread.

namespace clipwright::test {

namespace detail {

// A window type with a window object is looked up through it; any other is a widget type.
template <class T>
inline constexpr bool kHasWindowObject = std::is_base_of_v<platform::ui::Window, T>;

// The top-level widget `w` as a T: its window object when T has one, else the widget itself.
template <class T>
T *asTopWindow(QWidget *w)
{
    if constexpr (kHasWindowObject<T>) {
        auto *window = dynamic_cast<T *>(platform::ui::Window::FromWidget(w));
        return window && window->GetWidget() == w ? window : nullptr;
    } else {
        return dynamic_cast<T *>(w);
    }
}

template <class T>
const QWidget *widgetOf(const T *window)
{
    if constexpr (kHasWindowObject<T>)
        return window->GetWidget();
    else
        return window;
}

} // namespace detail

// The one top-level window that is a T (through its window object, or as a widget for a widget type
// without one) and, when `owner` is given, that `owner` owns; null while none is made, or when
// several are.
template <class T>
T *topWindow(const QWidget *owner = nullptr)
{
    T *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        T *window = detail::asTopWindow<T>(w);
        if (window && (!owner || w->parentWidget() == owner)) {
            if (found)
                return nullptr;
            found = window;
        }
    }
    return found;
}

// Whether that window is made and shows.
template <class T>
bool topWindowShown(const QWidget *owner = nullptr)
{
    const T *window = topWindow<T>(owner);
    return window && detail::widgetOf(window)->isVisible();
}

// The control of `dialog` with dialog id `id`, as the T it is; null when it has none of that type.
template <class T>
T *dialogControl(const platform::ui::Dialog &dialog, int id)
{
    return dynamic_cast<T *>(dialog.GetDlgItem(id));
}

// The one control of `window` that is a T, for the controls that carry no id of their own; null when it
// has none, or several.
template <class T>
T *onlyControl(const platform::ui::Window &window)
{
    T *found = nullptr;
    if (const QWidget *root = window.GetWidget()) {
        for (QWidget *w : root->findChildren<QWidget *>()) {
            if (auto *control = dynamic_cast<T *>(w)) {
                if (found)
                    return nullptr;
                found = control;
            }
        }
    }
    return found;
}

// The one control of `window` that is a T or, while `window` has none (a view's controls before its
// first update places them), the one top-level window that is one; null when several are.
template <class T>
T *placedOrOwnWindow(const platform::ui::Window &window)
{
    if (T *control = onlyControl<T>(window))
        return control;
    const QWidget *root = window.GetWidget();
    if (root)
        for (QWidget *w : root->findChildren<QWidget *>())
            if (dynamic_cast<T *>(w))
                return nullptr;
    return topWindow<T>();
}

} // namespace clipwright::test
