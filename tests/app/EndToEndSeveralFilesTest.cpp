#include "AppDriver.h"
#include "EditRoads.h"

#include "dialogs/DialogIds.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "shell/CommandIds.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include "common/TestEnv.h"
#include "common/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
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

} // namespace
