/*
 * Runs one join in the edit engine behind a progress window. Start creates and configures the
 * engine, hands it the timeline as text and starts a timer. Each tick copies the engine's progress
 * to the window, and the tick that finds the run stopped ends it. The engine's stop callback only
 * records the end and leaves the teardown to OnTimer or StopRun. StopRun is the early way out and
 * also deletes the outputs.
 */
#include "tasks/JoinRun.h"

#include "core/CLogger.h"
#include "core/ComponentLogPath.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogProgress.h"
#include "timeline/CTimelinesXml.h"

#include "platform/base/HResult.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Shell.h"

#include <QFile>

namespace tasks {

namespace {

constexpr int kJoinFinishFlags = 3; // no close-after countdown
constexpr std::uint32_t kJoinWaitSliceMs = 20;

using platform::Variant;

// An option that is off clears its bit explicitly, so the engine's own default cannot leave it
// set.
void setJoinFlagBit(IModuleConfig *config, bool on, std::uint32_t bit)
{
    const Variant value(bit);
    (void)config->SetValue(on ? &editengine::Param::FlagsSet : &editengine::Param::FlagsClear, &value);
}

} // namespace

JoinRun::JoinRun(IJoinManagerHost &host, QWidget *owner, EngineFactory factory)
    : EngineRun(host, owner, std::move(factory)), m_host(host)
{}

// A running engine is stopped first, because its callbacks use this object.
JoinRun::~JoinRun()
{
    if (IsRunning())
        (void)StopRun();
    releaseEngine();
}

HRESULT JoinRun::createEngine(const JoinRunOptions &options)
{
    // The previous engine is dropped before a new one is made, so at most one is held, and a
    // failure here leaves none.
    releaseEngine();
    if (const HRESULT hr = makeEngine(); FAILED(hr))
        return hr;
    const Variant language(m_host.GetLanguageFilePath());
    (void)m_config->SetValue(&editengine::Param::LanguageFile, &language);
    setJoinFlagBit(m_config.get(), options.paddingOnMpegTs, 0x8000);
    // A hint value of 0 sets the first bit and clears the second, 1 does the reverse, and -1
    // clears both.
    setJoinFlagBit(m_config.get(), options.hintRtp == 0, 0x100000);
    setJoinFlagBit(m_config.get(), options.hintRtp == 1, 0x80000);
    setJoinFlagBit(m_config.get(), options.keepMpegTsInfo, 0x200000);
    setJoinFlagBit(m_config.get(), options.keepMpegClosedCaptions, 0x2000);
    (void)SetComponentLogPath(m_config.get(), g_Logger.m_logging != 0);
    attachCallback();
    return S_OK;
}

void JoinRun::releaseEngine()
{
    g_Logger.Write(u"CJointDialog::ResetEditEngineObject begin \r\n");
    dropEngine(false);
    // The remembered name is cleared so that the next run shows its input on the first tick, even
    // when it is the same file.
    m_inputShown.clear();
    g_Logger.Write(u"CJointDialog::ResetEditEngineObject end \r\n");
}

bool JoinRun::Start(const KVN_TimeLine &timeline, const JoinRunOptions &options)
{
    if (IsRunning() || timeline.groups.empty())
        return false;
    const HRESULT created = createEngine(options);
    if (FAILED(created)) {
        failStart(created);
        return false;
    }
    KVN_TimeLines root;
    root.version = 2;
    root.SetCount(1);
    root.timelines[0].Assign(timeline);
    QString text;
    HRESULT hr = S_OK;
    if (WriteTimelinesText(root, text, &hr)) {
        const Variant job(text);
        hr = m_config->SetValue(&editengine::Param::JobText, &job);
    }
    // The result is either the writer's failure or the engine's answer to the job text; both end
    // the same way, before a progress window exists.
    if (FAILED(hr)) {
        failStart(hr);
        return false;
    }
    // Only the main output is kept for the question at the end. m_outputs collects those of the
    // side groups too, so that stopping the run removes them all.
    m_resultPath = timeline.groups[0].output;
    m_outputs.clear();
    for (const KVN_TimeLineGroup &group : timeline.groups) {
        if (!group.output.isEmpty())
            m_outputs << group.output;
    }
    (void)m_config->CommitChanges(nullptr);

    // The window is set up before the engine starts but shown only after a successful start, so a
    // failed start does not flash it on the screen.
    CDialogProgress &progress = openProgress();
    progress.Create(kProgressTemplate, m_owner);
    progress.SetOperation(ProgressOperation::Join);
    progress.BeginRun();
    if (!startEngine())
        return false;
    m_timer.start();
    m_progress->ShowWindow(true);
    return true;
}

void JoinRun::failStart(HRESULT hr)
{
    // The engine is released before the message box opens, so none is held while the user reads
    // it.
    releaseEngine();
    QString known = platform::hresultText(hr);
    // A code without a system text would show only its number in words, so the translated general
    // text takes its place. The code itself is still passed to the box.
    if (known.startsWith(QStringLiteral("Unknown error 0x")))
        known = GetLocalizedString("spl_err_unknown_error", "Unknown Error.");
    showStartFailureBox(known, hr, GetLocalizedString("spl_join_manager", "Join manager"));
}

void JoinRun::onEngineStopped()
{
    g_Logger.Write(u"CJointDialog::OnStopProcessing begin \r\n");
    // StopRun sets m_cancelled before it asks the engine to stop, which tells a requested end from
    // a natural one. m_stopped is set last, so whoever waits for it finds the other flag settled.
    if (!m_cancelled)
        m_endedOnItsOwn = true;
    m_stopped = true;
}

void JoinRun::onEngineError(std::int32_t code, const QString &text)
{
    g_Logger.Write(u"XCEditEngineControlCallB::OnError - IN\n");
    // The error is only stored here; endRun or StopRun has the host report it once the run is
    // over.
    m_host.StoreEngineError(code, text);
    g_Logger.Write(u"XCEditEngineControlCallB::OnError - OUT\n");
}

void JoinRun::OnTimer()
{
    if (!m_engine || !m_config || !m_progress)
        return;
    Variant value;
    if (SUCCEEDED(m_config->GetValue(&editengine::Param::Source, &value))) {
        const QString name = GetFileNamePart(value.toText(), false);
        // The name is compared first, so the window is updated only when the engine moves to
        // another file.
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
    // The preset -1 tells "no value" from a real 0. Success without a value, or E_NOINTERFACE,
    // leaves the bar where it is, whereas other failures set it to 0.
    std::int32_t percent = -1;
    const HRESULT hr = m_engine->GetProgress(&percent);
    if (SUCCEEDED(hr) || hr == E_NOINTERFACE) {
        if (percent != -1)
            m_progress->SetPercent(percent);
    } else {
        m_progress->SetPercent(0);
    }
    // This comes last because endRun releases the engine the lines above read from.
    if (m_stopped)
        endRun();
}

void JoinRun::endRun()
{
    g_Logger.Write(u"CJointDialog::OnTimer m_bJointStopped == TRUE\r\n");
    // The timer stops first, so that no tick can enter here again while a message below is open.
    m_timer.stop();
    const std::uint32_t elapsed = m_progress ? m_progress->GetElapsedTime() : 0;
    const bool cancelled = wasCancelled();
    if (m_progress)
        m_progress->ShowWindow(false);
    m_host.ReportEngineError(m_owner);
    // A failed run skips the finish question but still reaches OnFinishOperation; a cancelled one
    // gets neither.
    const bool failed = m_host.GetLastEngineError() != 0;
    releaseEngine();
    if (!cancelled) {
        if (!failed)
            showFinishMessage(elapsed);
        m_host.OnFinishOperation(m_owner, kJoinFinishFlags);
    }
    m_resultPath.clear();
    // The signal comes last, so listeners find the engine released and the result path empty.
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
    // Without an engine there is nothing to stop, and returning here also keeps the outputs of a
    // run that has already finished.
    if (!m_engine)
        return true;
    // The flag is set before the call because the stop callback may arrive while Stop is still
    // running. If the request fails, the run no longer counts as cancelled.
    m_cancelled = true;
    if (FAILED(m_engine->Stop()))
        m_cancelled = false;
    // The timer may end the run while this waits; either way the engine is released here.
    const bool stopped = platform::ui::WaitPumping([this] { return m_stopped.load() || !m_engine; },
                                                   static_cast<std::uint32_t>(bound.count()));
    // If a tick ended the run during the wait, the engine is already gone and finished() was sent
    // by endRun, so this block does not send it twice.
    if (m_engine) {
        m_timer.stop();
        m_host.ReportEngineError(m_owner);
        releaseEngine();
        m_resultPath.clear();
        emit finished();
    }
    // Removal follows the release on both paths, since an engine still at work could hold the
    // files open. The return value then tells whether the run stopped within the bound.
    removeOutputs();
    return stopped;
}

void JoinRun::showFinishMessage(std::uint32_t elapsedMs)
{
    if (m_resultPath.isEmpty())
        return;
    // The path is taken and cleared before the question opens, so a second call finds it empty and
    // does not ask again.
    const QString result = m_resultPath;
    m_resultPath.clear();
    if (askAfterFinish(
            GetLocalizedString("spl_joining_process_has_been_finished", "Joining process has been finished."),
            elapsedMs,
            GetLocalizedString("spl_wr_browse_output_question", "Would you like to browse the output file?")))
        platform::ui::ShowInFileManager({result});
}

} // namespace tasks
