#pragma once

#include "contracts/EditEngineApi.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/Unknown.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CDialogProgress;
class CXmlTextBuffer;
class QWidget;

namespace editing {

// The calls the view and the run make of the batch manager's task queue; the view holds none when
// the manager could not be made, and after it is destroyed.
class IBatchManager
{
public:
    virtual ~IBatchManager() = default;
    // Starts a batch run of all (0) or the selected (1) tasks; false when it did not start.
    virtual bool StartBatchProcessing(std::int32_t selection) = 0;
    // While a batch runs the list takes no task and no list.
    virtual bool IsProcessing() const = 0;
    // Levels: 0 plain, 1 error, 2 starting, 3 finished, 4 cancelled.
    virtual void AddLogLine(const QString &text, int level) = 0;
    // Locks the list and its commands while a batch runs.
    virtual void SetProcessingState(bool processing) = 0;
    // Whether a source is loaded for editing (Add Task and Update Task need one).
    virtual void SetSourceLoaded(bool loaded) = 0;
    // Offers a task: 1 added (the list takes it from `task`), -1 refused, 0 an output name conflicts
    // and the user chose to give it another.
    virtual int AddTask(std::unique_ptr<KVN_TimeLine> &task) = 0;
    // Replaces task `index` with the same answers as AddTask; names are checked when asked.
    virtual int UpdateTask(int index, std::unique_ptr<KVN_TimeLine> &task, bool checkNames) = 0;
    // Takes task `index` off the list; false when the index is out of range or a batch runs.
    virtual bool RemoveTask(int index) = 0;
    virtual int GetTaskCount() = 0;
    // The current row, -1 none.
    virtual int GetCurrentTaskIndex() = 0;
    // Makes the row current; -1 shows none as current.
    virtual void SelectTask(int index) = 0;
    // Writes all (0) or the selected (1) tasks to `path` as a job and makes them the run queue; false
    // when the file could not be written.
    virtual bool SaveTaskList(const QString &path, int selection) = 0;
    virtual int GetQueuedTaskCount() = 0;
    // The row of the task at a queue position (-1 out of range) and the task.
    virtual int GetQueuedTask(int position, KVN_TimeLine &task) = 0;
    virtual QString GetTaskListFileName() = 0;

