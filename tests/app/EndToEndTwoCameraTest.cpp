#include "AppDriver.h"
#include "EditRoads.h"
#include "ListRoads.h"

#include "controls/CSkinCheckButton.h"
#include "dialogs/CDialogStreamSelection.h"
#include "dialogs/CStreamElement.h"
#include "dialogs/CStreamSelectionContentsWnd.h"
#include "dialogs/DialogIds.h"
#include "shell/CommandIds.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/StreamSelectionPanel.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "tasks/CTaskListCtrl.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"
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
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A two-camera recording edited as the user reaches it: a project of one group per camera loaded
// from the File menu, the cameras' streams chosen in the stream selection window, each camera's
// output saved or listed as a task, and decoded.

namespace {

using namespace apptest;
using clipwright::test::Spawn;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

constexpr std::int64_t kFrame = 400'000; // the recordings' 25 pictures a second

// Where a decoded picture comes from: a camera, its file, the picture's place in that file; -1
// where it comes from none.
struct Source
{
    int camera = -1;
    int file = -1;
    int frame = -1;
};

// "1a0-49 2b3" for camera 1's first file's pictures 0 to 49, then camera 2's second file's picture
// 3; "?" for a picture of no camera.
std::string picturesText(const std::vector<Source> &pictures)
{
    std::string text;
    for (std::size_t i = 0; i < pictures.size();) {
        const Source &first = pictures[i];
        std::size_t next = i + 1;
        while (first.camera >= 0 && next < pictures.size() && pictures[next].camera == first.camera &&
               pictures[next].file == first.file && pictures[next].frame == pictures[next - 1].frame + 1)
            ++next;
        if (first.camera < 0)
            text += '?';
        else
            text += std::to_string(first.camera + 1) + static_cast<char>('a' + first.file) + std::to_string(first.frame);
        if (next - i > 1)
            text += '-' + std::to_string(pictures[next - 1].frame);
        text += ' ';
        i = next;
    }
    return text;
}

// The cameras' recordings, two files each, one after the other; each camera with its own pictures
// and picture size, every picture told apart by its hash.
struct Cameras
{
    QStringList paths[2]; // per camera, its files in recording order
    QString sizes[2];     // as the stream selection shows them
    std::vector<mediatest::Decoded> decoded[2];
    std::map<std::uint64_t, Source> byHash;

    // Where each of the camera's files lies on its timeline: [start, end).
    Ranges ranges(int camera) const
    {
        Ranges ranges;
        std::int64_t at = 0;
        for (const mediatest::Decoded &file : decoded[camera]) {
            ranges.emplace_back(at, at + file.duration);
            at += file.duration;
        }
        return ranges;
    }
    std::int64_t length(int camera) const { return ranges(camera).back().second; }

    std::vector<Source> sourcesOf(const mediatest::Decoded &output) const
    {
        std::vector<Source> sources;
        for (const mediatest::Frame &frame : output.frames) {
            const auto found = byHash.find(frame.hash);
            sources.push_back(found == byHash.end() ? Source{} : found->second);
        }
        return sources;
    }

