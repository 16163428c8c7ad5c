#include "AppDriver.h"
#include "DialogInput.h"

#include "controls/ControlIds.h"
#include "prefs/CPreferencesDialog.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/CSkinComboBoxTaskList.h"
#include "tasks/CTaskListCtrl.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"

#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/Wait.h"

#include "platform/ui/ModalHook.h"
#include "shell/panels/ToolWindowsPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QPoint>

#include <gtest/gtest.h>

#include <functional>

// Where the keyboard goes after each window around the editor closes, and keys typed into lists
// that are not commands.

namespace {

using namespace apptest;
using namespace dialoginput;
using clipwright::test::TestEnv;
using clipwright::test::waitFor;

// ---- the keyboard after each window ----

struct WindowRow
{
    const char *name;
    // Opens and closes the window as the user does; the script answers what it asks.
    std::function<void(Program &, platform::ui::ModalScript &)> road;
};

// After each window closes, the main window has the keyboard again and Ctrl+O opens a file.
TEST(EndToEndDialogRoads, EveryWindowGivesTheKeyboardBack)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const WindowRow rows[] = {
        {"File > Close of a marked edit, not saved",
         [](Program &program, platform::ui::ModalScript &script) {
             (void)keepTwoFragments(program, script);
             ASSERT_TRUE(keyboardOnTheView(program));
             script.answerDialog(dialogs::kYesNoCancelTemplate, IDNO);
             ASSERT_TRUE(chooseMenuItem(program, controls::kCmdClose));
             ASSERT_TRUE(waitFor([&] { return !program.view()->IsSourceLoaded(); }, kWait, "the file closed"));
         }},
        {"Preferences",
         [](Program &program, platform::ui::ModalScript &) {
             CPreferencesDialog *window = openPreferences(program);
             ASSERT_NE(window, nullptr);
             click(controlOf(window->GetWidget(), IDCANCEL));
         }},
        {"About",
         [](Program &program, platform::ui::ModalScript &script) {
             script.answerDialog(0, IDCANCEL);
             ASSERT_TRUE(chooseMenuItem(program, controls::kCmdAbout));
         }},
        {"Split into fragments",
         [](Program &program, platform::ui::ModalScript &) {
             ASSERT_TRUE(chooseMenuItem(program, controls::kCmdToolsSlicing));
             tasks::CDialogSplitByTimeSizeParts *split = program.view()->GetSlicingDialog();
             ASSERT_TRUE(waitFor([&] { return split->IsWindowVisible(); }, kWait, "the split window"));
             split->GetWidget()->activateWindow();
             click(controlOf(split->GetWidget(), IDCANCEL));
         }},
        {"Batch manager",
         [](Program &program, platform::ui::ModalScript &) {
             program.command(controls::kCmdShowBatchManager); // the editor's batch button
             tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
             ASSERT_TRUE(waitFor([&] { return batch->IsWindowVisible(); }, kWait, "the batch manager"));
             batch->GetWidget()->activateWindow();
             batch->GetGrid()->setFocus();
             ASSERT_TRUE(waitFor([&] { return keyboardIn(batch->GetWidget()); }, kWait, "the keyboard on it"));
             batch->GetWidget()->close();
             Program::served();
         }},
    };
    for (const WindowRow &row : rows) {
        SCOPED_TRACE(row.name);
        platform::ui::ModalScript script;
        Program program(commandLine(Opening::Argument, source));
        ASSERT_TRUE(program.started());
        ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration)) << askedText(script);
        ASSERT_TRUE(keyboardOnTheView(program));
        row.road(program, script);
        EXPECT_TRUE(
            waitFor([&] { return keyboardIn(program.frame()); }, kReaction, "the keyboard back on the main window"));
        EXPECT_TRUE(ctrlOOpensTheFileDialog(program, script)) << askedText(script);
    }
}

// A letter typed into the batch grid's in-place list picks an entry of the list; it is no one-key
// command of the batch manager (A would add a task).
TEST(EndToEndDialogRoads, LettersTypedIntoTheBatchGridsListAreNoCommands)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const QString folder = TestEnv::makeTempDir(q("e2e-batch-typing"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration)) << askedText(script);
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    script.answerFileDialog({folder + q("/out.mp4")});
    program.command(controls::kCmdAddTaskToBatchQueue); // the editor's batch button
    ASSERT_TRUE(waitFor([&] { return batch->GetTaskCount() == 1; }, kWait, "the task added")) << askedText(script);
    program.command(controls::kCmdShowBatchManager);
    ASSERT_TRUE(waitFor([&] { return batch->IsWindowVisible(); }, kWait, "the batch manager"));
    batch->GetWidget()->activateWindow();

    // Widened to show the sound column; two clicks on its cell open its list, whose drop-down is
    // closed again; the list keeps the keyboard.
    batch->GetWidget()->resize(1600, 600);
    Program::served();
    tasks::CTaskListCtrl *grid = batch->GetGrid();
    const QPoint cell = grid->GetCellRect(tasks::column::Audio, 0).center();
    click(grid, cell);
    click(grid, cell);
    QComboBox *list = grid->GetInPlaceList();
    ASSERT_TRUE(waitFor([&] { return list->isVisible(); }, kReaction, "the cell's list"));
    list->hidePopup();
    list->setFocus();
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == list; }, kReaction, "the keyboard on the list"));
    press(Qt::Key_A, Qt::NoModifier, q("a"));
    EXPECT_EQ(batch->GetTaskCount(), 1) << "no task added";
    EXPECT_EQ(list->currentText(), q("ALL")) << "the letter picks the entry";
}

} // namespace
