#pragma once

#include "BasePin.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace platform::graph {

class BaseRenderer;

class RendererInputPin final : public BaseInputPin
{
public:
    RendererInputPin(BaseRenderer &renderer, const QString &name);
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT Receive(IMediaSample *sample) override;

protected:
    HRESULT receive(IMediaSample *sample) override;
    HRESULT endOfStream() override;
    HRESULT beginFlush() override;
    HRESULT endFlush() override;
    HRESULT queryPinInterface(const IID &iid, void **object) override;

private:
    BaseRenderer &m_renderer;
    // The renderer's flushes when the sample being received arrived (streaming thread only).
    std::uint64_t m_flushesAtArrival = 0;
};

// A filter with one input pin that presents samples: while paused it takes the first sample
// (preroll; the graph is in the intermediate state until then) and holds the stream; while running
// it presents each sample when the clock reaches its time, or at once without a clock. Reports
// EC_COMPLETE at the end of the stream. Streaming calls arrive on the upstream thread.
class BaseRenderer : public BaseFilter
{
public:
    BaseRenderer(const CLSID &classId, const QString &pinName = QStringLiteral("In"));

    int pinCount() override { return 1; }
    BasePin *pin(int index) override;
    RendererInputPin &inputPin() { return *m_pin; }

    // Samples presented since the filter last stopped (for tests and statistics).
    int renderedCount() const { return m_rendered.load(); }

protected:
    friend class RendererInputPin;

    virtual HRESULT checkMediaType(const AM_MEDIA_TYPE &type) = 0;
    // Presents one sample, on the streaming thread, with no lock held.
    virtual HRESULT renderSample(IMediaSample *sample) = 0;
    // The preroll sample of a pause, before it is held; a video renderer shows it as the still.
    virtual void onPrerollSample(IMediaSample *) {}
    // A flush ended (streaming thread, nothing arrives meanwhile): drop what is held.
    virtual void onEndFlush() {}
    // The stream ended (streaming thread, after the last sample was presented). A renderer that
    // plays from a queue of its own returns once that has played out, so that EC_COMPLETE follows
    // the end of what is heard or seen; a stop or a flush ends the wait.
    virtual void onEndOfStream() {}

    HRESULT onActive() override;
    HRESULT onInactive() override;
    HRESULT onRun(REFERENCE_TIME tStart) override;
    HRESULT onPause() override;
    HRESULT waitForPreroll(std::uint32_t timeoutMs) override;

private:
    // A sample that arrived before the last flush began is dropped, never shown as the still.
    HRESULT receiveSample(IMediaSample *sample, std::uint64_t flushesAtArrival);
    void wake();

    std::unique_ptr<RendererInputPin> m_pin;
    std::mutex m_mutex; // guards m_prerolled; waits for state changes sleep on m_changed
    std::condition_variable m_changed;
    bool m_prerolled = false;
    std::atomic<std::uint64_t> m_flushes{0}; // flushes begun; changed with m_mutex held
    std::atomic<int> m_rendered{0};
};

} // namespace platform::graph
