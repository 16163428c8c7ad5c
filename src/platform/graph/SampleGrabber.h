#pragma once

#include "Interfaces.h"

namespace platform::graph {

inline const IID IID_ISampleGrabberCB = Guid::fromString("{0579154A-2B53-4994-B0D0-E773148EFF85}");
inline const IID IID_ISampleGrabber = Guid::fromString("{6B652FFF-11FE-4FCE-92AD-0266B5D7C78F}");

// Receives the samples a grabber takes, on the streaming thread. `sampleTime` is the sample's
// start in 100-ns units as a double.
class ISampleGrabberCB : public IUnknown
{
public:
    virtual HRESULT SampleCB(double sampleTime, IMediaSample *sample) = 0;
    virtual HRESULT BufferCB(double sampleTime, std::uint8_t *buffer, std::int32_t length) = 0;
};

class ISampleGrabber : public IUnknown
{
public:
    virtual HRESULT SetOneShot(bool oneShot) = 0;
    virtual HRESULT SetMediaType(const AM_MEDIA_TYPE *type) = 0;
    virtual HRESULT GetConnectedMediaType(AM_MEDIA_TYPE *type) = 0;
    virtual HRESULT SetBufferSamples(bool bufferThem) = 0;
    virtual HRESULT GetCurrentBuffer(std::int32_t *size, std::uint8_t *buffer) = 0;
    virtual HRESULT GetCurrentSample(IMediaSample **sample) = 0;
    // kind 0 calls SampleCB, any other BufferCB. The grabber keeps no reference on the callback.
    virtual HRESULT SetCallback(ISampleGrabberCB *callback, std::int32_t kind) = 0;
};

} // namespace platform::graph
