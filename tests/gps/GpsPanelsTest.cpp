#include "gps/CGpsTrackStore.h"
#include "gps/CMapBrowser.h"
#include "gps/CSensorsWindow.h"

#include "controls/CAccelerometrControl.h"
#include "controls/CCompasControl.h"
#include "controls/CSpeedometerControl.h"

#include "common/TestEnv.h"

#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct SkinRoot
{
    SkinRoot()
    {
        platform::ui::Resources::SetRoot(clipwright::test::TestEnv::sourceDir() + QStringLiteral("/resources/skin"));
    }
    ~SkinRoot() { platform::ui::Resources::SetRoot(QString()); }
};

} // namespace

TEST(GpsTrackStore, HoldsNoDataBeforeOrAfterClear)
{
    CGpsTrackStore store;
    EXPECT_FALSE(store.HasData());
    store.Clear();
    store.Clear();
    EXPECT_FALSE(store.HasData());
}

// The row for widths where all three gauges fit, where the compass goes, and where only the
// speedometer stays; gauges are laid out left to right, 6 px apart, centred, vertically centred
// on the speedometer's height.
TEST(SensorsWindow, RowRuleByWidth)
{
    const QSize s(120, 80), a(100, 70), c(100, 60);
    const struct
    {
        int width, height;
        QRect speedometer, accelerometer, compass;
    } rows[] = {
        // 120 + 6 + 100 + 6 + 100 = 332: all three.
        {332, 100, {0, 10, 120, 80}, {126, 10, 100, 70}, {232, 10, 100, 60}},
        {400, 100, {34, 10, 120, 80}, {160, 10, 100, 70}, {266, 10, 100, 60}},
        // 300: the compass is hidden, the two stand centred 6 px apart (row 226).
        {300, 100, {37, 10, 120, 80}, {163, 10, 100, 70}, {}},
        {226, 80, {0, 0, 120, 80}, {126, 0, 100, 70}, {}},
        // Narrower than speedometer plus accelerometer: the speedometer alone, centred.
        {225, 100, {52, 10, 120, 80}, {}, {}},
        // Narrower than the speedometer: it still stands centred, past the left edge.
        {100, 40, {-10, -20, 120, 80}, {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height);
        const gps::SensorsRow placed = gps::LayoutSensorsRow(QSize(row.width, row.height), s, a, c);
        EXPECT_EQ(placed.speedometer, row.speedometer);
        EXPECT_EQ(placed.accelerometer, row.accelerometer);
        EXPECT_EQ(placed.compass, row.compass);
    }
}

// The real window: its gauges made on creation with the skin's art and placed on resize.
TEST(SensorsWindow, GaugesFollowTheWindowSize)
{
    SkinRoot skin;
    QWidget parent;
    parent.resize(600, 200);
    CSensorsWindow window;
    ASSERT_TRUE(window.Create(&parent, QRect()));
    EXPECT_FALSE(window.IsWindowVisible());
    ASSERT_NE(window.Speedometer(), nullptr);
    // A hidden window hears of its size only once shown.
    parent.show();
    window.ShowWindow(true);
    const int s = window.Speedometer()->GetWidth();
    const int a = window.Accelerometer()->GetWidth();
    const int c = window.Compass()->GetWidth();
    ASSERT_GT(s, 0);
    ASSERT_GT(a, 0);
    ASSERT_GT(c, 0);
    const struct
    {
        int width;
        bool accelerometer, compass;
    } rows[] = {{s + a + c + 12, true, true}, {s + a + c + 11, true, false}, {s + a + 5, false, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.width);
        window.GetWidget()->resize(row.width, 102);
        EXPECT_TRUE(window.Speedometer()->isVisibleTo(window.GetWidget()));
        EXPECT_EQ(window.Accelerometer()->isVisibleTo(window.GetWidget()), row.accelerometer);
        EXPECT_EQ(window.Compass()->isVisibleTo(window.GetWidget()), row.compass);
        EXPECT_EQ(window.Speedometer()->geometry().top(), (102 - window.Speedometer()->GetHeight()) / 2);
    }
}

// The browser takes the placeholder's rectangle and id; a missing placeholder makes nothing.
TEST(MapBrowser, TakesThePlaceholdersPlace)
{
    QWidget parent;
    auto *placeholder = new QWidget(&parent);
    placeholder->setGeometry(40, 30, 200, 150);
    platform::ui::Window::SetControlIdOf(placeholder, 1215);
    CMapBrowser missing;
    EXPECT_FALSE(missing.CreateFromPlaceholder(&parent, 1216));
    EXPECT_FALSE(missing.IsWindow());

    CMapBrowser browser;
    ASSERT_TRUE(browser.CreateFromPlaceholder(&parent, 1215));
    ASSERT_TRUE(browser.IsWindow());
    EXPECT_EQ(browser.GetWidget()->geometry(), QRect(40, 30, 200, 150));
    EXPECT_EQ(browser.GetDlgCtrlID(), 1215);
    EXPECT_TRUE(browser.GetWidget()->isVisibleTo(&parent));
    EXPECT_EQ(platform::ui::Window::ControlIdOf(placeholder), 0);
    EXPECT_FALSE(placeholder->isVisibleTo(&parent));
    EXPECT_FALSE(browser.CreateFromPlaceholder(&parent, 1215));
}
