/*
 * Drives the splash window and the skin art behind it through the Qt event loop, looking at
 * pixels, size and lifetime. Each test starts from the source tree's skin folder in Normal mode,
 * because Resources holds its root and mode for the whole process. The window tests get a splash
 * from StartSplashThread, guard it with a QPointer and pump messages until that pointer clears, so
 * closing means the widget is destroyed, not just hidden.
 */
#include "shell/CSplashWnd.h"

#include "common/TestEnv.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using platform::ui::Resources;
using platform::ui::SkinMode;

class SplashTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Resources::SetRoot(clipwright::test::TestEnv::sourceDir() + QStringLiteral("/resources/skin"));
        Resources::SetMode(SkinMode::Normal);
    }
    void TearDown() override
    {
        Resources::SetMode(SkinMode::Normal);
        Resources::SetRoot(QString());
    }

    static bool closesWithin(const QPointer<QWidget> &splash, std::uint32_t ms)
    {
        return platform::ui::WaitPumping([&] { return splash.isNull(); }, ms);
    }
};

TEST_F(SplashTest, ArtOfBothSetsHasItsSize)
{
    const struct
    {
        int id;
        QSize normal;
        QSize tablet;
    } rows[] = {
        {IDB_SPLASH, QSize(425, 159), QSize(425, 159)},
        {159, QSize(300, 140), QSize(600, 280)},
        {272, QSize(300, 140), QSize(600, 280)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        for (SkinMode mode : {SkinMode::Normal, SkinMode::Tablet}) {
            EXPECT_FALSE(Resources::FileOf(row.id, mode).isEmpty());
            Resources::SetMode(mode);
            const QImage image = Resources::LoadBitmap(row.id);
            // The pixel size is divided by the image's own ratio to get logical units: an image of
            // 850 by 318 pixels at ratio 2 counts as 425 by 159.
            EXPECT_EQ(image.size() / image.devicePixelRatio(), mode == SkinMode::Normal ? row.normal : row.tablet);
        }
        Resources::SetMode(SkinMode::Normal);
    }
}

TEST_F(SplashTest, ArtPreparedAheadShowsTheSame)
{
    // The picture is taken before the close, as the widget may be gone afterwards. Without a
    // splash the result is a null image.
    const auto shown = [] {
        const QPointer<QWidget> splash = StartSplashThread();
        const QImage shot = splash ? splash->grab().toImage() : QImage();
        if (splash)
            splash->close();
        return shot;
    };
    Resources::ClearCache();
    const QImage onFirstPaint = shown();
    // Emptied again so that the art loaded by the first showing cannot serve the second; only
    // PrepareSplashArt fills the cache ahead of it.
    Resources::ClearCache();
    PrepareSplashArt();
    const QImage ahead = shown();
    // Two null images compare equal, so without this check two failed showings would pass.
    ASSERT_FALSE(ahead.isNull());
    EXPECT_EQ(ahead, onFirstPaint);
}

TEST_F(SplashTest, ShowsPaintedAndIgnoresClicks)
{
    QPointer<QWidget> splash = StartSplashThread();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(425, 159));
    EXPECT_EQ(splash->windowTitle(), QStringLiteral("Clipwright"));
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);

    const QImage shot = splash->grab().toImage();
    // The bitmap covers the window: its corner is the dialog body, its last row the accent.
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0x31, 0x31, 0x31));
    EXPECT_EQ(shot.pixelColor(200, 157), QColor(0xfb, 0xa4, 0x32));
    const QString dir = clipwright::test::TestEnv::binDir() + QStringLiteral("/../review");
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/shell_splash.png")));
    for (int id : {159, 272}) {
        QImage logo(Resources::LoadBitmap(id).size(), QImage::Format_RGB32);
        logo.fill(QColor(0x31, 0x31, 0x31));
        // The unnamed painter ends with this statement, so the image is complete and no longer
        // being painted on when it is saved.
        QPainter(&logo).drawImage(0, 0, Resources::LoadBitmap(id));
        EXPECT_TRUE(logo.save(dir + QStringLiteral("/shell_logo_%1.png").arg(id)));
    }

    for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent click(type, QPointF(100, 80), QPointF(100, 80), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(splash, &click);
    }
    // This wait has to stay shorter than kSplashDurationMs, or the splash's normal end would be
    // taken for a reaction to the click.
    EXPECT_FALSE(closesWithin(splash, 300));
    EXPECT_TRUE(splash->isVisible());
    // It closes by itself after its time.
    EXPECT_TRUE(closesWithin(splash, kSplashDurationMs + 2000));
}

TEST_F(SplashTest, EnterOrEscapeCloseItAtOnce)
{
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        QPointer<QWidget> splash = StartSplashThread();
        ASSERT_TRUE(splash);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(splash, &press);
        // The bound shows that the key closed the splash only while it is shorter than
        // kSplashDurationMs.
        EXPECT_TRUE(closesWithin(splash, 500));
    }
}

} // namespace
