/*
 * Plays 16-bit PCM and derives a reference clock from what has been played. renderSample applies
 * volume and balance and pushes into a bounded buffer, blocking while it is full; the output side,
 * a Qt audio device or a timed thread in its place, pulls through consume, which hands the frames
 * to the tap and steers the clock by their stream time. onActive sets the buffer's format before
 * an output starts, onRun and onPause gate consumption through m_running, and onInactive ends both
 * outputs before it clears the buffer.
 */
#include "AudioRenderer.h"

#include "FfmpegError.h"
#include "FilterIds.h"

#include "platform/base/Time.h"
#include "platform/graph/MediaType.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace filters {

using namespace platform::graph;
using platform::ComPtr;

namespace {

constexpr REFERENCE_TIME kOneSecond = platform::kUnitsPerSecond;
constexpr REFERENCE_TIME kMaxBuffered = kOneSecond / 2;
constexpr auto kNullSinkTick = std::chrono::milliseconds(5);
// The clock moves toward the played position by at most this much per correction.
constexpr REFERENCE_TIME kMaxClockStep = 10'000;

std::atomic<bool> g_nullSinkAlways{false};

// Fills wfx as a side effect of the test; its fields are examined only after readFormat has
// succeeded. The bounds on channels and rate keep the later buffer arithmetic away from zero and
// from huge values.
bool pcmFormat(const AM_MEDIA_TYPE &type, WAVEFORMATEX &wfx)
{
    return type.majortype == MEDIATYPE_Audio && type.formattype == FORMAT_WaveFormatEx && readFormat(type, wfx) &&
           wfx.wFormatTag == WAVE_FORMAT_PCM && wfx.wBitsPerSample == 16 && wfx.nChannels > 0 &&
           wfx.nChannels <= 8 && wfx.nSamplesPerSec >= 1000 && wfx.nSamplesPerSec <= 768000;
}

// Converts hundredths of a decibel to a linear factor: 0 gives 1.0, -600 about 0.501 and -2000
// gives 0.1. From -10000 down the result is exactly 0, full silence, not the 0.00001 the formula
// would give.
double gainOf(std::int32_t hundredthsDb)
{
    return hundredthsDb <= -10000 ? 0.0 : std::pow(10.0, double(hundredthsDb) / 2000.0);
}

} // namespace

void AudioPlayBuffer::configure(int channels, int rate)
{
    std::lock_guard lock(m_mutex);
    m_channels = channels;
    m_rate = rate;
    m_samples.clear();
    // m_nextStart needs no reset here: the first push into the empty queue sets it.
    m_havePlayed = false;
}

bool AudioPlayBuffer::push(std::span<const std::int16_t> samples, REFERENCE_TIME start,
                           const std::function<bool()> &cancelled)
{
    std::unique_lock lock(m_mutex);
    if (m_channels <= 0 || m_rate <= 0)
        return false;
    // Counted in single samples, not frames: at 48000 Hz stereo, 24000 frames times 2 channels is
    // 48000.
    const std::size_t capacity = static_cast<std::size_t>(kMaxBuffered * m_rate / kOneSecond) * m_channels;
    std::size_t offset = 0;
    // The start time counts only for an empty queue. Otherwise the new samples are taken to follow
    // the queued ones directly, and take() keeps m_nextStart moving by the frames it removes.
    if (m_samples.empty())
        m_nextStart = start;
    while (offset < samples.size()) {
        if (cancelled())
            return false;
        const std::size_t room = capacity > m_samples.size() ? capacity - m_samples.size() : 0;
        if (room == 0) {
            // The wait is cut to 10 ms because the condition behind cancelled() does not notify
            // m_changed; it has to be polled. The mutex is released while waiting, which lets
            // take() make room.
            m_changed.wait_for(lock, std::chrono::milliseconds(10));
            continue;
        }
        const std::size_t n = std::min(room, samples.size() - offset);
        m_samples.insert(m_samples.end(), samples.begin() + offset, samples.begin() + offset + n);
        offset += n;
    }
    return true;
}

