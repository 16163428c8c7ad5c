#include "AppDriver.h"
#include "EditRoads.h"

#include "controls/ControlIds.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinClosableTab.h"
#include "controls/CSkinProjectTab.h"
#include "dialogs/CDialogMediaLibraryDeleteFiles.h"
#include "dialogs/DialogIds.h"
#include "editing/PreviewProject.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "shell/CommandIds.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/PreviewPanel.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "common/WindowLookup.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// Files taken off an edit of three, from the library's tile menu and from the timeline's context
// menu: what stays keeps every kept second and every marker, Undo gives back the edit before to the
// frame and Redo the edit after, and every one of those states saves what it shows.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// A time of the timeline before a removal, where it lies after it: every removed range before it
// is taken out.
std::int64_t afterRemoval(std::int64_t time, const Ranges &removed)
{
    std::int64_t shift = 0;
    for (const auto &[start, end] : removed)
        if (end <= time)
            shift += end - start;
        else if (start < time)
            shift += time - start;
    return time - shift;
}

// The kept intervals once the removed ranges are gone.
Intervals keptAfterRemoval(const Intervals &kept, const Ranges &removed)
{
    Intervals out;
    for (const auto &[start, end] : kept) {
        std::int64_t from = start;
        for (const auto &[rs, re] : removed) {
            if (re <= from || rs >= end)
                continue;
            if (rs > from)
                out.emplace_back(afterRemoval(from, removed), afterRemoval(rs, removed));
            from = std::max(from, re);
        }
        if (from < end)
            out.emplace_back(afterRemoval(from, removed), afterRemoval(end, removed));
    }
    return joined(out);
}

// The pictures a save of `kept` writes: per file on the timeline (`files[i]` at `ranges[i]`), its
// share of the kept intervals as a key-frame cut keeps it.
std::vector<std::pair<int, int>> savedPictures(const DistinctFiles &distinct, const std::vector<int> &files,
                                               const Ranges &ranges, const Intervals &kept)
{
    std::vector<std::pair<int, int>> pictures;
    for (const auto &[start, end] : kept)
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::int64_t from = std::max(start, ranges[i].first);
            const std::int64_t to = std::min(end, ranges[i].second);
            if (from >= to)
                continue;
            const mediatest::Decoded &source = distinct.decoded[static_cast<std::size_t>(files[i])];
            for (const int frame : keptFrames(source, mediatest::fileStartTime(distinct.paths[files[i]]),
                                              {{from - ranges[i].first, to - ranges[i].first}}, Accuracy::Gop))
                pictures.emplace_back(files[i], frame);
        }
    return pictures;
}

std::string picturesText(const std::vector<std::pair<int, int>> &pictures)
{
    std::string text;
    for (const auto &[file, frame] : pictures)
        text += std::string(1, file < 0 ? '?' : static_cast<char>('a' + file)) + std::to_string(frame) + ' ';
    return text;
}

// What the user has before a removal: the files on the timeline, where they lie, the kept intervals.
struct Edit
{
    std::string shown;
    std::vector<int> files; // indices into the distinct files, in timeline order
    Ranges ranges;
    Intervals kept;
    std::vector<std::int64_t> markers;
};

Edit editOf(Program &program, const DistinctFiles &distinct)
{
    Edit edit;
    edit.shown = shownTimeline(program);
    KVN_TimeLine shown;
    if (SUCCEEDED(program.timeline()->GetTimeline(shown)) && !shown.groups.empty() && !shown.groups[0].tracks.empty())
        for (const KVN_TimeLineClip &clip : shown.groups[0].tracks[0].clips)
            edit.files.push_back(static_cast<int>(distinct.paths.indexOf(clip.src)));
    edit.ranges = fileRanges(program);
    edit.kept = joined(keptIntervals(*program.timeline()));
    edit.markers = markerTimes(program);
    return edit;
}

