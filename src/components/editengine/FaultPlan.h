#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

// Test support: what a test makes go wrong in a run of the engine, and what the run tells it back.
// The caller owns the plan and gives it to the run (a task's RunContext answers it; the engine
// control carries the one its creator gave); the program gives none. The plain settings are fixed
// before the run starts and only read by it. The atomics, read and written from any thread, are the
// test's to change while a run goes on (a disk that fills up halfway, a writer that moves again) and
// the run's to count into (the mutable ones).
namespace editengine {

struct FaultPlan
{
    FaultPlan() = default;
    FaultPlan(const FaultPlan &) = delete;
    FaultPlan &operator=(const FaultPlan &) = delete;

    // Every output write fails with this errno while it is not 0.
    std::atomic<int> writeError{0};
    // While the writers are stalled, the writer threads of outputs hold their chunks without
    // writing them; the end of a stall wakes them.
    void stallWriters(bool on);
    // A writer's wait: returns once the writers are not stalled or `leave` answers true. `leave` is
    // asked again at each wakeStalledWriters(), which its owner calls after making it true.
    void waitWhileWritersStalled(const std::function<bool()> &leave) const;
    // The same wait for at most `bound`: true once the writers are not stalled.
    bool waitWhileWritersStalledFor(std::chrono::milliseconds bound) const;
    void wakeStalledWriters() const;
    // How long a detach waits for a callback in progress on another thread, and stopping indexing
    // for its task to end, before failing with ERROR_TIMEOUT; 0 for the engine's own bound.
    std::atomic<std::chrono::milliseconds> waitBound{std::chrono::milliseconds(0)};

    // Every read of a source starting in [readFrom, readTo) fails with this errno, when not 0.
    int readError = 0;
    std::int64_t readFrom = 0;
    std::int64_t readTo = INT64_MAX;
    // The first read of a source starting at or past byte `truncateAt` (the byte copies' included)
    // cuts the file at `truncatePath` to `truncateAt` bytes first, as a source that shrinks while it
    // is cut; with `truncateOnCopy`, the first range copied from a source does, between the scan of
    // its packets and the copy of its bytes. An empty path for none.
    QString truncatePath;
    std::int64_t truncateAt = 0;
    bool truncateOnCopy = false;
    // The kernel's copy between files is refused with this errno, when not 0, as between file
    // systems that cannot copy to each other.
    int kernelCopyRefusal = 0;
    // Every bitstream filter fails to start with this errno, when not 0.
    int filterStartError = 0;
    // By a fragment's place in its output, -1 for none: the head of that frame-accurate fragment
    // fails to encode; the head of that fragment (with B-frames) stops before the B-frames after
    // its first copied key frame, which are copied and so refer to the head's last picture.
    int failedHead = -1;
    int wrongReference = -1;
    // The byte copies: one switched off leaves every cut to the packet copy.
    bool mp4Cut = true;
    bool matroskaCut = true;
    bool transportStreamCut = true;
    // MP4 chunk offsets are written in 64 bits even where 32 would hold them.
    bool wideMp4Offsets = false;
    // The middle a long byte-copy cut copies from a guess while it plans is spoiled: an MP4 cut
    // takes it not to fit the plan and copies it again; a Matroska cut finds no room left for what
    // goes before it and plans again without it; a transport stream cut lands it a packet off its
    // place and copies it again.
    bool spoiledGuess = false;

    // The cuts the MP4 and Matroska byte copies made (not left to the packet copy).
    mutable std::atomic<int> mp4Cuts{0};
    mutable std::atomic<int> matroskaCuts{0};
    // The system calls that wrote an output's bytes from memory (the kernel's copies between files
    // not counted).
    mutable std::atomic<int> outputWriteCalls{0};
    // Set once the source was cut short as `truncatePath` asks; a reader that finds it set reads
    // the shortened file.
    mutable std::atomic<bool> truncated{false};
    // Held while the source is cut short, so that no read passes the cut before it is made.
    mutable std::mutex truncateLock;

private:
    mutable std::mutex m_stallLock;
    mutable std::condition_variable m_stallChanged;
    bool m_writersStalled = false; // guarded by m_stallLock
};

// The errno a read of a source starting at `offset` fails with, 0 when none (always without a
// plan); the source is cut short first where the plan says so.
int plannedReadError(const FaultPlan *plan, std::int64_t offset);
// Cuts the source short at the first range copied from it, where the plan says so.
void truncateAtCopy(const FaultPlan *plan);

inline int plannedWriteError(const FaultPlan *plan)
{
    return plan ? plan->writeError.load() : 0;
}

inline void countWriteCall(const FaultPlan *plan)
{
    if (plan)
        ++plan->outputWriteCalls;
}

} // namespace editengine
