#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class IProgressCB;

// Checks an ASF file for damage and repairs it into a new file, each on a worker thread of its own
// that reports progress to the caller's sink. Called from one thread; the sink runs on the workers.
class CASFFileRepairier
{
public:
    CASFFileRepairier() = default;
    // Waits for a running worker (the sink's cancel ends it early).
    virtual ~CASFFileRepairier();
    CASFFileRepairier(const CASFFileRepairier &) = delete;
    CASFFileRepairier &operator=(const CASFFileRepairier &) = delete;

    // True when the library can open the file. The sink (may be none) is the caller's and must outlive
    // the workers.
    bool Open(const QString &source, IProgressCB *sink);
    // With returnAtOnce: starts the check and answers true; otherwise waits and answers NeedsRepair.
    bool Check(bool returnAtOnce);
    // With returnAtOnce: starts the repair and answers true; otherwise waits and answers IsRepairOk.
    bool Repair(const QString &target, bool returnAtOnce);
    bool IsDone();
    bool NeedsRepair() const { return m_needsRepair; }
    bool IsRepairOk();

    // The check's code and the repair's, for the log and the failure message.
    std::uint32_t GetCheckCode();
    std::uint32_t GetRepairResult();
    std::uint32_t GetPlayDuration() const { return m_playDuration; }

private:
    void startWorker(void (CASFFileRepairier::*work)());
    void waitDone();
    void checkWork();
    void repairWork();
    void finish(std::uint32_t code, bool isCheck);
    static std::uint32_t onCheckProgress(void *context, const std::uint8_t *data, std::size_t size);
    static std::uint32_t onRepairProgress(void *context, const std::uint8_t *data, std::size_t size);

    // Set by the caller before a worker starts; read by the worker.
    QString m_source;
    QString m_target;
    std::uint32_t m_playDuration = 0;
    IProgressCB *m_sink = nullptr;
    // Worker-only while it runs.
    int m_lastPercent = 0;
    std::uint64_t m_fileSize = 0;
    // Written by the check worker before it sets done; read by the caller after done.
    bool m_needsRepair = false;

    std::mutex m_lock; // guards m_done, m_repairResult, m_checkCode
    std::condition_variable m_doneChanged;
    bool m_done = false;
    std::uint32_t m_repairResult = 0;
    std::uint32_t m_checkCode = 0;
    std::thread m_worker; // the caller's thread only
};