// The fields and the view say what the timeline holds: the position field names the cursor, the
// begin and end fields name markers of this timeline, the whole timeline shows when it did before,
// and the Player tab names no file that left the library.
void fieldsFollow(Program &program, const QStringList &removedNames, const char *when)
{
    SCOPED_TRACE(when);
    CSheartailAppView *view = program.view();
    ISliderControl *timeline = program.timeline();
    const auto field = [&](int id) {
        auto *edit = dynamic_cast<controls::CSkinEditFramesEx *>(view->GetDlgItem(id));
        return edit ? edit->GetTime() : -1;
    };
    EXPECT_EQ(field(controls::kCtlPositionField), timeline->GetPosition()) << shownTimeline(program);
    const std::vector<std::int64_t> markers = markerTimes(program);
    for (const int id : {controls::kCtlBeginField, controls::kCtlEndField}) {
        const std::int64_t time = field(id);
        EXPECT_TRUE(time == 0 || std::find(markers.begin(), markers.end(), time) != markers.end())
            << "field " << id << " reads " << time << ", no marker's time: " << shownTimeline(program);
    }
    SliderViewState shown;
    timeline->GetViewState(shown);
    EXPECT_GE(shown.visibleEnd - shown.visibleStart, static_cast<double>(timeline->GetLength()))
        << "the whole timeline shows";
    const controls::CSkinProjectTab *strip =
        clipwright::test::dialogControl<controls::CSkinProjectTab>(*view, controls::kCtlProjectTabs);
    const QString player = strip->GetTabText(strip->FindTabById(view->panels().tabs.tabs().PlayerTabId()));
    for (const QString &name : removedNames)
        EXPECT_FALSE(player.contains(name)) << "the Player tab reads " << player.toStdString();
}

// A save of the edit shown writes the pictures its kept intervals hold, of the files they lie on.
void savesWhatItShows(Program &program, platform::ui::ModalScript &script, const DistinctFiles &distinct,
                      const QString &output, const char *when)
{
    SCOPED_TRACE(when);
    const Edit edit = editOf(program, distinct);
    ASSERT_TRUE(saveMedia(program, script, output));
    const mediatest::Decoded saved = mediatest::decodeFile(output);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(picturesText(distinct.sourcesOf(saved)),
              picturesText(savedPictures(distinct, edit.files, edit.ranges, edit.kept)))
        << "the timeline: " << edit.shown;
    EXPECT_EQ(shownTimeline(program), edit.shown) << "the save leaves the timeline as it was";
}

void clickTab(Program &program, int tabId)
{
    const controls::CSkinProjectTab *strip =
        clipwright::test::dialogControl<controls::CSkinProjectTab>(*program.view(), controls::kCtlProjectTabs);
    controls::CSkinClosableTab *tab = strip->Tab(strip->FindTabById(tabId));
    ASSERT_NE(tab, nullptr);
    press(tab, tab->rect().center());
    ASSERT_TRUE(waitFor([&] { return program.view()->panels().tabs.tabs().ActiveTabId() == tabId && program.idle(); },
                        kWait, "the tab shown"));
}

struct RemovalRow
{
    const char *name;
    bool inStep;      // the library and the timeline kept in step
    bool onPlayerTab; // removed while the Player tab is the current tab
    std::vector<int> removed;
};

const RemovalRow kRemovalRows[] = {
    {"FirstFromThePlayerTab", true, true, {0}},
    {"MiddleFromThePlayerTab", true, true, {1}},
    {"LastFromThePlayerTab", true, true, {2}},
    {"FirstFromTheProjectTab", true, false, {0}},
    {"MiddleFromTheProjectTab", true, false, {1}},
    {"LastFromTheProjectTab", true, false, {2}},
    {"FirstAndLastFromTheProjectTab", true, false, {0, 2}},
    {"AllFromThePlayerTab", true, true, {0, 1, 2}},
    {"AllFromTheProjectTab", true, false, {0, 1, 2}},
    {"FirstApart", false, false, {0}},
    {"MiddleApart", false, false, {1}},
    {"LastApart", false, false, {2}},
    {"MiddleApartFromThePlayerTab", false, true, {1}},
    {"AllApart", false, false, {0, 1, 2}},
};

class EndToEndRemoval : public ::testing::TestWithParam<RemovalRow>
{};

