/*
 * Drives the media library of a real view: files are added, indexed, dropped on the timeline,
 * reordered, removed and brought back, and the tests check that library list, tiles, editing tabs
 * and undo histories agree. Most cases add fixture files through the view, act on it as a menu
 * command or drop would, then read the edited timeline back as a list of file names. Boxes are
 * answered and counted by a modal script, which has to exist before the step that raises them.
 * Indexing runs on a thread, so its results are read only after a wait for its end.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CMainFrame.h"
#include "shell/CSheartailAppApp.h"
#include "shell/ViewControls.h"
#include "shell/ViewOptions.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/IMediaLibraryPanelHost.h"
#include "shell/panels/MediaLibraryCommandsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"

#include "SliderViewSupport.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "common/WindowLookup.h"
#include "components/filters/AudioRenderer.h"
#include "components/filters/FiltersModule.h"
#include "components/slider/SliderWidget.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinStatic.h"
#include "controls/ControlIds.h"
#include "core/CSettingsStore.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "dialogs/CDialogMediaLibraryDeleteFiles.h"
#include "dialogs/CDialogProgress.h"
#include "shell/CommandIds.h"
#include "shell/MediaLibIndexationRecord.h"
#include "media/MPEG2Helper.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "medialib/MLCThumbnailsItem.h"
#include "core/Globals.h"
#include "editing/EditingRun.h"
#include "medialib/TimelineDrop.h"
#include "timeline/CTimelinesXml.h"
#include "timelineedit/CURActionAddFileToSlider.h"
#include "timelineedit/CUndoRedoManager.h"
#include "timeline/TimelineState.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/FrameWindow.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Shell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

using clipwright::test::kWaitBound;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

namespace {

QString fixture(const char *name)
{
    return TestEnv::fixture(QString::fromLatin1(name));
}

// A view on a real timeline control, whose editing player plays while `playing` says so.
class LibraryView final : public SliderView
{
public:
    using CSheartailAppView::CreateMediaLibraryPane;
    using SliderView::SliderView;
    using CSheartailAppView::DropAllMediaLibraryItemsToTimeline;
    using CSheartailAppView::OnMediaLibraryCtrlMessage;
    using CSheartailAppView::Run;
    QStringList recent;
    bool playing = false;

    bool IsEditingPlaybackRunning() override { return playing; }

protected:
    // Keeps the paths in memory, so a test can read which files the adding passed on to the recent
    // list and in what order.
    void AddLibraryFileToRecentFiles(const QString &path) override { recent.append(path); }
};

// What the panel asks of its host, answered as a view without a source answers.
class RecordingHost final : public shell::IMediaLibraryPanelHost
{
public:
    QWidget window;

    // The interface's getter is const but hands out a widget that may be changed, hence the cast;
    // the window itself is not a const member.
    QWidget *GetWidget() const override { return const_cast<QWidget *>(&window); }
    bool IsTabletMode() const override { return false; }
    // The same number the view gives while no player is made, which the link-camera test below
    // asserts before it starts a preview.
    int GetPlayingPlayer() const override { return 2; }
    // No item is previewed: item ids start at 0, so -1 matches none of them.
    std::int32_t GetPreviewItemId() const override { return -1; }
    void ShowCommandStates(platform::ui::Menu &, const shell::CommandStateChange &) override {}
    QString GetSourcePath() const override { return {}; }
    bool IsSourceLoaded() const override { return false; }
    bool AskSaveBeforeReplacing() override { return true; }
    void ForgetReplacingAnswer() override {}
    void DiscardReplacedProject() override {}
    bool IsHistoryOn() const override { return false; }
    void CloseFileBeforeAdding() override {}
    void ReopenLibraryItem(std::int32_t) override {}
    // The path is left as it is. The flag is an out parameter, so it is written even though
    // nothing changes; otherwise the caller would read whatever it held before.
    bool PrepareAsfForLibrary(QString &, bool &changed) override
    {
        changed = false;
        return true;
    }
    void CreateLibraryPreviewPlayer(MediaLibraryItemInfo &) override {}
    void PausePreviewForSelection() override {}
    void ShowPreviewTab(const QString &) override {}
    void AddLibraryFileToRecentFiles(const QString &) override {}
    void RefreshStreamSelectionAfterIndexing() override {}
    std::set<std::int32_t> GetActiveTabItemIds() const override { return {}; }
    void EnableIndexMpegItem(bool) override {}
    void BlockUiForIndexing() override {}
    void UpdateMediaLibraryPanel() override {}
};

// Gives each test a new view with a media library pane and a real timeline control. Registry,
// components and filters are set up once for the suite. Some tests call SetUp and TearDown
// themselves to start each table row with an empty library, so both have to bear being run again.
class ViewMediaLibraryTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const QString dir = TestEnv::makeTempDir(QStringLiteral("hive"));
        // User settings go to a new temporary hive, machine settings come from the file beside the
        // test binaries. This is set before the components and filters are installed, so that
        // whatever they look up in the registry comes from these files.
        platform::registry::setHiveFiles(dir + QStringLiteral("/user.reg"), TestEnv::binDir() + QStringLiteral("/machine.reg"));
        CSheartailAppApp::InstallMediaComponents();
        filters::registerSystemFilters();
        // Sound goes to a null sink, so players run on a machine without an audio device.
        filters::AudioRenderer::useNullSinkAlways(true);
        // Loading comes after the installing and registering above, so that the registry of
        // filters finds what they put there.
        platform::graph::FilterRegistry::instance().loadRegisteredFilters();
    }

    void SetUp() override
    {
        ASSERT_TRUE(globalSettingsStore().Open());
        // The menus have to be registered before the next line can load the frame's menu by its
        // id.
        RegisterMainFrameMenus();
        m_frame.SetMenu(platform::ui::MenuResources::LoadMenu(CMainFrame::kMenuId));
        m_view = std::make_unique<LibraryView>(m_app);
        ASSERT_TRUE(m_view->CreateView(&m_frame));
        m_view->CreateMediaLibraryPane();
        // Drops load the rewritten timeline as the edited source.
        ASSERT_EQ(m_view->LoadComps(), S_OK);
        // The control needs a size of its own here, since drops and the search for a drop point
        // turn x positions within its width into times.
        m_view->control.resize(600, 120);
        // The sync option starts switched off for each test; those about the library and the
        // timeline staying in step turn it on themselves before they add files.
        setOption(&prefs::ControlPreferences::m_SyncMedialibraryAndTimeline, false);
    }

    void TearDown() override
    {
        // The view is already gone when a test has called TearDown itself and the framework calls
        // it once more. Otherwise the preview player and the edited source are closed while the
        // view still exists, and only then is the view destroyed.
        if (m_view) {
            m_view->DestroyPreviewPlayer();
            m_view->CloseCurrentSource();
        }
        m_view.reset();
    }

    const medialib::MediaFileList &items() const { return m_view->panels().mediaLibrary.Items(); }
    // An option of the Control page, set as the preferences set it.
    void setOption(std::int32_t prefs::ControlPreferences::*option, bool on)
    {
        // The whole page is copied, one member changed through the pointer to member, and the page
        // handed back. The other options keep their values, and the view reacts as it does to the
        // preferences dialog, reloading where a change calls for it.
        prefs::ControlPreferences page = m_view->options();
        page.*option = on ? 1 : 0;
        m_view->SetControlPreferences(page);
    }

    // The clips' files of the first track of a timelines text, in order.
    static QStringList clipsOf(const QString &text)
    {
        // Text that cannot be read, or that holds no group or track, gives an empty list, so a
        // comparison with expected names fails with a readable difference instead of an index out
        // of range.
        CTimelinesXml reader;
        KVN_TimeLine timeline;
        QStringList files;
        if (reader.LoadString(text) != S_OK || FAILED(reader.ReadTimeline(timeline)) || timeline.groups.empty() ||
            timeline.groups[0].tracks.empty())
            return files;
        for (const KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips)
            files.append(QFileInfo(clip.src).fileName());
        return files;
    }
    QStringList editedClips() { return clipsOf(m_view->control.Model().GetTimelineXml()); }

    // Copies of one fixture under new names: items of one format.
    std::vector<QString> copies(const char *name, const std::vector<const char *> &targets)
    {
        // Each call makes a new folder, so equal target names in later calls do not collide. The
        // paths come back in the order of the targets, which tests use as library order.
        const QString dir = TestEnv::makeTempDir(QStringLiteral("copies"));
        std::vector<QString> paths;
        for (const char *target : targets) {
            paths.push_back(dir + QLatin1Char('/') + QLatin1String(target));
            // EXPECT and not ASSERT, because ASSERT returns without a value and so cannot be used
            // in a function that returns one.
            EXPECT_TRUE(QFile::copy(fixture(name), paths.back()));
        }
        return paths;
    }

    // Adds the files in one go, with no index path given, and returns the ids of the items that
    // were made. A file left out has no id in the result, so callers check the size or use at(0),
    // which throws on an empty result.
    std::vector<std::int32_t> add(const std::vector<QString> &paths)
    {
        MediaFileEntries entries;
        for (const QString &path : paths)
            entries.push_back({path, QString(), 2, false});
        return m_view->AppendFilesToMediaLibrary(entries, true);
    }

    // Counts the boxes whose text contains the phrase, so a test can tell a message shown twice
    // from one shown once, and need not know the file name inside it.
    static int boxesAsking(const platform::ui::ModalScript &script, const char *text)
    {
        int count = 0;
        for (const platform::ui::ModalRequest &request : script.asked())
            count += request.text.contains(QString::fromLatin1(text)) ? 1 : 0;
        return count;
    }

    // Counts by dialog id and looks at dialogs only, because other kinds of request are recorded
    // in the same list.
    static int dialogsOf(const platform::ui::ModalScript &script, int id)
    {
        int count = 0;
        for (const platform::ui::ModalRequest &request : script.asked())
            count += request.kind == platform::ui::ModalRequest::Kind::Dialog && request.dialogId == id ? 1 : 0;
        return count;
    }

    CSheartailAppApp m_app;
    platform::ui::FrameWindow m_frame;
    // Declared last, so that even without TearDown it would be destroyed before the frame and the
    // app it was made with.
    std::unique_ptr<LibraryView> m_view;
};

} // namespace

TEST_F(ViewMediaLibraryTest, AddingAdmitsTheLibrarysTypesAndSaysWhenAFileIsLeftOut)
{
    struct Row
    {
        std::vector<const char *> before; // added first, one at a time
        std::vector<const char *> chosen;
        int tiles;            // tiles after the adding
        int notSupported;     // "is not supported or damaged" boxes
        int ignored;          // ignored-files boxes
    };
    // The file that is in the library first sets the format. An AVI after an MP4 is therefore left
    // out with one ignored-files box, while the second camera's recording, of the same format, is
    // taken. Of three unlike files chosen together only the first stays, and the other two share a
    // single box.
    const Row rows[] = {
        {{}, {"mp4_h264_aac.mp4"}, 1, 0, 0},
        {{}, {"mpeg2_ps.vob"}, 0, 1, 0},
        {{}, {"h264_es.h264"}, 0, 1, 0},
        {{"mp4_h264_aac.mp4"}, {"avi_mpeg4_mp3.avi"}, 1, 0, 1},
        {{"rec_CAM1_0001.mp4"}, {"rec_CAM2_0001.mp4"}, 2, 0, 0},
        {{}, {"mp4_h264_aac.mp4", "mkv_h264_aac.mkv", "avi_mpeg4_mp3.avi"}, 1, 0, 1}, // the others unlike the first
        {{}, {"rec_CAM2_0001.mp4"}, 1, 0, 0},
        {{}, {"wmv_wmv2_wmav2.wmv"}, 1, 0, 0}, // through the ASF preparation, which asks nothing here
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.chosen.front());
        // The framework has already run SetUp once; calling it here replaces the view, so each row
        // starts with an empty library and no format set by the row before.
        SetUp();
        for (const char *name : row.before)
            add({fixture(name)});
        // Made after the files of row.before are added, so the counts below hold only the boxes
        // raised by the chosen ones.
        platform::ui::ModalScript script;
        std::vector<QString> chosen;
        for (const char *name : row.chosen)
            chosen.push_back(fixture(name));
        const std::vector<std::int32_t> added = add(chosen);
        EXPECT_EQ(m_view->GetMediaLibraryControl()->GetItemCount(), row.tiles);
        EXPECT_EQ(boxesAsking(script, "is not supported or damaged"), row.notSupported);
        for (const platform::ui::ModalRequest &request : script.asked()) {
            if (request.text.contains(QStringLiteral("is not supported or damaged"))) {
                EXPECT_TRUE(request.text.endsWith(chosen.front())) << "the box names the file";
            }
        }
        // 449 is the id of the ignored-files box that row.ignored counts.
        EXPECT_EQ(dialogsOf(script, 449), row.ignored);
        if (row.chosen.size() > 1) {
            ASSERT_EQ(items().size(), 1u) << "the files unlike the first are left out";
            EXPECT_EQ(items()[0].m_path, chosen.front());
        }
        // The new tile is selected.
        if (!added.empty()) {
            // Checked through the control and not the list: the tile's item must carry the id the
            // adding returned. Rows that add nothing skip this, since there is no id to compare.
            CMediaLibraryCtrlThumbnails *control = m_view->GetMediaLibraryControl();
            const MediaLibraryItemInfo *selected = control->GetItemInfo(control->GetFirstSelectedIndex());
            ASSERT_NE(selected, nullptr);
            EXPECT_EQ(selected->GetItemId(), added.front());
        }
        // Closes this row's view. After the last row the framework calls TearDown again and finds
        // no view, which it allows for.
        TearDown();
    }
}

TEST_F(ViewMediaLibraryTest, TheFirstFileOfAnEmptyLibrarySelectsTheCameraItsNameGives)
{
    // The switch starts on the other camera, so that a selection left out shows.
    const struct
    {
        std::vector<const char *> files; // added one at a time
        int before;                      // the switch's camera before the first adding
        int camera;                      // its camera after the last
    } rows[] = {
        {{"mp4_h264_aac.mp4"}, 1, 0},
        {{"rec_CAM2_0001.mp4"}, 0, 1},
        {{"rec_CAM1_0001.mp4", "rec_CAM2_0001.mp4"}, 1, 0}, // the second finds the library filled
    };
    // A name without a camera mark selects camera 0, so the switch goes from 1 to 0; CAM2 moves it
    // from 0 to 1. In the last row CAM1 moves it from 1 to 0 and the CAM2 file leaves it there,
    // because the library is no longer empty.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.files.back());
        // The panel is built here without a view, on a recording host, so that only its own code
        // can move the camera switch.
        RecordingHost host;
        shell::ViewOptions options{};
        options.m_IndexMPEG = options.m_IndexMPA = options.m_SyncMedialibraryAndTimeline = 0;
        options.m_DisplayExtendedPlaylist1 = 1;
        shell::ViewControls controls;
        // Both tabs have to exist before one can be selected. Their positions, 0 and 1, are the
        // camera numbers the rows use.
        controls.m_cameraSwitch->AddTab(457, QString(), -1, -1);
        controls.m_cameraSwitch->AddTab(458, QString(), -1, -1);
        controls.m_cameraSwitch->SetCurSel(row.before);
        ASSERT_EQ(controls.selectedCamera(), row.before);
        // Made after the host, the options and the controls it is given, and so destroyed before
        // them at the end of the row.
        shell::MediaLibraryPanel panel(host, options, options, controls, controls);
        panel.CreatePane();
        for (const char *name : row.files)
            ASSERT_EQ(panel.AppendFiles({{fixture(name), QString(), 2, false}}, false).size(), 1u) << name;
        EXPECT_EQ(controls.selectedCamera(), row.camera);
    }
}

TEST_F(ViewMediaLibraryTest, MpegAudioIsMarkedForIndexingOnlyWhileTheOptionIsOn)
{
    for (const bool on : {true, false}) {
        SetUp();
        setOption(&prefs::ControlPreferences::m_IndexMPA, on);
        ASSERT_EQ(add({fixture("audio_noid3.mp3")}).size(), 1u);
        // The mark on the item and the control's list of items to index have to agree. With the
        // option on, the MP3 is marked 1 and listed once; with it off, the mark is 0 and the list
        // is empty, although the file is added either way.
        EXPECT_EQ(items()[0].m_indexWanted, on ? 1 : 0);
        std::vector<int> required;
        m_view->GetMediaLibraryControl()->GetRequiredIndexationItems(required);
        EXPECT_EQ(required.size(), on ? 1u : 0u);
        TearDown();
    }
}

TEST_F(ViewMediaLibraryTest, AnMp3IndexedInModeOneEndsWithItsIndexAndOnTheTimeline)
{
    // The file is copied so that its index is made fresh.
    const QString dir = TestEnv::makeTempDir(QStringLiteral("mp3"));
    const QString path = dir + QStringLiteral("/song.mp3");
    ASSERT_TRUE(QFile::copy(fixture("audio_noid3.mp3"), path));
    // The options are set before the file is added, because the mark that an index is wanted is
    // given at that moment.
    setOption(&prefs::ControlPreferences::m_IndexMPA, true);
    setOption(&prefs::ControlPreferences::m_SyncMedialibraryAndTimeline, true);
    ASSERT_EQ(add({path}).size(), 1u);
    std::vector<int> required;
    m_view->GetMediaLibraryControl()->GetRequiredIndexationItems(required);
    ASSERT_EQ(required, std::vector<int>{0});
    // The call only starts the work. DropAll tells what to do when it ends: the library's items go
    // on the timeline, so no drop record is needed and the pointer is null.
    EXPECT_TRUE(m_view->IndexMediaLibraryItems(required, IndexingMode::DropAll, nullptr));
    ASSERT_TRUE(
        waitFor([&] { return !m_view->panels().mediaLibrary.IsIndexing(); }, kWaitBound, "the indexing to end"));
    // Read only after the wait, when the item has received the path of its finished index; the
    // path must name an existing file, not just be filled in.
    const QString index = items()[0].GetIndexPath();
    EXPECT_FALSE(index.isEmpty());
    EXPECT_TRUE(QFileInfo(index).isFile());
    EXPECT_FALSE(m_view->GetMediaLibraryControl()->IsIndexationThreadRunning());
    const QString timeline = m_view->control.Model().GetTimelineXml();
    EXPECT_TRUE(timeline.contains(QStringLiteral("song.mp3"))) << qPrintable(timeline.left(400));
}

TEST_F(ViewMediaLibraryTest, ClosingWhileAJobRunsCancelsAndPostsNothing)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("mp3close"));
    const QString path = dir + QStringLiteral("/song.mp3");
    {
        // Long enough (a thousand copies of the fixture's frames) that its index is still being
        // made when the close comes, even on a loaded machine.
        QFile in(fixture("audio_noid3.mp3"));
        QFile out(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        const QByteArray frames = in.readAll();
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(out.write(frames), frames.size());
    }
    setOption(&prefs::ControlPreferences::m_IndexMPA, true);
    ASSERT_EQ(add({path}).size(), 1u);
    int finished = 0;
    // Counts the message that reports a finished indexing. Returning false leaves each message to
    // its normal handling, so watching does not change what the view receives.
    const int watcher = platform::ui::MessageLoop::AddPreTranslator([&finished](platform::ui::Msg &msg) {
        if (msg.message == WM_MEDIALIB_INDEXATION_FINISHED)
            ++finished;
        return false;
    });
    EXPECT_TRUE(m_view->IndexMediaLibraryItems({0}, IndexingMode::None, nullptr));
    // Cancelling is complete when this returns: the next line expects no running indexing without
    // any wait in between.
    m_view->CloseMediaLibraryIndexing();
    EXPECT_FALSE(m_view->panels().mediaLibrary.IsIndexing());
    // The indexing thread has ended: whatever it posted is queued by now.
    ASSERT_TRUE(waitFor([] { return platform::ui::MessageLoop::PendingPostCount() == 0; }, kWaitBound,
                        "the posted messages served"));
    EXPECT_EQ(finished, 0);
    // The watcher holds a reference to the local counter, so it is taken out before the test
    // returns.
    platform::ui::MessageLoop::RemovePreTranslator(watcher);
}

TEST_F(ViewMediaLibraryTest, AFileIndexedWhileAnotherIndexingRunsStillLandsOnTheTimeline)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("mp3queue"));
    std::vector<QString> paths;
    for (const char *name : {"first.mp3", "second.mp3"}) {
        paths.push_back(dir + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(QFile::copy(fixture("audio_noid3.mp3"), paths.back()));
    }
    // On before both files are added, so that both are marked as wanting an index.
    setOption(&prefs::ControlPreferences::m_IndexMPA, true);
    for (const QString &path : paths)
        ASSERT_EQ(add({path}).size(), 1u);
    // The first file is indexed in mode None, which puts nothing on the timeline at its end. That
    // is why first.mp3 must be missing from the timeline below, though its indexing ran too.
    EXPECT_TRUE(m_view->IndexMediaLibraryItems({0}, IndexingMode::None, nullptr));
    ASSERT_TRUE(m_view->panels().mediaLibrary.IsIndexing());
    // The second file is dropped on the timeline while the first one's indexing runs.
    auto drop = std::make_shared<medialib::DropRecord>();
    drop->ids = {items()[1].GetItemId()};
    // Asked while the first indexing runs, the request is accepted and not refused. Its own mode
    // and drop record must survive until its turn, or the second file would be indexed and never
    // reach the timeline.
    EXPECT_TRUE(m_view->IndexMediaLibraryItems({1}, IndexingMode::DropAtPoint, drop));
    ASSERT_TRUE(
        waitFor([&] { return !m_view->panels().mediaLibrary.IsIndexing(); }, kWaitBound, "the indexing to end"));
    EXPECT_FALSE(items()[1].GetIndexPath().isEmpty());
    const QString timeline = m_view->control.Model().GetTimelineXml();
    EXPECT_TRUE(timeline.contains(QStringLiteral("second.mp3"))) << qPrintable(timeline.left(400));
    EXPECT_FALSE(timeline.contains(QStringLiteral("first.mp3")));
}

TEST_F(ViewMediaLibraryTest, ClearingTheFilesEndsTheIndexingAndRemovesTheTiles)
{
    const QString dir = TestEnv::makeTempDir(QStringLiteral("mp3clear"));
    const QString path = dir + QStringLiteral("/song.mp3");
    ASSERT_TRUE(QFile::copy(fixture("audio_noid3.mp3"), path));
    setOption(&prefs::ControlPreferences::m_IndexMPA, true);
    ASSERT_EQ(add({path}).size(), 1u);
    EXPECT_TRUE(m_view->IndexMediaLibraryItems({0}, IndexingMode::None, nullptr));
    // Cleared with the indexing just started: it has to be ended together with the list, since the
    // item it works for goes away. The checks that follow allow no wait; only the queued messages
    // are then served, with the item already gone.
    m_view->ClearMediaFiles();
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(m_view->GetMediaLibraryControl()->GetItemCount(), 0);
    EXPECT_FALSE(m_view->panels().mediaLibrary.IsIndexing());
    EXPECT_TRUE(m_view->GetMediaLibraryControl()->IsIndexationDone());
    EXPECT_TRUE(waitFor([] { return platform::ui::MessageLoop::PendingPostCount() == 0; }, kWaitBound,
                        "the posted messages served"));
}

TEST_F(ViewMediaLibraryTest, DroppedFilesSkipWhatIsNotMedia)
{
    // These paths do not exist, so the decision rests on the name alone, and the upper-case JPG
    // shows that the suffix is compared without regard to case.
    const struct
    {
        const char *name;
        bool skipped;
    } rows[] = {{"a.cwp", true}, {"photo.JPG", true}, {"notes.txt", true}, {"clip.mp4", false}, {"song.mp3", false}};
    for (const auto &row : rows)
        EXPECT_EQ(shell::MediaLibraryPanel::IsSkippedDroppedFile(QStringLiteral("/m/") + QString::fromLatin1(row.name)),
                  row.skipped)
            << row.name;
    // A folder has no telling suffix; it is skipped because it exists as a folder.
    EXPECT_TRUE(shell::MediaLibraryPanel::IsSkippedDroppedFile(TestEnv::makeTempDir(QStringLiteral("folder"))));
}

TEST_F(ViewMediaLibraryTest, LibraryItemsDraggedOntoTheTimelineLandThereUnlessThePlayerPlays)
{
    const std::vector<std::int32_t> added = add({fixture("mp4_h264_aac.mp4")});
    ASSERT_EQ(added.size(), 1u);
    QMimeData data;
    // The dragged data carries one real id and 99, which names no item. The unknown id must not
    // make the drop fail; the real one still lands.
    platform::ui::SetInProgramData(data, QLatin1String(medialib::kMediaLibElementFormat),
                                   medialib::SerializeItemIds({added.front(), 99}));
    // While the player plays, both the drag and the drop answer NONE. The drop is checked as well
    // because it has to refuse by itself, not rely on the drag having been refused.
    m_view->playing = true;
    EXPECT_EQ(m_view->OnTimelineDragOver(data, QPoint(5, 5)), platform::ui::DROPEFFECT_NONE);
    EXPECT_EQ(m_view->OnTimelineDrop(data, QPoint(5, 5)), platform::ui::DROPEFFECT_NONE);
    m_view->playing = false;
    EXPECT_EQ(m_view->OnTimelineDragOver(data, QPoint(5, 5)), platform::ui::DROPEFFECT_COPY);
    EXPECT_EQ(m_view->OnTimelineDrop(data, QPoint(0, 0)), platform::ui::DROPEFFECT_COPY);
    const QString timeline = m_view->control.Model().GetTimelineXml();
    EXPECT_TRUE(timeline.contains(QStringLiteral("mp4_h264_aac.mp4"))) << qPrintable(timeline.left(400));

    // Data without the library's own format is turned away even when the player is idle, so what
    // decides is the format and not only the playing state.
    QMimeData other;
    other.setText(QStringLiteral("plain text"));
    EXPECT_EQ(m_view->OnTimelineDragOver(other, QPoint(5, 5)), platform::ui::DROPEFFECT_NONE);
}

TEST_F(ViewMediaLibraryTest, FilesDroppedOnTheMainWindowSkipProjectsPicturesFoldersAndPairs)
{
    CMainFrame frame;
    m_view->SetMainFrame(&frame);
    const QString folder = TestEnv::makeTempDir(QStringLiteral("dropped"));
    // The library is not cleared between rows, so the refused drops come first, each expecting 0
    // items, and the accepted one comes last. Two media files dropped together are refused here,
    // although either could be added alone.
    const struct
    {
        std::vector<QString> files;
        std::size_t items; // library items afterwards
    } rows[] = {
        {{folder + QStringLiteral("/project.cwp")}, 0},
        {{folder + QStringLiteral("/photo.jpg")}, 0},
        {{folder}, 0},
        {{fixture("mp4_h264_aac.mp4"), fixture("mkv_h264_aac.mkv")}, 0},
        {{fixture("mp4_h264_aac.mp4")}, 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(qPrintable(row.files.front()));
        // The frame keeps its list of dropped files, so the previous row's files are removed
        // before this row's are put in.
        frame.ClearDroppedFiles();
        for (const QString &file : row.files)
            frame.AddDroppedFile(file);
        m_view->OpenDroppedFiles();
        EXPECT_EQ(items().size(), row.items);
    }
    // The frame is a local of this test and the view lives on until TearDown, so the view has to
    // let go of it first.
    m_view->SetMainFrame(nullptr);
}

TEST_F(ViewMediaLibraryTest, RemovedFilesCutTheUndoHistoriesThatWouldBringThemBack)
{
    // Pushes an action that knows its clips as a list, as a stored text, or both, because a
    // removed file may be named in either place.
    const auto addAction = [](CUndoRedoManager &manager, const QStringList &clips, const QString &textAfter) {
        auto action = std::make_unique<CURActionAddFileToSlider>(0);
        action->m_pAfter = std::make_unique<TimelineState>();
        action->m_pAfter->clips = clips;
        action->m_textAfter = textAfter;
        ASSERT_TRUE(manager.Push(std::move(action)));
    };
    CUndoRedoManager &first = m_view->panels().tabs.undoManager(1);
    addAction(first, {QStringLiteral("/m/keep.mp4")}, QString());
    // The second of three actions names the file in another case. The cut takes it and the action
    // after it, although that one does not use the file, since a later action builds on the
    // earlier ones: of three, one is left.
    addAction(first, {QStringLiteral("/m/keep.mp4"), QStringLiteral("/M/GONE.mp4")}, QString());
    addAction(first, {QStringLiteral("/m/keep.mp4")}, QString());
    CUndoRedoManager &second = m_view->panels().tabs.undoManager(2);
    // The clip list is empty here, so only a search in the stored text can find the file.
    addAction(second, {}, QStringLiteral("<clip src=\"/m/gone.mp4\"/>"));
    CUndoRedoManager &third = m_view->panels().tabs.undoManager(3);
    addAction(third, {QStringLiteral("/m/keep.mp4")}, QString());

    m_view->panels().libraryCommands.removeItemsFromTimelines({QStringLiteral("/m/gone.mp4")});
    EXPECT_EQ(first.GetCount(), 1) << "cut from the first action that uses the file";
    EXPECT_EQ(second.GetCount(), 0) << "a stored timeline text names it";
    EXPECT_EQ(third.GetCount(), 1);
}

TEST_F(ViewMediaLibraryTest, AddedFilesEnterTheRecentListUnlessTheCommandLineSaysNohistory)
{
    ASSERT_EQ(add({fixture("mp4_h264_aac.mp4")}).size(), 1u);
    EXPECT_EQ(m_view->recent, QStringList{fixture("mp4_h264_aac.mp4")});
    m_app.SetCommandLineFlag(CommandLineOptions::kNoHistory, true);
    // The same file is added a second time and accepted as a new item; just the recent list stays
    // at one entry, because the flag is set.
    ASSERT_EQ(add({fixture("mp4_h264_aac.mp4")}).size(), 1u);
    EXPECT_EQ(m_view->recent.size(), 1) << "nohistory keeps the list";
    // Cleared again so that the rest of the test's life runs with the history on.
    m_app.SetCommandLineFlag(CommandLineOptions::kNoHistory, false);
}

TEST_F(ViewMediaLibraryTest, AnIndexNamedByAProjectIsKeptOnlyWhenItBelongsToTheFile)
{
    setOption(&prefs::ControlPreferences::m_IndexMPA, true);
    const QString foreign = TestEnv::makeTempDir(QStringLiteral("foreign")) + QStringLiteral("/notes.txt");
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an index");
    file.close();
    // The entry names an existing text file as its index. The item is still added, but its index
    // path comes out empty: that a file exists is not enough, it has to be an index of this media.
    MediaFileEntries entries{{fixture("audio_noid3.mp3"), foreign, 0, true}};
    ASSERT_EQ(m_view->AppendFilesToMediaLibrary(entries, false).size(), 1u);
    EXPECT_TRUE(items()[0].GetIndexPath().isEmpty());
}

TEST_F(ViewMediaLibraryTest, TimelinesWithoutAGpsStreamGiveNoGpsType)
{
    ASSERT_EQ(add({fixture("mp4_h264_aac.mp4")}).size(), 1u);
    platform::graph::MediaType type;
    KVN_TimeLine empty;
    EXPECT_FALSE(m_view->panels().mediaLibrary.GetTimelineGpsMediaType(empty, type));
    KVN_TimeLine timeline;
    // The counts are set from the outside in, group, track, clip, because each call makes the
    // elements that the next line indexes.
    timeline.SetGroupCount(1);
    timeline.groups[0].SetTrackCount(1);
    timeline.groups[0].tracks[0].SetClipCount(1);
    timeline.groups[0].tracks[0].clips[0].src = fixture("mp4_h264_aac.mp4");
    EXPECT_FALSE(m_view->panels().mediaLibrary.GetTimelineGpsMediaType(timeline, type))
        << "a file with sound and picture only";
}

TEST_F(ViewMediaLibraryTest, DropsGoToTheTabOfTheirFormatAndLoadTheRewrittenTimeline)
{
    platform::ui::ModalScript script;
    // Two copies of one fixture have the same format, so the second can join a tab that holds the
    // first.
    const std::vector<QString> mp4 = copies("mp4_h264_aac.mp4", {"a.mp4", "b.mp4"});
    std::vector<std::int32_t> ids;
    for (const QString &path : mp4)
        ids.push_back(add({path}).at(0));
    ASSERT_EQ(m_view->GetMediaLibraryControl()->GetItemCount(), 2);

    // Nothing edited: the items open a tab of their own, loaded as its timeline.
    EXPECT_FALSE(m_view->panels().libraryCommands.dropFilesToTimeline({99}, QPoint(0, 0))) << "no such item";
    ASSERT_TRUE(m_view->panels().libraryCommands.dropFilesToTimeline({ids[0]}, QPoint(0, 0)));
    const int tab = m_view->panels().tabs.tabs().ActiveTabId();
    EXPECT_NE(tab, m_view->panels().tabs.tabs().PlayerTabId());
    ASSERT_TRUE(m_view->IsSourceLoaded());
    EXPECT_EQ(m_view->GetSourceProbe().GetFileType(), 20);
    EXPECT_EQ(editedClips(), QStringList{QStringLiteral("a.mp4")});
    CUndoRedoManager *undo = m_view->panels().tabs.tabs().FindUndoManager(tab);
    ASSERT_NE(undo, nullptr);
    // Taken as a starting value, so the later check counts only what the second drop adds.
    const int actions = undo->GetCount();

    // The same format dropped in the middle of the edited timeline: the rewritten project is the
    // source, the first clip plays up to the drop time around the new one.
    const std::int64_t length = m_view->control.GetLength();
    // Looks for the first x whose time is at least half the length, and stops at the control's
    // width. A pixel seldom falls exactly on the half, so the time of the pixel found is read back
    // and used in the checks from here on.
    int x = 0;
    while (x < m_view->control.width() && m_view->control.GetTimeAtPoint(x, 10) < length / 2)
        ++x;
    const std::int64_t dropTime = m_view->control.GetTimeAtPoint(x, 10);
    ASSERT_GT(dropTime, 0);
    ASSERT_LT(dropTime, length);
    ASSERT_TRUE(m_view->panels().libraryCommands.dropFilesToTimeline({ids[1]}, QPoint(x, 10)));
    ASSERT_TRUE(m_view->IsSourceLoaded());
    EXPECT_EQ(m_view->panels().tabs.tabs().ActiveTabId(), tab);
    EXPECT_EQ(m_view->GetSourceProbe().GetFileType(), 20);
    // The drop splits the clip, so a.mp4 is listed twice, before and after b.mp4.
    EXPECT_EQ(editedClips(), (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("a.mp4")}));
    const std::int64_t added = items()[1].m_probe.GetDuration();
    // The timeline lays out whole files, not pieces. With a length of 10, an added file of 10 and
    // a drop at 5, it is 30 long: the first a.mp4 from 0 to 10 with a marker at 5, b.mp4 from 10
    // to 20, the second a.mp4 from 20 to 30 with a marker at 25, which is length + added +
    // dropTime.
    EXPECT_NEAR(static_cast<double>(m_view->control.GetLength()), static_cast<double>(2 * length + added), 1e5);
    EXPECT_GE(m_view->control.FindMarker(dropTime), 0) << "cut-out markers are back after the load";
    EXPECT_GE(m_view->control.FindMarker(length + added + dropTime), 0);
    // However much was rewritten, one drop is one step for the user, so one Undo takes it back
    // whole.
    EXPECT_EQ(undo->GetCount(), actions + 1);

    // Undo gives the timeline before the drop back.
    undo->Undo();
    ASSERT_TRUE(m_view->IsSourceLoaded());
    EXPECT_EQ(editedClips(), QStringList{QStringLiteral("a.mp4")});

    // A tab that is not edited takes items of its format into its stored timeline, and becomes
    // the edited one.
    m_view->SwitchEditingTab(m_view->panels().tabs.tabs().PlayerTabId());
    EXPECT_FALSE(m_view->IsSourceLoaded());
    // The tab holds a.mp4 again after the Undo. Dropped on it from outside, b.mp4 is put after the
    // stored clip, and no new tab is opened.
    ASSERT_TRUE(m_view->panels().libraryCommands.dropFilesToTimeline({ids[1]}, QPoint(0, 0)));
    EXPECT_EQ(m_view->panels().tabs.tabs().ActiveTabId(), tab);
    ASSERT_TRUE(m_view->IsSourceLoaded());
    EXPECT_EQ(editedClips(), (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}));
    // None of the drops may have asked anything. The text after the arrows is evaluated only on
    // failure, so front() is not called on an empty list.
    EXPECT_TRUE(script.asked().empty()) << script.asked().front().text.toStdString();
}

TEST_F(ViewMediaLibraryTest, AddingWhileATabIsEditedKeepsItsTimelineAndTheLibrary)
{
    platform::ui::ModalScript script;
    const std::vector<QString> mp4 = copies("mp4_h264_aac.mp4", {"a.mp4", "b.mp4"});
    const std::int32_t a = add({mp4[0]}).at(0);
    ASSERT_TRUE(m_view->panels().libraryCommands.dropFilesToTimeline({a}, QPoint(0, 0)));
    const int tab = m_view->panels().tabs.tabs().ActiveTabId();
    ASSERT_TRUE(m_view->IsSourceLoaded());
    // The result is kept and later looked up as the marker's time. The marker is the edit that has
    // to survive closing and loading the tab again.
    const std::int64_t marker = m_view->control.AddMarkerAt(m_view->control.GetLength() / 2);
    ASSERT_GE(marker, 0);

    // The adding closes the edited source; the tab keeps its edit as text, the library its item.
    const std::int32_t b = add({mp4[1]}).at(0);
    EXPECT_FALSE(m_view->IsSourceLoaded());
    EXPECT_EQ(m_view->panels().tabs.tabs().ActiveTabId(), tab);
    EXPECT_EQ(items().size(), 2u);
    // (The editor writes the clip cut at its marker.)
    const QStringList kept = clipsOf(m_view->panels().tabs.GetTabTimelineText(tab));
    ASSERT_FALSE(kept.isEmpty());
    // How many pieces the marker cuts the clip into is left open; the filter returning the whole
    // list proves that each piece is of a.mp4.
    EXPECT_EQ(kept.filter(QStringLiteral("a.mp4")), kept);

    // The new item dropped then joins that tab, which loads again with its marker: the timeline
    // is laid out from its files, whole, not from the kept pieces of its text.
    ASSERT_TRUE(m_view->panels().libraryCommands.dropFilesToTimeline({b}, QPoint(0, 0)));
    EXPECT_EQ(m_view->panels().tabs.tabs().ActiveTabId(), tab);
    ASSERT_TRUE(m_view->IsSourceLoaded());
    EXPECT_EQ(editedClips(), (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}));
    EXPECT_GE(m_view->control.FindMarker(marker), 0);
}

TEST_F(ViewMediaLibraryTest, InStepWithTheLibraryTheEditedTabHoldsEveryItemOnce)
{
    platform::ui::ModalScript script;
    setOption(&prefs::ControlPreferences::m_SyncMedialibraryAndTimeline, true);
    const std::vector<QString> mp4 = copies("mp4_h264_aac.mp4", {"a.mp4", "b.mp4"});
    ASSERT_EQ(add({mp4[0]}).size(), 1u);
    m_view->DropAllMediaLibraryItemsToTimeline();
    const int tab = m_view->panels().tabs.tabs().ActiveTabId();
    ASSERT_NE(tab, m_view->panels().tabs.tabs().PlayerTabId());
    EXPECT_EQ(editedClips(), QStringList{QStringLiteral("a.mp4")});

    ASSERT_EQ(add({mp4[1]}).size(), 1u);
    // The second drop hands over both items while a.mp4 is already on the timeline. Rebuilding
    // gives a, b; adding to what was there would give a, a, b.
    m_view->DropAllMediaLibraryItemsToTimeline();
    EXPECT_EQ(m_view->panels().tabs.tabs().ActiveTabId(), tab) << "the edited tab is rebuilt, no tab is added";
    ASSERT_TRUE(m_view->IsSourceLoaded());
    EXPECT_EQ(editedClips(), (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}));
}

TEST_F(ViewMediaLibraryTest, SelectingAnotherItemPausesThePreviewAndTheSameOneLeavesItPlaying)
{
    platform::ui::ModalScript script;
    // Ten seconds, so that a loaded machine cannot play the preview to its end before the selection changes.
    const std::vector<QString> mp4 = copies("mp4_h264_aac_10s_front.mp4", {"a.mp4", "b.mp4"});
    for (const QString &path : mp4)
        ASSERT_EQ(add({path}).size(), 1u);
    CMediaLibraryCtrlThumbnails *library = m_view->GetMediaLibraryControl();
    // Selecting from code is followed by an explicit notification further down; here the preview
    // is started by its own call.
    library->SelectIndex(0);
    m_view->PreviewSelectedMediaLibraryItem();
    CMpegPlayerAdv *player = m_view->GetPreviewMpegPlayer();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(SUCCEEDED(player->Run()));
    ASSERT_TRUE(waitFor([player] { return player->GetState(0) == DSUtils::CDSPlayer::kStateRunning; }, kWaitBound,
                        "the preview running"));

    library->SelectIndex(0);
    // Sent, not posted, so the view has dealt with it when the call returns and the state can be
    // checked on the next line without a wait.
    m_view->SendMessage(WM_MEDIA_LIBRARY_CTRL, CMediaLibraryCtrlThumbnails::kNotifySelChanged, 0);
    EXPECT_EQ(player->GetState(0), DSUtils::CDSPlayer::kStateRunning) << "the previewed item stays playing";
    library->SelectIndex(1);
    m_view->SendMessage(WM_MEDIA_LIBRARY_CTRL, CMediaLibraryCtrlThumbnails::kNotifySelChanged, 0);
    // Pausing takes the player some time, so this state is waited for, unlike the one above, which
    // must not have changed.
    EXPECT_TRUE(waitFor([player] { return player->GetState(0) == DSUtils::CDSPlayer::kStatePaused; }, kWaitBound,
                        "the preview paused"));
}

// The link-camera button stays hidden; it is enabled exactly while a player is made and one tile is
// selected.
TEST_F(ViewMediaLibraryTest, TheLinkCameraButtonFollowsOneSelectedTileWhileAPlayerIsMade)
{
    platform::ui::ModalScript script;
    for (const QString &path : copies("mp4_h264_aac.mp4", {"a.mp4", "b.mp4"}))
        ASSERT_EQ(add({path}).size(), 1u);
    CMediaLibraryCtrlThumbnails *library = m_view->GetMediaLibraryControl();
    // The button in its place in the view, as the first update binds it.
    m_view->DoDataExchange();
    const auto *link = dynamic_cast<const controls::CSkinButton *>(m_view->GetDlgItem(controls::kCtlLinkCamera));
    ASSERT_NE(link, nullptr);
    // Clears the old selection first, so each row selects exactly its own tiles, then confirms
    // that before notifying the view. The empty row thus really means that nothing is selected.
    const auto select = [&](const std::vector<int> &indices) {
        library->ClearSelection(false);
        library->SelectIndices(indices);
        std::vector<int> selected;
        library->GetSelectedIndices(selected);
        EXPECT_EQ(selected, indices);
        m_view->SendMessage(WM_MEDIA_LIBRARY_CTRL, CMediaLibraryCtrlThumbnails::kNotifySelChanged, 0);
    };
    select({0});
    EXPECT_EQ(m_view->GetPlayingPlayer(), 2);
    // One tile is selected here, so what keeps the button off is the missing player.
    EXPECT_FALSE(link->isEnabled()) << "no player";
    m_view->PreviewSelectedMediaLibraryItem();
    ASSERT_NE(m_view->GetPreviewMpegPlayer(), nullptr);
    const struct
    {
        std::vector<int> selected;
        bool enabled;
    } rows[] = {{{0}, true}, {{0, 1}, false}, {{}, false}, {{1}, true}};
    for (const auto &row : rows) {
        select(row.selected);
        EXPECT_EQ(link->isEnabled(), row.enabled) << row.selected.size() << " selected";
        EXPECT_FALSE(link->isVisible());
    }
}

TEST_F(ViewMediaLibraryTest, ReorderingDropsMoveTheItemAndWithSyncOnTheTimelineFollows)
{
    platform::ui::ModalScript script;
    setOption(&prefs::ControlPreferences::m_SyncMedialibraryAndTimeline, true);
    for (const QString &path : copies("mp4_h264_aac.mp4", {"a.mp4", "b.mp4", "c.mp4"}))
        ASSERT_EQ(add({path}).size(), 1u);
    m_view->DropAllMediaLibraryItemsToTimeline();
    ASSERT_EQ(editedClips(), (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4"), QStringLiteral("c.mp4")}));
    CMediaLibraryCtrlThumbnails *control = m_view->GetMediaLibraryControl();
    // The tiles need a laid-out area, since the drop points below are computed from their
    // rectangles and the control's height.
    control->resize(300, 400);
    control->SetListMode(true);

    const auto libraryNames = [&] {
        QStringList names;
        for (const MediaLibraryItemInfo &item : items())
            names.append(QFileInfo(item.m_path).fileName());
        return names;
    };
    const auto tileNames = [&] {
        QStringList names;
        // The control is asked for tiles until it has none at that index, so a tile left over
        // after a move would show up as an extra name.
        for (int i = 0; control->GetItemInfo(i); ++i)
            names.append(QFileInfo(control->GetItemInfo(i)->m_path).fileName());
        return names;
    };
    // Each row starts from the order the one before left. From a, b, c, dropping c on tile 0 gives
    // c, a, b; dropping it below the last tile gives a, b, c again; dropping a on tile 1 gives b,
    // a, c. In the last row sync is off, so the timeline stays at a, b, c while the library
    // changes.
    const struct
    {
        bool sync;
        const char *dragged;
        int at; // tile index, -1 below the last
        QStringList order, timeline;
    } rows[] = {
        {true, "c.mp4", 0, {"c.mp4", "a.mp4", "b.mp4"}, {"c.mp4", "a.mp4", "b.mp4"}},
        {true, "c.mp4", -1, {"a.mp4", "b.mp4", "c.mp4"}, {"a.mp4", "b.mp4", "c.mp4"}},
        {false, "a.mp4", 1, {"b.mp4", "a.mp4", "c.mp4"}, {"a.mp4", "b.mp4", "c.mp4"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.dragged);
        setOption(&prefs::ControlPreferences::m_SyncMedialibraryAndTimeline, row.sync);
        std::int32_t id = -1;
        // The item is found by name on every row, since its position changes with the moves while
        // its id is what the drag carries.
        for (const MediaLibraryItemInfo &item : items())
            if (QFileInfo(item.m_path).fileName() == QLatin1String(row.dragged))
                id = item.GetItemId();
        QMimeData data;
        platform::ui::SetInProgramData(data, QLatin1String(medialib::kMediaLibElementFormat),
                                       medialib::SerializeItemIds({id}));
        // A negative index means a point near the bottom edge, below the three tiles, which moves
        // the item to the end. Otherwise the centre of the tile's first rectangle is used, well
        // away from its borders.
        const QPoint point = row.at < 0 ? QPoint(10, control->height() - 5)
                                        : control->GetItem(row.at)->GetRects().front().center();
        EXPECT_EQ(control->OnDrop(data, 0, point), platform::ui::DROPEFFECT_MOVE);
        EXPECT_EQ(libraryNames(), row.order);
        EXPECT_EQ(tileNames(), row.order) << "the tiles follow the view's list";
        EXPECT_EQ(editedClips(), row.timeline);
    }
}

// ---- the item menu's commands and removal ----

namespace {

QStringList libraryNames(const medialib::MediaFileList &list)
{
    QStringList names;
    for (const MediaLibraryItemInfo &item : list)
        names.append(QFileInfo(item.m_path).fileName());
    return names;
}

// Answers the removal question as the user's button would.
platform::ui::ModalScript::DialogAction removalAnswer(const char *button, bool untick = false)
{
    // Copied into the returned function, because it is called later, when the dialog comes up.
    const QByteArray which(button);
    return [which, untick](platform::ui::Dialog &dialog) {
        // The reference form of the cast throws if another dialog takes the answer, so a wrong
        // question is noticed.
        auto &question = dynamic_cast<CDialogMediaLibraryDeleteFiles &>(dialog);
        if (untick)
            question.m_bConfirm = 0;
        // Two values make four buttons: the return value says remove or not, the flag says whether
        // it holds for the rest. "yes" is 1 without the flag, "yes to all" 1 with it, "no" 0
        // without it and "cancel" 0 with it.
        if (which == "yes to all" || which == "cancel")
            question.m_bApplyToAll = 1;
        return which == "yes" || which == "yes to all" ? 1 : 0;
    };
}

} // namespace

TEST_F(ViewMediaLibraryTest, InStepWithTheTimelineRemovalRebuildsItOrClosesTheFile)
{
    platform::ui::ModalScript script;
    setOption(&prefs::ControlPreferences::m_SyncMedialibraryAndTimeline, true);
    const std::vector<QString> mp4 = copies("mp4_h264_aac.mp4", {"a.mp4", "b.mp4", "c.mp4"});
    for (const QString &path : mp4)
        ASSERT_EQ(add({path}).size(), 1u);
    m_view->DropAllMediaLibraryItemsToTimeline();
    ASSERT_TRUE(m_view->IsSourceLoaded());

    // Both positions refer to the list as it was before the call. If the second were applied after
    // the first removal, position 2 would no longer exist; b.mp4 alone has to remain.
    EXPECT_TRUE(m_view->panels().libraryCommands.removeItems({0, 2}));
    EXPECT_EQ(libraryNames(items()), QStringList{QStringLiteral("b.mp4")});
    ASSERT_TRUE(m_view->IsSourceLoaded());
    EXPECT_EQ(editedClips(), QStringList{QStringLiteral("b.mp4")});

    // Position 0 is now b.mp4, since the list closed up after the first removal.
    EXPECT_TRUE(m_view->panels().libraryCommands.removeItems({0}));
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(m_view->GetMediaLibraryControl()->GetItemCount(), 0);
    EXPECT_FALSE(m_view->IsSourceLoaded()) << "the last item gone closes the file";
}

TEST_F(ViewMediaLibraryTest, RemovingFilesUsedOnTheTimelineAsksForEach)
{
    // The number of answers is also the number of questions expected. "no" keeps a.mp4 and goes on
    // to ask for b.mp4. "cancel" stops at the first question, keeps both and gives false. "yes to
    // all" asks once for two files. Clearing the confirm box with "yes" also asks once, as the
    // second file is then removed without a question.
    const struct
    {
        const char *name;
        std::vector<platform::ui::ModalScript::DialogAction> answers; // for a.mp4, then b.mp4
        bool result;
        QStringList left;
        bool confirmAfter;
    } rows[] = {
        {"no then yes", {removalAnswer("no"), removalAnswer("yes")}, true, {QStringLiteral("a.mp4")}, true},
        {"cancel first", {removalAnswer("cancel")}, false, {QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}, true},
        {"yes to all", {removalAnswer("yes to all")}, true, {}, true},
        {"box cleared", {removalAnswer("yes", true)}, true, {}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Set again for each row, because clearing the box switches the option off for good, and a
        // row that followed would then ask nothing.
        setOption(&prefs::ControlPreferences::m_ConfirmDeleteFileFromTimeline, true);
        m_view->ClearMediaFiles();
        m_view->CloseCurrentSource();
        const std::vector<QString> mp4 = copies("mp4_h264_aac.mp4", {"a.mp4", "b.mp4"});
        for (const QString &path : mp4)
            ASSERT_EQ(add({path}).size(), 1u);
        m_view->DropAllMediaLibraryItemsToTimeline();
        ASSERT_EQ(editedClips(), (QStringList{QStringLiteral("a.mp4"), QStringLiteral("b.mp4")}));

        // Made after the files are on the timeline, so only questions from the removal are
        // counted.
        platform::ui::ModalScript script;
        // Queued in order: the first answer goes to the question for a.mp4, the second to the one
        // for b.mp4.
        for (const auto &answer : row.answers)
            script.answerDialog(566, answer);
        EXPECT_EQ(m_view->panels().libraryCommands.removeItems({0, 1}), row.result);
        EXPECT_EQ(dialogsOf(script, 566), static_cast<int>(row.answers.size()));
        EXPECT_EQ(libraryNames(items()), row.left);
        EXPECT_EQ(m_view->options().m_ConfirmDeleteFileFromTimeline != 0, row.confirmAfter);
        if (!row.left.isEmpty() && m_view->IsSourceLoaded()) {
            EXPECT_EQ(editedClips(), row.left) << "the timeline keeps only what the library keeps";
        }
    }
    // The option off: the next removal asks nothing.
    const std::vector<QString> more = copies("mp4_h264_aac.mp4", {"c.mp4"});
    ASSERT_EQ(add({more[0]}).size(), 1u);
    m_view->DropAllMediaLibraryItemsToTimeline();
    // A new script with no answers, so its count starts at zero and a question asked after all
    // would be seen.
    platform::ui::ModalScript silent;
    EXPECT_TRUE(m_view->panels().libraryCommands.removeItems({0}));
    EXPECT_EQ(dialogsOf(silent, 566), 0);
    EXPECT_TRUE(items().empty());
}

TEST_F(ViewMediaLibraryTest, RemovalTakesTheSelectedItemsWhateverTheFilterShowsAndUnpairsCameras)
{
    platform::ui::ModalScript script;
    const std::vector<QString> mp4 = copies("mp4_h264_aac.mp4", {"alpha.mp4", "beta.mp4", "gamma.mp4"});
    for (const QString &path : mp4)
        ASSERT_EQ(add({path}).size(), 1u);
    CMediaLibraryCtrlThumbnails *library = m_view->GetMediaLibraryControl();
    // With the filter on, gamma.mp4 is the only tile and has index 0, while in the library it is
    // third. If the tile index were used as a library position, alpha.mp4 would be removed
    // instead.
    library->SetFilterText(QStringLiteral("gamma"));
    library->SelectIndex(0);
    m_view->OnRemoveMediaLibraryItems();
    library->SetFilterText(QString());
    EXPECT_EQ(libraryNames(items()), (QStringList{QStringLiteral("alpha.mp4"), QStringLiteral("beta.mp4")}));

    m_view->panels().mediaLibrary.PairCameras(items()[0].GetItemId(), items()[1].GetItemId());
    EXPECT_TRUE(m_view->panels().libraryCommands.removeItems({1}));
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(items()[0].m_partner, nullptr) << "no partner left pointing at a removed item";
}

// Undo of a removal pairs the camera it brings back with the other camera of its pair again; Redo
// unpairs them again.
TEST_F(ViewMediaLibraryTest, UndoOfARemovalPairsTheCamerasAgain)
{
    platform::ui::ModalScript script;
    // In step with the timeline, the removal changes the edited tab as well, and becomes an action
    // that the view's Undo and Redo can run.
    setOption(&prefs::ControlPreferences::m_SyncMedialibraryAndTimeline, true);
    const std::vector<QString> mp4 = copies("mp4_h264_aac.mp4", {"cam1.mp4", "cam2.mp4"});
    for (const QString &path : mp4)
        ASSERT_EQ(add({path}).size(), 1u);
    m_view->panels().mediaLibrary.PairCameras(items()[0].GetItemId(), items()[1].GetItemId());
    m_view->DropAllMediaLibraryItemsToTimeline();
    ASSERT_TRUE(m_view->IsSourceLoaded());

    // The item that goes takes the pair with it: the camera left behind must lose its partner
    // pointer.
    EXPECT_TRUE(m_view->panels().libraryCommands.removeItems({1}));
    ASSERT_EQ(libraryNames(items()), QStringList{QStringLiteral("cam1.mp4")});
    EXPECT_EQ(items()[0].m_partner, nullptr);
    m_view->OnEditUndo();
    ASSERT_EQ(libraryNames(items()), (QStringList{QStringLiteral("cam1.mp4"), QStringLiteral("cam2.mp4")}));
    // Checked from both sides, since each item holds its own pointer and restoring one would leave
    // half a pair. Paths are compared because the item brought back is a new element in the list.
    for (const auto &[item, other] : {std::pair{0, 1}, std::pair{1, 0}}) {
        ASSERT_NE(items()[item].m_partner, nullptr) << "the pair is whole again";
        EXPECT_EQ(items()[item].m_partner->m_path, items()[other].m_path);
    }
    m_view->OnEditRedo();
    ASSERT_EQ(libraryNames(items()), QStringList{QStringLiteral("cam1.mp4")});
    EXPECT_EQ(items()[0].m_partner, nullptr);
}

TEST_F(ViewMediaLibraryTest, ItemMenuCommands)
{
    platform::ui::ModalScript script;
    setOption(&prefs::ControlPreferences::m_IndexMPA, false);
    const std::vector<QString> mp4 = copies("mp4_h264_aac.mp4", {"a.mp4", "b.mp4", "c.mp4"});
    for (const QString &path : mp4)
        ASSERT_EQ(add({path}).size(), 1u);
    CMediaLibraryCtrlThumbnails *library = m_view->GetMediaLibraryControl();

    // Copy: the selection's paths, one a line, no break after the last.
    m_view->OnSelectAllMediaLibraryItems();
    std::vector<int> selected;
    library->GetSelectedIndices(selected);
    EXPECT_EQ(selected, (std::vector<int>{0, 1, 2}));
    m_view->OnCopyMediaLibraryPaths();
    EXPECT_EQ(platform::ui::GetClipboardText(), mp4[0] + QStringLiteral("\r\n") + mp4[1] + QStringLiteral("\r\n") + mp4[2]);

    // Browse: each selected file that still exists goes to the file manager.
    QStringList shown;
    {
        // A copy of the current shell services with only showItems replaced. It is installed for
        // this block, and the former services return when the block ends, before the list is
        // compared.
        platform::ui::DesktopShell shell = platform::ui::DesktopShellSlot().get();
        shell.showItems = [&shown](const QStringList &uris) {
            shown += uris;
            return true;
        };
        platform::ScopedService installed(platform::ui::DesktopShellSlot(), shell);
        // The file goes while its item stays in the library and selected, so the command has to
        // check the disk: of three paths, only the first and third are shown.
        ASSERT_TRUE(QFile::remove(mp4[1]));
        m_view->OnBrowseMediaLibraryFile();
    }
    EXPECT_EQ(shown, (QStringList{QUrl::fromLocalFile(mp4[0]).toString(), QUrl::fromLocalFile(mp4[2]).toString()}));

    // The index item: grey for MP4, and for MPEG audio while its option is off.
    const auto indexGrey = [this, library, &script](int index) {
        // Selects the tile, opens the item menu and looks at the last request the script recorded,
        // which has to be a popup menu. A menu without the index item counts as a failure, not as
        // an enabled one.
        library->SelectIndex(index);
        m_view->OnMediaLibraryCtrlMessage(0, 0);
        const platform::ui::ModalRequest &menu = script.asked().back();
        EXPECT_EQ(menu.kind, platform::ui::ModalRequest::Kind::PopupMenu);
        for (const platform::ui::ModalRequest::MenuItem &item : menu.menuItems)
            if (item.id == shell::kCmdLibraryIndex)
                return (item.flags & MF_GRAYED) != 0;
        ADD_FAILURE() << "no index item";
        return false;
    };
    EXPECT_TRUE(indexGrey(0)) << "MP4";
    for (const bool mpa : {false, true}) {
        SCOPED_TRACE(mpa ? "MP3, IndexMPA on" : "MP3, IndexMPA off");
        m_view->ClearMediaFiles();
        // The option is set before the file is added; with it off the item is grey, with it on it
        // can be chosen, so the expected value is the opposite of mpa.
        setOption(&prefs::ControlPreferences::m_IndexMPA, mpa);
        ASSERT_EQ(add({fixture("audio_vbr.mp3")}).size(), 1u);
        EXPECT_EQ(indexGrey(0), !mpa);
    }
}

// ---- refreshing after settings changes ----

TEST_F(ViewMediaLibraryTest, TheInterlacedFieldsSwitchReloadsAnMp4KeepingTheUsersPlace)
{
    platform::ui::ModalScript script;
    ASSERT_EQ(add({fixture("mp4_h264_interlaced.mp4")}).size(), 1u);
    m_view->DropAllMediaLibraryItemsToTimeline();
    ASSERT_TRUE(m_view->IsSourceLoaded());
    slider::SliderWidget &slider = m_view->control;
    const std::int64_t length = m_view->GetSourceLength();
    ASSERT_GT(length, 0);
    ASSERT_GE(slider.AddMarkerAt(length / 4), 0);
    ASSERT_GE(slider.AddMarkerAt(length / 2), 0);
    slider.SetZoom(2.0);
    slider.SetPosition(length / 3);
    // The slider's own values are noted after the changes, not the ones asked for, because it may
    // round a position or limit a zoom.
    const std::int32_t markers = slider.GetMarkerCount();
    const std::int32_t intervals = slider.GetIntervalCount();
    const double zoom = slider.GetZoom();
    const std::int64_t position = slider.GetPosition();

    // Switched on and then off, so the second reload starts from a state that has already been
    // restored once; an error that adds up would show there.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        prefs::ControlPreferences page = m_view->options();
        page.m_NavigateToInterlacedFields = on ? 1 : 0;
        m_view->SetControlPreferences(page);
        ASSERT_TRUE(m_view->IsSourceLoaded());
        EXPECT_EQ(slider.GetMarkerCount(), markers);
        EXPECT_EQ(slider.GetIntervalCount(), intervals);
        EXPECT_DOUBLE_EQ(slider.GetZoom(), zoom);
        EXPECT_EQ(slider.GetPosition(), position);
    }
}

TEST_F(ViewMediaLibraryTest, ARendererChangeWhilePlayingKeepsPlayingAtThePosition)
{
    platform::ui::ModalScript script;
    ASSERT_EQ(add({fixture("mp4_h264_aac.mp4")}).size(), 1u);
    m_view->DropAllMediaLibraryItemsToTimeline();
    ASSERT_TRUE(m_view->IsSourceLoaded());
    CMpegPlayerAdv *player = m_view->GetEditingPlayerAdv();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(SUCCEEDED(player->Run()));
    ASSERT_TRUE(waitFor([player] { return player->GetState(0) == DSUtils::CDSPlayer::kStateRunning; }, kWaitBound,
                        "the editing player running"));
    prefs::PlaybackPreferences page = m_view->options();
    // Picks a value other than the current one, whatever that is, so that the page really changes.
    page.m_VideoRenderer = page.m_VideoRenderer == 0 ? 1 : 0;
    m_view->SetPlaybackPreferences(page);
    // Fetched again, because changing the renderer may replace the player; the old pointer must
    // not be used after that.
    player = m_view->GetEditingPlayerAdv();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(waitFor([player] { return player->GetState(0) == DSUtils::CDSPlayer::kStateRunning; }, kWaitBound,
                        "the editing player running again"));
}

// ---- another interface language ----

TEST_F(ViewMediaLibraryTest, AnotherLanguageRelabelsThePaneCaptionTheItemMenuAndTheFileNameMenu)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("language"));
    const QString path = folder + QStringLiteral("/deu.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A small language file with just the texts this test looks for, so a label found in German
    // can only have come from here.
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<XMLLang id=\"0\" language=\"Deutsch\" version=\"1.0\">"
               "<Text id=\"spl_medialibrary\" text=\"MEDIATHEK\"/>"
               "<Text id=\"spl_remove\" text=\"Entfernen\"/>"
               "<Text id=\"spl_copy_to_clipboard\" text=\"Kopieren\"/>"
               "<Text id=\"spl_browse_file\" text=\"Im Ordner zeigen\"/>"
               "</XMLLang>\n");
    file.close();
    InterfaceLanguage language(folder);
    ASSERT_TRUE(language.LoadLanguageFile(path));
    // The application keeps a pointer to this local object. The guard is declared after it and so
    // runs before it is destroyed, also when an ASSERT leaves the test early.
    SetApplicationLanguage(&language);
    const auto restore = qScopeGuard([] { SetApplicationLanguage(nullptr); });
    // The order matters: the controls are bound and laid out first, so that they exist when the
    // new texts are put on them.
    m_view->DoDataExchange();
    m_view->LayoutInfoLabels();
    m_view->RetranslateTexts();

    auto *caption = dynamic_cast<controls::CSkinStatic *>(m_view->GetDlgItem(shell::kCtlMediaLibraryLabel));
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetText(), QStringLiteral("MEDIATHEK"));

    platform::ui::ModalScript script;
    ASSERT_EQ(add({fixture("mp4_h264_aac.mp4")}).size(), 1u);
    m_view->GetMediaLibraryControl()->SelectIndex(0);
    // The item menu gets its texts when it opens, so it is opened after the change and read from
    // the script's last request.
    m_view->OnMediaLibraryCtrlMessage(0, 0);
    ASSERT_FALSE(script.asked().empty());
    QStringList itemTexts;
    for (const platform::ui::ModalRequest::MenuItem &item : script.asked().back().menuItems)
        itemTexts.append(item.text);
    EXPECT_TRUE(itemTexts.contains(QStringLiteral("Entfernen"))) << itemTexts.join(u'|').toStdString();
    EXPECT_TRUE(itemTexts.contains(QStringLiteral("Kopieren"))) << itemTexts.join(u'|').toStdString();

    auto *name = dynamic_cast<controls::CSkinStatic *>(m_view->GetDlgItem(shell::kCtlInputNameLabel));
    ASSERT_NE(name, nullptr);
    platform::ui::Menu *menu = name->GetContextMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(menu->GetSubMenu(1), nullptr);
    // The file name menu is made beforehand and has to be relabelled in place. Its entries are
    // read by command id, which does not depend on their order.
    EXPECT_EQ(menu->GetSubMenu(0)->GetMenuString(32780, MF_BYCOMMAND), QStringLiteral("Kopieren"));
    EXPECT_EQ(menu->GetSubMenu(1)->GetMenuString(32919, MF_BYCOMMAND), QStringLiteral("Im Ordner zeigen"));
}

// ---- indexing the MPEG files of a folder ----

namespace {

// A job file's text (UTF-16 with its byte-order mark).
QString utf16Text(const QByteArray &bytes)
{
    // Two bytes make one character, hence half the size. The byte-order mark tells fromUtf16 the
    // order of the bytes and does not become part of the text.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
}

} // namespace

TEST_F(ViewMediaLibraryTest, AFoldersMpegFilesGetIndexesOnceAndTheFolderIsOfferedAgain)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("mpegfolder"));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));
    // Three kinds of MPEG file, one of them in a subfolder, so the search has to go down the tree.
    // The MP4 copied next to them has to be passed over.
    const QStringList media = {folder + QStringLiteral("/mpeg2_ps.vob"), folder + QStringLiteral("/first.ts"),
                               folder + QStringLiteral("/sub/h264_es.h264")};
    ASSERT_TRUE(QFile::copy(fixture("mpeg2_ps.vob"), media[0]));
    ASSERT_TRUE(QFile::copy(fixture("mpeg2_lowrate.ts"), media[1]));
    ASSERT_TRUE(QFile::copy(fixture("h264_es.h264"), media[2]));
    ASSERT_TRUE(QFile::copy(fixture("mp4_h264_aac.mp4"), folder + QStringLiteral("/other.mp4")));

    // The run has to be attached before it can be started; the command below uses it.
    ASSERT_EQ(m_view->Run().Attach(), S_OK);
    platform::ui::ModalScript script;
    // The answer is queued before the command, since the folder chooser opens inside it and has to
    // find its answer waiting.
    script.answerFileDialog({folder});
    m_view->OnIndexMpegFilesInFolder();
    ASSERT_TRUE(m_view->Run().IsRunning());
    ASSERT_TRUE(waitFor([this] { return !m_view->Run().IsRunning(); }, kWaitBound, "the indexing run ending"));
    HRESULT hr = S_OK;
    // The same helper that reads indexes checks them, so an empty or broken file under the right
    // name would not pass.
    MPEG2Helper reader(m_view->GetComponentsRegistryPath(), g_ComponentProfile, &hr);
    ASSERT_TRUE(SUCCEEDED(hr));
    for (const QString &path : media) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(reader.ValidateIndex(path + QStringLiteral(".mlmix"), 0), S_OK);
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/other.mp4.mlmix")));
    EXPECT_EQ(boxesAsking(script, "No new files for indexing found!"), 0);

    // Again: nothing is left to index, and the folder chosen last is where the chooser opens.
    script.answerFileDialog({folder});
    // The indexes made a moment ago are found valid, so there is nothing to do. The box counted
    // below appeared zero times after the first run and must appear once now.
    m_view->OnIndexMpegFilesInFolder();
    EXPECT_EQ(boxesAsking(script, "No new files for indexing found!"), 1);
    QStringList starts;
    for (const platform::ui::ModalRequest &request : script.asked())
        if (request.kind == platform::ui::ModalRequest::Kind::FileDialog)
            starts.append(request.initialFolder);
    ASSERT_EQ(starts.size(), 2);
    EXPECT_EQ(starts[1], folder);

    // A cancelled chooser ends the command silently.
    script.answerFileDialogCancel();
    // The count is taken before the call, and one more request is the chooser itself: no box
    // follows it.
    const std::size_t asked = script.asked().size();
    m_view->OnIndexMpegFilesInFolder();
    EXPECT_EQ(script.asked().size(), asked + 1);
}

TEST_F(ViewMediaLibraryTest, IndexJobsNameAWritablePlaceOrRefuseWithoutTouchingOldIndexes)
{
    const QString folder = TestEnv::makeTempDir(QStringLiteral("readonly"));
    const QString media = folder + QStringLiteral("/x.vob");
    ASSERT_TRUE(QFile::copy(fixture("mpeg2_ps.vob"), media));
    // An index name with five bytes of other content, to show that building a job only names the
    // index and does not write or delete it.
    const QString stale = media + QStringLiteral(".mlmix");
    {
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("stale");
    }
    const QString job = TestEnv::makeTempDir(QStringLiteral("job")) + QStringLiteral("/job.xml");

    // Writable: the index goes beside the media, and the old file is left as it was.
    ASSERT_TRUE(m_view->panels().libraryCommands.buildIndexJob(job, {media}));
    QFile written(job);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QString jobText = utf16Text(written.readAll());
    EXPECT_TRUE(jobText.contains(stale)) << jobText.toStdString();
    QFile old(stale);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("stale"));
    old.close();

    // Read-only: the index folder instead (unless the tests run with rights over every folder).
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const auto restore = qScopeGuard(
        [folder] { QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); });
    // Shows whether the read-only folder really holds files off. An account with rights over every
    // folder can still create the probe, and then this part is passed over.
    QTemporaryFile probe(folder + QStringLiteral("/probe-XXXXXX"));
    if (!probe.open()) {
        platform::ui::ModalScript script;
        const bool built = m_view->panels().libraryCommands.buildIndexJob(job, {media});
        const QString inIndexFolder = GetIndexFileName(media, true, false, kIndexKindMlmix);
        // Both outcomes are allowed: where the index folder can be used the job names it, and
        // otherwise the job is refused with one box. In neither case may the index beside the
        // media change.
        if (built) {
            // Closed and opened again, so that the job file is read from its start with the new
            // content.
            written.close();
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            const QString text = utf16Text(written.readAll());
            EXPECT_TRUE(text.contains(inIndexFolder)) << text.toStdString();
        } else {
            EXPECT_EQ(boxesAsking(script, "cannot create file"), 1) << "refused with the cannot-create box";
        }
        // Five bytes is the length of "stale", the text written above.
        EXPECT_EQ(QFileInfo(stale).size(), 5) << "the old index is untouched";
    }

    // A name longer than the record holds is refused, never cut.
    const QString deep = TestEnv::makeTempDir(QStringLiteral("deep")) + QLatin1Char('/') + QString(200, u'd');
    QString longFolder = deep;
    for (int i = 0; i < 5; ++i)
        longFolder += QLatin1Char('/') + QString(200, u'e');
    ASSERT_TRUE(QDir().mkpath(longFolder));
    const QString longMedia = longFolder + QStringLiteral("/y.vob");
    ASSERT_TRUE(QFile::copy(fixture("mpeg2_ps.vob"), longMedia));
    platform::ui::ModalScript script;
    EXPECT_FALSE(m_view->panels().libraryCommands.buildIndexJob(job, {longMedia}));
    EXPECT_EQ(boxesAsking(script, "cannot create file"), 1);
}

TEST_F(ViewMediaLibraryTest, AnIndexRunThatCannotStartLeavesNothingRunningShownOrBehind)
{
    ASSERT_EQ(m_view->Run().Attach(), S_OK);
    const QString job = TestEnv::makeTempDir(QStringLiteral("badjob")) + QStringLiteral("/job.xml");
    {
        QFile file(job);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The job file exists but is no job, so the start gets as far as reading it and fails
        // there, after things have been set up that need to be undone.
        file.write("not a job");
    }
    platform::ui::ModalScript script;
    // A failed start has to clean up after itself: the return value, the running state, the job
    // file, the progress window and the timer are checked one by one.
    EXPECT_FALSE(m_view->Run().StartIndexJob(job, 1));
    EXPECT_FALSE(m_view->Run().IsRunning());
    EXPECT_FALSE(QFileInfo::exists(job)) << "the job file is deleted";
    EXPECT_FALSE(script.asked().empty()) << "the user is told";
    EXPECT_FALSE(clipwright::test::topWindowShown<CDialogProgress>(m_view->GetWidget()));
    // Killing a timer that does not exist gives false, so this shows that the failed start left no
    // run timer behind.
    EXPECT_FALSE(m_view->KillTimer(shell::kTimerRunProgress)) << "the run timer is not left running";
}