    // The pictures a key-frame cut of `kept` (timeline times) writes from the camera's files; the
    // whole recording when `kept` is empty.
    std::vector<Source> keptPictures(int camera, Intervals kept) const
    {
        const Ranges files = ranges(camera);
        if (kept.empty())
            kept = {{0, files.back().second}};
        std::vector<Source> pictures;
        for (const auto &[start, end] : kept)
            for (std::size_t f = 0; f < files.size(); ++f) {
                const std::int64_t from = std::max(start, files[f].first);
                const std::int64_t to = std::min(end, files[f].second);
                if (from >= to)
                    continue;
                for (const int frame :
                     keptFrames(decoded[camera][f], mediatest::fileStartTime(paths[camera][static_cast<int>(f)]),
                                {{from - files[f].first, to - files[f].first}}, Accuracy::Gop))
                    pictures.push_back({camera, static_cast<int>(f), frame});
            }
        return pictures;
    }
};

// A file of the rear camera: a fixture's pictures brought to another size, encoded in one thread so
// that it is the same file on every run, with the sound copied.
::testing::AssertionResult makeRearFile(const QString &fixture, const QString &path)
{
    Spawn rear("ffmpeg", {q("-v"),         q("error"),        q("-nostdin"),         q("-y"),
                          q("-i"),         TestEnv::fixture(fixture),                q("-vf"),
                          q("scale=176:144"),                 q("-c:v"),             q("libx264"),
                          q("-threads:v"), q("1"),            q("-x264opts"),        q("sync-lookahead=0"),
                          q("-preset"),    q("veryfast"),     q("-g"),               q("12"),
                          q("-pix_fmt"),   q("yuv420p"),      q("-c:a"),             q("copy"),
                          q("-map_metadata"),                 q("-1"),               q("-fflags"),
                          q("+bitexact"),  path});
    return rear.finish(kWait, "ffmpeg making a rear camera's file");
}

// The front camera's files are fixtures (plain pictures, then their negative); the rear camera's
// are the mirrored pictures, then the negative, at another size.
::testing::AssertionResult makeCameras(const QString &folder, Cameras &cameras)
{
    cameras.sizes[0] = q("160x120");
    cameras.sizes[1] = q("176x144");
    const char *fixtures[2][2] = {{"mp4_h264_aac.mp4", "mp4_h264_aac_negative.mp4"},
                                  {"mp4_h264_aac_mirror.mp4", "mp4_h264_aac_negative.mp4"}};
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < 2; ++f) {
            const QString path = folder + q("/trip_CAM%1_000%2.mp4").arg(c + 1).arg(f + 1);
            const QString fixture = QString::fromLatin1(fixtures[c][f]);
            if (c == 0 && !QFile::copy(TestEnv::fixture(fixture), path))
                return ::testing::AssertionFailure() << "cannot copy " << fixtures[c][f];
            if (c == 1)
                if (::testing::AssertionResult made = makeRearFile(fixture, path); !made)
                    return made;
            cameras.paths[c] << path;
            cameras.decoded[c].push_back(mediatest::decodeFile(path));
            const mediatest::Decoded &decoded = cameras.decoded[c].back();
            if (!decoded.ok || decoded.videoStreams != 1 || decoded.audioStreams != 1 || decoded.frames.empty())
                return ::testing::AssertionFailure() << path.toStdString() << " is not one video and one sound stream";
            for (std::size_t i = 0; i < decoded.frames.size(); ++i)
                cameras.byHash.emplace(decoded.frames[i].hash, Source{c, f, static_cast<int>(i)});
        }
    if (std::llabs(cameras.length(0) - cameras.length(1)) > kFrame)
        return ::testing::AssertionFailure() << "the cameras differ in length";
    return ::testing::AssertionSuccess();
}

// The project as the program writes it for an edit of the first camera: one group per camera, the
// library's list of every file and the timeline's list of the edited camera's files.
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
        track.SetClipCount(static_cast<std::int32_t>(cameras.paths[c].size()));
        for (int f = 0; f < cameras.paths[c].size(); ++f) {
            KVN_TimeLineClip &clip = track.clips[static_cast<std::size_t>(f)];
            clip.start = 0;
            clip.stop = cameras.decoded[c][static_cast<std::size_t>(f)].duration;
            clip.src = cameras.paths[c][f];
        }
    }
    timeline.ResetView();
    timeline.view->mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
    timeline.view->timelineFiles = std::make_unique<KVN_TimeLineFileList>();
    for (int c = 0; c < 2; ++c)
        for (const QString &file : cameras.paths[c]) {
            timeline.view->mediaLibrary->entries.push_back({file, QString()});
            if (c == 0)
                timeline.view->timelineFiles->entries.push_back({file, QString()});
        }
    CTimelinesXml writer;
    return SUCCEEDED(writer.Save(path, root, nullptr, true)) ? path : QString();
}

using Ints = std::vector<int>;

// A choice in the stream selection: the cameras whose video is chosen, and the sound or none.
struct CameraChoice
{
    const char *name;
    Ints video;
    bool sound;

    bool shows(int camera) const { return std::find(video.begin(), video.end(), camera) != video.end(); }
};

// Both cameras' outputs: the first's as named, the second's its camera-swapped name.
using Outputs = std::array<QString, 2>;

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

QString wantedChecks(const CameraChoice &choice, const Cameras &cameras)
{
    QStringList checked;
    for (const int camera : choice.video)
        checked << cameras.sizes[camera];
    if (choice.sound)
        checked << q("sound");
    return checked.join(q(" "));
}

