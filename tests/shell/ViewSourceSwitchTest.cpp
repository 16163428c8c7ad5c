/*
 * Drives a placed view through stream changes, clip removal, camera pairing, job building,
 * screenshots and the tool commands, then checks what the user or the saved project would show.
 * The fixture opens media as an editing tab, and the driver reaches the panels behind the view.
 * After a command, tests read the temporary project file back rather than trust the view's own
 * state. Modal boxes are scripted: answers are queued before the command that asks, and the
 * recorded requests are checked afterwards. A player pointer or generation number taken before a
 * rebuild serves for comparison and must be fetched again afterwards.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"
#include "shell/panels/CamerasPanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/panels/PreviewPanel.h"

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/StreamSelectionPanel.h"
#include "shell/ViewSourceSwitch.h"

#include "common/FakeEngine.h"
#include "common/NullBatchManager.h"
#include "common/TestEnv.h"
#include "common/Text.h"
#include "common/Wait.h"
#include "common/WindowLookup.h"
#include "RealViewSupport.h"
#include "SliderViewSupport.h"
#include "components/slider/SliderWidget.h"
#include "components/thumbnails/ThumbNailModule.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinMapTab.h"
#include "controls/CSkinProjectTab.h"
#include "controls/ControlIds.h"
#include "core/AppLogFolder.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "core/TimeCodeText.h"
#include "dialogs/CDialogCalc.h"
#include "dialogs/CDialogStreamSelection.h"
#include "editing/EditingRun.h"
#include "editing/JobBuilder.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/DialogIds.h"
#include "media/CMediaTypeChecker.h"
#include "timeline/CTimelinesXml.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Shell.h"
#include "timelineedit/CUndoRedoManager.h"
#include "shell/EditingTabs.h"
#include "shell/panels/ToolsPanel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Rebuilding the edited source in place, the two cameras and the tool commands, over the real
// probe, players, timeline control, engine and thumbnail library.

class ViewSourceSwitchDriver
{
public:
    // Keeps a reference and no state of its own, so tests can build a temporary driver for a
    // single call; a named one must not outlive the view.
    explicit ViewSourceSwitchDriver(CSheartailAppView &view) : v(view) {}
    // An item of the media-file list, probed at once (no tile); its id, -1 when not a media file.
    std::int32_t addItem(const QString &path) { return realview::addProbedItem(v, path); }
    int addItemsToNewTab(const std::vector<std::int32_t> &ids) { return v.panels().tabs.addItemsToNewTab(ids); }
    std::vector<std::int32_t> tabItems() const
    {
        // The lookup gives null for a tab it does not know, which becomes an empty list here. The
        // ids are copied out, so a result stays usable after a command changes the tab.
        const std::vector<std::int32_t> *ids = v.panels().tabs.tabs().FindItemIds(v.panels().tabs.tabs().ActiveTabId());
        return ids ? *ids : std::vector<std::int32_t>{};
    }
    // Handed out by reference: a test that needs the path across a source change copies it into
    // its own QString first.
    const QString &projectPath() const { return v.panels().tabs.tempProjectPath(); }
    void linkSecondCameraFileTo(std::int32_t id) { v.panels().cameras.linkSecondCameraFileTo(id); }
    std::size_t itemCount() const { return v.panels().mediaLibrary.Items().size(); }
    void bindControls() { v.DoDataExchange(); }
    void ensurePlayerTab() { v.panels().tabs.ensurePlayerTab(); }
    // The camera switch with its front and rear tabs, as the first update makes it.
    static void makeCameraSwitch()
    {
        // The assertion needs a void function and leaves this helper alone, not the calling test.
        // The switch has to be created before its two tabs are added, and a test calls this before
        // the command that shows or turns the switch.
        controls::CSkinMapTab *made = realview::UnplacedCameraSwitch();
        ASSERT_NE(made, nullptr);
        made->Create(QRect(0, 0, 10, 10), controls::kCtlCameraSwitch);
        made->AddTab(457, QString(), -1, -1);
        made->AddTab(458, QString(), -1, -1);
    }
    static bool cameraSwitchShown()
    {
        // A switch that was never made counts as not shown, so the caller needs no null check.
        const controls::CSkinMapTab *shown = realview::UnplacedCameraSwitch();
        return shown && shown->isVisible();
    }
    QString playerTabText() const
    {
        // Without the tab control the text is empty, so a comparison with a file name fails as an
        // ordinary expectation instead of crashing the test.
        const controls::CSkinProjectTab *tabs =
            clipwright::test::dialogControl<controls::CSkinProjectTab>(v, controls::kCtlProjectTabs);
        return tabs ? tabs->GetTabText(tabs->FindTabById(v.panels().tabs.tabs().PlayerTabId())) : QString();
    }
    void setPreviewItem(std::int32_t id) { v.panels().preview.SetItemId(id); }
    void setScreenshotOptions(const QString &folder, const QString &mask, bool showMessage)
    {
        // Written straight into the view's options, which the next screenshot or folder request
        // reads; a test can therefore change folder and mask between two shots without reopening
        // anything.
        v.options().m_ScreenshotFilePath = folder;
        v.options().m_ScreenshotsFileNameMask = mask;
        v.options().m_ShowMessageAfterSavingScreenshot = showMessage ? 1 : 0;
    }
    void setOutputFile(const QString &path) { v.panels().save.SetOutputFileNameText(path); }
    dialogs::CDialogCalc *calculator() const { return v.calculator(); }
    editing::EditingRun &run() { return v.Run(); }

private:
    CSheartailAppView &v;
};

namespace {

using clipwright::test::TestEnv;

using clipwright::test::q;

// Replaces two decisions of the view. Time format switches are recorded rather than carried out,
// and the answer to whether the editing player has stopped can be forced to no, which a real
// player would give too rarely to test.
class SwitchView final : public SliderView
{
public:
    using SliderView::SliderView;
    std::vector<int> timeModes;
    bool playerNeverStops = false;

    bool IsEditingPlayerStopped(CMpegPlayerAdv &player) override
    {
        // With the flag set, the real check is skipped and the answer is no each time, so the wait
        // for the player has to run out. With the flag clear, the view's own answer passes
        // through.
        return !playerNeverStops && CSheartailAppView::IsEditingPlayerStopped(player);
    }

protected:
    // The base is not called, so a mode leaves no trace but its entry here; the last entry is the
    // format the view ended on.
    void SwitchTimeFormat(int mode) override { timeModes.push_back(mode); }
};

// The first track of the project the view edits.
struct TrackStreams
{
    // The -9 is a value no test expects: the project holds 0 for no stream and 1 or more for a
    // chosen one. A project that could not be read therefore fails the comparison instead of
    // passing as one without streams.
    int video = -9, audio = -9, text = -9;
    std::vector<std::int32_t> extraVideo;
    int clips = 0;
};
// Reads the saved project anew at each call, so the result shows what was written to disk and not
// what the view holds in memory.
TrackStreams readTrack(const QString &path)
{
    TrackStreams out;
    CTimelinesXml reader;
    KVN_TimeLine timeline;
    // The order matters: groups[0] may be touched after the file was read and groups found not
    // empty. A failure at any of these steps returns the defaults, with no clips.
    if (reader.LoadFile(path) != S_OK || FAILED(reader.ReadTimeline(timeline)) || timeline.groups.empty() ||
        timeline.groups[0].tracks.empty())
        return out;
    const KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    // Filled by position, so this list must keep the order of the fields in TrackStreams; two
    // swapped stream numbers would still compile.
    out = {track.video, track.audio, track.text, track.extraVideo, track.clipCount()};
    return out;
}

// Gives the timeline times in the control's own order, so comparing two results also compares the
// order. A marker that cannot be read is left out, which makes the list shorter than the control's
// count.
std::vector<std::int64_t> markerTimes(const slider::SliderWidget &control)
{
    std::vector<std::int64_t> times;
    for (std::int32_t i = 0; i < control.GetMarkerCount(); ++i) {
        SliderMarkerInfo info;
        if (SUCCEEDED(control.GetMarker(i, info)))
            times.push_back(info.timelineTime);
    }
    return times;
}

// Gives each test its own frame, view and temporary folder, while the suite setup is shared. The
// view is built on the frame, so the frame is prepared first, and the components are loaded once
// the view has its place.
class ViewSourceSwitchTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { realview::Suite::SetUp(q("switch")); }
    static void TearDownTestSuite() { realview::Suite::TearDown(); }

    void SetUp() override
    {
        // A fatal failure inside a helper returns from that helper alone; this wrapper makes it
        // end SetUp too, before the view is placed on a frame that is not ready.
        ASSERT_NO_FATAL_FAILURE(realview::PrepareFrame(m_frame));
        m_view = std::make_unique<SwitchView>(m_app);
        ASSERT_NO_FATAL_FAILURE(realview::PlaceView(*m_view, m_frame));
        ASSERT_EQ(m_view->LoadComps(), S_OK);
        m_dir = TestEnv::makeTempDir(q("switch-case"));
    }
    void TearDown() override
    {
        // The desktop goes first because its callback may refer to locals of the test body, which
        // are gone by now; nothing done while closing the source may reach it. The source is then
        // closed while the view still exists.
        m_shell.reset();
        m_view->CloseCurrentSource();
        m_view.reset();
    }

    // Opens the fixtures as one editing tab; the tab's id.
    int openTab(std::initializer_list<QString> paths)
    {
        // Items keep the order of the paths, which becomes the order of the clips. Failures are
        // reported with EXPECT because ASSERT cannot be used in a function that returns a value,
        // so a file that is not accepted is named and the test goes on.
        ViewSourceSwitchDriver access(*m_view);
        std::vector<std::int32_t> ids;
        for (const QString &path : paths) {
            ids.push_back(access.addItem(path));
            EXPECT_GE(ids.back(), 0) << path.toStdString();
        }
        const int tab = access.addItemsToNewTab(ids);
        EXPECT_TRUE(m_view->IsSourceLoaded());
        return tab;
    }

    // Declared before the view, and so destroyed after it: the view is given both the application
    // and the frame.
    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    std::unique_ptr<SwitchView> m_view;
    QString m_dir;
    std::optional<platform::ScopedService<platform::ui::DesktopShell>> m_shell; // a test's desktop
};

// ---- stream changes ----

TEST_F(ViewSourceSwitchTest, VideoChangeKeepsMarkersZoomAndPositionButTheEndMarker)
{
    platform::ui::ModalScript script;
    openTab({TestEnv::fixture(q("mp4_h264_aac.mp4"))});
    slider::SliderWidget &control = m_view->control;
    const std::int64_t length = m_view->GetSourceLength();
    ASSERT_GT(length, 0);
    ASSERT_GE(control.AddMarkerAt(5'000'000), 0);
    ASSERT_GE(control.AddMarkerAt(10'000'000), 0);
    control.Zoom(true);
    const double zoom = control.GetZoom();
    control.SetPosition(8'000'000);
    // Taken before the end marker is added, so this list is already the expected result: the
    // markers at 5,000,000 and 10,000,000 without the one at the length.
    const std::vector<std::int64_t> before = markerTimes(control);
    KVN_TimeLineView withEnd;
    ASSERT_TRUE(SUCCEEDED(control.GetMarkerList(withEnd)));
    KVN_TimeLineMarker end;
    // The marker lies exactly at the source length, the one place where the rebuild is expected to
    // drop it. It goes in through the whole list, which also puts the two earlier markers back.
    end.time = length;
    withEnd.markers.push_back(end);
    ASSERT_TRUE(SUCCEEDED(control.SetMarkerList(withEnd)));
    const std::uint32_t generation = m_view->panels().sourceLoader.GetEditingPlayerGeneration();

    // The first argument picks the kind, 0 for video and 1 for audio. The last is the stream
    // counted from zero, and the project stores it one higher: 0 here gives video 1, 1 for audio
    // gives 2 in a later test, and -1 gives 0, no stream.
    m_view->ChangeEditingStream(0, 0, 0);

    EXPECT_NE(m_view->panels().sourceLoader.GetEditingPlayerGeneration(), generation)
        << "a new editing player plays the rewritten project";
    EXPECT_EQ(markerTimes(control), before) << "the marker at the end is the only one dropped";
    EXPECT_DOUBLE_EQ(control.GetZoom(), zoom);
    EXPECT_EQ(control.GetPosition(), 8'000'000);
    const TrackStreams track = readTrack(ViewSourceSwitchDriver(*m_view).projectPath());
    EXPECT_EQ(track.video, 1);
    EXPECT_EQ(track.audio, 1);
    EXPECT_TRUE(m_view->IsSourceLoaded());
}

TEST_F(ViewSourceSwitchTest, NoVideoHidesTheVideoWindowAndGreysTheScreenshot)
{
    platform::ui::ModalScript script;
    ViewSourceSwitchDriver(*m_view).bindControls();
    openTab({TestEnv::fixture(q("mp4_h264_aac.mp4"))});
    ASSERT_NE(m_view->GetDlgItem(shell::kCtlScreenshot), nullptr);
    // Enabled by hand first, so that finding it disabled afterwards is the work of the stream
    // change and not a state left from opening.
    m_view->GetDlgItem(shell::kCtlScreenshot)->setEnabled(true);
    // Opening the file may have switched the format already; clearing the record leaves the modes
    // set by the change.
    m_view->timeModes.clear();

    m_view->ChangeEditingStream(0, 0, -1);

    // isHidden is asked rather than isVisible: in Qt a child of a window that is not on screen is
    // never visible, while isHidden tells that the widget itself was hidden.
    EXPECT_TRUE(m_view->GetCameraVideoWindow(0)->isHidden());
    EXPECT_FALSE(m_view->GetDlgItem(shell::kCtlScreenshot)->isEnabled());
    ASSERT_FALSE(m_view->timeModes.empty());
    EXPECT_EQ(m_view->timeModes.back(), 0) << "time only";
    EXPECT_EQ(readTrack(ViewSourceSwitchDriver(*m_view).projectPath()).video, 0);
}

TEST_F(ViewSourceSwitchTest, AudioChangeWhilePlayingResumesAtTheSamePosition)
{
    platform::ui::ModalScript script;
    openTab({TestEnv::fixture(q("mpeg2_ts_2audio.ts"))});
    CMpegPlayerAdv *player = m_view->GetEditingPlayerAdv();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(SUCCEEDED(player->SetPosition(5'000'000, 0)));
    ASSERT_TRUE(SUCCEEDED(player->Run()));
    // Run returns before the graph is really playing, so the state is awaited while messages are
    // handled. Without this the change could start on a player that is not yet running, and there
    // would be nothing to resume.
    ASSERT_TRUE(platform::ui::WaitPumping(
        [player] { return player->GetState(0) == DSUtils::CDSPlayer::kStateRunning; }, 5000));
    // The position is read first and the clock started right after it, so the time measured below
    // covers what is played from this point on, apart from the gap between the two lines.
    const std::int64_t before = player->GetCurrentPosition();
    QElapsedTimer playing;
    playing.start();

    m_view->ChangeEditingStream(1, 0, 1);

    // The change builds a new player, so the pointer taken at the start must not be used from here
    // on.
    CMpegPlayerAdv *now = m_view->GetEditingPlayerAdv();
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->GetState(5000), DSUtils::CDSPlayer::kStateRunning);
    // Playback goes on while the change runs, at most in real time: the new player resumes where the
    // old one was, give or take half a second, plus what was played since.
    const std::int64_t after = now->GetCurrentPosition();
    // Converts milliseconds to the player's 100 ns units. If before is 6,000,000 and 800 ms went
    // by, played is 8,000,000 and the new position may lie between 1,000,000 and 19,000,000. The
    // clock is read after the position, so it cannot fall short of what was played in between.
    const std::int64_t played = playing.elapsed() * 10'000;
    EXPECT_GE(after, before - 5'000'000);
    EXPECT_LE(after, before + played + 5'000'000) << "played for " << playing.elapsed() << " ms";
    EXPECT_EQ(readTrack(ViewSourceSwitchDriver(*m_view).projectPath()).audio, 2);
    (void)now->Pause();
}

TEST_F(ViewSourceSwitchTest, APlayerThatDoesNotStopAbandonsTheChange)
{
    platform::ui::ModalScript script;
    openTab({TestEnv::fixture(q("mpeg2_ts_2audio.ts"))});
    const QString project = ViewSourceSwitchDriver(*m_view).projectPath();
    ASSERT_EQ(readTrack(project).audio, 1);
    ASSERT_TRUE(SUCCEEDED(m_view->GetEditingPlayerAdv()->SetPosition(5'000'000, 0)));
    const std::uint32_t generation = m_view->panels().sourceLoader.GetEditingPlayerGeneration();
    m_view->playerNeverStops = true;
    // The player will never report a stop here, so the wait is sure to run out; a short one keeps
    // the test quick.
    m_view->panels().sourceLoader.SetStreamChangeStopWait(50);

    m_view->ChangeEditingStream(1, 0, 1);

    EXPECT_EQ(readTrack(project).audio, 1) << "the old streams stay";
    CMpegPlayerAdv *now = m_view->GetEditingPlayerAdv();
    ASSERT_NE(now, nullptr);
    // Giving up still replaces the player: the generation moves on although the project keeps
    // audio 1. A caller must not take a changed generation as proof that the stream was changed.
    EXPECT_NE(m_view->panels().sourceLoader.GetEditingPlayerGeneration(), generation)
        << "the old streams are reloaded into a new player";
    EXPECT_TRUE(now->IsInitialized());
    // The reload has to put the cursor back where it was, at half a second, give or take a tenth
    // of a second.
    EXPECT_NEAR(static_cast<double>(now->GetCurrentPosition()), 5'000'000.0, 1'000'000.0);
    // The mark that a change is running must be cleared on the failing path as well; left set, it
    // would make the view refuse later commands, as the next test shows.
    EXPECT_FALSE(m_view->IsSourceChangeRunning());
    EXPECT_TRUE(m_view->IsSourceLoaded());
}

TEST_F(ViewSourceSwitchTest, CommandsThatChangeTheSourceAreRefusedWhileAChangeRuns)
{
    platform::ui::ModalScript script;
    const int tab = openTab({TestEnv::fixture(q("mp4_h264_aac.mp4"))});
    const QString project = ViewSourceSwitchDriver(*m_view).projectPath();
    // The whole project is kept as bytes, so that even a rewrite with the same streams and clips
    // but other text would be noticed.
    const QByteArray text = [&] {
        QFile file(project);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const std::uint32_t generation = m_view->panels().sourceLoader.GetEditingPlayerGeneration();
    {
        // The mark lasts as long as this object, hence the name and the block around it: an
        // unnamed result would be destroyed at the end of its own statement and the commands below
        // would run for real.
        const SourceChangeScope changing = m_view->panels().sourceLoader.MarkSourceChanging();

        // LoadMediaFile and OnFileClose tell of the refusal by their result, 0 and false. The four
        // calls between them are judged by what stays the same after the block: the active tab,
        // the player generation and the project's bytes.
        EXPECT_EQ(m_view->LoadMediaFile(TestEnv::fixture(q("avi_mpeg4_mp3.avi")), QString()), 0);
        m_view->SwitchEditingTab(m_view->panels().tabs.tabs().PlayerTabId());
        m_view->ChangeEditingStream(1, 0, -1);
        m_view->SwitchSourceFile(project, 0, true);
        m_view->RemoveFilesFromTimeline(true, true);
        EXPECT_FALSE(m_view->OnFileClose());
    }
    EXPECT_EQ(m_view->panels().tabs.tabs().ActiveTabId(), tab);
    EXPECT_EQ(m_view->panels().sourceLoader.GetEditingPlayerGeneration(), generation) << "the player is kept";
    EXPECT_TRUE(m_view->IsSourceLoaded());
    QFile file(project);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
}

// ---- removing files ----

TEST_F(ViewSourceSwitchTest, RemovingTheCurrentFileTakesTheClipUnderTheCursorAndUndoBringsItBack)
{
    platform::ui::ModalScript script;
    // A copy under another name gives the second clip a path and an item of its own, so the test
    // can tell which of the two was removed.
    const QString second = m_dir + q("/second.mp4");
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(q("mp4_h264_aac.mp4")), second));
    openTab({TestEnv::fixture(q("mp4_h264_aac.mp4")), second});
    ViewSourceSwitchDriver access(*m_view);
    ASSERT_EQ(readTrack(access.projectPath()).clips, 2);
    const std::vector<std::int32_t> items = access.tabItems();
    ASSERT_EQ(items.size(), 2u);

    // Past the end: nothing is taken.
    m_view->control.SetPosition(m_view->control.GetLength() + 1);
    // The cursor is one unit past the end, where no clip lies, so removing the current file must
    // change nothing, not even take the last clip.
    m_view->RemoveFilesFromTimeline(false, false);
    EXPECT_EQ(readTrack(access.projectPath()).clips, 2);

    // On the boundary between the clips: the second one goes.
    CUndoRedoManager *undo = m_view->panels().tabs.tabs().FindUndoManager(m_view->panels().tabs.tabs().ActiveTabId());
    ASSERT_NE(undo, nullptr);
    // Counted after the call that removed nothing, so the single step expected below belongs to
    // the real removal.
    const int steps = undo->GetCount();
    // The start of clip 1 is also the end of clip 0. A clip owns its start and not its end, so the
    // second one is removed and the first item stays in the tab.
    m_view->control.SetPosition(m_view->control.GetClipStartTime(1));
    m_view->RemoveFilesFromTimeline(false, true);
    EXPECT_EQ(readTrack(access.projectPath()).clips, 1);
    EXPECT_EQ(access.tabItems(), std::vector<std::int32_t>{items.front()});
    EXPECT_EQ(undo->GetCount(), steps + 1);
    EXPECT_TRUE(m_view->IsSourceLoaded());

    // One undo has to bring back both clips and leave a source loaded, which means the project
    // file is written again and reopened, not just the list of steps moved; redo goes the same way
    // back to one clip.
    m_view->OnEditUndo();
    EXPECT_EQ(readTrack(access.projectPath()).clips, 2) << "the snapshot rebuilds the timeline";
    EXPECT_TRUE(m_view->IsSourceLoaded());
    m_view->OnEditRedo();
    EXPECT_EQ(readTrack(access.projectPath()).clips, 1);
}

// ---- two cameras ----

TEST_F(ViewSourceSwitchTest, LinkingASecondCameraFileMakesOrReplacesThePartner)
{
    platform::ui::ModalScript script;
    ViewSourceSwitchDriver access(*m_view);
    const QString front = TestEnv::fixture(q("rec_CAM1_0001.mp4"));
    const QString rear = m_dir + q("/rec_CAM2_0001.mp4");
    const QString other = m_dir + q("/rec_CAM2_0002.mp4");
    // Both copies have the same content, so nothing but the path can show which file the partner
    // holds after the second link.
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(q("rec_CAM2_0001.mp4")), rear));
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(q("rec_CAM2_0001.mp4")), other));
    const std::int32_t id = access.addItem(front);
    ASSERT_GE(id, 0);
    EXPECT_FALSE(m_view->HasTwoCameraItem());

    script.answerFileDialog({rear});
    access.linkSecondCameraFileTo(id);
    const MediaLibraryItemInfo *item = m_view->FindMediaFileById(id);
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->m_partner, nullptr);
    // The link goes both ways: each item points to the other, so whoever replaces or removes one
    // side has to keep the other in step.
    EXPECT_EQ(item->m_partner->m_partner, item);
    EXPECT_EQ(item->m_partner->m_path, rear);
    EXPECT_EQ(item->m_partner->m_flag, 0) << "the partner is not the active camera";
    EXPECT_EQ(item->m_partner->m_probe.GetFileType(), 12);
    EXPECT_EQ(access.itemCount(), 2u);
    EXPECT_TRUE(m_view->HasTwoCameraItem());
    ASSERT_FALSE(script.asked().empty());
    EXPECT_TRUE(script.asked().front().filters.join(u'|').contains(q("*.mp4")));

    // A second link replaces the partner's file and adds nothing.
    MediaLibraryItemInfo *partner = item->m_partner;
    script.answerFileDialog({other});
    access.linkSecondCameraFileTo(id);
    EXPECT_EQ(item->m_partner, partner);
    EXPECT_EQ(partner->m_path, other);
    EXPECT_EQ(access.itemCount(), 2u);

    // Cancel changes nothing.
    script.answerFileDialogCancel();
    access.linkSecondCameraFileTo(id);
    EXPECT_EQ(partner->m_path, other);

    // A file an editing tab uses is not linked: the box says why and no file is asked for.
    const std::int32_t edited = access.addItem(TestEnv::fixture(q("rec_CAM1_0001.mp4")));
    access.addItemsToNewTab({edited});
    const std::size_t asked = script.asked().size();
    // The same recording was added again because the first item already has a partner and could
    // not show that none was linked. One request more than before, and that one the box, proves
    // that no file dialog was opened.
    script.answerDialog(dialogs::kOkBoxTemplate, IDOK);
    access.linkSecondCameraFileTo(edited);
    ASSERT_EQ(script.asked().size(), asked + 1);
    EXPECT_EQ(script.asked().back().dialogId, dialogs::kOkBoxTemplate);
    EXPECT_EQ(m_view->FindMediaFileById(edited)->m_partner, nullptr);
}

TEST_F(ViewSourceSwitchTest, SwitchingToTheRearCameraPreviewsThePartnerAndMarksActiveFiles)
{
    platform::ui::ModalScript script;
    ViewSourceSwitchDriver access(*m_view);
    access.bindControls();
    access.ensurePlayerTab();
    access.makeCameraSwitch();
    const std::int32_t front = access.addItem(TestEnv::fixture(q("rec_CAM1_0001.mp4")));
    const std::int32_t rear = access.addItem(TestEnv::fixture(q("rec_CAM2_0001.mp4")));
    // An item without a partner, to check that turning to the rear camera takes the active mark
    // from the paired front file and not from everything that is not a rear file.
    const std::int32_t lone = access.addItem(TestEnv::fixture(q("mp4_h264_aac.mp4")));
    m_view->panels().mediaLibrary.PairCameras(front, rear);
    const MediaLibraryItemInfo *a = m_view->FindMediaFileById(front);
    const MediaLibraryItemInfo *b = m_view->FindMediaFileById(rear);
    access.setPreviewItem(front);

    m_view->SwitchCamera(1);
    EXPECT_EQ(m_view->panels().preview.ItemId(), rear);
    // Compared without regard to case, so the test does not depend on how the tab writes the file
    // name.
    EXPECT_EQ(access.playerTabText().compare(q("rec_CAM2_0001.mp4"), Qt::CaseInsensitive), 0)
        << "the Player tab is named after the partner";
    EXPECT_EQ(m_view->GetCameraTabIndex(), 1);
    EXPECT_EQ(a->m_flag, 0);
    EXPECT_EQ(b->m_flag, 1);
    EXPECT_EQ(m_view->FindMediaFileById(lone)->m_flag, 1) << "a file without partner stays active";
    // The mark for a running switch has to be gone once the call returns; the switch back to
    // camera 0 below follows at once.
    EXPECT_FALSE(m_view->GetSourceSwitchState().cameraSwitchInProgress);

    m_view->SwitchCamera(0);
    EXPECT_EQ(m_view->panels().preview.ItemId(), front);
    EXPECT_EQ(a->m_flag, 1);
    EXPECT_EQ(b->m_flag, 0);
}

TEST_F(ViewSourceSwitchTest, TheCameraSwitchShowsForAnEditedProjectOfTwoGroups)
{
    platform::ui::ModalScript script;
    ViewSourceSwitchDriver access(*m_view);
    access.bindControls();
    access.makeCameraSwitch();
    openTab({TestEnv::fixture(q("rec_CAM1_0001.mp4"))});
    const QString project = access.projectPath();
    // Rewrites the project in place with at least the given number of groups, by repeating the
    // first one. It adds and never takes away: called with 1 on a project of two groups it would
    // leave both. Its assertions end the lambda, not the test.
    const auto writeGroups = [&](int groups) {
        CTimelinesXml reader;
        KVN_TimeLines root;
        root.SetCount(1);
        ASSERT_EQ(reader.LoadFile(project), S_OK);
        ASSERT_TRUE(SUCCEEDED(reader.ReadTimeline(root.timelines[0])));
        KVN_TimeLine &timeline = root.timelines[0];
        while (timeline.groupCount() < groups)
            timeline.AddGroup(timeline.groups[0]);
        CTimelinesXml writer;
        ASSERT_TRUE(SUCCEEDED(writer.Save(project, root, nullptr, true)));
    };
    // The switch follows the project on disk at the moment of this call, so it has to be called
    // again after the file is rewritten; writing the groups alone changes nothing on screen.
    m_view->UpdateCameraSwitchButtons();
    EXPECT_FALSE(access.cameraSwitchShown()) << "one group: one camera";
    writeGroups(2);
    m_view->UpdateCameraSwitchButtons();
    EXPECT_TRUE(access.cameraSwitchShown());
    m_view->CloseCurrentSource();
    EXPECT_FALSE(access.cameraSwitchShown()) << "nothing plays";
}

// The tasks of a job file in order, as the engine reads them.
std::vector<KVN_TimeLine> jobTasks(const QString &file)
{
    // A file that cannot be loaded gives an empty list, and a node that cannot be parsed is
    // skipped. Callers therefore check the number of tasks before they look into them.
    std::vector<KVN_TimeLine> tasks;
    CTimelinesXml reader;
    if (reader.LoadFile(file) != S_OK)
        return tasks;
    for (int i = 0; i < reader.CountTimelineNodes(q("timeline")); ++i) {
        platform::xml::Node node;
        KVN_TimeLine task;
        if (reader.GetTimelineNode(q("timeline"), i, node) == S_OK && reader.ParseTimeline(node, task) == S_OK)
            tasks.push_back(std::move(task));
    }
    return tasks;
}

// A batch manager that takes every task it is offered and lists them.
class TakingBatch final : public clipwright::test::NullBatchManager
{
public:
    int AddTask(std::unique_ptr<KVN_TimeLine> &task) override
    {
        // Moving leaves the caller's pointer empty: the batch owns the task from here on, so it
        // can still be examined after the save has finished.
        taken.push_back(std::move(task));
        return 1;
    }
    int GetTaskCount() override { return static_cast<int>(taken.size()); }
    bool GetTask(int index, KVN_TimeLine &task) override
    {
        // An index outside the list returns false and leaves the caller's task as it was.
        if (index < 0 || index >= GetTaskCount())
            return false;
        task.Assign(*taken[static_cast<std::size_t>(index)]);
        return true;
    }
    std::vector<std::unique_ptr<KVN_TimeLine>> taken;
};

// A two-camera project's fragments saved, in a run and to the batch list: each camera's task keeps
// the video when the cameras' stream choice names that camera, both keep the first camera's sound
// when it is chosen, and no further stream of the single-file choice comes along.
TEST_F(ViewSourceSwitchTest, EachCamerasTaskTakesTheCamerasStreamChoice)
{
    platform::ui::ModalScript script;
    ViewSourceSwitchDriver access(*m_view);
    access.bindControls();
    const QString front = m_dir + q("/trip_CAM1_0001.mp4");
    const QString rear = m_dir + q("/trip_CAM2_0001.mp4");
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(q("mp4_h264_aac.mp4")), front));
    ASSERT_TRUE(QFile::copy(TestEnv::fixture(q("mp4_h264_aac_mirror.mp4")), rear));
    const std::int32_t cam1 = access.addItem(front);
    const std::int32_t cam2 = access.addItem(rear);
    m_view->panels().mediaLibrary.PairCameras(cam1, cam2);
    ASSERT_GE(access.addItemsToNewTab({cam1}), 0);
    ASSERT_TRUE(m_view->IsSourceLoaded());
    {
        // The edited project holds one group per camera.
        KVN_TimeLines project;
        // The tab was made from the first camera alone and has one group. The group is repeated
        // and its clips are pointed at the rear file, so both cameras have the same cuts and
        // differ in their source.
        project.SetCount(1);
        CTimelinesXml reader;
        ASSERT_EQ(reader.LoadFile(access.projectPath()), S_OK);
        ASSERT_TRUE(SUCCEEDED(reader.ReadTimeline(project.timelines[0])));
        KVN_TimeLine &timeline = project.timelines[0];
        ASSERT_EQ(timeline.groupCount(), 1);
        timeline.AddGroup(timeline.groups[0]);
        for (KVN_TimeLineClip &clip : timeline.groups[1].tracks.at(0).clips)
            clip.src = rear;
        ASSERT_TRUE(SUCCEEDED(CTimelinesXml().Save(access.projectPath(), project, nullptr, true)));
    }
    using clipwright::test::FakeEngine;
    const platform::ComPtr<FakeEngine> engine =
        platform::ComPtr<FakeEngine>::attach(new FakeEngine(FakeEngine::Mode::StopsWhenAsked));
    // One object serves as engine and as its configuration, so the start count and job file read
    // by the test come from the very engine the view drives.
    m_view->SetEditEngine(platform::ComPtr<IEditEngineControl>(engine.get()),
                          platform::ComPtr<platform::graph::IModuleConfig>(engine.get()));
    TakingBatch batch;
    // The view gets a plain pointer to a local, so it has to be taken back at the end of the test,
    // before batch is destroyed.
    m_view->SetBatchManager(&batch);
    shell::SavePanel &save = m_view->panels().save;
    save.SetOutputStreamMode(0);

    using Ints = std::vector<std::int32_t>;
    // video and audio list the entries to tick, counted from zero within their kind; first and
    // second are the stream numbers expected in each camera's task. With video {1} and audio {0},
    // the first task gets video 0 and audio 1, the second video 1 and audio 1: the sound goes to
    // both.
    const struct
    {
        const char *choice;
        Ints video, audio;
        std::array<std::int32_t, 2> first, second; // video and audio of each camera's task
    } rows[] = {
        {"the first camera's video and the sound", {0}, {0}, {1, 1}, {0, 1}},
        {"the second camera's video and the sound", {1}, {0}, {0, 1}, {1, 1}},
        {"both cameras' video and the sound", {0, 1}, {0}, {1, 1}, {1, 1}},
        {"both cameras' video without sound", {0, 1}, {}, {1, 0}, {1, 0}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.choice);
        const auto check = [&](const std::vector<const KVN_TimeLine *> &tasks, const char *road) {
            SCOPED_TRACE(road);
            ASSERT_FALSE(tasks.empty());
            for (std::size_t i = 0; i < tasks.size(); ++i) {
                const KVN_TimeLineTrack &track = tasks[i]->groups.at(0).tracks.at(0);
                // Tasks come in pairs, the front camera at even places and the rear one at odd
                // places, so the order of the tasks is part of what is checked.
                const bool firstCamera = i % 2 == 0;
                ASSERT_FALSE(track.clips.empty());
                EXPECT_EQ(track.clips[0].src, firstCamera ? front : rear) << "task " << i;
                // The extra parentheses keep the comma inside the braces from splitting the
                // macro's arguments.
                EXPECT_EQ((std::array{track.video, track.audio}), firstCamera ? row.first : row.second) << "task " << i;
                EXPECT_EQ(track.text, 0);
                EXPECT_TRUE(track.extraVideo.empty() && track.extraAudio.empty() && track.extraText.empty())
                    << "task " << i;
            }
        };

        // The streams are ticked in the stream selection while the save dialog is open.
        const auto nameAndStreams = [&](const char *name) {
            // name is captured by value because this inner function runs later, when the outer one
            // has returned and its parameter is gone. The rest is captured by reference, which
            // holds as the dialog is opened within the same turn of the loop.
            return [&, name](platform::ui::FileDialog &dialog) {
                dialog.SetFileNameText(m_dir + q(name));
                CDialogStreamSelection *streams = m_view->panels().streams.GetDialog();
                if (!streams)
                    return IDCANCEL;
                // One counter per kind turns a place in the mixed list into a number within its
                // kind. Entries of kinds 0, 0, 1 get 0, 1, 0, so with video {1} and audio {0} the
                // second and third are ticked.
                std::array<std::int32_t, 3> within{};
                const std::vector<StreamMenuItem> &entries = streams->GetEntries();
                for (std::size_t entry = 0; entry < entries.size(); ++entry) {
                    const std::int32_t kind = entries[entry].kind;
                    const Ints &chosen = kind == 0 ? row.video : kind == 1 ? row.audio : Ints{};
                    // Counted for each entry, ticked or not; counting the ticked ones alone would
                    // shift the numbers of those that follow.
                    const std::int32_t index = within.at(static_cast<std::size_t>(kind))++;
                    const bool tick = std::find(chosen.begin(), chosen.end(), index) != chosen.end();
                    // Entries that are not chosen are unticked explicitly, so ticks from the
                    // previous row or a default choice cannot leak into this one. Those of kind 2
                    // are chosen in no row.
                    streams->SetEditCheck(static_cast<int>(entry), tick ? 1 : 0, true);
                }
                return IDOK;
            };
        };

        // Save All Fragments: the run's job holds a task per camera.
        script.answerFileDialog(nameAndStreams("/part_CAM1.mp4"));
        script.answerDialog(dialogs::kOkBoxTemplate, IDOK);
        const int starts = engine->starts;
        m_view->OnSaveAllFragmentsAs();
        // Checked before the job file is read: without a new start, the engine would still name
        // the job of the previous row.
        ASSERT_EQ(engine->starts, starts + 1) << "the fragments' run started";
        const std::vector<KVN_TimeLine> tasks = jobTasks(engine->jobFile);
        ASSERT_EQ(tasks.size(), 2u);
        std::vector<const KVN_TimeLine *> ran;
        for (const KVN_TimeLine &task : tasks)
            ran.push_back(&task);
        check(ran, "the fragments' run");
        std::atomic<bool> stopped = false;
        // The jobs are finished from another thread while this one handles messages, as with an
        // engine that reports from its own thread. There is one finishJob per task, so two here;
        // with fewer the run would still wait for an output.
        std::thread engineThread([&] {
            for (std::size_t i = 0; i < tasks.size(); ++i)
                engine->finishJob();
            stopped = true;
        });
        const bool ended =
            platform::ui::WaitPumping([&] { return stopped.load() && !m_view->Run().IsRunning(); }, 30'000);
        // Joined before the result is asserted: a failed assertion returns at once, and destroying
        // a thread that was not joined ends the whole process.
        engineThread.join();
        ASSERT_TRUE(ended) << "the run ends after its outputs";

        // Save Selected Fragment to the batch list: a task per camera.
        save.SetSaveToBatch(true);
        // Tasks of the previous row are dropped, so the count of two below belongs to this save.
        batch.taken.clear();
        script.answerFileDialog(nameAndStreams("/chosen_CAM1.mp4"));
        m_view->OnSaveSelectedFragmentAs();
        // Switched off again because the next row starts with a save that has to go through the
        // engine and not to the batch list.
        save.SetSaveToBatch(false);
        ASSERT_EQ(batch.taken.size(), 2u);
        check({batch.taken[0].get(), batch.taken[1].get()}, "a fragment to the batch list");
    }
    m_view->SetBatchManager(nullptr);
}

TEST_F(ViewSourceSwitchTest, AnXblbRecordingIsKnownByItsTwoTaggedVideoStreams)
{
    const struct
    {
        const char *name;
        bool xblb;
    } rows[] = {{"avi_xblb_2video.avi", true}, {"avi_mpeg4_mp3.avi", false}, {"rec_CAM1_0001.mp4", false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        HRESULT hr = E_FAIL;
        CMediaTypeChecker probe(TestEnv::fixture(q(row.name)), 0, &hr, g_ComponentProfile, QString(), 0,
                                kProbeStreams);
        // The graph is released before the question is put, so the answer has to come from what
        // the probe has stored and not from live filters.
        probe.ReleaseGraph();
        EXPECT_EQ(CSheartailAppView::IsXblbSource(probe), row.xblb);
    }
}

// ---- tools ----

TEST_F(ViewSourceSwitchTest, ScreenshotsAreNamedNumberedAndWrittenWhole)
{
    platform::ui::ModalScript script;
    ViewSourceSwitchDriver access(*m_view);
    access.bindControls();
    openTab({TestEnv::fixture(q("mp4_h264_aac.mp4"))});
    m_view->control.SetPosition(10'000'000);
    QWidget *browse = m_view->GetDlgItem(shell::kCtlBrowseScreenshot);
    ASSERT_NE(browse, nullptr);

    // Numbered names skip the files that exist.
    access.setScreenshotOptions(m_dir, q("[source]_[n]"), false);
    // An empty file is enough to take number 1, since the choice of a name looks at existence and
    // not at content; the shot must then be number 2.
    QFile taken(m_dir + q("/mp4_h264_aac_1.jpeg"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    m_view->OnScreenshot();
    const QString shot = m_dir + q("/mp4_h264_aac_2.jpeg");
    EXPECT_EQ(m_view->GetLastScreenshotPath(), shot);
    QImage picture(shot);
    ASSERT_FALSE(picture.isNull()) << "a whole JPEG file";
    EXPECT_EQ(picture.size(), QSize(160, 120));
    EXPECT_TRUE(browse->isEnabled());

    // The picture is the frame under the cursor: it matches the library's own picture of it.
    const ThumbNailModule module;
    const TNHandle h = module.TNCreateNewInstance();
    const QByteArray path = TestEnv::fixture(q("mp4_h264_aac.mp4")).toUtf8();
    ASSERT_TRUE(SUCCEEDED(module.TNSetFileName(h, path.constData(), 12)));
    ASSERT_TRUE(SUCCEEDED(module.TNRestoreScreenShootGraph(h)));
    // Gives the library's own picture at a time, or a null image when it has none. QImage wraps
    // the buffer without copying, so copy() has to run before the buffer is freed. The height is
    // taken without its sign because a bitmap header marks rows stored from the top by a negative
    // one.
    const auto grab = [&](std::int64_t time) {
        BITMAPINFOHEADER header{};
        std::uint8_t *bits = module.TNScreenShot(h, time, &header, nullptr);
        QImage image;
        if (bits)
            image = QImage(bits, header.biWidth, std::abs(header.biHeight), QImage::Format_RGB32).copy();
        (void)module.TNFreeImageBuffer(h, bits);
        return image;
    };
    // The mean grey difference per pixel. For 160 by 120 there are 19,200 pixels, so a summed
    // difference of 153,600 gives 8.0 and just fails the limit below. JPEG loss makes an exact
    // match impossible.
    const auto difference = [&](const QImage &other) {
        const QImage a = picture.convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                sum += std::abs(qGray(a.pixel(x, y)) - qGray(other.pixel(x, y)));
        return sum / (a.width() * a.height());
    };
    const QImage same = grab(10'000'000), far = grab(0);
    ASSERT_EQ(same.size(), picture.size());
    EXPECT_LT(difference(same), 8.0);
    // The limit alone could pass if the whole clip looked alike; the shot must also be nearer to
    // the frame at one second than to the one at the start.
    EXPECT_LT(difference(same), difference(far));
    (void)module.TNReleaseInstance(h);

    // A fixed name asks before replacing: No writes nothing and offers nothing.
    access.setScreenshotOptions(m_dir, q("fixed"), true);
    QFile fixed(m_dir + q("/fixed.jpeg"));
    ASSERT_TRUE(fixed.open(QIODevice::WriteOnly));
    fixed.write("keep");
    fixed.close();
    // Disabled by hand, so that it stays so unless a shot succeeds; the same trick serves the case
    // of the unwritable folder.
    browse->setEnabled(false);
    script.answerDialog(dialogs::kYesNoTemplate, IDNO);
    m_view->OnScreenshot();
    ASSERT_TRUE(fixed.open(QIODevice::ReadOnly));
    EXPECT_EQ(fixed.readAll(), QByteArray("keep"));
    fixed.close();
    EXPECT_FALSE(browse->isEnabled());
    EXPECT_TRUE(std::none_of(script.asked().begin(), script.asked().end(),
                             [](const platform::ui::ModalRequest &r) { return r.dialogId == 501; }));

    // Yes replaces it and the completion box follows.
    script.answerDialog(dialogs::kYesNoTemplate, IDYES);
    // Two questions follow each other, so two answers are queued: the one about replacing, then
    // the completion box with dialog number 501.
    script.answerDialog(501, IDNO);
    m_view->OnScreenshot();
    EXPECT_FALSE(QImage(m_dir + q("/fixed.jpeg")).isNull());
    EXPECT_TRUE(browse->isEnabled());
    EXPECT_TRUE(std::any_of(script.asked().begin(), script.asked().end(),
                            [](const platform::ui::ModalRequest &r) { return r.dialogId == 501; }));

    // A folder that cannot be written: no completion box, and the user is told where it failed.
    browse->setEnabled(false);
    const std::size_t asked = script.asked().size();
    access.setScreenshotOptions(m_dir + q("/missing/folder"), q("x_[n]"), true);
    m_view->OnScreenshot();
    EXPECT_FALSE(browse->isEnabled());
    // One request more than before means the error message came alone, without the completion box,
    // although the options ask for that box.
    ASSERT_EQ(script.asked().size(), asked + 1);
    EXPECT_EQ(script.asked().back().kind, platform::ui::ModalRequest::Kind::MessageBox);
    // The path is checked up to x_ so that the number filled in for [n] does not matter.
    EXPECT_TRUE(script.asked().back().text.contains(m_dir + q("/missing/folder/x_"))) << script.asked().back().text.toStdString();
}

// The player asks for the cannot-render dialog from the thread that builds its graph: the dialog
// runs on the GUI thread with the player's lines, and the asking thread waits until it is closed.
TEST_F(ViewSourceSwitchTest, TheCannotRenderDialogShowsOnTheGuiThread)
{
    platform::ui::ModalScript script;
    bool onGuiThread = false;
    QString first, second;
    // Runs in place of the user while the dialog is up, so the thread and the two lines are
    // recorded at the moment they are shown. A control that is missing or of another type gives an
    // empty text, and the comparison below fails.
    script.answerDialog(500, [&](platform::ui::Dialog &dialog) {
        onGuiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        auto *one = dynamic_cast<controls::CSkinStatic *>(dialog.GetDlgItem(1038));
        auto *two = dynamic_cast<controls::CSkinStatic *>(dialog.GetDlgItem(1039));
        first = one ? one->GetText() : QString();
        second = two ? two->GetText() : QString();
        return IDOK;
    });
    std::atomic<bool> returned{false};
    std::thread builder([&] {
        m_view->ShowCantRenderDialog(q("Can't render a video (Unknown)."), q("The necessary codecs are not found."),
                                     q("XVID"));
        returned = true;
    });
    // The GUI thread has to keep handling messages here. Joining straight away would leave both
    // threads waiting: the builder for the dialog to close, and this one for the builder.
    EXPECT_TRUE(clipwright::test::waitFor([&] { return returned.load(); }, std::chrono::seconds(60),
                                          "the asking thread back"));
    // Comes before the first assertion, as returning with an unjoined thread would end the
    // process; after it, what the dialog handler recorded can be read.
    builder.join();
    ASSERT_EQ(script.asked().size(), 1u);
    EXPECT_EQ(script.asked()[0].kind, platform::ui::ModalRequest::Kind::Dialog);
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(first, q("Can't render a video (Unknown)."));
    EXPECT_EQ(second, q("The necessary codecs are not found."));

    // Asked on the GUI thread itself, it is shown at once.
    script.answerDialog(500, IDOK);
    // No waiting this time: the call itself must run the dialog and return. Handing the request
    // over to the GUI thread and then waiting for it would block that very thread.
    m_view->ShowCantRenderDialog(q("Can't render an audio (Unknown)."), q("x."), QString());
    EXPECT_EQ(script.asked().size(), 2u);
    EXPECT_TRUE(script.unanswered().empty());
}

TEST_F(ViewSourceSwitchTest, ScreenshotFolderTokens)
{
    ViewSourceSwitchDriver access(*m_view);
    // The folder setting may hold a keyword in place of a path: this one leads to the user's
    // pictures and use_output_dir to the folder of the output file. Anything else is taken as a
    // path; in each case the result ends with a slash, so a file name can be appended directly.
    access.setScreenshotOptions(q("user_pictures_dir"), q("x"), false);
    const QString pictures = m_view->panels().tools.screenshotFolder();
    EXPECT_TRUE(pictures.endsWith(q("/Brindlecove/Clipwright/")));
    EXPECT_TRUE(QFileInfo(pictures).isDir()) << "made when missing";
    access.setOutputFile(m_dir + q("/out/cut.mp4"));
    access.setScreenshotOptions(q("use_output_dir"), q("x"), false);
    EXPECT_EQ(m_view->panels().tools.screenshotFolder(), m_dir + q("/out/"));
    access.setScreenshotOptions(m_dir + q("/shots"), q("x"), false);
    EXPECT_EQ(m_view->panels().tools.screenshotFolder(), m_dir + q("/shots/"));
}

TEST_F(ViewSourceSwitchTest, ClearLogsDeletesOnlyTheProgramsLogs)
{
    const QString folder = GetAppLogFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QStringList ours = {q("Clipwright.log"), q("KVN_EditEngine.log"), q("KVN_OCXSlider.log")};
    const QStringList others = {q("notes.txt"), q("other.log")};
    for (const QString &name : ours + others) {
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    const int logging = g_Logger.m_logging;
    // Logging is off during the call, so that no line written meanwhile creates a log file again;
    // the old value is put back because the logger is global and outlives this test.
    g_Logger.m_logging = 0;
    m_view->OnClearLogs();
    g_Logger.m_logging = logging;
    for (const QString &name : ours)
        EXPECT_FALSE(QFile::exists(folder + u'/' + name)) << name.toStdString();
    for (const QString &name : others)
        EXPECT_TRUE(QFile::exists(folder + u'/' + name)) << name.toStdString();
}

TEST_F(ViewSourceSwitchTest, ASecondInstanceGetsTheFileAsItsOnlyArgument)
{
    platform::ui::ModalScript script;
    struct Start
    {
        QString program;
        QStringList arguments;
        QString folder;
    };
    std::vector<Start> started;
    // A copy of the current desktop with one function replaced; the rest keeps working as before.
    // The new function notes the request and reports success, so no second program starts.
    platform::ui::DesktopShell shell = platform::ui::DesktopShellSlot().get();
    shell.startDetached = [&started](const QString &program, const QStringList &arguments, const QString &folder) {
        started.push_back({program, arguments, folder});
        return true;
    };
    m_shell.emplace(platform::ui::DesktopShellSlot(), shell);
    // Spaces, quotes and a semicolon in the name show that the path travels as one argument and is
    // not put together into a command line that would be split again.
    const QString output = m_dir + q("/cut \"one\"; rm -rf.mp4");
    ViewSourceSwitchDriver(*m_view).setOutputFile(output);
    // With 0 the output file is opened, and with 1 the source under edit, which is why the tab is
    // opened between the two calls. OpenInNewInstance hands over a project file instead.
    m_view->panels().tools.openFileInNewInstance(0);
    openTab({TestEnv::fixture(q("mp4_h264_aac.mp4"))});
    m_view->panels().tools.openFileInNewInstance(1);
    m_view->OpenInNewInstance();

    ASSERT_EQ(started.size(), 3u);
    for (const Start &start : started) {
        EXPECT_EQ(start.program, QCoreApplication::applicationFilePath());
        EXPECT_EQ(start.folder, QCoreApplication::applicationDirPath());
        ASSERT_EQ(start.arguments.size(), 1);
    }
    EXPECT_EQ(started[0].arguments.front(), output);
    EXPECT_EQ(started[1].arguments.front(), TestEnv::fixture(q("mp4_h264_aac.mp4")));
    EXPECT_TRUE(started[2].arguments.front().endsWith(q(".pp")));
    EXPECT_EQ(readTrack(started[2].arguments.front()).clips, 1) << "the preview project holds the edit";
}

TEST_F(ViewSourceSwitchTest, ExitProgramAsksAndEndsWithCodeOne)
{
    std::vector<int> ended;
    // The end of the process is replaced by a note of its code; otherwise the test program itself
    // would end here.
    m_view->panels().tools.SetProcessEnd([&ended](int code) { ended.push_back(code); });
    {
        // In a block of its own so that this script, with its No, is gone before the next one is
        // set up.
        platform::ui::ModalScript script;
        script.answerMessageBox(IDNO);
        m_view->OnExitProgram();
        EXPECT_TRUE(ended.empty());
    }
    platform::ui::ModalScript script;
    script.answerMessageBox(IDYES);
    // Stays in force for whatever boxes follow the question, so that stopping the job cannot block
    // on an unanswered one.
    script.answerMessageBox(IDOK).persistent();

    // A job is running: the program ends only once the engine stopped, with no partial output left.
    ViewSourceSwitchDriver access(*m_view);
    ASSERT_EQ(access.run().Attach(), S_OK);
    editing::FragmentSpec spec;
    spec.start = 3'000'000;
    // A long piece of a long source, so that the job is still being written when the exit is asked
    // for; a short one could finish first and the stop would go untested.
    spec.stop = 470'000'000;
    spec.sourcePath = TestEnv::fixture(q("mkv_h264_aac_long.mkv"));
    spec.outputName = m_dir + q("/long.mkv");
    KVN_TimeLines root;
    root.timelines.push_back(editing::MakeFragmentTask(spec));
    root.timelines[0].groups[0].tracks[0].video = 1;
    root.timelines[0].groups[0].tracks[0].audio = 1;
    const QString job = editing::WriteJobText(root, nullptr);
    ASSERT_FALSE(job.isEmpty());
    ASSERT_TRUE(access.run().StartSingleOutput(job, {}, false, QString(), QString()));

    m_view->OnExitProgram();
    // One entry with the value 1: the end is asked for once, not once for the stop and again for
    // the exit.
    EXPECT_EQ(ended, std::vector<int>{1});
    ASSERT_FALSE(script.asked().empty());
    EXPECT_TRUE(script.asked().front().text.contains(q("Are you sure?")));
    EXPECT_TRUE(access.run().IsRunFinished());
    // Hidden files are listed too, so a partial output is found even if its name starts with a
    // dot.
    const QStringList left = QDir(m_dir).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : left)
        EXPECT_FALSE(name.endsWith(q(".part"))) << name.toStdString();
    access.run().Detach();
}

} // namespace

namespace {

TEST_F(ViewSourceSwitchTest, TheCalculatorStartsFromTheMarkersAroundTheCursor)
{
    platform::ui::ModalScript script;
    openTab({TestEnv::fixture(q("mp4_h264_aac.mp4"))});
    slider::SliderWidget &control = m_view->control;
    ASSERT_GE(control.AddMarkerAt(5'000'000), 0);
    ASSERT_GE(control.AddMarkerAt(10'000'000), 0);
    control.SetPosition(7'000'000);
    // The cursor at 7,000,000 lies between the markers at 5,000,000 and 10,000,000, so a must name
    // the first and b the second. The checks that follow make sure of this before the calculator
    // is opened.
    std::int32_t a = -1, b = -1;
    control.GetCurrentMarkers(a, b);
    SliderMarkerInfo first, second;
    ASSERT_TRUE(SUCCEEDED(control.GetMarker(a, first)));
    ASSERT_TRUE(SUCCEEDED(control.GetMarker(b, second)));
    ASSERT_EQ(first.timelineTime, 5'000'000);
    ASSERT_EQ(second.timelineTime, 10'000'000);

    m_view->OnTimeCalculator();
    const UINT checked = m_frame.GetMenu()->GetMenuState(32901, MF_BYCOMMAND);
    EXPECT_NE(checked & MF_CHECKED, 0u);
    dialogs::CDialogCalc *calc = ViewSourceSwitchDriver(*m_view).calculator();
    ASSERT_NE(calc, nullptr);
    // The two fields are crossed: Second() holds the earlier marker and First() the later one.
    // Both show the time in the source and not the timeline time compared above.
    EXPECT_EQ(calc->Second().GetWindowText(), FormatTimeCode(first.sourceTime)) << "field 1020";
    EXPECT_EQ(calc->First().GetWindowText(), FormatTimeCode(second.sourceTime)) << "field 1018";
    EXPECT_FALSE(calc->GetWidget()->isHidden());

    // The same command closes the calculator again. The dialog is hidden and not destroyed, so the
    // pointer taken above can still be asked, and the check mark in the menu has to go with it.
    m_view->OnTimeCalculator();
    EXPECT_EQ(m_frame.GetMenu()->GetMenuState(32901, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_TRUE(calc->GetWidget()->isHidden());
}

} // namespace
