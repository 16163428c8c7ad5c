/*
 * Runs a small frameless video window that handles its own moving, resizing and placement.
 * WindowProc is the hub: HitTest sorts mouse points into corners and body, a press on a corner
 * goes to BeginResize, and later mouse moves go to TrackResize if the window system did not take
 * the resize over. Moves refresh the offset from the parent, size changes refit the video area and
 * attach the player to it again, and destruction hands offset and size to the host. The host,
 * player and video area may each be null, and the code checks for that before using them.
 */
#include "dialogs/CDialogCameraExtraView.h"

#include "controls/CSkinStatic.h"
#include "dialogs/DialogIds.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Screen.h"
#include "player/CPlayerAdvBase.h"

#include <QPainter>
#include <QWindow>

#include <algorithm>

using namespace platform::ui;
using namespace dialogs::cameraExtraView;

namespace {

constexpr int kCorner = 10; // px of each resizing corner
constexpr int kMargin = 3;  // px between the window's edge and the video
const QColor kBody(70, 70, 70);
const QColor kMarks(230, 230, 230);

} // namespace

CDialogCameraExtraView::CDialogCameraExtraView(QWidget *parent, ICameraExtraViewHost *host)
    : Dialog(kTemplate, parent), m_pHost(host)
{
    DialogTemplates::RegisterPopup(kTemplate, QSize(kMinWidth, kMinHeight));
}

bool CDialogCameraExtraView::OnInitDialog()
{
    Dialog::OnInitDialog();
    QWidget *w = GetWidget();
    w->setMinimumSize(kMinWidth, kMinHeight);
    m_pVideoArea = new controls::CSkinStatic(w);
    // The margin is taken off on both sides: at the minimum width of 185 the video is 185 - 2 * 3
    // = 179 wide.
    m_pVideoArea->Create(QString(), QRect(kMargin, kMargin, w->width() - 2 * kMargin, w->height() - 2 * kMargin),
                         kVideoArea);
    m_pVideoArea->SetBkColor(RGB(70, 70, 70), true);
    // Input over the video belongs to the window: it is dragged and resized through it.
    m_pVideoArea->setAttribute(Qt::WA_TransparentForMouseEvents);
    return true;
}

// The right and bottom limits are applied first, the left and top last, so a window larger than
// the screen keeps its top-left corner visible. On a screen from 0 to 1920, a window 185 wide at x
// = 1800 moves to 1735. A negative screen origin works the same way.
void CDialogCameraExtraView::ClampToRect(int &x, int &y, QSize window, const QRect &screen)
{
    const int right = screen.x() + screen.width();
    const int bottom = screen.y() + screen.height();
    if (x + window.width() > right)
        x = right - window.width();
    if (y + window.height() > bottom)
        y = bottom - window.height();
    x = std::max(x, screen.x());
    y = std::max(y, screen.y());
}

void CDialogCameraExtraView::ClampToScreen(int &x, int &y) const
{
    const QWidget *w = GetWidget();
    ClampToRect(x, y, w ? w->frameGeometry().size() : QSize(), VirtualScreenRect());
}

void CDialogCameraExtraView::OnPaint(QPainter &painter)
{
    const QRect client = GetClientRect();
    const int w = client.width();
    const int h = client.height();
    painter.fillRect(client, kBody);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(kMarks, 1));
    // Three points make an L in each corner, one pixel in from the edge: the last column is w - 1,
    // so the right-hand marks stand at w - 2.
    const QPoint marks[4][3] = {
        {{1, 4}, {1, 1}, {5, 1}},
        {{w - 5, 1}, {w - 2, 1}, {w - 2, 5}},
        {{w - 2, h - 5}, {w - 2, h - 2}, {w - 6, h - 2}},
        {{4, h - 2}, {1, h - 2}, {1, h - 6}},
    };
    for (const auto &mark : marks)
        painter.drawPolyline(mark, 3);
}

LRESULT CDialogCameraExtraView::HitTest(QPoint screen) const
{
    const QRect r = GetWindowRect();
    // QRect::right() is the last column inside, hence the + 1: with left 100 and width 200 it is
    // 299, and the corner covers 290 to 299.
    const QRect bottomRight(r.right() - kCorner + 1, r.bottom() - kCorner + 1, kCorner, kCorner);
    const QRect bottomLeft(r.left(), r.bottom() - kCorner + 1, kCorner, kCorner);
    const QRect topRight(r.right() - kCorner + 1, r.top(), kCorner, kCorner);
    const QRect topLeft(r.left(), r.top(), kCorner, kCorner);
    if (bottomRight.contains(screen))
        return HTBOTTOMRIGHT;
    if (bottomLeft.contains(screen))
        return HTBOTTOMLEFT;
    if (topRight.contains(screen))
        return HTTOPRIGHT;
    if (topLeft.contains(screen))
        return HTTOPLEFT;
    // The rest of the window passes for a title bar, which is what makes it draggable by its body.
    return r.contains(screen) ? HTCAPTION : HTNOWHERE;
}

