/*
 * Drives a real ProjectsPanel through in-memory doubles and checks what it leaves in the tabs'
 * texts, in files on disk and in the calls back to its host. A test fills the doubles' public
 * fields, calls one panel method, and reads the outcome from those fields or from the file
 * written. Where timelines are compared, CTimelinesXml reads the stored XML back into a
 * KVN_TimeLine, so the checks look at clips and groups and not at the text. The fields are set
 * after the panel is built, and have to be in place before the call under test.
 */
#include "shell/CommandTable.h"
#include "shell/ViewOptions.h"
#include "shell/panels/IProjectLibrary.h"
#include "shell/panels/IProjectOutput.h"
#include "shell/panels/IProjectSteps.h"
#include "shell/panels/IProjectTabs.h"
#include "shell/panels/IProjectsPanelHost.h"
#include "shell/panels/ProjectsPanel.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "SourceLoaderHostDouble.h"

#include "common/TestEnv.h"
#include "common/QStringPrinter.h"
#include "common/TestFiles.h"
#include "common/Text.h"
#include "medialib/MediaFileList.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"
#include "shell/StartupChecks.h"

#include "platform/base/Text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// The projects panel alone, on a host that holds the editing tabs' texts and project paths.

namespace {

using clipwright::test::TestEnv;

using clipwright::test::q;

// The tabs as the view keeps them; every other call answers nothing.
class TabsHost final : public shell::IProjectsPanelHost, public shell::IProjectSteps, public shell::IProjectTabs
{
public:
    // No tab is active until a test chooses one. Setting this to `playerTab` puts the panel on the
    // player's tab, any other id on an editing tab.
    int activeTab = -1;
    int playerTab = 0;
    std::map<int, QString> names;
    std::map<int, QString> texts;
    // Paths the panel told each tab to let go of, in the order of the calls and with repeats kept.
    std::map<int, QStringList> forgotten;

