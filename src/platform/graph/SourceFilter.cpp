/*
 * Moves samples from a derived class's seekTo and readSample to the connected output pins. One
 * streaming thread reads a sample, rewrites its times for the segment and pushes it to the queue
 * of its pin, whose own thread delivers it. A full queue makes the reader wait; a refusal from a
 * receiver ends that pin while the others go on. Seeking or changing the rate of a running stream
 * stops and joins the old threads, changes the positions and starts new threads with copies of
 * them. The atomic m_current carries the reader's position out to the seeking calls.
 */
#include "SourceFilter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace platform::graph {

namespace {

constexpr std::uint32_t kSeekingCapabilities = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards |
                                               AM_SEEKING_CanSeekBackwards | AM_SEEKING_CanGetCurrentPos |
                                               AM_SEEKING_CanGetStopPos | AM_SEEKING_CanGetDuration;

// Turns a media-time distance into stream time, truncated: 10,000,000 at rate 2.0 gives 5,000,000.
// Rate 1.0 skips the trip through double, which cannot hold every 64-bit value exactly.
REFERENCE_TIME scaled(REFERENCE_TIME t, double rate)
{
    return rate == 1.0 ? t : static_cast<REFERENCE_TIME>(static_cast<double>(t) / rate);
}

// The memory a sample holds: its buffer, whatever part of it is filled.
std::size_t bytesOf(IMediaSample *sample)
{
    return sample ? static_cast<std::size_t>(std::max(sample->GetSize(), sample->GetActualDataLength())) : 0;
}

} // namespace

// One pin's delivery thread and its bounded queue. The reader pushes; the queue thread delivers
// and then sends end of stream. Once the receiver refuses (S_FALSE or a failure), the rest is dropped.
class OutputQueue
{
public:
    OutputQueue(SourceFilter &filter, SourceOutputPin &pin) : m_filter(filter), m_pin(pin), m_thread([this] { run(); }) {}
    ~OutputQueue() { stop(); }

    // Waits while the queue is full; S_OK, or the receiver's refusal, or S_FALSE when stopping.
    HRESULT push(ComPtr<IMediaSample> sample, const std::atomic<bool> &stopRequested)
    {
        // Measured again with bytesOf when the sample is popped, so its size must not change while
        // it is queued or m_bytes drifts.
        const std::size_t bytes = bytesOf(sample.get());
        std::unique_lock lock(m_mutex);
        // The wait is timed because stopRequested is set without this mutex or a signal. With
        // three samples of 40 MiB in total, a 10 MiB sample waits, as 50 exceeds the 48 MiB
        // budget; with two samples it would enter at once.
        while (!OutputQueueBound::hasRoom(m_items.size(), m_bytes, bytes) && !m_stopping && !stopRequested)
            m_changed.wait_for(lock, std::chrono::milliseconds(20));
        if (m_stopping || stopRequested)
            return S_FALSE;
        if (m_result != S_OK)
            return m_result;
        m_bytes += bytes;
        m_items.push_back(std::move(sample));
        // Counted while m_mutex is still held, so the queue thread cannot report the sample done
        // before it is counted as queued.
        m_pin.noteQueued();
        m_changed.notify_all();
        return S_OK;
    }
    void pushEndOfStream()
    {
        std::lock_guard lock(m_mutex);
        // Just a flag: run() looks at it once the items are gone, so samples pushed earlier still
        // go out first.
        m_endOfStream = true;
        m_changed.notify_all();
    }
    // Drops what is left and ends the thread; a delivery in progress returns once the receiver is
    // stopped or flushing.
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            // Dropped samples count as done, or waitDelivered would wait for them in vain. A
            // sample being delivered has left m_items already and is counted by run(), so none
            // counts twice. A second stop() finds nothing to drop and no thread to join.
            m_pin.noteDone(m_items.size());
            clearItems();
            m_changed.notify_all();
        }
        // Joined without the mutex, since run() takes it again after a delivery before it can see
        // m_stopping.
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_stopping || m_endOfStream || !m_items.empty(); });
            if (m_stopping)
                return;
            // Woken with no items and not stopping means the end of the stream. This is reached
            // after a refusal too, so that receiver still gets its end of stream.
            if (m_items.empty()) {
                lock.unlock();
                m_pin.deliverEndOfStream();
                return;
            }
            ComPtr<IMediaSample> sample = std::move(m_items.front());
            m_items.pop_front();
            m_bytes -= bytesOf(sample.get());
            m_changed.notify_all();
            // Delivery can block for long, for example in a paused renderer; without the lock the
            // reader can go on filling the queue and stop() can set its flag.
            lock.unlock();
            const HRESULT hr = m_pin.deliver(sample.get());
            lock.lock();
            m_pin.noteDone(1);
            // The first refusal is kept and returned by later pushes, which is how the reader
            // learns that this pin is finished.
            if (hr != S_OK && m_result == S_OK) {
                m_result = hr;
                m_pin.noteDone(m_items.size());
                clearItems();
                // S_FALSE is a normal end and is not reported; neither is VFW_E_WRONG_STATE or a
                // failure during a stop. The lock is released so that the filter's event code does
                // not run under it.
                if (FAILED(hr) && hr != VFW_E_WRONG_STATE && !m_stopping) {
                    lock.unlock();
                    m_filter.notifyEvent(EC_ERRORABORT, hr, 0);
                    lock.lock();
                }
            } else if (m_result != S_OK) {
                m_pin.noteDone(m_items.size());
                clearItems();
            }
        }
    }

    void clearItems()
    {
        m_items.clear();
        m_bytes = 0;
    }

    SourceFilter &m_filter;
    SourceOutputPin &m_pin;
    std::mutex m_mutex; // guards everything below; m_changed signals every change
    std::condition_variable m_changed;
    std::deque<ComPtr<IMediaSample>> m_items;
    std::size_t m_bytes = 0; // bytesOf of every item
    bool m_endOfStream = false;
    bool m_stopping = false;
    HRESULT m_result = S_OK;
    std::thread m_thread; // last: starts once the rest exists
};

