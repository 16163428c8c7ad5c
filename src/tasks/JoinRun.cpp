#include "tasks/JoinRun.h"

#include "core/CLogger.h"
#include "core/ComponentLoader.h"
#include "core/ComponentLogPath.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "timeline/CTimelinesXml.h"

#include "platform/base/HResult.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Shell.h"

#include <QFile>

namespace tasks {

namespace {

constexpr int kJoinProgressTemplate = 169;
constexpr int kJoinOperation = 6;
constexpr int kJoinTimerMs = 100;
constexpr int kJoinFinishFlags = 3; // no close-after countdown
constexpr std::uint32_t kJoinWaitSliceMs = 20;

using platform::Variant;

void setJoinFlagBit(IModuleConfig *config, bool on, std::uint32_t bit)
{
    const Variant value(bit);
    (void)config->SetValue(on ? &editengine::Param::FlagsSet : &editengine::Param::FlagsClear, &value);
}

} // namespace

// The engine's callback object. It lives as long as the engine may hold it; the run detaches it
// before it goes, after which no call arrives.
class JoinRun::Callback final : public platform::RefCounted<IEditEngineControlCB>
{
public:
    explicit Callback(JoinRun &run) : m_run(run) {}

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
        m_run.m_host.ClearEngineError();
        return S_OK;
    }
    HRESULT OnStopped() override
    {
        g_Logger.Write(u"CJointDialog::OnStopProcessing begin \r\n");
        if (!m_run.m_cancelled)
            m_run.m_endedOnItsOwn = true;
        m_run.m_stopped = true;
        return S_OK;
    }
    HRESULT OnNotify() override { return S_OK; }
    HRESULT OnError(std::int32_t code, const char16_t *text) override
    {
        g_Logger.Write(u"XCEditEngineControlCallB::OnError - IN\n");
        m_run.m_host.StoreEngineError(code, text ? QString::fromUtf16(text) : QString());
        g_Logger.Write(u"XCEditEngineControlCallB::OnError - OUT\n");
        return S_OK;
    }

private:
    JoinRun &m_run;
};

JoinRun::JoinRun(IJoinManagerHost &host, QWidget *owner, EngineFactory factory)
    : m_host(host), m_owner(owner), m_factory(std::move(factory))
{
    m_timer.setInterval(kJoinTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &JoinRun::OnTimer);
}

JoinRun::~JoinRun()
{
    if (IsRunning())
        (void)StopRun();
    releaseEngine();
}

HRESULT JoinRun::createEngine(const JoinRunOptions &options)
{
    releaseEngine();
    if (const HRESULT hr = CreateEditEngine(m_factory, m_engine, m_config); FAILED(hr))
        return hr;
    const Variant language(m_host.GetLanguageFilePath());
    (void)m_config->SetValue(&editengine::Param::LanguageFile, &language);
    setJoinFlagBit(m_config.get(), options.paddingOnMpegTs, 0x8000);
    setJoinFlagBit(m_config.get(), options.hintRtp == 0, 0x100000);
    setJoinFlagBit(m_config.get(), options.hintRtp == 1, 0x80000);
    setJoinFlagBit(m_config.get(), options.keepMpegTsInfo, 0x200000);
    setJoinFlagBit(m_config.get(), options.keepMpegClosedCaptions, 0x2000);
    (void)SetComponentLogPath(m_config.get(), g_Logger.m_logging != 0);
    m_callback = platform::ComPtr<Callback>::attach(new Callback(*this));
    (void)m_engine->SetCallback(m_callback.get());
    const Variant profile(g_ComponentProfile);
    (void)m_config->SetValue(&editengine::Param::ComponentProfile, &profile);
    const Variant key(GetComponentsKey(g_ApplicationId, false));
    (void)m_config->SetValue(&editengine::Param::ComponentsKey, &key);
    return S_OK;
}

void JoinRun::releaseEngine()
{
    g_Logger.Write(u"CJointDialog::ResetEditEngineObject begin \r\n");
    m_timer.stop();
    if (m_engine)
        (void)m_engine->SetCallback(nullptr);
    m_config = nullptr;
    m_engine = nullptr;
    m_callback = nullptr;
    if (m_progress) {
        m_progress->ReleaseEditEngineControl();
        m_progress->DestroyWindow();
        m_progress.reset();
    }
    m_stopped = false;
    m_cancelled = false;
    m_endedOnItsOwn = false;
    m_inputShown.clear();
    g_Logger.Write(u"CJointDialog::ResetEditEngineObject end \r\n");
}

