/*
 * Carries one editing-engine run from callback hookup to teardown, leaving the job-specific steps
 * to a subclass. The engine and its settings interface must exist before attachCallback,
 * openProgress or startEngine is called, as these use them unchecked. Engine events come in
 * through Callback and go on to the subclass's hooks. dropEngine brings the object back to its
 * idle state, where IsRunning is false.
 */
#include "tasks/EngineRun.h"

#include "core/ComponentLoader.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"

#include "platform/base/Unknown.h"
#include "platform/ui/MessageBox.h"

namespace tasks {

namespace {

constexpr int kTimerMs = 100;

using platform::Variant;

} // namespace

// The engine's callback object. It lives as long as the engine may hold it; the run detaches it
// before it goes, after which no call arrives.
class EngineRun::Callback final : public platform::RefCounted<IEditEngineControlCB>
{
public:
    explicit Callback(EngineRun &run) : m_run(run) {}

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object,
                                             {{IID_IEditEngineControlCB, static_cast<IEditEngineControlCB *>(this)}});
    }
    HRESULT OnStarted() override
    {
        // An error left by an earlier run must not be taken for one of this run.
        m_run.m_runHost.ClearEngineError();
        return S_OK;
    }
    HRESULT OnStopped() override
    {
        m_run.onEngineStopped();
        return S_OK;
    }
    HRESULT OnNotify() override { return S_OK; }
    HRESULT OnError(std::int32_t code, const char16_t *text) override
    {
        // A null text becomes an empty QString, so the hook needs no null check.
        m_run.onEngineError(code, text ? QString::fromUtf16(text) : QString());
        return S_OK;
    }

private:
    EngineRun &m_run;
};

EngineRun::EngineRun(IEngineRunHost &host, QWidget *owner, EngineFactory factory)
    : m_owner(owner), m_runHost(host), m_factory(std::move(factory))
{
    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &EngineRun::OnTimer);
}

// Defined here because the header only forward-declares CDialogProgress, and unique_ptr needs the
// complete type to delete it.
EngineRun::~EngineRun() = default;

void EngineRun::attachCallback()
{
    m_callback = platform::ComPtr<Callback>::attach(new Callback(*this));
    (void)m_engine->SetCallback(m_callback.get());
    const Variant profile(g_ComponentProfile);
    (void)m_config->SetValue(&editengine::Param::ComponentProfile, &profile);
    const Variant key(GetComponentsKey(g_ApplicationId, false));
    (void)m_config->SetValue(&editengine::Param::ComponentsKey, &key);
}

void EngineRun::dropEngine(bool stopIfRunning)
{
    m_timer.stop();
    // The callback is detached before Stop, so a stop made by this teardown does not come back as
    // onEngineStopped. Without an engine the rest still runs, which makes a repeated call
    // harmless.
    if (m_engine) {
        (void)m_engine->SetCallback(nullptr);
        if (stopIfRunning && !m_stopped)
            (void)m_engine->Stop();
    }
    m_config = nullptr;
    m_engine = nullptr;
    m_callback = nullptr;
    if (m_progress) {
        // The window gives up its engine reference before it is destroyed.
        m_progress->ReleaseEditEngineControl();
        m_progress->DestroyWindow();
        m_progress.reset();
    }
    // The flags are cleared last because the check before Stop still reads m_stopped.
    m_stopped = false;
    m_cancelled = false;
    m_endedOnItsOwn = false;
}

CDialogProgress &EngineRun::openProgress()
{
    m_progress = std::make_unique<CDialogProgress>();
    m_cancelled = false;
    m_progress->SetEditEngineControl(
        platform::ComPtr<IEditEngineControl>::attach(new EngineCancelWatch(m_engine.get(), m_cancelled)).get());
    return *m_progress;
}

bool EngineRun::startEngine()
{
    const HRESULT hr = m_engine->Start();
    if (FAILED(hr)) {
        failStart(hr);
        return false;
    }
    return true;
}

bool EngineRun::wasCancelled() const
{
    // The engine's own end outweighs both signs of a Cancel: the flag set by EngineCancelWatch and
    // the window's own mark.
    return !m_endedOnItsOwn && (m_cancelled || (m_progress && m_progress->IsCancelled()));
}

void EngineRun::showStartFailureBox(const QString &reason, HRESULT hr, const QString &title)
{
    // The cast makes the code unsigned, so E_FAIL reads 0x80004005. The width of 2 is a minimum
    // and cuts nothing off.
    const QString text =
        reason + QStringLiteral(" HRESULT: 0x%1").arg(static_cast<std::uint32_t>(hr), 2, 16, QLatin1Char('0'));
    platform::ui::MessageBox(
        m_owner, GetLocalizedString("spl_err_error", "Error") + QStringLiteral(" ( ") + text + QStringLiteral(" )."),
        title, MB_ICONINFORMATION);
}

bool EngineRun::askAfterFinish(const QString &done, std::uint32_t elapsedMs, const QString &question)
{
    // Whole seconds, rounded down: 125900 ms gives 125, shown as 02:05. Minutes do not roll over
    // into hours, so 6000000 ms shows as 100:00.
    const std::uint32_t seconds = elapsedMs / 1000;
    CDlgYesNo box(m_owner);
    box.m_strMessage = done + u'\n' + GetLocalizedString("spl_total_proc_time", "Total processing time") +
                       QStringLiteral(": %1:%2")
                           .arg(seconds / 60, 2, 10, QLatin1Char('0'))
                           .arg(seconds % 60, 2, 10, QLatin1Char('0')) +
                       QStringLiteral("\n\n") + question;
    return box.DoModal() == IDYES;
}

} // namespace tasks
