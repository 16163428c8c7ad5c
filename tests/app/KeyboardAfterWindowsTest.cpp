#include "AppDriver.h"
#include "DialogInput.h"

#include "components/slider/SliderApi.h"
#include "controls/ControlIds.h"
#include "prefs/CPreferencesDialog.h"
#include "shell/CommandIds.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/CSkinComboBoxTaskList.h"
#include "tasks/CTaskListCtrl.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"

#include "common/LiveKeyboard.h"
#include "common/MediaDecode.h"
#include "common/TestEnv.h"
#include "common/TimeUnits.h"
#include "common/Wait.h"

#include "platform/ui/ModalHook.h"
#include "shell/panels/ToolWindowsPanel.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPoint>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Where the keyboard goes after each window around the editor closes, keys typed into lists that
// are not commands, and keys and clicks handled after the user let go of their modifiers.

namespace {

using namespace apptest;
using namespace dialoginput;
using clipwright::test::LiveKeyboard;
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
        EXPECT_TRUE(ctrlOOpensTheFileDialog(script)) << askedText(script);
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

// ---- input handled after the keyboard moved on ----

// A key typed with Ctrl on a machine too busy to handle it before the user let Ctrl go keeps its
// Ctrl: Ctrl+Right steps one picture (Right alone goes to the next key frame, 12 pictures on) and
// Ctrl+Z undoes the marker just added.
TEST(EndToEndDialogRoads, KeysHandledAfterCtrlWasLetGoKeepIt)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration)) << askedText(script);
    ISliderControl &timeline = *program.timeline();
    const std::int32_t markers = timeline.GetMarkerCount();
    ASSERT_TRUE(choose(program, kNavigationMenu, shell::kCmdNextKFrame));
    ASSERT_TRUE(choose(program, kEditMenu, shell::kCmdAddBeginMarker));
    ASSERT_NE(timeline.GetMarkerCount(), markers) << "the marker added";
    ASSERT_TRUE(keyboardOnTheView(program));
    LiveKeyboard keyboard;
    const auto ctrlKey = [&keyboard](int key) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no widget has the keyboard";
        const struct
        {
            QEvent::Type type;
            int key;
            Qt::KeyboardModifiers held;
        } events[] = {{QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier},
                      {QEvent::KeyPress, key, Qt::ControlModifier},
                      {QEvent::KeyRelease, key, Qt::ControlModifier},
                      {QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier}};
        for (const auto &e : events) {
            if (e.key == key && e.type == QEvent::KeyPress)
                keyboard.atNextInput(Qt::NoModifier);
            QKeyEvent event(e.type, e.key, e.held);
            QSpontaneKeyEvent::setSpontaneous(&event);
            QApplication::instance()->notify(target, &event);
        }
        ASSERT_EQ(keyboard.reported(), std::optional<Qt::KeyboardModifiers>(Qt::NoModifier))
            << "Ctrl let go before the key was handled";
        Program::served();
    };
    const std::int64_t before = timeline.GetPosition();
    ctrlKey(Qt::Key_Right);
    ASSERT_TRUE(waitIdle(program));
    EXPECT_EQ(timeline.GetPosition() - before, clipwright::test::kFrame) << "one picture on";
    ctrlKey(Qt::Key_Z);
    ASSERT_TRUE(waitIdle(program));
    EXPECT_EQ(timeline.GetMarkerCount(), markers) << "the marker undone";
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

// A plain click on the batch grid's second task, handled after the user pressed Shift or Ctrl,
// selects that task alone: the click carried no modifier.
TEST(EndToEndDialogRoads, AClickOnTheBatchGridHandledAfterAModifierWasPressedIsPlain)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    const QString folder = TestEnv::makeTempDir(q("e2e-batch-late-modifiers"));
    platform::ui::ModalScript script;
    Program program(commandLine(Opening::Argument, source));
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(onTimeline(program, mediatest::decodeFile(source).duration)) << askedText(script);
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    for (const int task : {1, 2}) {
        script.answerFileDialog({folder + QStringLiteral("/out%1.mp4").arg(task)});
        program.command(controls::kCmdAddTaskToBatchQueue); // the editor's batch button
        ASSERT_TRUE(waitFor([&] { return batch->GetTaskCount() == task; }, kWait, "the task added"))
            << askedText(script);
    }
    program.command(controls::kCmdShowBatchManager);
    ASSERT_TRUE(waitFor([&] { return batch->IsWindowVisible(); }, kWait, "the batch manager"));
    batch->GetWidget()->activateWindow();
    tasks::CTaskListCtrl *grid = batch->GetGrid();
    LiveKeyboard keyboard;
    for (const Qt::KeyboardModifier held : {Qt::ShiftModifier, Qt::ControlModifier}) {
        SCOPED_TRACE(held == Qt::ShiftModifier ? "Shift" : "Ctrl");
        click(grid, grid->GetCellRect(tasks::column::Number, 0).center());
        ASSERT_EQ(grid->GetSelection(), std::vector<int>{0});
        keyboard.atNextInput(held);
        click(grid, grid->GetCellRect(tasks::column::Number, 1).center());
        ASSERT_EQ(keyboard.reported(), std::optional<Qt::KeyboardModifiers>(held)) << "the modifier pressed since";
        EXPECT_EQ(grid->GetSelection(), std::vector<int>{1});
    }
    EXPECT_TRUE(script.unanswered().empty()) << askedText(script);
}

} // namespace