    QWidget *GetWidget() const override { return nullptr; }
    QWidget *GetMainFrameWindow() const override { return nullptr; }
    void ChangeCommandState(const shell::CommandStateChange &) override {}
    const shell::CommandContext &CommandState() const override { return m_commandState; }
    void LoadFile(const QString &, bool, bool) override {}
    void AddToRecentFileList(const QString &) override {}
    void CloseCurrentSource() override {}
    bool AskSaveBeforeReplacing() override { return true; }
    void ForgetReplacingAnswer() override {}
    void DiscardReplacedProject() override {}
    void ResetForNextFile() override {}
    void StopTimeSwitchWarnings() override {}
    void SetCurrentAccuracyMode(std::int32_t) override {}
    bool IsFrameAccuracyModeOn() const override { return false; }
    // The project a timeline is applied through: written to `tempProject`, its path kept in `loaded`.
    QString tempProject;
    // Stays empty until LoadProjectSource is called, so a test can tell a load that happened from
    // one that did not.
    QString loaded;
    int LoadProjectSource(const QString &path) override
    {
        loaded = path;
        return 0;
    }
    QString GetTempProjectPath() override { return tempProject; }
    void SetPreviewProjectLoaded() override {}
    void UpdateMediaLibraryPanel() override {}
    ISliderControl *TimelineControl() const override { return nullptr; }
    std::int32_t GetMarkerKind() override { return 0; }
    void SetMarkerKind(std::int32_t) override {}
    void RestoreProjectMarkers(const std::vector<KVN_TimeLineMarker> &) override {}
    void SetCurrentPosition(std::int64_t) override {}
    void ShowFrameThumbnails(bool) override {}
    void ShowAudioWaveform(bool) override {}
    int GetActiveTabId() const override { return activeTab; }
    int GetPlayerTabId() const override { return playerTab; }
    const std::map<int, QString> &GetTabProjectNames() const override { return names; }
    QString GetDefaultProjectFileName() const override { return QString(); }
    QString GetTabTimelineText(int tab) const override
    {
        // Looked up with find, as operator[] is not available in a const method and would add an
        // entry for an unknown tab. A tab without a text gives an empty string.
        const auto it = texts.find(tab);
        return it == texts.end() ? QString() : it->second;
    }
    std::map<int, QString> GetTabTimelineTexts() const override { return texts; }
    void SetTabTimelineText(int tab, const QString &text) override { texts[tab] = text; }
    // Appends, so several calls for one tab add up; a tab seen for the first time starts from an
    // empty list.
    void ForgetTabFiles(int tab, const QStringList &paths) override { forgotten[tab] += paths; }
    void ResetProjectTabs() override {}
    void AddProjectTab(const QString &, const QString &, const KVN_TimeLine &) override {}
    void RenameProjectTab(int, const QString &) override {}
    editing::IBatchManager *GetBatchManager() const override { return nullptr; }
    std::shared_ptr<void> RestoringStreamChoicesOf(int, const KVN_TimeLine &) override { return nullptr; }
    void RebuildStreamSelection() override {}
    void ApplyProjectTimeline(const KVN_TimeLine &) override {}
    // Into memory (a backup) an empty project's document; to a file nothing.
    QString SaveProjectFile(const QString &path, bool, bool &saved, CXmlTextBuffer *memory) override
    {
        // An array and not a pointer, so that sizeof gives the length of the text; the 1 taken off
        // below is the terminating null, which must not end up in the document.
        static constexpr char kEmptyProject[] = "<timelines version=\"2\">\r\n</timelines>\r\n";
        // Without a buffer `saved` becomes false, and the path is returned all the same: a caller
        // has to look at `saved`, not at the result.
        saved = memory && memory->Append(kEmptyProject, sizeof kEmptyProject - 1);
        return path;
    }
    void WriteProjectBackup() override {}
    bool MeasureDroppedMediaFile(const QString &, double &) override { return false; }

private:
    shell::CommandContext m_commandState;
};

// The saving side, answering nothing but the clips of the listed files.
class NoOutput final : public shell::IProjectOutput
{
public:
    void SetOutputFileNameText(const QString &) override {}
    void ShowOutputDestination(const QString &) override {}
    void ShowOutputFileLabel(const QString &) override {}
    QString GetRecoveryOutputFolder() const override { return QString(); }
    QString GetSourceTitle() const override { return QString(); }
    QString GetMediaSourceFolder() const override { return QString(); }
    bool BuildTimelinesFromEditor(KVN_TimeLines &) override { return false; }
    bool AddTaskToBatchList() override { return false; }
    int UpdateSelectedBatchTask() override { return 0; }
    void RememberEditOrigin(const KVN_TimeLine &) override {}
    void ForgetEditOrigin() override {}
    int ChangedEditOriginRow() override { return -1; }
    std::optional<bool> IsListedTaskUnchanged(int) override { return std::nullopt; }
    int UpdateBatchTask(int) override { return 0; }
    // A clip over the whole of each file, as the library lists them.
    bool AreFilesInMediaLibrary(std::vector<KVN_TimeLineClip> &clips,
                                const std::vector<std::pair<QString, QString>> &files) override
    {
        // Adds one clip per listed file, in the order given, after whatever `clips` already holds.
        // A file listed twice gives two clips.
        for (const auto &[path, index] : files) {
            KVN_TimeLineClip &clip = clips.emplace_back();
            clip.src = path;
            clip.index = index;
        }
        return true;
    }
};

// The library: `items` only, each camera pair linked through the items' partners.
class NoLibrary final : public shell::IProjectLibrary
{
public:
    // Answers from the flag alone, not from `items`: a test that adds items also has to set
    // `empty` to false.
    bool IsEmpty() const override { return empty; }
    const MediaLibraryItemInfo *FindByPath(const QString &path) const override
    {
        // The first item with exactly this path wins. The pointer returned leads into `items`, so
        // it is good only as long as that item stays there.
        for (const MediaLibraryItemInfo &item : items)
            if (item.m_path == path)
                return &item;
        return nullptr;
    }
    // The first camera's item is the one whose file names CAM1.
    const MediaLibraryItemInfo *FindCameraPairItem(const MediaLibraryItemInfo &item, int which) const override
    {
        if (!item.m_partner)
            return nullptr;
        // The item itself is returned when the camera asked for is its own, otherwise its partner.
        // For trip_CAM2 `first` is false: with `which` 2 the comparison is false == false, giving
        // the item; with `which` 1 it is true == false, giving the partner, CAM1. Any `which`
        // other than 1 counts as the second camera.
        const bool first = item.m_path.contains(QStringLiteral("CAM1"));
        return (which == 1) == first ? &item : item.m_partner;
    }
    void Clear() override {}
    std::vector<std::int32_t> AppendFiles(const MediaFileEntries &, bool) override { return {}; }
    std::vector<int> RequiredIndexationItems() const override { return {}; }
    bool IndexItems(const std::vector<int> &, int, std::shared_ptr<void>) override { return false; }

