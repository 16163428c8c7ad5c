/*
 * Drives a running program as a user would, through menus, scripted dialog answers, clicks and
 * typed times, then reads its timeline back as text or numbers that tests can compare. Source
 * files whose decoded frames are indexed by hash let a saved output be traced back to the file and
 * frame it came from. Dialog and popup answers are queued on the script before the action that
 * asks for them, and the helpers then wait for the program to settle. editThreeFiles joins most of
 * these steps into one ready state: three files loaded and two cuts marked.
 */
#include "EditRoads.h"

#include "shell/CommandIds.h"
#include "controls/ControlIds.h"
#include "controls/CSkinButton.h"
#include "editing/PreviewProject.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include "common/TestEnv.h"
#include "common/Wait.h"

#include "core/CSettingsStore.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

#include <cstddef>
#include <cstdlib>
#include <utility>

namespace apptest {

using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// Overrides a stored option for the lifetime of the object. The old value must be read before the
// new one is written, since the destructor puts back what was read here.
StoredControlOption::StoredControlOption(const char *name, std::uint32_t value, std::uint32_t usual)
    : m_path(q("HKEY_CURRENT_USER\\Software\\Clipwright\\Controls\\") + QString::fromLatin1(name)), m_before(usual)
{
    EXPECT_TRUE(globalSettingsStore().Open());
    (void)globalSettingsStore().GetDWORD(m_path, &m_before); // the usual value when none is stored
    EXPECT_TRUE(globalSettingsStore().SetDWORD(m_path, value));
}

StoredControlOption::~StoredControlOption()
{
    // If nothing was stored before, m_before still holds the usual value, so the option ends up
    // stored explicitly with that value instead of absent.
    globalSettingsStore().SetDWORD(m_path, m_before);
}

// Copies three fixtures into the folder, decodes each copy and indexes the frames by hash. On a
// failed copy the result is wholly empty, even if earlier files succeeded, so callers can test
// paths for emptiness.
DistinctFiles DistinctFiles::make(const QString &folder)
{
    DistinctFiles made;
    for (const auto &[name, fixture] :
         {std::pair{"/a.mp4", "mp4_h264_aac.mp4"}, std::pair{"/b.mp4", "mp4_h264_aac_mirror.mp4"},
          std::pair{"/c.mp4", "mp4_h264_aac_negative.mp4"}}) {
        const QString path = folder + QString::fromLatin1(name);
        // QFile::copy never overwrites, so a folder that already holds one of these names also
        // ends in the empty result.
        if (!QFile::copy(TestEnv::fixture(QString::fromLatin1(fixture)), path))
            return {};
        // The path goes in before the frames are indexed, because the file index is taken as
        // paths.size() - 1: 0 for the first file, 2 for the third.
        made.paths << path;
        made.decoded.push_back(mediatest::decodeFile(path));
        const std::vector<mediatest::Frame> &frames = made.decoded.back().frames;
        // emplace keeps the first entry for a hash, so a picture that occurs twice is always
        // attributed to its earliest file and frame.
        for (std::size_t i = 0; i < frames.size(); ++i)
            made.m_byHash.emplace(frames[i].hash,
                                  std::pair{static_cast<int>(made.paths.size()) - 1, static_cast<int>(i)});
    }
    // The first file's duration stands for all three; editThreeFiles uses it as the length of each
    // clip and for the expected total.
    made.duration = made.decoded.front().duration;
    return made;
}

// Gives one (file, frame) pair per output frame, in output order. A frame whose hash matches no
// source gives (-1, -1), so the result always has as many entries as the output has frames.
std::vector<std::pair<int, int>> DistinctFiles::sourcesOf(const mediatest::Decoded &output) const
{
    std::vector<std::pair<int, int>> sources;
    for (const mediatest::Frame &frame : output.frames) {
        const auto found = m_byHash.find(frame.hash);
        sources.push_back(found == m_byHash.end() ? std::pair{-1, -1} : found->second);
    }
    return sources;
}

// Describes the timeline in one line that is easy to compare and to print on failure, in the order
// clips, length, markers, intervals: for instance "a.mp4; b.mp4; length 40; marker 10; kept 0-40".
std::string shownTimeline(Program &program)
{
    CSheartailAppView *view = program.view();
    ISliderControl *timeline = program.timeline();
    if (!view->IsSourceLoaded() || !timeline)
        return "nothing loaded";
    QStringList parts;
    KVN_TimeLine shown;
    // A file held in pieces that continue each other shows as one clip.
    QString last;
    std::int64_t lastStop = -1;
    if (SUCCEEDED(timeline->GetTimeline(shown)) && !shown.groups.empty() && !shown.groups[0].tracks.empty())
        for (const KVN_TimeLineClip &clip : shown.groups[0].tracks[0].clips) {
            // With a.mp4 at 0-10 followed by a.mp4 at 10-20 the name appears once; if the second
            // piece were 12-20, the gap in the source would make it appear twice.
            if (clip.src != last || clip.start != lastStop)
                parts << QFileInfo(clip.src).fileName();
            last = clip.src;
            lastStop = clip.stop;
        }
    parts << q("length %1").arg(timeline->GetLength());
    for (std::int32_t i = 0; i < timeline->GetMarkerCount(); ++i) {
        SliderMarkerInfo marker{};
        if (SUCCEEDED(timeline->GetMarker(i, marker)))
            parts << q("marker %1").arg(marker.timelineTime);
    }
    for (std::int32_t i = 0; i < timeline->GetIntervalCount(); ++i) {
        SliderIntervalInfo interval{};
        if (SUCCEEDED(timeline->GetInterval(i, interval)))
            parts << q("%1 %2-%3").arg(interval.kept ? q("kept") : q("cut")).arg(interval.start).arg(interval.end);
    }
    return parts.join(q("; ")).toStdString();
}

std::vector<platform::ui::ModalRequest::MenuItem> timelineMenu(Program &program, platform::ui::ModalScript &script,
                                                               UINT choice)
{
    // A menu that does not show is a non-fatal failure: the test goes on with an empty list, for
    // which greyed reports a missing item.
    auto items = timelineMenuShown(program, script, choice);
    EXPECT_TRUE(items) << "the timeline's menu did not show";
    return items ? std::move(*items) : std::vector<platform::ui::ModalRequest::MenuItem>{};
}

bool greyed(const std::vector<platform::ui::ModalRequest::MenuItem> &items, UINT id)
{
    for (const platform::ui::ModalRequest::MenuItem &item : items)
        if (item.id == id)
            return (item.flags & MF_GRAYED) != 0;
    // A missing item fails the test whatever is returned here, so the value true only lets the
    // caller carry on.
    ADD_FAILURE() << "no item " << id << " in the menu";
    return true;
}

// The fatal assertions return from this function only; a caller that must stop as well has to
// check for them.
void libraryMenu(Program &program, platform::ui::ModalScript &script, int index, UINT choice)
{
    CMediaLibraryCtrlThumbnails *library = program.view()->GetMediaLibraryControl();
    const QPoint tile = tileAt(*library, index);
    ASSERT_GE(tile.x(), 0) << "tile " << index << " is not shown";
    script.answerPopupMenu(choice);
    // Counted before the click, so that the wait below is met by a request made by this click and
    // not by an earlier one.
    const std::size_t before = script.asked().size();
    press(library, tile, false, Qt::RightButton);
    QContextMenuEvent event(QContextMenuEvent::Mouse, tile, library->mapToGlobal(tile));
    QApplication::sendEvent(library, &event);
    ASSERT_TRUE(waitFor([&] { return script.asked().size() > before && program.idle(); }, kWait, "the tile's menu"))
        << askedText(script);
}

QStringList libraryNames(CMediaLibraryCtrlThumbnails &library)
{
    QStringList names;
    for (int i = 0; i < library.GetItemCount(); ++i)
        names << QFileInfo(library.GetItemInfo(i)->m_path).fileName();
    return names;
}

// Every clip gets the same length, whatever its file really lasts. Returns the path on success and
// an empty string if saving failed, which the caller has to check.
QString writeProject(const QString &path, const QStringList &files, std::int64_t length)
{
    std::vector<editing::PreviewClipSource> clips;
    for (const QString &file : files)
        clips.push_back({file, QString(), length});
    KVN_TimeLines root;
    editing::BuildPreviewProject(clips, {0, 0, -1}, root);
    CTimelinesXml writer;
    return SUCCEEDED(writer.Save(path, root, nullptr, true)) ? path : QString();
}

::testing::AssertionResult saveMedia(Program &program, platform::ui::ModalScript &script, const QString &output)
{
    CSheartailAppView *view = program.view();
    // An output left from an earlier save would satisfy the existence test below before the new
    // one was written.
    QFile::remove(output);
    script.answerFileDialog({output});
    if (::testing::AssertionResult chosen = choose(program, kFileMenu, shell::kCmdSaveMediaFileAs); !chosen)
        return chosen << " (Save Media File As...)";
    return waitFor(
               [&] {
                   // The file can exist while it is still being written, so the progress display
                   // must also be gone, the source loaded and the program idle.
                   return QFileInfo::exists(output) && progressPutAway(*view) &&
                          view->IsSourceLoaded() && program.idle();
               },
               kWait, "the saving to end")
           << "\n"
           << askedText(script);
}

// Where each file lies on the timeline: [start, end) in timeline times.
Ranges fileRanges(Program &program)
{
    Ranges ranges;
    KVN_TimeLine shown;
    if (FAILED(program.timeline()->GetTimeline(shown)) || shown.groups.empty() || shown.groups[0].tracks.empty())
        return ranges;
    // A clip's start and stop are positions in its source, so timeline places are summed from clip
    // lengths. Clips 0-20 and 5-15 give [0, 20) and [20, 30). Pieces of one file are not merged
    // here, unlike in shownTimeline.
    std::int64_t at = 0;
    for (const KVN_TimeLineClip &clip : shown.groups[0].tracks[0].clips) {
        ranges.emplace_back(at, at + clip.stop - clip.start);
        at += clip.stop - clip.start;
    }
    return ranges;
}

// Markers that cannot be read are skipped, so a position in the result need not equal the marker's
// index.
std::vector<std::int64_t> markerTimes(Program &program)
{
    std::vector<std::int64_t> times;
    for (std::int32_t i = 0; i < program.timeline()->GetMarkerCount(); ++i)
        if (SliderMarkerInfo marker{}; SUCCEEDED(program.timeline()->GetMarker(i, marker)))
            times.push_back(marker.timelineTime);
    return times;
}

// The kept intervals with neighbours joined.
Intervals joined(Intervals intervals)
{
    // Only the last interval written is compared, so the input must be in time order. {0,10},
    // {10,10}, {10,20}, {30,40} becomes {0,20}, {30,40}: the empty one is dropped and does not
    // prevent the joining.
    Intervals out;
    for (const auto &interval : intervals) {
        if (interval.first >= interval.second)
            continue;
        if (!out.empty() && out.back().second == interval.first)
            out.back().second = interval.second;
        else
            out.push_back(interval);
    }
    return out;
}

// A time typed into the position field, clicked first as a user clicks it (the main window, left
// inactive by a menu, active again).
::testing::AssertionResult typePosition(Program &program, const char *digits)
{
    QLineEdit *edit = program.view()->GetDlgItem(controls::kCtlPositionField)->findChild<QLineEdit *>();
    if (!edit)
        return ::testing::AssertionFailure() << "no position field";
    edit->window()->activateWindow();
    press(edit, edit->rect().center());
    if (!program.type(controls::kCtlPositionField, q(digits)))
        return ::testing::AssertionFailure() << "the position field takes no typing";
    return ::testing::AssertionSuccess();
}

// Three files opened (kept in step) or loaded as a project (kept apart), then two cuts marked with
// the Cut kind: one from the middle of the first file to the middle of the second, one inside the
// third.
void chooseCutKind(Program &program, platform::ui::ModalScript &script)
{
    auto *kind = dynamic_cast<controls::CSkinButton *>(program.view()->GetDlgItem(controls::kCtlMarkerKind));
    ASSERT_NE(kind, nullptr);
    script.answerPopupMenu(shell::kCmdMarkerKindCut);
    press(kind, kind->rect().center());
    // The button's text is the sign that the choice took effect; markers added before that could
    // be of another kind.
    ASSERT_TRUE(waitFor([&] { return kind->GetWindowText() == q("Cut") && program.idle(); }, kWait, "the Cut kind"));
}

void addTileToSelection(CMediaLibraryCtrlThumbnails &library, int index)
{
    const QPoint tile = tileAt(library, index);
    // Ctrl is set on both press and release. The release names the left button as its cause but
    // lists no buttons as held, which is how Qt describes the last button going up.
    QMouseEvent down(QEvent::MouseButtonPress, tile, library.mapToGlobal(tile), Qt::LeftButton, Qt::LeftButton,
                     Qt::ControlModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, tile, library.mapToGlobal(tile), Qt::LeftButton, Qt::NoButton,
                   Qt::ControlModifier);
    QApplication::sendEvent(&library, &down);
    QApplication::sendEvent(&library, &up);
    Program::served();
}

// Fatal failures end only this function, so callers should wrap it in ASSERT_NO_FATAL_FAILURE, as
// is done with chooseCutKind below.
void editThreeFiles(Program &program, platform::ui::ModalScript &script, const DistinctFiles &distinct, bool inStep,
                    const QString &folder)
{
    if (inStep) {
        script.answerFileDialog(distinct.paths);
        ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdOpenMediaFile)); // Open Media File...
    } else {
        const QString project = writeProject(folder + q("/three.cwp"), distinct.paths, distinct.duration);
        ASSERT_FALSE(project.isEmpty());
        script.answerFileDialog({project});
        ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdLoadProject)); // Load Project...
    }
    CSheartailAppView *view = program.view();
    CMediaLibraryCtrlThumbnails *library = view->GetMediaLibraryControl();
    ASSERT_TRUE(waitFor(
        [&] {
            // A source can be loaded before all three files are in place, so the library count and
            // the total length are checked too; the length may differ slightly from three times
            // the first file's.
            return view->IsSourceLoaded() && program.timeline() && program.idle() && library->GetItemCount() == 3 &&
                   std::llabs(program.timeline()->GetLength() - 3 * distinct.duration) <= 400'000;
        },
        kWait, "the three files on the timeline"))
        << askedText(script);

    ASSERT_NO_FATAL_FAILURE(chooseCutKind(program, script));
    // 0.96 s into the first file to 0.96 s into the second; 0.48 s to 1.44 s into the third (the
    // files are two seconds long, 25 pictures a second).
    for (const auto &[typed, command] :
         {std::pair{"00000024", shell::kCmdAddBeginMarker}, std::pair{"00000224", shell::kCmdAddEndMarker},
          std::pair{"00000412", shell::kCmdAddBeginMarker}, std::pair{"00000511", shell::kCmdAddEndMarker}}) {
        ASSERT_TRUE(typePosition(program, typed));
        ASSERT_TRUE(choose(program, kEditMenu, command)) << typed;
    }
    ASSERT_TRUE(waitIdle(program));
    // The two cuts should leave about 0-0.96, 2.96-4.48 and 5.44-6 s. The middle part crosses the
    // file boundary at 4 s, so it must be joined to count as one.
    const Intervals kept = joined(keptIntervals(*program.timeline()));
    ASSERT_EQ(kept.size(), 3u) << shownTimeline(program);
    const Ranges files = fileRanges(program);
    ASSERT_EQ(files.size(), 3u);
    ASSERT_LT(kept[0].second, files[0].second) << "the first cut begins in the first file";
    ASSERT_GT(kept[1].first, files[1].first) << "and ends in the second";
    ASSERT_GT(kept[1].second, files[2].first) << "the second cut lies in the third file";
}

} // namespace apptest
