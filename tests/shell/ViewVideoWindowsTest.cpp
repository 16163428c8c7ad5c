#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"

#include "core/CSettingsStore.h"
#include "core/SettingsTestSupport.h"

#include "platform/ui/FrameWindow.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class VideoView final : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;
    int streamSelectionClosed = 0;

protected:
    void CloseStreamSelection() override { ++streamSelectionClosed; }
};

class ViewVideoWindowsTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_view = std::make_unique<VideoView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        m_frame.setCentralWidget(m_view->GetWidget());
        m_frame.setGeometry(50, 50, 1200, 800);
        m_frame.show();
        QCoreApplication::processEvents();
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<VideoView> m_view;
};

TEST_F(ViewVideoWindowsTest, CameraPicksItsVideoWindow)
{
    controls::CSkinStatic *main = m_view->GetCameraVideoWindow(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(m_view->GetCameraVideoWindow(-1), main);
    EXPECT_NE(m_view->GetCameraVideoWindow(1), main);
    EXPECT_EQ(m_view->GetCameraVideoWindow(7), m_view->GetCameraVideoWindow(1));
    EXPECT_EQ(m_view->GetCameraTabIndex(), 0);
    EXPECT_TRUE(m_view->IsFirstCameraSelected());
}

// Without a remembered place the camera window's bottom-right corner is the main video window's;
// closing the source destroys it.
TEST_F(ViewVideoWindowsTest, CameraWindowOpensInTheVideoCornerAndGoesWithTheSource)
{
    QWidget *video = m_view->GetCameraVideoWindow(0);
    video->setGeometry(20, 30, 640, 360);
    m_view->SetSourcePath(QStringLiteral("/rec/rec_CAM1_0001.mp4"));
    m_view->CreateCameraExtraView(nullptr);
    CDialogCameraExtraView *camera = m_view->GetCameraExtraView();
    ASSERT_NE(camera, nullptr);
    const QRect placed = camera->GetWidget()->geometry();
    EXPECT_EQ(placed.size(), QSize(185, 155));
    EXPECT_EQ(placed.topLeft() + QPoint(185, 155), video->mapToGlobal(QPoint(640, 360)));
    m_view->CreateCameraExtraView(nullptr);
    EXPECT_EQ(m_view->GetCameraExtraView(), camera);

    m_view->CloseCurrentSource();
    EXPECT_EQ(m_view->GetCameraExtraView(), nullptr);
    EXPECT_EQ(m_view->streamSelectionClosed, 1);
}

TEST_F(ViewVideoWindowsTest, HiddenChildWindowsComeBackAsTheyWere)
{
    QWidget *kept = m_view->GetCameraVideoWindow(0);
    QWidget *second = m_view->GetCameraVideoWindow(1);
    second->hide();
    kept->show();
    QWidget *shown = nullptr;
    for (QObject *object : m_view->GetWidget()->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && child != kept && child != second && child->isVisible()) {
            shown = child;
            break;
        }
    }
    ASSERT_NE(shown, nullptr);
    m_view->HideOtherChildWindows(kept);
    EXPECT_TRUE(kept->isVisible());
    EXPECT_FALSE(shown->isVisible());
    m_view->ShowHiddenChildWindows();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(second->isVisible());
}

// The pages are filled with the options the hand-backs store.
TEST_F(ViewVideoWindowsTest, PreferencePagesRoundTrip)
{
    ControlPreferences control = m_view->GetControlPreferences();
    control.KeepMPEGTSInfo = 1;
    control.ConfirmDeleteFileFromTimeline = 0;
    m_view->SetControlPreferences(control);
    EXPECT_EQ(m_view->GetControlPreferences().KeepMPEGTSInfo, 1);
    EXPECT_EQ(m_view->GetControlPreferences().ConfirmDeleteFileFromTimeline, 0);
    ViewPreferences view = m_view->GetViewPreferences();
    view.SensorsEnabled = 0;
    m_view->SetViewPreferences(view);
    EXPECT_EQ(m_view->GetViewPreferences().SensorsEnabled, 0);
    m_view->SetGifExportPreferences({1, 2, 3, 0});
    EXPECT_EQ(m_view->GetGifExportPreferences().GifMaxFrames, 3);
}

} // namespace