    bool empty = true;
    // A deque, because adding at its end leaves earlier items where they are: `m_partner` and the
    // pointers handed out by the lookups point straight at them. A vector could move them as it
    // grows.
    std::deque<MediaLibraryItemInfo> items;
};

// The panel over the tabs' host.
struct Projects
{
    // The order of the members matters: they are built from top to bottom, and `source` and
    // `panel` are given the ones above them. In the reverse order of destruction the panel goes
    // first, while all it was given still exists.
    TabsHost host;
    shell::WindowOptions window{};
    shell::ControlOptions control{};
    // No source is loaded.
    SourceLoaderHostDouble sourceHost;
    medialib::MediaFileList sourceFiles;
    shell::SourceLoaderPanel source{sourceHost, sourceHost, nullptr, control, sourceFiles};
    NoOutput output;
    NoLibrary library;
    // The same host is passed three times, once for each of the three interfaces it implements.
    shell::ProjectsPanel panel{host, host, window, control, source, host, output, library};
};

using clipwright::test::readFile;

} // namespace

TEST(ProjectsPanelTest, PlayerTabSavesTheTextOfTheTabWhosePathItUses)
{
    Projects projects;
    TabsHost &host = projects.host;
    shell::ProjectsPanel &panel = projects.panel;
    const QString dir = TestEnv::makeTempDir(q("projects-panel"));
    const QString first = q("<timelines version=\"2\">\r\n</timelines>\r\n");
    const QString second = q("<timelines version=\"2\">\r\n<timeline/>\r\n</timelines>\r\n");
    // Tab 7 has no project path; tab 9's path is the one written to, so tab 9's text is written.
    host.activeTab = host.playerTab;
    // The two texts differ by a single timeline element, which is enough for the comparison of the
    // file to show which tab was written.
    host.texts = {{7, first}, {9, second}};
    host.names = {{7, QString()}, {9, dir + q("/nine.cwp")}};
    bool saved = false;
    const QString path = dir + q("/player.cwp");
    EXPECT_EQ(panel.SaveProjectFile(path, false, saved, nullptr), path);
    EXPECT_TRUE(saved);
    // The whole file is compared as UTF-16 little-endian bytes, so a change of encoding or of line
    // ends fails here as well as a wrong text.
    EXPECT_EQ(readFile(path), platform::toUtf16Le(second, true)) << "byte for byte";
}

