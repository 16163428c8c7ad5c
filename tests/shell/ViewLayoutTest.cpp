#include "shell/CFullscreenWnd.h"
#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"
#include "shell/UserInteractionMode.h"
#include "shell/panels/ILayoutPanelHost.h"
#include "shell/panels/LayoutPanel.h"

#include "common/TestEnv.h"
#include "controls/CSimpleSlider.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinMapTab.h"
#include "controls/CSpeedometerControl.h"
#include "common/Text.h"
#include "common/WindowLookup.h"
#include "core/SettingsTestSupport.h"
#include "RealViewSupport.h"
#include "SavedOptions.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Screen.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QKeyEvent>
#include <QPixmap>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

using clipwright::test::TestEnv;

namespace {

// The layout panel of the running view, and what the tests read and set through it.
class LayoutReach
{
public:
    explicit LayoutReach(CSheartailAppView &view) : v(view), panel(view.panels().layout) {}
    int libraryHeight() const { return panel.MediaLibraryHeight(); }
    void setLibraryHeight(int height) { panel.SetMediaLibraryHeight(height); }
    int libraryWidth() const { return panel.MediaLibraryWidth(); }
    void setLibraryWidth(int width) { panel.SetMediaLibraryWidth(width); }
    bool tablet() const { return v.IsTabletMode(); }
    controls::CSkinButton &button(int id) { return *dynamic_cast<controls::CSkinButton *>(v.GetDlgItem(id)); }
    QWidget &control(int id)
    {
        if (id == shell::kCtlFullScreen)
            return *panel.Controls().fullScreen;
        if (id == shell::kCtlLeaveFullScreen)
            return *panel.Controls().leaveFullScreen;
        return *v.GetDlgItem(id);
    }
    // The media library player's slider, the camera switch and tabs and the two full-screen buttons.
    std::vector<QWidget *> popupsOverVideo() const
    {
        const shell::LayoutControls c = panel.Controls();
        return {c.previewSlider, c.cameraSwitch, c.cameraTabs, c.fullScreen, c.leaveFullScreen};
    }
    QWidget &timeline() { return *v.GetSlider().GetWidget(); }
    int controlHeight() { return v.GetSlider().Control()->GetControlHeight(); }
    QWidget &searchBox() { return *panel.Controls().searchBox; }
    controls::CSkinThinButton &maximize() { return *panel.Controls().maximizeMediaLibrary; }
    bool hiddenCursor() const { return panel.IsCursorHidden(); }
    void idleTick() { v.OnIdleCursorTimer(); }
    void mouseMoved() { v.OnFullScreenMouseMove(); }
    void setLibraryItem(const QString &path)
    {
        auto info = std::make_unique<MediaLibraryItemInfo>();
        info->m_path = path;
        HRESULT hr = E_FAIL;
        info->m_probe.SetProfile(QStringLiteral("dmx<type:MP4>_KV__dmx<type:FLV>_KV"));
        info->m_probe.ProbeFile(path, nullptr, 0, &hr, kProbeStreams);
        EXPECT_EQ(hr, S_OK);
        info->SetItemId(1);
        m_item = std::move(info);
        v.CreatePreviewPlayer({m_item.get()});
    }

private:
    CSheartailAppView &v;
    shell::LayoutPanel &panel;
    std::unique_ptr<MediaLibraryItemInfo> m_item;
};

using clipwright::test::q;

// The real view, counting its layout passes and the messages that reach its key handling.
class LayoutView final : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;
    // Whether the desktop composes windows, as the views started next find it.
    static inline bool composited = true;
    bool IsCompositionEnabled() const override { return composited; }
    void RecalcLayout() override
    {
        ++layouts;
        CSheartailAppView::RecalcLayout();
    }
    int layouts = 0;
    std::vector<UINT> keys;

protected:
    bool TranslateViewHotkeys(platform::ui::Msg &msg) override
    {
        if (msg.message == WM_KEYDOWN)
            keys.push_back(static_cast<UINT>(msg.wParam));
        return false;
    }
};

// The interaction mode the desktop answers: status and mode.
struct ModeAnswer
{
    std::int32_t status = 0;
    std::int32_t mode = 0;
};

class ViewLayoutTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        platform::registry::setHiveFiles(m_user, TestEnv::binDir() + q("/machine.reg"));
        shell::SetUserInteractionModeQuery([this](platform::ui::WindowHandle, std::int32_t &mode) {
            if (m_answer.status == 0)
                mode = m_answer.mode;
            return m_answer.status;
        });
        m_answer = {static_cast<std::int32_t>(E_FAIL), 0};
    }
    void TearDown() override
    {
        realview::EndProgram(m_app, m_view);
        LayoutView::composited = true;
    }

    // Starts the program with the answer the desktop gives at start.
    void start(ModeAnswer answer = {static_cast<std::int32_t>(E_FAIL), 0})
    {
        m_answer = answer;
        ASSERT_NO_FATAL_FAILURE(realview::StartProgram(m_app, m_view));
        m_frame = m_view->GetWidget()->window();
    }

    void settingChange(const char16_t *section)
    {
        m_view->SendMessage(WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(section));
    }

    static void shot(QWidget *window, const char *name)
    {
        const QString review = TestEnv::binDir() + q("/../review");
        QDir().mkpath(review);
        EXPECT_TRUE(window->grab().save(QDir(review).absoluteFilePath(q(name))));
    }

    bool loadFixture(const char *name)
    {
        m_view->LoadFile(TestEnv::fixture(q(name)), false, false);
        return m_view->IsSourceLoaded();
    }

    ModeAnswer m_answer;
    platform::ui::ModalScript m_script;
    std::unique_ptr<CSheartailAppApp> m_app;
    LayoutView *m_view = nullptr;
    QWidget *m_frame = nullptr;
};

// Client sizes in both modes: the timeline band under the upper area, the editing row's start and
// bottom, and nothing sized below 0 in a small window.
TEST_F(ViewLayoutTest, GeometryAtClientSizes)
{
    start();
    LayoutReach access(*m_view);
    const struct
    {
        bool tablet;
        int width, height;
        int timelineTop, timelineHeight;
        int markerKindX, editingTop;
        int gap = 0; // between the row's buttons: 18 units while the row fits, at least 2 (then it may not)
    } rows[] = {
        // normal: thin row 8, header 34, upper area 300; tablet: 16, 68, 300.
        {false, 1280, 800, 344, 408, 210, 758}, {false, 1100, 572, 344, 180, 120, 530},
        {false, 600, 360, 344, 0, 0, 349, 2},   {true, 2560, 1440, 386, 958, 453, 1362},
        {true, 1600, 900, 386, 418, 0, 822, 29}, {true, 1280, 800, 386, 318, 0, 722, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << (row.tablet ? "tablet " : "normal ") << row.width << "x" << row.height);
        m_answer = {0, row.tablet ? 1 : 0};
        settingChange(u"UserInteractionMode");
        ASSERT_EQ(m_view->IsTabletMode(), row.tablet);
        access.setLibraryHeight(300);
        m_view->panels().layout.RecalcControlLayout(QRect(0, 0, row.width, row.height));
        EXPECT_EQ(access.timeline().geometry().top(), row.timelineTop);
        EXPECT_EQ(access.timeline().height(), row.timelineHeight);
        EXPECT_EQ(access.timeline().width(), row.width);
        const QRect markerKind = access.control(shell::kCtlMarkerKind).geometry();
        EXPECT_EQ(markerKind.left(), row.markerKindX);
        EXPECT_EQ(markerKind.top(), row.editingTop);
        // The row in order, 18 units apart unless the view is too narrow for that, the two fields 2
        // pixels apart; its right end on the view while the gaps are wider than their least.
        const int s = row.tablet ? 2 : 1;
        EXPECT_EQ(access.control(shell::kCtlAddBeginMarker).geometry().left(),
                  markerKind.right() + 1 + (row.gap ? row.gap : 18 * s));
        if (row.gap != 2) {
            EXPECT_LE(access.control(shell::kCtlBrowseOutput).geometry().right(), row.width - 4);
        }
        const QRect begin = access.control(shell::kCtlBeginField).geometry();
        EXPECT_EQ(begin.size(), QSize(184 * s, 36 * s));
        EXPECT_EQ(access.control(shell::kCtlEndField).geometry().left(), begin.right() + 1 + 2);
        // The thin row under the upper area spans the width less 1.
        EXPECT_EQ(access.maximize().width(), row.width - 1);
        EXPECT_EQ(access.button(shell::kCtlPlay).size(), QSize(34 * s, 34 * s));
        EXPECT_EQ(access.control(shell::kCtlPositionField).size(), QSize(150 * s, 34 * s));
    }
}