void AudioPlayBuffer::take(std::size_t frames, std::vector<std::int16_t> &out)
{
    std::lock_guard lock(m_mutex);
    out.clear();
    if (m_channels <= 0)
        return;
    // Rounded down to whole frames so that the channels stay aligned: with 5 stereo samples queued
    // and 10 frames asked for, 4 samples are taken.
    const std::size_t n = std::min(frames * m_channels, m_samples.size() / m_channels * m_channels);
    out.assign(m_samples.begin(), m_samples.begin() + n);
    m_samples.erase(m_samples.begin(), m_samples.begin() + n);
    if (n > 0) {
        // After the removal m_nextStart is the time of the new first sample, which is also the end
        // of what was just taken, so it doubles as the played position.
        m_nextStart += static_cast<REFERENCE_TIME>(n / m_channels) * kOneSecond / m_rate;
        m_played = m_nextStart;
        m_havePlayed = true;
        m_changed.notify_all();
    }
}

void AudioPlayBuffer::clear()
{
    std::lock_guard lock(m_mutex);
    m_samples.clear();
    // Played time from before a flush must not steer the clock, so playedUntil fails until the
    // next take.
    m_havePlayed = false;
    m_changed.notify_all();
}

bool AudioPlayBuffer::waitDrained(const std::function<bool()> &cancelled)
{
    std::unique_lock lock(m_mutex);
    while (!m_samples.empty()) {
        if (cancelled())
            return false;
        // take() and clear() wake this wait; the timeout is there for cancelled(), as in push.
        m_changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    return true;
}

bool AudioPlayBuffer::playedUntil(REFERENCE_TIME *time)
{
    std::lock_guard lock(m_mutex);
    if (!m_havePlayed)
        return false;
    *time = m_played;
    return true;
}

// The renderer's clock: its time source moved gently toward the played samples' time, never
// backwards. Any thread.
class AudioRenderer::Clock final : public platform::RefCounted<IReferenceClock>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object,
                                             {{IID_IReferenceClock, static_cast<IReferenceClock *>(this)}});
    }
    HRESULT GetTime(REFERENCE_TIME *time) override
    {
        if (!time)
            return E_POINTER;
        std::lock_guard lock(m_mutex);
        // A correction may have lowered m_offset, so the raw sum can fall below an earlier answer.
        // The clock then stands still at m_last until the sum passes it.
        m_last = std::max(m_last, m_source() + m_offset);
        *time = m_last;
        return S_OK;
    }
    // The played samples say the clock should read `target` now.
    void follow(REFERENCE_TIME target)
    {
        std::lock_guard lock(m_mutex);
        // Measured against the uncorrected sum, not m_last. An error of 25,000 is worked off in
        // steps of 10,000, 10,000 and 5,000 if target and source advance alike.
        const REFERENCE_TIME error = target - (m_source() + m_offset);
        m_offset += std::clamp(error, -kMaxClockStep, kMaxClockStep);
    }
    // The time source's reading, not moved toward the samples.
    REFERENCE_TIME sourceNow()
    {
        std::lock_guard lock(m_mutex);
        return m_source();
    }
    void setSource(TimeSource source)
    {
        std::lock_guard lock(m_mutex);
        m_source = std::move(source);
    }

private:
    std::mutex m_mutex; // guards everything below
    TimeSource m_source = monotonicNow;
    // Sum of the corrections made by follow(), added to each reading of the source.
    REFERENCE_TIME m_offset = 0;
    REFERENCE_TIME m_last = 0;
};

// Pulls samples for the device from the renderer; silence while nothing is queued.
class AudioPullDevice final : public QIODevice
{
public:
    explicit AudioPullDevice(AudioRenderer &renderer, int frameBytes) : m_renderer(renderer), m_frameBytes(frameBytes)
    {}

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const std::size_t frames = static_cast<std::size_t>(maxSize / m_frameBytes);
        // Silence is laid down first because consume() may fill fewer frames than asked, or none
        // while the renderer is not running. The full length is returned all the same, so the sink
        // is not told that data ran out.
        std::memset(data, 0, static_cast<std::size_t>(frames) * m_frameBytes);
        m_renderer.consume(frames, reinterpret_cast<std::int16_t *>(data));
        return static_cast<qint64>(frames) * m_frameBytes;
    }
    qint64 writeData(const char *, qint64) override { return -1; }
    // A constant nonzero figure: there is always something to read, since missing sound is
    // replaced by silence.
    qint64 bytesAvailable() const override { return 1 << 16; }