SourceOutputPin::SourceOutputPin(SourceFilter &source, const QString &name, std::vector<MediaType> types)
    : FixedTypeOutputPin(source, name, std::move(types)), m_source(source)
{}

std::uint64_t SourceOutputPin::queuedCount() const
{
    std::lock_guard lock(m_countMutex);
    return m_queued;
}

// Returns true once m_done reaches count, even if cancelled by then. The 10 ms wait lets cancelled
// be polled. It is called with m_countMutex held, so it must not call queuedCount() on this pin,
// which would lock the same mutex again. The counts run on across seeks and restarts.
bool SourceOutputPin::waitDelivered(std::uint64_t count, const std::function<bool()> &cancelled)
{
    std::unique_lock lock(m_countMutex);
    while (m_done < count) {
        if (cancelled())
            return false;
        m_countChanged.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}

void SourceOutputPin::noteQueued()
{
    std::lock_guard lock(m_countMutex);
    ++m_queued;
}

void SourceOutputPin::noteDone(std::uint64_t count)
{
    if (count == 0)
        return;
    {
        std::lock_guard lock(m_countMutex);
        m_done += count;
    }
    m_countChanged.notify_all();
}

HRESULT SourceOutputPin::queryPinInterface(const IID &iid, void **object)
{
    if (iid == IID_IMediaSeeking) {
        *object = static_cast<IMediaSeeking *>(&m_source);
        AddRef();
        return S_OK;
    }
    // The derived filter is asked before the base class, so it can add interfaces to a pin or
    // replace the base's answer, except for IMediaSeeking.
    if (SUCCEEDED(m_source.queryOutputPinInterface(*this, iid, object)))
        return S_OK;
    return FixedTypeOutputPin::queryPinInterface(iid, object);
}

SourceFilter::SourceFilter(const CLSID &classId, const QString &name) : BaseFilter(classId, name) {}

SourceFilter::~SourceFilter()
{
    m_stopRequested = true;
    m_queues.clear();
    if (m_thread.joinable())
        m_thread.join();
}

BasePin *SourceFilter::pin(int index)
{
    return index >= 0 && index < pinCount() ? m_pins[static_cast<std::size_t>(index)].get() : nullptr;
}

// The reference stays valid while more pins are added, because the vector holds pointers;
// removeOutputPins ends it.
SourceOutputPin &SourceFilter::addOutputPin(const QString &name, std::vector<MediaType> types)
{
    ScopedLock lock(filterLock());
    m_pins.push_back(std::make_unique<SourceOutputPin>(*this, name, std::move(types)));
    return *m_pins.back();
}

void SourceFilter::removeOutputPins()
{
    // Queues refer to their pins and the streaming thread indexes m_pins, so pins may be removed
    // only while nothing streams.
    ScopedLock lock(filterLock());
    m_pins.clear();
}

HRESULT SourceFilter::queryFilterInterface(const IID &iid, void **object)
{
    if (iid == IID_IMediaSeeking) {
        *object = static_cast<IMediaSeeking *>(this);
        AddRef();
        return S_OK;
    }
    return BaseFilter::queryFilterInterface(iid, object);
}

HRESULT SourceFilter::queryOutputPinInterface(SourceOutputPin &, const IID &, void **object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

void SourceFilter::availableRange(REFERENCE_TIME *earliest, REFERENCE_TIME *latest)
{
    *earliest = 0;
    *latest = mediaDuration();
}

HRESULT SourceFilter::onActive()
{
    startStreaming();
    return S_OK;
}

HRESULT SourceFilter::onInactive()
{
    // Without a flush, a delivery in progress has to be ended by its receiver being stopped. The
    // join inside also makes m_current final before it is read below.
    stopStreaming(false);
    m_start = m_current; // a later pause goes on from where the stream stopped
    return S_OK;
}

// The previous thread must have been joined, since assigning to a joinable std::thread terminates
// the program. The flag is cleared and the queues are built before the thread starts, because it
// reads both at once. It gets copies of the positions and rate and so needs no filter lock.
void SourceFilter::startStreaming()
{
    m_stopRequested = false;
    m_queues.clear();
    for (auto &p : m_pins)
        m_queues.push_back(p->isConnected() ? std::make_unique<OutputQueue>(*this, *p) : nullptr);
    m_thread = std::thread([this, start = m_start, stop = m_stop, rate = m_rate] { streamingMain(start, stop, rate); });
}

// Ends all threads in a fixed order. The begin of the flush frees deliveries blocked in a
// receiver, stopping the queues frees a reader waiting in push, and the queues are destroyed only
// after that reader is joined. The flush ends last, so no old sample can follow it. A thread that
// ran to its end is still joinable, so seeking after the end of the stream flushes and restarts as
// well.
void SourceFilter::stopStreaming(bool flush)
{
    if (!m_thread.joinable())
        return;
    m_stopRequested = true;
    if (flush) {
        for (auto &p : m_pins) {
            if (p->isConnected())
                p->deliverBeginFlush();
        }
    }
    for (auto &q : m_queues) {
        if (q)
            q->stop();
    }
    m_thread.join();
    m_queues.clear();
    if (flush) {
        for (auto &p : m_pins) {
            if (p->isConnected())
                p->deliverEndFlush();
        }
    }
}

void SourceFilter::streamingMain(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    std::vector<bool> done(m_pins.size());
    std::size_t live = 0;
    for (std::size_t i = 0; i < m_pins.size(); ++i) {
        done[i] = !m_queues[i];
        if (!done[i]) {
            ++live;
            // Sent from this thread before anything is pushed, so the segment reaches the receiver
            // ahead of its samples.
            m_pins[i]->deliverNewSegment(start, stop < 0 ? mediaDuration() : stop, rate);
        }
    }
    m_current = start;
    // With no connected pin the media is not even positioned, and S_FALSE skips the loop.
    HRESULT hr = live ? seekTo(start) : S_FALSE;
    while (hr == S_OK && live > 0 && !m_stopRequested) {
        int index = -1;
        ComPtr<IMediaSample> sample;
        hr = readSample(&index, sample);
        if (hr != S_OK || !sample)
            break;
        // Samples for unconnected or finished pins are dropped, while reading goes on for the
        // rest.
        if (index < 0 || static_cast<std::size_t>(index) >= done.size() || done[static_cast<std::size_t>(index)])
            continue;
        const auto slot = static_cast<std::size_t>(index);
        REFERENCE_TIME t0 = 0, t1 = 0;
        const HRESULT timed = sample->GetTime(&t0, &t1);
        if (SUCCEEDED(timed)) {
            // A sample starting at or after the stop ends just its own pin; the loop runs until
            // the other pins get there too. One that starts before the stop and ends after it is
            // delivered whole.
            if (stop >= 0 && t0 >= stop) {
                done[slot] = true;
                --live;
                continue;
            }
            // Follows the reader, so it can be ahead of delivery by what the queues hold.
            m_current = t0;
            // With start 20,000,000 and rate 2.0, a sample at 30,000,000 gets time 5,000,000. A
            // sample from before the start gets a negative time. Samples without times skip this
            // block and pass unchanged.
            const REFERENCE_TIME r0 = scaled(t0 - start, rate);
            const REFERENCE_TIME r1 = scaled(t1 - start, rate);
            sample->SetTime(&r0, timed == S_OK ? &r1 : nullptr);
        }
        // S_FALSE: the receiver wants no more; a failure ends that branch (the queue reported it).
        if (m_queues[slot]->push(std::move(sample), m_stopRequested) != S_OK) {
            done[slot] = true;
            --live;
        }
    }
    if (FAILED(hr) && !m_stopRequested)
        notifyEvent(EC_ERRORABORT, hr, 0);
    // A requested stop sends no end of stream, as the stream may be about to restart elsewhere.
    // After a read failure it is still sent, behind the samples already queued.
    if (!m_stopRequested) {
        if (stop >= 0)
            m_current = std::max<REFERENCE_TIME>(m_current, stop);
        for (auto &q : m_queues) {
            if (q)
                q->pushEndOfStream();
        }
    }
}

HRESULT SourceFilter::GetCapabilities(std::uint32_t *capabilities)
{
    if (!capabilities)
        return E_POINTER;
    *capabilities = kSeekingCapabilities;
    return S_OK;
}

HRESULT SourceFilter::GetDuration(REFERENCE_TIME *duration)
{
    if (!duration)
        return E_POINTER;
    *duration = mediaDuration();
    return S_OK;
}

HRESULT SourceFilter::GetStopPosition(REFERENCE_TIME *stop)
{
    if (!stop)
        return E_POINTER;
    // Not for the streaming thread: the lock may be held by a caller that is joining it.
    ScopedLock lock(filterLock());
    *stop = m_stop < 0 ? mediaDuration() : m_stop;
    return S_OK;
}

HRESULT SourceFilter::GetCurrentPosition(REFERENCE_TIME *current)
{
    if (!current)
        return E_POINTER;
    *current = m_current;
    return S_OK;
}

// Works out both new positions first, so a refused call leaves the stream running untouched. A
// relative stop counts from the duration while none is set: -100,000,000 with a duration of
// 600,000,000 gives 500,000,000.
HRESULT SourceFilter::SetPositions(REFERENCE_TIME *current, std::uint32_t currentFlags, REFERENCE_TIME *stop,
                                   std::uint32_t stopFlags)
{
    const std::uint32_t currentMode = currentFlags & AM_SEEKING_PositioningBitsMask;
    const std::uint32_t stopMode = stopFlags & AM_SEEKING_PositioningBitsMask;
    if ((currentMode != AM_SEEKING_NoPositioning && !current) || (stopMode != AM_SEEKING_NoPositioning && !stop))
        return E_POINTER;
    ScopedLock lock(filterLock());
    REFERENCE_TIME newStart = m_current;
    if (currentMode == AM_SEEKING_AbsolutePositioning)
        newStart = *current;
    else if (currentMode == AM_SEEKING_RelativePositioning)
        newStart = m_current + *current;
    REFERENCE_TIME newStop = m_stop;
    if (stopMode == AM_SEEKING_AbsolutePositioning)
        newStop = *stop;
    else if (stopMode == AM_SEEKING_RelativePositioning)
        newStop = (m_stop < 0 ? mediaDuration() : m_stop) + *stop;
    const REFERENCE_TIME duration = mediaDuration();
    if (newStart < 0 || newStart > duration)
        return E_INVALIDARG;
    // Setting the start again, even to the same position, does not return here but flushes and
    // restarts.
    if (currentMode == AM_SEEKING_NoPositioning && newStop == m_stop)
        return S_OK;
    const bool active = m_thread.joinable();
    // The fields change after the join; otherwise the old thread could overwrite m_current with
    // its next sample.
    if (active)
        stopStreaming(true);
    m_start = newStart;
    m_current = newStart;
    m_stop = newStop;
    if (active)
        startStreaming();
    return S_OK;
}

HRESULT SourceFilter::GetPositions(REFERENCE_TIME *current, REFERENCE_TIME *stop)
{
    if (current)
        GetCurrentPosition(current);
    if (stop)
        GetStopPosition(stop);
    return S_OK;
}

HRESULT SourceFilter::GetAvailable(REFERENCE_TIME *earliest, REFERENCE_TIME *latest)
{
    REFERENCE_TIME e = 0, l = 0;
    availableRange(&e, &l);
    if (earliest)
        *earliest = e;
    if (latest)
        *latest = l;
    return S_OK;
}

HRESULT SourceFilter::SetRate(double rate)
{
    // Written this way round, the test refuses NaN as well as zero and negative rates.
    if (!(rate > 0.0))
        return E_INVALIDARG;
    ScopedLock lock(filterLock());
    if (rate == m_rate)
        return S_OK;
    m_rate = rate;
    if (m_thread.joinable()) {
        stopStreaming(true);
        // Read after the join, so the new segment starts where the old reader ended. An inactive
        // filter just keeps the rate for its next start.
        m_start = m_current;
        startStreaming();
    }
    return S_OK;
}

HRESULT SourceFilter::GetRate(double *rate)
{
    if (!rate)
        return E_POINTER;
    ScopedLock lock(filterLock());
    *rate = m_rate;
    return S_OK;
}

} // namespace platform::graph
