/*
 * Drives a real view inside a frame window and compares its menu, buttons, questions, closing
 * steps and playback with fixed expectations. ViewStateTest builds a new app, frame and view for
 * each case. StateView overrides some of the view's virtual steps and keeps what happened in
 * public fields, which the cases read back, while ViewStateDriver reaches the options and controls
 * of the same view. A case loads a source or sets flags, puts up a ModalScript before the call
 * that may ask, sends commands and then reads the result. FakeBatch and SlowStopEngine are plugged
 * in by the cases that need them.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/FrameAccuracyCheck.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/PreviewPanel.h"

#include "common/FakeEngineBase.h"
#include "common/NullBatchManager.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "common/WindowLookup.h"
#include "RealViewSupport.h"
#include "SavedOptions.h"
#include "SliderViewSupport.h"
#include "controls/CSimpleSlider.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/ControlIds.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "dialogs/CDlgSmallWnd.h"
#include "media/CMediaTypeChecker.h"
#include "player/VideoRendererChoice.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <thread>

// Command state, questions, closing and playback of the view over the real probe, players,
// timeline control and engine.

class ViewStateDriver
{
public:
    // Holds just a reference, so a driver can be built on the spot for a single call or kept for a
    // whole case. It must not outlive the view.
    explicit ViewStateDriver(CSheartailAppView &view) : v(view) {}
    void setProjectModified(bool on) { v.setProjectModified(on); }
    void setAutoBackup(bool on) { v.options().m_AutoBackupProjects1 = on ? 1 : 0; }
    void setRenderer(int value) { v.options().m_VideoRenderer = value; }
    void setPlayCutOut(bool on) { v.options().m_PlayIntervalsMarkedAsCutOut = on ? 1 : 0; }
    // SetUp calls this once the components are loaded. A case that swaps the engine has to attach
    // again, because the run was attached while the former engine was set.
    HRESULT attachRun() { return v.Run().Attach(); }
    // Gives null when the id has no control or the control is of another class. Callers that use
    // the result directly rely on bindControls having run and on the id being a skin button.
    controls::CSkinButton *button(int id) const { return dynamic_cast<controls::CSkinButton *>(v.GetDlgItem(id)); }
    controls::CSkinButton *mute() const { return button(controls::kCtlMute); }
    controls::CSimpleSlider *volumeSlider() const
    {
        return clipwright::test::placedOrOwnWindow<controls::CSimpleSlider>(v);
    }
    controls::CSkinEditFramesEx *positionField() const
    {
        return clipwright::test::dialogControl<controls::CSkinEditFramesEx>(v, controls::kCtlPositionField);
    }
    controls::CSkinEditFramesEx *beginField() const
    {
        return clipwright::test::dialogControl<controls::CSkinEditFramesEx>(v, controls::kCtlBeginField);
    }
    QWidget *widget(int id) const { return v.GetDlgItem(id); }
    void bindControls() { v.DoDataExchange(); }
    // Returns the id of the new library item, which the preview cases hand to FindMediaFileById.
    std::int32_t addItem(const QString &path) { return realview::addProbedItem(v, path); }
    const QString &tempProject() const { return v.panels().tabs.tempProjectPath(); }

private:
    CSheartailAppView &v;
};

namespace {

using clipwright::test::TestEnv;
// A state change on a loaded machine may take over a second; the wait ends once it is done.
const auto kSettle = static_cast<std::uint32_t>(clipwright::test::kWaitBound.count());

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// The view on a real timeline control; the closing steps, the project save and the timelines
// opened in the editing player are recorded.
class StateView final : public SliderView
{
public:
    using SliderView::SliderView;
    // Recorded in call order. The ", player" suffix is added when the editing player still existed
    // at that moment, so the list also shows between which two steps the player went away.
    std::vector<std::string> steps;
    // The answer of SaveProjectForQuestion. False plays a save that wrote nothing, which the
    // project question has to treat like Cancel.
    bool saveWrites = true;
    int projectSaves = 0;
    // One entry for each opening: the full text of the timeline file and the start position. The
    // text is kept rather than the path, so two openings can be compared later whatever has become
    // of the files.
    std::vector<std::pair<QString, std::int64_t>> opened;
    bool playing = false;

protected:
    // Empty, so a switch of the time format requested by the view has no effect in these cases.
    void SwitchTimeFormat(int) override {}
    // Stands in for the whole save: it counts the call and writes no file. Because the base is not
    // called, the modified flag seen afterwards is the work of the question itself.
    bool SaveProjectForQuestion() override
    {
        ++projectSaves;
        steps.push_back("save project");
        return saveWrites;
    }
    // Records the step without calling the base class, so this step writes no settings.
    void SaveSettings() override
    {
        steps.push_back(GetEditingPlayerAdv() ? "settings, player" : "settings");
    }
    // The step is recorded before the base runs, so the suffix tells whether the player existed on
    // entry. The base is still called and the stream selection really closes.
    void CloseStreamSelection() override
    {
        steps.push_back(GetEditingPlayerAdv() ? "streams, player" : "streams");
        CSheartailAppView::CloseStreamSelection();
    }
    // Reads the file before passing the call on, then lets the base open it, so the real editing
    // player is still created. A file that can't be read fails the case, but the opening goes on
    // with an empty text.
    void OpenTimelineInEditingPlayer(const QString &file, std::int64_t position) override
    {
        QFile text(file);
        EXPECT_TRUE(text.open(QIODevice::ReadOnly));
        QTextStream stream(&text);
        // Lets the stream choose UTF-16 or UTF-32 by a byte order mark, so that the text can be
        // compared with the QString that GetTimelineXml returns.
        stream.setAutoDetectUnicode(true);
        opened.emplace_back(stream.readAll(), position);
        CSheartailAppView::OpenTimelineInEditingPlayer(file, position);
    }
    // The flag takes the place of the editing player's running state: run and pause flip it at
    // once, so the cases have no graph to wait for. The preview player is not covered by it, and
    // its real state is read in PreviewPlayPauseStop.
    bool IsEditingPlayerPlaying() const override { return playing; }
    void RunEditingPlayer() override { playing = true; }
    void PauseEditingPlayer() override { playing = false; }
};

// A batch manager whose list is written to a file when it has a name.
class FakeBatch : public clipwright::test::NullBatchManager
{
public:
    int AddTask(std::unique_ptr<KVN_TimeLine> &) override { return 1; }
    int UpdateTask(int, std::unique_ptr<KVN_TimeLine> &, bool) override { return 1; }
    bool SaveTaskList(const QString &path, int) override { return WriteTaskList(path, nullptr); }
    QString GetTaskListFileName() override { return name; }
    // Returns true only when the file opens and the eight bytes are written. The && keeps a failed
    // open from reaching the write. SaveTaskList ends here too, so both ways of saving leave the
    // same file.
    bool WriteTaskList(const QString &path, CXmlTextBuffer *) override
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("<tasks/>") > 0;
    }
    void SetTaskListFileName(const QString &fileName) override { name = fileName; }
    QString name;
};

// An engine whose run writes a partial output and, asked to stop, drops it and reports the stop
// from a thread of its own a little later.
class SlowStopEngine : public clipwright::test::FakeEngineBase
{
public:
    // Returns at once and reports nothing to the callback, so the run stays in progress with its
    // file on disk until Stop is called.
    HRESULT Start() override
    {
        QFile file(partial);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("partial");
        return S_OK;
    }
    HRESULT Stop() override
    {
        // Only the first stop starts the thread. Assigning to a std::thread that is still joinable
        // would end the program, so further calls are just counted.
        if (++stops == 1)
            m_worker = std::thread([this] {
                // The delay lets Stop return well before the stop is finished, so a close that did
                // not wait would still find the file. The file is removed before OnStopped is
                // called; in the other order the run could count as stopped while its output was
                // still there.
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                QFile::remove(partial);
                callback()->OnStopped();
            });
        return S_OK;
    }
    // Always 10 percent, so progress never looks like a finished run and only a stop can end it.
    HRESULT GetProgress(std::int32_t *percent) override
    {
        *percent = 10;
        return S_OK;
    }
    // Knows one parameter, FlagsSet, and gives an unsigned 32-bit zero for it. Any other parameter
    // is refused with E_FAIL and leaves the value untouched.
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override
    {
        if (*parameter != editengine::Param::FlagsSet)
            return E_FAIL;
        *value = platform::Variant(std::uint32_t{0});
        return S_OK;
    }

    // Must be set before Start, which creates this file; the stop thread removes the same path.
    QString partial;
};

// Each case gets its own app, frame, view and temporary directory, while the suite-wide support is
// set up once. The cases can therefore leave the view in any state, as long as it can still be
// closed by TearDown.
class ViewStateTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { realview::Suite::SetUp(q("state")); }
    static void TearDownTestSuite() { realview::Suite::TearDown(); }

    void SetUp() override
    {
        // A fatal failure inside a helper only returns from that helper. The wrapper makes SetUp
        // stop as well, so that no view is built on a frame that was not prepared.
        ASSERT_NO_FATAL_FAILURE(realview::PrepareFrame(m_frame));
        m_view = std::make_unique<StateView>(m_app);
        ASSERT_NO_FATAL_FAILURE(realview::PlaceView(*m_view, m_frame));
        ViewStateDriver(*m_view).bindControls();
        // The order matters: controls are bound once the view is placed, and components are loaded
        // before the run attaches. The case that swaps the engine keeps the same order, setting
        // the engine first and attaching afterwards.
        ASSERT_EQ(m_view->LoadComps(), S_OK);
        ASSERT_EQ(ViewStateDriver(*m_view).attachRun(), S_OK);
        m_dir = TestEnv::makeTempDir(q("state-case"));
    }
    void TearDown() override
    {
        // The view can be null here: googletest calls TearDown even after a fatal failure in
        // SetUp, and the case that closes during a run drops the view itself.
        if (m_view)
            m_view->CloseCurrentSource();
        m_view.reset();
    }

    platform::ui::Menu *menu() const { return m_frame.GetMenu(); }
    // An id that is not in the menu adds a failure and counts as not enabled. A case that expects
    // a greyed item therefore can't pass because the item is absent. The missing value is ruled
    // out before the grey bit is tested, since it is not a set of flags.
    bool enabled(UINT id) const
    {
        const UINT state = menu()->GetMenuState(id, MF_BYCOMMAND);
        EXPECT_NE(state, kMenuStateMissing) << id;
        return state != kMenuStateMissing && (state & MF_GRAYED) == 0;
    }
    // A missing control fails the case and counts as disabled, as in enabled(). Qt's isEnabled is
    // also false when a parent is disabled, so this is the state the user meets.
    bool buttonEnabled(int id) const
    {
        QWidget *button = ViewStateDriver(*m_view).widget(id);
        EXPECT_NE(button, nullptr) << id;
        return button && button->isEnabled();
    }
    // The script has no answers prepared and lasts for the load only. ASSERT_EQ leaves just this
    // helper when the load fails, so the calling case still runs on.
    void load(const char *fixture)
    {
        platform::ui::ModalScript script;
        ASSERT_EQ(m_view->LoadMediaFile(TestEnv::fixture(q(fixture)), QString()), 1) << fixture;
    }

    // The view is built from the app and placed in the frame, so both are declared before it.
    // Members are destroyed in reverse order, which keeps the two alive longer than the view.
    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<StateView> m_view;
    QString m_dir;
};

// ---- command state ----

// With nothing loaded only opening, loading and leaving stay in the File menu, and only while the
// library is empty; Save Media File As and Save Selected Fragment As go with the source whatever the
// library holds; the editing state goes and the marker kind stays.
TEST_F(ViewStateTest, EraseAllSettingsGreysTheFileMenuOnlyWithAnEmptyLibrary)
{
    const UINT kept[] = {33122, 33034, 57665};
    const UINT greyed[] = {33086, 57602, 33208, 33041};
    // The pass with the empty library has to come first, because the item added in the second pass
    // stays in the library.
    for (const bool library : {false, true}) {
        SCOPED_TRACE(library ? "items in the library" : "empty library");
        if (library)
            ViewStateDriver(*m_view).addItem(TestEnv::fixture(q("mp4_h264_aac.mp4")));
        load("mp4_h264_aac.mp4");
        // Shows that the load has enabled the item, so the greyed state expected further down is a
        // change made by EraseAllSettings and not what was there before.
        ASSERT_TRUE(enabled(32772));
        m_view->EraseAllSettings();
        for (const UINT id : kept)
            EXPECT_TRUE(enabled(id)) << id;
        // Comparing with library covers both passes: false wants these four items greyed, true
        // wants them enabled.
        for (const UINT id : greyed)
            EXPECT_EQ(enabled(id), library) << id;
        // The Recent Files sub-menu is never greyed by position.
        EXPECT_EQ(menu()->GetSubMenu(0)->GetMenuState(1, MF_BYPOSITION) & MF_GRAYED, 0u);
        // Save Media File As and Save Selected Fragment As need the source.
        for (const UINT id : {32772u, 33207u, 32794u, 32797u, 1019u, 33045u, 32948u, 32902u})
            EXPECT_FALSE(enabled(id)) << id;
        for (const int id : {shell::kCtlPlay, shell::kCtlStop, shell::kCtlNextKeyFrame, shell::kCtlAddBeginMarker,
                             shell::kCtlSave, shell::kCtlAudioSilence, shell::kCtlOutput})
            EXPECT_FALSE(buttonEnabled(id)) << id;
        EXPECT_TRUE(buttonEnabled(shell::kCtlMarkerKind));
        EXPECT_FALSE(ViewStateDriver(*m_view).positionField()->isEnabled());
        EXPECT_EQ(ViewStateDriver(*m_view).positionField()->GetTime(), 0);
        EXPECT_FALSE(m_view->IsSourceLoaded());
    }
}

// The timeline's strips, the time-format items and the sound items follow what the source holds.
TEST_F(ViewStateTest, EditingControlsFollowTheStreams)
{
    const struct
    {
        const char *fixture;
        bool video, audio;
    } rows[] = {
        {"audio_pcm.wav", false, true},
        {"rec_CAM1_0001.mp4", true, false},
        {"mp4_h264_aac.mp4", true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.fixture);
        // Needed to start each row from a known state. In the table of
        // EveryMenuItemsStateThroughLoadAndClose the items 33144 and 33149 stay enabled when sound
        // alone is loaded, while the wav row here expects them greyed.
        m_view->EnableViewMenu(false);
        load(row.fixture);
        EXPECT_EQ(buttonEnabled(shell::kCtlWaveformOn), row.audio);
        EXPECT_EQ(buttonEnabled(shell::kCtlWaveformOff), row.audio);
        EXPECT_EQ(buttonEnabled(shell::kCtlFramesOn), row.video);
        EXPECT_EQ(buttonEnabled(shell::kCtlFramesOff), row.video);
        EXPECT_EQ(enabled(33144), row.video);
        EXPECT_EQ(enabled(33149), row.video);
        EXPECT_EQ(enabled(33166), row.audio);
        EXPECT_EQ(buttonEnabled(shell::kCtlAudioSilence), row.audio);
        for (const UINT id : {32794u, 32797u, 33234u, 32948u, 32972u, 32984u})
            EXPECT_TRUE(enabled(id)) << id;
        EXPECT_TRUE(buttonEnabled(shell::kCtlAddBeginMarker));
        EXPECT_TRUE(ViewStateDriver(*m_view).beginField()->isEnabled());
        EXPECT_TRUE(ViewStateDriver(*m_view).positionField()->isEnabled()) << "a time can be typed";
        const auto *duration =
            dynamic_cast<controls::CSkinStatic *>(ViewStateDriver(*m_view).widget(shell::kCtlDuration2Label));
        ASSERT_NE(duration, nullptr);
        // Only rules out a length of zero. The zero time is formatted by the position field in its
        // current time mode, so the check does not depend on which time format is active.
        EXPECT_NE(duration->GetText(),
                  QStringLiteral("/ ") + ViewStateDriver(*m_view).positionField()->FormatTime(
                                             0, ViewStateDriver(*m_view).positionField()->GetTimeMode()))
            << "the source's length beside the position";
        EXPECT_TRUE(buttonEnabled(shell::kCtlCalcFileSize));
        // Zoom in, not out, after a load.
        EXPECT_TRUE(enabled(1019));
        EXPECT_FALSE(enabled(1020));
    }
}

// The key-frame steps: where the timeline finds key frames, for sound alone (steps by time), and
// by media type for the rest.
TEST_F(ViewStateTest, KeyFrameStepsByMediaType)
{
    // The same AVI appears twice to separate the two sources of key frames: with the interface the
    // steps are enabled, without it its media type leaves them greyed. The mp4 and wav rows are
    // enabled without the interface, one through its media type and the other because sound steps
    // by time.
    const struct
    {
        const char *fixture;
        bool config, expected;
    } rows[] = {
        {"avi_msmpeg4v3.avi", true, true},  {"avi_msmpeg4v3.avi", false, false},
        {"mp4_h264_aac.mp4", false, true},  {"audio_pcm.wav", false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.fixture) + (row.config ? " with" : " without") + " the interface");
        load(row.fixture);
        // Set after the load and followed by UpdateMenuItems, so the states read below are worked
        // out from this configuration. An empty pointer takes the interface away, which keeps a
        // row from using the one set by the row before.
        m_view->SetSliderConfig(row.config ? platform::ComPtr<platform::graph::IModuleConfig>(m_view->GetEngineConfig())
                                           : platform::ComPtr<platform::graph::IModuleConfig>());
        m_view->UpdateMenuItems();
        EXPECT_EQ(enabled(33045), row.expected);
        EXPECT_EQ(enabled(33047), row.expected);
        // Unlike the two steps above, 32902 depends on the interface alone: in the mp4 row the
        // steps are enabled and this item is greyed.
        EXPECT_EQ(enabled(32902), row.config);
    }
}

// Zoom In up to the last level greys Zoom In and Maximize Zoom and leaves the way back open.
TEST_F(ViewStateTest, ZoomInOnTheLastLevel)
{
    // Narrow enough for a two-second source to zoom in several steps.
    m_view->control.resize(100, 200);
    load("mp4_h264_aac.mp4");
    m_view->SendMessage(WM_COMMAND, 1019);
    EXPECT_TRUE(enabled(1020));
    // Steps count from 0, so the last one is the step count less one: with five steps the loop
    // ends at step 4. The limit of 64 ends the loop if a command no longer moves the zoom, and the
    // assertion on the last step then fails.
    for (int i = 0; i < 64 && m_view->control.GetZoomStep() + 1 < m_view->control.GetZoomStepCount(); ++i)
        m_view->SendMessage(WM_COMMAND, 1019);
    // With only two steps the command sent before the loop could already reach the last one, and
    // the loop would have nothing to show.
    ASSERT_GT(m_view->control.GetZoomStepCount(), 2);
    ASSERT_EQ(m_view->control.GetZoomStep() + 1, m_view->control.GetZoomStepCount());
    EXPECT_FALSE(enabled(1019));
    EXPECT_FALSE(enabled(32969));
    EXPECT_TRUE(enabled(1020));
    EXPECT_TRUE(enabled(32968));
}

// Sound alone steps by 25 milliseconds and a second; nothing loaded names the frame steps again.
TEST_F(ViewStateTest, StepTextsOfSoundAlone)
{
    load("audio_pcm.wav");
    // The text includes the shortcut after the tab, so the comparison also holds that the keys
    // stay the same while the wording changes.
    EXPECT_EQ(menu()->GetMenuString(32948, MF_BYCOMMAND), q("25 Milliseconds Forward\tCtrl + Right"));
    EXPECT_EQ(menu()->GetMenuString(33046, MF_BYCOMMAND), q("25 Milliseconds Backward\tCtrl + Left"));
    EXPECT_EQ(menu()->GetMenuString(33045, MF_BYCOMMAND), q("1 Second Forward\tRight"));
    EXPECT_EQ(menu()->GetMenuString(33047, MF_BYCOMMAND), q("1 Second Backward\tLeft"));
    // The wording belongs to the menu and outlives the wav, so loading a video has to put the
    // frame names back. One forward and one backward item stand for the four.
    load("mp4_h264_aac.mp4");
    EXPECT_EQ(menu()->GetMenuString(32948, MF_BYCOMMAND), q("Next Frame\tCtrl + Right"));
    EXPECT_EQ(menu()->GetMenuString(33047, MF_BYCOMMAND), q("Previous K Frame\tLeft"));
}

// "e" enabled or "g" greyed, then "c" when checked: every command item of the menu and its popups.
void collectItemStates(const platform::ui::Menu &menu, std::map<UINT, std::string> &states)
{
    for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
        // A popup gets no entry of its own; its items are collected by the recursive call into the
        // same map.
        if (const platform::ui::Menu *popup = menu.GetSubMenu(pos)) {
            collectItemStates(*popup, states);
            continue;
        }
        const UINT id = menu.GetMenuItemID(pos);
        // Separators have id 0 and carry no state worth comparing.
        if (id == 0)
            continue;
        // Read by position, so the state is that of the item at hand even if its id occurs
        // elsewhere in the menu. In the map the item visited last wins. An item both greyed and
        // checked reads "gc".
        const UINT state = menu.GetMenuState(static_cast<UINT>(pos), MF_BYPOSITION);
        states[id] = std::string((state & MF_GRAYED) != 0 ? "g" : "e") + ((state & MF_CHECKED) != 0 ? "c" : "");
    }
}

// Every item of the menu bar through the view's states: as made; a video with sound loaded; the
// same with the timeline's key-frame interface; sound alone; closed with an empty library; closed
// with an item in the library.
TEST_F(ViewStateTest, EveryMenuItemsStateThroughLoadAndClose)
{
    constexpr int kStates = 6;
    std::map<UINT, std::string> seen[kStates];
    const auto record = [this](std::map<UINT, std::string> &states) { collectItemStates(*menu(), states); };
    record(seen[0]);
    load("mp4_h264_aac.mp4");
    record(seen[1]);
    m_view->SetSliderConfig(platform::ComPtr<platform::graph::IModuleConfig>(m_view->GetEngineConfig()));
    m_view->UpdateMenuItems();
    record(seen[2]);
    // Taken away again before the wav is loaded, so the recording for sound alone is made without
    // the interface.
    m_view->SetSliderConfig(platform::ComPtr<platform::graph::IModuleConfig>());
    load("audio_pcm.wav");
    record(seen[3]);
    m_view->CloseCurrentSource();
    record(seen[4]);
    // The item is added only now, after the recording with an empty library. The two closed states
    // differ in 33041, 33086, 33208 and 57602, which are greyed without library items and enabled
    // with them.
    ViewStateDriver(*m_view).addItem(TestEnv::fixture(q("mp4_h264_aac.mp4")));
    load("mp4_h264_aac.mp4");
    m_view->CloseCurrentSource();
    record(seen[5]);

    // The columns follow the order of the recordings above. Item 1020, for example, is enabled as
    // made, greyed by the first load, enabled once the interface is set and the menu updated, and
    // greyed from the wav on. No string has a "c", so the table also requires that no item is
    // checked in any of the six states.
    const struct
    {
        UINT id;
        const char *states[kStates];
    } rows[] = {
        {1019, {"e", "e", "e", "e", "g", "g"}},
        {1020, {"e", "g", "e", "g", "g", "g"}},
        {32772, {"e", "e", "e", "e", "g", "g"}},
        {32773, {"e", "e", "e", "e", "g", "g"}},
        {32774, {"e", "e", "e", "e", "e", "e"}},
        {32793, {"e", "e", "e", "e", "g", "g"}},
        {32794, {"e", "e", "e", "e", "g", "g"}},
        {32795, {"e", "e", "e", "e", "g", "g"}},
        {32797, {"e", "e", "e", "e", "g", "g"}},
        {32799, {"e", "e", "e", "e", "g", "g"}},
        {32800, {"e", "e", "e", "e", "g", "g"}},
        {32832, {"e", "e", "e", "e", "g", "g"}},
        {32833, {"e", "e", "e", "e", "g", "g"}},
        {32841, {"e", "e", "e", "e", "e", "e"}},
        // The frame's batch-list items: Load stays; the saves grey with the File menu (a load first
        // closes with the library empty) and a load leaves them to the batch manager.
        {32845, {"e", "e", "e", "e", "e", "e"}},
        {32846, {"e", "g", "g", "g", "g", "g"}},
        {32901, {"e", "e", "e", "e", "e", "e"}},
        {32902, {"e", "e", "e", "g", "g", "g"}},
        {32903, {"e", "e", "e", "g", "g", "g"}},
        {32904, {"e", "e", "e", "e", "e", "e"}},
        {32919, {"e", "e", "e", "e", "g", "g"}},
        {32920, {"e", "g", "g", "g", "g", "g"}},
        {32948, {"e", "e", "e", "e", "g", "g"}},
        {32950, {"e", "e", "e", "e", "g", "g"}},
        {32951, {"e", "e", "e", "e", "g", "g"}},
        {32954, {"e", "e", "e", "e", "g", "g"}},
        {32955, {"e", "e", "e", "e", "g", "g"}},
        {32968, {"e", "g", "e", "g", "g", "g"}},
        {32969, {"e", "e", "e", "e", "g", "g"}},
        {32972, {"e", "e", "e", "e", "g", "g"}},
        {32973, {"e", "e", "e", "e", "g", "g"}},
        {32976, {"e", "e", "e", "e", "g", "g"}},
        {32977, {"e", "e", "e", "e", "g", "g"}},
        {32981, {"e", "e", "e", "e", "g", "g"}},
        {32984, {"e", "e", "e", "e", "g", "g"}},
        {33011, {"e", "e", "e", "e", "g", "g"}},
        {33018, {"e", "g", "g", "g", "g", "g"}},
        {33034, {"e", "e", "e", "e", "e", "e"}},
        {33041, {"e", "e", "e", "e", "g", "e"}},
        {33042, {"e", "e", "e", "e", "e", "e"}},
        {33045, {"e", "e", "e", "e", "g", "g"}},
        {33046, {"e", "e", "e", "e", "g", "g"}},
        {33047, {"e", "e", "e", "e", "g", "g"}},
        {33057, {"e", "e", "e", "e", "e", "e"}},
        {33073, {"e", "e", "e", "e", "e", "e"}},
        {33081, {"e", "e", "e", "e", "e", "e"}},
        {33082, {"e", "e", "e", "e", "e", "e"}},
        {33086, {"e", "e", "e", "e", "g", "e"}},
        {33087, {"e", "e", "e", "e", "e", "e"}},
        {33105, {"e", "g", "g", "g", "g", "g"}},
        {33108, {"e", "g", "g", "g", "g", "g"}},
        {33117, {"e", "e", "e", "e", "e", "e"}},
        {33118, {"e", "e", "e", "e", "e", "e"}},
        {33119, {"e", "e", "e", "e", "e", "e"}},
        {33120, {"g", "g", "g", "g", "g", "g"}},
        {33122, {"e", "e", "e", "e", "e", "e"}},
        {33125, {"e", "e", "e", "e", "e", "e"}},
        {33141, {"e", "e", "e", "e", "e", "e"}},
        {33144, {"e", "e", "e", "e", "e", "e"}},
        {33146, {"e", "e", "e", "e", "e", "e"}},
        {33148, {"e", "e", "e", "e", "e", "e"}},
        {33149, {"e", "e", "e", "e", "e", "e"}},
        {33164, {"e", "e", "e", "e", "e", "e"}},
        {33166, {"e", "e", "e", "e", "g", "g"}},
        {33170, {"e", "e", "e", "e", "e", "e"}},
        {33176, {"e", "e", "e", "e", "e", "e"}},
        {33182, {"e", "e", "e", "e", "g", "g"}},
        {33193, {"e", "e", "e", "e", "e", "e"}},
        // Save Selected Fragment As: a fragment to save needs a source.
        {33207, {"e", "e", "e", "e", "g", "g"}},
        {33208, {"e", "e", "e", "e", "g", "e"}},
        {33209, {"e", "g", "g", "g", "g", "g"}},
        {33214, {"e", "e", "e", "e", "e", "e"}},
        {33227, {"g", "g", "g", "g", "g", "g"}},
        {33234, {"e", "e", "e", "e", "g", "g"}},
        {33235, {"e", "e", "e", "e", "g", "g"}},
        {33237, {"e", "e", "e", "e", "g", "g"}},
        {33290, {"e", "e", "e", "e", "e", "e"}},
        {57602, {"e", "e", "e", "e", "g", "e"}},
        {57616, {"e", "e", "e", "e", "e", "e"}},
        {57643, {"e", "e", "e", "e", "e", "e"}},
        {57644, {"e", "e", "e", "e", "e", "e"}},
        {57664, {"e", "e", "e", "e", "e", "e"}},
        {57665, {"e", "e", "e", "e", "e", "e"}},
        {57666, {"e", "e", "e", "e", "e", "e"}},
    };
    std::set<UINT> listed;
    for (const auto &row : rows) {
        listed.insert(row.id);
        // For an id that is not in the menu, operator[] yields an empty string. That equals
        // neither "e" nor "g", so a row without a menu item fails instead of being passed over.
        for (int state = 0; state < kStates; ++state)
            EXPECT_EQ(seen[state][row.id], row.states[state]) << row.id << " in state " << state;
    }
    // The reverse check: a command added to the menu bar fails here until it has a row with its
    // six states.
    for (const auto &[id, state] : seen[0])
        EXPECT_TRUE(listed.count(id)) << id << " is in the menu bar but not in the table";
}

// ---- questions ----

// The project question: asked whenever the project changed (the option only decides the backups);
// Save that writes nothing counts as Cancel.
TEST_F(ViewStateTest, ProjectQuestion)
{
    const struct
    {
        const char *name;
        bool changed, autoBackup;
        int answer;
        bool writes;
        // A result of false calls off whatever wanted to go on. In the row where the save writes
        // nothing the answer is Yes, yet the result is false and the project stays changed, just
        // as after Cancel.
        bool result, asked, changedAfter;
    } rows[] = {
        {"unchanged", false, true, 0, true, true, false, false},
        {"save", true, true, IDYES, true, true, true, false},
        {"save, no backups", true, false, IDYES, true, true, true, false},
        {"save writes nothing", true, true, IDYES, false, false, true, true},
        {"don't save", true, true, IDNO, true, true, true, false},
        {"don't save, no backups", true, false, IDNO, true, true, true, false},
        {"cancel", true, true, IDCANCEL, true, false, true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Set for each row, since the answers differ in whether they leave the project changed.
        ViewStateDriver(*m_view).setProjectModified(row.changed);
        ViewStateDriver(*m_view).setAutoBackup(row.autoBackup);
        m_view->saveWrites = row.writes;
        QString shown;
        int defaultAnswer = 0;
        platform::ui::ModalScript script;
        script.answerDialog(dialogs::kYesNoCancelTemplate, [&](platform::ui::Dialog &dialog) {
            // The cast to a reference throws std::bad_cast if another dialog class comes up under
            // this template, so the fields read below are those of the expected question.
            auto &box = dynamic_cast<CDlgYesNoCancel &>(dialog);
            shown = box.m_strYesCaption + u'|' + box.m_strNoCaption + u'|' + box.m_strMessage;
            defaultAnswer = box.m_nDefaultAnswer;
            return row.answer;
        });
        EXPECT_EQ(m_view->AskSaveProjectChanges(), row.result);
        // The count, not the answer, proves that the question came up: an unchanged project also
        // returns true, but with nothing asked.
        EXPECT_EQ(script.asked().size(), row.asked ? 1u : 0u);
        if (row.asked) {
            EXPECT_EQ(shown, q("Save|Don't Save|\n\nDo you want to save changes you made to current project?"));
            EXPECT_EQ(defaultAnswer, IDYES);
        }
        EXPECT_EQ(m_view->IsProjectModified(), row.changedAfter);
    }
}

// The batch question preselects Don't Save; Don't Save drops the list's backup, Save needs a name.
TEST_F(ViewStateTest, BatchListQuestion)
{
    FakeBatch batch;
    m_view->SetBatchManager(&batch);
    const struct
    {
        const char *name;
        QString listName;
        int answer;
        // Without a name, Save returns false and keeps the list changed, as Cancel does. With a
        // name the list is written to that file and the flag is cleared. Don't Save clears the
        // flag and writes nothing.
        bool result, changedAfter, listWritten;
    } rows[] = {
        {"don't save", QString(), IDNO, true, false, false},
        {"save without a name", QString(), IDYES, false, true, false},
        {"save", m_dir + q("/tasks.xtl"), IDYES, true, false, true},
        {"cancel", QString(), IDCANCEL, false, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        m_view->SetTaskListModified(true);
        batch.name = row.listName;
        int defaultAnswer = 0;
        QString shown;
        platform::ui::ModalScript script;
        script.answerDialog(dialogs::kYesNoCancelTemplate, [&](platform::ui::Dialog &dialog) {
            auto &box = dynamic_cast<CDlgYesNoCancel &>(dialog);
            defaultAnswer = box.m_nDefaultAnswer;
            shown = box.m_strMessage;
            return row.answer;
        });
        EXPECT_EQ(m_view->AskSaveBatchListChanges(), row.result);
        // Here No is the preselected answer, whereas the project question preselects Yes.
        EXPECT_EQ(defaultAnswer, IDNO);
        EXPECT_EQ(shown, q("\n\nDo you want to save changes you made to current XTL Batch List?"));
        EXPECT_EQ(m_view->IsTaskListModified(), row.changedAfter);
        // A row without a name has no file to look for and counts as not written. Only the row
        // with a name checks the disk.
        EXPECT_EQ(!row.listName.isEmpty() && QFile::exists(row.listName), row.listWritten);
    }
    // The view holds a plain pointer to the local batch object. It is taken back before that
    // object goes out of scope, because TearDown still works with the view afterwards.
    m_view->SetBatchManager(nullptr);
}

// Cancel in the second question keeps the program open; the project saved before stays saved.
TEST_F(ViewStateTest, CancelInTheSecondQuestionKeepsTheProgramOpen)
{
    FakeBatch batch;
    m_view->SetBatchManager(&batch);
    ViewStateDriver(*m_view).setProjectModified(true);
    m_view->SetTaskListModified(true);
    platform::ui::ModalScript script;
    // Both questions use the same template, so the order of the prepared answers decides: Yes goes
    // to the project question, which comes first, and Cancel to the batch list question.
    script.answerDialog(dialogs::kYesNoCancelTemplate, IDYES);
    script.answerDialog(dialogs::kYesNoCancelTemplate, IDCANCEL);
    EXPECT_FALSE(m_view->PrepareClose());
    ASSERT_EQ(script.asked().size(), 2u);
    EXPECT_EQ(m_view->projectSaves, 1);
    EXPECT_FALSE(m_view->IsProjectModified());
    EXPECT_TRUE(m_view->IsTaskListModified());
    // Nothing of the close happened.
    EXPECT_EQ(m_view->steps, (std::vector<std::string>{"save project"}));
    m_view->SetBatchManager(nullptr);
}

// A second camera's file must be a known file with video.
TEST_F(ViewStateTest, SecondCameraFileCheck)
{
    // The file holds 4096 equal bytes, so there is no media structure to recognise. The inner
    // block closes it, which flushes the bytes before the check opens the file.
    const QString unknown = m_dir + q("/notes.bin");
    {
        QFile file(unknown);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, '\x5a'));
    }
    const struct
    {
        QString path;
        bool result;
        const char *message;
    } rows[] = {
        {TestEnv::fixture(q("audio_pcm.wav")), false, "Media file has no video track and could be loaded in this mode!"},
        {unknown, false, "Source File is not supported or damaged"},
        {TestEnv::fixture(q("rec_CAM1_0001.mp4")), true, nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        QString shown;
        platform::ui::ModalScript script;
        // The message can come up in the program's own OK dialog or in a message box, so an answer
        // is ready for each. The text is taken from the dialog when it filled shown, and otherwise
        // from the script's record of the message box.
        script.answerDialog(dialogs::kOkBoxTemplate, [&](platform::ui::Dialog &dialog) {
            shown = dynamic_cast<CDlgOK &>(dialog).m_strMessage;
            return IDOK;
        });
        script.answerMessageBox(IDOK);
        EXPECT_EQ(m_view->CheckFileIsSupported(row.path), row.result);
        if (!row.message) {
            EXPECT_TRUE(script.asked().empty());
            continue;
        }
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(shown.isEmpty() ? script.asked()[0].text : shown, q(row.message));
    }
}

// ---- closing ----

// Settings are saved while the editing player exists; the stream selection closes after it went;
// a second call finds nothing left and asks nothing.
TEST_F(ViewStateTest, PrepareCloseOrderAndASecondCall)
{
    load("mp4_h264_aac.mp4");
    m_view->SendMessage(WM_COMMAND, 32794);
    ASSERT_TRUE(m_view->playing);
    ViewStateDriver(*m_view).setProjectModified(true);
    // Drops the steps recorded during the load and the start of playback, so that the list below
    // holds those of the close alone.
    m_view->steps.clear();
    {
        platform::ui::ModalScript script;
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
        EXPECT_TRUE(m_view->PrepareClose());
        EXPECT_EQ(script.asked().size(), 1u);
    }
    // The first step still saw the player and the second did not, so the player was taken down
    // between them. The answer No explains why there is no "save project" entry.
    EXPECT_EQ(m_view->steps, (std::vector<std::string>{"settings, player", "streams"}));
    EXPECT_EQ(m_view->GetEditingPlayerAdv(), nullptr);
    m_view->steps.clear();
    platform::ui::ModalScript script;
    EXPECT_TRUE(m_view->PrepareClose());
    EXPECT_TRUE(script.asked().empty());
    // The second call goes through the same two steps, now without a player at either of them. The
    // question is not repeated because the answer No has already cleared the modified flag.
    EXPECT_EQ(m_view->steps, (std::vector<std::string>{"settings", "streams"}));
}

// A view whose first update never came (no engine, no timeline) closes and goes cleanly.
TEST_F(ViewStateTest, DestructionWithoutTheFirstUpdate)
{
    platform::ui::FrameWindow frame;
    // The plain view class is used here, not StateView, so its own saving and closing steps run.
    // It lives in a frame of its own beside the fixture's view, and LoadComps is never called on
    // it.
    auto view = std::make_unique<CSheartailAppView>(m_app);
    ASSERT_TRUE(view->CreateView(&frame));
    platform::ui::ModalScript script;
    EXPECT_TRUE(view->PrepareClose());
    view.reset();
    EXPECT_TRUE(script.asked().empty());
}

// Closing during a run stops the engine and waits for its stop, so its partial output is gone
// before the view lets the program close.
TEST_F(ViewStateTest, CloseDuringARunLeavesNoFile)
{
    // The case keeps its own reference to the engine and gives it up with Release at the very end.
    // That keeps the stop counter and the path readable while the view holds and drops its
    // references.
    auto *engine = new SlowStopEngine;
    engine->partial = m_dir + q("/out.mp4.part");
    // One object serves as both the engine and its configuration, so the options are written to
    // and read from the same fake.
    m_view->SetEditEngine(platform::ComPtr<IEditEngineControl>(engine),
                          platform::ComPtr<platform::graph::IModuleConfig>(engine));
    ASSERT_EQ(m_view->Run().Attach(), S_OK);
    platform::ui::ModalScript script;
    script.answerDialog(0, IDOK).persistent();
    ASSERT_TRUE(m_view->Run().StartSingleOutput(q("<timelines/>"), m_view->GetCommonEngineOptions(), false, QString(),
                                                QString()));
    ASSERT_TRUE(m_view->Run().IsRunning());
    // Shows that the engine has really started and written its file; without this, the check that
    // the file has gone after the close would prove nothing.
    ASSERT_TRUE(QFile::exists(engine->partial));
    EXPECT_TRUE(m_view->PrepareClose());
    // At least one stop is required and more are allowed, since the engine acts only on the first.
    EXPECT_GE(engine->stops.load(), 1);
    EXPECT_FALSE(m_view->Run().IsRunning());
    EXPECT_FALSE(QFile::exists(engine->partial));
    m_view->CloseCurrentSource();
    // The view goes before the last reference to the engine is released. TearDown then finds no
    // view and skips its own closing.
    m_view.reset();
    engine->Release();
}

// ---- playback ----

// Play with the cursor at the very end starts again at 0.
TEST_F(ViewStateTest, PlayAtTheEndStartsAtZero)
{
    load("mp4_h264_aac.mp4");
    m_view->control.SetPosition(m_view->GetSourceLength());
    m_view->Play();
    EXPECT_TRUE(m_view->playing);
    EXPECT_EQ(m_view->control.GetPosition(), 0);
    EXPECT_TRUE(m_view->IsEditingPlaybackRunning());
    // Play and Pause take turns in being hidden. isHidden reads the button's own flag, whereas
    // isVisible would also need every parent window to be on screen.
    EXPECT_TRUE(ViewStateDriver(*m_view).button(shell::kCtlPlay)->isHidden());
    EXPECT_FALSE(ViewStateDriver(*m_view).button(shell::kCtlPause)->isHidden());
    EXPECT_TRUE(ViewStateDriver(*m_view).positionField()->IsReadOnly());
    m_view->Stop();
    EXPECT_FALSE(m_view->playing);
    EXPECT_FALSE(m_view->IsEditingPlaybackRunning());
    EXPECT_FALSE(ViewStateDriver(*m_view).positionField()->IsReadOnly());
    EXPECT_TRUE(ViewStateDriver(*m_view).button(shell::kCtlPause)->isHidden());
}

// The player's end of playback stops the following with the cursor at the end; Play goes on
// from the beginning.
TEST_F(ViewStateTest, EndOfPlaybackLeavesTheCursorAtTheEnd)
{
    load("mp4_h264_aac.mp4");
    m_view->Play();
    ASSERT_TRUE(m_view->IsEditingPlaybackRunning());
    EXPECT_EQ(m_view->OnPlayerEvent(IMpegPlayerAdvCB::kEventComplete), S_OK);
    // The timer message is sent by hand, so the case does not wait for a tick. Handling it ends
    // the playback begun above and uses up the stop request, which is why that flag is false
    // afterwards.
    m_view->SendMessage(WM_TIMER, shell::kTimerEditingPlayback);
    EXPECT_FALSE(m_view->IsEditingPlaybackRunning());
    EXPECT_FALSE(m_view->playing);
    EXPECT_FALSE(m_view->panels().playback.isEditingStopRequested());
    EXPECT_EQ(m_view->control.GetPosition(), m_view->GetSourceLength());
    EXPECT_FALSE(ViewStateDriver(*m_view).button(shell::kCtlPlay)->isHidden());
    m_view->Play();
    EXPECT_EQ(m_view->control.GetPosition(), 0);
    m_view->Pause();
}

// A timeline with a cut-out fragment plays through the playback timeline; Pause reopens the full
// timeline at the paused position.
TEST_F(ViewStateTest, PauseOnARemappedTimelineReopensTheFullTimeline)
{
    load("mp4_h264_aac.mp4");
    const std::int64_t length = m_view->GetSourceLength();
    // The two markers split the source into three intervals, numbered from 0, and the middle one
    // is cut. With a length of 80 the cut runs from 20 to 40 and the cursor starts at 10.
    // AddMarkerAt gives a negative value on failure.
    ASSERT_GE(m_view->control.AddMarkerAt(length / 4), 0);
    ASSERT_GE(m_view->control.AddMarkerAt(length / 2), 0);
    m_view->control.CutInterval(1);
    m_view->control.SetPosition(length / 8);

    m_view->Play();
    ASSERT_EQ(m_view->opened.size(), 1u);
    EXPECT_TRUE(m_view->IsTimelineRemapped());
    EXPECT_EQ(m_view->opened[0].second, length / 8);
    // A fifth of the length is still before the cut, which begins at a quarter, so the fragments
    // left out of the playback timeline do not shift this position.
    m_view->control.SetPosition(length / 5);
    m_view->Pause();
    ASSERT_EQ(m_view->opened.size(), 2u);
    EXPECT_FALSE(m_view->IsTimelineRemapped());
    EXPECT_EQ(m_view->opened[1].first.trimmed(), m_view->control.GetTimelineXml().trimmed());
    // Compared with the position the control reports, not with length / 5, so any adjustment the
    // control makes to the position is allowed for.
    EXPECT_EQ(m_view->opened[1].second, m_view->control.GetPosition());
    // The playback timeline plays the two kept fragments as clips of their own.
    EXPECT_GT(m_view->opened[0].first.count(q("<clip")), m_view->opened[1].first.count(q("<clip")));
    EXPECT_FALSE(m_view->playing);
    EXPECT_NE(m_view->GetEditingPlayerAdv(), nullptr);

    // Playing the cut-out fragments too opens nothing.
    ViewStateDriver(*m_view).setPlayCutOut(true);
    m_view->Play();
    m_view->Pause();
    EXPECT_EQ(m_view->opened.size(), 2u);
}

// Mute and the volume slider: the look, the flag and the volume given back.
TEST_F(ViewStateTest, MuteAndVolume)
{
    ViewStateDriver access(*m_view);
    access.volumeSlider()->SetPos(80);
    // Setting the position alone does not tell the view. The scroll message does, with the
    // position in the high word and the slider's handle to say which slider moved. This puts the
    // volume at 80 before the first row.
    m_view->SendMessage(WM_HSCROLL, MAKEWPARAM(5, 80), static_cast<LPARAM>(access.volumeSlider()->GetSafeHwnd().value()));
    const struct
    {
        const char *step;
        int slider; // -1: the mute button
        bool muted;
        int position;
    } rows[] = {
        {"mute", -1, true, 0},
        {"unmute", -1, false, 80},
        {"slider to 0", 0, true, 0},
        {"slider up", 35, false, 35},
        {"slider to 0 again", 0, true, 0},
        {"unmute after the slider", -1, false, 35},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.step);
        if (row.slider < 0) {
            m_view->SendMessage(WM_COMMAND, 1018);
        } else {
            access.volumeSlider()->SetPos(row.slider);
            m_view->SendMessage(WM_HSCROLL, MAKEWPARAM(5, row.slider),
                                static_cast<LPARAM>(access.volumeSlider()->GetSafeHwnd().value()));
        }
        EXPECT_EQ(m_view->panels().playback.isMuted(), row.muted);
        EXPECT_EQ(access.volumeSlider()->GetPos(), row.position);
        // The option holds the volume and not a flag: it is 0 while muted and the slider's
        // position otherwise.
        EXPECT_EQ(realview::savedOption(*m_view, q("VolumeMute")), row.position);
        // The tooltip names what the next click will do, so it reads Unmute while the sound is
        // off.
        EXPECT_EQ(access.mute()->GetTooltipText(), row.muted ? q("Unmute") : q("Mute"));
    }
}

// A preview-slider move seeks from 100,000 units (10 ms) on.
TEST_F(ViewStateTest, PreviewSliderThreshold)
{
    ViewStateDriver access(*m_view);
    const std::int32_t id = access.addItem(TestEnv::fixture(q("mp4_h264_aac.mp4")));
    platform::ui::ModalScript script;
    m_view->CreatePreviewPlayer({m_view->FindMediaFileById(id)});
    ASSERT_NE(m_view->GetPreviewMpegPlayer(), nullptr);
    const struct
    {
        std::int64_t position;
        bool seeks;
    } rows[] = {{99'999, false}, {199'999, true}, {5'000'000, true}, {5'099'999, false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.position);
        // A value that none of the rows uses, 1.234 seconds in units of 100 nanoseconds. A seek
        // replaces it with the slider's position, and without a seek it stays.
        access.positionField()->SetTime(12'340'000, true);
        auto *slider = clipwright::test::topWindow<controls::CSimpleSliderMediaLibraryPlayer>();
        ASSERT_NE(slider, nullptr);
        slider->SetPos(row.position);
        // The high word is 0 here, as 16 bits can't hold positions of this size. The view has to
        // take the position from the slider itself.
        m_view->SendMessage(WM_HSCROLL, MAKEWPARAM(5, 0), static_cast<LPARAM>(slider->GetSafeHwnd().value()));
        EXPECT_EQ(access.positionField()->GetTime(), row.seeks ? row.position : 12'340'000);
    }
    m_view->DestroyPreviewPlayer();
}

// Without an editing player there is no edited video to ask about; the answer stays as it was.
TEST_F(ViewStateTest, EncoderCheckWithoutAnEditingPlayer)
{
    FrameAccuracyCheckResult result;
    // Set beforehand so that a failing check which cleared the field would be noticed.
    result.possible = true;
    EXPECT_EQ(m_view->CheckEditingFormatEncoder(result), E_FAIL);
    EXPECT_TRUE(result.possible);
}

// On the Player tab the commands drive the preview: Play runs it and follows it, Pause holds it,
// Stop takes it back to the start.
TEST_F(ViewStateTest, PreviewPlayPauseStop)
{
    ViewStateDriver access(*m_view);
    const std::int32_t id = access.addItem(TestEnv::fixture(q("mp4_h264_aac.mp4")));
    platform::ui::ModalScript script;
    m_view->CreatePreviewPlayer({m_view->FindMediaFileById(id)});
    CMpegPlayerAdv *player = m_view->GetPreviewMpegPlayer();
    ASSERT_NE(player, nullptr);
    // This is the command that starts the editing playback elsewhere. With a preview player in
    // place it goes to the preview, and the editing playback stays idle.
    m_view->SendMessage(WM_COMMAND, 32794);
    EXPECT_TRUE(m_view->panels().preview.IsPlaying());
    EXPECT_FALSE(m_view->IsEditingPlaybackRunning());
    // This is the real player, whose change of state may finish later than the command, so the
    // query is given time to wait for it.
    EXPECT_EQ(player->GetState(kSettle), DSUtils::CDSPlayer::kStateRunning);
    EXPECT_TRUE(access.button(shell::kCtlPlay)->isHidden());
    m_view->SendMessage(WM_COMMAND, 32795);
    EXPECT_FALSE(m_view->panels().preview.IsPlaying());
    EXPECT_EQ(player->GetState(kSettle), DSUtils::CDSPlayer::kStatePaused);
    EXPECT_FALSE(access.button(shell::kCtlPlay)->isHidden());
    (void)player->SetPosition(10'000'000, 0);
    // The field and the player are both moved to one second first, so that the return to the start
    // on Stop is a visible change.
    access.positionField()->SetTime(10'000'000, true);
    m_view->SendMessage(WM_COMMAND, 32793);
    EXPECT_EQ(access.positionField()->GetTime(), 0);
    // Allows a tenth of a second instead of requiring exactly 0 from the player, while the field
    // itself must read 0.
    EXPECT_LT(player->GetCurrentPosition(), 1'000'000);
    m_view->DestroyPreviewPlayer();
}

// The renderer the option names; 0 and 4 leave the choice to the player.
TEST_F(ViewStateTest, RendererChoice)
{
    const struct
    {
        int option;
        // A default CLSID means that no particular renderer is named.
        CLSID expected;
    } rows[] = {{0, CLSID()},
                {1, player::CLSID_VideoMixingRenderer},
                {2, player::CLSID_VideoMixingRenderer9},
                {3, player::CLSID_EnhancedVideoRenderer},
                {4, CLSID()}};
    for (const auto &row : rows) {
        // The class id is asked for right after the option changes, with no source loaded and no
        // player made, so the choice has to follow the option's current value.
        ViewStateDriver(*m_view).setRenderer(row.option);
        EXPECT_EQ(m_view->GetVideoRendererClsid(), row.expected) << row.option;
    }
}

} // namespace
