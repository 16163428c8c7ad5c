/*
 * Sets up frameless tool windows that are see-through in two ways: one opacity for the whole
 * window, or the alpha of each pixel in an image that LayeredPopup stores and paints.
 */
#include "platform/ui/Popups.h"

#include <QPainter>

#include <algorithm>

namespace platform::ui {

void MakeConstantAlphaPopup(QWidget *popup, QWidget *owner, int alpha)
{
    if (!popup)
        return;
    // Qt hides a widget when setParent is called, so the popup must be shown again afterwards.
    popup->setParent(owner, Qt::Tool | Qt::FramelessWindowHint);
    popup->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
}

LayeredPopup::LayeredPopup(QWidget *owner, bool mouseThrough)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | (mouseThrough ? Qt::WindowTransparentForInput : Qt::Widget)),
      m_mouseThrough(mouseThrough)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    if (mouseThrough) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setFocusPolicy(Qt::NoFocus);
    }
}

void LayeredPopup::SetImage(const QImage &image)
{
    m_image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    resize(m_image.size());
    update();
}

void LayeredPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Source mode overwrites the window's pixels, alpha included, instead of blending the image
    // over what is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, m_image);
}

} // namespace platform::ui
