/*
 * Turns mouse and size messages of a video label into calls on the view that owns it. A button
 * press starts a drag, and each move is first offered as a pan and passed on as a plain mouse
 * message if the owner declines. The owner is looked up through the parent widget at every use,
 * and without one these steps do nothing.
 */
#include "shell/CSkinStaticVideoWindow.h"

#include "platform/ui/InputTranslator.h"
#include "platform/ui/Window.h"

#include <QWidget>

CSkinStaticVideoWindow::CSkinStaticVideoWindow(int cameraIndex, QWidget *parent)
    : CSkinStatic(parent), m_cameraIndex(cameraIndex), m_videoMenu(std::make_shared<platform::ui::Menu>())
{}

CSkinStaticVideoWindow::~CSkinStaticVideoWindow()
{
    // The menu goes before the label.
    m_videoMenu.reset();
}

IVideoWindowOwner *CSkinStaticVideoWindow::view() const
{
    return dynamic_cast<IVideoWindowOwner *>(platform::ui::Window::FromWidget(parentWidget()));
}

void CSkinStaticVideoWindow::passToView(UINT message, WPARAM wParam, QPoint point)
{
    // view() serves as the test here: the message is sent only if the parent's window is a video
    // window owner.
    platform::ui::Window *target = view() ? platform::ui::Window::FromWidget(parentWidget()) : nullptr;
    QWidget *widget = target ? target->GetWidget() : nullptr;
    if (!widget)
        return;
    // Goes through screen coordinates: for a label at (10, 20) in its parent, the point (5, 5)
    // becomes (15, 25).
    const QPoint p = widget->mapFromGlobal(mapToGlobal(point));
    target->SendMessage(message, wParam, MAKEPOINTLPARAM(p.x(), p.y()));
}

LRESULT CSkinStaticVideoWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const QPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_LBUTTONDOWN:
        // Capture keeps the moves and the release coming here when the drag leaves the label.
        platform::ui::SetCapture(this);
        m_dragging = true;
        m_panned = false;
        m_dragStart = m_dragLast = mapToGlobal(point);
        m_frameRect = window()->frameGeometry();
        passToView(message, wParam, point);
        return 0;
    case WM_MOUSEMOVE: {
        if (!m_dragging) {
            // A state of -1 means no player, so moves without a drag are then dropped.
            if (IVideoWindowOwner *target = view(); target && target->ActivePlayerVideoState() >= 0)
                passToView(message, wParam, point);
            return 0;
        }
        const QPoint screen = mapToGlobal(point);
        IVideoWindowOwner *target = view();
        // The owner gets the step since the last move, not the whole drag: from 100 to 112 it is
        // 12.
        if (target && target->PanZoomedVideo(screen - m_dragLast))
            m_panned = true;
        else
            passToView(message, wParam, point);
        // Updated even when nothing was panned, so a later pan does not jump by the distance
        // already passed.
        m_dragLast = screen;
        return 0;
    }
    case WM_LBUTTONUP:
        m_dragging = false;
        platform::ui::ReleaseCapture();
        passToView(message, wParam, point);
        return 0;
    case WM_LBUTTONDBLCLK:
        if (IVideoWindowOwner *target = view(); target && target->IsFullScreen())
            target->LeaveFullScreen();
        else
            passToView(message, wParam, point);
        return 0;
    case WM_MOUSEWHEEL:
        // The wheel stops here and reaches neither the view nor the base class.
        return 0;
    case WM_MOUSELEAVE:
        if (IVideoWindowOwner *target = view())
            target->MouseLeftVideoWindow(*this);
        break;
    case WM_SIZE:
        // The players place their pictures by the window's size: every change refits them.
        if (IVideoWindowOwner *target = view())
            target->RefitVideoWindow(this);
        break;
    case WM_CONTEXTMENU:
        if (IVideoWindowOwner *target = view()) {
            // Unlike the button messages, this one carries screen coordinates, so the point is
            // passed on unconverted.
            target->ShowVideoWindowMenu(*this, QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
            return 0;
        }
        break;
    default:
        break;
    }
    return CSkinStatic::WindowProc(message, wParam, lParam);
}
