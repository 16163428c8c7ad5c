#pragma once

#include "platform/base/HResult.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

// Receives the indexer's statuses, on the indexer's thread.
class IAsfIndexStatus
{
public:
    virtual ~IAsfIndexStatus() = default;
    // status 16: progress, `percent` 0..100; status 12: stopped, `hr` S_OK when the index was written,
    // S_FALSE when it was cancelled, a failure code otherwise. Once 12 came, nothing follows.
    virtual void OnStatus(std::uint32_t status, HRESULT hr, std::uint32_t percent) = 0;
};

// Indexes an ASF file in place: walks its packets, appends an index object after its data and only then,
// once that is flushed, sets the header's file size. A cancel or failure truncates the file back to its
// length before. StartIndexing and Cancel from any thread; the work runs on a thread of its own.
class CAsfIndexer
{
public:
    static constexpr std::uint32_t kStatusIndexProgress = 16;
    static constexpr std::uint32_t kStatusStopped = 12;

    CAsfIndexer() = default;
    // Cancels a running indexing and waits for its end.
    ~CAsfIndexer();
    CAsfIndexer(const CAsfIndexer &) = delete;
    CAsfIndexer &operator=(const CAsfIndexer &) = delete;

    // E_UNEXPECTED while one runs, E_POINTER without a sink.
    [[nodiscard]] HRESULT StartIndexing(const QString &path, IAsfIndexStatus *sink);
    void Cancel();
    // Waits for the running indexing's thread (after its status 12).
    void Join();
    // The library's code of the last indexing (0 when it wrote the index).
    std::uint32_t LastCode() const { return m_lastCode.load(); }

    // The work itself on the calling thread: 0, kAsfCancelled or the library's code.
    static std::uint32_t IndexFile(const QString &path, IAsfIndexStatus *sink, const std::atomic<bool> &cancel);

private:
    std::mutex m_lock; // guards m_thread
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<std::uint32_t> m_lastCode{0};
};
