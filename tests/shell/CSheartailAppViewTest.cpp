/*
 * Checks how the main view routes window messages, which defaults it starts with, and how it deals
 * with the engine's component list or a missing engine. The view tests use a subclass whose
 * overridden handlers only note that they were called, so a message runs through the real routing
 * and leaves a list to compare. Their fixture opens the settings store, loads the menu, creates
 * the view inside a shown frame and then clears that list, so a test starts from an empty one. A
 * second fixture goes through a whole start-up with the application's own windows and no engine.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/MediaLibIndexationRecord.h"
#include "shell/panels/ProjectsPanel.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/TimelinePanel.h"

#include "controls/CSliderAddFilesWindow.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "core/RegisteredMessages.h"
#include "core/SettingsTestSupport.h"
#include "medialib/MediaLibraryItemInfo.h"

#include "platform/ui/FrameWindow.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include "RealViewSupport.h"
#include "SavedOptions.h"
#include "common/Text.h"

#include <QApplication>
#include <QList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using clipwright::test::q;

// The view with test doubles of its handlers, recording that the routing reached them.
class RecordingView final : public CSheartailAppView
{
public:
    using CSheartailAppView::CSheartailAppView;

    QStringList calls;
    // With this default of false, the message 0xA147 is expected to answer 1, so its result is not
    // simply the handler's return value.
    bool prepareCloseAnswer = false;

protected:
    void note(const char *name) { calls.append(QString::fromUtf8(name)); }
    // Handlers that get unpacked values note them too, so a row checks the decoding of the
    // parameters as well as the choice of handler.
    void OnFrameMoved(int x, int y) override { calls.append(q("OnFrameMoved %1 %2").arg(x).arg(y)); }
    void OnUserGuide() override { note("OnUserGuide"); }
    void OnFieldPathCommand(WPARAM, LPARAM) override { note("OnFieldPathCommand"); }
    void ApplyPositionField(int) override { note("ApplyPositionField"); }
    void ApplyBeginField(int) override { note("ApplyBeginField"); }
    void ApplyEndField(int) override { note("ApplyEndField"); }
    void MinimizeToTray() override { note("MinimizeToTray"); }
    // Reads the time through the pointer, so the note proves that the address sent in wParam
    // arrived intact.
    void OnGpsPositionUpdate(const std::int64_t *time, int) override { calls.append(q("OnGpsPositionUpdate %1").arg(*time)); }
    HRESULT RestoreGraphsAfterRun() override
    {
        note("RestoreGraphsAfterRun");
        return S_OK;
    }
    bool PrepareClose() override
    {
        note("PrepareClose");
        return prepareCloseAnswer;
    }
    void OnEngineErrorMessage(WPARAM) override { note("OnEngineErrorMessage"); }
    void OnMediaLibraryCtrlMessage(WPARAM, LPARAM) override { note("OnMediaLibraryCtrlMessage"); }
    void OnTaskListCmd(WPARAM, LPARAM) override { note("OnTaskListCmd"); }
    void OnCalculatorCmd(WPARAM, LPARAM) override { note("OnCalculatorCmd"); }
    void RemoveTrayIcon() override { note("RemoveTrayIcon"); }
    // The answer false goes with a row that expects no other recorded call from
    // WM_SMART_TRIMMING_CMD. Returning true could lead the command further.
    bool IsMp4vVideo() override
    {
        note("IsMp4vVideo");
        return false;
    }
    void OnFrameFilesDropped() override { note("OnFrameFilesDropped"); }
    void OnTimerEditingPlayback() override { note("OnTimerEditingPlayback"); }
    void OnTimerAutoBackup() override { note("OnTimerAutoBackup"); }
    void PushKeyFrameCheckAction(UINT id, bool) override { calls.append(q("PushKeyFrameCheckAction %1").arg(id)); }
    // Only noted and not passed to the base class, so switching an option in a test does not run
    // the real saving.
    void SaveSettings() override { note("SaveSettings"); }
    void TogglePanel(UINT id) override { calls.append(q("TogglePanel %1").arg(id)); }
    void SwitchTimeFormat(int mode) override { calls.append(q("SwitchTimeFormat %1").arg(mode)); }
    void ToggleTimelineStrip(UINT id) override { calls.append(q("ToggleTimelineStrip %1").arg(id)); }
    void SetMapProvider(int bitmapId) override { calls.append(q("SetMapProvider %1").arg(bitmapId)); }
    void OnMediaLibraryIndexCommand() override { note("OnMediaLibraryIndexCommand"); }
    void ApplyProjectTimeline(const KVN_TimeLine &) override { note("ApplyProjectTimeline"); }
    void StopMediaLibraryIndexation() override { note("StopMediaLibraryIndexation"); }

public:
    // Opens the protected component reading to the tests. The configuration is set just for the
    // read and taken back afterwards, because the caller's object lives on its stack and the view
    // must not hold on to it.
    void readComponents(platform::graph::IModuleConfig *config)
    {
        SetEngineConfig(platform::ComPtr<platform::graph::IModuleConfig>(config));
        ReadComponentList();
        SetEngineConfig(nullptr);
    }
};

// An engine configuration whose component list holds `count` entries: "Component i" with version
// "1.0", except entry 3 without a version and entry 5, the frame-accuracy trimmer.
class ComponentListConfig final : public platform::graph::IModuleConfig
{
public:
    explicit ComponentListConfig(int count) : m_count(count) {}
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{platform::graph::IID_IModuleConfig, this}});
    }
    // The object is a local of the test, so reference counting must not delete it. Both calls
    // return fixed numbers and change nothing.
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    HRESULT SetValue(const GUID *, const platform::Variant *) override { return S_OK; }
    HRESULT CommitChanges(platform::Variant *) override { return S_OK; }
    // Answers in two steps, told apart by the type of the value passed in. A value that is not
    // Bytes is replaced by the number of entries; a Bytes value is taken as the caller's list
    // buffer and filled in place. Other parameters are refused with E_NOTIMPL.
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override
    {
        if (*parameter != editengine::Param::ComponentList)
            return E_NOTIMPL;
        if (value->type() != platform::Variant::Type::Bytes) {
            *value = platform::Variant(std::int32_t{m_count});
            return S_OK;
        }
        // The variant exposes its memory as const, and the cast allows writing into it. The loop
        // is bounded by the count already in the caller's buffer, not by m_count, so that count
        // must be set beforehand and match the space provided.
        auto *list = static_cast<EditEngineComponentList *>(const_cast<void *>(value->toBytes().data));
        for (int i = 0; i < list->count; ++i) {
            const QString name = i == 5 ? q("MPEG2 Frame Accuracy Trimmer Filter") : q("Component %1").arg(i);
            const QString version = i == 3 ? QString() : q("1.0");
            const QString path = q("/opt/c%1.so").arg(i);
            // Copies UTF-16 units without a terminator, so the caller has to hand in a zeroed
            // buffer. For entry 3 the version has size 0: nothing is written and the field stays
            // empty.
            std::copy_n(name.utf16(), name.size(), list->entries[i].name);
            std::copy_n(version.utf16(), version.size(), list->entries[i].version);
            std::copy_n(path.utf16(), path.size(), list->entries[i].path);
        }
        return S_OK;
    }

private:
    int m_count;
};

class ViewTest : public settings_test::HiveFixture
{
protected:
    void SetUp() override
    {
        HiveFixture::SetUp();
        ASSERT_TRUE(globalSettingsStore().Open());
        // The menu resources have to be registered before LoadMenu can look one up by its id.
        RegisterMainFrameMenus();
        m_frame.SetMenu(platform::ui::MenuResources::LoadMenu(CMainFrame::kMenuId));
        m_view = std::make_unique<RecordingView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        m_frame.setCentralWidget(m_view->GetWidget());
        m_frame.show();
        // Lets the events caused by showing the frame arrive now, so that clearing the list
        // afterwards removes their notes too.
        QCoreApplication::processEvents();
        m_view->calls.clear();
    }
    // The view was built on m_app and its widget sits in m_frame, so it is destroyed here while
    // both still exist.
    void TearDown() override { m_view.reset(); }

    platform::ui::Menu &menu() { return *m_frame.GetMenu(); }
    bool checked(UINT id) { return (menu().GetMenuState(id, MF_BYCOMMAND) & MF_CHECKED) != 0; }
    // Looks in one submenu instead of the whole menu bar, because the same id can occur in several
    // submenus, each item with its own state.
    bool greyed(int submenu, UINT id)
    {
        return (menu().GetSubMenu(submenu)->GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0;
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<RecordingView> m_view;
};

// Every private and registered message of the view reaches its handler; the others reach the
// default processing and no handler.
TEST_F(ViewTest, MessagesReachTheirHandlers)
{
    std::int64_t gpsTime = 12345;
    // A row holds the message, the full list of notes it must leave, in order, and the answer of
    // SendMessage. An empty list means no recorded handler may run. MAKEPOINTLPARAM(-5, 7) packs
    // signed 16-bit halves, so x must come back as -5 and not as 65531. For 0x467, wParam picks
    // the field: 1011, 1013 and 1014 have handlers, 1012 has none. 0xA042 carries a menu id: 33149
    // selects time format 0 and 33144 format 1, and each then saves the settings.
    const struct
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        QStringList calls;
        LRESULT answer;
    } rows[] = {
        {WM_MOVE, 0, MAKEPOINTLPARAM(-5, 7), {q("OnFrameMoved -5 7")}, 0},
        {0xA041, 0, MAKEPOINTLPARAM(30, 40), {q("OnFrameMoved 30 40")}, 0},
        {WM_HELP, 0, 0, {q("OnUserGuide")}, 0},
        {0x466, 0, 32999, {q("OnFieldPathCommand")}, 0},
        {0x467, 1011, 0, {q("ApplyPositionField")}, 0},
        {0x467, 1013, 0, {q("ApplyBeginField")}, 0},
        {0x467, 1014, 0, {q("ApplyEndField")}, 0},
        {0x467, 1012, 0, {}, 0},
        {0x8D2, 0, 0, {q("MinimizeToTray")}, 0},
        {0xA042, 33171, 0, {q("TogglePanel 33171")}, 0},
        {0xA042, 33149, 0, {q("SwitchTimeFormat 0"), q("SaveSettings")}, 0},
        {0xA042, 33144, 0, {q("SwitchTimeFormat 1"), q("SaveSettings")}, 0},
        {0xA042, 33146, 0, {q("ToggleTimelineStrip 33146")}, 0},
        {0xA042, 33148, 0, {q("SaveSettings")}, 0},
        {0xA042, 33175, 0, {q("SetMapProvider 445")}, 0},
        {0xA042, 33105, 0, {q("OnMediaLibraryIndexCommand")}, 0},
        // The frame's own command of a relayed id does nothing more: each menu choice acts once.
        {WM_COMMAND, 33105, 0, {}, 1},
        {0xA042, 33073, 0, {}, 0},
        // Also a command for the map, where nothing answers it.
        {WM_COMMAND, 32902, 0, {q("PushKeyFrameCheckAction 32902"), q("SaveSettings")}, 1},
        {0xA145, reinterpret_cast<WPARAM>(&gpsTime), 0, {q("OnGpsPositionUpdate 12345")}, 0},
        {0xA146, 0, 0, {q("RestoreGraphsAfterRun")}, 0},
        {0xA147, 0, 0, {q("PrepareClose")}, 1},
        {0xA148, 0, 0, {q("OnEngineErrorMessage")}, 0},
        {WM_MEDIA_LIBRARY_CTRL, 0, 0, {q("OnMediaLibraryCtrlMessage")}, 1},
        {WM_TASKLIST_CMD, 0, 9, {q("OnTaskListCmd")}, 0},
        {WM_CALCULATOR_CMD, 0, 0, {q("OnCalculatorCmd")}, 0},
        {WM_TRAYICON_NOTIFY, 0, WM_LBUTTONDBLCLK, {q("RemoveTrayIcon")}, 0},
        {WM_SMART_TRIMMING_CMD, 0, 0, {q("IsMp4vVideo")}, 0},
        {WM_JOINERBAR_CMD, 0, 0, {}, 0},
        {WM_TIMER, 4, 0, {q("OnTimerEditingPlayback")}, 0},
        {WM_TIMER, 5, 0, {q("OnTimerAutoBackup")}, 0},
        {WM_TIMER, 6, 0, {}, 0},
        {WM_ERASEBKGND, 0, 0, {}, 1},
        {WM_USER + 77, 0, 0, {}, 0},
        {WM_INTERVALSLISTCLTR_CMD, 0, 0, {}, 0},
    };
    for (const auto &row : rows) {
        // Names the message in hex, as most rows write it, and wParam in decimal, so a failing row
        // can be found in the table.
        SCOPED_TRACE(QString::number(row.message, 16).toStdString() + " " + std::to_string(row.wParam));
        m_view->calls.clear();
        // SendMessage returns only after the message has been processed, so the notes can be
        // compared at once without pumping events.
        EXPECT_EQ(m_view->SendMessage(row.message, row.wParam, row.lParam), row.answer);
        EXPECT_EQ(m_view->calls, row.calls);
    }
}

// The dropped-file relay and the indexation record arrive through the pre-translation; the record
// is freed whatever its kind.
TEST_F(ViewTest, PreTranslationTakesDropsAndFreesIndexationRecords)
{
    platform::ui::Msg drop{m_view->GetSafeHwnd(), 0xA040, 0, 0};
    // True means the message was consumed here and is not to be dispatched any further.
    EXPECT_TRUE(m_view->PreTranslateMessage(drop));
    EXPECT_EQ(m_view->calls, QStringList{q("OnFrameFilesDropped")});

    // Stopping the indexation is expected in each row, even for an unknown kind. The project
    // timeline is applied only when the kind is ApplyProject and lParam is 1; with lParam 0 the
    // same kind merely stops.
    const struct
    {
        std::int32_t kind;
        LPARAM lParam;
        QStringList calls;
    } rows[] = {
        {5, 1, {q("StopMediaLibraryIndexation")}}, // no mode of that number
        {IndexingMode::ApplyProject, 1, {q("ApplyProjectTimeline"), q("StopMediaLibraryIndexation")}},
        {IndexingMode::ApplyProject, 0, {q("StopMediaLibraryIndexation")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.kind);
        m_view->calls.clear();
        bool freed = false;
        // Ownership passes to the view with the message, so the test must not delete the record
        // itself.
        auto *record = new MediaLibIndexationRecord;
        record->kind = row.kind;
        // The custom deleter sets the flag when the last reference to the data goes. As the test
        // keeps no reference, a true flag after the call shows that the record's data was released
        // before PreTranslateMessage returned.
        record->data = std::shared_ptr<void>(new int(1), [&freed](void *p) {
            delete static_cast<int *>(p);
            freed = true;
        });
        platform::ui::Msg msg{m_view->GetSafeHwnd(), WM_MEDIALIB_INDEXATION_FINISHED, reinterpret_cast<WPARAM>(record),
                              row.lParam};
        EXPECT_TRUE(m_view->PreTranslateMessage(msg));
        EXPECT_TRUE(freed);
        EXPECT_EQ(m_view->calls, row.calls);
    }

    // Start-up commands pass the view's pre-translation untouched.
    platform::ui::Msg command{m_view->GetSafeHwnd(), WM_COMMAND, 33073, 0};
    EXPECT_FALSE(m_view->PreTranslateMessage(command));
}

TEST_F(ViewTest, ScrollIsSwallowedWhileTheTimeFormatWarningIsOpen)
{
    // The flag is set directly, without opening a box. While it is on, WM_HSCROLL answers 1 and
    // goes no further; once it is off, the answer is 0 again.
    m_view->panels().timeline.setTimeFormatWarningOpen(true);
    EXPECT_EQ(m_view->SendMessage(WM_HSCROLL, 0, 0), 1);
    m_view->panels().timeline.setTimeFormatWarningOpen(false);
    EXPECT_EQ(m_view->SendMessage(WM_HSCROLL, 0, 0), 0);
}

// Ignore Trimming Errors asks whether to keep the choice only when it is switched on.
TEST_F(ViewTest, RelayedIgnoreTrimmingErrorsAsksItsQuestion)
{
    ASSERT_FALSE(checked(32904));
    {
        platform::ui::ModalScript script;
        // Yes to the question does two things that are checked separately: the item becomes
        // checked, and the choice is marked to be kept.
        script.answerMessageBox(IDYES, q("new program starts"));
        m_view->SendMessage(0xA042, 32904, 0);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].caption, q("Clipwright"));
        EXPECT_TRUE(script.unanswered().empty());
    }
    EXPECT_TRUE(checked(32904));
    EXPECT_TRUE(m_view->GetPersistIgnoreTrimmingErrors());
    {
        platform::ui::ModalScript script;
        // The second message switches the option off. No answer is scripted, and asked() must stay
        // empty, so a question at this point would fail the test.
        m_view->SendMessage(0xA042, 32904, 0);
        EXPECT_TRUE(script.asked().empty());
    }
    EXPECT_FALSE(checked(32904));
    // Both switches save the settings, the one that asked and the one that did not.
    EXPECT_EQ(m_view->calls, (QStringList{q("SaveSettings"), q("SaveSettings")}));
}

TEST_F(ViewTest, JoinerCommandSetsTheJoinListItems)
{
    // Flags 1 free the load item 33081, and flags 3 also free the save items 33082 and 33214. The
    // closing row with 0 checks that items once enabled are greyed again. The lParam of 1 sent
    // below is the operation that makes the flags count.
    const struct
    {
        WPARAM flags;
        bool loadGreyed;
        bool saveGreyed;
    } rows[] = {{0, true, true}, {3, false, false}, {1, false, true}, {0, true, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.flags);
        m_view->SendMessage(WM_JOINER_CMD, row.flags, 1);
        for (const int submenu : {0, 5}) {
            // A submenu without the join-list items is skipped, because the missing-item value is
            // not a set of state flags and must not be tested as one.
            if (menu().GetSubMenu(submenu)->GetMenuState(33081, MF_BYCOMMAND) == kMenuStateMissing)
                continue;
            EXPECT_EQ(greyed(submenu, 33081), row.loadGreyed);
            EXPECT_EQ(greyed(submenu, 33082), row.saveGreyed);
            EXPECT_EQ(greyed(submenu, 33214), row.saveGreyed);
        }
    }
    // Other operations leave the items alone.
    m_view->SendMessage(WM_JOINER_CMD, 3, 7);
    // The last row left the items greyed. Flags 3 would have enabled this one, so its being grey
    // still shows that operation 7 was ignored.
    EXPECT_TRUE(greyed(5, 33081));
    // Show Join Manager does nothing without a join manager.
    EXPECT_FALSE(m_view->panels().projects.HasJoinManager());
    // The command counts as handled even though there is nothing to show.
    EXPECT_TRUE(m_view->OnCmdMsg(33073, 0));
}

TEST_F(ViewTest, ConstructionSetsTheDefaultsAndTheDialogsInterface)
{
    // The constructor publishes the view in this global. The cast is needed to compare the same
    // base-class pointer that the global holds.
    EXPECT_EQ(g_pMainView, static_cast<IMainView *>(m_view.get()));
    const struct
    {
        const char *name;
        std::int32_t value;
    } rows[] = {{"ShowMenu", 1},
                {"ShowMediaLibrary", 1},
                {"MapEnabled", 1},
                {"SensorsEnabled", 1},
                {"DefaultTrimmAccuracyMode", 1},
                {"AskTrimmDestFileName", 1},
                {"AutoBackupProjects1", 1},
                {"GifExportMode", 2},
                {"GifMaxFrames", 200},
                {"MapExtentionBarWidth1", 462},
                {"CurSensorsWindowHeight1", 102},
                {"MediaLibraryHeight", 300},
                {"SubsY", 90},
                {"ShowTutorial1", 0},
                {"SavedTimeMode", 1}};
    // Reads the defaults through the names they are saved under, so renaming a saved option breaks
    // this check just as changing its value does.
    realview::SavedOptions saved(*m_view);
    for (const auto &row : rows)
        EXPECT_EQ(saved.number(q(row.name)), row.value) << row.name;
    EXPECT_EQ(m_view->panels().save.GetOutputNaming().counter, 1);
    // A COLORREF keeps red in its lowest byte, so 0x32A4FB is red 251, green 164 and blue 50.
    EXPECT_EQ(m_view->GetTextColor(1), COLORREF{0x32A4FB});
    // The 71 template controls are placeholders until the first update binds them.
    for (const int id : CSheartailAppView::kBoundControlIds)
        EXPECT_NE(m_view->GetDlgItem(id), nullptr) << id;
    // Destroyed early to check that the global is cleared. The reset in TearDown then finds an
    // empty pointer and does nothing.
    m_view.reset();
    EXPECT_EQ(g_pMainView, nullptr);
}

TEST(MediaLibraryItemInfo, StartsWantingAnIndexWithoutIdAndCopiesEveryField)
{
    MediaLibraryItemInfo item;
    EXPECT_EQ(item.m_indexWanted, 1);
    // An id of -1 marks an item that has not been given one yet.
    EXPECT_EQ(item.GetItemId(), -1);
    EXPECT_EQ(item.m_flag, 1);
    item.m_path = q("/m/a.mpg");
    item.SetIndexPath(q("/m/a.mlmix"));
    item.m_fileSize = 1234;
    item.SetItemId(7);
    // The copy is made after the setters have run, so the checks below compare assigned values and
    // not the defaults.
    const MediaLibraryItemInfo copy = item;
    EXPECT_EQ(copy.m_path, item.m_path);
    EXPECT_EQ(copy.GetIndexPath(), q("/m/a.mlmix"));
    EXPECT_EQ(copy.m_fileSize, 1234);
    EXPECT_EQ(copy.GetItemId(), 7);
}

} // namespace

// Without the engine's module the first update stops after the components, but the window still
// shows and one box names the engine.
class NoEngineStartupTest : public settings_test::HiveFixture
{
protected:
    void TearDown() override
    {
        realview::DeleteSplashWindows();
    }
};

TEST_F(NoEngineStartupTest, WindowShowsAndOneBoxNamesTheEngine)
{
    // No answers are scripted. The script is there to collect the requests made during start-up,
    // so it has to exist before InitInstance.
    platform::ui::ModalScript script;
    CSheartailAppApp app;
    // No window factory is set here, so start-up creates the application's own frame and view,
    // which is what lets the cast to CSheartailAppView below succeed.
    app.SetArguments({q("clipwright")});
    // Start-up has to report success even without an engine; otherwise no window would be left to
    // show.
    ASSERT_TRUE(app.InitInstance());
    QCoreApplication::processEvents();
    ASSERT_NE(app.GetMainWnd(), nullptr);
    EXPECT_TRUE(app.GetMainWnd()->isVisible());
    auto *view = dynamic_cast<CSheartailAppView *>(app.GetMainView());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetEditEngine(), nullptr);
    // Nothing after the components was set up: no add-files overlay over the timeline.
    const QList<QWidget *> children = view->GetWidget()->findChildren<QWidget *>();
    // The overlay serves as a marker for the later steps of the first update: if it is absent, the
    // update stopped before reaching them.
    EXPECT_TRUE(std::none_of(children.begin(), children.end(), [](const QWidget *child) {
        return dynamic_cast<const controls::CSliderAddFilesWindow *>(child) != nullptr;
    }));

    int boxes = 0;
    for (const platform::ui::ModalRequest &request : script.asked()) {
        // Other kinds of request are passed over, so the count covers message boxes alone and a
        // dialog at start-up does not disturb it.
        if (request.kind != platform::ui::ModalRequest::Kind::MessageBox)
            continue;
        ++boxes;
        EXPECT_EQ(request.caption, q("Clipwright"));
        EXPECT_TRUE(request.text.contains(q("Korvane Video Editing Engine"))) << request.text.toStdString();
    }
    EXPECT_EQ(boxes, 1);
    EXPECT_TRUE(app.GetMissingComponents().contains(q("Korvane Video Editing Engine")));
    app.ExitInstance();
}

// The frame's table holds 100 rows: the engine's entries past the last row are dropped, the blanked
// ones are left out and an entry without a version is named as missing.
TEST_F(ViewTest, ComponentListFillsTheFrameTableUpToItsLastRow)
{
    CMainFrame table;
    m_view->SetMainFrame(&table);
    // Of the 120 entries, 0 to 4 keep their places and the trimmer at 5 is left out, so from there
    // row i holds entry i + 1: row 5 has Component 6 and row 99 has Component 100. Entries 101 to
    // 119 find no row.
    ComponentListConfig config(120);
    m_view->readComponents(&config);
    // The count is 99 although row 99 is in use, so it equals the index of the last row, not the
    // number of rows.
    ASSERT_EQ(table.GetComponentInfoCount(), 99);
    EXPECT_EQ(table.GetComponentInfo(0).name, q("Component 0"));
    EXPECT_EQ(table.GetComponentInfo(4).name, q("Component 4"));
    EXPECT_EQ(table.GetComponentInfo(5).name, q("Component 6"));
    EXPECT_EQ(table.GetComponentInfo(5).path, q("/opt/c6.so"));
    EXPECT_EQ(table.GetComponentInfo(99).name, q("Component 100"));
    EXPECT_EQ(m_app.GetMissingComponents(), QStringList{q("Component 3")});
    // The table is a local that goes away before the view does, so the view must let go of it
    // here.
    m_view->SetMainFrame(nullptr);
}
