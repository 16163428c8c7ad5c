#pragma once

#include "tasks/EngineRunParts.h"
#include "tasks/IEngineRunHost.h"

#include "contracts/EditEngineApi.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>

class CDialogProgress;
class QWidget;

namespace tasks {

// The shape a split or a join run shares: a fresh engine with its callback, the progress window
// that holds the engine for its Cancel, the 100 ms timer that follows the run until the engine
// reports its stop, and the boxes of a failed start and of the finish. GUI thread; the engine's
// callbacks (any thread) reach the run's hooks, which only store values that the timer takes up.
class EngineRun : public QObject
{
    Q_OBJECT

public:
    using EngineFactory = EditEngineFactory;

    ~EngineRun() override;
    EngineRun(const EngineRun &) = delete;
    EngineRun &operator=(const EngineRun &) = delete;

    bool IsRunning() const { return m_engine != nullptr; }
    CDialogProgress *GetProgress() const { return m_progress.get(); }
    // One poll, as the timer does it.
    virtual void OnTimer() = 0;

signals:
    // The run has ended and everything after it is done.
    void finished();

protected:
    // `owner` parents the progress window and the boxes; `factory` makes the engine (the component
    // loader's when empty). A started engine clears the host's stored engine error.
    EngineRun(IEngineRunHost &host, QWidget *owner, EngineFactory factory);

    // The engine's callbacks; any thread. They reach the subclass's overrides, so each subclass's
    // destructor drops the engine (dropEngine) before its own members go.
    virtual void onEngineStopped() = 0;
    virtual void onEngineError(std::int32_t code, const QString &text) = 0;
    // A start that failed at `hr` once the engine was made: the run let go and the failure shown.
    virtual void failStart(HRESULT hr) = 0;

    // Makes the engine and its settings interface; the failure's HRESULT.
    HRESULT makeEngine() { return CreateEditEngine(m_factory, m_engine, m_config); }
    // Attaches the callback and sets the component profile and key.
    void attachCallback();
    // Detaches the callback, drops the engine and the progress window and clears the flags. With
    // stopIfRunning, an engine that has not reported its stop is stopped first: dropped while it
    // runs, it would go on writing outputs nobody follows.
    void dropEngine(bool stopIfRunning);
    // The progress window, holding the engine for its Cancel, is in place before the engine runs:
    // a stop that comes at once finds it. Not yet created.
    CDialogProgress &openProgress();
    // Starts the engine; false, after failStart, when it does not start.
    bool startEngine();
    // A Cancel pressed after the engine had ended the job comes too late to cancel anything.
    bool wasCancelled() const;
    // The box of a start that failed: "Error ( <reason> HRESULT: 0x<hr> )." under `title`.
    void showStartFailureBox(const QString &reason, HRESULT hr, const QString &title);
    // The finish box: `done`, the processing time and `question`; true when the answer is yes.
    bool askAfterFinish(const QString &done, std::uint32_t elapsedMs, const QString &question);

    static constexpr int kProgressTemplate = 169;

    QPointer<QWidget> m_owner;
    QTimer m_timer;

    // GUI thread.
    platform::ComPtr<IEditEngineControl> m_engine;
    platform::ComPtr<IModuleConfig> m_config;
    std::unique_ptr<CDialogProgress> m_progress;

    // Written by the callbacks, read by the timer.
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_cancelled{false}; // set before the engine is asked to stop
    std::atomic<bool> m_endedOnItsOwn{false}; // the engine ended the job before any Cancel took hold

private:
    class Callback;

    IEngineRunHost &m_runHost;
    EngineFactory m_factory;
    platform::ComPtr<Callback> m_callback; // GUI thread
};

} // namespace tasks
