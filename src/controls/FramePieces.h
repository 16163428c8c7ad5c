#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

class QWidget;

namespace controls {

// Draws a frame cut in three at the top of `area`: the left and right pieces at their own width,
// the middle stretched between them. Null pieces are left out. Logical pixels; any thread that
// owns the painter.
void DrawFramePieces(QPainter &dc, const QRect &area, const QImage &left, const QImage &middle, const QImage &right);

// A skinned field's whole paint: the frame over its client area, blended in one draw over what
// the widget already shows; nothing while it has no size. GUI thread, inside its paint event.
void PaintFramePieces(QWidget &widget, const QImage &left, const QImage &middle, const QImage &right);

} // namespace controls
