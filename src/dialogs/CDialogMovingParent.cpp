/*
 * Lets a window be dragged by its body: a press takes the mouse capture and stores the start
 * point, moves shift the window by the distance from that point, and a release ends the drag. The
 * WM_MOVE caused by a shift is where the owner is brought along, and it counts only while
 * m_dragging is set. A child dialog passes these messages to its parent instead of moving itself.
 */
#include "dialogs/CDialogMovingParent.h"

#include "dialogs/IMainView.h"
#include "platform/ui/InputTranslator.h"
#include "platform/ui/Screen.h"

#include <QWidget>

using namespace platform::ui;

CDialogMovingParent::CDialogMovingParent(int templateId, QWidget *parent) : Dialog(templateId, parent) {}

LRESULT CDialogMovingParent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(wParam, point);
        break;
    case WM_LBUTTONUP:
        OnLButtonUp(wParam, point);
        break;
    case WM_MOUSEMOVE:
        if (!OnMouseMove(wParam, point))
            return 0;
        break;
    case WM_MOVE:
        OnMove();
        break;
    default:
        break;
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

bool CDialogMovingParent::forwardToParent(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!IsChildDialog())
        return false;
    if (Window *parent = GetParent())
        parent->SendMessage(message, wParam, lParam);
    return true;
}

void CDialogMovingParent::OnLButtonDown(WPARAM flags, QPoint point)
{
    QWidget *w = GetWidget();
    if (!w)
        return;
    // Forwarded first: the parent takes the capture, then the child takes it back, so that the
    // moves keep arriving here in the coordinates the parent's start point was taken in.
    forwardToParent(WM_LBUTTONDOWN, flags, MAKEPOINTLPARAM(point.x(), point.y()));
    SetCapture(w);
    m_dragging = true;
    m_dragStart = point;
}

void CDialogMovingParent::OnLButtonUp(WPARAM flags, QPoint point)
{
    // Released only if it is still held here, since another window may have taken the capture
    // meanwhile.
    if (GetCapture() == GetWidget())
        ReleaseCapture();
    m_dragging = false;
    m_dragStart = QPoint();
    forwardToParent(WM_LBUTTONUP, flags, MAKEPOINTLPARAM(point.x(), point.y()));
}

bool CDialogMovingParent::OnMouseMove(WPARAM flags, QPoint point)
{
    if (!m_dragging)
        return true;
    if (forwardToParent(WM_MOUSEMOVE, flags, MAKEPOINTLPARAM(point.x(), point.y())))
        return false;
    QWidget *w = GetWidget();
    if (!w)
        return true;
    // The start point stays fixed because the window moves under the cursor: a press at (10, 10)
    // and a move to (15, 12) shift the window by (5, 2), which puts the cursor back at (10, 10) in
    // the client area.
    const QPoint cursor = w->mapToGlobal(point);
    const QRect area = WorkArea(cursor);
    // The box stays put while the cursor is on the panel below the work area.
    if (cursor.y() < area.y() + area.height())
        w->move(w->pos() + (point - m_dragStart));
    return true;
}

void CDialogMovingParent::OnMove()
{
    if (!m_dragging)
        return;
    if (forwardToParent(WM_MOVE, 0, 0))
        return;
    if (!m_ownerFollows || !g_pMainView || g_pMainView->IsFullScreen() || g_pMainView->IsTabletMode())
        return;
    QWidget *w = GetWidget();
    QWidget *owner = w ? w->parentWidget() : nullptr;
    if (!owner)
        return;
    owner = owner->window();
    const QRect box = w->frameGeometry();
    const QRect ownerRect = owner->frameGeometry();
    // An owner that is not larger in both directions stays where it is. A 400 x 200 box at (300,
    // 300) moves a 1000 x 700 owner to (0, 50), so both centres are at (500, 400).
    const QSize half(box.width() / 2, box.height() / 2);
    const QSize ownerHalf(ownerRect.width() / 2, ownerRect.height() / 2);
    if (half.width() < ownerHalf.width() && half.height() < ownerHalf.height())
        owner->move(box.topLeft() + QPoint(half.width() - ownerHalf.width(), half.height() - ownerHalf.height()));
}
