#pragma once

#include "platform/ui/Messages.h"
#include "platform/ui/WindowHandle.h"

class QWidget;

namespace platform::ui {

// One message as the pre-translation chain and the window procedures see it.
struct Msg
{
    WindowHandle hwnd;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// What the message loop and the input translation deliver to: a window's procedure, its
// pre-translation and its input. Window implements it and WindowHandle::target() hands it out, so
// that the delivering side never needs the window class. GUI thread only.
class MessageTarget
{
public:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // Sees every posted and input message aimed at this window or any child of it before it is
    // dispatched; true consumes it.
    virtual bool PreTranslateMessage(Msg &msg) = 0;
    // For the input translation: runs the window procedure and tells whether it asked for the
    // default processing (the widget's own Qt handling then runs).
    virtual bool DeliverInput(UINT message, WPARAM wParam, LPARAM lParam) = 0;

    // True when the widget or an ancestor in its top-level window was disabled by EnableWindow.
    static bool IsInputBlocked(const QWidget *widget);

protected:
    // The widget property EnableWindow sets on a window whose input it blocks.
    static constexpr const char *kInputBlockedProperty = "clipwright_disabled";

    // Windows are owned as windows, never deleted through this interface.
    ~MessageTarget() = default;
};

} // namespace platform::ui