// The two-camera project loaded from the File menu into the program, the folder its outputs go to.
class EndToEndTwoCamera : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = TestEnv::makeTempDir(q("e2e-two-camera"));
        ASSERT_TRUE(makeCameras(folder, cameras));
        const QString project = writeTwoCameraProject(folder + q("/trip.cwp"), cameras);
        ASSERT_FALSE(project.isEmpty());
        program = std::make_unique<Program>(QStringList{q("clipwright")});
        ASSERT_TRUE(program->started());

        script.answerFileDialog({project});
        ASSERT_TRUE(apptest::choose(*program, kFileMenu, shell::kCmdLoadProject)) << "Load Project...";
        ASSERT_TRUE(waitFor(
            [&] {
                return program->view()->IsSourceLoaded() && program->idle() && program->timeline() &&
                       std::llabs(program->timeline()->GetLength() - cameras.length(0)) <= kFrame;
            },
            kWait, "the first camera's files on the timeline"))
            << askedText(script);
    }

    void TearDown() override
    {
        if (!HasFatalFailure()) {
            EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
        }
    }

    Outputs outputs(const QString &stem) const
    {
        return {folder + q("/%1_CAM1.mp4").arg(stem), folder + q("/%1_CAM2.mp4").arg(stem)};
    }

    // Control > Stream Selection...: the user ticks the video rows that show the chosen cameras'
    // picture sizes and the sound row when sound is chosen, clearing the others (the boxes to tick
    // first), then OK; the window, closed, keeps those checks.
    ::testing::AssertionResult choose(const CameraChoice &choice)
    {
        bool shown = false;
        script.answerDialog(CDialogStreamSelection::kTemplate, [&](platform::ui::Dialog &d) {
            auto *dialog = dynamic_cast<CDialogStreamSelection *>(&d);
            if (!dialog || !dialog->GetTracksList())
                return IDCANCEL;
            shown = true;
            const auto wanted = [&](const StreamMenuItem &entry) {
                if (entry.kind == 1)
                    return choice.sound;
                return std::any_of(choice.video.begin(), choice.video.end(),
                                   [&](int camera) { return entry.details.contains(cameras.sizes[camera]); });
            };
            for (const bool tick : {true, false})
                for (CStreamElementHeader *header : dialog->GetTracksList()->Headers())
                    for (CStreamElement *row : header->Rows()) {
                        const StreamMenuItem &entry =
                            dialog->GetEntries().at(static_cast<std::size_t>(row->GetEntry()));
                        const bool want = wanted(entry);
                        if (want == tick && (entry.edit != 0) != want)
                            press(row->EditBox(), row->EditBox()->rect().center());
                    }
            return IDOK;
        });
        if (::testing::AssertionResult chosen = apptest::choose(*program, kControlMenu, shell::kCmdStreamSelection);
            !chosen)
            return chosen << " (Stream Selection...)";
        if (::testing::AssertionResult idle = waitIdle(*program); !idle)
            return idle;
        if (!shown)
            return ::testing::AssertionFailure() << "the stream selection window did not show\n" << askedText(script);
        const CDialogStreamSelection *window = program->view()->panels().streams.GetDialog();
        if (!window)
            return ::testing::AssertionFailure() << "no stream selection window after OK";
        const QString kept = editChecks(*window, cameras);
        const QString wanted = wantedChecks(choice, cameras);
        if (kept != wanted)
            return ::testing::AssertionFailure() << "the window kept the checks \"" << kept.toStdString()
                                                 << "\", not \"" << wanted.toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }

    // File > Save Media File As... into the first camera's output; the second camera's follows.
    ::testing::AssertionResult saveBoth(const Outputs &out)
    {
        QFile::remove(out[1]);
        if (::testing::AssertionResult saved = saveMedia(*program, script, out[0]); !saved)
            return saved;
        return waitFor([&] { return QFileInfo::exists(out[1]) && program->idle(); }, kWait,
                       "the second camera's output")
               << askedText(script);
    }

    // Each camera's output holds the chosen streams of the kept intervals (the whole recording when
    // none): with its camera's video chosen, the pictures a key-frame cut keeps from that camera's
    // files, else no video; the sound or none; as long as its pictures, or as the intervals without
    // video.
    void expectOutputs(const Outputs &out, const CameraChoice &choice, const Intervals &kept = {})
    {
        SCOPED_TRACE(choice.name);
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE("camera " + std::to_string(c + 1));
            const mediatest::Decoded decoded = mediatest::decodeFile(out[static_cast<std::size_t>(c)]);
            ASSERT_TRUE(decoded.ok) << out[static_cast<std::size_t>(c)].toStdString();
            EXPECT_EQ(decoded.videoStreams, choice.shows(c) ? 1 : 0);
            EXPECT_EQ(decoded.audioStreams, choice.sound ? 1 : 0);
            std::int64_t length = 0;
            if (choice.shows(c)) {
                const std::vector<Source> pictures = cameras.keptPictures(c, kept);
                EXPECT_EQ(picturesText(cameras.sourcesOf(decoded)), picturesText(pictures));
                length = static_cast<std::int64_t>(pictures.size()) * kFrame;
            } else {
                for (const auto &[start, end] : kept.empty() ? Intervals{{0, cameras.length(0)}} : kept)
                    length += end - start;
            }
            EXPECT_LE(std::llabs(decoded.duration - length), 2 * kFrame)
                << "lasts " << decoded.duration << ", wanted " << length;
        }
    }

    // Tools > Batch Manager: the window shown.
    tasks::CTaskListDialog *showBatchManager()
    {
        tasks::CTaskListDialog *batch = program->view()->panels().toolWindows.taskList();
        EXPECT_NE(batch, nullptr);
        EXPECT_TRUE(apptest::choose(*program, kToolsMenu, shell::kCmdShowBatchManager));
        return batch;
    }

    // The outputs of the batch manager's rows, by file name.
    static std::string listedOutputs(tasks::CTaskListDialog &batch)
    {
        QStringList names;
        for (int i = 0; i < batch.GetTaskCount(); ++i) {
            KVN_TimeLine task;
            names << (batch.GetTask(i, task) && !task.groups.empty() ? QFileInfo(task.groups[0].output).fileName()
                                                                      : QString());
        }
        return names.join(u' ').toStdString();
    }

    QString folder;
    Cameras cameras;
    platform::ui::ModalScript script; // declared before the program, so it outlives it
    std::unique_ptr<Program> program;
};

