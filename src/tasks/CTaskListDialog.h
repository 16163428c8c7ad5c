#pragma once

#include "tasks/ITaskListHost.h"
#include "tasks/ITaskQueueView.h"
#include "tasks/TaskQueue.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/WindowHandle.h"
#include "timeline/TimelineRecords.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QMenuBar;
class QStatusBar;
class CPreferencesBatchManagerDialog;
class CXmlTextBuffer;

namespace controls {
class CSkinLogView;
}
namespace platform::ui {
class Menu;
}

namespace tasks {

class CTaskListCtrl;

// The batch manager's window over its task queue: the menu bar, the task grid, the log pane and
// the status bar, the questions and file dialogs of the list's commands, and the queue's
// Part-named calls kept here as forwarders. It asks the owner window (the main view) for runs and
// edits with WM_TASKLIST_CMD; the queue reaches the view's services through ITaskListHost. GUI
// thread only.
class CTaskListDialog : public platform::ui::Dialog, private ITaskQueueView
{
public:
    explicit CTaskListDialog(ITaskListHost *host = nullptr, QWidget *parent = nullptr);
    ~CTaskListDialog() override;

    // The model the window shows and the run takes.
    TaskQueue &Queue() { return m_queue; }
    const TaskQueue &Queue() const { return m_queue; }

    // Builds the hidden top-level window (its own taskbar entry) and its children.
    bool CreateWindow();
    // The window made when first needed (a task, a list, a log line, a name, a showing): the
    // list and its state live in the queue without it until then.
    bool EnsureWindow();
    void SetOwnerWindow(platform::ui::WindowHandle owner) { m_owner = owner; }
    void SetHost(ITaskListHost *host) { m_queue.SetHost(host); }

    // ---- the task list (the queue's) ----
    int AddTask(std::unique_ptr<KVN_TimeLine> &task) { return m_queue.AddTask(task); }
    int UpdateTask(int index, std::unique_ptr<KVN_TimeLine> &task, bool checkNames)
    {
        return m_queue.UpdateTask(index, task, checkNames);
    }
    int CheckOutputNameConflict(const KVN_TimeLine &task, int key) { return m_queue.CheckOutputNameConflict(task, key); }
    const KVN_TimeLine *GetTask(int index) const { return m_queue.GetTask(index); }
    bool GetTask(int index, KVN_TimeLine &task) { return m_queue.GetTask(index, task); }
    int GetTaskCount() const { return m_queue.GetTaskCount(); }
    int GetQueuedTask(int position, const KVN_TimeLine **task = nullptr) const
    {
        return m_queue.GetQueuedTask(position, task);
    }
    int GetQueuedTask(int position, KVN_TimeLine &task) { return m_queue.GetQueuedTask(position, task); }
    int GetQueuedCount() const { return m_queue.GetQueuedCount(); }
    int GetCurrentTaskIndex() { return m_queue.GetCurrentTaskIndex(); }
    int GetFocusedTaskIndex() { return GetCurrentTaskIndex(); }
    void SelectTask(int index) { m_queue.SelectTask(index); }
    void SetSourceLoaded(bool loaded) { m_queue.SetSourceLoaded(loaded); }
    QString GetTaskListFileName() const { return m_queue.TaskListFileName(); }
    void SetTaskListFileName(const QString &name) { m_queue.SetTaskListFileName(name); }
    void ClearTaskList() { m_queue.ClearTaskList(); }
    void DeleteSelectedTasks() { m_queue.DeleteSelectedTasks(); }
    // Asks the folder, then moves every output of the selected tasks into it.
    void ChangeSelectedTasksOutFolder();
    void DisableAudioOnSelected() { m_queue.DisableAudioOnSelected(); }
    void DisableVideoOnSelected() { m_queue.DisableVideoOnSelected(); }
    void SetTaskField(int code, int row, int value) { m_queue.SetTaskField(code, row, value); }
    void EditCurrentTask();
    void ChangeSourceFileName();
    void ChangeDestFileName();
    int SaveTaskList(const QString &path, bool temporary, bool selectedOnly, CXmlTextBuffer *buffer)
    {
        return m_queue.SaveTaskList(path, temporary, selectedOnly, buffer);
    }
    bool SaveTaskList(const QString &path, int selection) { return m_queue.SaveTaskList(path, selection); }
    bool WriteTaskList(const QString &path, CXmlTextBuffer *memory) { return m_queue.WriteTaskList(path, memory); }
    HRESULT LoadTaskList(const QString &path) { return m_queue.LoadTaskList(path); }
    bool IsSaved() const { return m_queue.IsSaved(); }
    bool IsProcessing() const { return m_queue.IsProcessing(); }
    void SetProcessingState(bool processing) { m_queue.SetProcessingState(processing); }
    int GetDroppedFileCount() { return m_queue.GetDroppedFileCount(); }
    QString GetDroppedFileName(int index) { return m_queue.GetDroppedFileName(index); }
    QString GetDroppedFile(int index) { return GetDroppedFileName(index); }

