#pragma once

#include "controls/CAccelerometrControl.h"
#include "controls/CCompasControl.h"
#include "controls/CSpeedometerControl.h"
#include "platform/ui/Window.h"

#include <QPointer>
#include <QRect>
#include <QSize>

class CSheartailAppView;
class QWidget;

namespace gps {

// Where the sensors window puts its gauges for its client size: one centred row, the compass and
// then the accelerometer left out when the row does not fit. An empty rectangle is a hidden gauge.
struct SensorsRow
{
    QRect speedometer, accelerometer, compass;
};
SensorsRow LayoutSensorsRow(QSize client, QSize speedometer, QSize accelerometer, QSize compass);

} // namespace gps

// The sensors panel: a child of the view holding the speedometer, the accelerometer and the
// compass in one row that follows its size. The view keeps it hidden. GUI thread.
class CSensorsWindow : public platform::ui::Window
{
public:
    CSensorsWindow() = default;
    ~CSensorsWindow() override;

    void SetView(CSheartailAppView *view) { m_view = view; }
    CSheartailAppView *GetView() const { return m_view; }

    controls::CSpeedometerControl *Speedometer() const { return m_speedometer.data(); }
    controls::CCompasControl *Compass() const { return m_compass.data(); }
    controls::CAccelerometrControl *Accelerometer() const { return m_accelerometer.data(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onCreate();
    void onSize(int width, int height);

    // Children of the window, which deletes them with itself.
    QPointer<controls::CSpeedometerControl> m_speedometer;
    QPointer<controls::CCompasControl> m_compass;
    QPointer<controls::CAccelerometrControl> m_accelerometer;
    CSheartailAppView *m_view = nullptr;
};
