#include "AppDriver.h"

#include "shell/CommandIds.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "Screenshots.h"

#include "common/TestEnv.h"
#include "common/Wait.h"
#include "controls/CSkinASButton.h"
#include "controls/CSkinListCtrl.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/CIndexerWindow.h"
#include "dialogs/DialogIds.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/CJointDialog.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ModalHook.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

// Screenshot mode (scripts/screenshots) for the progress window of each kind of run, each written
// while its percentage lies between 0 and 100: the batch run, the GIF export, splitting, joining
// and the indexing of a Windows Media file. The clips last a minute, so each run lasts long enough
// to be seen; one that ends between two looks is made again.

namespace {

using namespace apptest;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// A started program's window maximised, once its file is loaded and the program is idle.
::testing::AssertionResult shownLoaded(Program &program)
{
    if (!program.started())
        return ::testing::AssertionFailure() << "the program did not start";
    program.frame()->GetWidget()->showMaximized();
    if (::testing::AssertionResult loaded =
            waitFor([&] { return program.view()->IsSourceLoaded(); }, kWait, "the clip loaded");
        !loaded)
        return loaded;
    return waitIdle(program);
}

// The batch run of two tasks and the GIF export of the edit, both from two long fragments.
TEST(EndToEndScreenshots, BatchAndGifRuns)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    const QString clip = folder + q("/clip.mp4");
    const QString out = TestEnv::makeTempDir(q("screenshots-runs"));
    const QString outputs[] = {out + q("/batch-1.mp4"), out + q("/batch-2.mp4"), out + q("/export.gif")};
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, clip));
    ASSERT_TRUE(shownLoaded(program));
    CSheartailAppView *view = program.view();
    // Two long fragments: key frames every two seconds.
    constexpr Place places[2][2] = {{{1, 0}, {14, 0}}, {{1, 0}, {12, 0}}};
    markFragments(program, script, places);
    ProgressShooter progress;

    tasks::CTaskListDialog *batch = view->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);
    for (int i = 0; i < 2; ++i) {
        script.answerFileDialog({outputs[i]});
        program.command(shell::kCmdAddTaskToBatchQueue);
        ASSERT_TRUE(waitFor([&] { return batch->GetTaskCount() == i + 1; }, kWait, "the task added"))
            << askedText(script);
    }
    program.command(shell::kCmdShowBatchManager);
    bool told = false;
    EXPECT_TRUE(progress.shootRun([&](int) {
        for (int i = 0; i < 2; ++i)
            QFile::remove(outputs[i]);
        told = false;
        script.answerDialog(dialogs::kOkBoxTemplate, [&told](platform::ui::Dialog &) { // the run's result box
            told = true;
            return IDOK;
        });
        progress.expect("progress-batch.png");
        platform::ui::SendMessage(batch->GetSafeHwnd(), WM_COMMAND, tasks::cmd::StartAll, 0);
        return waitFor([&] { return !batch->IsProcessing() && told; }, kWait, "the batch run to end");
    })) << askedText(script);
    batch->ShowWindow(false);
    ASSERT_TRUE(waitIdle(program));

    // Save As with the GIF type: the save dialog is asked once to learn where the type stands.
    const std::size_t before = script.asked().size();
    script.answerFileDialogCancel();
    program.command(shell::kCmdSaveMediaFileAs);
    ASSERT_EQ(script.asked().size(), before + 1) << askedText(script);
    const QStringList filters = script.asked().back().filters;
    int gif = 0;
    for (int i = 0; i < filters.size() && gif == 0; ++i)
        if (filters[i].contains(q("*.gif")))
            gif = i + 1;
    ASSERT_GT(gif, 0) << filters.join(u'\n').toStdString();
    view->options().m_GifExportMode = 0; // forty frames spread over the edit: a short export
    view->options().m_GifMaxFrames = 40;
    EXPECT_TRUE(progress.shootRun([&](int) {
        QFile::remove(outputs[2]);
        progress.expect("progress-gif-export.png");
        script.answerFileDialog({outputs[2]}, gif);
        program.command(shell::kCmdSaveMediaFileAs);
        return waitFor(
            [&] { return QFileInfo::exists(outputs[2]) && progressPutAway(*view) && program.idle(); },
            kWait, "the GIF export to end");
    })) << askedText(script);
}

