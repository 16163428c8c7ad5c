#pragma once

#include "tasks/ITaskListHost.h"

#include "editing/EditingRun.h"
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

// The batch manager: the ordered task list it owns, the run queue of the last write, and its
// modeless window with the menu bar, the task grid, the log pane and the status bar. It asks the
// owner window (the main view) for runs and edits with WM_TASKLIST_CMD and reaches the view's
// services through ITaskListHost. GUI thread only.
class CTaskListDialog : public platform::ui::Dialog, public editing::IBatchManager
{
public:
    explicit CTaskListDialog(ITaskListHost *host = nullptr, QWidget *parent = nullptr);
    ~CTaskListDialog() override;

    // Builds the hidden top-level window (its own taskbar entry) and its children.
    bool CreateWindow();
    // The window made when first needed (a task, a list, a log line, a name, a showing): the
    // list and its state live here without it until then.
    bool EnsureWindow();
    void SetOwnerWindow(platform::ui::WindowHandle owner) { m_owner = owner; }
    void SetHost(ITaskListHost *host) { m_host = host; }

    // ---- the task list ----
    // 1 added (ownership taken), 0 the user chose to rename, -1 refused.
    int AddTask(std::unique_ptr<KVN_TimeLine> &task) override;
    int UpdateTask(int index, std::unique_ptr<KVN_TimeLine> &task, bool checkNames) override;
    // 0 refused, 1 go on, 2 rename. key is the task's own index, -1 for a new task.
    int CheckOutputNameConflict(const KVN_TimeLine &task, int key);
    // The stored record, or null.
    const KVN_TimeLine *GetTask(int index) const;
    bool GetTask(int index, KVN_TimeLine &task) override;
    int GetTaskCount() override { return static_cast<int>(m_tasks.size()); }
    // The task index at a queue position (-1 none) and, when asked, the stored record.
    int GetQueuedTask(int position, const KVN_TimeLine **task = nullptr) const;
    int GetQueuedTask(int position, KVN_TimeLine &task) override;
    int GetQueuedCount() const { return static_cast<int>(m_queue.size()); }
    int GetQueuedTaskCount() override { return GetQueuedCount(); }
    int GetCurrentTaskIndex() override;
    int GetFocusedTaskIndex() { return GetCurrentTaskIndex(); }
    void SelectTask(int index) override;
    void SetSourceLoaded(bool loaded) override;
    QString GetTaskListFileName() override { return m_fileName; }
    void SetTaskListFileName(const QString &name) override;
    void ClearTaskList();
    void DeleteSelectedTasks();
    void ChangeSelectedTasksOutFolder();
    void DisableAudioOnSelected();
    void DisableVideoOnSelected();
    void SetTaskField(int code, int row, int value);
    void EditCurrentTask();
    void ChangeSourceFileName();
    void ChangeDestFileName();
    // 1 written, 0 refused or not written (the name, the saved flag and the queue then stay).
    int SaveTaskList(const QString &path, bool temporary, bool selectedOnly, CXmlTextBuffer *buffer);
    bool SaveTaskList(const QString &path, int selection) override;
    bool WriteTaskList(const QString &path, CXmlTextBuffer *memory) override;
    HRESULT LoadTaskList(const QString &path) override;
    HRESULT ReadTaskList(const QString &path, std::vector<KVN_TimeLine> &tasks, QString &why) override;
    HRESULT TakeTaskList(const QString &path, std::vector<KVN_TimeLine> tasks) override;
    bool IsSaved() const { return m_saved; }
    bool IsProcessing() const { return m_processing; }

    // ---- the window ----
    void AddLogLine(const QString &text, int level) override;
    void SetProcessingState(bool processing) override;
    void UpdateMenuState() override;
    void RetranslateTexts(const QString &language);
    void RetranslateMenus();
    int GetDroppedFileCount() override { return static_cast<int>(m_droppedFiles.size()); }
    QString GetDroppedFileName(int index) override;
    QString GetDroppedFile(int index) { return GetDroppedFileName(index); }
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
    void NotifyHost();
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
    void AppendTask(std::unique_ptr<KVN_TimeLine> task);
    std::vector<int> SelectedTaskRows() const;
    int ClientTop() const;

    ITaskListHost *m_host = nullptr;
    platform::ui::WindowHandle m_owner;
    QString m_fileName;
    bool m_saved = true;
    bool m_sourceLoaded = false;
    bool m_processing = false;
    bool m_queueMade = false;
    std::vector<int> m_queue;
    // The tasks in list order; row i of the grid shows task i.
    std::vector<std::unique_ptr<KVN_TimeLine>> m_tasks;
    QStringList m_droppedFiles;

    CTaskListCtrl *m_grid = nullptr;
    controls::CSkinLogView *m_log = nullptr;
    QStatusBar *m_statusBar = nullptr;
    QMenuBar *m_menuBar = nullptr;
    std::shared_ptr<platform::ui::Menu> m_menu;
    bool m_logShown = false;
    // Made once by the first OnInitDialog; saves itself to its settings file when closed.
    std::unique_ptr<CPreferencesBatchManagerDialog> m_preferences;
};

// The message of a task or join list file that is refused: the file, then why.
QString ListFileRefusal(const QString &path, const QString &why);

} // namespace tasks
