/*
 * Creates three gauges in a child window and keeps them in one centred row. Creation makes the
 * gauges with empty rectangles; a size message then asks LayoutSensorsRow for their places, from
 * the client size and the gauges' own sizes, and applies them. The layout depends on its arguments
 * alone, so nothing carries over from one size to the next.
 */
#include "gps/CSensorsWindow.h"

#include "controls/CAccelerometrControl.h"
#include "controls/CCompasControl.h"
#include "controls/CSpeedometerControl.h"

#include <QWidget>

namespace gps {

namespace {
constexpr int kSensorsGap = 6;
}

// Sheds gauges from the right end of the row: with widths 100, 80 and 60 the full row needs 252
// and the pair 186, so a client 200 wide gets the pair, starting at 100 - 93 = 7 with the
// accelerometer at 113. The speedometer is placed even when it is wider than the client.
SensorsRow LayoutSensorsRow(QSize client, QSize speedometer, QSize accelerometer, QSize compass)
{
    const int s = speedometer.width();
    const int a = accelerometer.width();
    const int c = compass.width();
    const int w = client.width();
    const bool all = w >= s + a + c + 2 * kSensorsGap;
    const bool two = !all && w >= s + a + kSensorsGap;
    const int row = all ? s + kSensorsGap + a + kSensorsGap + c : two ? s + kSensorsGap + a : s;
    // One top serves the whole row; it centres the speedometer's height only.
    const int top = (client.height() - speedometer.height()) / 2;
    int x = w / 2 - row / 2;
    SensorsRow placed;
    placed.speedometer = QRect(QPoint(x, top), speedometer);
    x += s + kSensorsGap;
    if (all || two) {
        placed.accelerometer = QRect(QPoint(x, top), accelerometer);
        x += a + kSensorsGap;
    }
    if (all)
        placed.compass = QRect(QPoint(x, top), compass);
    return placed;
}

} // namespace gps

CSensorsWindow::~CSensorsWindow()
{
    DestroyWindow();
}

LRESULT CSensorsWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        onCreate();
        return 0;
    case WM_SIZE:
        onSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    default:
        return Window::WindowProc(message, wParam, lParam);
    }
}

void CSensorsWindow::onCreate()
{
    QWidget *host = GetWidget();
    // A second create message must not make another set of gauges.
    if (!host || m_speedometer)
        return;
    m_speedometer = new controls::CSpeedometerControl(host);
    m_speedometer->Create(QRect(), 0, false);
    m_speedometer->SetBitmaps(430, 432, 442, 443);
    m_compass = new controls::CCompasControl(host);
    m_compass->Create(QRect(), 0, false);
    m_compass->SetBitmaps(391, 433);
    m_accelerometer = new controls::CAccelerometrControl(host);
    m_accelerometer->Create(QRect(), 0, false);
    m_accelerometer->SetBitmap(431);
    m_speedometer->show();
    m_compass->show();
    m_accelerometer->show();
}

void CSensorsWindow::onSize(int width, int height)
{
    // A size that arrives before the gauges exist is ignored, since their own sizes are read
    // below.
    if (!m_speedometer || !m_compass || !m_accelerometer)
        return;
    const auto sizeOf = [](const controls::CBGBitmapBase &gauge) {
        return QSize(gauge.GetWidth(), gauge.GetHeight());
    };
    const gps::SensorsRow row =
        gps::LayoutSensorsRow(QSize(width, height), sizeOf(*m_speedometer), sizeOf(*m_accelerometer), sizeOf(*m_compass));
    // A gauge left out of the row has an empty rectangle, so it is hidden and keeps its last
    // geometry until it fits again.
    const auto placeGauge = [](QWidget *gauge, const QRect &rect) {
        gauge->setVisible(!rect.isEmpty());
        if (!rect.isEmpty())
            gauge->setGeometry(rect);
    };
    placeGauge(m_speedometer, row.speedometer);
    placeGauge(m_accelerometer, row.accelerometer);
    placeGauge(m_compass, row.compass);
    if (QWidget *host = GetWidget())
        host->update();
}
