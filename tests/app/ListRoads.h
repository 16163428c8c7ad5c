#pragma once

#include "AppDriver.h"

#include "platform/ui/ModalHook.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

class QMenuBar;
namespace tasks {
class CTaskListDialog;
}

// What the end-to-end tests of batch and join lists share: menu items clicked, the backup folder,
// tasks added and task lists saved from an edit, and the batch manager's log.

namespace apptest {

// A click on the main window's menu item `id`: its menu opened from the menu bar, the item chosen.
::testing::AssertionResult clickMenu(Program &program, UINT id);
// A click on an item of one of the program's own windows' menu bars (batch manager).
::testing::AssertionResult clickMenu(QMenuBar &bar, UINT id);

// The backup folder, emptied.
QString emptyBackupFolder();
// This process's backups in the backup folder.
QStringList ownBackups(const QString &folder);

// The batch manager's log, its lines joined.
QString logText(tasks::CTaskListDialog &batch);

// Start All chosen from the batch manager's own menu (its window shown), then the run waited for:
// the manager no longer processing, the run's result box (the message window, answered by the
// caller's script) asked since and the program idle. A failure tells the log and what was asked.
::testing::AssertionResult runAllTasks(Program &program, platform::ui::ModalScript &script,
                                       tasks::CTaskListDialog &batch);

// Add Task to Batch Queue chosen from the timeline's context menu, with the output file dialog
// answered by `output`: the batch manager then holds `count` tasks.
::testing::AssertionResult addTask(Program &program, platform::ui::ModalScript &script, tasks::CTaskListDialog &batch,
                                   const QString &output, int count);

// File > Load Batch List with the file dialog answered by `list`: the batch manager then holds
// `count` tasks.
::testing::AssertionResult loadTaskList(Program &program, platform::ui::ModalScript &script,
                                        tasks::CTaskListDialog &batch, const QString &list, int count);

// The batch manager's File > Save Task List As... with the file dialog answered by `list`.
::testing::AssertionResult saveTaskList(Program &program, platform::ui::ModalScript &script, const QString &list);

// The program with a marked edit and a changed batch list: two fragments kept, a list of one task
// saved as `savedList`, then a second task added.
struct MarkedEdit
{
    std::unique_ptr<Program> program;
    Intervals meant;
};

// Starts `edit`; the caller looks for a fatal failure afterwards.
void startMarkedEdit(MarkedEdit &edit, platform::ui::ModalScript &script, const QString &folder,
                     const QString &savedList);

} // namespace apptest