    // The task at a row; false when the index is out of range.
    virtual bool GetTask(int index, KVN_TimeLine &task) = 0;
    // 0 when loaded; 0x80004005 while processing; another failure (after its own log line and
    // message) when the file cannot be read.
    virtual HRESULT LoadTaskList(const QString &path) = 0;
    // Reads a task list without touching the list; on failure (always while processing) `why` says
    // why for the user, empty while processing.
    virtual HRESULT ReadTaskList(const QString &path, std::vector<KVN_TimeLine> &tasks, QString &why) = 0;
    // Replaces the list with tasks read from `path`, their missing files asked about first, and
    // names it after the file; 0x80004005 while processing.
    virtual HRESULT TakeTaskList(const QString &path, std::vector<KVN_TimeLine> tasks) = 0;
    // Writes every task as a task list to `path`, or into `memory` when given; true when written.
    // A file write marks the list saved and makes `path` its name.
    virtual bool WriteTaskList(const QString &path, CXmlTextBuffer *memory) = 0;
    // Stores the name and shows it in the caption.
    virtual void SetTaskListFileName(const QString &name) = 0;
    // Recomputes its menu state and reports it to the view (WM_TASKLIST_CMD operation 6).
    virtual void UpdateMenuState() = 0;
    // The paths last dropped on it.
    virtual int GetDroppedFileCount() = 0;
    virtual QString GetDroppedFileName(int index) = 0;
};

// Offers a copy of the task (or, without one, the task `build` makes of the current edit) to the
// batch manager; on a name conflict every group gets a new name from `askName` (false: cancelled)
// and the task is offered again. 1 when added (the list's last row), -1 refused, 0 cancelled or
// nothing to offer.
int AddTaskToBatchWithRename(IBatchManager &batch, const KVN_TimeLine *task,
                             const std::function<std::unique_ptr<KVN_TimeLine>()> &build,
                             const std::function<bool(QString &name)> &askName);
// Writes a copy of the task over row `index`, the names checked; on a name conflict every group
// gets a new name from `askName` and the task is offered again. 1 when written, -1 refused, 0
// cancelled.
int UpdateTaskWithRename(IBatchManager &batch, int index, const KVN_TimeLine &task,
                         const std::function<bool(QString &name)> &askName);

// What a run needs of the main view; the view implements it.
class IRunHost
{
public:
    virtual ~IRunHost() = default;
    // The view's window (owner of every box); null when it has none.
    virtual QWidget *GetWidget() = 0;
    // The shared progress window; the view owns it.
    virtual CDialogProgress *GetProgressWindow() = 0;
    // Timer 2 (100 ms) polls the running engine.
    virtual void StartRunTimer() = 0;
    virtual void KillRunTimer() = 0;
    // The common pause of playback before a run.
    virtual void PauseBeforeRun() = 0;
    // The editing player releases its graph and the timeline control goes inactive, and back.
    virtual void TemporaryDestroyGraphs() = 0;
    virtual HRESULT RestoreGraphsAfterRun() = 0;
    // Reads the output size into the view's label.
    virtual void UpdateOutputSize() = 0;
    virtual void LeaveTray() = 0;
    // "Browse output folder on operation complete".
    virtual bool BrowseOutputOnComplete() = 0;
    virtual void ShowFilesInExplorer(const QStringList &paths) = 0;
    virtual void ShowFileInExplorer(const QString &path) = 0;
    virtual bool CloseAppAfterTrim() = 0;
    // Posts the close of the application.
    virtual void PostCloseApplication() = 0;
    virtual IBatchManager *GetBatchManager() = 0;
    // The window a batch run's end boxes stand over and that keeps the front after them: the batch
    // manager's while it shows, else the view's.
    virtual QWidget *GetBatchRunOwner() { return GetWidget(); }
};

// The engine options sent before every start.
struct CommonEngineOptions
{
    bool paddingOnMpegTs = false;
    std::int32_t hintRtpOption1 = -1;
    bool keepMpegTsInfo = false;
    bool keepMpegClosedCaptions = false;
    bool singleThreadModeMpeg2Encoder = false;
    EditEngineGifSettings gif;
};

// Sets the common flag bits in order, then the GIF block, then commits; true.
bool SetCommonEditEngineFlags(IModuleConfig *config, const CommonEngineOptions &options);

// True (after the warning) when the timeline keeps no interval: the first track of its first
// group has no clip.
bool CheckIntervalKept(const KVN_TimeLines &timeline, QWidget *owner);
// The box that tells the user no interval is kept, so nothing would be written.
void ShowNoIntervalWarning(QWidget *owner);

// One message box for a failed operation: prefix, line break, the code's text and the code.
void ShowDirectShowError(QWidget *owner, const QString &prefix, HRESULT hr);

class EditingRun;

// The engine's callback object: start and error only store under the run's lock; a stop hands
// the stop handling to the GUI thread and waits for it.
class XCEditEngineControlCB : public platform::RefCounted<IEditEngineControlCB>
{
public:
    explicit XCEditEngineControlCB(EditingRun *run) : m_run(run) {}
    HRESULT QueryInterface(const IID &iid, void **object) override;
    HRESULT OnStarted() override;
    HRESULT OnStopped() override;
    HRESULT OnNotify() override { return S_OK; }
    HRESULT OnError(std::int32_t code, const char16_t *text) override;
    // The run is going away; later callbacks do nothing.
    void Disconnect();

private:
    std::mutex m_lock;
    EditingRun *m_run;
};

// Starting the engine and following a run to its end: progress per stop, result boxes, the
// engine's error report and the close-after countdown. GUI thread except the callback's entries.
class EditingRun
{
public:
    static constexpr HRESULT kDiskFull = static_cast<HRESULT>(0x80070070);

    EditingRun(IRunHost &host, IEditEngineControl *engine, IModuleConfig *config);
    ~EditingRun();
    EditingRun(const EditingRun &) = delete;
    EditingRun &operator=(const EditingRun &) = delete;

    // Registers the callback with the engine, or detaches it. Detach only when no run is going: a
    // detach waits for a callback in progress.
    HRESULT Attach();
    void Detach();

