/*
 * Passes samples through a filter while letting the application look at them, and adds a renderer
 * that discards what it gets. The application's settings and the streaming thread's transform meet
 * in members guarded by one mutex. transform copies the callback settings under the lock, stores
 * the sample, then calls out with the lock released. onActive rearms the one-shot state for each
 * run.
 */
#include "SampleGrabber.h"

#include <cstring>

namespace filters {

using namespace platform::graph;
using platform::ComPtr;

SampleGrabber::SampleGrabber() : TransformFilter(CLSID_SampleGrabber, QStringLiteral("Input"), QStringLiteral("Output"))
{}

HRESULT SampleGrabber::queryFilterInterface(const IID &iid, void **object)
{
    if (iid == IID_ISampleGrabber) {
        *object = static_cast<ISampleGrabber *>(this);
        // The caller receives a counted interface pointer, as COM requires.
        AddRef();
        return S_OK;
    }
    return TransformFilter::queryFilterInterface(iid, object);
}

HRESULT SampleGrabber::SetOneShot(bool oneShot)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_oneShot = oneShot;
    return S_OK;
}

HRESULT SampleGrabber::SetMediaType(const AM_MEDIA_TYPE *type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accepted = type ? MediaType(*type) : MediaType();
    return S_OK;
}

HRESULT SampleGrabber::GetConnectedMediaType(AM_MEDIA_TYPE *type)
{
    if (!type)
        return E_POINTER;
    if (!inputPin().isConnected())
        return VFW_E_NOT_CONNECTED;
    return CopyMediaType(type, &inputPin().connectionType());
}

HRESULT SampleGrabber::SetBufferSamples(bool buffer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bufferSamples = buffer;
    // This drops the copied bytes but not m_lastSample, so GetCurrentSample still works
    // afterwards.
    if (!buffer)
        m_buffer.clear();
    return S_OK;
}

// Callers ask twice: a null buffer returns the needed size, then a buffer of at least that size is
// filled. Too small a size fails and leaves *size unchanged.
HRESULT SampleGrabber::GetCurrentBuffer(std::int32_t *size, std::uint8_t *buffer)
{
    if (!size)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bufferSamples)
        return E_INVALIDARG;
    if (!m_lastSample)
        return VFW_E_WRONG_STATE;
    const auto length = static_cast<std::int32_t>(m_buffer.size());
    if (!buffer) {
        *size = length;
        return S_OK;
    }
    if (*size < length)
        return E_OUTOFMEMORY;
    std::memcpy(buffer, m_buffer.data(), m_buffer.size());
    *size = length;
    return S_OK;
}

// The temporary ComPtr adds a reference and detach passes it to the caller, who must release it.
HRESULT SampleGrabber::GetCurrentSample(IMediaSample **sample)
{
    if (!sample)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    *sample = nullptr;
    if (!m_lastSample)
        return VFW_E_WRONG_STATE;
    *sample = ComPtr<IMediaSample>(m_lastSample).detach();
    return S_OK;
}

HRESULT SampleGrabber::SetCallback(ISampleGrabberCB *callback, std::int32_t which)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_callback = callback;
    m_which = which;
    return S_OK;
}

HRESULT SampleGrabber::checkInputType(const AM_MEDIA_TYPE &type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return matchesPartialType(type, m_accepted) ? S_OK : S_FALSE;
}

HRESULT SampleGrabber::outputTypeAt(const AM_MEDIA_TYPE &input, int index, MediaType &type)
{
    if (index != 0)
        return VFW_S_NO_MORE_ITEMS;
    type = input;
    return S_OK;
}

HRESULT SampleGrabber::onActive()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_oneShotDone = false;
    // The base call runs with the non-recursive mutex held, so it must not reach a method here
    // that locks it.
    return TransformFilter::onActive();
}

HRESULT SampleGrabber::transform(IMediaSample *input, ComPtr<IMediaSample> &output)
{
    ISampleGrabberCB *callback = nullptr;
    std::int32_t which = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // After a one-shot sample, later ones are dropped before the callback or the stored sample
        // is touched.
        if (m_oneShotDone)
            return S_FALSE;
        callback = m_callback;
        which = m_which;
        if (m_bufferSamples) {
            std::uint8_t *data = nullptr;
            if (SUCCEEDED(input->GetPointer(&data)) && data)
                m_buffer.assign(data, data + input->GetActualDataLength());
        }
        m_lastSample = ComPtr<IMediaSample>(input);
        // A callback that calls SetOneShot changes m_oneShot alone, so the new setting counts from
        // the next sample.
        m_oneShotDone = m_oneShot;
    }
    // The callback runs without our lock: it may call back into the grabber or the graph.
    if (callback) {
        REFERENCE_TIME start = 0, stop = 0;
        // A sample without a time stamp is reported at 0.0 seconds.
        const double seconds = SUCCEEDED(input->GetTime(&start, &stop)) ? platform::unitsToSeconds(start) : 0.0;
        if (which == 0) { // any other kind: BufferCB
            callback->SampleCB(seconds, input);
        } else {
            std::uint8_t *data = nullptr;
            if (SUCCEEDED(input->GetPointer(&data)) && data)
                callback->BufferCB(seconds, data, input->GetActualDataLength());
        }
    }
    output = ComPtr<IMediaSample>(input);
    bool oneShotEnded = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        oneShotEnded = m_oneShotDone;
    }
    // The completion event follows the callback, and the sample itself still goes downstream.
    if (oneShotEnded)
        notifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

NullRenderer::NullRenderer() : BaseRenderer(CLSID_NullRenderer, QStringLiteral("In")) {}

} // namespace filters
