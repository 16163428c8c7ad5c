#include "AppDriver.h"
#include "EditRoads.h"

#include "dialogs/DialogIds.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "shell/CommandIds.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

// An edit of several files as the project file keeps it, and files taken into the library
// together.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// "name start-stop" of each clip of a project's first track.
QStringList trackClips(const QString &project)
{
    CTimelinesXml reader;
    KVN_TimeLine timeline;
    QStringList clips;
    if (reader.LoadFile(project) != S_OK || FAILED(reader.ReadTimeline(timeline)) || timeline.groups.empty() ||
        timeline.groups[0].tracks.empty())
        return clips;
    for (const KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips)
        clips << q("%1 %2-%3").arg(QFileInfo(clip.src).fileName()).arg(clip.start).arg(clip.stop);
    return clips;
}

// An edit of three files with cuts across them, saved as a project: each clip of its track names
// the file it comes from, at that file's times; the project loads again as it was edited.
TEST(EndToEndSeveralFiles, TheProjectNamesEachClipsOwnFile)
{
    const StoredControlOption inStep("SyncMedialibraryAndTimeline", 1, 1);
    const QString folder = TestEnv::makeTempDir(q("e2e-project"));
    const DistinctFiles distinct = DistinctFiles::make(folder);
    ASSERT_EQ(distinct.paths.size(), 3);
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    ASSERT_NO_FATAL_FAILURE(editThreeFiles(program, script, distinct, true, folder));
    const std::string edited = shownTimeline(program);
    const Ranges files = fileRanges(program);
    QStringList expected;
    for (const auto &[start, end] : joined(keptIntervals(*program.timeline())))
        for (std::size_t i = 0; i < files.size(); ++i) {
            const std::int64_t from = std::max(start, files[i].first);
            const std::int64_t to = std::min(end, files[i].second);
            if (from < to)
                expected << q("%1 %2-%3")
                                .arg(QFileInfo(distinct.paths[static_cast<int>(i)]).fileName())
                                .arg(from - files[i].first)
                                .arg(to - files[i].first);
        }

    const QString project = folder + q("/three.cwp");
    script.answerFileDialog({project});
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdSaveProjectAs));
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(project) && program.idle(); }, kWait, "the project saved"))
        << askedText(script);
    EXPECT_EQ(trackClips(project).join(q("; ")).toStdString(), expected.join(q("; ")).toStdString()) << edited;

    // Closed, then loaded again: the same edit.
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdClose));
    ASSERT_TRUE(waitFor([&] { return !program.view()->IsSourceLoaded() && program.idle(); }, kWait, "closed"))
        << askedText(script);
    script.answerFileDialog({project});
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdLoadProject));
    ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && shownTimeline(program) == edited; }, kWait,
                        "the project loaded as edited"))
        << shownTimeline(program) << "\nwas " << edited << "\n"
        << askedText(script);
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// File > Open Media File... of the file being edited, its changes not saved: the editor holds the
// file once, as opened, without the dropped markers; the library holds one tile of it.
TEST(EndToEndSeveralFiles, OpeningTheEditedFileAgainGivesOneCopyOfIt)
{
    const StoredControlOption inStep("SyncMedialibraryAndTimeline", 1, 1);
    const QString folder = TestEnv::makeTempDir(q("e2e-reopen"));
    const DistinctFiles distinct = DistinctFiles::make(folder);
    ASSERT_EQ(distinct.paths.size(), 3);
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    CSheartailAppView *view = program.view();
    script.answerFileDialog({distinct.paths[0]});
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdOpenMediaFile));
    ASSERT_TRUE(onTimeline(program, distinct.duration)) << askedText(script);
    const std::string opened = shownTimeline(program);
    ASSERT_TRUE(typePosition(program, "00000100"));
    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdAddBeginMarker));
    ASSERT_NE(shownTimeline(program), opened);

    script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO); // Don't Save
    script.answerFileDialog({distinct.paths[0]});
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdOpenMediaFile));
    ASSERT_TRUE(waitFor([&] { return view->IsSourceLoaded() && program.idle(); }, kWait, "the file opened again"))
        << askedText(script);
    EXPECT_EQ(libraryNames(*view->GetMediaLibraryControl()), QStringList{q("a.mp4")});
    EXPECT_EQ(shownTimeline(program), opened) << "the file once, as opened";
    EXPECT_FALSE(view->IsProjectModified());
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// Files of one command that differ only in length (their sound's measured average rates differ)
// are taken together, and lie on the timeline one after the other.
TEST(EndToEndSeveralFiles, FilesOfOneKindAreTakenTogether)
{
    const StoredControlOption inStep("SyncMedialibraryAndTimeline", 1, 1);
    QStringList files;
    std::int64_t length = 0;
    for (const char *name : {"mp4_h264_aac_10s.mp4", "mp4_h264_aac_6s.mp4", "mp4_h264_aac_8s.mp4"}) {
        files << TestEnv::fixture(QString::fromLatin1(name));
        length += mediatest::decodeFile(files.back()).duration;
    }
    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    CSheartailAppView *view = program.view();
    script.answerFileDialog(files);
    ASSERT_TRUE(choose(program, kFileMenu, shell::kCmdOpenMediaFile));
    ASSERT_TRUE(waitFor(
        [&] {
            return view->IsSourceLoaded() && program.idle() && view->GetMediaLibraryControl()->GetItemCount() == 3 &&
                   std::llabs(program.timeline()->GetLength() - length) <= 400'000;
        },
        kWait, "the three files on the timeline"))
        << "tiles " << view->GetMediaLibraryControl()->GetItemCount() << " " << shownTimeline(program) << " want "
        << length << "\n"
        << askedText(script);
    EXPECT_EQ(libraryNames(*view->GetMediaLibraryControl()),
              (QStringList{q("mp4_h264_aac_10s.mp4"), q("mp4_h264_aac_6s.mp4"), q("mp4_h264_aac_8s.mp4")}));
    for (const platform::ui::ModalRequest &request : script.asked())
        EXPECT_FALSE(request.text.contains(q("ignored"))) << request.text.toStdString();
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

} // namespace
