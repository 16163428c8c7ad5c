#pragma once

#include "platform/graph/BasePin.h"
#include "platform/graph/SampleGrabber.h"

#include <memory>
#include <vector>

namespace DShowUtilsLib {

using platform::graph::IMediaSample;
using platform::graph::IMediaSeeking;
using platform::graph::IPin;
using platform::graph::ISampleGrabber;
using platform::graph::ISampleGrabberCB;
using platform::graph::MediaType;
using platform::graph::REFERENCE_TIME;

inline const IID IID_ISampleGrabberAdv = GUID::fromString("{2AE6E88C-3490-46BE-8A5D-1E9F6DD9053F}");
inline const CLSID CLSID_CustomDmp = GUID::fromString("{5CD3A533-8A14-48BF-AE97-B1CD14EC0924}");

// The end-of-stream notification the dump sink calls before it reports completion.
class IEndOfStreamSink : public platform::IUnknown
{
public:
    virtual HRESULT OnEndOfStream() = 0;
};

// The dump sink's own interface: the accepted media types and the end-of-stream notification.
class ISampleGrabberAdv : public platform::IUnknown
{
public:
    // Copies the types; an empty list accepts every type.
    virtual HRESULT SetAcceptedMediaTypes(const AM_MEDIA_TYPE *const *types, int count) = 0;
    // Not reference-counted: the owner keeps it alive while the filter can call it.
    virtual HRESULT SetEndOfStreamSink(IEndOfStreamSink *sink) = 0;
};

class CCustomDmp;

// The dump sink's input pin "Input": completion is reported to the graph at the end of stream.
class CCustomDumpInputPin final : public platform::graph::BaseInputPin
{
public:
    explicit CCustomDumpInputPin(CCustomDmp &filter);

    HRESULT Receive(IMediaSample *sample) override;
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT QueryInternalConnections(IPin **, std::uint32_t *) override { return E_NOTIMPL; }

protected:
    HRESULT completeConnect(IPin *peer) override;
    HRESULT receive(IMediaSample *sample) override;
    HRESULT endOfStream() override;
    HRESULT endFlush() override;

private:
    CCustomDmp &m_dump;
};

// A sink that hands every sample it receives (or only the first, one-shot) to a callback and
// otherwise discards it. The probe builds it into its graphs to read a stream's first bytes or
// its sample times. Samples arrive on the upstream streaming thread and the callback runs there
// under the filter lock; the setters take no lock and are used while the graph is stopped.
class CCustomDmp final : public platform::graph::BaseFilter, public ISampleGrabber, public ISampleGrabberAdv
{
public:
    // `result`: E_OUTOFMEMORY when the pin could not be made, else S_OK. One reference for the caller.
    CCustomDmp(platform::IUnknown *outer, HRESULT *result);

    HRESULT QueryInterface(const IID &iid, void **object) override { return BaseFilter::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return BaseFilter::AddRef(); }
    std::uint32_t Release() override { return BaseFilter::Release(); }

    int pinCount() override { return 1; }
    platform::graph::BasePin *pin(int index) override;
    HRESULT Stop() override;

    // ISampleGrabber, reduced.
    HRESULT SetOneShot(bool oneShot) override;
    HRESULT SetMediaType(const AM_MEDIA_TYPE *type) override;
    HRESULT GetConnectedMediaType(AM_MEDIA_TYPE *) override { return E_NOTIMPL; }
    HRESULT SetBufferSamples(bool) override { return E_NOTIMPL; }
    HRESULT GetCurrentBuffer(std::int32_t *, std::uint8_t *) override { return E_NOTIMPL; }
    HRESULT GetCurrentSample(IMediaSample **) override { return E_NOTIMPL; }
    HRESULT SetCallback(ISampleGrabberCB *callback, std::int32_t kind) override;

    // ISampleGrabberAdv
    HRESULT SetAcceptedMediaTypes(const AM_MEDIA_TYPE *const *types, int count) override;
    HRESULT SetEndOfStreamSink(IEndOfStreamSink *sink) override;

private:
    friend class CCustomDumpInputPin;
    class PositionPassThrough;

    ~CCustomDmp() override;
    HRESULT queryFilterInterface(const IID &iid, void **object) override;
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type);
    HRESULT receiveSample(IMediaSample *sample);

    std::unique_ptr<CCustomDumpInputPin> m_pInput;
    std::unique_ptr<PositionPassThrough> m_pPosition; // made on the first request
    ISampleGrabberCB *m_pCallback = nullptr;
    std::int32_t m_nCallbackKind = 0;
    bool m_bOneShot = false;
    std::vector<MediaType> m_AcceptedTypes;
    int m_nSamples = 0; // handed on since the last flush or stop; filter lock
    IEndOfStreamSink *m_pEndOfStreamSink = nullptr;
};

} // namespace DShowUtilsLib
