#pragma once

#include "platform/graph/Interfaces.h"

#include <functional>

namespace DSUtils {

using platform::graph::IBaseFilter;
using platform::graph::IEnumMediaTypes;
using platform::graph::IPin;
using platform::graph::MediaType;
using platform::graph::PIN_DIRECTION;
using platform::graph::PIN_INFO;

// A caller's test of a pin: non-zero passes. An empty predicate passes every pin.
using PinPredicate = std::function<int(IPin *)>;

// A pin with its cached PIN_INFO (owning filter held) and media-type enumerator. Thread of its owner.
class CDSPin : public platform::ComPtr<IPin>
{
public:
    CDSPin() = default;
    CDSPin(IPin *pin);
    CDSPin(const CDSPin &other);
    CDSPin &operator=(IPin *pin);
    CDSPin &operator=(const CDSPin &other);
    virtual ~CDSPin();

    // ClearPinInfo, then QueryPinInfo; E_FAIL without a pin.
    HRESULT RefreshPinInfo();
    void ClearPinInfo();
    // Releases the cached enumerator and asks the pin for a new one; true when one exists.
    bool ResetMediaTypeEnum();

    // A copy of the index-th type the pin offers (from 0); an all-zero type when there is none.
    MediaType GetMediaType(int index);
    int GetMediaTypeCount();
    // The peer pin; empty when not connected.
    CDSPin GetConnectedPin() const;
    // A copy of the connection's type; all zeros when not connected.
    MediaType GetConnectionMediaType() const;
    // ConnectedTo answers S_OK with a pin.
    bool IsConnected() const;

    const PIN_INFO &GetPinInfo() const { return m_PinInfo; }
    PIN_DIRECTION GetDirection() const { return m_PinInfo.dir; }
    QString GetName() const { return platform::graph::nameText(m_PinInfo.achName); }

private:
    PIN_INFO m_PinInfo;
    platform::ComPtr<IEnumMediaTypes> m_pEnumMediaTypes;
};

} // namespace DSUtils
