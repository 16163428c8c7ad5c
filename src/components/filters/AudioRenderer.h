#pragma once

#include "platform/graph/BaseRenderer.h"
#include "platform/graph/SystemClock.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

namespace filters {

class AudioDeviceOutput;

// What the audio renderer has queued for its output and what the output has played, shared by
// the renderer (streaming thread), the output (its own thread) and the clock. At most 0.5 s.
class AudioPlayBuffer
{
public:
    void configure(int channels, int rate);
    int channels() const { return m_channels; }
    int rate() const { return m_rate; }

    // Waits while the buffer is full; false when `cancelled` turned true first.
    bool push(std::span<const std::int16_t> samples, platform::graph::REFERENCE_TIME start,
              const std::function<bool()> &cancelled);
    // Takes up to `frames` frames into `out` (resized to what was taken).
    void take(std::size_t frames, std::vector<std::int16_t> &out);
    void clear();
    // Waits until everything queued was taken; false when `cancelled` turned true first.
    bool waitDrained(const std::function<bool()> &cancelled);
    // Stream time up to which samples were played; false before any.
    bool playedUntil(platform::graph::REFERENCE_TIME *time);

private:
    std::mutex m_mutex; // guards everything below
    std::condition_variable m_changed;
    std::deque<std::int16_t> m_samples;
    platform::graph::REFERENCE_TIME m_nextStart = 0; // stream time of the first queued sample
    platform::graph::REFERENCE_TIME m_played = 0;
    bool m_havePlayed = false;
    int m_channels = 0;
    int m_rate = 0;
};

// The audio renderer: 16-bit PCM played through the default audio device on a thread of its own,
// or through a null sink that consumes as its time source runs when there is no device (or a test
// asks). Volume and balance in hundredths of a decibel act on the samples. It offers the graph a
// clock that follows the played samples and its time source otherwise. Samples arrive on the
// streaming thread; IBasicAudio and state calls on the graph's thread.
class AudioRenderer final : public platform::graph::BaseRenderer, public platform::graph::IBasicAudio
{
public:
    AudioRenderer();

    HRESULT QueryInterface(const IID &iid, void **object) override { return BaseRenderer::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return BaseRenderer::AddRef(); }
    std::uint32_t Release() override { return BaseRenderer::Release(); }

    HRESULT put_Volume(std::int32_t volume) override;
    HRESULT get_Volume(std::int32_t *volume) override;
    HRESULT put_Balance(std::int32_t balance) override;
    HRESULT get_Balance(std::int32_t *balance) override;

    // Every renderer made after this call uses the null sink (tests, benchmarks). Also set by the
    // environment variable CLIPWRIGHT_NULL_AUDIO.
    static void useNullSinkAlways(bool on);
    // Samples as the sink consumes them (output thread). Set while stopped.
    using SampleTap = std::function<void(std::span<const std::int16_t>)>;
    void setSampleTap(SampleTap tap);
    // True while the null sink plays (no device, a lost device, or asked for).
    bool usingNullSink() const { return m_nullSink.load(); }
    // Where the clock and the null sink's pace read the time; the monotonic clock unless set.
    // Set while stopped: the clock's time jumps with its source.
    void setTimeSource(platform::graph::TimeSource source);

    // The output's thread: consumes `frames` frames (the null sink: what the elapsed time asks).
    void consume(std::size_t frames, std::int16_t *target);
    // The device output failed: the null sink takes over, the clock running on.
    void deviceLost();

protected:
    ~AudioRenderer() override;

    HRESULT queryFilterInterface(const IID &iid, void **object) override;
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT renderSample(platform::graph::IMediaSample *sample) override;
    void onEndFlush() override;
    void onEndOfStream() override;
    HRESULT onActive() override;
    HRESULT onInactive() override;
    HRESULT onRun(platform::graph::REFERENCE_TIME tStart) override;
    HRESULT onPause() override;

private:
    class Clock;

    void startNullSink();
    void stopNullSink();
    void nullSinkMain();
    void applyGain(std::int16_t *samples, std::size_t count) const;

    std::shared_ptr<AudioPlayBuffer> m_buffer = std::make_shared<AudioPlayBuffer>();
    platform::ComPtr<Clock> m_clock;
    std::atomic<std::int32_t> m_volume{0};
    std::atomic<std::int32_t> m_balance{0};
    std::atomic<bool> m_nullSink{false};
    std::atomic<bool> m_running{false};
    std::mutex m_tapMutex; // guards m_tap
    SampleTap m_tap;
    // The null sink's thread, started by the graph thread or a lost device, joined by the graph thread.
    std::mutex m_sinkMutex; // guards m_nullThread
    std::thread m_nullThread;
    std::atomic<bool> m_nullStop{false};
    std::unique_ptr<AudioDeviceOutput> m_device; // graph thread
};

} // namespace filters
