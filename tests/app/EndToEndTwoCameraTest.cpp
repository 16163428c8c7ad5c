#include "AppDriver.h"
#include "EditRoads.h"
#include "ListRoads.h"

#include "controls/CSkinCheckButton.h"
#include "dialogs/CDialogStreamSelection.h"
#include "dialogs/CStreamElement.h"
#include "dialogs/CStreamSelectionContentsWnd.h"
#include "dialogs/DialogIds.h"
#include "shell/CommandIds.h"
#include "shell/panels/StreamSelectionPanel.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "tasks/CTaskListDialog.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include "common/MediaDecode.h"
#include "common/Spawn.h"
#include "common/TestEnv.h"
#include "common/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A two-camera recording edited as the user reaches it: a project of one group per camera loaded
// from the File menu, the cameras' streams chosen in the stream selection window, each camera's
// output saved and decoded.

namespace {

using namespace apptest;
using clipwright::test::Spawn;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// The cameras' files, each with its own pictures, picture size and sound.
struct Cameras
{
    QString paths[2];
    QString sizes[2]; // as the stream selection shows them
    mediatest::Decoded decoded[2];
    std::set<std::uint64_t> pictures[2];
};

// The front camera's file is a fixture; the rear camera's is a fixture's mirrored pictures brought to
// another size, encoded in one thread so that it is the same file on every run, with the sound
// copied.
::testing::AssertionResult makeCameras(const QString &folder, Cameras &cameras)
{
    cameras.paths[0] = folder + q("/trip_CAM1_0001.mp4");
    cameras.paths[1] = folder + q("/trip_CAM2_0001.mp4");
    cameras.sizes[0] = q("160x120");
    cameras.sizes[1] = q("176x144");
    if (!QFile::copy(TestEnv::fixture(q("mp4_h264_aac.mp4")), cameras.paths[0]))
        return ::testing::AssertionFailure() << "cannot copy the front camera's file";
    Spawn rear("ffmpeg", {q("-v"),
                          q("error"),
                          q("-nostdin"),
                          q("-y"),
                          q("-i"),
                          TestEnv::fixture(q("mp4_h264_aac_mirror.mp4")),
                          q("-vf"),
                          q("scale=176:144"),
                          q("-c:v"),
                          q("libx264"),
                          q("-threads:v"),
                          q("1"),
                          q("-x264opts"),
                          q("sync-lookahead=0"),
                          q("-preset"),
                          q("veryfast"),
                          q("-g"),
                          q("12"),
                          q("-pix_fmt"),
                          q("yuv420p"),
                          q("-c:a"),
                          q("copy"),
                          q("-map_metadata"),
                          q("-1"),
                          q("-fflags"),
                          q("+bitexact"),
                          cameras.paths[1]});
    if (::testing::AssertionResult made = rear.finish(kWait, "ffmpeg making the rear camera's file"); !made)
        return made;
    for (int c = 0; c < 2; ++c) {
        cameras.decoded[c] = mediatest::decodeFile(cameras.paths[c]);
        if (!cameras.decoded[c].ok || cameras.decoded[c].videoStreams != 1 || cameras.decoded[c].audioStreams != 1)
            return ::testing::AssertionFailure() << "camera " << c + 1 << " is not one video and one sound stream";
        for (const mediatest::Frame &frame : cameras.decoded[c].frames)
            cameras.pictures[c].insert(frame.hash);
    }
    if (cameras.decoded[0].frames.size() != cameras.decoded[1].frames.size())
        return ::testing::AssertionFailure() << "the cameras differ in length";
    return ::testing::AssertionSuccess();
}

// The project as the program writes it for an edit of the first camera: one group per camera, the
// library's list of both files and the timeline's list of the edited camera's file.
QString writeTwoCameraProject(const QString &path, const Cameras &cameras)
{
    KVN_TimeLines root;
    root.version = 2;
    root.SetCount(1);
    KVN_TimeLine &timeline = root.timelines[0];
    timeline.SetGroupCount(2);
    for (int c = 0; c < 2; ++c) {
        KVN_TimeLineGroup &group = timeline.groups[static_cast<std::size_t>(c)];
        group.SetTrackCount(1);
        KVN_TimeLineTrack &track = group.tracks[0];
        track.video = 1;
        track.audio = 1;
        track.SetClipCount(1);
        track.clips[0].start = 0;
        track.clips[0].stop = cameras.decoded[c].duration;
        track.clips[0].src = cameras.paths[c];
    }
    timeline.ResetView();
    timeline.view->mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
    timeline.view->mediaLibrary->entries = {{cameras.paths[0], QString()}, {cameras.paths[1], QString()}};
    timeline.view->timelineFiles = std::make_unique<KVN_TimeLineFileList>();
    timeline.view->timelineFiles->entries = {{cameras.paths[0], QString()}};
    CTimelinesXml writer;
    return SUCCEEDED(writer.Save(path, root, nullptr, true)) ? path : QString();
}

using Ints = std::vector<int>;

// The edit checks of the stream selection: the picture size of each checked video entry, then
// "sound" for a checked sound entry.
QString editChecks(const CDialogStreamSelection &dialog, const Cameras &cameras)
{
    QStringList checked;
    for (const StreamMenuItem &entry : dialog.GetEntries())
        if (entry.edit != 0)
            checked << (entry.kind == 1                            ? q("sound")
                        : entry.details.contains(cameras.sizes[0]) ? cameras.sizes[0]
                        : entry.details.contains(cameras.sizes[1]) ? cameras.sizes[1]
                                                                   : entry.details);
    return checked.join(q(" "));
}

QString wantedChecks(const Ints &video, bool sound, const Cameras &cameras)
{
    QStringList checked;
    for (const int camera : video)
        checked << cameras.sizes[camera];
    if (sound)
        checked << q("sound");
    return checked.join(q(" "));
}

// Control > Stream Selection...: the user ticks the video rows that show the chosen cameras' picture
// sizes and the sound row when sound is chosen, clearing the others (the boxes to tick first), then
// OK. The checks the window kept land in `kept`.
::testing::AssertionResult chooseStreams(Program &program, platform::ui::ModalScript &script, const Cameras &cameras,
                                         const Ints &video, bool sound, QString &kept)
{
    bool shown = false;
    script.answerDialog(CDialogStreamSelection::kTemplate, [&](platform::ui::Dialog &d) {
        auto *dialog = dynamic_cast<CDialogStreamSelection *>(&d);
        if (!dialog || !dialog->GetTracksList())
            return IDCANCEL;
        shown = true;
        const auto wanted = [&](const StreamMenuItem &entry) {
            if (entry.kind == 1)
                return sound;
            return std::any_of(video.begin(), video.end(),
                               [&](int camera) { return entry.details.contains(cameras.sizes[camera]); });
        };
        for (const bool tick : {true, false})
            for (CStreamElementHeader *header : dialog->GetTracksList()->Headers())
                for (CStreamElement *row : header->Rows()) {
                    const StreamMenuItem &entry = dialog->GetEntries().at(static_cast<std::size_t>(row->GetEntry()));
                    const bool want = wanted(entry);
                    if (want == tick && (entry.edit != 0) != want)
                        press(row->EditBox(), row->EditBox()->rect().center());
                }
        kept = editChecks(*dialog, cameras);
        return IDOK;
    });
    if (::testing::AssertionResult chosen = choose(program, kControlMenu, shell::kCmdStreamSelection); !chosen)
        return chosen << " (Stream Selection...)";
    if (::testing::AssertionResult idle = waitIdle(program); !idle)
        return idle;
    if (!shown)
        return ::testing::AssertionFailure() << "the stream selection window did not show\n" << askedText(script);
    return ::testing::AssertionSuccess();
}

// The output holds `video` (that camera's pictures, every one of them) or no video, sound or no
// sound, and lasts as long as the recording.
::testing::AssertionResult holds(const QString &output, const Cameras &cameras, int video, bool sound)
{
    const mediatest::Decoded decoded = mediatest::decodeFile(output);
    if (!decoded.ok)
        return ::testing::AssertionFailure() << "cannot decode " << output.toStdString();
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    const auto fail = [&result](const std::string &why) {
        if (result)
            result = ::testing::AssertionFailure();
        result << why << "; ";
    };
    if (decoded.videoStreams != (video >= 0 ? 1 : 0))
        fail("video streams " + std::to_string(decoded.videoStreams));
    if (decoded.audioStreams != (sound ? 1 : 0))
        fail("sound streams " + std::to_string(decoded.audioStreams));
    if (video >= 0) {
        const std::set<std::uint64_t> &pictures = cameras.pictures[video];
        const auto foreign = std::count_if(decoded.frames.begin(), decoded.frames.end(),
                                           [&](const mediatest::Frame &f) { return pictures.count(f.hash) == 0; });
        if (foreign != 0 || decoded.frames.size() != cameras.decoded[video].frames.size())
            fail(std::to_string(decoded.frames.size()) + " pictures, " + std::to_string(foreign) + " not of camera " +
                 std::to_string(video + 1));
    }
    // Within two frames of 25 per second.
    if (std::llabs(decoded.duration - cameras.decoded[0].duration) > 800'000)
        fail("lasts " + std::to_string(decoded.duration) + ", the recording " +
             std::to_string(cameras.decoded[0].duration));
    return result << " (" << output.toStdString() << ")";
}

// File > Load Project... with the file dialog answered by `project`, then waited for: the first
// file on the timeline, `duration` long.
::testing::AssertionResult loadProject(Program &program, platform::ui::ModalScript &script, const QString &project,
                                       std::int64_t duration)
{
    script.answerFileDialog({project});
    if (::testing::AssertionResult chosen = choose(program, kFileMenu, shell::kCmdLoadProject); !chosen)
        return chosen << " (Load Project...)";
    CSheartailAppView *view = program.view();
    ::testing::AssertionResult loaded = waitFor(
        [&] {
            return view->IsSourceLoaded() && program.idle() && program.timeline() &&
                   std::llabs(program.timeline()->GetLength() - duration) <= 400'000;
        },
        kWait, "the first file on the timeline");
    if (!loaded)
        loaded << askedText(script);
    return loaded;
}

// A two-camera project loaded from the File menu: the stream selection lists the front camera's
// video, then the rear camera's; for each choice of the cameras' streams, Save Media File As...
// writes one output per camera, each holding its camera's pictures when that camera is chosen and
// the recording's sound when sound is chosen.
TEST(EndToEndTwoCamera, EachCamerasOutputHoldsTheChosenStreams)
{
    const QString folder = TestEnv::makeTempDir(q("e2e-two-camera"));
    Cameras cameras;
    ASSERT_TRUE(makeCameras(folder, cameras));
    const QString project = writeTwoCameraProject(folder + q("/trip.cwp"), cameras);
    ASSERT_FALSE(project.isEmpty());

    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    CSheartailAppView *view = program.view();
    ASSERT_TRUE(loadProject(program, script, project, cameras.decoded[0].duration));
    // The window lists the front camera's video, then the rear camera's, then the sound.
    const CDialogStreamSelection *selection = view->panels().streams.GetDialog();
    ASSERT_NE(selection, nullptr);
    const std::vector<StreamMenuItem> &entries = selection->GetEntries();
    ASSERT_EQ(entries.size(), 3u) << "a video entry per camera and the sound";
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(entries[static_cast<std::size_t>(c)].kind == 0 &&
                    entries[static_cast<std::size_t>(c)].details.contains(cameras.sizes[c]))
            << "camera " << c + 1 << ": " << entries[static_cast<std::size_t>(c)].details.toStdString();

    const struct
    {
        const char *choice;
        Ints video;
        bool sound;
        std::array<int, 2> pictures; // the camera whose pictures each output holds, -1 none
    } rows[] = {
        {"camera 1", {0}, true, {0, -1}},
        {"camera 2", {1}, true, {-1, 1}},
        {"both cameras", {0, 1}, true, {0, 1}},
        {"both cameras without sound", {0, 1}, false, {0, 1}},
    };
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.choice);
        QString kept;
        ASSERT_TRUE(chooseStreams(program, script, cameras, row.video, row.sound, kept));
        ASSERT_EQ(kept.toStdString(), wantedChecks(row.video, row.sound, cameras).toStdString())
            << "the checks the window kept";

        ++n;
        const QString outputs[] = {folder + q("/out%1_CAM1.mp4").arg(n), folder + q("/out%1_CAM2.mp4").arg(n)};
        QFile::remove(outputs[1]);
        ASSERT_TRUE(saveMedia(program, script, outputs[0]));
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(outputs[1]) && program.idle(); }, kWait,
                            "the second camera's output"))
            << askedText(script);
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE(holds(outputs[c], cameras, row.pictures[c], row.sound)) << "camera " << c + 1;
    }
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// The same choices as tasks: Add Task To Batch Queue on a two-camera edit adds a task per camera,
// and the batch run writes each camera's output with the streams the choice gives it, as Save Media
// File As does; the edit's task updated with a later choice updates both cameras' tasks.
TEST(EndToEndTwoCamera, EachCamerasBatchTaskHoldsTheChosenStreams)
{
    const QString folder = TestEnv::makeTempDir(q("e2e-two-camera-batch"));
    Cameras cameras;
    ASSERT_TRUE(makeCameras(folder, cameras));
    const QString project = writeTwoCameraProject(folder + q("/trip.cwp"), cameras);
    ASSERT_FALSE(project.isEmpty());

    platform::ui::ModalScript script;
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(loadProject(program, script, project, cameras.decoded[0].duration));
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowBatchManager));

    struct Choice
    {
        const char *choice;
        Ints video;
        bool sound;
        std::array<int, 2> pictures; // the camera whose pictures each output holds, -1 none
    };
    const Choice rows[] = {
        {"camera 2", {1}, true, {-1, 1}},
        {"both cameras", {0, 1}, true, {0, 1}},
    };
    std::vector<std::array<QString, 2>> outputs;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.choice);
        QString kept;
        ASSERT_TRUE(chooseStreams(program, script, cameras, row.video, row.sound, kept));
        ASSERT_EQ(kept.toStdString(), wantedChecks(row.video, row.sound, cameras).toStdString())
            << "the checks the window kept";
        const int n = static_cast<int>(outputs.size()) + 1;
        outputs.push_back({folder + q("/task%1_CAM1.mp4").arg(n), folder + q("/task%1_CAM2.mp4").arg(n)});
        ASSERT_TRUE(addTask(program, script, *batch, outputs.back()[0], 2 * n)) << "a task per camera";
    }

    // The edit's choice changed after its tasks were added: the run's start asks to update the edit's
    // task, and Yes rewrites both cameras' rows.
    const Choice updated = {"both cameras without sound", {0, 1}, false, {0, 1}};
    QString kept;
    ASSERT_TRUE(chooseStreams(program, script, cameras, updated.video, updated.sound, kept));
    script.answerMessageBox(IDYES, q("update task #3?"));

    script.answerDialog(dialogs::kOkBoxTemplate, IDOK); // the run's result box
    ASSERT_TRUE(runAllTasks(program, script, *batch));
    for (std::size_t r = 0; r < outputs.size(); ++r) {
        const Choice &row = r + 1 == outputs.size() ? updated : rows[r];
        SCOPED_TRACE(row.choice);
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE(holds(outputs[r][static_cast<std::size_t>(c)], cameras,
                              row.pictures[static_cast<std::size_t>(c)], row.sound))
                << "camera " << c + 1;
    }
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

} // namespace