private:
    AudioRenderer &m_renderer;
    const int m_frameBytes;
};

// The device side: a QAudioSink on a thread of its own with an event loop. Made and ended on the
// graph's thread; the sink and its source live on the output thread.
class AudioDeviceOutput
{
public:
    static std::unique_ptr<AudioDeviceOutput> open(AudioRenderer &renderer, int channels, int rate)
    {
        if (!QCoreApplication::instance())
            return nullptr;
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return nullptr;
        QAudioFormat format;
        format.setChannelCount(channels);
        format.setSampleRate(rate);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            return nullptr;
        auto out = std::unique_ptr<AudioDeviceOutput>(new AudioDeviceOutput);
        // The anchor moves to the output thread so that calls invoked on it run there. The thread
        // must be started before the blocking call below, which would otherwise wait forever.
        out->m_anchor.moveToThread(&out->m_thread);
        out->m_thread.start();
        bool started = false;
        AudioDeviceOutput *self = out.get();
        // Blocking lets the lambda use this function's locals by reference, and makes `started`
        // valid on return. The sink and pull device are created inside it so that they belong to
        // the output thread.
        QMetaObject::invokeMethod(
            &out->m_anchor,
            [&, self] {
                self->m_sink = new QAudioSink(device, format);
                self->m_pull = new AudioPullDevice(renderer, channels * 2);
                self->m_pull->open(QIODevice::ReadOnly);
                // A tenth of a second in bytes, at 2 bytes a sample: 48000 Hz stereo gives 19200.
                self->m_sink->setBufferSize(rate * channels * 2 / 10);
                QAudioSink *sink = self->m_sink;
                QObject::connect(sink, &QAudioSink::stateChanged, sink, [sink, &renderer](QAudio::State s) {
                    // An ordinary stop() also reaches the stopped state, so only a stop with an
                    // error counts as a loss.
                    if (s == QAudio::StoppedState && sink->error() != QAudio::NoError)
                        renderer.deviceLost();
                });
                sink->start(self->m_pull);
                // The sink is opened ahead of running and held suspended; onRun resumes it.
                sink->suspend();
                started = sink->error() == QAudio::NoError;
            },
            Qt::BlockingQueuedConnection);
        if (!started)
            return nullptr;
        return out;
    }