// Remove from a tile's menu (after Select All for every tile). What stays holds exactly the
// remaining files, each with its kept intervals and markers where they were; Undo gives back the
// edit before and Redo the edit after, to the frame; each of the three saves what it shows. In
// step, removing every tile closes the edit, after the project's save question (Cancel keeps it).
TEST_P(EndToEndRemoval, KeepsEveryKeptSecondOfTheRemainingFiles)
{
    const RemovalRow &row = GetParam();
    const StoredControlOption inStep("SyncMedialibraryAndTimeline", row.inStep ? 1 : 0, 1);
    const QString folder = TestEnv::makeTempDir(q("e2e-removal"));
    const DistinctFiles distinct = DistinctFiles::make(folder);
    ASSERT_EQ(distinct.paths.size(), 3);
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    ASSERT_NO_FATAL_FAILURE(editThreeFiles(program, script, distinct, row.inStep, folder));
    CSheartailAppView *view = program.view();
    CMediaLibraryCtrlThumbnails *library = view->GetMediaLibraryControl();
    const Edit before = editOf(program, distinct);
    ASSERT_EQ(before.files, (std::vector<int>{0, 1, 2})) << before.shown;

    const int projectTab = view->panels().tabs.tabs().ActiveTabId();
    if (row.onPlayerTab) {
        // The Player tab previews the first file removed: its tile, then a press on the timeline.
        ASSERT_NO_FATAL_FAILURE(clickTab(program, view->panels().tabs.tabs().PlayerTabId()));
        press(library, tileAt(*library, row.removed.front()));
        QWidget *area = view->GetSlider().GetWidget();
        press(area, area->rect().center());
        const std::int32_t previewed = library->GetItemInfo(row.removed.front())->GetItemId();
        ASSERT_TRUE(waitFor([&] { return view->panels().preview.ItemId() == previewed && program.idle(); }, kWait,
                            "the file previewed"));
    }
    const bool all = row.removed.size() == 3;
    const auto selectRemoved = [&] {
        if (all) {
            libraryMenu(program, script, 0, controls::kCmdLibrarySelectAll);
            return;
        }
        press(library, tileAt(*library, row.removed.front()));
        for (std::size_t i = 1; i < row.removed.size(); ++i)
            addTileToSelection(*library, row.removed[i]);
    };
    if (all && row.inStep) {
        // Every tile over unsaved markers: the project's save question first; Cancel keeps it all.
        ASSERT_NO_FATAL_FAILURE(selectRemoved());
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDCANCEL);
        const std::size_t asked = script.asked().size();
        ASSERT_NO_FATAL_FAILURE(libraryMenu(program, script, 0, controls::kCmdLibraryRemove));
        ASSERT_TRUE(waitIdle(program));
        ASSERT_GE(script.asked().size(), asked + 2) << "no save question: " << askedText(script);
        EXPECT_EQ(script.asked()[asked + 1].dialogId, dialogs::kYesNoCancelTemplate) << askedText(script);
        EXPECT_EQ(libraryNames(*library), (QStringList{q("a.mp4"), q("b.mp4"), q("c.mp4")}))
            << "Cancel keeps the tiles";
        if (row.onPlayerTab) {
            ASSERT_NO_FATAL_FAILURE(clickTab(program, projectTab));
        }
        EXPECT_EQ(shownTimeline(program), before.shown) << "and the edit";
        if (row.onPlayerTab) {
            ASSERT_NO_FATAL_FAILURE(clickTab(program, view->panels().tabs.tabs().PlayerTabId()));
        }
        script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO); // Don't Save
    }
    ASSERT_NO_FATAL_FAILURE(selectRemoved());
    if (!row.inStep)
        script.answerDialog(dialogs::mediaLibraryDelete::kTemplate, 1).persistent(); // Yes
    ASSERT_NO_FATAL_FAILURE(libraryMenu(program, script, row.removed.front(), controls::kCmdLibraryRemove));
    ASSERT_TRUE(waitIdle(program));

    QStringList left;
    QStringList removedNames;
    std::vector<int> leftFiles;
    Ranges removed;
    for (int i = 0; i < 3; ++i)
        if (std::find(row.removed.begin(), row.removed.end(), i) == row.removed.end()) {
            left << QFileInfo(distinct.paths[i]).fileName();
            leftFiles.push_back(i);
        } else {
            removedNames << QFileInfo(distinct.paths[i]).fileName();
            removed.push_back(before.ranges[static_cast<std::size_t>(i)]);
        }
    EXPECT_EQ(libraryNames(*library), left);
    if (left.isEmpty() && row.inStep) {
        EXPECT_EQ(shownTimeline(program), "nothing loaded");
        EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
        return;
    }
    const bool storedTimeline = !row.inStep && row.onPlayerTab;
    if (storedTimeline) {
        // Kept apart, the Player tab stays; the project's tab holds the rest when shown again.
        EXPECT_EQ(view->panels().tabs.tabs().ActiveTabId(), view->panels().tabs.tabs().PlayerTabId());
        ASSERT_NO_FATAL_FAILURE(clickTab(program, projectTab));
        ASSERT_TRUE(waitFor([&] { return view->IsSourceLoaded() && program.idle(); }, kWait, "the project's tab"));
    } else {
        EXPECT_NE(view->panels().tabs.tabs().ActiveTabId(), view->panels().tabs.tabs().PlayerTabId())
            << "the edited tab shows";
    }

    if (left.isEmpty()) {
        EXPECT_EQ(shownTimeline(program), "nothing loaded");
    } else {
        const Edit after = editOf(program, distinct);
        EXPECT_EQ(after.files, leftFiles) << after.shown;
        std::int64_t length = 0;
        for (const int file : leftFiles)
            length += before.ranges[static_cast<std::size_t>(file)].second -
                      before.ranges[static_cast<std::size_t>(file)].first;
        EXPECT_EQ(program.timeline()->GetLength(), length) << after.shown << "\nwas " << before.shown;
        EXPECT_EQ(after.kept, keptAfterRemoval(before.kept, removed)) << after.shown << "\nwas " << before.shown;
        for (const std::int64_t marker : before.markers) {
            const bool onRemainingFile = std::any_of(leftFiles.begin(), leftFiles.end(), [&](int file) {
                const auto &[start, end] = before.ranges[static_cast<std::size_t>(file)];
                return marker > start && marker < end;
            });
            if (onRemainingFile) {
                EXPECT_NE(std::find(after.markers.begin(), after.markers.end(), afterRemoval(marker, removed)),
                          after.markers.end())
                    << "the marker at " << marker << " left its place: " << after.shown;
            }
        }
        ASSERT_NO_FATAL_FAILURE(fieldsFollow(program, removedNames, "after"));
        ASSERT_NO_FATAL_FAILURE(savesWhatItShows(program, script, distinct, folder + q("/after.mp4"), "after"));
    }
    if (storedTimeline) {
        EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
        return;
    }
    const std::string shownAfter = shownTimeline(program);
    const QStringList namesAfter = libraryNames(*library);

    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdUndo));
    ASSERT_TRUE(waitIdle(program));
    EXPECT_EQ(shownTimeline(program), before.shown) << "Undo gives back the edit before";
    EXPECT_EQ(libraryNames(*library), (QStringList{q("a.mp4"), q("b.mp4"), q("c.mp4")}));
    ASSERT_NO_FATAL_FAILURE(fieldsFollow(program, {}, "after Undo"));
    ASSERT_NO_FATAL_FAILURE(savesWhatItShows(program, script, distinct, folder + q("/undone.mp4"), "after Undo"));
    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdRedo));
    ASSERT_TRUE(waitIdle(program));
    EXPECT_EQ(shownTimeline(program), shownAfter) << "Redo gives back the edit after";
    EXPECT_EQ(libraryNames(*library), namesAfter);
    if (!left.isEmpty()) {
        ASSERT_NO_FATAL_FAILURE(fieldsFollow(program, removedNames, "after Redo"));
        ASSERT_NO_FATAL_FAILURE(savesWhatItShows(program, script, distinct, folder + q("/redone.mp4"), "after Redo"));
    }
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

