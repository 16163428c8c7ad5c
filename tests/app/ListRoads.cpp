/*
 * Drives the program's menus, batch queue and backup folder for end-to-end tests, telling most
 * outcomes as gtest assertion results. The task and list helpers work in one order: the script
 * gets the file dialog's answer, the command is chosen from a menu, then the effect is waited for
 * until the program is idle too. A menu item that cannot be chosen ends a helper at once, while a
 * wait that runs out gains what the script was asked. startMarkedEdit chains these helpers into a
 * ready state for other tests.
 */
#include "ListRoads.h"

#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"
#include "shell/StartupChecks.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/TaskListIds.h"

#include "common/TestEnv.h"
#include "common/Wait.h"
#include "controls/CNewMenuBarEx.h"
#include "controls/CSkinLogView.h"
#include "dialogs/DialogIds.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include <unistd.h>

namespace apptest {

using clipwright::test::TestEnv;
using clipwright::test::waitFor;

namespace {

// The action of a menu that sends `id`, looked for in its submenus too; each menu is filled as
// when it opens.
QAction *findCommand(QMenu &menu, UINT id)
{
    // Must come before the actions are read, since a menu filled on opening may hold none or old
    // ones until then.
    emit menu.aboutToShow();
    for (QAction *action : menu.actions()) {
        if (QMenu *sub = action->menu()) {
            if (QAction *found = findCommand(*sub, id))
                return found;
        } else if (!action->isSeparator() && action->data().toUInt() == id) {
            // An item without a number in its data reads as 0, so `id` must not be 0.
            return action;
        }
    }
    return nullptr;
}

// The item chosen, unless it is greyed; its command served.
::testing::AssertionResult trigger(QAction &action, UINT id)
{
    // QAction::trigger does nothing on a disabled action, so without this check a greyed item
    // would pass as chosen.
    if (!action.isEnabled())
        return ::testing::AssertionFailure() << "menu item " << id << " is greyed";
    action.trigger();
    Program::served();
    return ::testing::AssertionSuccess();
}

} // namespace

::testing::AssertionResult clickMenu(Program &program, UINT id)
{
    // A missing frame or one of another type gives null here, and the single check on `bar` covers
    // both.
    auto *frame = dynamic_cast<CMainFrame *>(program.frame());
    controls::CNewMenuBarEx *bar = frame ? frame->GetMenuBar() : nullptr;
    if (!bar)
        return ::testing::AssertionFailure() << "no menu bar";
    for (int item = 0; item < bar->GetItemCount(); ++item) {
        // Items that open no popup are passed over.
        if (bar->OpenItem(item) != 1 || !bar->OpenPopup())
            continue;
        QMenu *popup = bar->OpenPopup();
        QAction *action = findCommand(*popup, id);
        // Hidden whether or not the item was found, and before the trigger, so the command runs
        // with the menu closed and the next item starts with none open.
        popup->hide();
        QApplication::processEvents();
        if (action)
            return trigger(*action, id);
    }
    return ::testing::AssertionFailure() << "no menu item " << id;
}

::testing::AssertionResult clickMenu(QMenuBar &bar, UINT id)
{
    for (QAction *top : bar.actions()) {
        QMenu *menu = top->menu();
        // These menus are searched without being shown; findCommand still has them filled.
        QAction *action = menu ? findCommand(*menu, id) : nullptr;
        if (action)
            return trigger(*action, id);
    }
    return ::testing::AssertionFailure() << "no menu item " << id;
}

QString emptyBackupFolder()
{
    const QString folder = GetBackupFolder();
    // This removes the folder itself along with its files, so it has to be made again.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

QStringList ownBackups(const QString &folder)
{
    // The process number must stand between an underscore and a dot: for process 4321 the filter
    // is *_4321.*, which leaves out files of other runs. Names come back sorted.
    return QDir(folder).entryList({q("*_%1.*").arg(::getpid())}, QDir::Files, QDir::Name);
}

QString logText(tasks::CTaskListDialog &batch)
{
    // Without a log pane the text is empty, so a failure message can be built in any state.
    return batch.GetLogPane() ? batch.GetLogPane()->GetLines().join(u'\n') : QString();
}

::testing::AssertionResult runAllTasks(Program &program, platform::ui::ModalScript &script,
                                       tasks::CTaskListDialog &batch)
{
    if (!batch.GetMenuBar())
        return ::testing::AssertionFailure() << "the batch manager has no menu bar";
    // Result boxes of earlier runs stay in the script's list. With 3 requests so far, only those
    // from index 3 on count for this run.
    const std::size_t before = script.asked().size();
    if (::testing::AssertionResult started = clickMenu(*batch.GetMenuBar(), tasks::cmd::StartAll); !started)
        return started;
    const auto resultBoxAsked = [&] {
        const std::vector<platform::ui::ModalRequest> &asked = script.asked();
        return std::any_of(asked.begin() + static_cast<std::ptrdiff_t>(before), asked.end(),
                           [](const platform::ui::ModalRequest &r) { return r.dialogId == dialogs::kOkBoxTemplate; });
    };
    ::testing::AssertionResult ended = waitFor(
        [&] { return !batch.IsProcessing() && resultBoxAsked() && program.idle(); }, kWait, "the batch run to end");
    if (!ended)
        ended << logText(batch).toStdString() << "\nasked: " << askedText(script);
    return ended;
}

::testing::AssertionResult addTask(Program &program, platform::ui::ModalScript &script, tasks::CTaskListDialog &batch,
                                   const QString &output, int count)
{
    // Given before the command is chosen, so the answer is ready when the dialog asks.
    script.answerFileDialog({output});
    if (::testing::AssertionResult chosen =
            chooseFromTimelineMenu(program, script, shell::kCmdContextAddTaskToBatchQueue);
        !chosen)
        return chosen << "\nasked: " << askedText(script);
    ::testing::AssertionResult added =
        waitFor([&] { return batch.GetTaskCount() == count && program.idle(); }, kWait, "the task");
    if (!added)
        added << askedText(script);
    return added;
}

::testing::AssertionResult loadTaskList(Program &program, platform::ui::ModalScript &script,
                                        tasks::CTaskListDialog &batch, const QString &list, int count)
{
    script.answerFileDialog({list});
    if (::testing::AssertionResult chosen = clickMenu(program, shell::kCmdLoadBatchList); !chosen)
        return chosen;
    ::testing::AssertionResult loaded =
        waitFor([&] { return batch.GetTaskCount() == count && program.idle(); }, kWait, "the list");
    if (!loaded)
        loaded << askedText(script);
    return loaded;
}

::testing::AssertionResult saveTaskList(Program &program, platform::ui::ModalScript &script, const QString &list)
{
    // The wait below only looks for the file's existence, so `list` should name a file that is not
    // there yet.
    script.answerFileDialog({list});
    if (::testing::AssertionResult chosen = clickMenu(program, shell::kCmdSaveBatchListAs); !chosen)
        return chosen;
    ::testing::AssertionResult saved =
        waitFor([&] { return QFileInfo::exists(list) && program.idle(); }, kWait, "the list saved");
    if (!saved)
        saved << askedText(script);
    return saved;
}

// Returns void because the ASSERT macros leave the function with a plain return; after a failure
// `edit` may be only partly filled.
void startMarkedEdit(MarkedEdit &edit, platform::ui::ModalScript &script, const QString &folder,
                     const QString &savedList)
{
    const QString source = TestEnv::fixture(q("mp4_h264_aac.mp4"));
    // Owned by `edit`, so the program keeps running after this function returns.
    edit.program = std::make_unique<Program>(QStringList{q("clipwright"), source});
    Program &program = *edit.program;
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(waitFor([&] { return program.view()->IsSourceLoaded() && program.idle(); }, kWait, "the source"))
        << askedText(script);
    edit.meant = keepTwoFragments(program, script);
    ASSERT_EQ(keptIntervals(*program.timeline()), edit.meant);
    tasks::CTaskListDialog *batch = program.view()->panels().toolWindows.taskList();
    ASSERT_NE(batch, nullptr);
    const QString outputs[] = {folder + q("/first.mp4"), folder + q("/second.mp4")};
    // The count is the total in the queue, not the number added: 1 here, 2 for the second task.
    ASSERT_TRUE(addTask(program, script, *batch, outputs[0], 1));
    // Saving between the two additions leaves one task in the file and two in the queue, which is
    // what makes the list count as modified below.
    ASSERT_TRUE(saveTaskList(program, script, savedList));
    ASSERT_TRUE(addTask(program, script, *batch, outputs[1], 2));
    ASSERT_TRUE(program.view()->IsTaskListModified());
    ASSERT_TRUE(program.view()->IsProjectModified());
}

} // namespace apptest
