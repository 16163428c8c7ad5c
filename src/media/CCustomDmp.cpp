/*
 * Implements a sink filter with one input pin that hands samples to a callback and keeps none of
 * them. A connection is checked against the accepted types and, in completeConnect, against the
 * identity of the upstream filter. A sample passes the state check in Receive and then goes to
 * receiveSample, which applies the one-shot rule and runs the callback under the filter lock. Pin
 * and filter share the sample count, which a stop or the end of a flush sets back to zero.
 */
#include "CCustomDmp.h"

namespace DShowUtilsLib {

using platform::ComPtr;
using platform::ScopedLock;
using namespace platform::graph;

namespace {

// An upstream filter whose compressed audio this sink refuses.
const CLSID kRefusedAudioSource = GUID::fromString("{E1F1A0B8-BEEE-490D-BA7C-066C40B5E2B9}");

} // namespace

// IMediaSeeking bound to the input pin: each call goes to the pin the input is connected to.
class CCustomDmp::PositionPassThrough final : public IMediaSeeking
{
public:
    explicit PositionPassThrough(CCustomDmp &filter) : m_filter(filter) {}

    // Identity and lifetime are the filter's: a reference taken here keeps the filter alive, and
    // the filter owns this object through m_pPosition, so it needs no count of its own.
    HRESULT QueryInterface(const IID &iid, void **object) override { return m_filter.QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return m_filter.AddRef(); }
    std::uint32_t Release() override { return m_filter.Release(); }

    HRESULT GetCapabilities(std::uint32_t *c) override
    {
        return call([&](IMediaSeeking *s) { return s->GetCapabilities(c); });
    }
    HRESULT GetDuration(REFERENCE_TIME *d) override
    {
        return call([&](IMediaSeeking *s) { return s->GetDuration(d); });
    }
    HRESULT GetStopPosition(REFERENCE_TIME *t) override
    {
        return call([&](IMediaSeeking *s) { return s->GetStopPosition(t); });
    }
    HRESULT GetCurrentPosition(REFERENCE_TIME *t) override
    {
        return call([&](IMediaSeeking *s) { return s->GetCurrentPosition(t); });
    }
    HRESULT SetPositions(REFERENCE_TIME *c, std::uint32_t cf, REFERENCE_TIME *t, std::uint32_t tf) override
    {
        return call([&](IMediaSeeking *s) { return s->SetPositions(c, cf, t, tf); });
    }
    HRESULT GetPositions(REFERENCE_TIME *c, REFERENCE_TIME *t) override
    {
        return call([&](IMediaSeeking *s) { return s->GetPositions(c, t); });
    }
    HRESULT GetAvailable(REFERENCE_TIME *e, REFERENCE_TIME *l) override
    {
        return call([&](IMediaSeeking *s) { return s->GetAvailable(e, l); });
    }
    HRESULT SetRate(double r) override
    {
        return call([&](IMediaSeeking *s) { return s->SetRate(r); });
    }
    HRESULT GetRate(double *r) override
    {
        return call([&](IMediaSeeking *s) { return s->GetRate(r); });
    }

private:
    // The peer is looked up on each call, so seeking follows a reconnection. Without a peer the
    // answer is VFW_E_NOT_CONNECTED; a peer without IMediaSeeking gives E_NOTIMPL.
    template <class F>
    HRESULT call(F f)
    {
        const ComPtr<IPin> upstream = m_filter.m_pInput->peer();
        if (!upstream)
            return VFW_E_NOT_CONNECTED;
        ComPtr<IMediaSeeking> seeking;
        if (FAILED(upstream->QueryInterface(IID_IMediaSeeking, seeking.putVoid())))
            return E_NOTIMPL;
        return f(seeking.get());
    }

