/*
 * Builds the widget's picture in a transparent image and copies it to the screen from paintEvent.
 * Render fixes the order: background first, then the subclass's DrawContent over it.
 */
#include "controls/GaugeWidget.h"

#include <QPainter>

namespace controls {

GaugeWidget::GaugeWidget(QWidget *parent) : QWidget(parent)
{
    // An explicitly hidden child stays hidden when its parent is shown, until Create applies its
    // visible argument.
    hide();
    Attach(this);
}

bool GaugeWidget::Create(const QRect &rect, int id, bool visible)
{
    setGeometry(rect);
    SetDlgCtrlID(id);
    setVisible(visible);
    return true;
}

QPointF GaugeWidget::Centre() const
{
    if (m_nWidth > 0 && m_nHeight > 0)
        return QPointF(m_nWidth / 2.0, m_nHeight / 2.0);
    return QPointF(width() / 2.0, height() / 2.0);
}

QImage GaugeWidget::Render()
{
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels, while drawing stays in logical ones: 100 x 50 at ratio 1.5 gives
    // 150 x 75.
    QImage picture(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Draw(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawContent(painter);
    return picture;
}

void GaugeWidget::paintEvent(QPaintEvent *)
{
    const QImage picture = Render();
    QPainter painter(this);
    painter.drawImage(0, 0, picture);
}

LRESULT GaugeWidget::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND)
        return 1;
    return Window::WindowProc(message, wParam, lParam);
}

} // namespace controls
