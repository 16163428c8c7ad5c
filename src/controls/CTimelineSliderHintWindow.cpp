/*
 * Fills the popup with one dark, slightly transparent colour, rebuilding the image after each
 * resize so that it matches the new size.
 */
#include "controls/CTimelineSliderHintWindow.h"

#include <QColor>

namespace controls {

CTimelineSliderHintWindow::CTimelineSliderHintWindow(QWidget *owner) : LayeredPopup(owner, true)
{
    SetImage(Paint());
}

QImage CTimelineSliderHintWindow::Paint() const
{
    // A zero-sized QImage would be null, hence the minimum of one pixel.
    QImage image(std::max(width(), 1), std::max(height(), 1), QImage::Format_ARGB32);
    image.fill(QColor(49, 49, 49, 240));
    return image;
}

void CTimelineSliderHintWindow::resizeEvent(QResizeEvent *event)
{
    LayeredPopup::resizeEvent(event);
    SetImage(Paint());
}

} // namespace controls
