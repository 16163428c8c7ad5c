/*
 * Paints a filled rectangle with an outline, computes where tabs go and turns button clicks into
 * onTabCommand calls for the derived strip. A strip is hidden on construction; Create gives it its
 * geometry and control id before showing it. WindowProc handles a click itself and hands other
 * messages to the default procedure.
 */
#include "controls/SkinTabStrip.h"

#include "platform/ui/Painting.h"

#include <QPainter>

namespace controls {

SkinTabStrip::SkinTabStrip(QWidget *parent) : QWidget(parent)
{
    m_font = platform::ui::MakeLogFont(QStringLiteral("Verdana"), -11, FW_NORMAL, CLEARTYPE_QUALITY);
    m_font.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
    hide();
    Attach(this);
}

SkinTabStrip::~SkinTabStrip() = default;

bool SkinTabStrip::Create(const QRect &rect, int id)
{
    setGeometry(rect);
    SetDlgCtrlID(id);
    show();
    return true;
}

QRect SkinTabStrip::placeTab(QSize frame, int x, int y, int &next)
{
    if (x >= 0 && y >= 0)
        return QRect(QPoint(x, y), frame);
    // The automatic position runs along the top edge: with next at 10 and a frame 80 wide, the tab
    // starts at x = 10 and next becomes 90. A tab placed explicitly leaves next alone.
    const QRect place(QPoint(next, 0), frame);
    next += frame.width();
    return place;
}

void SkinTabStrip::paintEvent(QPaintEvent *)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter p(this);
    p.setPen(platform::ui::ColorFromRef(m_frameColor));
    p.setBrush(platform::ui::ColorFromRef(m_fillColor));
    // A one-pixel pen draws the right and bottom edges just outside the given rectangle, so it is
    // shrunk by one to keep them visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

LRESULT SkinTabStrip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) >= 1 && LOWORD(wParam) <= 100 && HIWORD(wParam) == BN_CLICKED) {
            onTabCommand(LOWORD(wParam));
            return 0;
        }
        return DefWindowProc(message, wParam, lParam);
    case WM_DESTROY:
        // The tabs go first, while the strip's window still gets its default destroy handling
        // afterwards.
        RemoveAllTabs();
        return DefWindowProc(message, wParam, lParam);
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}

} // namespace controls
