#pragma once

#include "tasks/ISplitRunHost.h"
#include "tasks/EngineRunParts.h"

#include "contracts/EditEngineApi.h"
#include "timeline/TimelineRecords.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class CDialogProgress;

namespace tasks {

// Runs a split job on the editing engine and follows it in a progress window until the engine
// reports the end, then tells the view and offers to show the parts. GUI thread; the engine's
// callbacks (any thread) only store values that the 100 ms timer takes up.
class SplitRun : public QObject
{
    Q_OBJECT

public:
    using EngineFactory = EditEngineFactory;

    // `owner` parents the progress window and the boxes; `factory` makes the engine (the component
    // loader's when empty).
    SplitRun(ISplitRunHost &host, QWidget *owner, EngineFactory factory = {});
    ~SplitRun() override;
    SplitRun(const SplitRun &) = delete;
    SplitRun &operator=(const SplitRun &) = delete;

    // Writes the job, starts the engine and shows the progress window; false (after its message)
    // when nothing was started. A run still held is released first.
    bool Start(const KVN_TimeLines &job, const QString &outputFolder);
    // Creates the engine, attaches the callback and sets its profile texts; the failure's HRESULT.
    HRESULT CreateEngine();
    // Stops following the run: detaches the callback, stops an engine still running, drops it and
    // the progress window and deletes the job file.
    void ReleaseEngine();
    // Gives up a run whose window goes: the engine is stopped and the view gets its preview back.
    // Nothing when no run is held.
    void Abandon();

    bool IsRunning() const { return m_engine != nullptr; }
    CDialogProgress *GetProgress() const { return m_progress.get(); }
    QString GetJobFileName() const { return m_jobFile; }
    // The parts the last finished run wrote, in order.
    QStringList GetResults() const;
    std::uint32_t GetElapsedTime() const { return m_elapsedMs; }
    // One poll, as timer 1 does it.
    void OnTimer();

signals:
    // The run has ended and everything after it (reports, finish box) is done.
    void finished();

private:
    class Callback;
    void onStarted();
    void onStopped();
    void onError(std::int32_t code, const QString &text);
    void readResults();
    void endRun();
    void showStartFailure(HRESULT hr);
    void showFinishMessage();

    ISplitRunHost &m_host;
    QPointer<QWidget> m_owner;
    EngineFactory m_factory;
    QTimer m_timer;

    // GUI thread.
    platform::ComPtr<IEditEngineControl> m_engine;
    platform::ComPtr<IModuleConfig> m_config;
    platform::ComPtr<Callback> m_callback;
    std::unique_ptr<CDialogProgress> m_progress;
    QString m_jobFile;
    QString m_outputFolder;
    int m_inputCount = 0;
    bool m_engineStarted = false;
    std::uint32_t m_elapsedMs = 0;

    // Written by the callbacks, read by the timer.
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_cancelled{false}; // set before the engine is asked to stop
    std::atomic<bool> m_endedOnItsOwn{false}; // the engine ended the job before any Cancel took hold
    std::atomic<int> m_stoppedTasks{0};
    mutable std::mutex m_resultsLock;
    QStringList m_results; // guarded by m_resultsLock
};

} // namespace tasks