INSTANTIATE_TEST_SUITE_P(Rows, EndToEndRemoval, ::testing::ValuesIn(kRemovalRows),
                         [](const ::testing::TestParamInfo<RemovalRow> &info) { return std::string(info.param.name); });

// Kept apart, with the Player tab shown: a stored timeline whose second file is cut out whole loses
// its first and last files and keeps the second, still cut out.
TEST(EndToEndRemovalStored, AFileCutOutWholeStaysWhenAnotherGoes)
{
    const StoredControlOption apart("SyncMedialibraryAndTimeline", 0, 1);
    const QString folder = TestEnv::makeTempDir(q("e2e-removal-stored"));
    const DistinctFiles distinct = DistinctFiles::make(folder);
    ASSERT_EQ(distinct.paths.size(), 3);
    const QString project = writeProject(folder + q("/three.cwp"), distinct.paths, distinct.duration);
    ASSERT_FALSE(project.isEmpty());
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    script.answerFileDialog({project});
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdLoadProject));
    CSheartailAppView *view = program.view();
    CMediaLibraryCtrlThumbnails *library = view->GetMediaLibraryControl();
    ASSERT_TRUE(waitFor([&] { return view->IsSourceLoaded() && program.idle() && library->GetItemCount() == 3; }, kWait,
                        "the three files on the timeline"));
    const Ranges files = fileRanges(program);
    ASSERT_EQ(files.size(), 3u);
    // The Cut kind over the whole second file: from its first picture to the third file's.
    ASSERT_NO_FATAL_FAILURE(chooseCutKind(program, script));
    for (const auto &[typed, command] :
         {std::pair{"00000200", shell::kCmdAddBeginMarker}, std::pair{"00000400", shell::kCmdAddEndMarker}}) {
        ASSERT_TRUE(typePosition(program, typed));
        ASSERT_TRUE(choose(program, kEditMenu, command)) << typed;
    }
    ASSERT_TRUE(waitIdle(program));
    ASSERT_EQ(joined(keptIntervals(*program.timeline())),
              (Intervals{{0, files[0].second}, {files[1].second, files[2].second}}))
        << shownTimeline(program);

    const int projectTab = view->panels().tabs.tabs().ActiveTabId();
    ASSERT_NO_FATAL_FAILURE(clickTab(program, view->panels().tabs.tabs().PlayerTabId()));
    // The first and the last tiles.
    press(library, tileAt(*library, 0));
    addTileToSelection(*library, 2);
    script.answerDialog(dialogs::mediaLibraryDelete::kTemplate, 1).persistent(); // Yes
    ASSERT_NO_FATAL_FAILURE(libraryMenu(program, script, 0, controls::kCmdLibraryRemove));
    ASSERT_TRUE(waitIdle(program));
    EXPECT_EQ(libraryNames(*library), QStringList{q("b.mp4")});
    ASSERT_NO_FATAL_FAILURE(clickTab(program, projectTab));
    ASSERT_TRUE(waitFor([&] { return view->IsSourceLoaded() && program.idle(); }, kWait, "the project's tab"));
    const Edit after = editOf(program, distinct);
    EXPECT_EQ(after.files, std::vector<int>{1}) << after.shown;
    EXPECT_EQ(program.timeline()->GetLength(), files[1].second - files[1].first) << after.shown;
    EXPECT_TRUE(after.kept.empty()) << "the second file stays cut out: " << after.shown;
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// With the library and the timeline kept apart, the timeline's context menu deletes the file under
// the cursor, or every file; Edit > Undo brings them back with their markers and Redo takes them
// again; every state saves what it shows.
TEST(EndToEndTimelineDelete, DeletedFilesComeBackByUndoAndEveryStateSaves)
{
    const StoredControlOption apart("SyncMedialibraryAndTimeline", 0, 1);
    const QString folder = TestEnv::makeTempDir(q("e2e-delete"));
    const DistinctFiles distinct = DistinctFiles::make(folder);
    ASSERT_EQ(distinct.paths.size(), 3);
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    ASSERT_NO_FATAL_FAILURE(editThreeFiles(program, script, distinct, false, folder));
    CSheartailAppView *view = program.view();
    const Edit three = editOf(program, distinct);

    // The cursor on the second file.
    ASSERT_TRUE(typePosition(program, "00000300"));
    auto items = timelineMenu(program, script, shell::kCmdContextDeleteCurrentVideo);
    EXPECT_FALSE(greyed(items, shell::kCmdContextDeleteCurrentVideo));
    EXPECT_FALSE(greyed(items, shell::kCmdContextDeleteAllFiles));
    ASSERT_TRUE(waitIdle(program));
    const Edit two = editOf(program, distinct);
    EXPECT_EQ(two.files, (std::vector<int>{0, 2})) << two.shown;
    EXPECT_EQ(two.kept, keptAfterRemoval(three.kept, {three.ranges[1]})) << two.shown << "\nwas " << three.shown;
    ASSERT_NO_FATAL_FAILURE(fieldsFollow(program, {}, "Delete Current"));
    ASSERT_NO_FATAL_FAILURE(savesWhatItShows(program, script, distinct, folder + q("/two.mp4"), "Delete Current"));

    for (const auto &[command, shown, when] :
         {std::tuple{shell::kCmdUndo, three.shown, "Undo of Delete Current"},
          std::tuple{shell::kCmdRedo, two.shown, "Redo of Delete Current"},
          std::tuple{shell::kCmdUndo, three.shown, "Undo of Delete Current again"}}) {
        ASSERT_TRUE(choose(program, kEditMenu, command)) << when;
        ASSERT_TRUE(waitIdle(program));
        EXPECT_EQ(shownTimeline(program), shown) << when;
        ASSERT_NO_FATAL_FAILURE(fieldsFollow(program, {}, when));
        ASSERT_NO_FATAL_FAILURE(savesWhatItShows(program, script, distinct, folder + q("/step.mp4"), when));
    }

    items = timelineMenu(program, script, shell::kCmdContextDeleteAllFiles);
    EXPECT_FALSE(greyed(items, shell::kCmdContextDeleteAllFiles));
    ASSERT_TRUE(waitIdle(program));
    EXPECT_EQ(shownTimeline(program), "nothing loaded") << "an empty timeline";
    EXPECT_EQ(view->GetMediaLibraryControl()->GetItemCount(), 3) << "the library keeps its files";
    for (const auto &[command, shown, when] :
         {std::tuple{shell::kCmdUndo, three.shown, "Undo of Delete All"},
          std::tuple{shell::kCmdRedo, std::string("nothing loaded"), "Redo of Delete All"},
          std::tuple{shell::kCmdUndo, three.shown, "Undo of Delete All again"}}) {
        ASSERT_TRUE(choose(program, kEditMenu, command)) << when;
        ASSERT_TRUE(waitIdle(program));
        EXPECT_EQ(shownTimeline(program), shown) << when;
        if (shown != "nothing loaded") {
            EXPECT_TRUE(program.enabled(shell::kCmdStreamSelection)) << "Control > Select Streams... " << when;
            ASSERT_NO_FATAL_FAILURE(fieldsFollow(program, {}, when));
            ASSERT_NO_FATAL_FAILURE(savesWhatItShows(program, script, distinct, folder + q("/step.mp4"), when));
        }
    }
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// Three files of 6, 8 and 10 s kept apart from the library, loaded as a project, with a cut from
// the middle of the first into the second and one inside the third, marked with the Cut kind; the
// cursor typed to `cursor`. The timeline before the last marker is kept in `beforeLastMarker`.
void editThreeLengths(Program &program, platform::ui::ModalScript &script, const QString &folder, const char *cursor,
                      std::string &beforeLastMarker)
{
    std::vector<editing::PreviewClipSource> clips;
    std::int64_t length = 0;
    for (const char *name : {"mp4_h264_aac_6s.mp4", "mp4_h264_aac_8s.mp4", "mp4_h264_aac_10s.mp4"}) {
        const QString path = folder + u'/' + QString::fromLatin1(name);
        ASSERT_TRUE(QFile::copy(TestEnv::fixture(QString::fromLatin1(name)), path)) << name;
        clips.push_back({path, QString(), mediatest::decodeFile(path).duration});
        length += clips.back().duration;
    }
    KVN_TimeLines root;
    editing::BuildPreviewProject(clips, {0, 0, -1}, root);
    const QString project = folder + q("/three.cwp");
    CTimelinesXml writer;
    ASSERT_TRUE(SUCCEEDED(writer.Save(project, root, nullptr, true)));
    script.answerFileDialog({project});
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdLoadProject));
    CSheartailAppView *view = program.view();
    ASSERT_TRUE(waitFor(
        [&] {
            return view->IsSourceLoaded() && program.timeline() && program.idle() &&
                   view->GetMediaLibraryControl()->GetItemCount() == 3 &&
                   std::llabs(program.timeline()->GetLength() - length) <= 400'000;
        },
        kWait, "the three files on the timeline"))
        << askedText(script);
    ASSERT_NO_FATAL_FAILURE(chooseCutKind(program, script));
    for (const auto &[typed, command] :
         {std::pair{"00000300", shell::kCmdAddBeginMarker}, std::pair{"00001000", shell::kCmdAddEndMarker},
          std::pair{"00001700", shell::kCmdAddBeginMarker}, std::pair{"00002000", shell::kCmdAddEndMarker}}) {
        ASSERT_TRUE(typePosition(program, typed));
        if (command == shell::kCmdAddEndMarker)
            beforeLastMarker = shownTimeline(program);
        ASSERT_TRUE(choose(program, kEditMenu, command)) << typed;
    }
    ASSERT_TRUE(typePosition(program, cursor));
    ASSERT_TRUE(waitIdle(program));
    ASSERT_EQ(joined(keptIntervals(*program.timeline())).size(), 3u) << shownTimeline(program);
}

