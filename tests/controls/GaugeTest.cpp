/*
 * Drives the speedometer, accelerometer and compass with fixed values and checks both the numbers
 * they compute and the pixels they draw. One fixture creates the gauges on a shared panel with the
 * program's art. The tests set values, then read back texts, angles and end points, or render a
 * gauge and sample it. Positions are given in logical coordinates and scaled by the picture's
 * pixel ratio before a pixel is read. The last test draws the whole panel and saves the picture
 * for a look by eye.
 */
#include "ControlsTestSupport.h"

#include "controls/CAccelerometrControl.h"
#include "controls/CColorToolBar.h"
#include "controls/CCompasControl.h"
#include "controls/CSpeedometerControl.h"
#include "platform/ui/ModalHook.h"

#include <QPainter>

using namespace controls;
using namespace controls::test;

namespace {

// Members are built in declaration order: the skin root first, so that the art can be found when
// the constructor body loads it, then the panel, then its children. Destruction runs backwards, so
// the gauges go before their parent.
struct Gauges
{
    Gauges()
    {
        // Three gauges of 79 pixels with four gaps of 10 make the width 277, which puts the left
        // edges at 10, 99 and 188.
        panel.resize(3 * 79 + 40, 79 + 20);
        accelerometer.Create(QRect(10, 10, 79, 79), 0);
        compass.Create(QRect(99, 10, 79, 79), 0);
        speedometer.Create(QRect(188, 10, 79, 79), 0);
        EXPECT_TRUE(accelerometer.SetBitmap(431));
        EXPECT_TRUE(compass.SetBitmaps(391, 433));
        EXPECT_TRUE(speedometer.SetBitmaps(430, 432, 442, 443));
    }
    SkinRoot skin{programSkin()};
    QWidget panel;
    CAccelerometrControl accelerometer{&panel};
    CCompasControl compass{&panel};
    CSpeedometerControl speedometer{&panel};
};

// Tells an opaque orange from the other colours drawn: pure white fails on its green of 255, pure
// red on its green of 0.
bool isAccent(QRgb p)
{
    return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) > 120 && qGreen(p) < 200 && qBlue(p) < 110;
}

} // namespace

TEST(Speedometer, NumberUnitAndNeedleByUnit)
{
    Gauges g;
    struct Row
    {
        double speed;
        bool mph;
        const char *number;
        const char *unit;
        double angle;
    };
    // Speeds are given in km/h. The needle stands at -220 degrees for 0 and turns one degree per
    // km/h in either unit, up to 40 degrees, so 261 stops where 260 would. Below zero there is no
    // stop: -10.7 gives -230.7. The number is cut toward zero, so 100 km/h is 62.1 mph and shows
    // 62, and a value too large for an int shows the largest int.
    const Row rows[] = {
        {100, true, "62", "MPH", -120},   {100, false, "100", "KM/H", -120}, {0, true, "0", "MPH", -220},
        {261, false, "261", "KM/H", 40},  {500, true, "310", "MPH", 40},     {-10.7, false, "-10", "KM/H", -230.7},
        {1e300, false, "2147483647", "KM/H", 40},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.speed);
        g.speedometer.SetUnitsMph(r.mph);
        g.speedometer.SetSpeed(r.speed, r.speed, r.speed);
        EXPECT_EQ(g.speedometer.SpeedText(), QLatin1String(r.number));
        EXPECT_EQ(g.speedometer.UnitText(), QLatin1String(r.unit));
        EXPECT_DOUBLE_EQ(g.speedometer.NeedleAngle(), r.angle);
    }
}

TEST(Speedometer, TrendIndicators)
{
    Gauges g;
    struct Row
    {
        double before, speed, after;
        bool rising, falling;
    };
    // The rising light needs before <= speed <= after with at least one real increase; the falling
    // light is its mirror image. A peak (10, 20, 10), a valley (30, 20, 30) and a level run light
    // neither.
    const Row rows[] = {
        {10, 20, 30, true, false}, {20, 20, 30, true, false},  {10, 20, 20, true, false},
        {30, 20, 10, false, true}, {20, 20, 10, false, true},  {30, 20, 20, false, true},
        {10, 20, 10, false, false}, {30, 20, 30, false, false}, {20, 20, 20, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.before << " " << r.speed << " " << r.after);
        // The current speed is the first argument, before its two neighbours, unlike the order in
        // the row.
        g.speedometer.SetSpeed(r.speed, r.before, r.after);
        EXPECT_EQ(g.speedometer.IsRisingLit(), r.rising);
        EXPECT_EQ(g.speedometer.IsFallingLit(), r.falling);
    }
}

TEST(Speedometer, ContextMenuSwitchesTheUnit)
{
    Gauges g;
    platform::ui::ModalScript script;
    // The answers are used up in this order, one per menu. The 0 in the middle stands for a menu
    // closed without a choice, which must leave km/h in place.
    script.answerPopupMenu(ID_SPEED_KMH).answerPopupMenu(0).answerPopupMenu(ID_SPEED_MPH);
    ASSERT_TRUE(g.speedometer.IsUnitsMph()); // the start value
    // WM_CONTEXTMENU carries screen coordinates, hence the mapping.
    const QPoint at = g.speedometer.mapToGlobal(QPoint(40, 40));
    for (const bool expected : {false, false, true}) {
        g.speedometer.SendMessage(WM_CONTEXTMENU, 0, MAKEPOINTLPARAM(at.x(), at.y()));
        EXPECT_EQ(g.speedometer.IsUnitsMph(), expected);
    }
    EXPECT_EQ(script.asked().size(), 3u);
}

