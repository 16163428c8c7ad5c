/*
 * Drives the editing engine through one run, be it a single trim, a fragment job, a folder
 * indexing or a batch. A start method hands the job to the configuration as text or as a temporary
 * file, commits it, starts the engine, and opens the progress window and timer. While the engine
 * works, the timer polls its parameters into that window. Engine notices arrive through the
 * callback object, which stores errors and passes stops to the GUI thread. OnProcessingStop then
 * either moves on to the next item or ends the run. The progress window's operation code decides
 * which branch the timer and the stop take.
 */
#include "editing/EditingRun.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogCloseAfter.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "editing/JobBuilder.h"
#include "platform/base/HResult.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"

#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace editing {

namespace {

constexpr UINT kHelpButton = 0x4000;
constexpr int kProgressTemplate = 169;

// Heads the lines of the outputs written shorter than asked.
QString shortOutputsPrefix()
{
    return GetLocalizedString("spl_output_shorter_than_asked",
                              "The output is shorter than asked: a source's data ends early.");
}

QString engineErrorCaption()
{
    return QStringLiteral("Korvane Video Editing Engine ") + GetLocalizedString("spl_err__error", "error");
}

// The code's text, or "Unknown Error." when the table has none, then the code.
QString describe(HRESULT hr)
{
    QString known = platform::hresultText(hr);
    if (known.startsWith(QStringLiteral("Unknown error 0x")))
        known = GetLocalizedString("spl_err_unknown_error", "Unknown Error.");
    // The width of 2 pads small codes, so 5 prints as 0x05, while E_FAIL prints in full as
    // 0x80004005.
    return known + QStringLiteral(" HRESULT: 0x%1").arg(static_cast<std::uint32_t>(hr), 2, 16, QLatin1Char('0'));
}

void setFlagBit(IModuleConfig *config, bool on, std::uint32_t bit)
{
    // The bit goes to either the set or the clear parameter, so the other flags need not be read
    // and merged first.
    const platform::Variant value(bit);
    config->SetValue(on ? &editengine::Param::FlagsSet : &editengine::Param::FlagsClear, &value);
}

// Every group of the task named by the user; false when a name was not given.
bool renameGroups(KVN_TimeLine &task, const std::function<bool(QString &name)> &askName)
{
    // Names are written as they come, so a refusal at the second group leaves the first one
    // renamed. Both callers then drop their copy, and the caller's task is not touched.
    for (KVN_TimeLineGroup &group : task.groups) {
        QString name;
        if (!askName || !askName(name))
            return false;
        group.output = name;
    }
    return true;
}

} // namespace

// Writes each option as a set or a clear, so a flag left from an earlier run is switched off too.
// The two hintRtpOption1 bits exclude each other: 0 sets the first and clears the second, 1 does
// the reverse, and another value clears both. A null config is accepted and also gives true.
bool SetCommonEditEngineFlags(IModuleConfig *config, const CommonEngineOptions &options)
{
    if (!config)
        return true;
    setFlagBit(config, options.paddingOnMpegTs, 0x8000);
    setFlagBit(config, options.hintRtpOption1 == 0, 0x100000);
    setFlagBit(config, options.hintRtpOption1 == 1, 0x80000);
    setFlagBit(config, options.keepMpegTsInfo, 0x200000);
    setFlagBit(config, options.keepMpegClosedCaptions, 0x2000);
    setFlagBit(config, options.singleThreadModeMpeg2Encoder, 0x4000);
    // The options are const, so the reserved bytes are zeroed in a copy before the whole block,
    // sized by the struct, goes to the engine.
    EditEngineGifSettings gif = options.gif;
    std::fill(std::begin(gif.reserved), std::end(gif.reserved), std::uint8_t{0});
    const platform::Variant block(platform::ByteRef{sizeof gif, &gif});
    config->SetValue(&editengine::Param::GifSettings, &block);
    config->CommitChanges(nullptr);
    return true;
}

// Works on its own copy: a deep one of the given task or, when task is null, the one made by
// build. An answer of 0 from AddTask asks the user for a new name for each group and tries again,
// as often as needed. The method itself returns 0 when there was nothing to add or the user gave
// no name.
int AddTaskToBatchWithRename(IBatchManager &batch, const KVN_TimeLine *task,
                             const std::function<std::unique_ptr<KVN_TimeLine>()> &build,
                             const std::function<bool(QString &name)> &askName)
{
    std::unique_ptr<KVN_TimeLine> copy;
    if (task) {
        copy = std::make_unique<KVN_TimeLine>();
        copy->Assign(*task);
    } else if (build) {
        copy = build();
    }
    if (!copy)
        return 0;
    for (;;) {
        const int answer = batch.AddTask(copy);
        if (answer != 0)
            return answer; // added (the list owns it) or refused (the copy goes)
        if (!renameGroups(*copy, askName))
            return 0;
    }
}

// Runs the same rename loop for a task already in the list. The changes are made to a copy, so the
// caller's task keeps its names whether the update is written, refused or given up.
int UpdateTaskWithRename(IBatchManager &batch, int index, const KVN_TimeLine &task,
                         const std::function<bool(QString &name)> &askName)
{
    auto copy = std::make_unique<KVN_TimeLine>();
    copy->Assign(task);
    for (;;) {
        const int answer = batch.UpdateTask(index, copy, true);
        if (answer != 0)
            return answer; // written (the list owns it) or refused
        if (!renameGroups(*copy, askName))
            return 0;
    }
}

