#pragma once

#include <QString>

#include <vector>

class QWidget;

namespace tasks {

// What the task queue asks of the window that shows it: its rows, the selection the user makes
// there, the questions about the list, the log and the menus. The batch manager's window
// implements it. GUI thread.
class ITaskQueueView
{
public:
    // The window's widget, the window made first when it is not yet; null when it cannot be made.
    virtual QWidget *EnsureWindowWidget() = 0;

    // ---- the rows ----
    virtual void OnTaskAppended(int row) = 0;
    virtual void OnTaskChanged(int row) = 0;
    virtual void OnTaskRemoved(int row) = 0;
    virtual void OnTasksCleared() = 0;

    // ---- the selection, held by the grid ----
    // The focused row, -1 none.
    virtual int CurrentRow() const = 0;
    // The selected rows in the order they were selected, as the grid has them (unchecked).
    virtual std::vector<int> SelectedRows() const = 0;
    // Clears the focus and focuses an existing row; -1 only clears.
    virtual void ShowCurrentRow(int row) = 0;

    // ---- the list's state ----
    virtual void OnFileNameChanged(const QString &name) = 0;
    virtual void OnProcessingChanged(bool processing) = 0;
    // Recomputes the menus from the queue and reports them to the main view.
    virtual void UpdateMenuState() = 0;
    virtual void AddLogLine(const QString &text, int level) = 0;

    // ---- questions ----
    // An output of a task matches a file of the listed task at `row` (the task's own new row when
    // it is the task itself): 0 cancel, 1 keep the name, 2 rename.
    virtual int AskOutputNameConflict(int row) = 0;
    // A task list file that was not taken, named with why.
    virtual void ShowListRefusal(const QString &text) = 0;

protected:
    ~ITaskQueueView() = default;
};

} // namespace tasks
