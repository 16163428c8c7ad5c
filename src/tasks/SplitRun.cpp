#include "tasks/SplitRun.h"

#include "core/CLogger.h"
#include "core/ComponentLoader.h"
#include "core/ComponentLogPath.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "timeline/CTimelinesXml.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"

#include <QFile>

namespace tasks {

namespace {

constexpr int kProgressTemplate = 169;
constexpr int kSplitOperation = 13;
constexpr int kTimerMs = 100;
constexpr int kFinishFlags = 3; // the view keeps the program open after the run

using platform::Variant;

QString fileNameOnly(const QString &path)
{
    return GetFileNamePart(path, false);
}

} // namespace

// The engine's callback object. It lives as long as the engine may hold it; the run detaches it
// before it goes, after which no call arrives.
class SplitRun::Callback final : public platform::RefCounted<IEditEngineControlCB>
{
public:
    explicit Callback(SplitRun &run) : m_run(run) {}

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == platform::IID_IUnknown || iid == IID_IEditEngineControlCB) {
            *object = static_cast<IEditEngineControlCB *>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT OnStarted() override
    {
        m_run.onStarted();
        return S_OK;
    }
    HRESULT OnStopped() override
    {
        m_run.onStopped();
        return S_OK;
    }
    HRESULT OnNotify() override { return S_OK; }
    HRESULT OnError(std::int32_t code, const char16_t *text) override
    {
        m_run.onError(code, text ? QString::fromUtf16(text) : QString());
        return S_OK;
    }

private:
    SplitRun &m_run;
};

SplitRun::SplitRun(ISplitRunHost &host, QWidget *owner, EngineFactory factory)
    : m_host(host), m_owner(owner), m_factory(std::move(factory))
{
    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &SplitRun::OnTimer);
}

SplitRun::~SplitRun()
{
    ReleaseEngine();
}

QStringList SplitRun::GetResults() const
{
    std::lock_guard lock(m_resultsLock);
    return m_results;
}

HRESULT SplitRun::CreateEngine()
{
    ReleaseEngine();
    if (const HRESULT hr = CreateEditEngine(m_factory, m_engine, m_config); FAILED(hr))
        return hr;
    m_callback = platform::ComPtr<Callback>::attach(new Callback(*this));
    (void)m_engine->SetCallback(m_callback.get());
    const Variant profile(g_ComponentProfile);
    (void)m_config->SetValue(&editengine::Param::ComponentProfile, &profile);
    const Variant key(GetComponentsKey(g_ApplicationId, false));
    (void)m_config->SetValue(&editengine::Param::ComponentsKey, &key);
    (void)SetComponentLogPath(m_config.get(), g_Logger.m_logging != 0);
    return S_OK;
}

void SplitRun::ReleaseEngine()
{
    m_timer.stop();
    if (m_engine) {
        (void)m_engine->SetCallback(nullptr);
        // An engine dropped while it runs would go on writing parts nobody follows.
        if (m_engineStarted && !m_stopped)
            (void)m_engine->Stop();
    }
    m_engineStarted = false;
    m_config = nullptr;
    m_engine = nullptr;
    m_callback = nullptr;
    if (m_progress) {
        m_progress->ReleaseEditEngineControl();
        m_progress->DestroyWindow();
        m_progress.reset();
    }
    m_stopped = false;
    m_stoppedTasks = 0;
    m_cancelled = false;
    m_endedOnItsOwn = false;
    if (!m_jobFile.isEmpty()) {
        QFile::remove(m_jobFile);
        m_jobFile.clear();
    }
}

bool SplitRun::Start(const KVN_TimeLines &job, const QString &outputFolder)
{
    {
        std::lock_guard lock(m_resultsLock);
        m_results.clear();
    }
    const HRESULT created = CreateEngine();
    if (FAILED(created)) {
        showStartFailure(created);
        return false;
    }
    m_outputFolder = outputFolder;
    m_inputCount = static_cast<int>(job.timelines.size());
    m_jobFile = m_host.GetTempJobFileName();
    CTimelinesXml writer;
    if (m_jobFile.isEmpty() || FAILED(writer.Save(m_jobFile, job, nullptr, true))) {
        const QString failed = m_jobFile;
        ReleaseEngine();
        platform::ui::MessageBox(
            m_owner,
            GetLocalizedString("spl_cantcreatefile", "Korvane Clipwright cannot create file:") + u'\n' + failed +
                u'\n' + GetLocalizedString("spl_diskfull", "May be the disk is full, write-protected, or damaged."),
            QString::fromUtf16(kProductName), MB_ICONINFORMATION);
        return false;
    }
    const Variant jobFile(m_jobFile);
    (void)m_config->SetValue(&editengine::Param::JobFile, &jobFile);
    (void)m_config->CommitChanges(nullptr);
    m_host.TemporaryDestroyGraphs();

    // The progress window is in place, holding the engine for its Cancel, before the engine runs:
    // a stop that comes at once finds it.
    m_progress = std::make_unique<CDialogProgress>();
    m_cancelled = false;
    m_progress->SetEditEngineControl(
        platform::ComPtr<IEditEngineControl>::attach(new EngineCancelWatch(m_engine.get(), m_cancelled)).get());
    m_progress->SetInputCount(m_inputCount);
    m_progress->Create(kProgressTemplate, m_owner);
    m_progress->SetOperation(kSplitOperation);
    m_progress->ShowWindow(true);

    const HRESULT hr = m_engine->Start();
    if (FAILED(hr)) {
        ReleaseEngine();
        showStartFailure(hr);
        return false;
    }
    m_engineStarted = true;
    Variant outputs;
    m_progress->SetOutputCount(
        SUCCEEDED(m_config->GetValue(&editengine::Param::OutputCount, &outputs)) ? outputs.toInt32() : -1);
    m_timer.start();
    return true;
}