    // ---- the window ----
    void AddLogLine(const QString &text, int level) override;
    void UpdateMenuState() override;
    void RetranslateTexts(const QString &language);
    void RetranslateMenus();
    void Hide();
    void ToggleShowLog();
    void ToggleWriteLogFile();
    void OpenTaskListInNotepad();
    // Shows the batch manager's own preferences window (its hotkeys).
    void ShowPreferences();
    CPreferencesBatchManagerDialog *GetPreferencesDialog() const { return m_preferences.get(); }
    void LayoutControls(int cx = -1, int cy = -1);
    void OnDropFiles(const QStringList &paths);

    void RequestAddTask();
    void RequestUpdateTask();
    void RequestLoadTaskList();
    void RequestSaveTaskList();
    void RequestSaveTaskListAs();
    void StartAllTasks();
    void StartSelectedTasks();

    CTaskListCtrl *GetGrid() const { return m_grid; }
    controls::CSkinLogView *GetLogPane() const { return m_log; }
    QStatusBar *GetStatusBar() const { return m_statusBar; }
    platform::ui::Menu *GetMenu() const { return m_menu.get(); }
    QMenuBar *GetMenuBar() const { return m_menuBar; }
    bool IsLogShown() const;
    QSize GetMinimumTrackSize() const;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool PreTranslateMessage(platform::ui::Msg &msg) override;

private:
    // ---- how the queue shows itself ----
    QWidget *EnsureWindowWidget() override;
    void OnTaskAppended(int row) override;
    void OnTaskChanged(int row) override;
    void OnTaskRemoved(int row) override;
    void OnTasksCleared() override;
    int CurrentRow() const override;
    std::vector<int> SelectedRows() const override;
    void ShowCurrentRow(int row) override;
    void OnFileNameChanged(const QString &name) override;
    void OnProcessingChanged(bool processing) override;
    int AskOutputNameConflict(int row) override;
    void ShowListRefusal(const QString &text) override;

    void PostOwner(WPARAM wParam, LPARAM operation);
    bool OnMenuCommand(UINT id);
    LRESULT OnTaskListCtrlCmd(WPARAM wParam, LPARAM code);
    void OnLogWindowCmd(WPARAM wParam, LPARAM lParam);
    void OnHotKeyCommand(UINT id);
    bool IsMenuItemEnabled(UINT id) const;
    void EnableItem(UINT id, bool enabled);
    void EditSlicingTask(int index, const KVN_TimeLine &task);
    bool ChooseFile(bool open, const QString &extension, const QString &fileName, QString &chosen);
    bool RefusePathTooLong(const QString &path);
    int ClientTop() const;

    // Calls back into this window from its first change on.
    TaskQueue m_queue;
    platform::ui::WindowHandle m_owner;

    CTaskListCtrl *m_grid = nullptr;
    controls::CSkinLogView *m_log = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QMenuBar *m_menuBar = nullptr;
    std::shared_ptr<platform::ui::Menu> m_menu;
    bool m_logShown = false;
    // Made once by the first OnInitDialog; saves itself to its settings file when closed.
    std::unique_ptr<CPreferencesBatchManagerDialog> m_preferences;
};

} // namespace tasks
