#pragma once

#include "BasePin.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::graph {

class SourceFilter;
class OutputQueue;

// What one output pin of a source may hold back before its reader waits: a few samples always, up
// to a byte budget or a number of samples, whichever is reached first. Compressed packets are held
// by the hundred, decoded pictures by the few (a reader that decodes ahead of the screen holds
// whole pictures, and a paused renderer lets the queue fill up).
struct OutputQueueBound
{
    static constexpr std::size_t kMaxSamples = 100;
    static constexpr std::size_t kMaxBytes = std::size_t(48) << 20;
    static constexpr std::size_t kMinSamples = 3;

    // Whether a sample of `nextBytes` may join `samples` samples of `bytes` bytes.
    static constexpr bool hasRoom(std::size_t samples, std::size_t bytes, std::size_t nextBytes)
    {
        return samples < kMinSamples || (samples < kMaxSamples && bytes + nextBytes <= kMaxBytes);
    }
};

// An output pin of a SourceFilter; answers IMediaSeeking with its filter's.
class SourceOutputPin final : public FixedTypeOutputPin
{
public:
    SourceOutputPin(SourceFilter &source, const QString &name, std::vector<MediaType> types);

    // Samples read for this pin so far, and a wait until that many were delivered or dropped
    // (false when `cancelled` turned true first). A receiver of another stream of the same source
    // waits so that what was read before its own samples has arrived. Any thread.
    std::uint64_t queuedCount() const;
    bool waitDelivered(std::uint64_t count, const std::function<bool()> &cancelled);

protected:
    HRESULT queryPinInterface(const IID &iid, void **object) override;

private:
    friend class OutputQueue;
    void noteQueued();
    void noteDone(std::uint64_t count);

    SourceFilter &m_source;
    mutable std::mutex m_countMutex; // guards both counts
    std::condition_variable m_countChanged;
    std::uint64_t m_queued = 0;
    std::uint64_t m_done = 0;
};

// A filter that reads samples on one streaming thread, from the current start position until its
// stop position or the end, then sends end of stream. Each connected output pin delivers from a
// bounded queue on a thread of its own, so a receiver that holds its thread (a renderer prerolling
// while paused) never starves the other pins. Seeking while active flushes downstream and
// restarts the threads. Sample times are relative to the segment
// start and divided by the rate. Derived classes read the media; the base owns the thread.
// seekTo and readSample run on the streaming thread while the graph's thread may hold the filter
// lock waiting for that thread to end: they must never take the filter lock.
class SourceFilter : public BaseFilter, public IMediaSeeking
{
public:
    SourceFilter(const CLSID &classId, const QString &name = {});

    HRESULT QueryInterface(const IID &iid, void **object) override { return BaseFilter::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return BaseFilter::AddRef(); }
    std::uint32_t Release() override { return BaseFilter::Release(); }

    int pinCount() override { return static_cast<int>(m_pins.size()); }
    BasePin *pin(int index) override;

    HRESULT GetCapabilities(std::uint32_t *capabilities) override;
    HRESULT GetDuration(REFERENCE_TIME *duration) override;
    HRESULT GetStopPosition(REFERENCE_TIME *stop) override;
    HRESULT GetCurrentPosition(REFERENCE_TIME *current) override;
    HRESULT SetPositions(REFERENCE_TIME *current, std::uint32_t currentFlags, REFERENCE_TIME *stop,
                         std::uint32_t stopFlags) override;
    HRESULT GetPositions(REFERENCE_TIME *current, REFERENCE_TIME *stop) override;
    HRESULT GetAvailable(REFERENCE_TIME *earliest, REFERENCE_TIME *latest) override;
    HRESULT SetRate(double rate) override;
    HRESULT GetRate(double *rate) override;

protected:
    ~SourceFilter() override;

    SourceOutputPin &addOutputPin(const QString &name, std::vector<MediaType> types);
    void removeOutputPins();

    // On the streaming thread: position the media at `position` (media time) before reading.
    virtual HRESULT seekTo(REFERENCE_TIME position) = 0;
    // On the streaming thread: the next sample with media-time start (and stop) set and the index
    // of its pin; S_FALSE at the end, a failure aborts the stream with EC_ERRORABORT.
    virtual HRESULT readSample(int *pinIndex, ComPtr<IMediaSample> &sample) = 0;
    virtual REFERENCE_TIME mediaDuration() = 0;
    // Extra interfaces of one output pin (an option interface on a stream's pin), with an added
    // reference; E_NOINTERFACE by default.
    virtual HRESULT queryOutputPinInterface(SourceOutputPin &pin, const IID &iid, void **object);
    friend class SourceOutputPin;

    // Whether the streaming thread is asked to end: a read that waits for room gives up then.
    bool stopRequested() const { return m_stopRequested; }

    // The range that can be played now; a growing source narrows it. Default: all of it.
    virtual void availableRange(REFERENCE_TIME *earliest, REFERENCE_TIME *latest);

    HRESULT queryFilterInterface(const IID &iid, void **object) override;
    HRESULT onActive() override;
    HRESULT onInactive() override;

private:
    void startStreaming();
    void stopStreaming(bool flush);
    void streamingMain(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

    std::vector<std::unique_ptr<SourceOutputPin>> m_pins;
    std::vector<std::unique_ptr<OutputQueue>> m_queues; // one per pin, null when unconnected; filter lock
    std::thread m_thread;                               // started and joined under the filter lock
    std::atomic<bool> m_stopRequested{false};
    REFERENCE_TIME m_start = 0;               // media time; filter lock
    REFERENCE_TIME m_stop = -1;               // -1: the end; filter lock
    double m_rate = 1.0;                      // filter lock
    std::atomic<REFERENCE_TIME> m_current{0}; // start of the last delivered sample, media time
};

} // namespace platform::graph