    ~AudioDeviceOutput()
    {
        // The sink is stopped and deleted on the thread it lives on, and before the pull device it
        // reads from. The event loop must still be running for this, so quit() comes afterwards.
        QMetaObject::invokeMethod(
            &m_anchor,
            [this] {
                if (m_sink)
                    m_sink->stop();
                delete m_sink;
                delete m_pull;
                m_sink = nullptr;
                m_pull = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait(2000);
    }

    void suspend(bool on)
    {
        // Queued, so the caller does not wait for the device. The destructor's blocking call is
        // posted to the same object later and therefore runs after any pending suspend or resume.
        QMetaObject::invokeMethod(
            &m_anchor,
            [this, on] {
                if (m_sink)
                    on ? m_sink->suspend() : m_sink->resume();
            },
            Qt::QueuedConnection);
    }

private:
    AudioDeviceOutput() = default;
    QThread m_thread;
    QObject m_anchor;                  // lives on m_thread: the target of the calls made there
    QAudioSink *m_sink = nullptr;      // output thread
    AudioPullDevice *m_pull = nullptr; // output thread
};

AudioRenderer::AudioRenderer()
    : BaseRenderer(CLSID_DSoundRender, QStringLiteral("Audio Input pin (rendered)")),
      m_clock(ComPtr<Clock>::attach(new Clock))
{}

AudioRenderer::~AudioRenderer()
{
    // The device goes first, since a loss it reports can start the null sink thread; that thread
    // must be joined before its std::thread member is destroyed.
    m_device.reset();
    stopNullSink();
}

void AudioRenderer::useNullSinkAlways(bool on)
{
    // Read in onActive, so a change takes effect at a renderer's next activation and leaves a
    // running output alone.
    g_nullSinkAlways = on;
}

void AudioRenderer::setTimeSource(TimeSource source)
{
    // An empty function selects the monotonic clock again; the clock calls its source without
    // checking it.
    m_clock->setSource(source ? std::move(source) : TimeSource(monotonicNow));
}

void AudioRenderer::setSampleTap(SampleTap tap)
{
    std::lock_guard lock(m_tapMutex);
    m_tap = std::move(tap);
}

HRESULT AudioRenderer::queryFilterInterface(const IID &iid, void **object)
{
    if (iid == IID_IBasicAudio) {
        *object = static_cast<IBasicAudio *>(this);
        AddRef();
        return S_OK;
    }
    // The clock is an object of its own, so the reference handed out is counted on it and not on
    // the filter.
    if (iid == IID_IReferenceClock)
        return m_clock->QueryInterface(iid, object);
    return BaseRenderer::queryFilterInterface(iid, object);
}

HRESULT AudioRenderer::checkMediaType(const AM_MEDIA_TYPE &type)
{
    WAVEFORMATEX wfx;
    return pcmFormat(type, wfx) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AudioRenderer::put_Volume(std::int32_t volume)
{
    if (volume > 0 || volume < -10000)
        return E_INVALIDARG;
    // Stored only; applyGain reads it for each arriving sample, so sound already queued keeps its
    // earlier volume.
    m_volume = volume;
    return S_OK;
}

HRESULT AudioRenderer::get_Volume(std::int32_t *volume)
{
    if (!volume)
        return E_POINTER;
    *volume = m_volume;
    return S_OK;
}

HRESULT AudioRenderer::put_Balance(std::int32_t balance)
{
    if (balance > 10000 || balance < -10000)
        return E_INVALIDARG;
    m_balance = balance;
    return S_OK;
}

HRESULT AudioRenderer::get_Balance(std::int32_t *balance)
{
    if (!balance)
        return E_POINTER;
    *balance = m_balance;
    return S_OK;
}

// Works in place on interleaved samples. With volume -600 and balance 2000 the left factor is
// 0.501 * 0.1, about 0.05, and the right stays at 0.501. Mono sound and channels past the second
// get the volume alone.
void AudioRenderer::applyGain(std::int16_t *samples, std::size_t count) const
{
    const int channels = m_buffer->channels();
    const double gain = gainOf(m_volume);
    const std::int32_t balance = m_balance;
    // Balance lowers the other side: positive values the left channel, negative the right.
    const double left = gain * (balance > 0 ? gainOf(-balance) : 1.0);
    const double right = gain * (balance < 0 ? gainOf(balance) : 1.0);
    // Full volume and centred balance leave the samples untouched and skip the loop.
    if (left == 1.0 && right == 1.0)
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const bool isRight = channels >= 2 && i % static_cast<std::size_t>(channels) == 1;
        const bool isLeft = channels >= 2 && i % static_cast<std::size_t>(channels) == 0;
        const double g = isLeft ? left : isRight ? right : gain;
        samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(samples[i] * g), -32768L, 32767L));
    }
}

HRESULT AudioRenderer::renderSample(IMediaSample *sample)
{
    std::uint8_t *data = nullptr;
    const std::int32_t bytes = sample->GetActualDataLength();
    if (FAILED(sample->GetPointer(&data)) || bytes <= 0)
        return S_OK;
    // The samples are copied so that the gain does not alter the upstream buffer; an odd last byte
    // is dropped.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(bytes) / 2);
    std::memcpy(samples.data(), data, samples.size() * 2);
    applyGain(samples.data(), samples.size());
    REFERENCE_TIME start = 0, stop = 0;
    sample->GetTime(&start, &stop);
    if (m_nullSink && !clock()) {
        // Without a clock samples are rendered as fast as they come: the null sink takes them at once.
        std::lock_guard lock(m_tapMutex);
        if (m_tap)
            m_tap(samples);
        return S_OK;
    }
    // Blocking here paces the streaming thread. A flush or stop ends the wait, and whatever was
    // not yet queued is dropped, which is why the result is not used.
    m_buffer->push(samples, start, [this] { return inputPin().isFlushing() || state() == State_Stopped; });
    return S_OK;
}

