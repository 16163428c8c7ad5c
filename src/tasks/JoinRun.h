#pragma once

#include "tasks/IJoinManagerHost.h"
#include "tasks/EngineRunParts.h"

#include "contracts/EditEngineApi.h"
#include "timeline/TimelineRecords.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class CDialogProgress;

namespace tasks {

// One join on the editing engine: a fresh engine per run, the job handed over as text, followed
// in a progress window by a 100 ms timer until the engine reports its stop; then the view reports
// a stored engine error and, after a finished run, the finish box offers to show the output. GUI
// thread; the engine's callbacks (any thread) only store values that the timer takes up.
class JoinRun : public QObject
{
    Q_OBJECT

public:
    using EngineFactory = EditEngineFactory;

    // `owner` parents the progress window and the boxes; `factory` makes the engine (the component
    // loader's when empty).
    JoinRun(IJoinManagerHost &host, QWidget *owner, EngineFactory factory = {});
    ~JoinRun() override;
    JoinRun(const JoinRun &) = delete;
    JoinRun &operator=(const JoinRun &) = delete;

    // Configures a fresh engine, hands it the job and starts it; false (after the engine's error
    // with its HRESULT) when nothing runs, the engine released.
    bool Start(const KVN_TimeLine &timeline, const JoinRunOptions &options);
    // Stops a running join and waits, serving posted work, until the engine reports the stop or
    // the bound passes; the outputs of the stopped run are deleted. True when the run has ended.
    bool StopRun(std::chrono::milliseconds bound = std::chrono::seconds(20));

    bool IsRunning() const { return m_engine != nullptr; }
    CDialogProgress *GetProgress() const { return m_progress.get(); }
    // The output of the job last handed to the engine; cleared by the finish box.
    QString GetResultPath() const { return m_resultPath; }
    void ClearResultPath() { m_resultPath.clear(); }
    // One poll, as the timer does it.
    void OnTimer();

signals:
    // The run has ended and everything after it is done.
    void finished();

private:
    class Callback;
    HRESULT createEngine(const JoinRunOptions &options);
    void releaseEngine();
    void endRun();
    void removeOutputs();
    void showStartFailure(HRESULT hr);
    void showFinishMessage(std::uint32_t elapsedMs);

    IJoinManagerHost &m_host;
    QPointer<QWidget> m_owner;
    EngineFactory m_factory;
    QTimer m_timer;

    // GUI thread.
    platform::ComPtr<IEditEngineControl> m_engine;
    platform::ComPtr<IModuleConfig> m_config;
    platform::ComPtr<Callback> m_callback;
    std::unique_ptr<CDialogProgress> m_progress;
    QString m_resultPath;
    QStringList m_outputs; // every output of the job, removed when the run is stopped
    QString m_inputShown;

    // Written by the callbacks, read by the timer.
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<bool> m_endedOnItsOwn{false}; // the engine ended the job before any Cancel took hold
};

} // namespace tasks