TEST(Accelerometer, VectorEndByAcceleration)
{
    Gauges g;
    struct Row
    {
        double x, y;
        QPointF end;
    };
    const QPointF c(39.5, 39.5);
    // One unit of acceleration is 13 pixels, and the vector is cut to 39 pixels, reached at 3
    // units. Up is positive, so y changes sign on screen. For (3, 4) the length 5 is too long: the
    // direction (0.6, 0.8) is kept and scaled to 39.
    const Row rows[] = {
        {0, 5, c + QPointF(0, -39)},  {0, -1, c + QPointF(0, 13)}, {0, 0, c},
        {3, 4, c + QPointF(39 * 0.6, -39 * 0.8)}, {-1.5, 0, c + QPointF(-19.5, 0)},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
        g.accelerometer.SetValues(r.x, r.y, 7.0);
        EXPECT_NEAR(g.accelerometer.EndPoint().x(), r.end.x(), 1e-9);
        EXPECT_NEAR(g.accelerometer.EndPoint().y(), r.end.y(), 1e-9);
    }
    EXPECT_EQ(g.accelerometer.GetZ(), 7.0);
    // The red dot is drawn where the vector ends.
    g.accelerometer.SetValues(0, 5, 0);
    // The vector for (0, 5) ends at y 0.5, at the upper edge, so the pixel at (39, 2) lies just
    // inside the dot.
    const QImage shown = g.accelerometer.Render();
    const qreal ratio = shown.devicePixelRatio();
    const QRgb dot = shown.pixel(QPoint(39, 2) * ratio);
    EXPECT_GT(qRed(dot), 200);
    EXPECT_LT(qGreen(dot), 60);
}

TEST(Compass, NeedleTurnsClockwiseWithTheHeading)
{
    Gauges g;
    // Renders afresh on each call, so that it sees the heading set last. The two sample points lie
    // about 19 pixels above and to the right of the centre.
    const auto northAt = [&](QPoint p) {
        const QImage shown = g.compass.Render();
        return isAccent(shown.pixel(p * shown.devicePixelRatio()));
    };
    g.compass.SetHeading(0);
    EXPECT_TRUE(northAt(QPoint(39, 20)));  // the accent half points up
    EXPECT_FALSE(northAt(QPoint(58, 39)));
    g.compass.SetHeading(90);
    EXPECT_TRUE(northAt(QPoint(58, 39)));  // a quarter turn clockwise: it points right
    EXPECT_FALSE(northAt(QPoint(39, 20)));
}

TEST(Gauges, MissingArtIsDrawnWithoutItAndAllAreSavedForReview)
{
    Gauges g;
    CSpeedometerControl bare;
    bare.Create(QRect(0, 0, 79, 79), 0);
    EXPECT_FALSE(bare.SetBitmaps(4711, 4712, 4713, 4714));
    bare.SetSpeed(50, 40, 60);
    EXPECT_FALSE(bare.Render().isNull());
    [[maybe_unused]] const CColorToolBar toolBar; // a member of the view, never a window

    g.panel.setStyleSheet(QString());
    // The dark fill keeps the panel's own background out of the count of white pixels below.
    g.panel.setAutoFillBackground(true);
    QPalette palette = g.panel.palette();
    palette.setColor(QPalette::Window, QColor(49, 49, 49));
    g.panel.setPalette(palette);
    g.accelerometer.SetValues(1.2, -0.8, 0);
    g.compass.SetHeading(45);
    g.speedometer.SetUnitsMph(false);
    g.speedometer.SetSpeed(88, 80, 95);
    g.panel.show();
    const QImage shot = g.panel.grab().toImage();
    ASSERT_EQ(shot.size(), g.panel.size() * static_cast<int>(shot.devicePixelRatio()));
    EXPECT_TRUE(shot.save(reviewPathAtRatio(QStringLiteral("controls_gauges"))));
    // The acceleration's red end lies to the lower right of the centre, the compass at 45 degrees
    // points its accent half to the upper right, and the speed shows as white digits.
    const QRect accelerometer = g.accelerometer.geometry();
    // The values (1.2, -0.8) end about 16 pixels right of and 10 below the centre. The upper left
    // quarter is made 3 pixels smaller so that the start of the line at the centre does not count
    // there.
    const QSize quarter = accelerometer.size() / 2;
    EXPECT_GT(countNear(shot, QRect(accelerometer.center(), quarter), QColor(255, 0, 0), 8), 20);
    EXPECT_EQ(countNear(shot, QRect(accelerometer.topLeft(), quarter - QSize(3, 3)), QColor(255, 0, 0), 8), 0);
    const QPoint centre = g.compass.geometry().center();
    EXPECT_TRUE(isAccent(pixelAt(shot, centre + QPoint(13, -13)).rgba()));
    EXPECT_FALSE(isAccent(pixelAt(shot, centre + QPoint(-13, -13)).rgba()));
    EXPECT_GT(countNear(shot, g.speedometer.geometry(), QColor(255, 255, 255), 8), 20);
}