// The stream selection lists the front camera's video, then the rear camera's; for each choice of
// the cameras' streams, Save Media File As... writes one output per camera, each holding its
// camera's pictures when that camera is chosen and the recording's sound when sound is chosen.
TEST_F(EndToEndTwoCamera, EachCamerasOutputHoldsTheChosenStreams)
{
    const CDialogStreamSelection *selection = program->view()->panels().streams.GetDialog();
    ASSERT_NE(selection, nullptr);
    const std::vector<StreamMenuItem> &entries = selection->GetEntries();
    ASSERT_EQ(entries.size(), 3u) << "a video entry per camera and the sound";
    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE(entries[static_cast<std::size_t>(c)].kind == 0 &&
                    entries[static_cast<std::size_t>(c)].details.contains(cameras.sizes[c]))
            << "camera " << c + 1 << ": " << entries[static_cast<std::size_t>(c)].details.toStdString();

    const CameraChoice rows[] = {
        {"camera 1", {0}, true},
        {"camera 2", {1}, true},
        {"both cameras", {0, 1}, true},
        {"both cameras without sound", {0, 1}, false},
    };
    int n = 0;
    for (const CameraChoice &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(choose(row));
        const Outputs out = outputs(q("out%1").arg(++n));
        ASSERT_TRUE(saveBoth(out));
        ASSERT_NO_FATAL_FAILURE(expectOutputs(out, row));
    }
}

