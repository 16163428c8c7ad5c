/*
 * Copies a source byte range to an output on a worker thread, while the controlling thread
 * supplies late patches, the real end or a cancel. copyPieces() sleeps on m_changed until there is
 * a piece to copy, a patch to write or a reason to stop, and runs the step and patch callbacks
 * with m_lock released. start() resets the shared state while no worker exists, wait() polls
 * progress, and finish() joins the thread before the result is read.
 */
#include "components/editengine/MiddleCopy.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

namespace editengine {

MiddleCopy::MiddleCopy(const FaultPlan *faults, std::int64_t piece, Step step, Patch patch)
    : m_faults(faults), m_piece(std::max<std::int64_t>(1, piece)), m_step(std::move(step)), m_patch(std::move(patch))
{}

HRESULT MiddleCopy::start(std::int64_t from, std::int64_t to, std::int64_t at, bool final)
{
    // A worker left from an earlier start is cancelled and joined first, so the fields below can
    // be reset without the lock.
    finish(true);
    m_from = from;
    m_to = to;
    m_at = at;
    m_result = S_OK;
    m_copied = 0;
    m_patches.clear();
    m_patched = m_cancel = m_done = false;
    m_final = final;
    try {
        m_thread = std::thread([this] { copy(); });
    } catch (const std::system_error &) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

void MiddleCopy::setPatches(Patches patches)
{
    // Patches must be sorted by rising offset: the worker walks them once and stops at the first
    // one not yet due.
    std::lock_guard lock(m_lock);
    m_patches = std::move(patches);
    m_patched = true;
    m_changed.notify_all();
}

void MiddleCopy::setEnd(std::int64_t to)
{
    std::lock_guard lock(m_lock);
    m_to = to;
    m_final = true;
    m_changed.notify_all();
}

std::int64_t MiddleCopy::wait(bool &done)
{
    std::unique_lock lock(m_lock);
    m_changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_done; });
    done = m_done;
    return m_copied;
}

HRESULT MiddleCopy::finish(bool cancel)
{
    {
        std::lock_guard lock(m_lock);
        // A cancel is sticky: a later finish(false) does not take it back.
        m_cancel = m_cancel || cancel;
        m_changed.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    if (FAILED(m_result) || cancel)
        return m_result;
    // Reached only after a run without failure or cancel. With from 1000, 500 bytes copied and the
    // end set to 1400, 1500 >= 1400 gives S_OK.
    return m_final && m_from + m_copied >= m_to ? S_OK : E_UNEXPECTED;
}

void MiddleCopy::copy()
{
    HRESULT failure = S_OK;
    try {
        copyPieces();
        return;
    } catch (const std::bad_alloc &) {
        failure = E_OUTOFMEMORY;
    } catch (...) {
        failure = E_UNEXPECTED;
    }
    // An exception has already unwound copyPieces() and released its lock, so taking it here
    // cannot deadlock.
    std::lock_guard lock(m_lock);
    m_result = failure;
    m_done = true;
    m_changed.notify_all();
}

void MiddleCopy::copyPieces()
{
    std::size_t next = 0;
    std::unique_lock lock(m_lock);
    for (;;) {
        auto patchDue = [&] { return m_patched && next < m_patches.size() && m_patches[next].first < m_at + m_copied; };
        m_changed.wait(lock, [&] { return m_cancel || m_from + m_copied < m_to || m_final || patchDue(); });
        if (m_cancel)
            break;
        const std::int64_t from = m_from + m_copied;
        // Zero or negative when the copy has reached the end or passed a lowered one; such a round
        // only writes patches.
        const std::int64_t length = std::min(m_piece, m_to - from);
        const std::int64_t written = m_at + m_copied; // the copied bytes' end in the output
        const bool patched = m_patched;               // the patches do not change once set
        lock.unlock();
        HRESULT hr = S_OK;
        // The bytes written over the copy, a run of bytes at a time.
        while (SUCCEEDED(hr) && patched && next < m_patches.size() && m_patches[next].first < written) {
            std::vector<std::uint8_t> run{m_patches[next].second};
            std::size_t end = next + 1;
            while (end < m_patches.size() && m_patches[end].first == m_patches[end - 1].first + 1 &&
                   m_patches[end].first < written)
                run.push_back(m_patches[end++].second);
            hr = m_patch ? m_patch(m_patches[next].first, run.data(), static_cast<int>(run.size())) : E_UNEXPECTED;
            next = end;
        }
        if (SUCCEEDED(hr) && length > 0) {
            if (const int planned = plannedReadError(m_faults, from))
                hr = platform::hresultFromErrno(planned);
            else
                hr = m_step(from, length, written);
        }
        // The counters are updated under the lock after the piece is written, so a patch becomes
        // due only once its byte is in the output.
        lock.lock();
        if (FAILED(hr)) {
            m_result = hr;
            break;
        }
        if (length > 0) {
            m_copied += length;
            m_changed.notify_all();
        } else if (m_final && m_from + m_copied >= m_to && !patchDue()) {
            break; // all copied, and the patches written
        }
    }
    m_done = true;
    m_changed.notify_all();
}

HRESULT commitByteCopy(OutputFile &out, RunContext &context, const std::function<void(int)> &progress,
                       QString &errorText)
{
    const HRESULT hr = out.commit(errorText);
    if (FAILED(hr))
        return hr;
    // The size is reported only after a successful commit.
    context.setOutputSize(out.bytes());
    if (progress)
        progress(100);
    return S_OK;
}

} // namespace editengine