// Splitting the clip into three parts, then joining the clip with a copy of it.
TEST(EndToEndScreenshots, SplitAndJoinRuns)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    const QString clip = folder + q("/clip.mp4");
    const QString second = folder + q("/clip-second.mp4");
    if (!QFileInfo::exists(second)) {
        ASSERT_TRUE(QFile::copy(clip, second));
    }
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, clip));
    ASSERT_TRUE(shownLoaded(program));
    ProgressShooter progress;

    program.command(shell::kCmdToolsSlicing);
    tasks::CDialogSplitByTimeSizeParts *split = program.view()->GetSlicingDialog();
    ASSERT_TRUE(waitFor([&] { return split && split->IsWindowVisible(); }, kWait, "the split dialog shows"));
    script.answerFileDialog({clip});
    split->SendMessage(WM_COMMAND, tasks::split_ids::kCmdAddFile);
    ASSERT_TRUE(waitFor([&] { return split->List()->GetItemCount() == 1; }, kWait, "the file listed"))
        << askedText(script);
    auto *parts = dynamic_cast<controls::CSkinASButtonParts *>(split->GetDlgItem(tasks::split_ids::kIntoParts));
    ASSERT_NE(parts, nullptr);
    parts->SetParts(3);
    split->SendMessage(WM_COMMAND, tasks::split_ids::kIntoParts);
    const QString out = TestEnv::makeTempDir(q("screenshots-runs"));
    EXPECT_TRUE(progress.shootRun([&](int attempt) {
        script.answerFileDialog({out + q("/parts-%1.mp4").arg(attempt)});
        script.answerDialog(dialogs::kYesNoTemplate, IDNO); // the finish box: no folder shown
        progress.expect("progress-split.png");
        split->SendMessage(WM_COMMAND, tasks::split_ids::kStart);
        if (!split->Run())
            return ::testing::AssertionResult(false) << "the split run did not start";
        return waitFor([&] { return !split->Run()->IsRunning(); }, kWait, "the split run to end");
    })) << askedText(script);
    split->SendMessage(WM_COMMAND, IDCANCEL);
    ASSERT_TRUE(waitIdle(program));

    program.command(shell::kCmdShowJoinManager);
    tasks::CJointDialog *join = program.view()->panels().toolWindows.joinManager();
    ASSERT_TRUE(waitFor([&] { return join && join->isVisible(); }, kWait, "the join manager shows"));
    ASSERT_EQ(join->AddFiles({clip, second}), 2);
    ASSERT_TRUE(waitFor([&] { return join->IsStopped(); }, kWait, "both files listed"));
    EXPECT_TRUE(progress.shootRun([&](int attempt) {
        const QString joined = out + q("/joined-%1.mp4").arg(attempt);
        script.answerFileDialog({joined});
        script.answerDialog(dialogs::kYesNoTemplate, IDNO); // the finish box: no folder shown
        progress.expect("progress-join.png");
        join->RunCommand(tasks::joint_ids::kCmdStartJoining);
        return waitFor([&] { return join->IsStopped() && QFileInfo::exists(joined); }, kWait, "the join to end");
    })) << askedText(script);
    join->hide();
}

// The indexing of a Windows Media file without an index (clip-unindexed.wmv), chosen in the question
// its opening asks.
TEST(EndToEndScreenshots, IndexingRun)
{
    const QString folder = screenshotFolder();
    if (folder.isEmpty())
        GTEST_SKIP() << "CLIPWRIGHT_SCREENSHOTS is not set";
    const QString unindexed = folder + q("/clip-unindexed.wmv");
    ASSERT_TRUE(QFileInfo::exists(unindexed)) << unindexed.toStdString();
    const QString out = TestEnv::makeTempDir(q("screenshots-runs"));
    platform::ui::ModalScript script;
    ProgressShooter progress;
    // Each attempt starts the program anew and opens a fresh copy.
    EXPECT_TRUE(progress.shootRun([&](int attempt) {
        const QString copy = out + q("/indexed-%1.wmv").arg(attempt);
        if (!QFile::copy(unindexed, copy))
            return ::testing::AssertionResult(false) << "no copy of the file";
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        Program program({q("clipwright")});
        if (!program.started())
            return ::testing::AssertionResult(false) << "the program did not start";
        program.frame()->GetWidget()->showMaximized();
        // The file is checked before the question; the indexing follows the answer.
        script.answerDialog(dialogs::kIndexerTemplate, [&progress](platform::ui::Dialog &) {
            progress.expect("progress-indexing.png");
            return CIndexerWindow::kResultIndex;
        });
        script.answerFileDialog({copy});
        program.command(shell::kCmdOpenMediaFile);
        return waitFor([&] { return program.view()->IsSourceLoaded() && program.idle(); }, kWait, "the file indexed");
    })) << askedText(script);
}

} // namespace
