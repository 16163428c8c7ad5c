/*
 * Checks how the view turns keys, mouse messages and menu commands into commands, drags and panel
 * changes. InputView answers the view's questions about held modifiers, the players and the
 * encoder from fields the tests set, and it records hotkey lookups, commands and some calls
 * instead of carrying them out. ViewInputDriver finds the view's controls and sets panel state
 * directly, so many situations need no loaded media. The fixture puts the view into a shown,
 * active frame with a real menu and gives it the focus, which the key tests depend on. Many tests
 * walk a table of rows and clear the records in between, since these only grow.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"
#include "shell/CommandTable.h"
#include "shell/panels/ControlTextsPanel.h"
#include "shell/panels/InputPanel.h"
#include "shell/panels/KeysPanel.h"
#include "shell/panels/LayoutPanel.h"
#include "shell/panels/TimelinePanel.h"

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/CSkinStaticVideoWindow.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "SliderViewSupport.h"
#include "common/TimeUnits.h"
#include "components/slider/SliderApi.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "common/WindowLookup.h"
#include "SavedOptions.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinEditBG.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinStatic.h"
#include "core/CSettingsStore.h"
#include "core/SettingsTestSupport.h"

#include "platform/ui/FrameWindow.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Resources.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using clipwright::test::kSecond;
using clipwright::test::TestEnv;
using namespace platform::ui;

// Keeps no state of its own: each helper works on the view passed in and looks its control up
// again. A returned reference is good only while that view exists.
class ViewInputDriver
{
public:
    // The controls bound to the template's places, as the first update binds them, and the pane.
    static void bind(CSheartailAppView &view)
    {
        view.DoDataExchange();
        view.CreateMediaLibraryPane();
    }
    static CMediaLibraryCtrlThumbnails &library(CSheartailAppView &view) { return *view.GetMediaLibraryControl(); }
    // The view's control of dialog id `id`, as the T it is.
    template <class T>
    static T &control(CSheartailAppView &view, int id)
    {
        // The id has to belong to a control of type T. The message names the id, which the many
        // callers with bare numbers would otherwise hide.
        T *found = clipwright::test::dialogControl<T>(view, id);
        EXPECT_NE(found, nullptr) << "no control " << id;
        return *found;
    }
    static controls::CSkinButton &mute(CSheartailAppView &view)
    {
        return control<controls::CSkinButton>(view, controls::kCtlMute);
    }
    static controls::CSkinStatic &sizeLabel(CSheartailAppView &view)
    {
        return control<controls::CSkinStatic>(view, controls::kCtlOutputSizeLabel);
    }
    static controls::CSkinButton &button(CSheartailAppView &view, int id)
    {
        return control<controls::CSkinButton>(view, id);
    }
    static QWidget &maximizeButton(CSheartailAppView &view)
    {
        return control<QWidget>(view, controls::kCtlMaximizeMediaLibrary);
    }
    static controls::CSkinEditFramesEx &begin(CSheartailAppView &view)
    {
        return control<controls::CSkinEditFramesEx>(view, controls::kCtlBeginField);
    }
    static controls::CSkinEditFramesEx &position(CSheartailAppView &view)
    {
        return control<controls::CSkinEditFramesEx>(view, controls::kCtlPositionField);
    }
    static CSkinStaticVideoWindow &video(CSheartailAppView &view)
    {
        return control<CSkinStaticVideoWindow>(view, controls::kCtlVideoWindow);
    }
    static QWidget &searchBox(CSheartailAppView &view) { return control<QWidget>(view, controls::kCtlSearchBox); }
    static QWidget &coordinates(CSheartailAppView &view)
    {
        // The coordinates control is a frame around an inner edit window. The inner one is
        // returned because that is the widget that takes the keyboard focus.
        return *control<controls::CSkinEditCoords>(view, controls::kCtlCoordsField).GetEditWindow();
    }
    static QWidget &restoreButton(CSheartailAppView &view)
    {
        return control<QWidget>(view, controls::kCtlRestoreEditingArea);
    }
    static QWidget &hideButton(CSheartailAppView &view) { return control<QWidget>(view, controls::kCtlHideMediaLibrary); }
    static QWidget &showButton(CSheartailAppView &view) { return control<QWidget>(view, controls::kCtlShowMediaLibrary); }
    // The stored width, which is kept when the window gets too narrow. The width in use at the
    // moment comes from laidOutLibraryWidth and can be smaller.
    static int libraryWidth(CSheartailAppView &view) { return view.layoutState()->mediaLibraryWidth; }
    static void setLibraryWidth(CSheartailAppView &view, int width)
    {
        view.panels().layout.SetMediaLibraryWidth(width);
    }
    static int laidOutLibraryWidth(CSheartailAppView &view) { return view.GetLayoutMediaLibraryWidth(); }
    // Returns a reference so that tests can set the option through it. A name that matches none of
    // the comparisons gives the media library's height.
    static std::int32_t &option(CSheartailAppView &view, const char *name)
    {
        const QString key = QString::fromLatin1(name);
        if (key == QStringLiteral("ShowMediaLibrary"))
            return view.options().m_ShowMediaLibrary;
        if (key == QStringLiteral("ShowInputOutputPanel1"))
            return view.options().m_ShowInputOutputPanel1;
        if (key == QStringLiteral("UseKeyFramesOnSlider"))
            return view.options().m_UseKeyFramesOnSlider;
        if (key == QStringLiteral("UseKeyFramesOnMarkers"))
            return view.options().m_UseKeyFramesOnMarkers;
        if (key == QStringLiteral("MapExtentionBarWidth1"))
            return view.options().m_MapExtentionBarWidth1;
        return view.options().m_MediaLibraryHeight;
    }
    static shell::TimelinePanel &timeline(CSheartailAppView &view) { return view.panels().timeline; }
    // The flags set here and in the next helper go straight into the source loader panel, so the
    // tests reach these states without a media file.
    static void setGpsFile(CSheartailAppView &view, bool gps) { view.panels().sourceLoader.SetHasGpsData(gps); }
    static void setSourceLoaded(CSheartailAppView &view, bool loaded) { view.panels().sourceLoader.SetLoaded(loaded); }
    static void setPreviewProject(CSheartailAppView &view, bool loaded) { view.setPreviewProjectLoaded(loaded); }
    // Goes to the layout panel because EnterFullScreen is only recorded by the test view and would
    // change no state.
    static void setFullScreen(CSheartailAppView &view, bool on) { view.panels().layout.MarkFullScreen(on); }
    static void setTablet(CSheartailAppView &view, bool on) { view.panels().layout.SetTabletMode(on); }
    static void setOutputSize(CSheartailAppView &view, const QString &text)
    {
        sizeLabel(view).SetWindowText(text);
    }
};

namespace {

// The editing player the wheel asks for: only its presence counts.
class PresentPlayer final : public CPlayerAdvBase
{
public:
    void SetVideoWindow(QWidget *, int) override {}
    const VideoWindowMap &GetVideoWindowMap() const override { return m_map; }
    std::uint8_t IsInitialized() const override { return 1; }
    HRESULT AttachVideoWindow(int, QWidget *) override { return S_OK; }

private:
    VideoWindowMap m_map;
};

// The view with the preferences' lookup, the players and full screen answered by the test, its
// commands recorded, on a real timeline control.
class InputView final : public SliderView
{
public:
    using SliderView::SliderView;

    std::vector<UINT> lookedUp; // keys that reached the hotkey lookup
    std::vector<UINT> commands; // commands run
    QStringList calls;
    WPARAM modifiers = 0;
    std::int32_t playerState = 0;
    int videoState = -1;
    bool hasVideo = true;
    HRESULT encoderResult = E_FAIL;
    bool encoderPossible = true;
    PresentPlayer player;
    bool withPlayer = false;

    // Maps each id to a handler that only notes it, so a recorded command has no other effect. The
    // id is captured by value, as the handler runs long after the loop. A command that was not
    // passed here is not noted.
    void record(std::initializer_list<UINT> ids)
    {
        for (const UINT id : ids)
            MapCommand(id, [this, id] { commands.push_back(id); });
    }

    int TranslateHotKey(const Msg &msg) override
    {
        // Only key presses are noted, so releases and other messages that pass through leave the
        // list alone.
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
            lookedUp.push_back(static_cast<UINT>(msg.wParam));
        // Zero reports that no hotkey matched, so the key goes on along its normal way after it
        // was noted.
        return 0;
    }
    WPARAM HeldKeyModifiers() const override { return modifiers; }
    std::int32_t QueryCurrentPlayerState() override { return playerState; }
    int ActivePlayerVideoState() const override { return videoState; }
    HRESULT AskFrameAccuracyEncoder(bool &possible) override
    {
        // The flag is filled in even when the result is a failure, which lets a test give the two
        // in any combination.
        possible = encoderPossible;
        return encoderResult;
    }
    CPlayerAdvBase *GetEditingPlayer() const override
    {
        // The overridden function is const but hands out a pointer that can be written through,
        // hence the cast. Without withPlayer the view sees no editing player at all.
        return withPlayer ? const_cast<PresentPlayer *>(&player) : nullptr;
    }
    bool EditingPlayerHasVideo() const override { return hasVideo; }
    bool mapPanel = false;
    bool IsMapPanelVisible() const override { return mapPanel; }

protected:
    // These three only leave their names in calls. Full screen is therefore neither entered nor
    // left by them, and no settings are written.
    void EnterFullScreen() override { calls.append(QStringLiteral("EnterFullScreen")); }
    void LeaveFullScreen() override { calls.append(QStringLiteral("LeaveFullScreen")); }
    void SaveSettings() override { calls.append(QStringLiteral("SaveSettings")); }
};

class ViewInputTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        // The order matters: the settings are open before the view is created, the menus are
        // registered before one is loaded, and the frame has its menu before the view is placed in
        // it.
        ASSERT_TRUE(globalSettingsStore().Open());
        RegisterMainFrameMenus();
        m_frame.SetMenu(MenuResources::LoadMenu(CMainFrame::kMenuId));
        m_view = std::make_unique<InputView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        ViewInputDriver::bind(*m_view);
        m_frame.setCentralWidget(m_view->GetWidget());
        m_frame.resize(1400, 900);
        m_frame.show();
        // Qt gives the keyboard focus only to a widget in the active window, so the activation is
        // processed first and the focus is set after it.
        m_frame.activateWindow();
        QCoreApplication::processEvents();
        view()->setFocus();
        QCoreApplication::processEvents();
    }
    void TearDown() override { m_view.reset(); }

    Menu &menu() { return *m_frame.GetMenu(); }
    bool checked(UINT id) { return (menu().GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
    QWidget *view() { return m_view->GetWidget(); }
    LPARAM clientPoint(QPoint p) { return MAKEPOINTLPARAM(p.x(), p.y()); }

    // Members are destroyed in reverse order, so the view has to be declared after the application
    // and the frame it is built on.
    CSheartailAppApp m_app;
    FrameWindow m_frame;
    std::unique_ptr<InputView> m_view;
};

QStringList itemIds(const Menu &menu)
{
    QStringList ids;
    // Goes by position, so the result shows the order as well. A separator has no id and appears
    // as 0.
    for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos)
        ids.append(QString::number(menu.GetMenuItemID(pos)));
    return ids;
}

} // namespace

// ---- tooltips ----

TEST_F(ViewInputTest, TooltipsNameTheirKeysAndFollowTheMuteButtonAndTheSizeLabel)
{
    // No language file: every key name is the keyboard's own.
    m_view->controlTextsPanel().updateTooltips();
    // The expected texts are built from the platform's own key names, so they hold whatever names
    // the keyboard layout gives.
    const QString left = KeyName(VK_LEFT);
    const QString right = KeyName(VK_RIGHT);
    const QString ctrl = KeyName(VK_CONTROL);
    // An empty name would turn up on both sides of the comparisons below and let them pass without
    // a key in the tooltip.
    ASSERT_FALSE(left.isEmpty());
    EXPECT_EQ(ViewInputDriver::button(*m_view, 200).GetTooltipText(),
              QStringLiteral("Previous K Frame (%1)").arg(left));
    EXPECT_EQ(ViewInputDriver::button(*m_view, 1174).GetTooltipText(),
              QStringLiteral("Next Frame (%1 + %2)").arg(ctrl, right));
    EXPECT_EQ(ViewInputDriver::button(*m_view, 1009).GetTooltipText(), QStringLiteral("Save (%1 + T)").arg(ctrl));
    EXPECT_EQ(ViewInputDriver::button(*m_view, 1009).GetWindowText(), QStringLiteral("       Save"));
    EXPECT_EQ(ViewInputDriver::button(*m_view, 1006).GetTooltipText(), QStringLiteral("Keep Selected Fragment (S)"));

    // The mute button's tooltip follows the bitmap it shows.
    const QString root = Resources::Root();
    // A small skin with only the two mute pictures, so that SetBitmap finds something to load. The
    // colours just tell the files apart.
    const QString art = TestEnv::makeTempDir(QStringLiteral("skin"));
    QDir().mkpath(art + QStringLiteral("/normal"));
    for (const int id : {359, 360}) {
        QImage image(24, 24, QImage::Format_ARGB32);
        image.fill(QColor(id == 360 ? Qt::red : Qt::green));
        ASSERT_TRUE(image.save(art + QStringLiteral("/normal/%1.png").arg(id)));
    }
    Resources::SetRoot(art);
    // Pictures already read stay in the cache, so it is emptied at each change of the root.
    // Otherwise art from the other folder could be used.
    Resources::ClearCache();
    controls::CSkinButton &mute = ViewInputDriver::mute(*m_view);
    // Picture 360 goes with the tooltip Mute and 359 with Unmute. The text is not changed by the
    // bitmap itself but by the update that follows.
    ASSERT_TRUE(mute.SetBitmap(360, true));
    m_view->controlTextsPanel().updateTooltips();
    EXPECT_EQ(mute.GetTooltipText(), QStringLiteral("Mute"));
    ASSERT_TRUE(mute.SetBitmap(359, true));
    m_view->controlTextsPanel().updateTooltips();
    EXPECT_EQ(mute.GetTooltipText(), QStringLiteral("Unmute"));
    // The resource root is shared by the whole process. Left at the temporary folder, it would
    // carry over into the tests that run later.
    Resources::SetRoot(root);
    Resources::ClearCache();

    // A label that shows a size keeps the tooltip it has.
    controls::CSkinStatic &size = ViewInputDriver::sizeLabel(*m_view);
    // The tooltip is emptied first, so that any text found after the update must have come from
    // the update. With 12.5 MB in the label it stays empty; with -/- in it the hint appears.
    size.SetTooltipText(QString());
    ViewInputDriver::setOutputSize(*m_view, QStringLiteral("12.5 MB"));
    m_view->controlTextsPanel().updateTooltips();
    EXPECT_TRUE(size.GetTooltipText().isEmpty());
    ViewInputDriver::setOutputSize(*m_view, QStringLiteral("-/-"));
    m_view->controlTextsPanel().updateTooltips();
    EXPECT_EQ(size.GetTooltipText(), QStringLiteral("Click Size button"));
}

// ---- keys ----

TEST_F(ViewInputTest, TheBeginFieldKeepsItsEditingKeysAndLetsTheOthersReachTheLookup)
{
    QWidget &edit = ViewInputDriver::begin(*m_view).Edit();
    edit.setFocus();
    QCoreApplication::processEvents();
    // The rows below are about a focused time field. If the focus had not arrived, the keys would
    // be judged by the rules for the view instead.
    ASSERT_TRUE(m_view->panels().keys.isTimeFieldFocused());
    // Digits, Delete, Shift+Right and Ctrl+C are editing keys and stay in the field. Ctrl+Right, S
    // and Space go on to the lookup, so for the Right key the modifier alone decides.
    const struct
    {
        UINT vk;
        WPARAM modifiers;
        bool lookedUp;
    } rows[] = {
        {'5', 0, false},       {VK_NUMPAD0 + 5, 0, false}, {VK_RIGHT, MK_SHIFT, false},
        {VK_DELETE, 0, false}, {'C', MK_CONTROL, false},   {VK_RIGHT, MK_CONTROL, true},
        {'S', 0, true},        {VK_SPACE, 0, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.vk);
        m_view->lookedUp.clear();
        m_view->modifiers = row.modifiers;
        // The message is made by hand and the held modifiers come from the view's field, not from
        // the keyboard. PreTranslate returns false in each row, so the difference shows only in
        // whether the lookup was asked.
        Msg msg{WindowHandle::of(&edit), WM_KEYDOWN, row.vk, KeyLParam(row.vk, false, false, false, false)};
        EXPECT_FALSE(MessageLoop::PreTranslate(msg));
        EXPECT_EQ(!m_view->lookedUp.empty(), row.lookedUp);
    }
    // The lookup's answer for Ctrl+Right still steps a frame; key frames go to the field itself.
    m_view->record({32948, 33045});
    // The first parameter is the command found for the key and the second the key itself. Both
    // sends return 0, so the recorded commands are what tells them apart.
    EXPECT_EQ(m_view->SendMessage(0x401, 32948, VK_RIGHT), 0);
    EXPECT_EQ(m_view->SendMessage(0x401, 33045, VK_RIGHT), 0);
    EXPECT_EQ(m_view->commands, std::vector<UINT>{32948});
}

TEST_F(ViewInputTest, EditingHotkeysActOnlyWhileTheEditingControlsShow)
{
    m_view->record({33234, 32797, 33018, 32948});
    // Enables the Edit items up front, so that in the loop only the visibility of the editing
    // controls decides what is run.
    m_view->changeCommandState([](shell::CommandContext &c) {
        c.sourceLoaded = true;
        c.markersRemovable = true;
    });
    const struct
    {
        bool editingShown;
        std::vector<UINT> run;
    } rows[] = {
        {false, {32948}},                     // the Player tab
        {true, {33234, 32797, 33018, 32948}}, // an editing tab
    };
    // All four hotkeys are pressed in both rows. With the editing controls hidden only 32948 gets
    // through; with them shown all four run, in the order pressed.
    for (const auto &row : rows) {
        m_view->commands.clear();
        m_view->ShowEditingControls(row.editingShown);
        for (const UINT id : {33234u, 32797u, 33018u, 32948u})
            EXPECT_EQ(m_view->panels().keys.hotKey(id, 0), 0);
        EXPECT_EQ(m_view->commands, row.run);
    }
    // A grayed Edit item is not run.
    m_view->commands.clear();
    m_view->changeCommandState([](shell::CommandContext &c) { c.sourceLoaded = false; });
    // Makes sure the item really is grayed, so that the missing command below has that as its
    // reason.
    ASSERT_NE(menu().GetMenuState(32797, MF_BYCOMMAND) & MF_GRAYED, 0u);
    m_view->panels().keys.hotKey(32797, 0);
    EXPECT_TRUE(m_view->commands.empty());
    // Another edit field keeps its keys: the lookup gives them back to it.
    QWidget &coordinates = ViewInputDriver::coordinates(*m_view);
    // A widget inside a hidden parent cannot take the focus, so the field's frame is shown first.
    coordinates.parentWidget()->show();
    coordinates.setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), &coordinates);
    // The result 1 gives the key back to the field, against the 0 returned in the loop above, and
    // the command is not run.
    EXPECT_EQ(m_view->panels().keys.hotKey(32948, VK_RIGHT), 1);
    EXPECT_TRUE(m_view->commands.empty());
}

TEST_F(ViewInputTest, AMaximisedLibraryHidesTheEditingArea)
{
    QWidget &library = ViewInputDriver::library(*m_view);
    const int height = view()->height();
    // Starting at 40 with a height of height - 41, the library ends one pixel above the view's
    // lower edge and counts as maximised. At half the height there is room below it and the
    // editing controls return.
    for (const bool maximized : {true, false}) {
        // The space below the library decides.
        library.setGeometry(0, 40, library.width(), maximized ? height - 41 : height / 2);
        m_view->UpdateEditingAreaVisibility();
        // The editing area and the maximise button go together, and the restore button is their
        // opposite. The Save button stands for the editing controls.
        EXPECT_EQ(m_view->panels().layout.IsEditingAreaShown(), !maximized);
        EXPECT_EQ(!ViewInputDriver::restoreButton(*m_view).isHidden(), maximized);
        EXPECT_EQ(!ViewInputDriver::maximizeButton(*m_view).isHidden(), !maximized);
        EXPECT_EQ(!ViewInputDriver::button(*m_view, 1009).isHidden(), !maximized);
    }
}

TEST_F(ViewInputTest, ThePlayHotkeyOpensFilesOrPlaysAndPausesByThePlayersState)
{
    m_view->record({33122, 32794, 32795});
    // No file: the open command with an empty library, nothing with library items.
    m_view->panels().keys.hotKey(32794, VK_SPACE);
    EXPECT_EQ(m_view->commands, std::vector<UINT>{33122});
    m_view->commands.clear();
    // With an item in the library but no source loaded, the same key does nothing, where the empty
    // library led to the open command.
    ViewInputDriver::library(*m_view).AddItem(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")), false);
    m_view->panels().keys.hotKey(32794, VK_SPACE);
    EXPECT_TRUE(m_view->commands.empty());

    ViewInputDriver::setSourceLoaded(*m_view, true);
    // States 0 and 1 lead to the play command 32794, states 2 and 32 to the pause command 32795.
    // The library still holds its item, which no longer matters once a source is loaded.
    const struct
    {
        std::int32_t state;
        UINT command;
    } rows[] = {{0, 32794}, {1, 32794}, {2, 32795}, {32, 32795}};
    for (const auto &row : rows) {
        m_view->commands.clear();
        m_view->playerState = row.state;
        m_view->panels().keys.hotKey(32794, VK_SPACE);
        EXPECT_EQ(m_view->commands, std::vector<UINT>{row.command}) << row.state;
    }
}

TEST_F(ViewInputTest, TheViewsOwnKeysZoomTheTimelineAndLeaveFullScreen)
{
    m_view->record({1019, 1020});
    // Escape appears twice because it belongs to the view only in full screen; otherwise it is
    // passed on unused. A key can also be consumed without any command, as the last row shows.
    const struct
    {
        UINT vk;
        bool fullScreen;
        bool consumed;
        std::vector<UINT> commands;
        QStringList calls;
    } rows[] = {
        {VK_ADD, false, true, {1019}, {}},
        {VK_DOWN, false, true, {1020}, {}},
        {VK_ESCAPE, true, true, {}, {QStringLiteral("LeaveFullScreen")}},
        {VK_ESCAPE, false, false, {}, {}},
        // The Tools menu has no batch item: A is taken without effect.
        {'A', false, true, {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.vk);
        m_view->commands.clear();
        m_view->calls.clear();
        ViewInputDriver::setFullScreen(*m_view, row.fullScreen);
        // Addressed to the view's own widget, so no edit field or library has a claim on the key.
        Msg msg{WindowHandle::of(view()), WM_KEYDOWN, row.vk, KeyLParam(row.vk, false, false, false, false)};
        EXPECT_EQ(m_view->PreTranslateMessage(msg), row.consumed);
        EXPECT_EQ(m_view->commands, row.commands);
        EXPECT_EQ(m_view->calls, row.calls);
    }
    ViewInputDriver::setFullScreen(*m_view, false);
}

// ---- mouse ----

TEST_F(ViewInputTest, TheLibrarySplittersStopAtTheirLimitsAndTheReleaseEndsTheDrag)
{
    QWidget &library = ViewInputDriver::library(*m_view);
    ASSERT_TRUE(library.isVisible());
    const QRect area = library.geometry();
    // Two rows of buttons lie between the library and the timeline, and their heights are taken
    // off the room for the drag.
    const int rows =
        ViewInputDriver::button(*m_view, 1352).height() + ViewInputDriver::maximizeButton(*m_view).height();
    for (const int height : {900, 150}) {
        SCOPED_TRACE(height);
        m_frame.resize(1400, height);
        QCoreApplication::processEvents();
        // Each pass starts from the same stored height, so the limit checked below is reached by
        // the drag and not left over from the pass before.
        ViewInputDriver::option(*m_view, "MediaLibraryHeight") = 100;
        // QRect's bottom is the last row inside the rectangle, so one more is the first pixel
        // below the library, where the height splitter is grabbed.
        const QPoint edge(area.x() + area.width() / 2, library.geometry().bottom() + 1);
        ASSERT_TRUE(m_view->HitTestMediaLibraryHeightSplitter(edge));
        m_view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(edge));
        EXPECT_EQ(m_view->GetInputState().drag, shell::ViewInputState::kMediaLibraryHeightDrag);
        // Moves 5000 pixels down, far past any window, so the stored height can only be the limit.
        m_view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, clientPoint(edge + QPoint(0, 5000)));
        // What is left of the view after the button rows, the timeline and one pixel. In a low
        // window the subtraction can fall below zero, hence the lower bound of 0.
        const int limit = std::max(view()->height() - rows - m_view->control.GetControlHeight() - 1, 0);
        EXPECT_EQ(realview::savedOption(*m_view, QStringLiteral("MediaLibraryHeight")), limit);
        m_view->SendMessage(WM_LBUTTONUP, 0, clientPoint(edge));
        EXPECT_EQ(m_view->GetInputState().drag, shell::ViewInputState::kNoDrag);
    }

    // The width splitter hides the library when dragged past its edge and shows it again.
    m_frame.resize(1400, 900);
    QCoreApplication::processEvents();
    const QPoint right(library.geometry().x() + library.width(), library.geometry().center().y());
    ASSERT_TRUE(m_view->HitTestMediaLibraryWidthSplitter(right));
    m_view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(right));
    // Dragging far past the left edge turns the library off. The button is not released, so the
    // same drag must go on and turn it back on with the next move.
    m_view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, clientPoint(QPoint(-2000, right.y())));
    EXPECT_EQ(realview::savedOption(*m_view, QStringLiteral("ShowMediaLibrary")), 0);
    m_view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, clientPoint(right + QPoint(40, 0)));
    EXPECT_EQ(realview::savedOption(*m_view, QStringLiteral("ShowMediaLibrary")), 1);
    m_view->SendMessage(WM_LBUTTONUP, 0, clientPoint(right));
}

// The sensors' splitter lies on the sensor-size buttons, widened by the splitter's reach, and takes
// presses only while the loaded file carries no GPS data.
TEST_F(ViewInputTest, TheSensorsSplitterTakesPressesOnlyWithoutGpsData)
{
    // The splitter belongs to the map side bar, so the view has to believe that the map panel is
    // visible.
    m_view->mapPanel = true;
    QWidget *buttons = m_view->GetDlgItem(shell::kCtlSensorsSmall);
    ASSERT_NE(buttons, nullptr);
    // Where the layout puts the sensor-size buttons while the side bar shows: across the bar but
    // for its left pixel.
    const int barWidth = ViewInputDriver::option(*m_view, "MapExtentionBarWidth1") = 462;
    // With the bar at 462, the buttons are 461 pixels wide and start one pixel inside the bar, in
    // rows 400 to 406.
    const QRect place(view()->width() - barWidth + 1, 400, barWidth - 1, 7);
    buttons->setGeometry(place);
    // Three pixels scaled by the display, and at least one. At a scale of 1 the reach is 3.
    const int reach = std::max(1, static_cast<int>(std::lround(3.0f * CSheartailAppView::GetDpiScale())));
    const QPoint middle = place.center();
    // At a reach of 3, a point 3 pixels left of the buttons still hits and one 4 pixels left
    // misses. The row just below the buttons misses too. GPS data turns off even the points that
    // would hit.
    const struct
    {
        bool gpsData;
        QPoint point;
        bool splitter;
    } rows[] = {
        {false, middle, true},
        {true, middle, false},
        {false, QPoint(place.left() - reach, middle.y()), true},
        {true, QPoint(place.left() - reach, middle.y()), false},
        {false, QPoint(place.left() - reach - 1, middle.y()), false},
        {false, QPoint(middle.x(), place.bottom() + 1), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "GPS data " << row.gpsData << ", " << row.point.x() << "," << row.point.y());
        ViewInputDriver::setGpsFile(*m_view, row.gpsData);
        EXPECT_EQ(m_view->HitTestPanelSplitter(row.point), row.splitter);
    }
    // A press there starts the sensors' height drag.
    for (const bool gpsData : {false, true}) {
        SCOPED_TRACE(gpsData);
        ViewInputDriver::setGpsFile(*m_view, gpsData);
        m_view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, clientPoint(middle));
        EXPECT_EQ(m_view->GetInputState().drag == shell::ViewInputState::kSensorsHeightDrag, !gpsData);
        // Ends the drag, so that the next pass does not find it still running and take it for a
        // new one.
        m_view->SendMessage(WM_LBUTTONUP, 0, clientPoint(middle));
    }
}

TEST_F(ViewInputTest, ADoubleClickOnTheVideoEntersFullScreenExceptInTabletMode)
{
    CSkinStaticVideoWindow &video = ViewInputDriver::video(*m_view);
    video.show();
    // The library column beside the video, as the layout places them.
    ViewInputDriver::library(*m_view).setGeometry(0, 40, 250, 300);
    // Places the video clear of the library column, so the click at its centre cannot fall on the
    // library or its splitter.
    video.setGeometry(300, 40, 400, 300);
    const QPoint centre = video.geometry().center();
    m_view->videoState = 1;
    // In normal mode the double click asks for full screen and leaves the frame alone. In tablet
    // mode it asks for nothing and maximises the frame instead.
    const struct
    {
        bool tablet;
        QStringList calls;
        bool maximized;
    } rows[] = {
        {false, {QStringLiteral("EnterFullScreen")}, false},
        {true, {}, true},
    };
    for (const auto &row : rows) {
        m_view->calls.clear();
        ViewInputDriver::setTablet(*m_view, row.tablet);
        m_view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, clientPoint(centre));
        EXPECT_EQ(m_view->calls, row.calls);
        EXPECT_EQ(m_frame.isMaximized(), row.maximized);
    }
    // Again: back to normal.
    m_view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, clientPoint(centre));
    // Tablet mode is still on from the last row, so the second double click takes the maximised
    // frame back.
    EXPECT_FALSE(m_frame.isMaximized());
    ViewInputDriver::setTablet(*m_view, false);
}

TEST_F(ViewInputTest, DraggingTheUnzoomedVideoMovesTheWindowUntilTheRelease)
{
    CSkinStaticVideoWindow &video = ViewInputDriver::video(*m_view);
    video.show();
    m_frame.move(20, 20);
    QCoreApplication::processEvents();
    const QPoint start = m_frame.pos();
    const QPoint press(10, 10);
    // The message goes to the video window in that window's own coordinates, yet the drag shows up
    // in the view's input state: the press is passed on from the one to the other.
    video.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKEPOINTLPARAM(press.x(), press.y()));
    EXPECT_TRUE(video.IsDragging());
    EXPECT_EQ(m_view->GetInputState().drag, shell::ViewInputState::kFrameDrag);
    // The point moves with the window, as the mouse stays on the same spot of the video.
    video.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKEPOINTLPARAM(press.x() + 30, press.y() + 20));
    // The move ends 30 right and 20 down from the press point, and the frame has to shift by
    // exactly that much.
    EXPECT_EQ(m_frame.pos(), start + QPoint(30, 20));
    video.SendMessage(WM_LBUTTONUP, 0, MAKEPOINTLPARAM(press.x(), press.y()));
    EXPECT_FALSE(video.IsDragging());
    EXPECT_EQ(m_view->GetInputState().drag, shell::ViewInputState::kNoDrag);
}

TEST_F(ViewInputTest, CtrlAndTheWheelStepByTheElementUnderThePointer)
{
    m_view->record({33045, 33047, 32948, 33046});
    m_view->withPlayer = true;
    // The timeline: a marker at a fifth of the length, the cursor at half of it.
    slider::SliderWidget &timeline = m_view->control;
    timeline.resize(800, 209);
    SliderSourceDescription description;
    description.sourcePath = QStringLiteral("/media/none.mp4");
    ASSERT_EQ(timeline.SetSourceDescription(&description), S_OK);
    // The values are given to the control by hand, so no file has to be opened. The marker has to
    // be added once the length is known, as it must lie within it.
    timeline.SetLength(100 * kSecond);
    timeline.AddMarkerAt(20 * kSecond);
    timeline.SetPosition(50 * kSecond);
    timeline.MakeActive(true);
    timeline.SetEvents(&ViewInputDriver::timeline(*m_view));
    // The cursor is reached on the ruler, the marker and an interval on the band.
    const auto hover = [&timeline](std::int32_t element) {
        // Outside has no point to aim at, so the pointer is made to leave the control instead.
        if (element == slider::ElementOutside) {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&timeline, &leave);
            return;
        }
        // The interval is aimed at 80 seconds, well away from the marker at 20 and the cursor at
        // 50, so neither of them is hit by mistake.
        const std::int64_t time = element == slider::ElementCursor   ? 50 * kSecond
                                  : element == slider::ElementMarker ? 20 * kSecond
                                                                     : 80 * kSecond;
        const int y = element == slider::ElementCursor ? timeline.RulerRect().center().y()
                                                       : timeline.BandRect().center().y();
        const QPoint p(static_cast<int>(std::lround(timeline.Axis().toX(time))), y);
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(timeline.mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&timeline, &move);
        // Confirms that the chosen pixel really hits the wanted element. Otherwise the row would
        // test a different one.
        ASSERT_EQ(timeline.ElementAt(p), element);
    };
    // Wheel messages carry screen coordinates. The point is the same in all rows, so what decides
    // is the element last hovered on the timeline and not this position.
    const QPoint screen = view()->mapToGlobal(QPoint(10, 10));
    // Key frames when the element's own key-frame positioning is on or there is no video; nothing
    // over other elements or off the timeline.
    const struct
    {
        // For the cursor sliderSnap counts and for the marker markersSnap. So the marker with only
        // sliderSnap on steps by frames, 32948 up and 33046 down, and with markersSnap on by key
        // frames, 33045 up and 33047 down. Without video both options are off and key frames are
        // used all the same.
        std::int32_t element;
        bool sliderSnap;
        bool markersSnap;
        bool video;
        std::int16_t delta;
        UINT command; // 0: none
    } rows[] = {
        {slider::ElementCursor, true, false, true, 120, 33045},
        {slider::ElementCursor, true, false, true, -120, 33047},
        {slider::ElementCursor, false, true, true, 120, 32948},
        {slider::ElementCursor, false, true, true, -120, 33046},
        {slider::ElementCursor, false, false, false, 120, 33045},
        {slider::ElementMarker, true, false, true, 120, 32948},
        {slider::ElementMarker, true, false, true, -120, 33046},
        {slider::ElementMarker, false, true, true, 120, 33045},
        {slider::ElementMarker, false, true, true, -120, 33047},
        {slider::ElementMarker, false, false, false, -120, 33047},
        {slider::ElementInterval, true, true, true, 120, 0},
        {slider::ElementOutside, true, true, true, -120, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "element " << row.element << ", delta " << row.delta);
        m_view->commands.clear();
        hover(row.element);
        ViewInputDriver::option(*m_view, "UseKeyFramesOnSlider") = row.sliderSnap ? 1 : 0;
        ViewInputDriver::option(*m_view, "UseKeyFramesOnMarkers") = row.markersSnap ? 1 : 0;
        m_view->hasVideo = row.video;
        // The wheel's distance sits in the high word as 16 bits, so -120 is passed as 65416 and
        // has to be read as signed again. The low word says that Ctrl is held.
        m_view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<std::uint16_t>(row.delta)),
                            MAKEPOINTLPARAM(screen.x(), screen.y()));
        EXPECT_EQ(m_view->commands, row.command ? std::vector<UINT>{row.command} : std::vector<UINT>{});
    }
    // Without an editing player the wheel steps nothing.
    hover(slider::ElementCursor);
    m_view->commands.clear();
    // The pointer is on the cursor and the options are those of the last row, with which a turn
    // would step. Only the missing player can keep the command away.
    m_view->withPlayer = false;
    m_view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120), MAKEPOINTLPARAM(screen.x(), screen.y()));
    EXPECT_TRUE(m_view->commands.empty());
}

TEST_F(ViewInputTest, TheVideoMenuOverAHiddenVideoOffersOnlyOpeningAndExit)
{
    // The flag says whether the video is shown. Of the full menu only the last two entries remain
    // for a hidden video, without the separator.
    const std::shared_ptr<Menu> shown = shell::InputPanel::buildVideoWindowMenu(true);
    const std::shared_ptr<Menu> hidden = shell::InputPanel::buildVideoWindowMenu(false);
    ASSERT_TRUE(shown && hidden);
    EXPECT_EQ(itemIds(*shown->GetSubMenu(0)).join(u' '), QStringLiteral("33244 33245 33246 0 33243 33247 33248"));
    EXPECT_EQ(itemIds(*hidden->GetSubMenu(0)).join(u' '), QStringLiteral("33247 33248"));

    // A right click on the view over the video window shows the window's menu.
    CSkinStaticVideoWindow &video = ViewInputDriver::video(*m_view);
    ModalScript script;
    // Zero stands for a menu closed without a choice, so no command follows from it.
    script.answerPopupMenu(0);
    // While shown, the video window would lie over this spot itself. Hidden, it still has its
    // geometry, which is used to aim the click at the view below.
    video.hide();
    m_view->OnContextMenu(view()->mapToGlobal(video.geometry().center()));
    // Waits for the menu to be asked for and for the queue of posted messages to run dry. Only
    // then does the count of exactly one request rule out a second menu still on its way.
    ASSERT_TRUE(
        clipwright::test::waitFor([&] { return !script.asked().empty() && MessageLoop::PendingPostCount() == 0; },
                                  clipwright::test::kWaitBound, "the menu and then no posted message"));
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].kind, ModalRequest::Kind::PopupMenu);
}

TEST_F(ViewInputTest, DropDownMenusKeepTheHotkeyTextOfTheirItems)
{
    Menu menu;
    menu.AppendMenu(MF_STRING, 33232, QStringLiteral("Cut Out Selected Fragment\tD"));
    menu.AppendMenu(MF_STRING, 33233, QStringLiteral("Cut Out Previous Fragment"));
    menu.AppendMenu(MF_STRING, 40000, QStringLiteral("Other\tX"));
    // Covers the three cases: an item with a hotkey after the tab, one without, and one with an id
    // of no known command. The tab and what follows it must survive, and no hotkey may be added
    // where there was none.
    shell::InputPanel::translateMenuKeepingHotkeys(menu);
    EXPECT_EQ(menu.GetMenuString(33232, MF_BYCOMMAND), QStringLiteral("Cut Out Selected Fragment\tD"));
    EXPECT_EQ(menu.GetMenuString(33233, MF_BYCOMMAND), QStringLiteral("Cut Out Previous Fragment"));
    EXPECT_EQ(menu.GetMenuString(40000, MF_BYCOMMAND), QStringLiteral("Other\tX"));
}

// ---- panels ----

TEST_F(ViewInputTest, TheLibraryPaneFollowsPreviewProjectsTheOptionItsItemsAndFullScreen)
{
    QWidget &library = ViewInputDriver::library(*m_view);
    QWidget &search = ViewInputDriver::searchBox(*m_view);
    // Each row sets the causes first and then what should be seen. The File items are grayed only
    // for the shown but empty library, and a preview project hides the pane together with its show
    // button and search box.
    const struct
    {
        const char *name;
        bool previewProject;
        int show;
        bool fullScreen;
        bool items;
        bool paneShown;
        bool showButtonShown;
        bool searchShown;
        bool fileItemsEnabled;
    } rows[] = {
        {"preview project", true, 1, false, true, false, false, false, true},
        {"hidden", false, 0, false, true, false, true, true, true},
        {"empty", false, 1, false, false, true, false, true, false},
        {"with items", false, 1, false, true, true, false, true, true},
        {"full screen keeps it hidden", false, 1, true, true, false, true, true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // From a hidden pane, its header shown and File items enabled.
        ViewInputDriver::setPreviewProject(*m_view, false);
        ViewInputDriver::setFullScreen(*m_view, false);
        ViewInputDriver::library(*m_view).RemoveAllItems(false);
        // Showing and then hiding the pane makes each row start from the same hidden state. The
        // full-screen row needs that, because there the pane is expected to stay as it was
        // although the option says to show it.
        for (const int show : {1, 0}) {
            ViewInputDriver::option(*m_view, "ShowMediaLibrary") = show;
            m_view->UpdateMediaLibraryPanel();
        }
        // Enabled by hand, so that a grayed item at the end was grayed by the update below.
        menu().EnableMenuItem(33208, MF_BYCOMMAND | MF_ENABLED);
        if (row.items)
            ViewInputDriver::library(*m_view).AddItem(TestEnv::fixture(QStringLiteral("mp4_h264_aac.mp4")), false);
        ViewInputDriver::setPreviewProject(*m_view, row.previewProject);
        ViewInputDriver::setFullScreen(*m_view, row.fullScreen);
        ViewInputDriver::option(*m_view, "ShowMediaLibrary") = row.show;
        // All the conditions are set by now, so this one call has to bring the pane, the buttons
        // and the menu into line with them.
        m_view->UpdateMediaLibraryPanel();
        EXPECT_EQ(!library.isHidden(), row.paneShown);
        EXPECT_EQ(!ViewInputDriver::showButton(*m_view).isHidden(), row.showButtonShown);
        EXPECT_EQ(!search.isHidden(), row.searchShown);
        EXPECT_EQ((menu().GetMenuState(33208, MF_BYCOMMAND) & MF_GRAYED) == 0, row.fileItemsEnabled);
        // A preview project leaves the stored column width for afterwards.
        EXPECT_EQ(ViewInputDriver::libraryWidth(*m_view), 400);
    }
    ViewInputDriver::setFullScreen(*m_view, false);
}

TEST_F(ViewInputTest, TheLibraryColumnWidthKeepsTheReserveAndNeverGoesBelowZero)
{
    // A hidden library still takes a narrow column, as wide as this button. The expected widths
    // for the hidden row are taken from it, so they do not depend on the skin.
    const int hideWidth = ViewInputDriver::hideButton(*m_view).width();
    // A narrow window narrows the laid-out column only; the stored width comes back with the room.
    const struct
    {
        int show;
        int frameWidth;
        int stored;
        int kept;
        int laidOut; // -1: the client width less the reserve
    } rows[] = {
        {0, 1400, 400, hideWidth, hideWidth}, {1, 1400, 400, 400, 400}, {1, 900, 400, 400, -1},
        {1, 500, 400, 400, 0},                {1, 1400, 0, 0, 0}, // at the minimum (no art: 0) it stays there
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.frameWidth);
        m_frame.resize(row.frameWidth, 900);
        QCoreApplication::processEvents();
        ViewInputDriver::option(*m_view, "ShowMediaLibrary") = row.show;
        ViewInputDriver::setLibraryWidth(*m_view, row.stored);
        // The width stored just before goes through the same adjustment as after a change of the
        // option, and only a hidden library makes it differ.
        m_view->panels().layout.UpdateMediaLibraryWidth();
        EXPECT_EQ(ViewInputDriver::libraryWidth(*m_view), row.kept);
        // The reserve is 700 pixels. A view 900 wide leaves 200 for the column, while one 500 wide
        // would leave -200, which is why that row expects 0.
        const int laidOut = row.laidOut == -1 ? view()->width() - 700 : row.laidOut;
        EXPECT_EQ(ViewInputDriver::laidOutLibraryWidth(*m_view), laidOut);
    }
}

TEST_F(ViewInputTest, FrameAccuracyStaysUncheckedWhenTheEncoderIsMissing)
{
    // Row by row: a checked item is switched off and the mode becomes 0. An encoder reported as
    // not possible leaves the item unchecked although the mode becomes 1. A failed question, in
    // the last row, does not prevent the check, whatever the flag says.
    const struct
    {
        bool checkedBefore;
        HRESULT result;
        bool possible;
        bool checkedAfter;
        std::int32_t mode;
    } rows[] = {
        {true, S_OK, true, false, 0},
        {false, S_OK, false, false, 1},
        {false, S_OK, true, true, 1},
        {false, E_FAIL, false, true, 1},
    };
    for (const auto &row : rows) {
        m_view->changeCommandState([on = row.checkedBefore](shell::CommandContext &c) { c.frameAccuracyOn = on; });
        // Confirms the starting state in the menu itself, as the command flips what it finds.
        ASSERT_EQ(checked(33108), row.checkedBefore);
        m_view->encoderResult = row.result;
        m_view->encoderPossible = row.possible;
        m_view->SendMessage(WM_COMMAND, 33108);
        EXPECT_EQ(checked(33108), row.checkedAfter);
        EXPECT_EQ(m_view->GetCurrentAccuracyMode(), row.mode);
    }
}

TEST_F(ViewInputTest, TimeFormatChecks)
{
    // Mode 1 checks 33144 and mode 0 checks 33149. Any other mode, here 2, has to clear both,
    // including the check left by the row before.
    const struct
    {
        int mode;
        bool timeAndFrames;
        bool time;
    } rows[] = {{1, true, false}, {0, false, true}, {2, false, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.mode);
        m_view->CheckTimeFormatMenu(row.mode);
        EXPECT_EQ(checked(33144), row.timeAndFrames);
        EXPECT_EQ(checked(33149), row.time);
    }
}

TEST_F(ViewInputTest, TimeFormatAndPanelTogglesFollowTheirState)
{
    // One switch has to reach the timeline control and both time fields. If one were left behind,
    // the same moment would be shown in two formats.
    for (const int mode : {0, 1}) {
        m_view->SwitchTimeFormat(mode);
        EXPECT_EQ(m_view->control.GetTimeMode(), mode);
        EXPECT_EQ(ViewInputDriver::position(*m_view).GetTimeMode(), mode);
        EXPECT_EQ(ViewInputDriver::begin(*m_view).GetTimeMode(), mode);
    }
    // The input/output panel's option is its own state; each toggle saves.
    for (const int expected : {0, 1}) {
        // Starts from the opposite value, so the toggle has something to flip: for an expected 0
        // the option is first set to 1.
        ViewInputDriver::option(*m_view, "ShowInputOutputPanel1") = 1 - expected;
        m_view->calls.clear();
        m_view->TogglePanel(33170);
        EXPECT_EQ(realview::savedOption(*m_view, QStringLiteral("ShowInputOutputPanel1")), expected);
        EXPECT_EQ(!m_view->GetDlgItem(shell::kCtlOutput)->isHidden(), expected == 1);
        // Comparing the whole list proves that a toggle saves exactly once.
        EXPECT_EQ(m_view->calls, QStringList{QStringLiteral("SaveSettings")});
    }
    EXPECT_TRUE(m_view->GetProgressText().isEmpty());
}

TEST_F(ViewInputTest, TheLibrarysSplitterPressAndArrowKeysReachTheirTargets)
{
    CMediaLibraryCtrlThumbnails &library = ViewInputDriver::library(*m_view);
    ASSERT_TRUE(library.isVisible());
    // The control's last pixels lie on the view's width splitter: a press there starts the view's drag.
    const QPoint local(library.width() - 1, library.height() / 2);
    const QPoint inView = view()->mapFromGlobal(library.mapToGlobal(local));
    ASSERT_TRUE(m_view->HitTestMediaLibraryWidthSplitter(inView));
    QMouseEvent press(QEvent::MouseButtonPress, local, library.mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // Sent to the library and not to the view, so the drag can start only if the control passes
    // the press on.
    QApplication::sendEvent(&library, &press);
    EXPECT_EQ(m_view->GetInputState().drag, shell::ViewInputState::kMediaLibraryWidthDrag);
    m_view->SendMessage(WM_LBUTTONUP, 0, clientPoint(inView));

    // With the library focused, the view's key filter hands it the arrow keys.
    MediaLibraryItemInfo items[2];
    // The library is given the addresses of these two local objects, and AddItem's index tells it
    // which entry each belongs to.
    for (int i = 0; i < 2; ++i) {
        items[i].m_path = QStringLiteral("/media/%1.mp4").arg(i);
        items[i].SetItemId(i);
        library.AttachItemInfo(library.AddItem(items[i].m_path, false), &items[i]);
    }
    library.setFocus();
    QCoreApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), &library);
    Msg msg{WindowHandle::of(&library), WM_KEYDOWN, VK_DOWN, KeyLParam(VK_DOWN, false, false, false, false)};
    // A true result means the key was used up on the way and does not go on to the timeline, where
    // Down would zoom.
    EXPECT_TRUE(MessageLoop::PreTranslate(msg));
    // Nothing was selected before, so the first press of Down lands on the first item and not on
    // the second.
    EXPECT_EQ(library.GetFirstSelectedIndex(), 0);
    // The entries point to the local array, so they are removed before it goes out of scope.
    library.RemoveAllItems(false);
}
