#include "controls/FramePieces.h"

#include "platform/ui/Painting.h"

namespace controls {

using platform::ui::LogicalSize;

void DrawFramePieces(QPainter &dc, const QRect &area, const QImage &left, const QImage &middle, const QImage &right)
{
    const int lw = left.isNull() ? 0 : LogicalSize(left).width();
    const int rw = right.isNull() ? 0 : LogicalSize(right).width();
    if (!left.isNull())
        dc.drawImage(area.topLeft(), left);
    if (!right.isNull())
        dc.drawImage(QPoint(area.x() + area.width() - rw, area.y()), right);
    const int span = area.width() - lw - rw;
    if (!middle.isNull() && span > 0)
        dc.drawImage(QRect(area.x() + lw, area.y(), span, LogicalSize(middle).height()), middle);
}

} // namespace controls
