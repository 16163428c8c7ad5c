/*
 * Covers the screen with black for the full-screen video and passes the input that reaches it to
 * the owner view. Create places the window once; PreTranslateMessage reposts keys, mouse input and
 * system commands to the view, while WindowProc posts it a copy of WM_COMMAND. Cursor changes go
 * through a posted WM_SETCURSOR, so OnSetCursor applies the flag as it stands when that message is
 * handled.
 */
#include "shell/CFullscreenWnd.h"

#include <QPainter>

CFullscreenWnd::CFullscreenWnd(platform::ui::Window &ownerView) : QWidget(nullptr), m_view(ownerView)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    hide();
    Attach(this);
}

CFullscreenWnd::~CFullscreenWnd() = default;

bool CFullscreenWnd::Create(const QRect &rect)
{
    if (m_created)
        return true;
    setGeometry(rect);
    m_created = true;
    // The flag starts false, so this call counts as a change and posts the first WM_SETCURSOR.
    SetCursorVisible(true);
    return true;
}

void CFullscreenWnd::SetCursorVisible(bool visible)
{
    if (visible == m_cursorVisible)
        return;
    m_cursorVisible = visible;
    PostMessage(WM_SETCURSOR, 0, 0);
}

void CFullscreenWnd::OnSetCursor()
{
    setCursor(m_cursorVisible ? Qt::ArrowCursor : Qt::BlankCursor);
}

bool CFullscreenWnd::PreTranslateMessage(platform::ui::Msg &msg)
{
    const UINT m = msg.message;
    const bool key =
        m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_SYSCHAR;
    const bool mouse = m >= WM_MOUSEMOVE && m <= WM_MOUSEWHEEL;
    if (key || mouse || m == WM_SYSCOMMAND) {
        m_view.PostMessage(m, msg.wParam, msg.lParam);
        // Consumed here, so that this window does not also act on a message the view will receive.
        return true;
    }
    return Window::PreTranslateMessage(msg);
}

LRESULT CFullscreenWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SETCURSOR:
        OnSetCursor();
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_COMMAND:
        m_view.PostMessage(message, wParam, lParam);
        break;
    default:
        break;
    }
    return DefWindowProc(message, wParam, lParam);
}

void CFullscreenWnd::paintEvent(QPaintEvent *)
{
    // The player draws the picture over it; the rest of the screen stays black.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}
