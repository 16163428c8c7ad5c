#pragma once

#include "components/editengine/MediaIo.h"
#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The middle of a byte-copy cut (MP4, Matroska, transport stream): a range of the source copied into
// the output by the kernel, on a thread of its own, while the cut plans and builds its end.
namespace editengine {

// Copies the source's bytes [from, to) in pieces, each by `step`, on its own thread. The end may
// be a guess at first (the copy waits at it) and is set once known; bytes written over the copy
// ("patches", in output offsets) go in once the bytes they fall on are copied; its reads of the
// source fail where `faults` says. Its methods are the cut's thread's.
class MiddleCopy
{
public:
    using Patches = std::vector<std::pair<std::int64_t, std::uint8_t>>; // output offset, byte
    // Copies `length` source bytes from `from` to `at` in the output (`at` runs on from where the
    // copy was placed); its failure ends the copy.
    using Step = std::function<HRESULT(std::int64_t from, std::int64_t length, std::int64_t at)>;
    // Writes `size` bytes over the output at `at`.
    using Patch = std::function<HRESULT(std::int64_t at, const std::uint8_t *data, int size)>;

    MiddleCopy(const FaultPlan *faults, std::int64_t piece, Step step, Patch patch = {});
    ~MiddleCopy() { finish(true); }
    MiddleCopy(const MiddleCopy &) = delete;
    MiddleCopy &operator=(const MiddleCopy &) = delete;

    // Copies [from, to) of the source to `at` in the output; `final` when `to` is the end.
    HRESULT start(std::int64_t from, std::int64_t to, std::int64_t at, bool final = false);
    bool running() const { return m_thread.joinable(); }
    std::int64_t from() const { return m_from; }
    std::int64_t at() const { return m_at; }
    void setPatches(Patches patches);
    // The end, once known (after the patches): the copy may have gone past it, its caller cuts the
    // output back.
    void setEnd(std::int64_t to);
    // Waits a little for the copy to end; the bytes copied so far.
    std::int64_t wait(bool &done);
    // Ends the copy; without `cancel`, S_OK only once everything up to the end was copied and
    // patched.
    HRESULT finish(bool cancel);
    // The bytes copied; read once finished.
    std::int64_t copied() const { return m_copied; }

private:
    void copy();
    void copyPieces();

    const FaultPlan *const m_faults;
    const std::int64_t m_piece;
    const Step m_step;
    const Patch m_patch;
    // Set by start() before the thread exists.
    std::int64_t m_from = 0; // the source's offset of the first byte copied
    std::int64_t m_at = 0;   // the output's offset of it
    std::thread m_thread;
    // The copy's thread's; read once it ended.
    HRESULT m_result = S_OK;
    // Guarded by m_lock (the patches are only read once set).
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::int64_t m_to = 0;
    std::int64_t m_copied = 0;
    Patches m_patches;
    bool m_patched = false;
    bool m_final = false;
    bool m_cancel = false;
    bool m_done = false;
};

// The common end of a byte-copy cut: the output renamed to its name, its size and the end of the
// progress reported.
[[nodiscard]] HRESULT commitByteCopy(OutputFile &out, RunContext &context, const std::function<void(int)> &progress,
                                     QString &errorText);

} // namespace editengine
