/*
 * Places three images side by side as a frame and paints it over a whole widget. PaintFramePieces
 * prepares the buffer and DrawFramePieces does the placing.
 */
#include "controls/FramePieces.h"

#include "controls/CMemDC.h"

#include "platform/ui/Painting.h"

#include <QWidget>

namespace controls {

using platform::ui::LogicalSize;

void DrawFramePieces(QPainter &dc, const QRect &area, const QImage &left, const QImage &middle, const QImage &right)
{
    // A missing side counts as 0 wide, so the middle also fills its place.
    const int lw = left.isNull() ? 0 : LogicalSize(left).width();
    const int rw = right.isNull() ? 0 : LogicalSize(right).width();
    if (!left.isNull())
        dc.drawImage(area.topLeft(), left);
    if (!right.isNull())
        dc.drawImage(QPoint(area.x() + area.width() - rw, area.y()), right);
    // An area 100 wide with sides of 8 and 12 leaves 80 for the middle.
    const int span = area.width() - lw - rw;
    if (!middle.isNull() && span > 0)
        dc.drawImage(QRect(area.x() + lw, area.y(), span, LogicalSize(middle).height()), middle);
}

void PaintFramePieces(QWidget &widget, const QImage &left, const QImage &middle, const QImage &right)
{
    if (widget.width() <= 0 || widget.height() <= 0)
        return;
    QPainter painter(&widget);
    const QRect client = widget.rect();
    CMemDC mem(painter, &client, true);
    DrawFramePieces(mem.painter(), client, left, middle, right);
}

} // namespace controls
