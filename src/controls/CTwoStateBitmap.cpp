/*
 * Cuts one bitmap into two equal halves at load time and draws whichever the state flag selects,
 * at its logical size.
 */
#include "controls/CTwoStateBitmap.h"

#include "platform/ui/Resources.h"

#include <QPainter>

namespace controls {

bool CTwoStateBitmap::Load(int bitmapId)
{
    const QImage whole = platform::ui::Resources::LoadBitmap(bitmapId);
    const QSize logical = whole.isNull() ? QSize() : whole.deviceIndependentSize().toSize();
    if (logical.width() < 2) {
        // A failed load also drops earlier halves, so Draw then paints nothing.
        m_left = m_right = QImage();
        m_nWidth = m_nHeight = 0;
        return false;
    }
    const qreal ratio = whole.devicePixelRatio();
    const int half = logical.width() / 2;
    // The cut is in pixels, the stored size in logical units: at ratio 2, a 41-wide image gives
    // half 20 and halfPixels 40, leaving out pixel columns 80 and 81.
    const int halfPixels = static_cast<int>(half * ratio);
    m_left = whole.copy(0, 0, halfPixels, whole.height());
    m_right = whole.copy(halfPixels, 0, halfPixels, whole.height());
    m_left.setDevicePixelRatio(ratio);
    m_right.setDevicePixelRatio(ratio);
    m_nWidth = half;
    m_nHeight = logical.height();
    return true;
}

void CTwoStateBitmap::Draw(QPainter &painter, int x, int y) const
{
    const QImage &state = m_bLeft ? m_left : m_right;
    if (!state.isNull())
        painter.drawImage(QRect(x, y, m_nWidth, m_nHeight), state);
}

} // namespace controls