// Fragments kept with markers set at typed times, one inside the first file, one across the two:
// each camera's output holds the pictures of its own files that those fragments keep.
TEST_F(EndToEndTwoCamera, EachCamerasOutputHoldsTheMarkedFragments)
{
    // 0.24 s to 0.72 s; 1.48 s to 2.48 s, 0.48 s into the second file (25 pictures a second).
    constexpr Place kPlaces[2][2] = {{{0, 0, "00000006"}, {0, 0, "00000018"}},
                                     {{0, 0, "00000112"}, {0, 0, "00000212"}}};
    const Intervals kept = markFragments(*program, script, kPlaces);
    ASSERT_TRUE(waitIdle(*program));
    ASSERT_EQ(joined(keptIntervals(*program->timeline())), kept) << shownTimeline(*program);
    const Ranges files = fileRanges(*program);
    ASSERT_EQ(files.size(), 2u) << shownTimeline(*program);
    ASSERT_LT(kept[0].second, files[0].second) << "the first fragment lies in the first file";
    ASSERT_TRUE(kept[1].first < files[0].second && kept[1].second > files[1].first) << "the second spans both";

    const CameraChoice both = {"both cameras", {0, 1}, true};
    ASSERT_TRUE(choose(both));
    const Outputs out = outputs(q("marked"));
    ASSERT_TRUE(saveBoth(out));
    expectOutputs(out, both, kept);
}

// The same choices as tasks: Add Task To Batch Queue on a two-camera edit adds a task per camera,
// and the batch run writes each camera's output with the streams the choice gives it, as Save Media
// File As does; the edit's task updated with a later choice updates both cameras' tasks.
TEST_F(EndToEndTwoCamera, EachCamerasBatchTaskHoldsTheChosenStreams)
{
    tasks::CTaskListDialog *batch = showBatchManager();
    ASSERT_NE(batch, nullptr);
    const CameraChoice rows[] = {
        {"camera 2", {1}, true},
        {"both cameras", {0, 1}, true},
    };
    std::vector<Outputs> listed;
    for (const CameraChoice &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(choose(row));
        listed.push_back(outputs(q("task%1").arg(listed.size() + 1)));
        ASSERT_TRUE(addTask(*program, script, *batch, listed.back()[0], 2 * static_cast<int>(listed.size())))
            << "a task per camera";
    }

    // The edit's choice changed after its tasks were added: the run's start asks to update the edit's
    // task, and Yes rewrites both cameras' rows.
    const CameraChoice updated = {"both cameras without sound", {0, 1}, false};
    ASSERT_TRUE(choose(updated));
    script.answerMessageBox(IDYES, q("update task #3?"));

    script.answerDialog(dialogs::kOkBoxTemplate, IDOK); // the run's result box
    ASSERT_TRUE(runAllTasks(*program, script, *batch));
    for (std::size_t r = 0; r < listed.size(); ++r)
        expectOutputs(listed[r], r + 1 == listed.size() ? updated : rows[r]);
}

// Only the second camera's choice changed after the pair of tasks was added (its video dropped):
// Start All still asks to update the edit's task, and Yes rewrites the second camera's row.
TEST_F(EndToEndTwoCamera, StartAllOffersTheUpdateWhenOnlyTheSecondCamerasTaskChanged)
{
    tasks::CTaskListDialog *batch = showBatchManager();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(choose({"both cameras", {0, 1}, true}));
    const Outputs out = outputs(q("pair"));
    ASSERT_TRUE(addTask(*program, script, *batch, out[0], 2));

    const CameraChoice updated = {"camera 1", {0}, true};
    ASSERT_TRUE(choose(updated));
    script.answerMessageBox(IDYES, q("update task #1?"));
    script.answerDialog(dialogs::kOkBoxTemplate, IDOK); // the run's result box
    ASSERT_TRUE(runAllTasks(*program, script, *batch));
    EXPECT_TRUE(std::any_of(script.asked().begin(), script.asked().end(),
                            [](const platform::ui::ModalRequest &r) { return r.text.contains(q("update task #1?")); }))
        << askedText(script);
    expectOutputs(out, updated);
}

