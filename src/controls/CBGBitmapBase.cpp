/*
 * Loads an image by resource id, remembers its size in logical pixels and paints it at the origin.
 */
#include "controls/CBGBitmapBase.h"

#include "platform/ui/Resources.h"

#include <QPainter>

namespace controls {

bool CBGBitmapBase::LoadBitmap(int bitmapId)
{
    m_bitmap = platform::ui::Resources::LoadBitmap(bitmapId);
    // An empty QSize is -1 by -1, so after a failed load both sizes are -1, not 0.
    const QSize size = m_bitmap.isNull() ? QSize() : m_bitmap.deviceIndependentSize().toSize();
    m_nWidth = size.width();
    m_nHeight = size.height();
    return !m_bitmap.isNull();
}

void CBGBitmapBase::Draw(QPainter &painter) const
{
    if (!m_bitmap.isNull())
        painter.drawImage(QRect(0, 0, m_nWidth, m_nHeight), m_bitmap);
}

} // namespace controls
