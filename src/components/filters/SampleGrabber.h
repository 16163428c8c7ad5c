#pragma once

#include "platform/graph/BaseRenderer.h"
#include "platform/graph/SampleGrabber.h"
#include "platform/graph/TransformFilter.h"

#include <mutex>
#include <vector>

namespace filters {

// Sample Grabber: passes samples through unchanged and shows each to a callback on the streaming
// thread (times in seconds), optionally keeping a copy of the last one. One shot ends the stream
// after the first sample. The callback is not referenced: its owner clears it before freeing it.
// Settings from any thread.
class SampleGrabber final : public platform::graph::TransformFilter, public platform::graph::ISampleGrabber
{
public:
    SampleGrabber();

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return TransformFilter::QueryInterface(iid, object);
    }
    std::uint32_t AddRef() override { return TransformFilter::AddRef(); }
    std::uint32_t Release() override { return TransformFilter::Release(); }

    HRESULT SetOneShot(bool oneShot) override;
    HRESULT SetMediaType(const AM_MEDIA_TYPE *type) override;
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE *type) override;
    HRESULT SetBufferSamples(bool buffer) override;
    HRESULT GetCurrentBuffer(std::int32_t *size, std::uint8_t *buffer) override;
    HRESULT GetCurrentSample(platform::graph::IMediaSample **sample) override;
    HRESULT SetCallback(platform::graph::ISampleGrabberCB *callback, std::int32_t which) override;

protected:
    HRESULT queryFilterInterface(const IID &iid, void **object) override;
    HRESULT checkInputType(const AM_MEDIA_TYPE &type) override;
    HRESULT outputTypeAt(const AM_MEDIA_TYPE &input, int index, platform::graph::MediaType &type) override;
    HRESULT transform(platform::graph::IMediaSample *input,
                      platform::ComPtr<platform::graph::IMediaSample> &output) override;
    HRESULT onActive() override;

private:
    std::mutex m_mutex; // guards everything below
    platform::graph::MediaType m_accepted;
    bool m_oneShot = false;
    bool m_oneShotDone = false;
    bool m_bufferSamples = false;
    std::vector<std::uint8_t> m_buffer;
    platform::ComPtr<platform::graph::IMediaSample> m_lastSample;
    platform::graph::ISampleGrabberCB *m_callback = nullptr; // not referenced
    std::int32_t m_which = 0;
};

// Null Renderer: takes any type and discards every sample (at its time when the graph has a clock).
class NullRenderer final : public platform::graph::BaseRenderer
{
public:
    NullRenderer();

protected:
    HRESULT checkMediaType(const AM_MEDIA_TYPE &) override { return S_OK; }
    HRESULT renderSample(platform::graph::IMediaSample *) override { return S_OK; }
};

} // namespace filters
