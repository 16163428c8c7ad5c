#pragma once

#include "tasks/EngineRun.h"
#include "tasks/ISplitRunHost.h"

#include "timeline/TimelineRecords.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace tasks {

// Runs a split job on the editing engine and follows it in a progress window until the engine
// reports the end, then tells the view and offers to show the parts. GUI thread; the engine's
// callbacks (any thread) only store values that the 100 ms timer takes up.
class SplitRun : public EngineRun
{
public:
    // `owner` parents the progress window and the boxes; `factory` makes the engine (the component
    // loader's when empty).
    SplitRun(ISplitRunHost &host, QWidget *owner, EngineFactory factory = {});
    ~SplitRun() override;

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

    QString GetJobFileName() const { return m_jobFile; }
    // The parts the last finished run wrote, in order.
    QStringList GetResults() const;
    std::uint32_t GetElapsedTime() const { return m_elapsedMs; }
    // One poll, as timer 1 does it.
    void OnTimer() override;

private:
    void onEngineStopped() override;
    void onEngineError(std::int32_t code, const QString &text) override;
    void failStart(HRESULT hr) override;
    void readResults();
    void endRun();
    void showStartFailure(HRESULT hr);
    void showFinishMessage();
    // One line when the parts differ from what was asked (fewer parts, or parts much bigger than
    // the size); empty otherwise.
    QString resultNote(const QStringList &results) const;

    ISplitRunHost &m_host;

    // GUI thread.
    QString m_jobFile;
    QString m_outputFolder;
    int m_inputCount = 0;
    std::int64_t m_askedParts = 0; // the parts the job asks of all its files; 0 for another kind
    std::int64_t m_askedSize = 0;  // the part size in bytes the job asks; 0 for another kind
    bool m_engineStarted = false;
    std::uint32_t m_elapsedMs = 0;

    // Written by the callbacks, read by the timer.
    std::atomic<int> m_stoppedTasks{0};
    mutable std::mutex m_resultsLock;
    QStringList m_results; // guarded by m_resultsLock
};

} // namespace tasks