// Where the cursor stands: the timeline's position, and the time the position field reads.
std::string cursorText(Program &program)
{
    const auto *field =
        dynamic_cast<controls::CSkinEditFramesEx *>(program.view()->GetDlgItem(controls::kCtlPositionField));
    return "at " + std::to_string(program.timeline()->GetPosition()) + ", the field reads " +
           std::to_string(field ? field->GetTime() : -1);
}

enum class Road { LibraryOnPlayerTab, LibraryOnProjectTab, DeleteCurrentVideo, DeleteAllFiles };

struct HistoryRow
{
    const char *name;
    Road road;
    int removed;        // the library tile taken, or the file the cursor stands on
    const char *cursor; // typed before the act
};

// The files lie at 0-6, 6-14 and 14-24 s; the last one's removal leaves the cursor at 14 s on the
// timeline's end.
const HistoryRow kHistoryRows[] = {
    {"FirstFromThePlayerTab", Road::LibraryOnPlayerTab, 0, "00001600"},
    {"MiddleFromThePlayerTab", Road::LibraryOnPlayerTab, 1, "00001600"},
    {"LastFromThePlayerTab", Road::LibraryOnPlayerTab, 2, "00001400"},
    {"LastFromTheProjectTab", Road::LibraryOnProjectTab, 2, "00001400"},
    {"DeleteCurrentVideoLast", Road::DeleteCurrentVideo, 2, "00001400"},
    {"DeleteAllFiles", Road::DeleteAllFiles, -1, "00001600"},
};