bool JoinRun::Start(const KVN_TimeLine &timeline, const JoinRunOptions &options)
{
    if (IsRunning() || timeline.groups.empty())
        return false;
    const HRESULT created = createEngine(options);
    if (FAILED(created)) {
        releaseEngine();
        showStartFailure(created);
        return false;
    }
    KVN_TimeLines root;
    root.version = 2;
    root.SetCount(1);
    root.timelines[0].Assign(timeline);
    CXmlTextBuffer buffer;
    CTimelinesXml writer;
    HRESULT hr = writer.Save(QString(), root, &buffer, false);
    if (SUCCEEDED(hr)) {
        const Variant job(buffer.GetText());
        hr = m_config->SetValue(&editengine::Param::JobText, &job);
    }
    if (FAILED(hr)) {
        releaseEngine();
        showStartFailure(hr);
        return false;
    }
    m_resultPath = timeline.groups[0].output;
    m_outputs.clear();
    for (const KVN_TimeLineGroup &group : timeline.groups) {
        if (!group.output.isEmpty())
            m_outputs << group.output;
    }
    (void)m_config->CommitChanges(nullptr);

    // The progress window holds the engine for its Cancel before the engine runs: a stop that comes
    // at once finds it.
    m_progress = std::make_unique<CDialogProgress>();
    m_cancelled = false;
    m_progress->SetEditEngineControl(
        platform::ComPtr<IEditEngineControl>::attach(new EngineCancelWatch(m_engine.get(), m_cancelled)).get());
    m_progress->Create(kJoinProgressTemplate, m_owner);
    m_progress->SetOperation(kJoinOperation);
    m_progress->BeginRun();

    hr = m_engine->Start();
    if (FAILED(hr)) {
        releaseEngine();
        showStartFailure(hr);
        return false;
    }
    m_timer.start();
    m_progress->ShowWindow(true);
    return true;
}

void JoinRun::showStartFailure(HRESULT hr)
{
    QString known = platform::hresultText(hr);
    if (known.startsWith(QStringLiteral("Unknown error 0x")))
        known = GetLocalizedString("spl_err_unknown_error", "Unknown Error.");
    const QString text =
        known + QStringLiteral(" HRESULT: 0x%1").arg(static_cast<std::uint32_t>(hr), 2, 16, QLatin1Char('0'));
    platform::ui::MessageBox(
        m_owner, GetLocalizedString("spl_err_error", "Error") + QStringLiteral(" ( ") + text + QStringLiteral(" )."),
        GetLocalizedString("spl_join_manager", "Join manager"), MB_ICONINFORMATION);
}

void JoinRun::OnTimer()
{
    if (!m_engine || !m_config || !m_progress)
        return;
    Variant value;
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::Source, &value))) {
        const QString name = GetFileNamePart(value.toText(), false);
        if (name != m_inputShown) {
            m_inputShown = name;
            m_progress->SetInputFileName(name);
        }
    }
    m_progress->SetInputCount(SUCCEEDED(m_config->GetValue(&editengine::Param::InputCount, &value)) ? value.toInt32()
                                                                                                    : -1);
    m_progress->SetCurrentInput(SUCCEEDED(m_config->GetValue(&editengine::Param::InputIndex, &value)) ? value.toInt32()
                                                                                                      : 0);
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::InputPercent, &value)))
        m_progress->SetInputPercent(value.toInt32());
    std::int32_t percent = -1;
    const HRESULT hr = m_engine->GetProgress(&percent);
    if (SUCCEEDED(hr) || hr == E_NOINTERFACE) {
        if (percent != -1)
            m_progress->SetPercent(percent);
    } else {
        m_progress->SetPercent(0);
    }
    if (m_stopped)
        endRun();
}

void JoinRun::endRun()
{
    g_Logger.Write(u"CJointDialog::OnTimer m_bJointStopped == TRUE\r\n");
    m_timer.stop();
    const std::uint32_t elapsed = m_progress ? m_progress->GetElapsedTime() : 0;
    // A Cancel pressed after the engine had ended the job comes too late to cancel anything.
    const bool cancelled = !m_endedOnItsOwn && (m_cancelled || (m_progress && m_progress->IsCancelled()));
    if (m_progress)
        m_progress->ShowWindow(false);
    m_host.ReportEngineError(m_owner);
    const bool failed = m_host.GetLastEngineError() != 0;
    releaseEngine();
    if (!cancelled) {
        if (!failed)
            showFinishMessage(elapsed);
        m_host.OnFinishOperation(m_owner, kJoinFinishFlags);
    }
    m_resultPath.clear();
    emit finished();
}

void JoinRun::removeOutputs()
{
    for (const QString &path : std::as_const(m_outputs))
        QFile::remove(path);
    m_outputs.clear();
}

bool JoinRun::StopRun(std::chrono::milliseconds bound)
{
    if (!m_engine)
        return true;
    m_cancelled = true;
    if (FAILED(m_engine->Stop()))
        m_cancelled = false;
    // The timer may end the run while this waits; either way the engine is released here.
    const bool stopped = platform::ui::WaitPumping([this] { return m_stopped.load() || !m_engine; },
                                                   static_cast<std::uint32_t>(bound.count()));
    if (m_engine) {
        m_timer.stop();
        m_host.ReportEngineError(m_owner);
        releaseEngine();
        m_resultPath.clear();
        emit finished();
    }
    removeOutputs();
    return stopped;
}

void JoinRun::showFinishMessage(std::uint32_t elapsedMs)
{
    if (m_resultPath.isEmpty())
        return;
    const std::uint32_t seconds = elapsedMs / 1000;
    CDlgYesNo box(m_owner);
    box.m_strMessage =
        GetLocalizedString("spl_joining_process_has_been_finished", "Joining process has been finished.") + u'\n' +
        GetLocalizedString("spl_total_proc_time", "Total processing time") +
        QStringLiteral(": %1:%2")
            .arg(seconds / 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0')) +
        QStringLiteral("\n\n") +
        GetLocalizedString("spl_wr_browse_output_question", "Would you like to browse the output file?");
    const QString result = m_resultPath;
    m_resultPath.clear();
    if (box.DoModal() == IDYES)
        platform::ui::ShowInFileManager({result});
}

} // namespace tasks