// The header of the library column drops the view buttons first, then the search box, then the
// add-media-files button.
TEST_F(ViewLayoutTest, HeaderDropsInOrderAsTheColumnNarrows)
{
    start();
    LayoutReach access(*m_view);
    const struct
    {
        int width;
        bool checks, search, add;
    } rows[] = {
        {400, true, true, true}, {200, false, true, true}, {140, false, false, true}, {45, false, false, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.width);
        access.setLibraryWidth(row.width);
        m_view->panels().layout.RecalcControlLayout(QRect(0, 0, 1280, 800));
        EXPECT_EQ(access.control(shell::kCtlExtendedView).isVisible(), row.checks);
        EXPECT_EQ(access.control(shell::kCtlSimpleView).isVisible(), row.checks);
        EXPECT_EQ(access.searchBox().isVisible(), row.search);
        EXPECT_EQ(access.control(shell::kCtlAddMediaFiles).isVisible(), row.add);
        if (row.search) {
            EXPECT_LE(access.searchBox().width(), 184);
            EXPECT_GE(access.searchBox().width(), 99);
            EXPECT_LE(access.searchBox().geometry().right(), row.width);
        }
    }
}

// One save-panel button and one cut-out button show by their indexes; 2 is stored as 1.
TEST_F(ViewLayoutTest, SavePanelAndCutOutIndexes)
{
    start();
    LayoutReach access(*m_view);
    const int saveButtons[] = {shell::kCtlCalcFileSize, shell::kCtlSaveSelectedFragment, shell::kCtlSaveAllFragments,
                               shell::kCtlAddToBatch, shell::kCtlSlicing};
    const struct
    {
        int index, shown, stored;
    } saveRows[] = {{0, shell::kCtlSaveSelectedFragment, 0}, {1, shell::kCtlSaveAllFragments, 1},
                    {2, shell::kCtlSaveAllFragments, 1},     {3, shell::kCtlSlicing, 3},
                    {4, shell::kCtlSaveAllFragments, 4},     {7, shell::kCtlSaveAllFragments, 7}};
    for (const auto &row : saveRows) {
        SCOPED_TRACE(row.index);
        m_view->SetEditPanelVisibleButtonIndex(row.index);
        for (const int id : saveButtons)
            EXPECT_EQ(access.control(id).isVisible(), id == row.shown) << id;
        EXPECT_EQ(realview::savedOption(*m_view, q("EditPanelVisibleButtonIndex")), row.stored);
    }
    const struct
    {
        int index;
        bool cut, cutPrevious;
    } cutRows[] = {{0, true, false}, {1, false, true}, {5, false, false}};
    for (const auto &row : cutRows) {
        SCOPED_TRACE(row.index);
        m_view->SetDeselectVisibleButtonIndex(row.index);
        EXPECT_EQ(access.control(shell::kCtlCutFragment).isVisible(), row.cut);
        EXPECT_EQ(access.control(shell::kCtlCutPrevFragment).isVisible(), row.cutPrevious);
        EXPECT_EQ(realview::savedOption(*m_view, q("DeselectVisibleButtonIndex")), row.index);
    }
}

