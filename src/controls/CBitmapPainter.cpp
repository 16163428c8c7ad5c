/*
 * Draws art into an image through the platform's blend and blit calls, cutting it at optional
 * right and bottom limits.
 */
#include "controls/CBitmapPainter.h"

#include "platform/ui/Painting.h"

#include <algorithm>

namespace controls {

void CBitmapPainter::PremultiplyAlpha(QImage &bitmap)
{
    if (bitmap.hasAlphaChannel())
        bitmap = platform::ui::Premultiply(bitmap);
}

void CBitmapPainter::DrawBitmap(QImage &dc, const QImage &bitmap, int x, int y, int rightLimit, int bottomLimit)
{
    if (bitmap.isNull())
        return;
    // A negative x moves the whole bitmap right instead of cutting its left side; y is passed on
    // unchanged.
    x = std::max(x, 0);
    const QSize size = platform::ui::LogicalSize(bitmap);
    int width = size.width();
    int height = size.height();
    if (rightLimit != 0) {
        if (rightLimit < x)
            return;
        // With x = 10, a width of 50 and a limit of 40, the first 30 px are drawn.
        if (rightLimit < x + width)
            width = rightLimit - x;
    }
    if (bottomLimit != 0) {
        if (bottomLimit < y)
            return;
        if (bottomLimit < y + height)
            height = bottomLimit - y;
    }
    // The cut starts from the source's top-left corner, so what is lost is on the right and at the
    // bottom.
    const QRect source(0, 0, width, height);
    if (bitmap.hasAlphaChannel())
        platform::ui::AlphaBlend(dc, QPoint(x, y), bitmap, source);
    else
        platform::ui::TransparentBlit(dc, QPoint(x, y), bitmap, source, RGB(0, 0, 0));
}

} // namespace controls
