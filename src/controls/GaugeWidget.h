#pragma once

#include "controls/CBGBitmapBase.h"
#include "platform/ui/Window.h"

#include <QWidget>

namespace controls {

// What the three gauges share: a self-drawn child window that paints its background bitmap and
// then its content into one off-screen picture, and copies that in one draw. GUI thread.
class GaugeWidget : public QWidget, public platform::ui::Window, public CBGBitmapBase
{
public:
    explicit GaugeWidget(QWidget *parent = nullptr);

    // Places the gauge (parent coordinates) with its control id; shown when asked.
    bool Create(const QRect &rect, int id, bool visible = true);
    // The picture a paint would put on the screen, at the client size.
    QImage Render();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    virtual void DrawContent(QPainter &painter) = 0;
    void paintEvent(QPaintEvent *event) override;
    // Centre of the background as real numbers (the client's centre without art).
    QPointF Centre() const;
};

} // namespace controls
