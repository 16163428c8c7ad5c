#pragma once

#include "platform/graph/BaseRenderer.h"
#include "platform/graph/TransformFilter.h"

#include <mutex>
#include <vector>

namespace filters {

inline const IID IID_ISampleGrabber = GUID::fromString("{6B652FFF-11FE-4FCE-92AD-0266B5D7C78F}");
inline const IID IID_ISampleGrabberCB = GUID::fromString("{0579154A-2B53-4994-B0D0-E773148EFF85}");

// Receives the grabbed samples on the streaming thread; times are the sample's start in seconds.
class ISampleGrabberCB : public platform::IUnknown
{
public:
    virtual HRESULT SampleCB(double sampleTime, platform::graph::IMediaSample *sample) = 0;
    virtual HRESULT BufferCB(double sampleTime, std::uint8_t *buffer, std::int32_t length) = 0;
};

class ISampleGrabber : public platform::IUnknown
{
public:
    // One shot: after the first sample the grabber ends the stream (EC_COMPLETE).
    virtual HRESULT SetOneShot(bool oneShot) = 0;
    // The type the input accepts; GUID_NULL fields match anything.
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE *type) = 0;
    virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE *type) = 0;
    virtual HRESULT SetBufferSamples(bool buffer) = 0;
    // With a null buffer the size needed; else copies the last buffered sample.
    virtual HRESULT GetCurrentBuffer(std::int32_t *size, std::int32_t *buffer) = 0;
    virtual HRESULT GetCurrentSample(platform::graph::IMediaSample **sample) = 0;
    // which: 0 SampleCB, 1 BufferCB. The grabber holds a reference on the callback.
    virtual HRESULT SetCallback(ISampleGrabberCB *callback, std::int32_t which) = 0;
};

// Sample Grabber: passes samples through unchanged and shows each to a callback on the streaming
// thread, optionally keeping a copy of the last one. Settings from any thread.
class SampleGrabber final : public platform::graph::TransformFilter, public ISampleGrabber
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
    HRESULT GetCurrentBuffer(std::int32_t *size, std::int32_t *buffer) override;
    HRESULT GetCurrentSample(platform::graph::IMediaSample **sample) override;
    HRESULT SetCallback(ISampleGrabberCB *callback, std::int32_t which) override;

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
    platform::ComPtr<ISampleGrabberCB> m_callback;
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
