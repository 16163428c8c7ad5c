// The batch manager's task list: adding and replacing with the output-name check, deleting and
// selecting rows, the run queue, writing and reading task list files, and the edits of selected
// tasks.
#include "TaskListTestSupport.h"

#include "tasks/TaskListIds.h"
#include "tasks/TaskQueue.h"

#include "controls/CSkinLogView.h"
#include "platform/base/Text.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ModalHook.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"

#include "common/TestEnv.h"

#include <QFile>

#include <gtest/gtest.h>

using clipwright::test::TestEnv;
using namespace tasklist_test;
using platform::ui::MK_CONTROL;
using platform::ui::MK_SHIFT;
using platform::ui::OFN_FILEMUSTEXIST;
using platform::ui::OFN_OVERWRITEPROMPT;

namespace {

// A null task, as for a row outside the list, or a task without groups gives an empty string, so a
// wrong index shows up as a failed comparison instead of a crash.
QString outputOf(const tasks::CTaskListDialog &dialog, int index)
{
    const KVN_TimeLine *task = dialog.GetTask(index);
    return task && !task->groups.empty() ? task->groups[0].output : QString();
}

// The outputs come in list order, so one comparison checks which tasks are left as well as their
// sequence.
QStringList outputs(const tasks::CTaskListDialog &dialog)
{
    QStringList list;
    // The cast lets GetTaskCount be called through the const reference. It is well defined here
    // because the dialogs passed in are members of non-const fixtures.
    for (int i = 0; i < const_cast<tasks::CTaskListDialog &>(dialog).GetTaskCount(); ++i)
        list << outputOf(dialog, i);
    return list;
}

// The lines are joined into one string so that a test can search the whole log with contains,
// without knowing at which line a message landed.
QString logText(tasks::CTaskListDialog &dialog)
{
    return dialog.GetLogPane()->GetLines().join(u'\n');
}

// The bytes go to disk unchanged, so the caller chooses the encoding: one test passes UTF-16 text,
// another plain ASCII that must fail to load.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = TestEnv::makeTempDir() + u'/' + name;
    QFile file(path);
    // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. The
    // QFile destructor closes the file on return, so its content is complete before a test loads
    // it.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// The task as a one-task document: what a list file keeps of it.
std::string documentOf(const KVN_TimeLine &task)
{
    KVN_TimeLines root;
    root.SetCount(1);
    root.timelines[0].Assign(task);
    CXmlTextBuffer memory;
    CTimelinesXml writer;
    // With an empty path and a buffer the document ends up in memory. Comparing two such strings
    // covers whatever the writer stores of a task, without listing the fields here.
    EXPECT_EQ(writer.Save(QString(), root, &memory, false), S_OK);
    return memory.GetText().toStdString();
}

} // namespace

TEST(TaskList, ConflictQuestionTextAndAnswers)
{
    struct Case
    {
        // The button the scripted message box returns to AddTask.
        int answer;
        int result;
        int countAfter;
    };
    // With three tasks listed, Yes gives 0 and leaves the list at 3 so the caller can rename, No
    // adds the task anyway and gives 1 with 4 tasks, and Cancel gives -1 with the list still at 3.
    const Case cases[] = {{IDYES, 0, 3}, {IDNO, 1, 4}, {IDCANCEL, -1, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        BatchFixture f;
        f.addTasks(2);
        auto third = makeTask(QStringLiteral("/media/Third.MP4"), QStringLiteral("/out/third.mp4"));
        ASSERT_EQ(f.dialog.AddTask(third), 1);
        // Read after the setup because a successful add itself makes a backup. The check below
        // then counts what the questioned add contributed.
        const int backups = f.host.backups;

        platform::ui::ModalScript script;
        script.answerMessageBox(c.answer);
        // This output differs from the third task's source, /media/Third.MP4, just in letter case,
        // so the question proves that the match ignores case and looks at sources too. The third
        // task has index 2, but the question counts from 1 and says 3.
        auto task = makeTask(QStringLiteral("/media/x.mp4"), QStringLiteral("/MEDIA/third.mp4"));
        EXPECT_EQ(f.dialog.AddTask(task), c.result);
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].text, QStringLiteral("Output file name matches with the list task 3 file name . \n"
                                                         "Do you want to rename it now?"));
        EXPECT_EQ(script.asked()[0].caption, QStringLiteral("Clipwright"));
        EXPECT_EQ(f.dialog.GetTaskCount(), c.countAfter);
        // The record stays with the caller unless it was added.
        EXPECT_EQ(task == nullptr, c.result == 1);
        EXPECT_EQ(f.host.backups, backups + (c.result == 1 ? 1 : 0));
    }
}

