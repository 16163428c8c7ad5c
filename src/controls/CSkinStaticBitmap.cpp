/*
 * Fills the widget black, then copies the held picture unscaled to the top-left corner; Source
 * mode replaces the black, alpha included, instead of blending.
 */
#include "controls/CSkinStaticBitmap.h"

#include <QPainter>

namespace controls {

CSkinStaticBitmap::CSkinStaticBitmap(QWidget *parent) : QWidget(parent)
{
    Attach(this);
}

void CSkinStaticBitmap::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_bitmap.isNull()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), m_bitmap);
    }
}

} // namespace controls