class EndToEndRemovalHistory : public ::testing::TestWithParam<HistoryRow>
{};

// Kept apart, every removal is one step of the edited tab's history on every road: Undo gives back
// the files, their cuts, markers and the cursor exactly, and the steps before it stay to be undone;
// Redo gives back what the act left, the cursor included, and a project saved then names only the
// files the timeline holds.
TEST_P(EndToEndRemovalHistory, UndoAndRedoGiveBackEachSideOfTheRemoval)
{
    const HistoryRow &row = GetParam();
    const StoredControlOption apart("SyncMedialibraryAndTimeline", 0, 1);
    const QString folder = TestEnv::makeTempDir(q("e2e-removal-history"));
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    std::string beforeLastMarker;
    ASSERT_NO_FATAL_FAILURE(editThreeLengths(program, script, folder, row.cursor, beforeLastMarker));
    CSheartailAppView *view = program.view();
    CMediaLibraryCtrlThumbnails *library = view->GetMediaLibraryControl();
    const QStringList names = libraryNames(*library);
    const std::string before = shownTimeline(program);
    const std::string cursorBefore = cursorText(program);

    const int projectTab = view->panels().tabs.tabs().ActiveTabId();
    switch (row.road) {
    case Road::LibraryOnPlayerTab:
        ASSERT_NO_FATAL_FAILURE(clickTab(program, view->panels().tabs.tabs().PlayerTabId()));
        [[fallthrough]];
    case Road::LibraryOnProjectTab:
        press(library, tileAt(*library, row.removed));
        script.answerDialog(dialogs::mediaLibraryDelete::kTemplate, 1); // Yes
        ASSERT_NO_FATAL_FAILURE(libraryMenu(program, script, row.removed, controls::kCmdLibraryRemove));
        ASSERT_TRUE(waitIdle(program));
        EXPECT_EQ(library->GetItemCount(), 2);
        if (row.road == Road::LibraryOnPlayerTab) {
            ASSERT_NO_FATAL_FAILURE(clickTab(program, projectTab));
            ASSERT_TRUE(waitFor([&] { return view->IsSourceLoaded() && program.idle(); }, kWait, "the project's tab"));
        }
        break;
    case Road::DeleteCurrentVideo:
        (void)timelineMenu(program, script, shell::kCmdContextDeleteCurrentVideo);
        break;
    case Road::DeleteAllFiles:
        (void)timelineMenu(program, script, shell::kCmdContextDeleteAllFiles);
        break;
    }
    ASSERT_TRUE(waitIdle(program));
    const std::string after = shownTimeline(program);
    const std::string cursorAfter = row.road == Road::DeleteAllFiles ? std::string() : cursorText(program);
    ASSERT_NE(after, before);

    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdUndo)) << "Undo of the removal";
    ASSERT_TRUE(waitIdle(program));
    EXPECT_EQ(shownTimeline(program), before) << "Undo gives back the edit before";
    EXPECT_EQ(cursorText(program), cursorBefore) << "and the cursor";
    EXPECT_EQ(libraryNames(*library), names);
    const std::vector<std::int32_t> *held = view->panels().tabs.tabs().FindItemIds(projectTab);
    EXPECT_EQ(held ? held->size() : 0u, 3u) << "the tab holds every file again";

    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdRedo)) << "Redo of the removal";
    ASSERT_TRUE(waitIdle(program));
    EXPECT_EQ(shownTimeline(program), after) << "Redo gives back the edit after";
    if (row.road == Road::DeleteAllFiles) {
        // The project names no file of the empty timeline.
        const QString project = folder + q("/emptied.cwp");
        script.answerFileDialog({project});
        ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdSaveProjectAs));
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(project) && program.idle(); }, kWait, "the project saved"))
            << askedText(script);
        CTimelinesXml reader;
        KVN_TimeLine saved;
        ASSERT_EQ(reader.LoadFile(project), S_OK);
        ASSERT_TRUE(SUCCEEDED(reader.ReadTimeline(saved)));
        QStringList listed;
        if (saved.view && saved.view->timelineFiles)
            for (const KVN_TimeLineFileEntry &entry : saved.view->timelineFiles->entries)
                listed << QFileInfo(entry.src).fileName();
        EXPECT_EQ(listed.join(q(", ")).toStdString(), "") << "the project's timeline files";
    } else {
        EXPECT_EQ(cursorText(program), cursorAfter) << "Redo puts the cursor where the removal left it";
    }

    // The removal undone again, then the step before it: the last marker goes.
    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdUndo)) << "Undo of the removal again";
    ASSERT_TRUE(waitIdle(program));
    EXPECT_EQ(shownTimeline(program), before);
    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdUndo)) << "Undo of Add End Marker";
    ASSERT_TRUE(waitIdle(program));
    EXPECT_EQ(shownTimeline(program), beforeLastMarker) << "the step before the removal is undone";
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

INSTANTIATE_TEST_SUITE_P(Rows, EndToEndRemovalHistory, ::testing::ValuesIn(kHistoryRows),
                         [](const ::testing::TestParamInfo<HistoryRow> &info) { return std::string(info.param.name); });

} // namespace
