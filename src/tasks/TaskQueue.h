#pragma once

#include "tasks/ITaskListHost.h"

#include "editing/EditingRun.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/HResult.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CXmlTextBuffer;

namespace tasks {

class ITaskQueueView;

// The batch run's list: the tasks in list order, the run queue of the last write, the list file's
// name and saved flag, whether a source is loaded and whether a batch runs, and the paths last
// dropped. It starts a batch run itself (the edit readied through its host, the list handed to the
// editing run) and shows itself through the window's view interface; the selection is the grid's,
// asked through that interface. GUI thread only.
class TaskQueue final : public editing::IBatchManager
{
public:
    TaskQueue(ITaskListHost *host, ITaskQueueView *view) : m_host(host), m_view(view) {}
    TaskQueue(const TaskQueue &) = delete;
    TaskQueue &operator=(const TaskQueue &) = delete;

    void SetHost(ITaskListHost *host) { m_host = host; }
    ITaskListHost *Host() const { return m_host; }

    // ---- the batch run ----
    // Readies the edit (playback paused, a changed edit offered to its task, the backups written)
    // and hands all (0) or the selected (1) tasks to the editing run; false when it did not start.
    bool StartBatchProcessing(std::int32_t selection) override;
    bool IsProcessing() const override { return m_processing; }
    // Locks the list while a batch runs; the window locks its grid and commands.
    void SetProcessingState(bool processing) override;
    void AddLogLine(const QString &text, int level) override;

    // ---- the tasks ----
    // 1 added (ownership taken), 0 the user chose to rename, -1 refused.
    int AddTask(std::unique_ptr<KVN_TimeLine> &task) override;
    int UpdateTask(int index, std::unique_ptr<KVN_TimeLine> &task, bool checkNames) override;
    bool RemoveTask(int index) override;
    // 0 refused, 1 go on, 2 rename. key is the task's own index, -1 for a new task.
    int CheckOutputNameConflict(const KVN_TimeLine &task, int key);
    // The stored record, or null.
    const KVN_TimeLine *GetTask(int index) const;
    bool GetTask(int index, KVN_TimeLine &task) override;
    int GetTaskCount() override { return static_cast<int>(m_tasks.size()); }
    int GetTaskCount() const { return static_cast<int>(m_tasks.size()); }
    // The task index at a queue position (-1 none) and, when asked, the stored record.
    int GetQueuedTask(int position, const KVN_TimeLine **task = nullptr) const;
    int GetQueuedTask(int position, KVN_TimeLine &task) override;
    int GetQueuedCount() const { return static_cast<int>(m_queue.size()); }
    int GetQueuedTaskCount() override { return GetQueuedCount(); }
    void ClearTaskList();

    // ---- the selection ----
    int GetCurrentTaskIndex() override;
    void SelectTask(int index) override;
    // The selected rows that name a task.
    std::vector<int> SelectedTaskRows() const;
    void DeleteSelectedTasks();
    // Every output of the selected tasks goes into `folder` (ending in a separator).
    void ChangeSelectedTasksOutFolder(const QString &folder);
    // Where a group's output goes in `folder`: its file name there, or the folder for an unnamed one.
    static QString OutputPathInFolder(const KVN_TimeLineGroup &group, const QString &folder);
    void DisableAudioOnSelected();
    void DisableVideoOnSelected();
    // A cell edited in the grid: a stream choice or the obey-samples flag of the task's first track.
    void SetTaskField(int code, int row, int value);

    // ---- the list file ----
    // 1 written, 0 refused or not written (the name, the saved flag and the queue then stay).
    int SaveTaskList(const QString &path, bool temporary, bool selectedOnly, CXmlTextBuffer *buffer);
    bool SaveTaskList(const QString &path, int selection) override;
    bool WriteTaskList(const QString &path, CXmlTextBuffer *memory) override;
    HRESULT LoadTaskList(const QString &path) override;
    HRESULT ReadTaskList(const QString &path, std::vector<KVN_TimeLine> &tasks, QString &why) override;
    HRESULT TakeTaskList(const QString &path, std::vector<KVN_TimeLine> tasks) override;
    QString GetTaskListFileName() override { return m_fileName; }
    const QString &TaskListFileName() const { return m_fileName; }
    void SetTaskListFileName(const QString &name) override;
    bool IsSaved() const { return m_saved; }

    // ---- what the window and the view read ----
    void SetSourceLoaded(bool loaded) override;
    bool IsSourceLoaded() const { return m_sourceLoaded; }
    void UpdateMenuState() override;
    void SetDroppedFiles(const QStringList &paths) { m_droppedFiles = paths; }
    int GetDroppedFileCount() override { return static_cast<int>(m_droppedFiles.size()); }
    QString GetDroppedFileName(int index) override;

private:
    void AppendTask(std::unique_ptr<KVN_TimeLine> task);
    // Applies `change` to each selected task, shows the rows again and marks the list changed.
    void ChangeSelectedTasks(const std::function<void(KVN_TimeLine &)> &change);
    // The list changed: the view marks it and rewrites its backup.
    void NotifyHost();
    // Switches the audio or the video off on the selected tasks' first tracks.
    void DisableStreamOnSelected(bool audio);

    ITaskListHost *m_host = nullptr;
    ITaskQueueView *m_view = nullptr;
    QString m_fileName;
    bool m_saved = true;
    bool m_sourceLoaded = false;
    bool m_processing = false;
    bool m_queueMade = false;
    std::vector<int> m_queue;
    // The tasks in list order; row i of the grid shows task i.
    std::vector<std::unique_ptr<KVN_TimeLine>> m_tasks;
    QStringList m_droppedFiles;
};

// The message of a task or join list file that is refused: the file, then why.
QString ListFileRefusal(const QString &path, const QString &why);

} // namespace tasks
