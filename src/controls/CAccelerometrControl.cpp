/*
 * Keeps an acceleration vector and draws it as a red line with a dot at its tip; SetValues stores
 * and schedules a paint, in which DrawVector asks EndPoint for the tip.
 */
#include "controls/CAccelerometrControl.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace controls {

namespace {
constexpr double kFullScale = 3.0;   // units that reach the full length
constexpr double kFullLength = 39.0; // px
constexpr double kDotDiameter = 9.0;
} // namespace

void CAccelerometrControl::SetValues(double x, double y, double z)
{
    m_x = x;
    m_y = y;
    m_z = z;
    update();
}

QPointF CAccelerometrControl::EndPoint() const
{
    const QPointF centre = Centre();
    const double m = std::sqrt(m_x * m_x + m_y * m_y);
    // A zero (or unreadable) vector stays at the centre.
    if (!(m > 0.0) || !std::isfinite(m))
        return centre;
    // Longer vectors are cut to full scale but keep their direction: (3, 4) has m = 5, so length
    // is 39 and the tip lies at (+23.4, -31.2) from the centre.
    const double length = std::min(m, kFullScale) / kFullScale * kFullLength;
    // y is negated because widget coordinates grow downwards.
    return centre + QPointF(m_x / m * length, -m_y / m * length);
}

void CAccelerometrControl::DrawVector(QPainter &painter)
{
    const QPointF centre = Centre();
    const QPointF end = EndPoint();
    const QColor red(255, 0, 0);
    painter.setPen(QPen(red, 2));
    painter.drawLine(centre, end);
    painter.setPen(Qt::NoPen);
    painter.setBrush(red);
    painter.drawEllipse(end, kDotDiameter / 2, kDotDiameter / 2);
}

} // namespace controls