// A size change gives the growth to the upper area in both modes (the timeline keeps its height,
// also in tablet mode), and a tiny window never gets a negative height; the two toggles of the
// editing area follow their rules.
TEST_F(ViewLayoutTest, HeightsOnSizeChangeAndTheEditingAreaToggles)
{
    start();
    LayoutReach access(*m_view);
    for (const bool tablet : {false, true}) {
        SCOPED_TRACE(tablet);
        m_answer = {0, tablet ? 1 : 0};
        settingChange(u"UserInteractionMode");
        m_frame->resize(1400, 1000);
        QCoreApplication::processEvents();
        const int timelineHeight = access.timeline().height();
        const int libraryHeight = access.libraryHeight();
        m_frame->resize(1400, 1100);
        QCoreApplication::processEvents();
        EXPECT_EQ(access.timeline().height(), timelineHeight);
        EXPECT_EQ(access.libraryHeight(), libraryHeight + 100);
    }
    m_answer = {0, 0};
    settingChange(u"UserInteractionMode");
    m_frame->resize(1400, 1000);
    QCoreApplication::processEvents();
    const int viewHeight = m_view->GetWidget()->height();
    const int controlHeight = access.controlHeight();

    // Maximise: the library takes the view, the editing controls and the timeline go.
    m_view->SendMessage(WM_COMMAND, shell::kCtlMaximizeMediaLibrary, 0);
    EXPECT_EQ(access.libraryHeight(), viewHeight - 8 - 34 - 1);
    EXPECT_FALSE(m_view->panels().layout.IsEditingAreaShown());
    EXPECT_FALSE(access.timeline().isVisible());
    EXPECT_FALSE(access.control(shell::kCtlSave).isVisible());
    EXPECT_TRUE(access.control(shell::kCtlRestoreEditingArea).isVisible());
    EXPECT_FALSE(access.control(shell::kCtlMaximizeMediaLibrary).isVisible());
    // Restore: the timeline gets the height of its content back (less 1).
    m_view->SendMessage(WM_COMMAND, shell::kCtlRestoreEditingArea, 0);
    EXPECT_EQ(access.libraryHeight(), viewHeight - controlHeight - 8 - 34 - 97 + 48);
    EXPECT_TRUE(access.timeline().isVisible());
    EXPECT_TRUE(access.control(shell::kCtlSave).isVisible());
    EXPECT_EQ(access.timeline().height(), controlHeight - 1);

    // Hide and show the library: its width is remembered.
    access.setLibraryWidth(350);
    m_view->SendMessage(WM_COMMAND, shell::kCtlHideMediaLibrary, 0);
    EXPECT_EQ(realview::savedOption(*m_view, q("ShowMediaLibrary")), 0);
    EXPECT_TRUE(access.control(shell::kCtlShowMediaLibrary).isVisible());
    EXPECT_FALSE(access.control(shell::kCtlHideMediaLibrary).isVisible());
    access.setLibraryWidth(10);
    m_view->SendMessage(WM_COMMAND, shell::kCtlShowMediaLibrary, 0);
    EXPECT_EQ(realview::savedOption(*m_view, q("ShowMediaLibrary")), 1);
    EXPECT_EQ(access.libraryWidth(), 350);
    EXPECT_FALSE(access.control(shell::kCtlShowMediaLibrary).isVisible());
    EXPECT_TRUE(access.control(shell::kCtlHideMediaLibrary).isVisible());

    // A tiny window: no height below 0.
    m_view->GetWidget()->setMinimumSize(0, 0);
    m_frame->setMinimumSize(0, 0);
    m_frame->resize(300, 120);
    QCoreApplication::processEvents();
    m_view->SendMessage(WM_SIZE, 0, 0);
    EXPECT_GE(access.libraryHeight(), 0);
    EXPECT_GE(access.timeline().height(), 0);
}

// The tablet test at start, and the settings changes that do and do not switch the mode.
TEST_F(ViewLayoutTest, TabletModeFollowsOnlyTheInteractionModeSettings)
{
    start({0, 1});
    LayoutReach access(*m_view);
    EXPECT_TRUE(m_view->IsTabletMode());
    EXPECT_EQ(access.button(shell::kCtlPlay).size(), QSize(68, 68));
    m_answer = {0, 0};
    settingChange(u"UserInteractionMode");
    ASSERT_FALSE(m_view->IsTabletMode());

    const struct
    {
        const char16_t *section;
        ModeAnswer answer;
        bool tablet;
    } rows[] = {
        {u"intl", {0, 1}, false},
        {u"Environment", {0, 1}, false},
        {u"", {0, 1}, false},
        {nullptr, {0, 1}, false},
        {u"userinteractionmode", {0, 1}, false},
        {u"CONVERTIBLESLATEMODE", {0, 1}, false},
        {u"UserInteractionMode", {0, 0}, false}, // the same answer
        {u"UserInteractionMode", {static_cast<std::int32_t>(E_FAIL), 1}, false},
        {u"UserInteractionMode", {0, 7}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.section ? QString::fromUtf16(row.section).toStdString() : std::string("(none)"));
        m_answer = row.answer;
        const int layouts = m_view->layouts;
        settingChange(row.section);
        EXPECT_EQ(m_view->IsTabletMode(), row.tablet);
        EXPECT_EQ(m_view->layouts, layouts);
        EXPECT_EQ(access.button(shell::kCtlPlay).size(), QSize(34, 34));
    }
    m_answer = {0, 1};
    const int layouts = m_view->layouts;
    settingChange(u"ConvertibleSlateMode");
    EXPECT_TRUE(m_view->IsTabletMode());
    EXPECT_GT(m_view->layouts, layouts);
    EXPECT_EQ(access.button(shell::kCtlPlay).size(), QSize(68, 68));
    EXPECT_EQ(platform::ui::Resources::Mode(), platform::ui::SkinMode::Tablet);
}

