#pragma once

#include "controls/CTwoStateBitmap.h"
#include "controls/ControlIds.h"
#include "controls/GaugeWidget.h"

#include <QString>

namespace controls {

// A dial with a rotating needle, the speed as a whole number in miles or kilometres per hour, the
// unit and two trend indicators; its context menu switches the unit. Speeds are given in km/h.
// GUI thread.
class CSpeedometerControl : public GaugeWidget
{
public:
    explicit CSpeedometerControl(QWidget *parent = nullptr);

    // False when the background art is missing; the other images are loaded either way.
    bool SetBitmaps(int backgroundId, int needleId, int risingId, int fallingId);
    void SetSpeed(double speed, double before, double after);
    // No repaint.
    void SetUnitsMph(bool mph) { m_bMph = mph; }
    bool IsUnitsMph() const { return m_bMph; }

    // The needle's angle in degrees (0 points right, clockwise on screen).
    double NeedleAngle() const;
    // The number and the unit as drawn.
    QString SpeedText() const;
    QString UnitText() const;
    bool IsRisingLit() const { return m_rising.IsAlternateImage(); }
    bool IsFallingLit() const { return m_falling.IsAlternateImage(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void DrawContent(QPainter &painter) override;
    void DrawNeedle(QPainter &painter);
    void DrawIndicators(QPainter &painter);
    void OnContextMenu(QPoint screenPos);

private:
    double m_dSpeed = 0.0;
    double m_dBefore = 0.0;
    double m_dAfter = 0.0;
    QImage m_needle;
    CTwoStateBitmap m_rising;
    CTwoStateBitmap m_falling;
    bool m_bMph = true;
};

// Registers menu 607 with the menu resources (once).
void RegisterSpeedometerMenu();

} // namespace controls
