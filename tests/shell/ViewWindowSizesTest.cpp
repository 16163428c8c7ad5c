#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"
#include "shell/UserInteractionMode.h"
#include "shell/panels/LayoutPanel.h"

#include "common/TestEnv.h"
#include "common/Text.h"
#include "common/Wait.h"
#include "core/SettingsTestSupport.h"
#include "RealViewSupport.h"

#include "platform/ui/ModalHook.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

// The main window at the sizes a user gives it: the picture follows the video area, and the layout
// at a size is the one a fresh window opened at that size gets, whatever sizes came before. The
// program started from its folder with its modules, a file loaded for editing.

namespace {

// The controls the checks read, through the view's timeline and its layout panel.
struct ViewParts
{
    static QWidget &timeline(CSheartailAppView &view) { return *view.GetSlider().GetWidget(); }
    static int timelineRowsHeight(CSheartailAppView &view) { return view.GetSlider().Control()->GetControlHeight(); }
    static QWidget &positionField(CSheartailAppView &view) { return *view.panels().layout.Controls().position; }
};

using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

using clipwright::test::q;

// What the user sees of one child window of the view.
struct Placed
{
    QString kind;
    QRect geometry;
    bool shown = false;

    bool operator==(const Placed &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Placed &p)
{
    return out << p.kind.toStdString() << " " << p.geometry.x() << "," << p.geometry.y() << " " << p.geometry.width()
               << "x" << p.geometry.height() << (p.shown ? " shown" : " hidden");
}

class ViewWindowSizesTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        platform::registry::setHiveFiles(m_user, TestEnv::binDir() + q("/machine.reg"));
        // The desktop answers no tablet mode.
        shell::SetUserInteractionModeQuery([](platform::ui::WindowHandle, std::int32_t &) { return E_FAIL; });
    }
    void TearDown() override
    {
        stop();
        shell::SetUserInteractionModeQuery({});
        platform::ui::Resources::ClearCache();
        realview::DeleteSplashWindows();
    }

    // Starts the program and opens the fixture for editing.
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(realview::StartProgram(m_app, m_view));
        m_frame = m_view->GetWidget()->window();
        m_view->LoadFile(TestEnv::fixture(q("mp4_h264_aac.mp4")), false, false);
        ASSERT_TRUE(m_view->IsSourceLoaded());
    }

    // Ends the program as the user closes it; its settings are saved for the next start.
    void stop()
    {
        if (!m_app)
            return;
        m_view->CloseCurrentSource();
        m_app->ExitInstance();
        m_app.reset();
        m_view = nullptr;
        m_frame = nullptr;
    }

    void resize(QSize size)
    {
        m_frame->resize(size);
        QCoreApplication::processEvents();
    }

    // The view's own child windows in their order of creation, where they are and whether they show.
    std::vector<Placed> layout() const
    {
        std::vector<Placed> placed;
        QWidget *view = m_view->GetWidget();
        for (QObject *object : view->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (!child || child->isWindow())
                continue;
            placed.push_back({QString::fromLatin1(child->metaObject()->className()), child->geometry(),
                              child->isVisibleTo(view)});
        }
        return placed;
    }

    // The picture's window inside the video window: the renderer's only child window there.
    QWidget *picture() const
    {
        const QList<QWidget *> children =
            m_view->GetCameraVideoWindow(0)->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        return children.size() == 1 ? children.front() : nullptr;
    }

    static void shot(QWidget *window, const QString &name)
    {
        const QString review = TestEnv::binDir() + q("/../review");
        QDir().mkpath(review);
        EXPECT_TRUE(window->grab().save(QDir(review).absoluteFilePath(name)));
    }

    std::unique_ptr<CSheartailAppApp> m_app;
    CSheartailAppView *m_view = nullptr;
    QWidget *m_frame = nullptr;
    platform::ui::ModalScript m_script;
};