void AudioRenderer::consume(std::size_t frames, std::int16_t *target)
{
    // While not running, nothing is taken and the target is left as it is; queued samples stay for
    // the next run.
    if (!m_running)
        return;
    std::vector<std::int16_t> taken;
    m_buffer->take(frames, taken);
    if (taken.empty())
        return;
    if (target)
        std::memcpy(target, taken.data(), taken.size() * 2);
    {
        std::lock_guard lock(m_tapMutex);
        if (m_tap)
            m_tap(taken);
    }
    REFERENCE_TIME played = 0;
    // Played time is stream time, so the run's start time is added to compare it with the clock.
    // When nothing was taken there is no correction, and the clock simply runs on with its source.
    if (m_buffer->playedUntil(&played))
        m_clock->follow(startTime() + played);
}

void AudioRenderer::onEndFlush()
{
    m_buffer->clear();
}

void AudioRenderer::onEndOfStream()
{
    // The completion waits for the queued sound: a graph stopped on it would cut the end off.
    m_buffer->waitDrained([this] { return inputPin().isFlushing() || state() == State_Stopped; });
}

HRESULT AudioRenderer::onActive()
{
    WAVEFORMATEX wfx;
    if (!pcmFormat(inputPin().connectionType(), wfx))
        return BaseRenderer::onActive();
    // Must precede both outputs and the first push: they need the channel count and rate, and push
    // refuses samples while either is zero.
    m_buffer->configure(wfx.nChannels, static_cast<int>(wfx.nSamplesPerSec));
    const bool forced = g_nullSinkAlways || !qEnvironmentVariableIsEmpty("CLIPWRIGHT_NULL_AUDIO");
    if (!forced)
        m_device = AudioDeviceOutput::open(*this, wfx.nChannels, static_cast<int>(wfx.nSamplesPerSec));
    // Reached without a device when one was not wanted, or when open() found none that fits the
    // format.
    if (!m_device)
        startNullSink();
    return BaseRenderer::onActive();
}

HRESULT AudioRenderer::onInactive()
{
    // Cleared first so that neither output consumes further samples during the shutdown.
    m_running = false;
    const HRESULT hr = BaseRenderer::onInactive();
    // The device first: a loss it reports meanwhile has started the null sink before it is ended.
    m_device.reset();
    stopNullSink();
    m_buffer->clear();
    return hr;
}

HRESULT AudioRenderer::onRun(REFERENCE_TIME tStart)
{
    // Set before the device resumes; its first pulls would otherwise return silence.
    m_running = true;
    if (m_device)
        m_device->suspend(false);
    return BaseRenderer::onRun(tStart);
}

HRESULT AudioRenderer::onPause()
{
    // The suspend is only queued, so this flag is what stops consumption at once; pulls until then
    // yield silence.
    m_running = false;
    if (m_device)
        m_device->suspend(true);
    return BaseRenderer::onPause();
}

void AudioRenderer::deviceLost()
{
    qCWarning(lcFilters, "the audio device was lost; playing on without sound");
    startNullSink();
}

void AudioRenderer::startNullSink()
{
    std::lock_guard lock(m_sinkMutex);
    // The exchange makes a second start harmless: assigning to a std::thread that is still
    // joinable would end the program.
    if (m_nullSink.exchange(true))
        return;
    m_nullStop = false;
    m_nullThread = std::thread([this] { nullSinkMain(); });
}

void AudioRenderer::stopNullSink()
{
    std::lock_guard lock(m_sinkMutex);
    m_nullStop = true;
    if (m_nullThread.joinable())
        m_nullThread.join();
    m_nullSink = false;
}

void AudioRenderer::nullSinkMain()
{
    // Consumes what the clock's time source allows: the frames due since the last tick, carrying
    // the remainder.
    REFERENCE_TIME last = m_clock->sourceNow();
    // Fraction of a frame carried over: 5 ms at 44100 Hz is 220.5 frames, so one tick takes 220
    // and the next 221.
    double owed = 0.0;
    while (!m_nullStop) {
        std::this_thread::sleep_for(kNullSinkTick);
        const REFERENCE_TIME at = m_clock->sourceNow();
        const double seconds = double(at - last) / double(kOneSecond);
        // Moved on even while paused, so that the paused time is not owed once running resumes.
        last = at;
        if (!m_running) {
            owed = 0.0;
            continue;
        }
        owed += seconds * m_buffer->rate();
        const auto frames = static_cast<std::size_t>(owed);
        owed -= static_cast<double>(frames);
        consume(frames, nullptr);
    }
}

} // namespace filters
