/*
 * Proves that two trim tasks survive a round trip through a saved list and still cut the right
 * frames. Two Program objects live one after the other: the first, in its own block, is destroyed
 * before the second is built. The list file and the locals declared ahead of that block link them.
 * The source is decoded first because its duration gates the wait for the timeline and its frames
 * are the reference for both outputs.
 */
#include "AppDriver.h"
#include "ListRoads.h"

#include "shell/CommandIds.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"
#include "dialogs/DialogIds.h"

#include "platform/ui/MessageLoop.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <QStringList>

#include <gtest/gtest.h>

// The batch manager as a user drives it: tasks added from the editor, the list saved, opened again
// in a new run of the program and started from the manager's own menu; the outputs decoded frame
// by frame.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

TEST(EndToEndBatch, TwoTasksSavedOpenedAgainAndRunFromTheManager)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const mediatest::Decoded original = mediatest::decodeFile(source, {true});
    ASSERT_TRUE(original.ok);
    const QString folder = TestEnv::makeTempDir(q("e2e-batch"));
    const QString outputs[] = {folder + q("/first.mp4"), folder + q("/second.mp4")};
    const QString list = folder + q("/tasks.xtl");

    // Filled in the first run but read after the second, so it must outlive the block.
    Intervals meant;
    {
        // Declared before the program, so it is destroyed after it and still exists while the
        // program shuts down.
        platform::ui::ModalScript script;
        Program program(commandLine(Opening::Argument, source));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(onTimeline(program, original.duration)) << askedText(script);
        meant = keepTwoFragments(program, script);
        tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
        ASSERT_NE(batch, nullptr);
        // Its window, made when first shown, offers what the manager was told.
        ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowBatchManager));
        ASSERT_NE(batch->GetMenu(), nullptr);
        EXPECT_EQ(batch->GetMenu()->GetMenuState(tasks::cmd::AddTask, MF_BYCOMMAND) & MF_GRAYED, 0u)
            << "a source is loaded";
        for (int i = 0; i < 2; ++i) {
            // The answer is queued before the command, because a modal dialog would hold the
            // command until it is answered.
            script.answerFileDialog({outputs[i]});
            program.command(shell::kCmdAddTaskToBatchQueue);
            // The count must reach 1, then 2, before the loop goes on, so the second file name
            // cannot be taken by the first task's dialog.
            ASSERT_TRUE(waitFor([&] { return batch->GetTaskCount() == i + 1; }, kWait, "the task added"))
                << askedText(script);
        }
        script.answerFileDialog({list});
        program.command(shell::kCmdSaveBatchListAs);
        // Both conditions are needed: a file can exist on disk before writing to it has finished.
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(list) && batch->IsSaved(); }, kWait, "the list saved"))
            << askedText(script);
        EXPECT_EQ(batch->GetTaskListFileName(), list);
    }

    platform::ui::ModalScript script;
    // No source is passed this time, so the output paths checked below must come from the list.
    Program program({q("clipwright")});
    ASSERT_TRUE(program.started());
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);
    ASSERT_TRUE(loadTaskList(program, script, *batch, list, 2));
    for (int i = 0; i < 2; ++i) {
        KVN_TimeLine task;
        ASSERT_TRUE(batch->GetTask(i, task));
        ASSERT_FALSE(task.groups.empty());
        EXPECT_EQ(task.groups[0].output, outputs[i]);
    }

    // The run ends with its result box (the message window, template 449).
    script.answerDialog(dialogs::kOkBoxTemplate, IDOK);
    ASSERT_TRUE(clickMenu(program, shell::kCmdShowBatchManager));
    ASSERT_TRUE(runAllTasks(program, script, *batch));
    const QString log = logText(*batch);
    EXPECT_TRUE(log.contains(q("Trim process finished."))) << log.toStdString();
    // The log numbers tasks from 1 while the array starts at 0, so task #1 pairs with outputs[0].
    EXPECT_TRUE(log.contains(q("Started task #1 (Result file name : ") + outputs[0])) << log.toStdString();
    EXPECT_TRUE(log.contains(q("Started task #2 (Result file name : ") + outputs[1])) << log.toStdString();
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);

    // The window after the run, its log shown, for review.
    ASSERT_TRUE(choose(program, kToolsMenu, shell::kCmdShowBatchManager));
    platform::ui::SendMessage(batch->GetSafeHwnd(), WM_COMMAND, tasks::cmd::ShowLog, 0);
    ASSERT_TRUE(batch->IsLogShown());
    const QString review = TestEnv::binDir() + q("/../review");
    QDir().mkpath(review);
    EXPECT_TRUE(batch->GetWidget()->grab().save(review + q("/batch_manager_after_run.png")));

    // Computed once for both outputs, since no edit is made between adding the two tasks.
    const std::vector<int> expected = keptFrames(original, mediatest::fileStartTime(source), meant, Accuracy::Gop);
    for (const QString &output : outputs) {
        SCOPED_TRACE(output.toStdString());
        const mediatest::Decoded result = mediatest::decodeFile(output, {true});
        ASSERT_TRUE(result.ok);
        // Vector equality covers count and order too, so a missing, extra or swapped frame fails.
        EXPECT_EQ(sourceFramesOf(result, original), expected);
    }
}

} // namespace
