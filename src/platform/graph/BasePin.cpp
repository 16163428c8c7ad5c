/*
 * Connects pins, agrees on a media type and moves samples and stream events between filters. An
 * output pin's Connect gathers candidate types and tries them one at a time; each try records the
 * peer, calls ReceiveConnection on the other pin and undoes the record on failure. Once connected,
 * samples go through the peer's IMemInputPin, while end of stream, flush and segment calls go
 * through its IPin. Connections change under the filter's lock and while it is stopped. Input pins
 * gate what arrives with flags for flushing, end of stream and pending completion, which flushes
 * and stops reset.
 */
#include "BasePin.h"

#include "Enumerators.h"

namespace platform::graph {

// A null GUID in the pattern is a wildcard: a pattern with a major type alone matches each offered
// type of that major type.
bool matchesPartialType(const AM_MEDIA_TYPE &offered, const AM_MEDIA_TYPE &pattern)
{
    return (pattern.majortype.isNull() || pattern.majortype == offered.majortype) &&
           (pattern.subtype.isNull() || pattern.subtype == offered.subtype) &&
           (pattern.formattype.isNull() || pattern.formattype == offered.formattype);
}

std::vector<MediaType> pinMediaTypes(IPin *pin)
{
    std::vector<MediaType> types;
    ComPtr<IEnumMediaTypes> e;
    if (!pin || FAILED(pin->EnumMediaTypes(e.put())))
        return types;
    AM_MEDIA_TYPE *mt = nullptr;
    std::uint32_t fetched = 0;
    // The size limit ends the loop even if a pin's enumerator never runs out. Each fetched type
    // belongs to this caller, so it is freed once copied.
    while (types.size() < kMaxPinMediaTypes && e->Next(1, &mt, &fetched) == S_OK && fetched == 1) {
        types.emplace_back(*mt);
        DeleteMediaType(mt);
    }
    return types;
}

namespace {

// A null subtype does not make a type partial, so Connect tries such a type as it stands.
bool fullySpecified(const AM_MEDIA_TYPE &type)
{
    return !type.majortype.isNull() && !type.formattype.isNull();
}

} // namespace

BasePin::BasePin(BaseFilter &filter, PIN_DIRECTION direction, const QString &name)
    : m_filter(filter), m_direction(direction), m_name(name)
{}

HRESULT BasePin::QueryInterface(const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IPin) {
        *object = static_cast<IPin *>(this);
        AddRef();
        return S_OK;
    }
    return queryPinInterface(iid, object);
}

