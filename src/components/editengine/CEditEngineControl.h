#pragma once

#include "contracts/EditEngineApi.h"
#include "components/editengine/TaskRunner.h"

#include "timeline/TimelineRecords.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// The editing engine object: keeps the parameters, runs a job's tasks one after another on a worker
// thread of its own and reports through the owner's callback. Every method may be called from any
// thread, also from inside a callback.
class CEditEngineControl : public platform::RefCounted<IEditEngineControl, IModuleConfig>
{
public:
    // The runner does the media work of one task; the default one copies streams with FFmpeg.
    // `faults` (tests only; it must outlive the engine) is what goes wrong in every run.
    explicit CEditEngineControl(editengine::TaskRunner runner = {}, const editengine::FaultPlan *faults = nullptr);

    HRESULT QueryInterface(const IID &iid, void **object) override;

    HRESULT Start() override;
    HRESULT Stop() override;
    HRESULT GetProgress(std::int32_t *percent) override;
    HRESULT SetCallback(IEditEngineControlCB *callback) override;

    HRESULT SetValue(const GUID *parameter, const platform::Variant *value) override;
    HRESULT GetValue(const GUID *parameter, platform::Variant *value) override;
    HRESULT CommitChanges(platform::Variant *reason) override;

protected:
    ~CEditEngineControl() override;

private:
    class Context;
    friend class Context;

    HRESULT parseJob(const QString &text, const QString &path, KVN_TimeLines &job, QString &errorText) const;
    HRESULT setCallbackObject(platform::ComPtr<IEditEngineControlCB> callback);
    HRESULT openSource(const QString &path);
    // The start-indexing parameter: a job of one indexation task for the source, or its stop.
    HRESULT startIndexing();
    HRESULT stopIndexing();

    void runJob();
    // How long a detach waits for a callback in progress on another thread, and stopping indexing
    // for its task to end, before failing with ERROR_TIMEOUT.
    std::chrono::milliseconds waitBound() const;
    // Calls `call` on the attached callback, if any, with no engine lock held.
    template <class Call>
    void deliver(Call call);

    editengine::TaskRunner m_runner;
    const editengine::FaultPlan *const m_faults;

    // Guards every field below unless said otherwise.
    mutable std::mutex m_lock;
    std::condition_variable m_delivered; // signalled when a callback returns
    std::condition_variable m_idle;      // signalled when a task or a run ends

    // A call of a callback in progress: the thread making it and the callback called.
    struct Delivery
    {
        std::thread::id thread;
        const IEditEngineControlCB *callback = nullptr;
    };
    platform::ComPtr<IEditEngineControlCB> m_callback;
    std::vector<Delivery> m_deliveries;

    std::map<GUID, QString> m_texts; // set-up texts kept as given
    std::uint32_t m_flags = 0;
    QString m_jobFile;
    KVN_TimeLines m_job;
    bool m_hasJob = false;
    QString m_source;
    QString m_output;
    double m_sourceSeconds = 0.0;
    EditEngineGifSettings m_gif;
    std::vector<std::uint8_t> m_dataStreamType;
    QStringList m_splitResults;

    // Run state.
    std::thread m_worker;
    bool m_running = false;     // from Start until the last OnStopped began
    bool m_taskRunning = false; // while the runner works on a task
    std::atomic<bool> m_stop{false};
    bool m_measureOnly = false;
    KVN_TimeLines m_runJob; // the job being run; touched by the worker only
    int m_inputCount = 0;
    int m_outputCount = 0;
    int m_inputIndex = 0;
    int m_outputIndex = 0;
    int m_inputPercent = 0;
    int m_outputPercent = 0;
    int m_taskPercent = 0;
    int m_overallPercent = -1;
    int m_currentTask = 0;
    int m_taskCount = 0;
    QString m_runSource;
    QString m_runOutput;
    std::int64_t m_outputSize = 0;
    std::int32_t m_outputState = editengine::OutputState::Pending;
    QStringList m_runSplitResults;
    QStringList m_shortOutputs; // of the task running or last run
};