void CDialogCameraExtraView::OnMove()
{
    QWidget *w = GetWidget();
    QWidget *parent = w ? w->parentWidget() : nullptr;
    // A minimized parent has no useful position, so the last offset is kept.
    if (!parent || parent->window()->isMinimized())
        return;
    // From the top-left corner of the parent's window rectangle (its frame, for a top-level window).
    const QPoint origin = parent->isWindow() ? parent->frameGeometry().topLeft() : parent->mapToGlobal(QPoint(0, 0));
    const QPoint offset = w->frameGeometry().topLeft() - origin;
    m_nOffsetX = offset.x();
    m_nOffsetY = offset.y();
}

void CDialogCameraExtraView::OnSize(int cx, int cy)
{
    // Size messages may come before OnInitDialog has made the video area.
    if (!m_pVideoArea)
        return;
    m_pVideoArea->setGeometry(kMargin, kMargin, cx - 2 * kMargin, cy - 2 * kMargin);
    if (m_pPlayer) {
        // This window shows the camera that the main area does not: stream 1 while the first
        // camera is selected there, otherwise 0. Without a host it is stream 1.
        const int stream = (!m_pHost || m_pHost->IsFirstCameraSelected()) ? 1 : 0;
        (void)m_pPlayer->AttachVideoWindow(stream, m_pVideoArea);
    }
    if (QWidget *w = GetWidget())
        w->repaint();
}

void CDialogCameraExtraView::BeginResize(LRESULT corner, QPoint screen)
{
    QWidget *w = GetWidget();
    Qt::Edges edges;
    // Each corner gives one vertical and one horizontal edge; HTTOPRIGHT, for example, becomes
    // TopEdge with RightEdge.
    edges |= (corner == HTTOPLEFT || corner == HTTOPRIGHT) ? Qt::TopEdge : Qt::BottomEdge;
    edges |= (corner == HTTOPLEFT || corner == HTBOTTOMLEFT) ? Qt::LeftEdge : Qt::RightEdge;
    if (QWindow *handle = w->windowHandle(); handle && handle->startSystemResize(edges))
        return;
    // Without the window system's resize, the window follows the mouse until the button is released.
    m_resizeCorner = corner;
    m_resizeStart = w->geometry();
    m_resizeFrom = screen;
}

// Works from the starting geometry and the total mouse distance, not from the previous step, so
// clamped steps do not add up to a drift. The edges opposite the dragged corner stay put. With the
// right edge at 299, the left edge can go no further than 299 + 1 - 185 = 115, which leaves
// exactly the minimum width.
void CDialogCameraExtraView::TrackResize(QPoint screen)
{
    QWidget *w = GetWidget();
    const QPoint d = screen - m_resizeFrom;
    QRect r = m_resizeStart;
    const bool left = m_resizeCorner == HTTOPLEFT || m_resizeCorner == HTBOTTOMLEFT;
    const bool top = m_resizeCorner == HTTOPLEFT || m_resizeCorner == HTTOPRIGHT;
    if (left)
        r.setLeft(std::min(r.left() + d.x(), r.right() + 1 - kMinWidth));
    else
        r.setRight(std::max(r.right() + d.x(), r.left() + kMinWidth - 1));
    if (top)
        r.setTop(std::min(r.top() + d.y(), r.bottom() + 1 - kMinHeight));
    else
        r.setBottom(std::max(r.bottom() + d.y(), r.top() + kMinHeight - 1));
    w->setGeometry(r);
}

LRESULT CDialogCameraExtraView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND:
        // Reports the background as erased, because OnPaint fills the whole client area itself.
        return 1;
    case WM_NCHITTEST:
        return HitTest(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    case WM_LBUTTONDOWN:
        if (QWidget *w = GetWidget()) {
            // A button press carries client coordinates while HitTest expects screen ones;
            // WM_NCHITTEST above already delivers screen coordinates.
            const QPoint screen = w->mapToGlobal(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            const LRESULT hit = HitTest(screen);
            if (hit == HTTOPLEFT || hit == HTTOPRIGHT || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) {
                BeginResize(hit, screen);
                return 0;
            }
        }
        break;
    case WM_MOUSEMOVE:
        if (m_resizeCorner != 0) {
            // A move without the left button means its release was not seen here, so the resize
            // ends now.
            if (wParam & MK_LBUTTON)
                TrackResize(GetWidget()->mapToGlobal(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))));
            else
                m_resizeCorner = 0;
            return 0;
        }
        break;
    case WM_LBUTTONUP:
        if (m_resizeCorner != 0) {
            m_resizeCorner = 0;
            return 0;
        }
        break;
    case WM_MOVE: {
        // The base class handles the message first, and the offset is read afterwards.
        const LRESULT result = Dialog::WindowProc(message, wParam, lParam);
        OnMove();
        return result;
    }
    case WM_SIZE: {
        const LRESULT result = Dialog::WindowProc(message, wParam, lParam);
        OnSize(LOWORD(lParam), HIWORD(lParam));
        return result;
    }
    case WM_DESTROY:
        if (m_pHost) {
            const QWidget *w = GetWidget();
            // The size is read here while the widget can still be asked; without one, the minimum
            // size is stored.
            m_pHost->StoreExtraCamPlacement(GetOffset(), w ? w->size() : QSize(kMinWidth, kMinHeight));
        }
        break;
    default:
        break;
    }
    return Dialog::WindowProc(message, wParam, lParam);
}