// Returns true when there is nothing to keep, after showing the warning, and false when a clip
// exists. It looks at the first track of the first group of the first timeline; clips elsewhere do
// not count.
bool CheckIntervalKept(const KVN_TimeLines &timeline, QWidget *owner)
{
    // The order of the tests matters: each one makes the [0] of the next valid.
    const bool kept = !timeline.timelines.empty() && !timeline.timelines[0].groups.empty() &&
                      !timeline.timelines[0].groups[0].tracks.empty() &&
                      !timeline.timelines[0].groups[0].tracks[0].clips.empty();
    if (kept)
        return false;
    ShowNoIntervalWarning(owner);
    return true;
}

void ShowNoIntervalWarning(QWidget *owner)
{
    platform::ui::MessageBox(
        owner,
        GetLocalizedString("spl_err_no_interval",
                           "Please select at least one interval to be kept.\nFor more information see help file."),
        QStringLiteral("Clipwright"), MB_ICONINFORMATION | kHelpButton);
}

void ShowDirectShowError(QWidget *owner, const QString &prefix, HRESULT hr)
{
    platform::ui::MessageBox(owner, prefix + u'\n' + describe(hr), QStringLiteral("Clipwright"), MB_ICONERROR);
}

// ---- the callback object ----

HRESULT XCEditEngineControlCB::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (iid == platform::IID_IUnknown || iid == IID_IEditEngineControlCB) {
        // The caller receives its own reference and must release it.
        AddRef();
        *object = static_cast<IEditEngineControlCB *>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT XCEditEngineControlCB::OnStarted()
{
    // The callback's lock is taken before the run's lock, which ClearEngineError takes inside.
    // Code that holds the run's lock must therefore not call Disconnect, or two threads could wait
    // for each other.
    std::lock_guard lock(m_lock);
    if (m_run)
        m_run->ClearEngineError();
    return S_OK;
}

HRESULT XCEditEngineControlCB::OnError(std::int32_t code, const char16_t *text)
{
    std::lock_guard lock(m_lock);
    // A null text is stored as an empty string; the code and the error count are recorded all the
    // same.
    if (m_run)
        m_run->StoreEngineError(code, text ? QString::fromUtf16(text) : QString());
    return S_OK;
}

HRESULT XCEditEngineControlCB::OnStopped()
{
    // The lock is held while the GUI thread handles the stop, so that a disconnect waits for it.
    std::lock_guard lock(m_lock);
    if (!m_run)
        return S_OK;
    // The lambda works on a copy of the pointer. The run cannot be destroyed while this call
    // waits, because its destructor goes through Disconnect, which needs the lock held here.
    EditingRun *run = m_run;
    LRESULT ignored = 0;
    platform::ui::MessageLoop::CallOnGuiThread(
        [run] {
            run->OnProcessingStop();
            return LRESULT{0};
        },
        platform::ui::MessageLoop::kSendTimeoutMs, &ignored);
    return S_OK;
}

// Cuts the way back to the run. Notices that come later find a null pointer and answer S_OK
// without doing anything, so the engine may hold the callback longer than the run lives.
void XCEditEngineControlCB::Disconnect()
{
    std::lock_guard lock(m_lock);
    m_run = nullptr;
}

// ---- the run ----

EditingRun::EditingRun(IRunHost &host, IEditEngineControl *engine, IModuleConfig *config)
    : m_host(host), m_engine(engine), m_config(config), m_callback(new XCEditEngineControlCB(this))
{}

EditingRun::~EditingRun()
{
    // Detaching comes first, because the callback object can outlive this reference if the engine
    // still holds one, and it must not point to a destroyed run.
    Detach();
    m_callback->Release();
}

HRESULT EditingRun::Attach()
{
    return m_engine ? m_engine->SetCallback(m_callback) : E_POINTER;
}

void EditingRun::Detach()
{
    // The engine is told first so that it sends no further notices here; Disconnect then waits for
    // one that is already under way.
    if (m_engine)
        m_engine->SetCallback(nullptr);
    m_callback->Disconnect();
}

void EditingRun::ClearEngineError()
{
    // The error count is left alone on purpose of the batch: a task is judged by how far the count
    // has grown since it was logged as started, and a reset would spoil that comparison.
    std::lock_guard lock(m_lock);
    m_errorCode = 0;
    m_errorText.clear();
    m_errorReported = false;
}

void EditingRun::StoreEngineError(std::int32_t code, const QString &text)
{
    std::lock_guard lock(m_lock);
    m_errorCode = code;
    m_errorText = text;
    // Counts each error, even one with the same code as the last, so endBatchTask can tell a new
    // error from an old one.
    ++m_errorCount;
}

HRESULT EditingRun::GetErrorCode()
{
    std::lock_guard lock(m_lock);
    return m_errorCode;
}

QString EditingRun::GetErrorText()
{
    std::lock_guard lock(m_lock);
    return m_errorText;
}

void EditingRun::SetRunFinished(bool finished)
{
    std::lock_guard lock(m_lock);
    // A handled stop sets this to true even when more batch tasks follow. Whether the whole run
    // still goes on is kept in m_running.
    m_runFinished = finished;
}

bool EditingRun::IsRunFinished()
{
    std::lock_guard lock(m_lock);
    return m_runFinished;
}

// Passes the job as text, so no temporary file is involved. The job text and the codec parameters
// must be accepted before the commit, and the common flags follow with a commit of their own.
// False means that no run has begun.
bool EditingRun::StartSingleOutput(const QString &jobText, const CommonEngineOptions &options, bool frameAccuracyOn,
                                   const QString &codecMode1, const QString &codecMode0)
{
    QWidget *owner = m_host.GetWidget();
    const platform::Variant job(jobText);
    if (!m_config || FAILED(m_config->SetValue(&editengine::Param::JobText, &job))) {
        platform::ui::MessageBox(
            owner, GetLocalizedString("spl_err_cant_set_trimming_parameters", "Can`t set trimming parameters"),
            QStringLiteral("Clipwright"), MB_ICONINFORMATION);
        return false;
    }
    if (FAILED(SetSmartModeCodecParams(frameAccuracyOn, codecMode1, codecMode0, m_config.get())))
        return false;
    m_config->CommitChanges(nullptr);
    g_Logger << u"CSheartailAppView::StartTrimProcess m_pIModuleConfig->CommitChanges complete\r\n";
    SetCommonEditEngineFlags(m_config.get(), options);
    g_Logger << u"CSheartailAppView::StartTrimProcess SetCommonEditEngineFlags complete\r\n";
    // The graphs are taken down only after the configuration was accepted. If the start then
    // fails, startEngine asks the host to restore them.
    m_host.TemporaryDestroyGraphs();
    g_Logger << u"CSheartailAppView::StartTrimProcess TemporaryDestroyGraphs complete\r\n";
    if (!startEngine())
        return false;
    g_Logger << u"CSheartailAppView::StartTrimProcess m_pIEditEngineControl->Start Complete\r\n";
    m_host.StartRunTimer();
    // A missing progress window does not stop the run; the engine is already working at this
    // point.
    if (CDialogProgress *progress = openProgress(ProgressOperation::Trim))
        progress->ShowWindow(true);
    if (IBatchManager *batch = m_host.GetBatchManager())
        batch->SetProcessingState(true);
    return true;
}

// Writes the timelines to a temporary job file and gives the engine its path. From then on
// m_tempJobPath owns the file: the failure paths here remove it, and after a started run endOfRun
// does.
bool EditingRun::StartTrimJob(const KVN_TimeLines &root, const CommonEngineOptions &options)
{
    QWidget *owner = m_host.GetWidget();
    m_host.PauseBeforeRun();
    QString error;
    m_tempJobPath = WriteJobFile(root, &error);
    // An empty path means that writing failed; without an error text the method gives up with no
    // message.
    if (m_tempJobPath.isEmpty()) {
        if (!error.isEmpty())
            platform::ui::MessageBox(owner, error, QStringLiteral("Clipwright"), MB_ICONERROR);
        return false;
    }
    const platform::Variant path(m_tempJobPath);
    // The comparison is with S_OK and not through FAILED, so another success code such as S_FALSE
    // also counts as a refusal here.
    if (!m_config || m_config->SetValue(&editengine::Param::JobFile, &path) != S_OK ||
        m_config->CommitChanges(nullptr) != 0) {
        dropTempJob();
        platform::ui::MessageBox(
            owner, GetLocalizedString("spl_err_cant_set_trimming_parameters", "Can`t set trimming parameters"),
            QStringLiteral("Clipwright"), MB_ICONINFORMATION);
        return false;
    }
    SetCommonEditEngineFlags(m_config.get(), options);
    m_host.TemporaryDestroyGraphs();
    // Set before the start, because startEngine clears it again on failure; only the job file is
    // then left to remove.
    m_batchRun = true;
    if (!startEngine()) {
        dropTempJob();
        return false;
    }
    m_host.StartRunTimer();
    if (CDialogProgress *progress = openProgress(ProgressOperation::FragmentJob)) {
        progress->SetOutputCount(root.timelineCount());
        // A count of -1 stands for unknown, the same value readCount gives when a count cannot be
        // read.
        progress->SetInputCount(-1);
        progress->ShowWindow(true);
    }
    return true;
}

// Takes over the job file at jobPath: it is removed when the run fails to start and when the
// indexing ends. Each file counts as one task and one input. Unlike the other starts, this one
// opens the window and the timer before the engine starts, so a failed start has to take both
// back.
bool EditingRun::StartIndexJob(const QString &jobPath, int fileCount)
{
    QWidget *owner = m_host.GetWidget();
    m_tempJobPath = jobPath;
    const platform::Variant path(m_tempJobPath);
    const HRESULT hr = m_config ? m_config->SetValue(&editengine::Param::JobFile, &path) : E_POINTER;
    // A missing config gives E_POINTER and leaves here too, so m_config can be used without a test
    // below.
    if (FAILED(hr)) {
        dropTempJob();
        ShowDirectShowError(owner, QString(), hr);
        return false;
    }
    (void)m_config->CommitChanges(nullptr);
    CDialogProgress *progress = openProgress(ProgressOperation::IndexFolder);
    if (progress) {
        progress->SetTaskCount(fileCount);
        progress->SetInputCount(fileCount);
        if (owner && owner->window()->isVisible())
            progress->ShowWindow(true);
    }
    m_host.StartRunTimer();
    if (!startEngine()) {
        // No run: the window, the timer and the job go again.
        m_host.KillRunTimer();
        if (progress)
            progress->ShowWindow(false);
        dropTempJob();
        return false;
    }
    return true;
}

// Saves the chosen tasks of the list to a temporary job file and runs them as one engine job,
// logging each step in the batch manager. A selection other than 0 or 1 is refused before anything
// is touched or logged. Failures up to the configuration go to the log and not to a message box.
bool EditingRun::StartBatchProcessing(IBatchManager &batch, std::int32_t selection, const CommonEngineOptions &options)
{
    if (selection != 0 && selection != 1)
        return false;
    m_host.PauseBeforeRun();
    batch.AddLogLine(GetLocalizedString("spl_starting_trim_process", "Starting trim process..."), 0);
    // From here each early return must clear this again; after a failed start, startEngine has
    // already done it.
    m_batchRun = true;
    batch.AddLogLine(GetLocalizedString("spl_dropping_temporary_file", "Dropping temporary file..."), 0);
    m_tempJobPath = GetTempJobFileName();
    if (m_tempJobPath.isEmpty() || !batch.SaveTaskList(m_tempJobPath, selection)) {
        batch.AddLogLine(GetLocalizedString("spl_write_failed", "Write failed."), 1);
        batch.AddLogLine(GetLocalizedString("spl_trim_process_stopped", "Trim process stopped."), 0);
        dropTempJob();
        m_batchRun = false;
        return false;
    }
    const platform::Variant path(m_tempJobPath);
    if (!m_config || m_config->SetValue(&editengine::Param::JobFile, &path) != S_OK ||
        m_config->CommitChanges(nullptr) != 0) {
        batch.AddLogLine(GetLocalizedString("spl_err_parsing_src_file", "Error due to parsing source file!"), 1);
        dropTempJob();
        m_batchRun = false;
        return false;
    }
    SetCommonEditEngineFlags(m_config.get(), options);
    m_host.TemporaryDestroyGraphs();
    batch.AddLogLine(GetLocalizedString("spl_trimming", "Trimming..."), 2);
    if (!startEngine()) {
        dropTempJob();
        return false;
    }
    m_host.StartRunTimer();
    m_batchTaskCount = batch.GetQueuedTaskCount();
    if (CDialogProgress *progress = openProgress(ProgressOperation::Batch)) {
        progress->ShowWindow(true);
        progress->SetTaskCount(m_batchTaskCount);
        const QString listName = batch.GetTaskListFileName();
        // Keeps the part after the last slash. Without a slash lastIndexOf gives -1, so mid starts
        // at 0 and the whole name is used.
        progress->SetBatchTitle(listName.mid(listName.lastIndexOf(u'/') + 1));
        progress->SetInputCount(readCount(editengine::Param::InputCount));
        progress->SetOutputCount(readCount(editengine::Param::OutputCount));
    }
    batch.SetProcessingState(true);
    m_batchFinished = 0;
    // Positions count the queued tasks from 0. This call also takes the error baseline for the
    // first task, which endBatchTask needs later.
    logStartedTask(batch, 0);
    return true;
}

std::int32_t EditingRun::readCount(const GUID &parameter)
{
    platform::Variant value;
    // A missing config, a failed read and a value that is no number all give -1, which the
    // progress window receives as the count.
    if (!m_config || FAILED(m_config->GetValue(&parameter, &value)))
        return -1;
    bool ok = false;
    const std::int32_t count = value.toInt32(&ok);
    return ok ? count : -1;
}

// Remembers which task is running and how many errors there were before it, then logs its row and
// output names. It must run before the task can be judged by endBatchTask. Rows are logged from 1,
// so a queue position that maps to row 2 appears as #3.
void EditingRun::logStartedTask(IBatchManager &batch, int position)
{
    m_batchTask = position;
    {
        // The lock covers just the copy of the count and is released before the batch manager is
        // called.
        std::lock_guard lock(m_lock);
        m_taskErrorsBefore = m_errorCount;
    }
    // Assumed until the task is read, so that a task missing from the queue is not reported as
    // having nothing to write.
    m_taskHasClips = true;
    KVN_TimeLine task;
    const int row = batch.GetQueuedTask(position, task);
    if (row < 0)
        return;
    // The engine writes the groups whose first track has clips.
    m_taskHasClips = std::any_of(task.groups.begin(), task.groups.end(), [](const KVN_TimeLineGroup &group) {
        return !group.tracks.empty() && !group.tracks.front().clips.empty();
    });
    QStringList outputs;
    for (const KVN_TimeLineGroup &group : task.groups)
        outputs << group.output;
    batch.AddLogLine(GetLocalizedString("spl_started_task", "Started task") + QStringLiteral(" #%1 (").arg(row + 1) +
                         GetLocalizedString("spl_result_file_name", "Result file name :") + u' ' +
                         outputs.join(QStringLiteral(", ")) + u')',
                     2);
}

// Closes the task that logStartedTask opened. A task has failed when the error count grew or when
// it had no clip, and is then not counted as finished. A cancelled task is neither failed nor
// counted, but still gets its closing log line.
void EditingRun::endBatchTask(IBatchManager *batch, bool cancelled)
{
    int errors = 0;
    QString errorText;
    {
        std::lock_guard lock(m_lock);
        errors = m_errorCount;
        errorText = m_errorText;
    }
    // With 2 errors before the task and 3 now, the task failed. With 2 and 2 it did not, even if
    // an older error code is still stored.
    const bool engineFailed = errors > m_taskErrorsBefore;
    if (!cancelled && (engineFailed || !m_taskHasClips)) {
        if (batch)
            batch->AddLogLine(GetLocalizedString("spl_task_failed", "Task failed:") + u' ' +
                                  (engineFailed ? errorText
                                                : GetLocalizedString("spl_task_has_nothing_to_write",
                                                                     "the task has no clip to write.")),
                              1);
        return;
    }
    if (!cancelled)
        ++m_batchFinished;
    if (batch)
        batch->AddLogLine(GetLocalizedString("spl_trim_finished", "Trim finished."), 3);
}

// Prepares the same state as startEngine for a run that is started by other means. Without
// m_running set, OnProcessingStop would take that run's stop for a late one and skip its end.
void EditingRun::BeginOtherRun()
{
    SetRunFinished(false);
    m_running = true;
    m_shortOutputs.clear();
}

bool EditingRun::startEngine()
{
    // The state is set before Start, so that a stop handled early finds a running run and an empty
    // list of short outputs.
    SetRunFinished(false);
    m_running = true;
    m_shortOutputs.clear();
    const HRESULT hr = m_engine ? m_engine->Start() : E_POINTER;
    if (SUCCEEDED(hr))
        return true;
    // A failed start undoes the run state, the batch mark included, shows the code and has the
    // graphs restored. Callers need only clean up what they made themselves.
    m_running = false;
    m_batchRun = false;
    SetRunFinished(true);
    platform::ui::MessageBox(m_host.GetWidget(),
                             GetLocalizedString("spl_err_cant_start_trim", "Can't start trim process") +
                                 QStringLiteral(" ( ") + describe(hr) + QStringLiteral(" )."),
                             QStringLiteral("Clipwright"), MB_ICONINFORMATION);
    m_host.RestoreGraphsAfterRun();
    return false;
}

// Creates the window on first use and reuses it afterwards through BeginRun. Returns null when the
// host has no progress window or it could not be created; the callers then go on without one.
CDialogProgress *EditingRun::openProgress(int operation)
{
    CDialogProgress *progress = m_host.GetProgressWindow();
    if (!progress)
        return nullptr;
    if (!progress->IsWindow())
        progress->Create(kProgressTemplate, m_host.GetWidget());
    else
        progress->BeginRun();
    progress->SetEditEngineControl(m_engine.get());
    if (!progress->IsWindow())
        return nullptr;
    // OnRunTimer and OnProcessingStop choose their branch by this value, so it must be set for
    // each run.
    progress->SetOperation(operation);
    return progress;
}

void EditingRun::dropTempJob()
{
    // May be called more than once: the path is cleared below, and an empty path removes nothing.
    // A failed removal is ignored.
    if (!m_tempJobPath.isEmpty())
        QFile::remove(m_tempJobPath);
    m_tempJobPath.clear();
}

std::uint32_t EditingRun::readFlags()
{
    platform::Variant flags;
    if (!m_config || FAILED(m_config->GetValue(&editengine::Param::FlagsSet, &flags)))
        return 0;
    // A signed value is cast bit by bit, so -2147483648 becomes 0x80000000 and the highest flag is
    // not lost. A failed read counts as no flags set.
    return flags.type() == platform::Variant::Type::UInt32 ? flags.toUInt32()
                                                           : static_cast<std::uint32_t>(flags.toInt32());
}

namespace {

// The value may be used only when this returns true. A failed read leaves it as it was, but a
// failed conversion overwrites it. The optional result receives the read's own code in either
// case.
bool readInt(IModuleConfig *config, const GUID &parameter, std::int32_t &value, HRESULT *result = nullptr)
{
    platform::Variant v;
    const HRESULT hr = config ? config->GetValue(&parameter, &v) : E_POINTER;
    if (result)
        *result = hr;
    if (FAILED(hr))
        return false;
    bool ok = false;
    value = v.toInt32(&ok);
    return ok;
}

// The file name (with extension) of a path parameter; false when the read fails.
bool readName(IModuleConfig *config, const GUID &parameter, QString &name)
{
    platform::Variant v;
    if (!config || FAILED(config->GetValue(&parameter, &v)))
        return false;
    const QString path = v.toText();
    // A path "D:/in/clip.ts" gives "clip.ts"; a path without a slash is taken whole.
    name = path.mid(path.lastIndexOf(u'/') + 1);
    return true;
}

void updateNames(IModuleConfig *config, CDialogProgress &progress, bool output)
{
    QString name;
    // The window is given a name only when it differs from the one it has, so a timer tick without
    // a change sets nothing.
    if (readName(config, editengine::Param::Source, name) && name != progress.GetInputFileName())
        progress.SetInputFileName(name);
    if (output && readName(config, editengine::Param::Output, name) && name != progress.GetOutputFileName())
        progress.SetOutputFileName(name);
}

void updateOverall(IModuleConfig *config, CDialogProgress &progress)
{
    std::int32_t percent = 0;
    // Negative values are shown as 0; the upper end is passed on unchanged.
    if (readInt(config, editengine::Param::OverallPercent, percent))
        progress.SetPercent(percent < 0 ? 0 : percent);
}

} // namespace

// Polls the engine once per tick. Batch, indexing and fragment runs copy the engine's parameters
// to the progress window. The other operations just have the host follow the output size, and that
// only while the tracking flag is set and the user has not cancelled.
void EditingRun::OnRunTimer()
{
    CDialogProgress *progress = m_host.GetProgressWindow();
    if (!progress)
        return;
    switch (progress->GetOperation()) {
    case ProgressOperation::Batch:
        UpdateBatchProgress(*progress);
        break;
    case ProgressOperation::IndexFolder:
        UpdateIndexingProgress(*progress);
        break;
    case ProgressOperation::FragmentJob:
        UpdateJobProgress(*progress);
        break;
    default:
        if (readFlags() & editengine::OptionFlag::TrackOutputSize && !progress->IsCancelled())
            m_host.UpdateOutputSize();
        break;
    }
}

void EditingRun::UpdateJobProgress(CDialogProgress &progress)
{
    IModuleConfig *config = m_config.get();
    updateNames(config, progress, true);
    std::int32_t percent = 0;
    HRESULT hr = E_FAIL;
    // Only S_OK counts here: with another success code the last percentage stays, although a value
    // was read.
    if (readInt(config, editengine::Param::OutputPercent, percent, &hr) && hr == S_OK)
        progress.SetOutputPercent(percent);
    updateOverall(config, progress);
}

void EditingRun::UpdateIndexingProgress(CDialogProgress &progress)
{
    IModuleConfig *config = m_config.get();
    // Indexing asks for the source name alone, so the output name in the window is left as it is.
    updateNames(config, progress, false);
    std::int32_t percent = 0;
    if (readInt(config, editengine::Param::InputPercent, percent))
        progress.SetInputPercent(percent);
    updateOverall(config, progress);
}

void EditingRun::UpdateBatchProgress(CDialogProgress &progress)
{
    IModuleConfig *config = m_config.get();
    updateNames(config, progress, true);
    std::int32_t value = 0;
    if (readInt(config, editengine::Param::OutputPercent, value))
        progress.SetOutputPercent(value);
    if (readInt(config, editengine::Param::CurrentTask, value))
        progress.SetCurrentTask(value);
    if (readInt(config, editengine::Param::InputPercent, value))
        progress.SetInputPercent(value);
    if (readInt(config, editengine::Param::OutputPercent, value))
        progress.SetOutputPercent(value);
    if (readInt(config, editengine::Param::InputIndex, value))
        progress.SetCurrentInput(value);
    // A count that cannot be read is set to -1, while the percentages and indexes around it keep
    // their last value.
    progress.SetInputCount(readInt(config, editengine::Param::InputCount, value) ? value : -1);
    if (readInt(config, editengine::Param::OutputIndex, value))
        progress.SetCurrentOutput(value);
    progress.SetOutputCount(readInt(config, editengine::Param::OutputCount, value) ? value : -1);
    updateOverall(config, progress);
}

// Handles one engine stop on the GUI thread. In indexing, fragment and batch runs a stop may end
// just one item; the display then moves on and the timer starts again. When the progress window
// says the run is finished, or the disk is full, the run ends as a whole.
void EditingRun::OnProcessingStop()
{
    QWidget *owner = m_host.GetWidget();
    if (!owner)
        return;
    g_Logger << u"CSheartailAppView::OnProcessingStop\r\n";
    // The timer rests while the stop is handled; the branches that go on with another item start
    // it again.
    m_host.KillRunTimer();
    // A stop after the run ended (the engine stopped after a disk-full end) has nothing to follow.
    if (!m_running) {
        SetRunFinished(true);
        return;
    }
    // Must come before endOfRun, which clears m_batchRun: takeShortOutputs needs that mark to send
    // its lines to the batch log.
    if (!(readFlags() & editengine::OptionFlag::TrackOutputSize))
        takeShortOutputs();
    if (readFlags() & editengine::OptionFlag::TrackOutputSize) {
        // Waits for the final output state in up to ten rounds of 1000 ms each, and gives up early
        // when the state cannot be read. Messages are pumped meanwhile, so the interface stays
        // alive. The config exists here, because readFlags gives 0 without one.
        for (int i = 0; i < 10; ++i) {
            platform::Variant state;
            if (FAILED(m_config->GetValue(&editengine::Param::OutputState, &state)) ||
                state.toInt32() == editengine::OutputState::Final)
                break;
            platform::ui::WaitPumping([] { return false; }, 1000);
        }
        m_host.UpdateOutputSize();
        setFlagBit(m_config.get(), false, editengine::OptionFlag::TrackOutputSize);
    }
    CDialogProgress *progress = m_host.GetProgressWindow();
    // Without a window the operation counts as Trim and the run as over. The branches for the
    // other operations can therefore use progress without a null test.
    const int operation = progress ? progress->GetOperation() : ProgressOperation::Trim;
    // The run timer may already show the engine's next task: this stop ends the one logged started.
    if (progress && operation == ProgressOperation::Batch)
        progress->SetCurrentTask(m_batchTask);
    const bool diskFull = GetErrorCode() == kDiskFull;
    const bool over = !progress || progress->IsRunFinished() || diskFull;
    if (operation == ProgressOperation::IndexFolder && !over) {
        // The stop ended one file, so the display steps on: input 2 becomes 3.
        progress->SetCurrentInput(progress->GetCurrentInput() + 1);
        m_host.StartRunTimer();
    } else if (operation == ProgressOperation::IndexFolder) {
        m_running = false;
        progress->SetStopped(1);
        m_host.LeaveTray();
        m_host.KillRunTimer();
        if (!progress->IsCancelled()) {
            progress->Finish(0);
            CDlgOK box(owner);
            box.m_bCenterText = true;
            box.m_strMessage =
                GetLocalizedString("spl_indexing_process_has_been_finished", "Indexing process has been finished");
            box.DoModal();
        }
        // This branch does not go through endOfRun, so the job file has to be removed here.
        dropTempJob();
    } else if (operation == ProgressOperation::RemuxSource) {
        // This operation also ends without endOfRun: an engine error is reported, but no closing
        // box is shown.
        m_running = false;
        m_host.LeaveTray();
        ReportEngineError(owner);
        m_host.KillRunTimer();
        progress->SetStopped(1);
    } else if (operation == ProgressOperation::FragmentJob && !over) {
        progress->SetCurrentOutput(progress->GetCurrentOutput() + 1);
        m_host.StartRunTimer();
    } else if (operation == ProgressOperation::Batch && !over) {
        IBatchManager *batch = m_host.GetBatchManager();
        // The finished task must be closed before logStartedTask replaces the error baseline and
        // the clip mark with those of the next one.
        endBatchTask(batch, false);
        platform::Variant task;
        // The engine's own task index is preferred. If it cannot be read, the next one is taken:
        // the window was set to m_batchTask above, so 2 gives 3.
        const int current =
            m_engine && m_config && SUCCEEDED(m_config->GetValue(&editengine::Param::CurrentTask, &task))
                ? task.toInt32()
                : progress->GetCurrentTask() + 1;
        progress->SetCurrentTask(current);
        progress->SetInputCount(readCount(editengine::Param::InputCount));
        progress->SetOutputCount(readCount(editengine::Param::OutputCount));
        if (batch)
            logStartedTask(*batch, current);
        m_host.StartRunTimer();
    } else {
        // The last task has no successor to log, so it is closed here, as cancelled if the user
        // stopped the run.
        if (m_batchRun && operation == ProgressOperation::Batch)
            endBatchTask(m_host.GetBatchManager(), progress && progress->IsCancelled());
        else if (m_batchRun && operation != ProgressOperation::FragmentJob)
            if (IBatchManager *batch = m_host.GetBatchManager())
                batch->AddLogLine(GetLocalizedString("spl_trim_finished", "Trim finished."), 3);
        // A disk-full end leaves tasks unrun: the engine stops them.
        if (diskFull && progress && !progress->IsRunFinished() && m_engine)
            m_engine->Stop();
        endOfRun(progress, operation);
    }
    SetRunFinished(true);
}

namespace {

// Raises a shown window and gives it the keyboard.
void bringToFront(QWidget *window)
{
    if (!window || !window->isVisible())
        return;
    window->raise();
    window->activateWindow();
}

} // namespace

// Ends the whole run in a fixed order: state and progress window first, then the log and the job
// file, the boxes, the output folder, the graphs and last the engine's error. It works without a
// progress window, in which case the run counts as not cancelled and its time as 0.
void EditingRun::endOfRun(CDialogProgress *progress, int operation)
{
    // A batch run started from the batch manager ends over it: its boxes stand over it and it has
    // the keyboard before and after them, so the main window does not come in front of it.
    QWidget *owner = operation == ProgressOperation::Batch ? m_host.GetBatchRunOwner() : m_host.GetWidget();
    // Set just for a batch whose boxes stand over another window than the main one. The boxes run
    // message loops in which that window may be destroyed; the QPointer then turns null.
    const QPointer<QWidget> front(owner != m_host.GetWidget() ? owner : nullptr);
    m_running = false;
    const bool cancelled = progress && progress->IsCancelled();
    if (progress) {
        progress->SetStopped(1);
        if (operation == ProgressOperation::FragmentJob && progress->IsWindow())
            progress->ShowWindow(false);
    }
    m_host.LeaveTray();
    m_host.KillRunTimer();
    if (progress && !cancelled)
        progress->Finish(0);

    // Stays empty for a plain trim and for a fragment job that was cancelled or had an error, and
    // an empty text shows no closing box. A batch gets a text either way, with its count of
    // finished tasks.
    QString result;
    if (operation == ProgressOperation::FragmentJob && !cancelled && GetErrorCode() == 0)
        result = GetLocalizedString("spl_trimming_process_has_been_finished", "Trimming process has been finished.");
    else if (operation == ProgressOperation::Batch && cancelled)
        // The tasks before the one the Cancel stopped are done; their outputs stay.
        result = GetLocalizedString("spl_batch_process_has_been_cancelled", "Batch processing has been cancelled.");
    else if (operation == ProgressOperation::Batch)
        result = GetLocalizedString("spl_batch_process_has_been_finished", "Batch processing has been finished.");
    // A failed task (an error, or nothing to write) is not counted as finished.
    if (operation == ProgressOperation::Batch)
        result += u' ' + GetLocalizedString("spl_batch_tasks_finished", "Tasks finished:") +
                  QStringLiteral(" %1 / %2").arg(m_batchFinished).arg(m_batchTaskCount);
    if (operation == ProgressOperation::Batch) {
        if (IBatchManager *batch = m_host.GetBatchManager()) {
            if (cancelled) {
                batch->AddLogLine(GetLocalizedString("spl_canceled_by_user", "Canceled by user."), 4);
                batch->AddLogLine(GetLocalizedString("spl_trim_finished", "Trim finished."), 3);
            }
            batch->AddLogLine(GetLocalizedString("spl_trim_process_finished", "Trim process finished."), 3);
            batch->SetProcessingState(false);
        }
    }
    // With the batch mark cleared here, an engine error reported further down comes as a message
    // box and not as a log line.
    if (operation == ProgressOperation::Batch || operation == ProgressOperation::FragmentJob) {
        dropTempJob();
        m_batchRun = false;
    }
    // A batch has already logged these lines through takeShortOutputs, so it gets no box for them.
    if (!cancelled && operation != ProgressOperation::Batch && !m_shortOutputs.isEmpty())
        platform::ui::MessageBox(owner, shortOutputsPrefix() + u'\n' + m_shortOutputs.join(u'\n'),
                                 QStringLiteral("Clipwright"), MB_ICONWARNING);
    if (!result.isEmpty()) {
        // 125900 ms gives 125 seconds, shown as 02:05. Minutes are not turned into hours, so 3700
        // seconds appear as 61:40.
        const std::uint32_t seconds = progress ? progress->GetElapsedTime() / 1000 : 0;
        // The progress window's end gave the view the keyboard: the box gives it back to the manager.
        bringToFront(front);
        CDlgOK box(owner);
        box.m_bCenterText = true;
        box.m_strMessage = result + u'\n' + GetLocalizedString("spl_total_proc_time", "Total processing time") +
                           QStringLiteral(": %1:%2")
                               .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                               .arg(seconds % 60, 2, 10, QLatin1Char('0'));
        if (operation == ProgressOperation::FragmentJob)
            box.m_strTitle =
                GetLocalizedString("spl_trimming_process_has_been_finished", "Trimming process has been finished");
        box.DoModal();
    }
    // A batch opens nothing here, even after success; a fragment job shows its list of files and a
    // trim its single file.
    if (m_host.BrowseOutputOnComplete() && !cancelled && GetErrorCode() == 0) {
        if (operation == ProgressOperation::FragmentJob)
            m_host.ShowFilesInExplorer(m_outputFiles);
        else if (operation == ProgressOperation::Trim)
            m_host.ShowFileInExplorer(m_outputFileName);
    }
    m_host.RestoreGraphsAfterRun();
    if (!(readFlags() & editengine::OptionFlag::TrackOutputSize) && !cancelled) {
        // Taken before the report, whose box runs a message loop. After an error OnFinishOperation
        // is skipped, so the closing countdown does not follow a failed run.
        const bool failed = GetErrorCode() != 0;
        ReportEngineError(owner);
        if (!failed)
            OnFinishOperation(owner, false);
    }
    // Once each closed box has given the keyboard back (which it does after it is gone).
    if (front)
        QTimer::singleShot(0, front.data(), [front] { bringToFront(front); });
}

// Adds the engine's lines about short outputs to those of earlier stops; the list is emptied when
// the next run starts. In a run with the batch mark each line is also logged at once.
void EditingRun::takeShortOutputs()
{
    platform::Variant value;
    if (!m_config || FAILED(m_config->GetValue(&editengine::Param::ShortOutputs, &value)))
        return;
    // Empty parts are dropped, so an empty text adds no line and "a\n\nb" adds two.
    const QStringList lines = value.toText().split(u'\n', Qt::SkipEmptyParts);
    m_shortOutputs += lines;
    IBatchManager *batch = m_batchRun ? m_host.GetBatchManager() : nullptr;
    for (const QString &line : lines)
        if (batch)
            batch->AddLogLine(shortOutputsPrefix() + u' ' + line, 0);
}

// Moves the report to the GUI thread, where its message boxes belong, and waits for it. The
// outcome of the call is not passed on.
void EditingRun::ReportEngineError(QWidget *owner)
{
    LRESULT ignored = 0;
    platform::ui::MessageLoop::CallOnGuiThread(
        [this, owner] {
            OnEngineErrorMessage(owner);
            return LRESULT{0};
        },
        platform::ui::MessageLoop::kSendTimeoutMs, &ignored);
}

void EditingRun::OnEngineErrorMessage(QWidget *owner)
{
    const HRESULT code = GetErrorCode();
    if (code == 0)
        return;
    // The disk-full box appears in a batch run too, with the engine's text then logged as well.
    // Outside a batch it replaces the general box at the end.
    if (code == kDiskFull)
        platform::ui::MessageBox(
            owner, GetLocalizedString("spl_err_no_disk_space", "There is not enough space on the disk!"),
            GetLocalizedString("spl_err_video_edit_engine", "Korvane Video Editing Engine error"), MB_ICONERROR);
    // Stays true until ClearEngineError resets it, which happens when the engine reports its next
    // start.
    m_errorReported = true;
    const QString engineText = GetErrorText();
    if (m_batchRun) {
        if (IBatchManager *batch = m_host.GetBatchManager())
            batch->AddLogLine(QStringLiteral("Korvane Video Editing Engine ") +
                                  GetLocalizedString("spl_err__error", "error") + QStringLiteral(": ") + engineText,
                              1);
        return;
    }
    if (code != kDiskFull)
        platform::ui::MessageBox(owner, engineText, engineErrorCaption(), MB_ICONERROR);
}

// Offers to close the application after a successful run, if the host has that option on and
// noClose does not forbid it. The countdown box decides: 0 keeps the application open, another
// result posts the close request.
void EditingRun::OnFinishOperation(QWidget *owner, bool noClose)
{
    g_Logger << u"CSheartailAppView::OnFinishOperation 1\r\n";
    if (!m_host.CloseAppAfterTrim() || noClose)
        return;
    g_Logger << u"CSheartailAppView::OnFinishOperation 2\r\n";
    CDialogCloseAfter countdown(owner);
    countdown.SetMessage(GetLocalizedString("spl_operation_completed", "Operation was completed successfully"));
    if (countdown.DoModal() != 0)
        m_host.PostCloseApplication();
}

} // namespace editing
