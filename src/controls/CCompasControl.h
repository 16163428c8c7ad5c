#pragma once

#include "controls/GaugeWidget.h"

namespace controls {

// A dial with a needle image turned clockwise to the heading about the dial's centre; upright at
// heading 0. GUI thread.
class CCompasControl : public GaugeWidget
{
public:
    explicit CCompasControl(QWidget *parent = nullptr) : GaugeWidget(parent) {}

    // False when the background art is missing (the needle is loaded either way).
    bool SetBitmaps(int backgroundId, int needleId);
    // Degrees, clockwise on screen.
    void SetHeading(double degrees);
    double GetHeading() const { return m_dHeading; }

protected:
    void DrawContent(QPainter &painter) override { DrawNeedle(painter); }
    void DrawNeedle(QPainter &painter);

private:
    double m_dHeading = 0.0;
    QImage m_needle;
};

} // namespace controls
