/*
 * Checks which window each player is told to render into, first through a whole view in a frame
 * and then through the layout panel alone over a fake host. Players are replaced by a recorder, so
 * a test attaches windows and compares the window and stream pairs that arrived. View tests steer
 * the view through overridden getters, while panel tests set fields of the host that the panel
 * asks back. The remaining tests cover the camera window, hidden child windows, preferences, the
 * minimum height, the map panel's visibility and cutting items from a bitmap strip.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppApp.h"
#include "shell/CSkinStaticVideoWindow.h"
#include "shell/ViewOptions.h"
#include "shell/panels/LayoutPanel.h"
#include "shell/panels/StreamSelectionPanel.h"

#include "core/CSettingsStore.h"
#include "core/SettingsTestSupport.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinThinButton.h"
#include "platform/ui/FrameWindow.h"
#include "player/CPlayerAdvBase.h"

#include <QCoreApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "ViewProbeSupport.h"

namespace {

// The window side of a player: which window and stream it was given.
class FakePlayer final : public CPlayerAdvBase
{
public:
    // Appends instead of replacing, so an attach made twice shows up as a second entry. That is
    // why the tests check the size of the list as well as its content.
    void SetVideoWindow(QWidget *window, int stream) override { bound.emplace_back(window, stream); }
    const VideoWindowMap &GetVideoWindowMap() const override { return m_map; }
    std::uint8_t IsInitialized() const override { return initialized; }
    HRESULT AttachVideoWindow(int, QWidget *) override { return S_OK; }

    std::vector<std::pair<QWidget *, int>> bound;
    std::uint8_t initialized = 0;

private:
    // Stays empty; it exists because the getter has to return a reference to something that lives
    // as long as the player.
    VideoWindowMap m_map;
};

// A real view whose players, full-screen window and two-camera answer come from plain fields. The
// pointers are borrowed: a test points them at its own local objects, and null means there is no
// such player or window.
class VideoView final : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;
    int streamSelectionClosed = 0;
    FakePlayer *editing = nullptr, *preview = nullptr;
    QWidget *fullScreenWindow = nullptr;
    bool suspended = false;
    bool twoCameraItem = false;
    bool HasTwoCameraItem() override { return twoCameraItem; }

protected:
    // Counts the request instead of carrying it out, so a test can tell that closing a source
    // asked for it exactly once.
    void CloseStreamSelection() override { ++streamSelectionClosed; }
    CPlayerAdvBase *GetEditingPlayer() const override { return editing; }
    CPlayerAdvBase *GetPreviewPlayer() const override { return preview; }
    QWidget *GetFullScreenVideoWindow() const override { return fullScreenWindow; }
    bool IsFullScreenSuspended() const override { return suspended; }
};

class ViewVideoWindowsTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes first and the store is open before the view is made. A failed
        // ASSERT in here makes googletest skip the test body, so no test runs on a half-built
        // view.
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
        m_view = std::make_unique<VideoView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        m_frame.setCentralWidget(m_view->GetWidget());
        m_frame.setGeometry(50, 50, 1200, 800);
        m_frame.show();
        // Delivers the pending show and resize events, so that the tests find the windows visible
        // and laid out.
        QCoreApplication::processEvents();
    }

    // Members are destroyed in reverse order: the view goes first, while the frame and the
    // application object it was created with still exist.
    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<VideoView> m_view;
};

// The view as the layout panel sees it: the two video windows, the rows above the video, and the
// state and steps the players' windows follow.
class FakeLayoutHost final : public shell::ILayoutPanelHost, public shell::ILayoutSteps
{
public:
    // Fixed sizes make the panel's minimum height predictable: the heights 8 and 34 plus 558 give
    // 600.
    FakeLayoutHost()
    {
        maximize.resize(100, 8);
        add.resize(140, 34);
    }
    CMainFrame *MainFrame() const override { return nullptr; }
    // A const method handing out non-const pointers to its own members, which is why those members
    // are mutable. The four controls set here are the only ones this host provides.
    shell::LayoutControls Controls() const override
    {
        shell::LayoutControls c;
        c.videoWindow = &main;
        c.videoWindow2 = &second;
        c.maximizeMediaLibrary = &maximize;
        c.addMediaFiles = &add;
        return c;
    }
    void KeepProgressWindowBesideFrame() override {}
    QWidget *CameraExtraWindow() const override { return cameraArea; }
    QWidget *CameraExtraVideoArea() const override { return cameraArea; }
    QImage Bitmap(int) const override { return QImage(); }
    void SetShowMediaLibrary(int) override {}
    void SetMediaLibraryHeight(int) override {}
    void StoreEditPanelVisibleButtonIndex(int) override {}
    void StoreDeselectVisibleButtonIndex(int) override {}
    bool IsPreviewProjectLoaded() const override { return false; }
    bool IsPreviewPlaying() const override { return false; }
    bool IsEditingPlaybackRunning() const override { return false; }
    bool HasGpsData() const override { return gps; }
    int CameraTabIndex() const override { return 0; }
    int SourceVideoStreamCount() const override { return videoStreams; }
    // The fixed stream 1 is what the attach test expects to find in the player's record, whichever
    // window is chosen.
    int PreviewVideoStreamIndex() override { return 1; }
    void UpdateVideoPanelButtons() override {}
    void RecalcLayout() override {}
    ISliderControl *TimelineControl() const override { return nullptr; }
    int LayoutMediaLibraryWidth() const override { return 400; }
    void PlaceDragFilesWindow() override {}
    QWidget *FullScreenVideoWindow() const override { return fullScreenWindow; }
    bool IsFullScreenSuspended() const override { return suspended; }
    void AttachVideoWindows() override {}
    void LeaveFullScreen() override {}
    void EnableMenuDrawing(bool) override {}
    void UpdateMediaLibraryPanel() override {}
    CPlayerAdvBase *EditingPlayer() const override { return editing; }
    CPlayerAdvBase *PreviewPlayer() const override { return nullptr; }
    bool IsFirstCameraSelected() const override { return true; }
    bool HasTwoCameraItem() override { return twoCameraItem; }
    void KeepSecondCameraWindowInPlace() override {}

    // The view's window: none is made.
    platform::ui::Window owner;
    // The panel is handed them as the view hands its own.
    mutable CSkinStaticVideoWindow main{0}, second{1};
    mutable controls::CSkinThinButton maximize;
    mutable controls::CSkinButton add;
    QWidget *fullScreenWindow = nullptr;
    QWidget *cameraArea = nullptr;
    FakePlayer *editing = nullptr;
    bool suspended = false, gps = false;
    bool twoCameraItem = false;
    int videoStreams = 0;
};

class LayoutPanelWindowsTest : public settings_test::HiveFixture
{
protected:
    // Static, so it can initialize the member below before the fixture is complete. The braces
    // zero every option that is not set here.
    static shell::WindowOptions options()
    {
        shell::WindowOptions o{};
        o.m_MapEnabled = 0;
        o.m_SensorsEnabled = 0;
        o.m_ShowMediaLibrary = 1;
        o.m_MediaLibraryHeight = 300;
        o.m_ShowMenu = 1;
        return o;
    }

    // The declaration order matters: the panel is built last because it takes the host, the host's
    // window and the options. The host is passed twice, once for each interface it implements.
    FakeLayoutHost m_host;
    shell::WindowOptions m_options = options();
    shell::LayoutPanel m_panel{m_host, m_host, m_host.owner, m_options};
};

TEST_F(ViewVideoWindowsTest, CameraPicksItsVideoWindow)
{
    controls::CSkinStatic *main = m_view->GetCameraVideoWindow(0);
    ASSERT_NE(main, nullptr);
    // Camera numbers outside 0 and 1 still get a window: -1 gives the main one and 7 the second.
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
    // The corner is computed as top-left plus size, since QRect::bottomRight() lies one pixel
    // short of it. The video's own corner is its local point (640, 360), mapped to the screen.
    EXPECT_EQ(placed.topLeft() + QPoint(185, 155), video->mapToGlobal(QPoint(640, 360)));
    // A second request while the window exists must keep it, so the pointer stays the same.
    m_view->CreateCameraExtraView(nullptr);
    EXPECT_EQ(m_view->GetCameraExtraView(), camera);

    m_view->CloseCurrentSource();
    EXPECT_EQ(m_view->GetCameraExtraView(), nullptr);
    EXPECT_EQ(m_view->streamSelectionClosed, 1);
}

// Hiding has to remember which windows it hid itself. The second video window is hidden
// beforehand, so bringing the others back must leave it hidden.
TEST_F(ViewVideoWindowsTest, HiddenChildWindowsComeBackAsTheyWere)
{
    QWidget *kept = m_view->GetCameraVideoWindow(0);
    QWidget *second = m_view->GetCameraVideoWindow(1);
    second->hide();
    kept->show();
    QWidget *shown = nullptr;
    // Any other visible child will do as the witness. The cast filters out children that are not
    // widgets, such as layouts.
    for (QObject *object : m_view->GetWidget()->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && child != kept && child != second && child->isVisible()) {
            shown = child;
            break;
        }
    }
    ASSERT_NE(shown, nullptr);
    m_view->panels().layout.HideOtherChildWindows(kept);
    EXPECT_TRUE(kept->isVisible());
    EXPECT_FALSE(shown->isVisible());
    m_view->panels().layout.ShowHiddenChildWindows();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(second->isVisible());
}

// The pages are filled with the options the hand-backs store.
TEST_F(ViewVideoWindowsTest, PreferencePagesRoundTrip)
{
    // A copy of the view's values, so the edits reach the view only through the setter.
    prefs::ControlPreferences control = m_view->options();
    control.m_KeepMPEGTSInfo = 1;
    control.m_ConfirmDeleteFileFromTimeline = 0;
    m_view->SetControlPreferences(control);
    EXPECT_EQ(m_view->options().m_KeepMPEGTSInfo, 1);
    EXPECT_EQ(m_view->options().m_ConfirmDeleteFileFromTimeline, 0);
    prefs::ViewPreferences view = m_view->options();
    view.m_SensorsEnabled = 0;
    m_view->SetViewPreferences(view);
    EXPECT_EQ(m_view->options().m_SensorsEnabled, 0);
    // The values are positional; the third one is the frame limit read back next.
    m_view->SetGifExportPreferences({1, 2, 3, 0});
    EXPECT_EQ(m_view->options().m_GifMaxFrames, 3);
    // This test never sets these, so they are the values the view starts with.
    const prefs::SubtitlesPreferences subtitles = m_view->options();
    EXPECT_EQ((std::array{subtitles.m_SubsX, subtitles.m_SubsY, subtitles.m_SubsColor}),
              (std::array{50, 90, 0xFFFFFF}));
    EXPECT_EQ(subtitles.m_OverrideSubsPlacement, 0);
}

TEST_F(ViewVideoWindowsTest, PlayingAndActivePlayers)
{
    FakePlayer preview, editing;
    // Playing is 0 for the preview player, 1 for the editing player and 2 for neither, and it
    // needs an initialized player. Active only needs the player to exist, with the preview first.
    // The third row shows the difference: an unready preview beside a ready editing player gives
    // playing 1, yet the preview is active.
    const struct
    {
        bool preview, previewReady, editing, editingReady;
        int playing;
        const FakePlayer *active;
    } rows[] = {
        {false, false, false, false, 2, nullptr},   {true, true, true, true, 0, &preview},
        {true, false, true, true, 1, &preview},     {true, false, true, false, 2, &preview},
        {false, false, true, true, 1, &editing},    {false, false, true, false, 2, &editing},
    };
    for (const auto &row : rows) {
        preview.initialized = row.previewReady;
        editing.initialized = row.editingReady;
        m_view->preview = row.preview ? &preview : nullptr;
        m_view->editing = row.editing ? &editing : nullptr;
        EXPECT_EQ(m_view->GetPlayingPlayer(), row.playing) << row.preview << row.previewReady << row.editing;
        EXPECT_EQ(m_view->GetActivePlayer(), row.active) << row.preview << row.editing;
    }
}

// The preview video stream, chosen in the view's stream selection, goes to the camera's window.
TEST_F(ViewVideoWindowsTest, PlayersRenderIntoTheChosenWindow)
{
    m_view->SetSourcePath(QStringLiteral("/media/two_streams.mkv"));
    // Stream 1 is chosen in the first list; the same number must arrive at the player as the
    // second half of each recorded pair.
    m_view->panels().streams.SetEditingStreamChoices({std::vector<std::int32_t>{1}, {}, {}});
    QWidget *main = m_view->GetCameraVideoWindow(0);
    QWidget *second = m_view->GetCameraVideoWindow(1);

    // Without a player the call reports 0 and binds nothing; with one it reports 1.
    EXPECT_EQ(m_view->AttachVideoWindow(nullptr, 0), 0);
    const struct
    {
        int camera;
        QWidget *expected;
    } rows[] = {{0, main}, {-1, main}, {1, second}};
    for (const auto &row : rows) {
        // A new player for each row starts with an empty record, so the size check sees this
        // attach alone.
        FakePlayer player;
        EXPECT_EQ(m_view->AttachVideoWindow(&player, row.camera), 1);
        ASSERT_EQ(player.bound.size(), 1u);
        EXPECT_EQ(player.bound[0].first, row.expected) << row.camera;
        EXPECT_EQ(player.bound[0].second, 1);
    }

    // The editing player's output: nothing without it, the selected camera's window with it.
    m_view->AttachVideoWindows();
    FakePlayer editing;
    m_view->editing = &editing;
    m_view->AttachVideoWindows();
    // The view has no two-camera item here, so the editing player gets one window and no second
    // binding.
    ASSERT_EQ(editing.bound.size(), 1u);
    EXPECT_EQ(editing.bound[0].first, main);
}

TEST_F(ViewVideoWindowsTest, MinimumHeight)
{
    const int normal = m_view->GetMinimumViewHeight();
    // Only a lower bound, because the real view adds the heights of its own controls to 558. The
    // panel test further down, with fixed control heights, checks the exact sum.
    EXPECT_GE(normal, 558);
    EXPECT_EQ(m_view->GetLayoutUnit(), 1);
    EXPECT_EQ(m_view->GetRequiredClientHeight(), normal);
}

// The preview video stream goes to the camera's window, or to the full-screen window unless full
// screen is suspended.
TEST_F(LayoutPanelWindowsTest, PlayersRenderIntoTheChosenWindow)
{
    QWidget fullScreen;
    // The host offers this window in every row, so the choice rests on the full-screen mark and
    // the suspended flag alone.
    m_host.fullScreenWindow = &fullScreen;
    QWidget *main = &m_host.main;
    QWidget *second = &m_host.second;
    EXPECT_EQ(m_panel.CameraVideoWindow(7), second);

    EXPECT_EQ(m_panel.AttachVideoWindow(nullptr, 0), 0);
    // The last two rows differ in suspension: full screen sends camera 0 to the full-screen
    // window, but once suspended camera 1 goes back to the second window as if full screen were
    // off.
    const struct
    {
        int camera;
        bool fullScreen, suspended;
        QWidget *expected;
    } rows[] = {
        {0, false, false, main},      {-1, false, false, main},      {1, false, false, second},
        {0, true, false, &fullScreen}, {1, true, true, second},
    };
    for (const auto &row : rows) {
        FakePlayer player;
        m_panel.MarkFullScreen(row.fullScreen);
        m_host.suspended = row.suspended;
        EXPECT_EQ(m_panel.AttachVideoWindow(&player, row.camera), 1);
        ASSERT_EQ(player.bound.size(), 1u);
        EXPECT_EQ(player.bound[0].first, row.expected) << row.camera << row.fullScreen << row.suspended;
        EXPECT_EQ(player.bound[0].second, 1);
    }
}

// A two-camera item whose probe finds two video streams: the selected camera in the main (or
// full-screen) window, the other in the second camera's window.
TEST_F(LayoutPanelWindowsTest, BothCamerasGetTheirWindows)
{
    CMediaTypeChecker probe;
    // The stream count comes from probing a real file, and the two ASSERTs stop the test if its
    // premise of two video streams does not hold.
    ASSERT_EQ(probeFixture(probe, "mkv_2video.mkv", m_user, m_machine), S_OK);
    ASSERT_EQ(probe.GetVideoStreamCount(), 2);
    m_host.videoStreams = probe.GetVideoStreamCount();

    QWidget fullScreen, cameraArea;
    m_host.fullScreenWindow = &fullScreen;
    m_host.cameraArea = &cameraArea;
    m_host.twoCameraItem = true;
    for (const bool full : {false, true}) {
        FakePlayer editing;
        m_host.editing = &editing;
        m_panel.MarkFullScreen(full);
        m_panel.AttachVideoWindows();
        // The order counts too, as whole lists are compared: stream 0 for the selected camera
        // first, then stream 1 for the other. Full screen changes only the first window; the
        // camera area keeps its stream.
        const std::vector<std::pair<QWidget *, int>> expected = {
            {full ? &fullScreen : static_cast<QWidget *>(&m_host.main), 0}, {&cameraArea, 1}};
        EXPECT_EQ(editing.bound, expected) << full;
    }
    // The last player ended with the loop, so the host must not keep its address.
    m_host.editing = nullptr;
}

TEST_F(LayoutPanelWindowsTest, TabletUnitAndMapPanel)
{
    const int normal = m_panel.MinimumViewHeight();
    // With the host's fixed sizes this is 8 + 34 + 558 = 600. Tablet mode doubles the layout unit
    // and adds 48, giving 648.
    EXPECT_EQ(normal, m_host.maximize.height() + m_host.add.height() + 558);
    EXPECT_EQ(m_panel.LayoutUnit(), 1);
    m_panel.SetTabletMode(true);
    EXPECT_EQ(m_panel.LayoutUnit(), 2);
    EXPECT_EQ(m_panel.MinimumViewHeight(), normal + 48);
    m_panel.SetTabletMode(false);

    FakePlayer editing;
    editing.initialized = 1;
    // The map needs its option, GPS data and an editing player all at once. Each failing row takes
    // away exactly one of the three.
    const struct
    {
        bool enabled, gps, playing, expected;
    } rows[] = {
        {true, true, true, true}, {false, true, true, false}, {true, false, true, false}, {true, true, false, false},
    };
    for (const auto &row : rows) {
        // Changed after the panel was built, yet it counts, because the panel reads the fixture's
        // options rather than a copy made at construction.
        m_options.m_MapEnabled = row.enabled ? 1 : 0;
        m_host.gps = row.gps;
        m_host.editing = row.playing ? &editing : nullptr;
        EXPECT_EQ(m_panel.IsMapPanelVisible(), row.expected) << row.enabled << row.gps << row.playing;
    }
    m_host.editing = nullptr;
}

// A strip item is the source's columns; columns the source lacks stay transparent.
TEST(ViewBitmapStrip, ItemsAreColumnsOfTheStrip)
{
    // Each pixel encodes where it came from: red is ten times the column and green is the row, so
    // column 3, row 1 is (30, 1, 0). A shifted or swapped copy therefore shows up as a wrong
    // colour.
    QImage strip(4, 2, QImage::Format_RGB32);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            strip.setPixel(x, y, qRgb(10 * x, y, 0));
    // Start 3 with width 3 finds only column 3, so two transparent columns follow it. Start -1
    // with width 2 gives one transparent column and then column 0, and start 9 lies wholly outside
    // the four columns.
    const struct
    {
        int x, width;
        std::vector<int> columns; // the source column of each, -1 transparent
    } rows[] = {{0, 2, {0, 1}}, {2, 2, {2, 3}}, {3, 3, {3, -1, -1}}, {-1, 2, {-1, 0}}, {9, 1, {-1}}};
    for (const auto &row : rows) {
        const QImage item = CSheartailAppView::ExtractBitmapStripItem(strip, row.x, row.width);
        ASSERT_EQ(item.size(), QSize(row.width, 2)) << row.x;
        // The strip's format has no alpha, so the item must be in another format to hold
        // transparent columns at all.
        EXPECT_TRUE(item.hasAlphaChannel());
        for (int c = 0; c < row.width; ++c)
            for (int y = 0; y < 2; ++y) {
                const int column = row.columns[static_cast<std::size_t>(c)];
                // qRgb sets full alpha, so copied pixels must come out opaque as well as in the
                // right colour.
                const QRgb expected = column < 0 ? qRgba(0, 0, 0, 0) : qRgb(10 * column, y, 0);
                EXPECT_EQ(item.pixel(c, y), expected) << row.x << " column " << c;
            }
    }
    // A width of zero yields a null image, not an item without columns.
    EXPECT_TRUE(CSheartailAppView::ExtractBitmapStripItem(strip, 0, 0).isNull());
}

} // namespace
