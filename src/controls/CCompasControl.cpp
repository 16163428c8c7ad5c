/*
 * Paints a needle image over the gauge background, turned by the stored heading; SetHeading stores
 * the angle and schedules the paint that ends in DrawNeedle.
 */
#include "controls/CCompasControl.h"

#include "platform/ui/Resources.h"

#include <QPainter>

namespace controls {

bool CCompasControl::SetBitmaps(int backgroundId, int needleId)
{
    const bool background = LoadBitmap(backgroundId);
    m_needle = platform::ui::Resources::LoadBitmap(needleId);
    return background;
}

void CCompasControl::SetHeading(double degrees)
{
    m_dHeading = degrees;
    update();
}

void CCompasControl::DrawNeedle(QPainter &painter)
{
    if (m_needle.isNull())
        return;
    const QSize needle = m_needle.deviceIndependentSize().toSize();
    // The needle turns about the middle of the background; without one the sizes are not positive
    // and the middle of the widget is used.
    const int cx = m_nWidth > 0 ? m_nWidth / 2 : width() / 2;
    const int cy = m_nHeight > 0 ? m_nHeight / 2 : height() / 2;
    painter.save();
    // Turned first, then moved to the centre: the needle spins about its own centre.
    painter.translate(cx, cy);
    painter.rotate(m_dHeading);
    // The rectangle is centred on the origin, which is the point the painter rotates about.
    painter.drawImage(QRect(-needle.width() / 2, -needle.height() / 2, needle.width(), needle.height()), m_needle);
    painter.restore();
}

} // namespace controls