TEST_F(ViewLayoutTest, ThePictureIsNormalWhenTheQueryFailsAtStart)
{
    start();
    EXPECT_FALSE(m_view->IsTabletMode());
    EXPECT_EQ(platform::ui::Resources::Mode(), platform::ui::SkinMode::Normal);
    // The timeline menu's pictures: 20-pixel slices of the strip, one per item.
    ASSERT_EQ(m_view->GetMenuBitmaps().size(), 14u);
    for (const QImage &slice : m_view->GetMenuBitmaps())
        EXPECT_EQ(slice.width(), 20);
    shot(m_frame, "shell_layout_empty.png");

    // The full-screen pair over the video carries its art: the frame, the face and the glyph.
    for (const auto &[id, art] : {std::pair{shell::kCtlFullScreen, 630}, std::pair{shell::kCtlLeaveFullScreen, 631}}) {
        SCOPED_TRACE(id);
        auto *button = dynamic_cast<controls::CSkinButton *>(&LayoutReach(*m_view).control(id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetBitmapId(), art);
        EXPECT_EQ(QSize(button->FrameWidth(), button->FrameHeight()), QSize(34, 34));
        button->resize(34, 34);
        const QImage face = button->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                colours.insert(face.pixel(x, y));
        EXPECT_GE(colours.size(), 3) << "a face without its picture";
    }

    // Composition turned off and on: the pop-ups over the video lose and regain their transparency.
    auto *frame = dynamic_cast<CMainFrame *>(m_frame);
    ASSERT_NE(frame, nullptr);
    QWidget *slider = clipwright::test::topWindow<controls::CSimpleSliderMediaLibraryPlayer>();
    QWidget &fullScreenButton = LayoutReach(*m_view).control(shell::kCtlFullScreen);
    frame->SendMessage(WM_DWMCOMPOSITIONCHANGED, 0, 0);
    EXPECT_DOUBLE_EQ(slider->windowOpacity(), 1.0);
    frame->SendMessage(WM_DWMCOMPOSITIONCHANGED, 1, 0);
    EXPECT_NEAR(slider->windowOpacity(), 150 / 255.0, 0.01);
    EXPECT_NEAR(fullScreenButton.windowOpacity(), 200 / 255.0, 0.01);
}

// The pop-ups over the video start see-through only on a desktop that composes windows.
TEST_F(ViewLayoutTest, ThePopupsOverTheVideoStartSeeThroughOnlyOnAComposedDesktop)
{
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "composed" : "not composed");
        LayoutView::composited = composited;
        start();
        const std::vector<QWidget *> popups = LayoutReach(*m_view).popupsOverVideo();
        ASSERT_EQ(popups.size(), 5u);
        for (std::size_t i = 0; i < popups.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_NE(popups[i], nullptr);
            const double seeThrough = (i == 0 ? 150 : 200) / 255.0;
            EXPECT_NEAR(popups[i]->windowOpacity(), composited ? seeThrough : 1.0, 0.01);
        }
        realview::EndProgram(m_app, m_view);
    }
}