    CCustomDmp &m_filter;
};

CCustomDumpInputPin::CCustomDumpInputPin(CCustomDmp &filter)
    : BaseInputPin(filter, QStringLiteral("Input"), true), m_dump(filter)
{}

HRESULT CCustomDumpInputPin::Receive(IMediaSample *sample)
{
    {
        // The lock covers only this check and is released before the base class runs;
        // receiveSample takes it again for the delivery. S_FALSE tells the upstream filter to stop
        // sending.
        ScopedLock lock(m_dump.filterLock());
        if (isFlushing() || m_dump.state() == State_Stopped)
            return S_FALSE;
    }
    return BaseInputPin::Receive(sample);
}

HRESULT CCustomDumpInputPin::checkMediaType(const AM_MEDIA_TYPE &type)
{
    return m_dump.checkMediaType(type);
}

HRESULT CCustomDumpInputPin::completeConnect(IPin *peer)
{
    PIN_INFO info;
    if (SUCCEEDED(peer->QueryPinInfo(&info)) && info.pFilter) {
        CLSID upstream;
        const bool refusedSource = SUCCEEDED(info.pFilter->GetClassID(&upstream)) && upstream == kRefusedAudioSource;
        // QueryPinInfo hands out the filter with a reference, so it is released here, ahead of the
        // early return below.
        info.pFilter->Release();
        WAVEFORMATEX wfx;
        // Only compressed audio from that source is refused: format tag 0x0055 ends in E_FAIL,
        // while tag 1 (PCM) or another format type goes on to the base class.
        if (refusedSource && connectionType().formattype == FORMAT_WaveFormatEx && readFormat(connectionType(), wfx) &&
            wfx.wFormatTag != WAVE_FORMAT_PCM)
            return E_FAIL;
    }
    return BaseInputPin::completeConnect(peer);
}

HRESULT CCustomDumpInputPin::receive(IMediaSample *sample)
{
    return m_dump.receiveSample(sample);
}

HRESULT CCustomDumpInputPin::endOfStream()
{
    if (IEndOfStreamSink *sink = m_dump.m_pEndOfStreamSink)
        sink->OnEndOfStream();
    return S_OK;
}

HRESULT CCustomDumpInputPin::endFlush()
{
    ScopedLock lock(m_dump.filterLock());
    // With the count back at zero, a one-shot sink delivers one more sample after the flush.
    m_dump.m_nSamples = 0;
    return S_OK;
}

CCustomDmp::CCustomDmp(platform::IUnknown *, HRESULT *result) : BaseFilter(CLSID_CustomDmp)
{
    m_pInput.reset(new (std::nothrow) CCustomDumpInputPin(*this));
    if (result)
        *result = m_pInput ? S_OK : E_OUTOFMEMORY;
}

CCustomDmp::~CCustomDmp() = default;

BasePin *CCustomDmp::pin(int index)
{
    return index == 0 ? m_pInput.get() : nullptr;
}

HRESULT CCustomDmp::queryFilterInterface(const IID &iid, void **object)
{
    if (iid == IID_ISampleGrabber) {
        *object = static_cast<ISampleGrabber *>(this);
    } else if (iid == IID_ISampleGrabberAdv) {
        *object = static_cast<ISampleGrabberAdv *>(this);
    } else if (iid == IID_IMediaSeeking) {
        // Under the lock, two threads asking at the same time still create only one helper.
        ScopedLock lock(filterLock());
        if (!m_pPosition)
            m_pPosition.reset(new (std::nothrow) PositionPassThrough(*this));
        if (!m_pPosition)
            return E_OUTOFMEMORY;
        *object = static_cast<IMediaSeeking *>(m_pPosition.get());
    } else {
        return BaseFilter::queryFilterInterface(iid, object);
    }
    AddRef();
    return S_OK;
}

HRESULT CCustomDmp::Stop()
{
    {
        ScopedLock lock(filterLock());
        m_nSamples = 0;
    }
    return BaseFilter::Stop();
}

HRESULT CCustomDmp::SetOneShot(bool oneShot)
{
    m_bOneShot = oneShot;
    return S_OK;
}

HRESULT CCustomDmp::SetMediaType(const AM_MEDIA_TYPE *type)
{
    return SetAcceptedMediaTypes(&type, 1);
}

HRESULT CCustomDmp::SetCallback(ISampleGrabberCB *callback, std::int32_t kind)
{
    // No reference is taken, so the caller keeps the callback alive while samples can arrive.
    m_pCallback = callback;
    m_nCallbackKind = kind;
    return S_OK;
}

HRESULT CCustomDmp::SetAcceptedMediaTypes(const AM_MEDIA_TYPE *const *types, int count)
{
    // The new list replaces the old one. Null entries are skipped, so a null array or a list of
    // nulls ends up empty and accepts everything.
    m_AcceptedTypes.clear();
    for (int i = 0; types && i < count; ++i) {
        if (types[i])
            m_AcceptedTypes.emplace_back(*types[i]);
    }
    return S_OK;
}

HRESULT CCustomDmp::SetEndOfStreamSink(IEndOfStreamSink *sink)
{
    m_pEndOfStreamSink = sink;
    return S_OK;
}

// The first listed type that fits decides. The major type must be equal, while a null subtype or
// format type in the listed entry matches any offer.
HRESULT CCustomDmp::checkMediaType(const AM_MEDIA_TYPE &offered)
{
    if (m_AcceptedTypes.empty())
        return S_OK;
    for (const MediaType &listed : m_AcceptedTypes) {
        if (listed.majortype != offered.majortype)
            continue;
        if (!listed.subtype.isNull() && listed.subtype != offered.subtype)
            continue;
        // An offer that names no format type yet is accepted on major type and subtype alone.
        if (offered.formattype.isNull())
            return S_OK;
        if (!listed.formattype.isNull() && listed.formattype != offered.formattype)
            continue;
        if (listed.formattype == FORMAT_WaveFormatEx && offered.formattype == FORMAT_WaveFormatEx) {
            WAVEFORMATEX want, have;
            if (readFormat(listed, want)) {
                // A short offered block cannot show the fields asked for.
                if (!readFormat(offered, have))
                    continue;
                // A zero field in the listed format asks for nothing: tag 1, 2 channels, 0 bits
                // accepts stereo PCM of 16 or 24 bits but refuses mono.
                if ((want.wFormatTag && want.wFormatTag != have.wFormatTag) ||
                    (want.nChannels && want.nChannels != have.nChannels) ||
                    (want.wBitsPerSample && want.wBitsPerSample != have.wBitsPerSample))
                    continue;
            }
        }
        return S_OK;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CCustomDmp::receiveSample(IMediaSample *sample)
{
    ScopedLock lock(filterLock());
    // In one-shot mode the first sample finds the count at 0 and passes; later ones find 1 and are
    // skipped. The count rises even without a callback, so such a sample uses up the single shot.
    if (!(m_bOneShot && m_nSamples > 0)) {
        ++m_nSamples;
        if (m_pCallback) {
            REFERENCE_TIME start = 0, stop = 0;
            if (FAILED(sample->GetTime(&start, &stop)))
                start = 0;
            // Kind 0 passes the sample object, any other kind its bytes. The start time stays in
            // 100 ns units, so one second arrives as 10000000.0.
            if (m_nCallbackKind == 0) {
                m_pCallback->SampleCB(static_cast<double>(start), sample);
            } else {
                std::uint8_t *data = nullptr;
                sample->GetPointer(&data);
                m_pCallback->BufferCB(static_cast<double>(start), data, sample->GetActualDataLength());
            }
        }
    }
    return m_bOneShot ? S_FALSE : S_OK;
}

} // namespace DShowUtilsLib
