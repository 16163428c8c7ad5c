#pragma once

#include "BaseFilter.h"
#include "FilterPin.h"

#include <atomic>
#include <optional>

namespace platform::graph {

// One pin of a BaseFilter: connection and media type negotiation. The pin's reference count is
// its filter's. Connections change only while the filter is stopped, on the graph's thread.
class BasePin : public IPin, public FilterPin
{
public:
    BasePin(BaseFilter &filter, PIN_DIRECTION direction, const QString &name);
    virtual ~BasePin() = default;

    HRESULT QueryInterface(const IID &iid, void **object) override;
    std::uint32_t AddRef() override { return m_filter.AddRef(); }
    std::uint32_t Release() override { return m_filter.Release(); }

    HRESULT Connect(IPin *receivePin, const AM_MEDIA_TYPE *type) override;
    HRESULT ReceiveConnection(IPin *connector, const AM_MEDIA_TYPE *type) override;
    HRESULT Disconnect() override;
    HRESULT ConnectedTo(IPin **pin) override;
    HRESULT ConnectionMediaType(AM_MEDIA_TYPE *type) override;
    HRESULT QueryPinInfo(PIN_INFO *info) override;
    HRESULT QueryDirection(PIN_DIRECTION *direction) override;
    HRESULT QueryId(char16_t **id) override;
    HRESULT QueryAccept(const AM_MEDIA_TYPE *type) override;
    HRESULT EnumMediaTypes(IEnumMediaTypes **types) override;
    HRESULT QueryInternalConnections(IPin **pins, std::uint32_t *count) override;
    HRESULT EndOfStream() override { return E_UNEXPECTED; }
    HRESULT BeginFlush() override { return E_UNEXPECTED; }
    HRESULT EndFlush() override { return E_UNEXPECTED; }
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    IPin *pinInterface() override { return this; }
    BaseFilter &filter() const { return m_filter; }
    PIN_DIRECTION direction() const { return m_direction; }
    const QString &name() const override { return m_name; }
    bool isConnected() const { return m_peer != nullptr; }
    ComPtr<IPin> peer() const { return m_peer; }
    // The connection's type; meaningful only while connected.
    const MediaType &connectionType() const { return m_type; }

    // S_OK when the pin can take the type; any other result refuses it.
    virtual HRESULT checkMediaType(const AM_MEDIA_TYPE &type) = 0;
    // The index-th preferred type: S_OK, or VFW_S_NO_MORE_ITEMS past the last.
    virtual HRESULT mediaTypeAt(int index, MediaType &type);

protected:
    // Both called with the filter lock held. completeConnect's failure undoes the connection.
    virtual HRESULT completeConnect(IPin *peer);
    virtual void breakConnect() {}
    // Extra interfaces of the pin (IMediaSeeking, IModuleConfig...), with an added reference.
    virtual HRESULT queryPinInterface(const IID &iid, void **object);
    void setConnectionType(const AM_MEDIA_TYPE &type) { m_type = type; }

    REFERENCE_TIME m_segmentStart = 0;
    REFERENCE_TIME m_segmentStop = 0;
    double m_segmentRate = 1.0;

private:
    HRESULT attempt(IPin *receivePin, const AM_MEDIA_TYPE &type);

    BaseFilter &m_filter;
    const PIN_DIRECTION m_direction;
    const QString m_name;
    ComPtr<IPin> m_peer;
    MediaType m_type;
};

// An input pin: takes samples on the upstream streaming thread. Rendering pins report EC_COMPLETE
// at the end of the stream (held back until the filter runs) and their last sample time.
class BaseInputPin : public BasePin, public IMemInputPin, public IRenderedPin
{
public:
    BaseInputPin(BaseFilter &filter, const QString &name, bool rendering = false);

    HRESULT QueryInterface(const IID &iid, void **object) override { return BasePin::QueryInterface(iid, object); }
    std::uint32_t AddRef() override { return BasePin::AddRef(); }
    std::uint32_t Release() override { return BasePin::Release(); }

    HRESULT Receive(IMediaSample *sample) override;
    HRESULT ReceiveCanBlock() override { return S_OK; }
    HRESULT GetAllocatorRequirements(std::int32_t *size, std::int32_t *count) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    bool lastSampleTime(REFERENCE_TIME *start) override;

    bool isFlushing() const { return m_flushing.load(); }
    bool isAtEndOfStream() const { return m_endOfStream.load(); }

    // Called by the filter on its state changes (filter lock held).
    void onFilterStop() override;
    void onFilterRun() override;

protected:
    // The checks passed: the filter is active, the pin is not flushing and the type is taken.
    virtual HRESULT receive(IMediaSample *sample) = 0;
    virtual HRESULT endOfStream() { return S_OK; }
    virtual HRESULT beginFlush() { return S_OK; }
    virtual HRESULT endFlush() { return S_OK; }
    HRESULT queryPinInterface(const IID &iid, void **object) override;

private:
    void reportCompletion();

    const bool m_rendering;
    std::atomic<bool> m_flushing{false};
    std::atomic<bool> m_endOfStream{false};
    std::atomic<bool> m_completionPending{false};
    std::atomic<bool> m_haveSample{false};
    std::atomic<REFERENCE_TIME> m_lastStart{0};
};

// An output pin: delivers samples and stream control to the connected input pin.
class BaseOutputPin : public BasePin
{
public:
    BaseOutputPin(BaseFilter &filter, const QString &name);

    HRESULT deliver(IMediaSample *sample);
    HRESULT deliverEndOfStream();
    HRESULT deliverBeginFlush();
    HRESULT deliverEndFlush();
    HRESULT deliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

protected:
    HRESULT completeConnect(IPin *peer) override;
    void breakConnect() override;

private:
    ComPtr<IMemInputPin> m_input;
};

// A pin offering a fixed list of types, accepting exactly those (major, sub and format type;
// GUID_NULL fields of a listed type match anything).
class FixedTypeOutputPin : public BaseOutputPin
{
public:
    FixedTypeOutputPin(BaseFilter &filter, const QString &name, std::vector<MediaType> types);
    HRESULT checkMediaType(const AM_MEDIA_TYPE &type) override;
    HRESULT mediaTypeAt(int index, MediaType &type) override;
    const std::vector<MediaType> &types() const { return m_types; }

private:
    std::vector<MediaType> m_types;
};

// The types a pin offers, in its order (at most kMaxPinMediaTypes).
constexpr std::size_t kMaxPinMediaTypes = 256;
std::vector<MediaType> pinMediaTypes(IPin *pin);

// A listed type with GUID_NULL fields acts as a wildcard for those fields.
bool matchesPartialType(const AM_MEDIA_TYPE &offered, const AM_MEDIA_TYPE &pattern);

} // namespace platform::graph
