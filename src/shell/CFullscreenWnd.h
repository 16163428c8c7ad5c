#pragma once

#include "platform/ui/Window.h"

#include <QRect>
#include <QWidget>

// The borderless window that holds the video while the view is in full screen: a frameless
// top-level window on the primary screen. Its keys, mouse input, system commands and commands go
// to the owner view by posted messages. Its cursor is the arrow or none. GUI thread only.
class CFullscreenWnd : public QWidget, public platform::ui::Window
{
public:
    explicit CFullscreenWnd(platform::ui::Window &ownerView);
    ~CFullscreenWnd() override;

    // Makes the window at rect (screen coordinates), hidden, with its cursor visible. Once.
    bool Create(const QRect &rect);
    bool IsCreated() const { return m_created; }
    // A changed flag is stored and the cursor is set again through a posted WM_SETCURSOR.
    void SetCursorVisible(bool visible);
    bool IsCursorVisible() const { return m_cursorVisible; }

    bool PreTranslateMessage(platform::ui::Msg &msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void OnSetCursor();

    platform::ui::Window &m_view;
    bool m_created = false;
    bool m_cursorVisible = false;
};
