#pragma once

#include "timeline/IEditingView.h"

#include <QString>

#include <cstdint>

namespace platform::ui {
class Window;
}

// Helpers shared by the undo action classes. GUI thread.
namespace undo {

// The localised name for the key, with the program's string-table entry as the default.
QString nameFromStringTable(const char *key, std::uint32_t stringId);
// The localised name for the key with an English default.
QString nameWithDefault(const char *key, const char *defaultText);
// The editing view behind a window pointer; null for any other window or none.
IEditingView *editingViewOf(platform::ui::Window *window);

template <typename Action>
using ApplyMethod = void (IEditingView::*)(Action &);

// Sets the direction (0 Do, 1 Undo) and applies the action through the view it holds, when it has
// one; with `snapshot` the view first saves the timeline into the action's before-state.
template <typename Action>
void applyThroughView(Action &action, std::uint8_t direction, ApplyMethod<Action> apply, bool snapshot)
{
    action.m_direction = direction;
    if (!action.m_pView)
        return;
    if (snapshot)
        action.m_pView->SaveTimelineState(action.m_pBefore.get());
    (action.m_pView->*apply)(action);
}

// Sets the direction and applies the action when the window it holds is the editing view.
template <typename Action>
void applyThroughWindow(Action &action, std::uint8_t direction, ApplyMethod<Action> apply)
{
    action.m_direction = direction;
    if (IEditingView *view = editingViewOf(action.m_pWnd))
        (view->*apply)(action);
}

} // namespace undo
