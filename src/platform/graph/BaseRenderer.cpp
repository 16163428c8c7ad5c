/*
 * Presents the samples of one input pin when they fall due, on the thread that delivers them. The
 * pin forwards its streaming calls to the renderer, where receiveSample marks the preroll, holds
 * the sample while paused, waits for the clock while running and then calls renderSample with
 * m_mutex released. State changes, flushes and the end of the stream go through wake(), so that a
 * held sample and waitForPreroll look at the state again. wake() locks the non-recursive m_mutex
 * itself, so callers must have released it.
 */
#include "BaseRenderer.h"

#include <chrono>

namespace platform::graph {

namespace {

// Clock waits sleep in slices so that state changes are seen promptly.
constexpr auto kWaitSlice = std::chrono::milliseconds(10);

} // namespace

RendererInputPin::RendererInputPin(BaseRenderer &renderer, const QString &name)
    : BaseInputPin(renderer, name, true), m_renderer(renderer)
{}

HRESULT RendererInputPin::checkMediaType(const AM_MEDIA_TYPE &type)
{
    return m_renderer.checkMediaType(type);
}

HRESULT RendererInputPin::Receive(IMediaSample *sample)
{
    // Counted before the pin's checks: a flush that begins and ends while the sample is on its
    // way still drops it.
    m_flushesAtArrival = m_renderer.m_flushes.load();
    return BaseInputPin::Receive(sample);
}

HRESULT RendererInputPin::receive(IMediaSample *sample)
{
    return m_renderer.receiveSample(sample, m_flushesAtArrival);
}

HRESULT RendererInputPin::endOfStream()
{
    {
        std::lock_guard lock(m_renderer.m_mutex);
        // A stream that ends before its first sample also completes the pause; otherwise
        // waitForPreroll would sit out its whole timeout.
        m_renderer.m_prerolled = true;
    }
    m_renderer.wake();
    m_renderer.onEndOfStream();
    return S_OK;
}

HRESULT RendererInputPin::beginFlush()
{
    {
        std::lock_guard lock(m_renderer.m_mutex);
        ++m_renderer.m_flushes;
    }
    m_renderer.wake();
    return S_OK;
}

HRESULT RendererInputPin::endFlush()
{
    m_renderer.onEndFlush();
    std::lock_guard lock(m_renderer.m_mutex);
    // A flush while paused discards the still, so the pause reads as intermediate again until the
    // next sample has prerolled.
    if (m_renderer.state() == State_Paused)
        m_renderer.m_prerolled = false;
    return S_OK;
}

HRESULT RendererInputPin::queryPinInterface(const IID &iid, void **object)
{
    return BaseInputPin::queryPinInterface(iid, object);
}

BaseRenderer::BaseRenderer(const CLSID &classId, const QString &pinName)
    : BaseFilter(classId), m_pin(std::make_unique<RendererInputPin>(*this, pinName))
{}

BasePin *BaseRenderer::pin(int index)
{
    return index == 0 ? m_pin.get() : nullptr;
}

void BaseRenderer::wake()
{
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

HRESULT BaseRenderer::onActive()
{
    std::lock_guard lock(m_mutex);
    // An unconnected pin will get no sample, so there is no preroll to wait for.
    m_prerolled = !m_pin->isConnected();
    m_rendered = 0;
    return S_OK;
}

HRESULT BaseRenderer::onInactive()
{
    {
        std::lock_guard lock(m_mutex);
        m_prerolled = false;
    }
    wake();
    return S_OK;
}

HRESULT BaseRenderer::onRun(REFERENCE_TIME tStart)
{
    const HRESULT hr = BaseFilter::onRun(tStart);
    wake();
    return hr;
}

HRESULT BaseRenderer::onPause()
{
    wake();
    return S_OK;
}

HRESULT BaseRenderer::waitForPreroll(std::uint32_t timeoutMs)
{
    std::unique_lock lock(m_mutex);
    const bool done = m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                         [this] { return m_prerolled || state() != State_Paused; });
    return done ? S_OK : VFW_S_STATE_INTERMEDIATE;
}

HRESULT BaseRenderer::receiveSample(IMediaSample *sample, std::uint64_t flushesAtArrival)
{
    REFERENCE_TIME start = 0, stop = 0;
    const bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
    std::unique_lock lock(m_mutex);
    // A count of 4 on arrival and 5 here means that a flush began in between, even if it has
    // already ended and isFlushing() is false again.
    if (m_flushes.load() != flushesAtArrival)
        return S_FALSE;
    if (state() == State_Paused && !m_prerolled) {
        // The still is in place before the pause reads as complete.
        lock.unlock();
        onPrerollSample(sample);
        lock.lock();
        m_prerolled = true;
        m_changed.notify_all();
    }
    for (;;) {
        if (m_pin->isFlushing())
            return S_FALSE;
        const FILTER_STATE s = state();
        if (s == State_Stopped)
            return VFW_E_WRONG_STATE;
        if (s == State_Paused) {
            m_changed.wait_for(lock, kWaitSlice);
            continue;
        }
        // Running: present when the clock reaches the sample's time (at once without a clock).
        REFERENCE_TIME now = 0;
        if (!timed || !streamTime(&now) || now >= start)
            break;
        // Reference time counts units of 100 ns, so dividing by 10 gives microseconds: 250000
        // units are 25 ms, waited as slices of 10, 10 and about 5 ms unless a wake comes sooner.
        const auto remaining = std::chrono::microseconds((start - now) / 10);
        m_changed.wait_for(lock, std::min<std::chrono::microseconds>(remaining, kWaitSlice));
    }
    lock.unlock();
    const HRESULT hr = renderSample(sample);
    ++m_rendered;
    return hr;
}

} // namespace platform::graph