    // The single-output start of a job text (operation 3); false when it did not start.
    bool StartSingleOutput(const QString &jobText, const CommonEngineOptions &options, bool frameAccuracyOn,
                           const QString &codecMode1, const QString &codecMode0);
    // A job of several tasks through a temporary job file (operation 14); false when it did not
    // start (the user was told, nothing is left running or set).
    bool StartTrimJob(const KVN_TimeLines &root, const CommonEngineOptions &options);
    // The batch manager's tasks (selection 0 all, 1 the selected ones) through a temporary job file
    // (operation 4); false when it did not start (the batch log or a box says why).
    bool StartBatchProcessing(IBatchManager &batch, std::int32_t selection, const CommonEngineOptions &options);

    // The indexing of the files a job file names (operation 9); the run owns the job file from
    // here and deletes it at the end. False when it did not start: the user was told, and nothing
    // is left running, shown or behind.
    bool StartIndexJob(const QString &jobPath, int fileCount);
    // A run another part starts on the engine (a remux, operation 2, or an indexing, 9) is followed
    // from here once marked before its start.
    void BeginOtherRun();

    // Timer 2: the running engine's status into the progress window, by operation.
    void OnRunTimer();
    void UpdateJobProgress(CDialogProgress &progress);
    void UpdateIndexingProgress(CDialogProgress &progress);
    void UpdateBatchProgress(CDialogProgress &progress);

    // The callback's entries (any thread).
    void ClearEngineError();
    void StoreEngineError(std::int32_t code, const QString &text);
    // The stop handling; on the GUI thread.
    void OnProcessingStop();

    // The engine's error report on the GUI thread (sent there from other threads).
    void ReportEngineError(QWidget *owner);
    void OnEngineErrorMessage(QWidget *owner);
    // The close-after countdown unless switched off or `noClose`.
    void OnFinishOperation(QWidget *owner, bool noClose);

    void SetRunFinished(bool finished);
    bool IsRunFinished();
    bool IsBatchRun() const { return m_batchRun; }
    void SetBatchRun(bool batchRun) { m_batchRun = batchRun; }
    bool IsRunning() const { return m_running; }
    // The object the engine calls back.
    IEditEngineControlCB *GetCallback() const { return m_callback; }
    HRESULT GetErrorCode();
    QString GetErrorText();
    bool WasErrorReported() const { return m_errorReported; }

    QString m_outputFileName;
    QStringList m_outputFiles; // of the run
    QString m_tempJobPath;

private:
    void endOfRun(CDialogProgress *progress, int operation);
    // The engine's lines about outputs of the stopped task written shorter than asked: kept for
    // the end of the run, and logged by a batch run.
    void takeShortOutputs();
    std::uint32_t readFlags();
    // A count the engine reports; -1 when the read fails.
    std::int32_t readCount(const GUID &parameter);
    // Starts the engine; on failure the run is over again, the user told why and the graphs back.
    bool startEngine();
    // The progress window made or restarted for a run of the operation; null without a window.
    CDialogProgress *openProgress(int operation);
    void dropTempJob();
    // "Started task #row (Result file name : outputs)" for the task at a queue position.
    void logStartedTask(IBatchManager &batch, int position);
    // The end of the batch task logged started: finished, or failed when it reported an error or
    // had no clip to write (either way it wrote nothing it was asked for). `cancelled`: the stop
    // ends a cancelled task, counted as neither.
    void endBatchTask(IBatchManager *batch, bool cancelled);

    IRunHost &m_host;
    platform::ComPtr<IEditEngineControl> m_engine;
    platform::ComPtr<IModuleConfig> m_config;
    XCEditEngineControlCB *m_callback;

    std::mutex m_lock; // the error, its count and the run-finished flag
    HRESULT m_errorCode = 0;
    QString m_errorText;
    int m_errorCount = 0; // errors the engine reported since its start
    bool m_runFinished = true;

    bool m_errorReported = false;
    bool m_batchRun = false;
    bool m_running = false;     // from a start to the end of its run
    QStringList m_shortOutputs; // of the run so far
    int m_batchTask = 0;        // the batch task whose start the log shows
    int m_batchTaskCount = 0;   // the tasks the batch run was given
    int m_batchFinished = 0;    // the batch tasks that ended without failing
    int m_taskErrorsBefore = 0; // the error count when the batch task logged started began
    bool m_taskHasClips = false; // the batch task logged started has something to write
};

} // namespace editing