TEST(TaskList, OutputNameMatchesThatAsk)
{
    struct Case
    {
        const char *what;
        // A zero-based row, while the row named in the question below counts from 1: updating row
        // 1 on its own source asks about task 2.
        int updateRow; // -1: add
        std::vector<ClipShape> clips;
        const char *output;
        const char *row; // the row named in the question; null: no question
    };
    // The list built below has three tasks: one with the two clips in0a and in0b, then in1 and
    // in2. A new task is not listed yet, so a clash with its own source is reported under the
    // number it would get, 3 + 1 = 4.
    const Case cases[] = {
        {"second clip of a multi-clip task", -1, {{"/n/new.mp4"}}, "/media/in0b.mp4", "1"},
        {"another task's output", -1, {{"/n/new.mp4"}}, "/out/o1.MP4", "2"},
        {"a new task's own source", -1, {{"/n/self.mp4"}}, "/n/SELF.mp4", "4"},
        {"updated task's own source", 1, {{"/n/two.mp4"}}, "/n/two.mp4", "2"},
        {"updated task keeps its own output", 1, {{"/n/two.mp4"}}, "/out/o1.mp4", nullptr},
        {"no match", -1, {{"/n/new.mp4"}}, "/out/fresh.mp4", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BatchFixture f;
        auto multi = makeTask({{QStringLiteral("/media/in0a.mp4")}, {QStringLiteral("/media/in0b.mp4")}},
                              QStringLiteral("/out/o0.mp4"));
        ASSERT_EQ(f.dialog.AddTask(multi), 1);
        auto second = makeTask(QStringLiteral("/media/in1.mp4"), QStringLiteral("/out/o1.mp4"));
        ASSERT_EQ(f.dialog.AddTask(second), 1);
        auto third = makeTask(QStringLiteral("/media/in2.mp4"), QStringLiteral("/out/o2.mp4"));
        ASSERT_EQ(f.dialog.AddTask(third), 1);

        platform::ui::ModalScript script;
        // The answer is queued for the cases without a question as well. There the empty asked()
        // list, not a missing answer, shows that nothing was asked.
        script.answerMessageBox(IDYES);
        std::vector<ClipShape> clips;
        for (const ClipShape &clip : c.clips)
            clips.push_back(clip);
        auto task = makeTask(clips, QString::fromUtf8(c.output));
        // The true passed to UpdateTask goes with the cases that expect the output check to run.
        // An updated task must not clash with the output it already has, or saving it unchanged
        // would raise the question.
        const int result = c.updateRow < 0 ? f.dialog.AddTask(task) : f.dialog.UpdateTask(c.updateRow, task, true);
        if (c.row) {
            ASSERT_EQ(script.asked().size(), 1u);
            EXPECT_TRUE(script.asked()[0].text.contains(QStringLiteral("list task ") + QString::fromUtf8(c.row) +
                                                        QStringLiteral(" file name")))
                << script.asked()[0].text.toStdString();
            EXPECT_EQ(result, 0);
        } else {
            EXPECT_TRUE(script.asked().empty());
            EXPECT_EQ(result, 1);
        }
    }
}

TEST(TaskList, UpdateReplacesTheRecordAndItsRow)
{
    BatchFixture f;
    f.addTasks(3);
    auto copy = std::make_unique<KVN_TimeLine>();
    // This overload fills a separate record, so the change of output on the next line does not
    // reach the list until UpdateTask hands the record over.
    ASSERT_TRUE(f.dialog.GetTask(1, *copy));
    copy->groups[0].output = QStringLiteral("/out/renamed.mp4");
    EXPECT_EQ(f.dialog.UpdateTask(1, copy, true), 1);
    // On success the list takes ownership and the caller's pointer becomes null. A refused update
    // leaves it alone, which is why the same record can be passed twice further down.
    EXPECT_EQ(copy, nullptr);
    EXPECT_EQ(outputOf(f.dialog, 1), QStringLiteral("/out/renamed.mp4"));
    EXPECT_EQ(f.dialog.GetGrid()->GetItemText(tasks::column::Dest, 1), QStringLiteral("/out/renamed.mp4"));
    auto outside = makeTask(QStringLiteral("/a.mp4"), QStringLiteral("/b.mp4"));
    // Three tasks make 0 to 2 the valid rows, so 3, equal to the count, is the first one refused.
    EXPECT_EQ(f.dialog.UpdateTask(3, outside, false), -1);
    EXPECT_EQ(f.dialog.UpdateTask(-1, outside, false), -1);
    EXPECT_NE(outside, nullptr);
}

TEST(TaskList, DeletesTheSelectedRowsWhateverTheirOrder)
{
    struct Case
    {
        const char *what;
        // The clicks are replayed in this order. The first has no modifier and starts the
        // selection, and the later ones extend it.
        std::vector<std::pair<int, WPARAM>> clicks; // row, MK_* flags
        QStringList left;
    };
    const Case cases[] = {
        {"rows 5, 1, 2 by Ctrl",
         {{5, 0}, {1, MK_CONTROL}, {2, MK_CONTROL}},
         {QStringLiteral("/out/o0.mp4"), QStringLiteral("/out/o3.mp4"), QStringLiteral("/out/o4.mp4")}},
        {"Shift from 5 up to 2",
         {{5, 0}, {2, MK_SHIFT}},
         {QStringLiteral("/out/o0.mp4"), QStringLiteral("/out/o1.mp4")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BatchFixture f;
        // The window is enlarged before any click, so that the cell rectangles used for the mouse
        // positions lie in a laid-out, large enough grid.
        makeRoomy(f.dialog);
        f.addTasks(6);
        // Clicking 5, 1, 2 must not decide the order of removal: once row 1 is gone the old row 2
        // sits at index 1, and removing index 2 next would take o3 instead. Shift from 5 to 2
        // covers rows 2 to 5 and leaves o0 and o1.
        for (const auto &[row, flags] : c.clicks)
            clickCell(*f.dialog.GetGrid(), tasks::column::Type, row, flags);
        const int backups = f.host.backups;
        f.dialog.DeleteSelectedTasks();
        EXPECT_EQ(outputs(f.dialog), c.left);
        // The remaining rows are renumbered from 1 without gaps, so the numbers shown agree with
        // those used in the conflict question.
        for (int r = 0; r < c.left.size(); ++r)
            EXPECT_EQ(f.dialog.GetGrid()->GetItemText(tasks::column::Number, r), QString::number(r + 1));
        EXPECT_EQ(f.dialog.GetGrid()->GetRowCount(), c.left.size());
        // One backup for the whole deletion, however many rows it removes.
        EXPECT_EQ(f.host.backups, backups + 1);
        EXPECT_FALSE(f.dialog.IsSaved());
    }
}

TEST(TaskList, DeleteWithoutSelectionChangesNothing)
{
    BatchFixture f;
    f.addTasks(3);
    // An index of -1 clears the selection, which the next line confirms before the deletion is
    // tried.
    f.dialog.SelectTask(-1);
    ASSERT_EQ(f.dialog.GetGrid()->GetSelectedCount(), 0);
    const int backups = f.host.backups;
    f.dialog.DeleteSelectedTasks();
    EXPECT_EQ(f.dialog.GetTaskCount(), 3);
    EXPECT_EQ(f.host.backups, backups);
}

TEST(TaskList, SelectTaskFocusesEveryExistingRow)
{
    BatchFixture f;
    f.addTasks(2000);
    // The rows go down and back up the list, then to the last one, 1999. The invalid 2000 comes
    // right after it, so the expected -1 shows that the old focus is dropped and not merely kept.
    const std::pair<int, int> cases[] = {{1500, 1500}, {1000, 1000}, {1999, 1999}, {2000, -1}, {-1, -1}};
    for (const auto &[asked, focused] : cases) {
        SCOPED_TRACE(asked);
        f.dialog.SelectTask(asked);
        EXPECT_EQ(f.dialog.GetCurrentTaskIndex(), focused);
    }
}

TEST(TaskList, RunQueueFollowsTheLastWrite)
{
    BatchFixture f;
    makeRoomy(f.dialog);
    f.addTasks(4);
    EXPECT_EQ(f.dialog.GetQueuedTask(0), -1) << "no queue before the first write";
    const QString folder = TestEnv::makeTempDir();
    // A second argument of 0 writes all tasks and 1 just the selected ones. A successful write
    // also fills the run queue with the tasks it wrote.
    ASSERT_TRUE(f.dialog.SaveTaskList(folder + QStringLiteral("/all.xtl"), 0));
    EXPECT_EQ(f.dialog.GetQueuedCount(), 4);

    ASSERT_EQ(f.dialog.GetGrid()->GetSelectedCount(), 0);
    // Nothing is selected, so there is nothing to write: the call returns 0, creates no file and
    // must not empty the queue of four.
    EXPECT_EQ(f.dialog.SaveTaskList(folder + QStringLiteral("/none.xtl"), true, true, nullptr), 0);
    EXPECT_EQ(f.dialog.GetQueuedCount(), 4) << "the old queue stays";
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/none.xtl")));

    // Row 3 is clicked before row 1 so that click order and list order differ. The queue must hold
    // row 1 at position 0 and row 3 at position 1.
    clickCell(*f.dialog.GetGrid(), tasks::column::Type, 3);
    clickCell(*f.dialog.GetGrid(), tasks::column::Type, 1, MK_CONTROL);
    ASSERT_TRUE(f.dialog.SaveTaskList(folder + QStringLiteral("/run.xtl"), 1));
    ASSERT_EQ(f.dialog.GetQueuedCount(), 2);
    const KVN_TimeLine *queued = nullptr;
    EXPECT_EQ(f.dialog.GetQueuedTask(0, &queued), 1) << "queue in list order";
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(queued->groups[0].output, QStringLiteral("/out/o1.mp4"));
    EXPECT_EQ(f.dialog.GetQueuedTask(1), 3);
    EXPECT_EQ(f.dialog.GetQueuedTask(2), -1) << "the position equal to the count";
    EXPECT_EQ(f.dialog.GetQueuedTask(-1), -1);
    EXPECT_TRUE(logText(f.dialog).contains(QStringLiteral("Tasks saved into: ") + folder + QStringLiteral("/run.xtl")));
    // SaveTaskList serves a run and changes neither the saved flag nor the list's file name.
    // WriteTaskList to a file changes both, as the next test shows.
    EXPECT_FALSE(f.dialog.IsSaved()) << "a temporary write leaves the saved flag";
    EXPECT_TRUE(f.dialog.GetTaskListFileName().isEmpty());
}

TEST(TaskList, WrittenListReadsBackAsTheSameTasks)
{
    BatchFixture f;
    f.addTasks(3);
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/list.xtl");
    ASSERT_TRUE(f.dialog.WriteTaskList(path, nullptr));
    EXPECT_TRUE(f.dialog.IsSaved());
    EXPECT_EQ(f.dialog.GetTaskListFileName(), path);
    EXPECT_EQ(f.dialog.GetWindowText(), QStringLiteral("Batch Manager - ") + path);

    CXmlTextBuffer memory;
    const QString logBefore = logText(f.dialog);
    // An empty path with a buffer writes the same document to memory.
    ASSERT_TRUE(f.dialog.WriteTaskList(QString(), &memory));
    EXPECT_TRUE(memory.GetText().contains(QStringLiteral("/out/o2.mp4")));
    EXPECT_EQ(logText(f.dialog), logBefore) << "a copy in memory logs no save";

    // A second fixture starts with an empty list, so whatever it holds after the load came from
    // the file.
    BatchFixture g;
    ASSERT_EQ(g.dialog.LoadTaskList(path), S_OK);
    ASSERT_EQ(g.dialog.GetTaskCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(documentOf(*g.dialog.GetTask(i)), documentOf(*f.dialog.GetTask(i))) << i;
    // The fake host notes the output of each task it is given, in order, so this equality also
    // shows that no task was skipped or passed twice.
    EXPECT_EQ(g.host.resolved, outputs(f.dialog)) << "every loaded task goes through the repair first";
    EXPECT_TRUE(g.dialog.IsSaved());
    EXPECT_EQ(g.dialog.GetTaskListFileName(), path);
    EXPECT_TRUE(logText(g.dialog).contains(QStringLiteral("Tasks loaded from: ") + path));
}

TEST(TaskList, OlderFormatGroupsLoadAsOneTaskEach)
{
    // QString::arg replaces both %1 markers in a group with the same number, so i = 1 gives the
    // output /out/g1.avi with the source /media/s1.avi.
    QString body;
    for (int i = 0; i < 3; ++i)
        body += QStringLiteral("<group name=\"/out/g%1.avi\" out_type=\"avi\"><track><clip src=\"/media/s%1.avi\"/>"
                               "</track></group>")
                    .arg(i);
    const QString path =
        writeFile(QStringLiteral("old.xtl"),
                  platform::toUtf16Le(QStringLiteral("<timeline>") + body + QStringLiteral("</timeline>"), true));
    BatchFixture f;
    ASSERT_TRUE(SUCCEEDED(f.dialog.LoadTaskList(path)));
    ASSERT_EQ(f.dialog.GetTaskCount(), 3);
    for (int i = 0; i < 3; ++i) {
        // The three groups share one timeline in the file, yet each must become a task of its own,
        // not one task with three groups.
        ASSERT_EQ(f.dialog.GetTask(i)->groupCount(), 1);
        EXPECT_EQ(outputOf(f.dialog, i), QStringLiteral("/out/g%1.avi").arg(i));
    }
}

TEST(TaskList, FailedLoadKeepsTheList)
{
    BatchFixture f;
    f.addTasks(2);
    const QString named = TestEnv::makeTempDir() + QStringLiteral("/kept.xtl");
    ASSERT_TRUE(f.dialog.WriteTaskList(named, nullptr));
    auto extra = makeTask(QStringLiteral("/media/extra.mp4"), QStringLiteral("/out/extra.mp4"));
    // Adding after the write makes the list unsaved with three tasks. If the failed load reset the
    // flag, the name or the rows, the checks at the end would see it.
    ASSERT_EQ(f.dialog.AddTask(extra), 1);
    ASSERT_FALSE(f.dialog.IsSaved());

    const QString bad = writeFile(QStringLiteral("bad.xtl"), QByteArray("this is no task list"));
    platform::ui::ModalScript script;
    EXPECT_TRUE(FAILED(f.dialog.LoadTaskList(bad)));
    ASSERT_EQ(script.asked().size(), 1u);
    // The refusal names the file, then why.
    EXPECT_EQ(script.asked()[0].text,
              bad + QStringLiteral("\r\n\r\nUnable to load Task List. The file may be corrupted or invalid."));
    EXPECT_TRUE(logText(f.dialog).contains(QStringLiteral("Load failed.")));
    EXPECT_EQ(f.dialog.GetTaskCount(), 3);
    EXPECT_EQ(f.dialog.GetGrid()->GetRowCount(), 3);
    EXPECT_EQ(f.dialog.GetTaskListFileName(), named);
    EXPECT_FALSE(f.dialog.IsSaved());
}

TEST(TaskList, FailedWriteReportsFailureAndKeepsTheState)
{
    BatchFixture f;
    f.addTasks(2);
    const QString good = TestEnv::makeTempDir() + QStringLiteral("/good.xtl");
    ASSERT_TRUE(f.dialog.SaveTaskList(good, 0));
    auto extra = makeTask(QStringLiteral("/media/extra.mp4"), QStringLiteral("/out/extra.mp4"));
    // The third task is added after the save, so a queue that still counts 2 can be told apart
    // from one rebuilt from the list.
    ASSERT_EQ(f.dialog.AddTask(extra), 1);

    // The parent folders do not exist, so the file cannot be created.
    const QString unwritable = TestEnv::makeTempDir() + QStringLiteral("/missing/folder/list.xtl");
    EXPECT_FALSE(f.dialog.WriteTaskList(unwritable, nullptr));
    EXPECT_FALSE(f.dialog.IsSaved());
    EXPECT_TRUE(f.dialog.GetTaskListFileName().isEmpty());
    EXPECT_EQ(f.dialog.GetQueuedCount(), 2) << "the queue of the last write stays";
    const QString log = logText(f.dialog);
    EXPECT_TRUE(log.contains(QStringLiteral("Save failed. ") + unwritable)) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("Tasks saved into: ") + unwritable));
}

TEST(TaskList, ProcessingRefusesEveryChange)
{
    BatchFixture f;
    makeRoomy(f.dialog);
    f.addTasks(2);
    // The row is selected before processing starts. Otherwise the deletion and the audio change
    // would have no target and would do nothing for a different reason.
    clickCell(*f.dialog.GetGrid(), tasks::column::Type, 0);
    const QString path = TestEnv::makeTempDir() + QStringLiteral("/p.xtl");
    f.dialog.SetProcessingState(true);
    const int backups = f.host.backups;
    auto task = makeTask(QStringLiteral("/a.mp4"), QStringLiteral("/b.mp4"));
    EXPECT_EQ(f.dialog.AddTask(task), -1);
    EXPECT_EQ(f.dialog.UpdateTask(0, task, false), -1);
    f.dialog.DeleteSelectedTasks();
    f.dialog.DisableAudioOnSelected();
    f.dialog.SetTaskField(tasks::code::AudioStream, 0, 0);
    f.dialog.ClearTaskList();
    // This is E_FAIL. The cast is needed because the literal is unsigned while HRESULT is signed.
    EXPECT_EQ(f.dialog.LoadTaskList(path), static_cast<HRESULT>(0x80004005));
    EXPECT_FALSE(f.dialog.SaveTaskList(path, 0));
    EXPECT_EQ(f.dialog.GetTaskCount(), 2);
    EXPECT_EQ(f.dialog.GetTask(0)->groups[0].tracks[0].audio, 1);
    EXPECT_EQ(f.host.backups, backups);
}

// The queue starts its own run: the view readies the edit first, then the run is asked for; all or
// the selected tasks only. The processing flag is the queue's, which the view reads.
TEST(TaskList, StartReadiesTheEditThenAsksForTheRun)
{
    BatchFixture f;
    f.addTasks(1);
    tasks::TaskQueue &queue = f.dialog.Queue();
    // A mode other than 0 or 1 is refused before the view is asked to ready anything, so prepared
    // stays 0.
    EXPECT_FALSE(queue.StartBatchProcessing(2));
    EXPECT_EQ(f.host.prepared, 0) << "neither all nor the selected tasks";
    // Mode 0 gets as far as PrepareBatchRun, then fails because the fake host returns a null
    // editing run.
    EXPECT_FALSE(queue.StartBatchProcessing(0)) << "no run to take the list";
    EXPECT_EQ(f.host.prepared, 1);
    const editing::IBatchManager &batch = queue;
    f.dialog.SetProcessingState(true);
    EXPECT_TRUE(batch.IsProcessing());
    f.dialog.SetProcessingState(false);
    EXPECT_FALSE(batch.IsProcessing());
}

TEST(TaskList, DisableAudioClearsTrackAndClips)
{
    BatchFixture f;
    makeRoomy(f.dialog);
    auto task = makeTask({{QStringLiteral("/m/a.mp4")}, {QStringLiteral("/m/a.mp4"), 20'000'000, 30'000'000}},
                         QStringLiteral("/out/a.mp4"));
    // makeTask sets stream 1 everywhere, so track and clips are raised to 2 by hand. The
    // unselected task added below keeps 1 for comparison.
    task->groups[0].tracks[0].audio = 2;
    for (KVN_TimeLineClip &clip : task->groups[0].tracks[0].clips)
        clip.audio = 2;
    ASSERT_EQ(f.dialog.AddTask(task), 1);
    f.addTasks(1);
    EXPECT_EQ(f.dialog.GetGrid()->GetItemText(tasks::column::Audio, 0), QStringLiteral("2"));
    clickCell(*f.dialog.GetGrid(), tasks::column::Type, 0);
    f.dialog.DisableAudioOnSelected();
    const KVN_TimeLineTrack &track = f.dialog.GetTask(0)->groups[0].tracks[0];
    EXPECT_EQ(track.audio, 0);
    for (const KVN_TimeLineClip &clip : track.clips)
        EXPECT_EQ(clip.audio, 0);
    EXPECT_EQ(f.dialog.GetGrid()->GetItemText(tasks::column::Audio, 0), QStringLiteral("NONE"));
    EXPECT_EQ(f.dialog.GetTask(1)->groups[0].tracks[0].audio, 1) << "an unselected task keeps its stream";
    EXPECT_EQ(f.dialog.GetGrid()->GetItemText(tasks::column::Video, 0), QStringLiteral("1"));
}

TEST(TaskList, CellEditsSetStreamsAndFlags)
{
    struct Case
    {
        const char *what;
        int code;
        int value;
        std::int32_t audio;
        std::int32_t video;
        std::uint32_t flags;
        bool changed;
    };
    // Each task starts with audio 1, video 1 and no flags. The value 2 for audio is stored as -1,
    // all streams, and 0 turns the stream off and sets the flag for the other kind. A value equal
    // to the present state changes nothing and makes no backup.
    const Case cases[] = {
        {"audio ALL", tasks::code::AudioStream, 2, -1, 1, 0, true},
        {"audio NONE", tasks::code::AudioStream, 0, 0, 1, timeline::TrackFlag::VideoOnly, true},
        {"audio unchanged", tasks::code::AudioStream, 1, 1, 1, 0, false},
        {"video NONE", tasks::code::VideoStream, 0, 1, 0, timeline::TrackFlag::AudioOnly, true},
        {"obey samples on", tasks::code::ObeySamples, 1, 1, 1, timeline::TrackFlag::ObeySampleTimes, true},
        {"obey samples already off", tasks::code::ObeySamples, 0, 1, 1, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BatchFixture f;
        f.addTasks(2);
        const int backups = f.host.backups;
        f.dialog.SetTaskField(c.code, 1, c.value);
        const KVN_TimeLineTrack &track = f.dialog.GetTask(1)->groups[0].tracks[0];
        EXPECT_EQ(track.audio, c.audio);
        EXPECT_EQ(track.video, c.video);
        EXPECT_EQ(track.flags, c.flags);
        // The clips carry their own stream numbers, which must follow the track's.
        EXPECT_EQ(track.clips[0].audio, c.audio);
        EXPECT_EQ(track.clips[0].video, c.video);
        EXPECT_EQ(f.host.backups, backups + (c.changed ? 1 : 0));
    }
}

TEST(TaskList, OutputFolderAndFileNameChanges)
{
    BatchFixture f;
    makeRoomy(f.dialog);
    f.addTasks(2);
    clickCell(*f.dialog.GetGrid(), tasks::column::Type, 1);
    const QString folder = TestEnv::makeTempDir();
    {
        platform::ui::ModalScript script;
        script.answerFileDialog({folder});
        f.dialog.ChangeSelectedTasksOutFolder();
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_TRUE(script.asked()[0].folder);
        // The dialog opens in the folder of the selected task's present output, /out/o1.mp4.
        EXPECT_EQ(script.asked()[0].initialFolder, QStringLiteral("/out/"));
    }
    EXPECT_EQ(outputOf(f.dialog, 1), folder + QStringLiteral("/o1.mp4"));
    EXPECT_EQ(outputOf(f.dialog, 0), QStringLiteral("/out/o0.mp4"));

    {
        // A folder whose joined path the record cannot hold is refused, nothing cut.
        const QString deep = QStringLiteral("/") + QString(1020, u'd');
        platform::ui::ModalScript script;
        // The folder has 1021 characters, and with /o1.mp4 the path would reach 1028. The refusal
        // comes as a second request, a message box after the folder dialog, and the earlier output
        // stays.
        script.answerFileDialog({deep});
        script.answerMessageBox(IDOK);
        f.dialog.ChangeSelectedTasksOutFolder();
        ASSERT_EQ(script.asked().size(), 2u);
        EXPECT_TRUE(script.asked()[1].text.contains(QStringLiteral("too long")));
        EXPECT_EQ(outputOf(f.dialog, 1), folder + QStringLiteral("/o1.mp4"));
    }
    {
        // A new output file: the save dialog lets it be a file that does not exist yet.
        platform::ui::ModalScript script;
        script.answerFileDialog({folder + QStringLiteral("/new name.mp4")});
        f.dialog.ChangeDestFileName();
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_FALSE(script.asked()[0].open);
        EXPECT_EQ(script.asked()[0].style & OFN_FILEMUSTEXIST, 0u);
        EXPECT_NE(script.asked()[0].style & OFN_OVERWRITEPROMPT, 0u);
    }
    EXPECT_EQ(outputOf(f.dialog, 1), folder + QStringLiteral("/new name.mp4"));
    {
        platform::ui::ModalScript script;
        script.answerFileDialogCancel();
        f.dialog.ChangeSourceFileName();
        // A cancelled dialog must leave the clip's source as it was.
        EXPECT_EQ(f.dialog.GetTask(1)->groups[0].tracks[0].clips[0].src, QStringLiteral("/media/in1.mp4"));
    }
}

TEST(TaskList, EditingAskTheViewOrTheSplitWindow)
{
    BatchFixture f;
    makeRoomy(f.dialog);
    f.addTasks(2);
    auto slicing = makeTask(QStringLiteral("/media/s.mp4"), QStringLiteral("/out/s.mp4"));
    slicing->groups[0].SetTaskCount(1);
    slicing->groups[0].tasks[0].type = timeline::TaskType::Autosplit;
    ASSERT_EQ(f.dialog.AddTask(slicing), 1);
    // Messages posted while the tasks were added are removed here, so that later drains show just
    // what editing sends.
    f.owner.drain();

    f.dialog.SelectTask(-1);
    f.dialog.EditCurrentTask();
    EXPECT_TRUE(f.owner.drain().empty()) << "no focused row, no request";

    clickCell(*f.dialog.GetGrid(), tasks::column::Type, 1);
    f.owner.drain();
    f.dialog.EditCurrentTask();
    auto ops = f.owner.drain();
    ASSERT_EQ(ops.size(), 1u);
    // The request carries the zero-based row and the edit operation, and the owner window is
    // expected to act on it.
    EXPECT_EQ(ops[0], (std::pair<WPARAM, LPARAM>{1, tasks::op::EditTask}));

    clickCell(*f.dialog.GetGrid(), tasks::column::Type, 2);
    f.owner.drain();
    f.dialog.EditCurrentTask();
    // The fake host counts the request but offers no split window. Even then the task must not
    // fall back to the editor.
    EXPECT_EQ(f.host.splitAsked, 1);
    EXPECT_TRUE(f.owner.drain().empty()) << "a slicing task is not sent to the editor";
}

TEST(TaskList, SlicingTaskIsEditedInTheSplitWindow)
{
    struct Case
    {
        int answer;
        bool replaced;
    };
    const Case cases[] = {{IDOK, true}, {IDCANCEL, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        BatchFixture f;
        f.host.offerSplitWindow = true;
        makeRoomy(f.dialog);
        auto slicing = makeTask(QStringLiteral("/media/s.mp4"), QStringLiteral("/out/s.mp4"));
        slicing->groups[0].SetTaskCount(1);
        slicing->groups[0].tasks[0].type = timeline::TaskType::Autosplit;
        slicing->groups[0].tasks[0].time = 123;
        ASSERT_EQ(f.dialog.AddTask(slicing), 1);
        clickCell(*f.dialog.GetGrid(), tasks::column::Type, 0);
        // The record may be replaced by the edit, so its content is kept as text and the task is
        // fetched again afterwards.
        const std::string before = documentOf(*f.dialog.GetTask(0));
        const int backups = f.host.backups;

        platform::ui::ModalScript script;
        script.answerDialog(0, c.answer);
        f.dialog.EditCurrentTask();
        ASSERT_EQ(script.asked().size(), 1u);
        EXPECT_EQ(script.asked()[0].kind, platform::ui::ModalRequest::Kind::Dialog);
        EXPECT_EQ(f.dialog.GetTaskCount(), 1);
        const KVN_TimeLine &after = *f.dialog.GetTask(0);
        ASSERT_FALSE(after.groups.empty());
        ASSERT_FALSE(after.groups[0].tasks.empty());
        EXPECT_EQ(after.groups[0].tasks[0].type, timeline::TaskType::Autosplit);
        // OK replaces the task and makes one backup. Cancel makes none, and the whole document
        // must then equal the earlier one.
        EXPECT_EQ(f.host.backups, backups + (c.replaced ? 1 : 0));
        if (!c.replaced) {
            EXPECT_EQ(documentOf(after), before);
        }
    }
}
