/*
 * Gives callers a painter on an off-screen image and copies that image to the target in the
 * destructor, so the target must outlive this object.
 */
#include "controls/CMemDC.h"

#include <QPaintDevice>

#include <algorithm>
#include <cmath>

namespace controls {

namespace {

int ratioOf(const QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    const qreal dpr = device ? device->devicePixelRatioF() : 1.0;
    // Fractional ratios round up, 1.25 to 2; the small subtraction keeps a ratio just above 1 at
    // 1.
    return std::max(1, static_cast<int>(std::ceil(dpr - 1e-6)));
}

} // namespace

CMemDC::CMemDC(QPainter &target, const QRect *rect, bool copyBackground) : m_target(target)
{
    if (rect) {
        m_rect = *rect;
    } else if (const QPaintDevice *device = target.device()) {
        m_rect = QRect(0, 0, device->width(), device->height());
    }
    const int ratio = ratioOf(target);
    // An empty area still gets a buffer, since a painter cannot begin on a null image.
    m_buffer = QImage(m_rect.size().expandedTo(QSize(1, 1)) * ratio, QImage::Format_ARGB32_Premultiplied);
    m_buffer.setDevicePixelRatio(ratio);
    m_buffer.fill(copyBackground ? QColor(Qt::transparent) : target.background().color());
    m_painter.begin(&m_buffer);
    m_painter.setFont(target.font());
    // Shifts the target's coordinates so that m_rect's corner falls on the buffer's first pixel.
    m_painter.translate(-m_rect.topLeft());
}

CMemDC::~CMemDC()
{
    m_painter.end();
    m_target.drawImage(m_rect.topLeft(), m_buffer);
}

const QImage &CMemDC::image()
{
    return m_buffer;
}

} // namespace controls