TEST(ProjectsPanelTest, FilesLeavingTheLibraryLeaveTheStoredTimelines)
{
    // Tab 3 holds only the removed file, tab 4 another file as well.
    const auto textOf = [](const QStringList &files) {
        // Builds the XML of one timeline with one group and one track, the form in which a tab
        // stores its text.
        KVN_TimeLines root;
        root.SetCount(1);
        KVN_TimeLine &timeline = root.timelines[0];
        timeline.SetGroupCount(1);
        KVN_TimeLineTrack &track = timeline.groups[0].tracks.emplace_back();
        // Has to come before the file list is set, as the next line goes through the `view`
        // pointer.
        timeline.ResetView();
        timeline.view->timelineFiles = std::make_unique<KVN_TimeLineFileList>();
        for (const QString &file : files) {
            // Each file is entered twice, as a clip on the track and in the timeline's file list,
            // so the test can check that a removal reaches both.
            track.clips.emplace_back().src = file;
            timeline.view->timelineFiles->entries.push_back({file, QString()});
        }
        CTimelinesXml writer;
        CXmlTextBuffer buffer;
        EXPECT_EQ(writer.Save(QString(), root, &buffer, false), S_OK);
        return buffer.GetText();
    };
    const QString gone = q("/media/gone.mp4");
    const QString kept = q("/media/kept.mp4");
    Projects projects;
    TabsHost &host = projects.host;
    shell::ProjectsPanel &panel = projects.panel;
    host.activeTab = 3;
    // The removed file stands on both sides of the kept one in tab 4, so stopping at the first
    // match or skipping the clip after a removed one would show. Three clips and three list
    // entries should shrink to one of each.
    host.texts = {{3, textOf({gone})}, {4, textOf({gone, kept, gone})}};
    panel.RemoveFilesFromTabTimelines({gone});

    // Parses the tab's text as it stands now, so it is called only after the removal. The document
    // is loaded first, then the timeline is read from it.
    const auto read = [&host](int tab) {
        CTimelinesXml reader;
        KVN_TimeLine timeline;
        EXPECT_EQ(reader.LoadString(host.GetTabTimelineText(tab)), S_OK);
        EXPECT_EQ(reader.ReadTimeline(timeline), S_OK);
        return timeline;
    };
    EXPECT_EQ(read(3).groupCount(), 0) << "the only file gone: the timeline is empty";
    const KVN_TimeLine rest = read(4);
    // Stops the test here if the group is missing, since the lines below index into it.
    ASSERT_EQ(rest.groupCount(), 1);
    ASSERT_EQ(rest.groups[0].tracks.at(0).clipCount(), 1);
    EXPECT_EQ(rest.groups[0].tracks[0].clips[0].src, kept);
    ASSERT_TRUE(rest.view && rest.view->timelineFiles);
    EXPECT_EQ(rest.view->timelineFiles->entryCount(), 1);
    // Each tab lets go of the library items of the clips it lost.
    EXPECT_EQ(host.forgotten[3], QStringList{gone});
    // One entry per lost clip, not per distinct file: tab 4 lost two clips of the same path, so
    // the path comes twice.
    EXPECT_EQ(host.forgotten[4], (QStringList{gone, gone}));
}

// An editing tab over an empty library has nothing to recover: the timer's backup writes no file for
// it, which the next start would offer as a recovered project.
// The backup timer keeps an edit: an empty library, or an edit closed over its library (a list
// loaded in its place), leaves nothing to recover.
TEST(ProjectsPanelTest, OnlyAnOpenEditLeavesABackup)
{
    const struct
    {
        const char *name;
        bool libraryEmpty;
        bool loaded;
        bool backup;
    } rows[] = {
        {"an empty library", true, true, false},
        {"the edit closed", false, false, false},
        {"an open edit", false, true, true},
    };
    // Lists the backups whose name ends in this process's id, for example *_4321.cwp for process
    // 4321, so files of other processes in the folder are neither counted nor deleted. The folder
    // is read anew at each call.
    const auto own = [] {
        return QDir(::GetBackupFolder())
            .entryList({q("*_") + QString::number(QCoreApplication::applicationPid()) + q(".cwp")});
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A file left by an earlier row or test would be counted as this row's backup.
        for (const QString &name : own())
            QFile::remove(QDir(::GetBackupFolder()).filePath(name));
        Projects projects;
        // Backups are switched on in every row, which leaves the library and the loaded flag as
        // the only things that differ.
        projects.control.m_AutoBackupProjects1 = 1;
        projects.host.activeTab = 3;
        projects.host.names = {{3, q("Project-3.cwp")}};
        projects.library.empty = row.libraryEmpty;
        projects.source.SetLoaded(row.loaded);
        // Called directly in place of the timer, so the test waits for nothing.
        projects.panel.WriteProjectBackup();
        EXPECT_EQ(own().size(), row.backup ? 1 : 0) << own().join(q(", ")).toStdString();
        // Cleans up after the last row too, so that no backup stays behind in the folder.
        for (const QString &name : own())
            QFile::remove(QDir(::GetBackupFolder()).filePath(name));
    }
}