HRESULT BasePin::queryPinInterface(const IID &, void **object)
{
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT BasePin::mediaTypeAt(int, MediaType &)
{
    // This is a success code, so the loops that call mediaTypeAt compare with S_OK; a SUCCEEDED
    // test would run them on to their limit.
    return VFW_S_NO_MORE_ITEMS;
}

HRESULT BasePin::completeConnect(IPin *)
{
    return S_OK;
}

HRESULT BasePin::attempt(IPin *receivePin, const AM_MEDIA_TYPE &type)
{
    // Compared with S_OK because a refusal may be S_FALSE, which SUCCEEDED would accept.
    if (checkMediaType(type) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Peer and type are set before the call, so the other pin can already ask this one for them
    // while it connects.
    m_peer = ComPtr<IPin>(receivePin);
    m_type = type;
    HRESULT hr = receivePin->ReceiveConnection(this, &type);
    if (SUCCEEDED(hr)) {
        hr = completeConnect(receivePin);
        if (SUCCEEDED(hr))
            return S_OK;
        // The other pin has accepted by now, so it must be disconnected or it would stay tied to a
        // pin that gave up.
        receivePin->Disconnect();
    }
    // Also runs when completeConnect was never reached, so an override must cope with having
    // nothing to undo.
    breakConnect();
    m_peer = nullptr;
    m_type = MediaType();
    return hr;
}

HRESULT BasePin::Connect(IPin *receivePin, const AM_MEDIA_TYPE *type)
{
    if (!receivePin)
        return E_POINTER;
    ScopedLock lock(m_filter.filterLock());
    if (m_direction != PINDIR_OUTPUT)
        return E_UNEXPECTED;
    if (m_peer)
        return VFW_E_ALREADY_CONNECTED;
    // Checked under the filter's lock, which state changes also take, so the filter cannot start
    // while the pins are connecting.
    if (m_filter.state() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    PIN_DIRECTION other = PINDIR_OUTPUT;
    if (FAILED(receivePin->QueryDirection(&other)) || other != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    // A full type is the caller's demand: it is tried alone, with no fallback to other types.
    if (type && fullySpecified(*type))
        return attempt(receivePin, *type);

    // The receiving pin's preferences first, then ours.
    std::vector<MediaType> candidates = pinMediaTypes(receivePin);
    MediaType own;
    for (int i = 0; i < 256 && mediaTypeAt(i, own) == S_OK; ++i)
        candidates.push_back(own);
    // Plain type refusals do not replace this value. If one candidate is refused, the next fails
    // with VFW_E_NO_TRANSPORT and a third is refused, the caller gets VFW_E_NO_TRANSPORT.
    HRESULT last = VFW_E_NO_ACCEPTABLE_TYPES;
    for (const MediaType &candidate : candidates) {
        if (type && !matchesPartialType(candidate, *type))
            continue;
        const HRESULT hr = attempt(receivePin, candidate);
        if (SUCCEEDED(hr))
            return hr;
        if (hr != VFW_E_TYPE_NOT_ACCEPTED)
            last = hr;
    }
    return last;
}

// The input side of attempt, called by the connecting pin. On failure it undoes its own record, so
// the connector has nothing to disconnect here.
HRESULT BasePin::ReceiveConnection(IPin *connector, const AM_MEDIA_TYPE *type)
{
    if (!connector || !type)
        return E_POINTER;
    ScopedLock lock(m_filter.filterLock());
    if (m_direction != PINDIR_INPUT)
        return E_UNEXPECTED;
    if (m_peer)
        return VFW_E_ALREADY_CONNECTED;
    if (m_filter.state() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    if (checkMediaType(*type) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    m_peer = ComPtr<IPin>(connector);
    m_type = *type;
    const HRESULT hr = completeConnect(connector);
    if (FAILED(hr)) {
        breakConnect();
        m_peer = nullptr;
        m_type = MediaType();
    }
    return hr;
}

// Clears this end alone; whoever breaks a connection must call it on both pins. An unconnected pin
// answers S_FALSE, which is still a success code.
HRESULT BasePin::Disconnect()
{
    ScopedLock lock(m_filter.filterLock());
    if (!m_peer)
        return S_FALSE;
    if (m_filter.state() != State_Stopped)
        return VFW_E_NOT_STOPPED;
    // Runs while m_peer is still set, so an override can still reach the other pin.
    breakConnect();
    m_peer = nullptr;
    m_type = MediaType();
    return S_OK;
}

HRESULT BasePin::ConnectedTo(IPin **pin)
{
    if (!pin)
        return E_POINTER;
    ScopedLock lock(m_filter.filterLock());
    *pin = ComPtr<IPin>(m_peer).detach();
    return *pin ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT BasePin::ConnectionMediaType(AM_MEDIA_TYPE *type)
{
    if (!type)
        return E_POINTER;
    ScopedLock lock(m_filter.filterLock());
    if (!m_peer) {
        *type = AM_MEDIA_TYPE();
        return VFW_E_NOT_CONNECTED;
    }
    // The caller gets its own copy of the type and has to free it.
    return CopyMediaType(type, &m_type);
}

HRESULT BasePin::QueryPinInfo(PIN_INFO *info)
{
    if (!info)
        return E_POINTER;
    info->pFilter = &m_filter;
    // The reference goes to the caller along with pFilter, and the caller must release it.
    m_filter.AddRef();
    info->dir = m_direction;
    copyName(info->achName, m_name);
    return S_OK;
}

HRESULT BasePin::QueryDirection(PIN_DIRECTION *direction)
{
    if (!direction)
        return E_POINTER;
    *direction = m_direction;
    return S_OK;
}

HRESULT BasePin::QueryId(char16_t **id)
{
    if (!id)
        return E_POINTER;
    // Room for the name and its terminating zero at two bytes a unit: a two-letter name takes six
    // bytes. The caller frees the block with the task allocator.
    auto *text = static_cast<char16_t *>(taskMemAlloc((static_cast<std::size_t>(m_name.size()) + 1) * 2));
    if (!text)
        return E_OUTOFMEMORY;
    std::copy_n(m_name.utf16(), m_name.size() + 1, text);
    *id = text;
    return S_OK;
}

HRESULT BasePin::QueryAccept(const AM_MEDIA_TYPE *type)
{
    if (!type)
        return E_POINTER;
    return checkMediaType(*type) == S_OK ? S_OK : S_FALSE;
}

HRESULT BasePin::EnumMediaTypes(IEnumMediaTypes **types)
{
    if (!types)
        return E_POINTER;
    std::vector<MediaType> list;
    MediaType mt;
    for (int i = 0; i < 256 && mediaTypeAt(i, mt) == S_OK; ++i)
        list.push_back(mt);
    *types = new MediaTypeEnum(std::move(list));
    return S_OK;
}

HRESULT BasePin::QueryInternalConnections(IPin **, std::uint32_t *)
{
    return E_NOTIMPL;
}

HRESULT BasePin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    m_segmentStart = start;
    m_segmentStop = stop;
    m_segmentRate = rate;
    return S_OK;
}

// Input pins.

BaseInputPin::BaseInputPin(BaseFilter &filter, const QString &name, bool rendering)
    : BasePin(filter, PINDIR_INPUT, name), m_rendering(rendering)
{}

HRESULT BaseInputPin::queryPinInterface(const IID &iid, void **object)
{
    // Each branch casts to its own interface, because the bases of this class lie at different
    // addresses. IRenderedPin is offered by rendering pins alone, which is how the graph tells
    // them apart.
    if (iid == IID_IMemInputPin) {
        *object = static_cast<IMemInputPin *>(this);
    } else if (iid == IID_IRenderedPin && m_rendering) {
        *object = static_cast<IRenderedPin *>(this);
    } else {
        return BasePin::queryPinInterface(iid, object);
    }
    AddRef();
    return S_OK;
}

HRESULT BaseInputPin::Receive(IMediaSample *sample)
{
    if (!sample)
        return E_POINTER;
    // Flushing is tested first, so a sample caught by a flush gets the quiet S_FALSE and not an
    // error.
    if (m_flushing)
        return S_FALSE;
    if (filter().state() == State_Stopped)
        return VFW_E_WRONG_STATE;
    if (m_endOfStream)
        return VFW_E_SAMPLE_REJECTED_EOS;
    AM_MEDIA_TYPE *changed = nullptr;
    // A sample carries a type when the format changes in mid-stream. The new type must pass the
    // same check as at connection, and it is freed whether accepted or not.
    if (sample->GetMediaType(&changed) == S_OK && changed) {
        const HRESULT accepted = checkMediaType(*changed);
        if (accepted == S_OK) {
            // The lock covers the type switch alone and is released before receive(), which may
            // take long.
            ScopedLock lock(filter().filterLock());
            setConnectionType(*changed);
        }
        DeleteMediaType(changed);
        if (accepted != S_OK)
            return VFW_E_INVALIDMEDIATYPE;
    }
    if (m_rendering) {
        REFERENCE_TIME start = 0, stop = 0;
        if (SUCCEEDED(sample->GetTime(&start, &stop))) {
            // The time is stored before the flag, and before receive(), so a position can be read
            // while the sample is still being handled.
            m_lastStart = start;
            m_haveSample = true;
        }
    }
    return receive(sample);
}

HRESULT BaseInputPin::GetAllocatorRequirements(std::int32_t *, std::int32_t *)
{
    return E_NOTIMPL;
}

HRESULT BaseInputPin::EndOfStream()
{
    if (m_flushing)
        return S_OK;
    if (filter().state() == State_Stopped)
        return VFW_E_WRONG_STATE;
    // From here on Receive rejects samples, until a flush ends or the filter stops.
    m_endOfStream = true;
    const HRESULT hr = endOfStream();
    if (m_rendering) {
        // Marked before the state is read: a Run between the two then finds the mark, and the
        // exchange lets only one side report.
        m_completionPending = true;
        // While paused the mark stays set and onFilterRun reports it later. While running it is
        // taken and reported here at once.
        if (filter().state() == State_Running && m_completionPending.exchange(false))
            reportCompletion();
    }
    return hr;
}

void BaseInputPin::reportCompletion()
{
    filter().notifyEvent(EC_COMPLETE, S_OK, reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter *>(&filter())));
}

HRESULT BaseInputPin::BeginFlush()
{
    // The flag goes up before the hook, so new samples are already turned away while the derived
    // pin drops what it holds.
    m_flushing = true;
    return beginFlush();
}

HRESULT BaseInputPin::EndFlush()
{
    const HRESULT hr = endFlush();
    m_endOfStream = false;
    m_completionPending = false;
    m_haveSample = false;
    // Cleared last, so samples are let in only after the hook has finished and the old end of
    // stream is forgotten.
    m_flushing = false;
    return hr;
}

bool BaseInputPin::lastSampleTime(REFERENCE_TIME *start)
{
    if (!m_haveSample)
        return false;
    *start = m_lastStart;
    return true;
}

void BaseInputPin::onFilterStop()
{
    // A stop resets the same flags as a flush, so the next start does not reject samples or report
    // an old completion.
    m_endOfStream = false;
    m_completionPending = false;
    m_haveSample = false;
    m_flushing = false;
}

void BaseInputPin::onFilterRun()
{
    // The exchange takes the mark in one step, so EndOfStream on a streaming thread cannot report
    // the same completion again.
    if (m_completionPending.exchange(false))
        reportCompletion();
}

// Output pins.

BaseOutputPin::BaseOutputPin(BaseFilter &filter, const QString &name) : BasePin(filter, PINDIR_OUTPUT, name) {}

HRESULT BaseOutputPin::completeConnect(IPin *peer)
{
    ComPtr<IMemInputPin> input;
    // A peer without IMemInputPin cannot take samples; the failure makes attempt undo the
    // connection. The pointer is kept so that deliver need not query for each sample.
    if (FAILED(peer->QueryInterface(IID_IMemInputPin, input.putVoid())))
        return VFW_E_NO_TRANSPORT;
    m_input = input;
    return S_OK;
}

void BaseOutputPin::breakConnect()
{
    m_input = nullptr;
}

HRESULT BaseOutputPin::deliver(IMediaSample *sample)
{
    IMemInputPin *input = m_input.get();
    return input ? input->Receive(sample) : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::deliverEndOfStream()
{
    // The local reference keeps the other pin alive for the length of the call.
    const ComPtr<IPin> p = peer();
    return p ? p->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::deliverBeginFlush()
{
    const ComPtr<IPin> p = peer();
    return p ? p->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::deliverEndFlush()
{
    const ComPtr<IPin> p = peer();
    return p ? p->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT BaseOutputPin::deliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    const ComPtr<IPin> p = peer();
    return p ? p->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

FixedTypeOutputPin::FixedTypeOutputPin(BaseFilter &filter, const QString &name, std::vector<MediaType> types)
    : BaseOutputPin(filter, name), m_types(std::move(types))
{}

HRESULT FixedTypeOutputPin::checkMediaType(const AM_MEDIA_TYPE &type)
{
    for (const MediaType &own : m_types) {
        // Major type and subtype must match exactly, so a null subtype is no wildcard here. A null
        // format type is accepted.
        if (own.majortype == type.majortype && own.subtype == type.subtype &&
            (type.formattype.isNull() || own.formattype == type.formattype))
            return S_OK;
    }
    return S_FALSE;
}

HRESULT FixedTypeOutputPin::mediaTypeAt(int index, MediaType &type)
{
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= m_types.size())
        return VFW_S_NO_MORE_ITEMS;
    type = m_types[static_cast<std::size_t>(index)];
    return S_OK;
}

} // namespace platform::graph
