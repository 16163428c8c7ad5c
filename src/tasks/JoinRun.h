#pragma once

#include "tasks/EngineRun.h"
#include "tasks/IJoinManagerHost.h"

#include "timeline/TimelineRecords.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>

namespace tasks {

// One join on the editing engine: a fresh engine per run, the job handed over as text, followed
// in a progress window by a 100 ms timer until the engine reports its stop; then the view reports
// a stored engine error and, after a finished run, the finish box offers to show the output. GUI
// thread; the engine's callbacks (any thread) only store values that the timer takes up.
class JoinRun : public EngineRun
{
public:
    // `owner` parents the progress window and the boxes; `factory` makes the engine (the component
    // loader's when empty).
    JoinRun(IJoinManagerHost &host, QWidget *owner, EngineFactory factory = {});
    ~JoinRun() override;

    // Configures a fresh engine, hands it the job and starts it; false (after the engine's error
    // with its HRESULT) when nothing runs, the engine released.
    bool Start(const KVN_TimeLine &timeline, const JoinRunOptions &options);
    // Stops a running join and waits, serving posted work, until the engine reports the stop or
    // the bound passes; the outputs of the stopped run are deleted. True when the run has ended.
    bool StopRun(std::chrono::milliseconds bound = std::chrono::seconds(20));

    // The output of the job last handed to the engine; cleared by the finish box.
    QString GetResultPath() const { return m_resultPath; }
    void ClearResultPath() { m_resultPath.clear(); }
    void OnTimer() override;

private:
    void onEngineStopped() override;
    void onEngineError(std::int32_t code, const QString &text) override;
    void failStart(HRESULT hr) override;
    HRESULT createEngine(const JoinRunOptions &options);
    void releaseEngine();
    void endRun();
    void removeOutputs();
    void showFinishMessage(std::uint32_t elapsedMs);

    IJoinManagerHost &m_host;

    // GUI thread.
    QString m_resultPath;
    QStringList m_outputs; // every output of the job, removed when the run is stopped
    QString m_inputShown;
};

} // namespace tasks