// The picture fills the video window at every size, in front of nothing but the video area: it
// grows with the window, never reaches under the transport row, and a zoomed picture keeps its
// zoom and covers the window without a gap.
TEST_F(ViewWindowSizesTest, ThePictureFollowsTheVideoArea)
{
    start();
    QWidget *video = m_view->GetCameraVideoWindow(0);
    ASSERT_TRUE(waitFor([&] { return picture() != nullptr; }, kWaitBound, "the renderer's window in the video window"));
    const QSize sizes[] = {{1280, 800}, {1600, 1000}, {1150, 700}, {1400, 900}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        resize(size);
        ASSERT_NE(picture(), nullptr);
        EXPECT_EQ(picture()->geometry(), video->rect());
        EXPECT_LT(video->geometry().bottom(), ViewParts::positionField(*m_view).geometry().top());
    }

    // Zoom in twice on the zoom-in button, then change the size: the factor stays 4.
    m_view->SendMessage(WM_COMMAND, 1302);
    m_view->SendMessage(WM_COMMAND, 1302);
    for (const QSize size : {QSize(1600, 1000), QSize(1200, 760)}) {
        SCOPED_TRACE(testing::Message() << "zoomed " << size.width() << "x" << size.height());
        resize(size);
        const QRect shown = picture()->geometry();
        EXPECT_EQ(shown.size(), video->size() * 4);
        EXPECT_LE(shown.left(), 0);
        EXPECT_LE(shown.top(), 0);
        EXPECT_GE(shown.right(), video->rect().right());
        EXPECT_GE(shown.bottom(), video->rect().bottom());
    }
}

// Shrunk to 300 x 200 the frame stops at its least size; grown back, and at every size on the way,
// each child of the view is where a freshly started program puts it at that size, the library
// column keeps its width and the timeline keeps room for all its rows. Pictures of the three sizes
// go to review/.
TEST_F(ViewWindowSizesTest, TheLayoutAtASizeIsAFreshWindowsLayout)
{
    const QSize sizes[] = {{1600, 1000}, {300, 200}, {1600, 1000}, {1280, 800}};
    std::vector<std::vector<Placed>> travelled;
    std::vector<QSize> reached;
    std::vector<int> viewHeights;
    start();
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        resize(size);
        reached.push_back(m_frame->size());
        viewHeights.push_back(m_view->GetWidget()->height());
        travelled.push_back(layout());
        EXPECT_GE(ViewParts::timeline(*m_view).height(), ViewParts::timelineRowsHeight(*m_view));
        EXPECT_TRUE(ViewParts::timeline(*m_view).isVisibleTo(m_view->GetWidget()));
        shot(m_frame, q("shell_window_%1x%2.png").arg(m_frame->width()).arg(m_frame->height()));
    }
    // The least size: the library column and the reserve beside it, the rows the layout needs.
    EXPECT_EQ(m_frame->minimumSize().width(), m_view->GetMediaLibraryPaneWidth() + 700);
    EXPECT_EQ(reached[1], m_frame->minimumSize());
    EXPECT_EQ(viewHeights[1], m_view->GetRequiredClientHeight()) << "the view at the least size";
    EXPECT_EQ(m_view->GetMediaLibraryPaneWidth(), 400);
    EXPECT_EQ(travelled[2], travelled[0]) << "grown back to the first size";
    stop();

    for (std::size_t i = 1; i < std::size(sizes); ++i) {
        SCOPED_TRACE(testing::Message() << "fresh at " << sizes[i].width() << "x" << sizes[i].height());
        start();
        resize(sizes[i]);
        EXPECT_EQ(m_frame->size(), reached[i]);
        const std::vector<Placed> fresh = layout();
        ASSERT_EQ(fresh.size(), travelled[i].size());
        for (std::size_t c = 0; c < fresh.size(); ++c)
            EXPECT_EQ(travelled[i][c], fresh[c]) << "child " << c;
        stop();
    }
}

} // namespace
