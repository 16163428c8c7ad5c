#pragma once

#include "controls/GaugeWidget.h"

namespace controls {

// A dial with a red vector from its centre showing the horizontal acceleration: three units and
// more reach the full 39 px, positive x to the right, positive y upwards. GUI thread.
class CAccelerometrControl : public GaugeWidget
{
public:
    explicit CAccelerometrControl(QWidget *parent = nullptr) : GaugeWidget(parent) {}

    bool SetBitmap(int backgroundId) { return LoadBitmap(backgroundId); }
    // z is kept but not shown.
    void SetValues(double x, double y, double z);
    double GetZ() const { return m_z; }
    // Where the vector ends, in client coordinates.
    QPointF EndPoint() const;

protected:
    void DrawContent(QPainter &painter) override { DrawVector(painter); }
    void DrawVector(QPainter &painter);

private:
    double m_x = 0.0;
    double m_y = 0.0;
    double m_z = 0.0;
};

} // namespace controls