void SplitRun::Abandon()
{
    if (!m_engine)
        return;
    m_cancelled = true;
    ReleaseEngine();
    m_host.RestorePreviewGraphs();
}

void SplitRun::showStartFailure(HRESULT hr)
{
    const QString text = GetLocalizedString("spl_err_unknown_error", "Unknown Error.") +
                         QStringLiteral(" HRESULT: 0x%1").arg(static_cast<std::uint32_t>(hr), 2, 16, QLatin1Char('0'));
    platform::ui::MessageBox(
        m_owner, GetLocalizedString("spl_err_error", "Error") + QStringLiteral(" ( ") + text + QStringLiteral(" )."),
        GetLocalizedString("spl_split_tsp_title", "Split into fragments"), MB_ICONINFORMATION);
    m_host.RestorePreviewGraphs();
}

void SplitRun::onStarted()
{
    m_host.ClearEngineError();
}

void SplitRun::onError(std::int32_t code, const QString &text)
{
    g_Logger.Write(u"XCEditEngineControlCallB::OnError - IN\r\n");
    m_host.StoreEngineError(code, text);
}

void SplitRun::onStopped()
{
    // One stop per listed file, and one more after a Cancel. Until the last, the timer moves the
    // progress window on; the callback itself never touches it.
    const bool cancelled = m_cancelled;
    if (!cancelled && ++m_stoppedTasks < m_inputCount)
        return;
    if (!cancelled) {
        readResults();
        m_endedOnItsOwn = true;
    }
    m_stopped = true;
}

void SplitRun::readResults()
{
    Variant count;
    QStringList results;
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::SplitResults, &count)) && count.toInt32() > 0) {
        std::vector<QString> paths(static_cast<std::size_t>(count.toInt32()));
        EditEngineSplitResults record{count.toInt32(), paths.data()};
        Variant block(platform::ByteRef{sizeof record, &record});
        if (SUCCEEDED(m_config->GetValue(&editengine::Param::SplitResults, &block)))
            results = QStringList(paths.begin(), paths.end());
    }
    std::lock_guard lock(m_resultsLock);
    m_results = results;
}

void SplitRun::OnTimer()
{
    if (!m_engine || !m_progress)
        return;
    std::int32_t percent = -1;
    const HRESULT hr = m_engine->GetProgress(&percent);
    if ((SUCCEEDED(hr) || hr == E_NOINTERFACE) && percent != -1)
        m_progress->SetPercent(percent);
    else if (FAILED(hr))
        m_progress->SetPercent(0);
    Variant value;
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::Output, &value)))
        m_progress->SetOutputFileName(fileNameOnly(value.toText()));
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::Source, &value)))
        m_progress->SetInputFileName(fileNameOnly(value.toText()));
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::InputPercent, &value)))
        m_progress->SetInputPercent(value.toInt32());
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::OutputPercent, &value)))
        m_progress->SetOutputPercent(value.toInt32());
    m_progress->SetCurrentOutput(
        SUCCEEDED(m_config->GetValue(&editengine::Param::OutputIndex, &value)) ? value.toInt32() : 0);
    m_progress->SetOutputCount(SUCCEEDED(m_config->GetValue(&editengine::Param::OutputCount, &value)) ? value.toInt32()
                                                                                                      : -1);
    const int input = std::min(m_stoppedTasks.load(), m_inputCount - 1);
    if (input > m_progress->GetCurrentInput())
        m_progress->SetCurrentInput(input);
    // An error or a full disk ends the engine's whole job with one stop: an engine that no longer
    // runs has ended the run, whatever stops have come (its results are set before its last stop).
    if (!m_stopped && SUCCEEDED(hr) && percent == -1) {
        if (!m_cancelled) {
            readResults();
            m_endedOnItsOwn = true;
        }
        m_stopped = true;
    }
    if (m_stopped)
        endRun();
}

void SplitRun::endRun()
{
    m_host.RestoreFromTray();
    m_elapsedMs = m_progress->GetElapsedTime();
    // A Cancel pressed after the engine had ended the job comes too late to cancel anything.
    const bool cancelled = !m_endedOnItsOwn && (m_cancelled || m_progress->IsCancelled());
    const bool wanted = !cancelled && m_host.GetLastEngineError() == 0;
    if (!cancelled) {
        m_progress->Finish(1);
        m_host.ReportEngineError(m_owner);
    }
    ReleaseEngine();
    m_host.RestorePreviewGraphs();
    if (wanted)
        showFinishMessage();
    if (!cancelled)
        m_host.OnFinishOperation(m_owner, kFinishFlags);
    emit finished();
}

void SplitRun::showFinishMessage()
{
    const QStringList results = GetResults();
    if (results.isEmpty())
        return;
    const std::uint32_t seconds = m_elapsedMs / 1000;
    CDlgYesNo box(m_owner);
    box.m_strMessage =
        GetLocalizedString("spl_slicing_process_has_been_finished", "Slicing process has been finished.") + u'\n' +
        GetLocalizedString("spl_total_proc_time", "Total processing time") +
        QStringLiteral(": %1:%2")
            .arg(seconds / 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0')) +
        QStringLiteral("\n\n") +
        GetLocalizedString("spl_split_tsp_browse_output_question", "Would you like to browse the output file(s)?");
    if (box.DoModal() == IDYES)
        platform::ui::ShowInFileManager(results);
}

} // namespace tasks