// The stored speed unit reaches the speedometer at start, unless the sensors window is stored
// collapsed: then the speedometer keeps its own unit, miles per hour.
TEST_F(ViewLayoutTest, TheSpeedometerStartsInTheStoredUnitUnlessTheSensorsAreCollapsed)
{
    const struct
    {
        int sensorsHeight;
        const char *unit;
    } rows[] = {{102, "KM/H"}, {1, "MPH"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.sensorsHeight);
        settings_test::writeFile(m_user, QByteArray("Windows Registry Editor Version 5.00\n\n"
                                                    "[HKEY_CURRENT_USER\\Software\\Clipwright\\View]\n"
                                                    "\"SpeedDimensions\"=dword:00000000\n"
                                                    "\"CurSensorsWindowHeight1\"=dword:") +
                                         QByteArray::number(row.sensorsHeight, 16).rightJustified(8, '0') + "\n");
        start();
        std::vector<const controls::CSpeedometerControl *> speedometers;
        for (const QWidget *child : m_view->GetWidget()->findChildren<QWidget *>())
            if (const auto *speedometer = dynamic_cast<const controls::CSpeedometerControl *>(child))
                speedometers.push_back(speedometer);
        ASSERT_EQ(speedometers.size(), 1u);
        EXPECT_EQ(speedometers.front()->UnitText(), QLatin1String(row.unit));
        realview::EndProgram(m_app, m_view);
    }
}

// Without art every skinned control keeps the size its picture would give it, and the layout holds.
TEST_F(ViewLayoutTest, MissingArtKeepsTheSizes)
{
    platform::ui::Resources::SetRoot(TestEnv::makeTempDir(q("no-skin")));
    platform::ui::Resources::ClearCache();
    start();
    LayoutReach access(*m_view);
    EXPECT_EQ(access.button(shell::kCtlPlay).size(), QSize(34, 34));
    EXPECT_EQ(access.button(shell::kCtlSave).size(), QSize(110, 36));
    EXPECT_EQ(access.button(shell::kCtlAddMediaFiles).size(), QSize(140, 34));
    access.setLibraryHeight(300);
    m_view->panels().layout.RecalcControlLayout(QRect(0, 0, 1280, 800));
    EXPECT_EQ(access.timeline().geometry().top(), 344);
    EXPECT_EQ(access.control(shell::kCtlMarkerKind).geometry().topLeft(), QPoint(210, 758));
}