// A two-camera project applied from its file list: the second group takes each file's second camera,
// and a file without one keeps the project's own clip of that group, never the first camera's file.
TEST(ProjectsPanelTest, AppliedTwoCameraProjectsSecondGroupNeverTakesTheFirstCamerasFile)
{
    // The names matter: the library double takes CAM1 in a path as the mark of the first camera.
    const QString cam1 = q("/media/trip_CAM1.mp4");
    const QString cam2 = q("/media/trip_CAM2.mp4");
    const QString single = q("/media/single.mp4");
    const QString ownSecond = q("/media/single_other.mp4");
    Projects projects;
    NoLibrary &library = projects.library;
    library.empty = false;
    for (const QString &path : {cam1, cam2, single})
        library.items.emplace_back().m_path = path;
    // Linked in both directions, and by position: items 0 and 1 are the two cameras. Item 2, the
    // single file, keeps no partner, so the pair lookup gives null for it.
    library.items[0].m_partner = &library.items[1];
    library.items[1].m_partner = &library.items[0];
    const QString dir = TestEnv::makeTempDir(q("projects-panel-cameras"));
    projects.host.tempProject = dir + q("/applied.cwp");

    KVN_TimeLine timeline;
    timeline.SetGroupCount(2);
    // Each pair holds a file for the first group and its counterpart for the second. `ownSecond`
    // is not in the library, so it can reach the result only from the timeline itself.
    const std::pair<QString, QString> groupFiles[] = {{cam1, cam2}, {single, ownSecond}};
    for (const auto &[first, second] : groupFiles) {
        // Makes the track on the first pass and changes nothing on the second, so the clips of
        // both pairs collect on one track per group.
        timeline.groups[0].tracks.resize(1);
        timeline.groups[1].tracks.resize(1);
        timeline.groups[0].tracks[0].clips.emplace_back().src = first;
        timeline.groups[1].tracks[0].clips.emplace_back().src = second;
    }
    timeline.ResetView();
    timeline.view->timelineFiles = std::make_unique<KVN_TimeLineFileList>();
    // Only the first group's files are listed. For cam1 the library double can supply cam2 as
    // partner; for the single file it has none, and the clip already in the second group has to
    // stay.
    for (const QString &file : {cam1, single})
        timeline.view->timelineFiles->entries.push_back({file, QString()});
    projects.panel.ApplyProjectTimeline(timeline);

    // Checked first, because the reader below opens this path: if the panel loaded nothing it
    // would be empty.
    ASSERT_EQ(projects.host.loaded, projects.host.tempProject);
    CTimelinesXml reader;
    KVN_TimeLine applied;
    ASSERT_EQ(reader.LoadFile(projects.host.loaded), S_OK);
    ASSERT_EQ(reader.ReadTimeline(applied), S_OK);
    ASSERT_EQ(applied.groupCount(), 2);
    // Collects the clip paths of one group's first track in order, so the comparisons below cover
    // both the files and their sequence.
    const auto sources = [&applied](std::size_t g) {
        QStringList paths;
        for (const KVN_TimeLineClip &clip : applied.groups[g].tracks.at(0).clips)
            paths << clip.src;
        return paths;
    };
    EXPECT_EQ(sources(0), (QStringList{cam1, single}));
    EXPECT_EQ(sources(1), (QStringList{cam2, ownSecond}));
}