// Save Selected Fragment As... and Save Media File As... while saving adds to the batch list: each
// lists a task per camera, and Start All writes each camera's output of what the save took.
TEST_F(EndToEndTwoCamera, SavesToTheBatchListATaskPerCamera)
{
    tasks::CTaskListDialog *batch = showBatchManager();
    ASSERT_NE(batch, nullptr);
    constexpr Place kPlaces[2][2] = {{{0, 0, "00000006"}, {0, 0, "00000018"}},
                                     {{0, 0, "00000112"}, {0, 0, "00000212"}}};
    const Intervals kept = markFragments(*program, script, kPlaces);
    ASSERT_TRUE(waitIdle(*program));
    ASSERT_EQ(joined(keptIntervals(*program->timeline())), kept) << shownTimeline(*program);
    const CameraChoice both = {"both cameras", {0, 1}, true};
    ASSERT_TRUE(choose(both));
    // The save dialog holds no box for it: the save panel's flag, as an earlier choice left it.
    program->view()->panels().save.SetSaveToBatch(true);

    const struct
    {
        const char *save;
        UINT command;
        const char *cursor; // typed into the position field first
        int fileDialogs;    // Save Media File As asks again for the task's name
        Intervals kept;
    } saves[] = {
        {"the selected fragment", shell::kCmdSaveSelectedFragmentAs, "00000200", 1, {kept[1]}},
        {"the media file", shell::kCmdSaveMediaFileAs, nullptr, 2, kept},
    };
    std::vector<Outputs> listed;
    for (const auto &save : saves) {
        SCOPED_TRACE(save.save);
        if (save.cursor) {
            ASSERT_TRUE(typePosition(*program, save.cursor));
        }
        listed.push_back(outputs(q("batched%1").arg(listed.size() + 1)));
        for (int i = 0; i < save.fileDialogs; ++i)
            script.answerFileDialog({listed.back()[0]});
        ASSERT_TRUE(apptest::choose(*program, kFileMenu, save.command));
        const int count = 2 * static_cast<int>(listed.size());
        ASSERT_TRUE(waitFor([&] { return batch->GetTaskCount() == count && program->idle(); }, kWait,
                            "a task per camera"))
            << listedOutputs(*batch) << "\n"
            << askedText(script);
        EXPECT_FALSE(QFileInfo::exists(listed.back()[0])) << "nothing written before the run";
    }
    EXPECT_EQ(listedOutputs(*batch), "batched1_CAM1.mp4 batched1_CAM2.mp4 batched2_CAM1.mp4 batched2_CAM2.mp4");

    script.answerDialog(dialogs::kOkBoxTemplate, IDOK); // the run's result box
    ASSERT_TRUE(runAllTasks(*program, script, *batch));
    for (std::size_t s = 0; s < listed.size(); ++s) {
        SCOPED_TRACE(saves[s].save);
        expectOutputs(listed[s], both, saves[s].kept);
    }
}

// The second camera's task would write over a listed task's output (the user left that row alone
// when deleting its pair); when the user cancels the clash box, or the new name it leads to, no
// task of the new pair stays listed.
TEST_F(EndToEndTwoCamera, NoCamerasTaskIsListedAloneWhenTheSecondCannotBeAdded)
{
    tasks::CTaskListDialog *batch = showBatchManager();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(choose({"both cameras", {0, 1}, true}));
    const Outputs out = outputs(q("clash"));
    ASSERT_TRUE(addTask(*program, script, *batch, out[0], 2));
    // The first camera's row clicked, then Delete Selected from the manager's menu.
    controls::CMultilineList *grid = batch->GetGrid();
    ASSERT_NE(grid, nullptr);
    press(grid, grid->GetCellRect(0, 0).center());
    ASSERT_TRUE(clickMenu(*batch->GetMenuBar(), tasks::cmd::DeleteSelected));
    ASSERT_EQ(listedOutputs(*batch), "clash_CAM2.mp4");

    const struct
    {
        const char *answer;
        int clashBox;       // IDYES: rename
        bool nameCancelled; // the new name's file dialog cancelled
    } rows[] = {
        {"the clash box cancelled", IDCANCEL, false},
        {"the new name cancelled", IDYES, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.answer);
        const std::size_t before = script.asked().size();
        script.answerFileDialog({out[0]});
        script.answerMessageBox(row.clashBox, q("matches with the list task"));
        if (row.nameCancelled)
            script.answerFileDialogCancel();
        ASSERT_TRUE(chooseFromTimelineMenu(*program, script, shell::kCmdContextAddTaskToBatchQueue))
            << askedText(script);
        ASSERT_TRUE(askedThenIdle(*program, script, before + (row.nameCancelled ? 4u : 3u)));
        EXPECT_EQ(listedOutputs(*batch), "clash_CAM2.mp4") << askedText(script);
    }
}

} // namespace