// Full screen with the editing player: from a maximised frame to the 323-pixel strip and back to
// the same maximised placement; the idle timer hides the cursor and the strip, a move brings them
// back; keys in the full-screen window reach the view; the exit button leaves.
TEST_F(ViewLayoutTest, FullScreenWithTheEditingPlayer)
{
    start();
    LayoutReach access(*m_view);
    // Without a player nothing happens.
    m_view->SendMessage(WM_COMMAND, shell::kCtlFullScreen, 0);
    EXPECT_FALSE(m_view->IsFullScreen());

    ASSERT_TRUE(loadFixture("mp4_h264_aac.mp4"));
    m_frame->resize(1280, 800);
    QCoreApplication::processEvents();
    shot(m_frame, "shell_layout_loaded.png");
    // The buttons follow the editing player's video: enter shown, leave hidden.
    EXPECT_FALSE(access.control(shell::kCtlFullScreen).isHidden());
    EXPECT_TRUE(access.control(shell::kCtlLeaveFullScreen).isHidden());
    m_frame->showMaximized();
    QCoreApplication::processEvents();
    ASSERT_TRUE(m_frame->isMaximized());
    const QRect placement = m_frame->geometry();
    const Qt::WindowFlags flags = m_frame->windowFlags();

    m_view->SendMessage(WM_COMMAND, shell::kCtlFullScreen, 0);
    ASSERT_TRUE(m_view->IsFullScreen());
    const QRect screen = platform::ui::PrimaryScreenRect();
    EXPECT_EQ(m_frame->geometry(), QRect(screen.left(), screen.bottom() + 1 - 323, screen.width(), 323));
    EXPECT_TRUE(m_frame->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(m_frame->windowFlags() & Qt::WindowStaysOnTopHint);
    CFullscreenWnd *window = m_view->panels().layout.FullScreenWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), screen);
    EXPECT_FALSE(m_frame->isVisible()) << "the strip waits for the mouse";
    // A second press changes nothing.
    m_view->SendMessage(WM_COMMAND, shell::kCtlFullScreen, 0);
    EXPECT_TRUE(m_view->IsFullScreen());

    // A move of the mouse over the full-screen window shows the strip.
    QCursor::setPos(screen.center());
    window->PostMessage(WM_MOUSEMOVE, 0, 0);
    platform::ui::MessageLoop::WaitPumping([this] { return m_frame->isVisible(); }, 2000);
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_TRUE(window->IsCursorVisible());
    EXPECT_TRUE(access.control(shell::kCtlFullScreen).isHidden());
    EXPECT_FALSE(access.control(shell::kCtlLeaveFullScreen).isHidden());
    // The picture as on a screen 1280 pixels wide (the test screen is narrower).
    const QRect strip = m_frame->geometry();
    m_frame->resize(1280, 323);
    QCoreApplication::processEvents();
    shot(m_frame, "shell_layout_fullscreen_strip.png");
    m_frame->setGeometry(strip);
    QCoreApplication::processEvents();
    // The save-panel choice made in full screen shows when full screen ends.
    m_view->SetEditPanelVisibleButtonIndex(0);
    EXPECT_FALSE(access.control(shell::kCtlSaveSelectedFragment).isVisible());
    // The cursor has not moved since: timer 3 hides it with the strip.
    QCursor::setPos(screen.center().x(), screen.top() + 10);
    access.mouseMoved();
    access.idleTick();
    EXPECT_TRUE(access.hiddenCursor());
    EXPECT_FALSE(window->IsCursorVisible());
    EXPECT_FALSE(m_frame->isVisible());
    access.mouseMoved();
    EXPECT_FALSE(access.hiddenCursor());
    EXPECT_TRUE(m_frame->isVisible());

    // A key in the full-screen window reaches the view.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, q(" "));
    QCoreApplication::sendEvent(window, &press);
    platform::ui::MessageLoop::WaitPumping([this] { return !m_view->keys.empty(); }, 2000);
    ASSERT_FALSE(m_view->keys.empty());
    EXPECT_EQ(m_view->keys.front(), 0x20u);

    m_view->SendMessage(WM_COMMAND, shell::kCtlLeaveFullScreen, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_view->IsFullScreen());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(m_frame->isVisible());
    EXPECT_TRUE(m_frame->isMaximized());
    EXPECT_EQ(m_frame->windowFlags(), flags);
    EXPECT_EQ(m_frame->geometry(), placement);
    EXPECT_TRUE(access.control(shell::kCtlSaveSelectedFragment).isVisible());
    EXPECT_FALSE(access.control(shell::kCtlSaveAllFragments).isVisible());
    EXPECT_FALSE(access.control(shell::kCtlFullScreen).isHidden());
    EXPECT_TRUE(access.control(shell::kCtlLeaveFullScreen).isHidden());
    // Closed, the source leaves no button.
    m_view->CloseCurrentSource();
    EXPECT_TRUE(access.control(shell::kCtlFullScreen).isHidden());
    EXPECT_TRUE(access.control(shell::kCtlLeaveFullScreen).isHidden());
}

// The media library's preview makes the 38-pixel strip; a switch to tablet mode leaves full
// screen first, a switch back to normal stays in it.
TEST_F(ViewLayoutTest, TabletChangesInFullScreen)
{
    start();
    LayoutReach access(*m_view);
    access.setLibraryItem(TestEnv::fixture(q("mp4_h264_aac.mp4")));
    ASSERT_NE(m_view->GetPreviewMpegPlayer(), nullptr);
    m_view->EnterFullScreen();
    ASSERT_TRUE(m_view->IsFullScreen());
    EXPECT_EQ(m_frame->height(), 38);

    m_answer = {0, 1};
    settingChange(u"UserInteractionMode");
    EXPECT_FALSE(m_view->IsFullScreen());
    EXPECT_TRUE(m_view->IsTabletMode());
    m_frame->resize(1800, 1100);
    QCoreApplication::processEvents();
    // The column as narrow as the panels' width rule leaves it beside the tablet's reserve, and a
    // timeline of 250 pixels.
    access.setLibraryWidth(200);
    access.setLibraryHeight(m_view->GetWidget()->height() - 16 - 68 - 2 - 96 - 250);
    m_view->RecalcLayout();
    EXPECT_EQ(access.timeline().height(), 250);
    shot(m_frame, "shell_layout_tablet.png");

    m_view->EnterFullScreen();
    ASSERT_TRUE(m_view->IsFullScreen());
    m_answer = {0, 0};
    settingChange(u"UserInteractionMode");
    EXPECT_TRUE(m_view->IsFullScreen());
    EXPECT_FALSE(m_view->IsTabletMode());
    EXPECT_EQ(access.button(shell::kCtlPlay).size(), QSize(34, 34));
}

} // namespace
