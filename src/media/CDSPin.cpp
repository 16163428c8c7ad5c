/*
 * Wraps a graph pin and keeps a snapshot of its PIN_INFO beside it. Construction and assignment
 * refresh the snapshot, and ClearPinInfo gives back the filter reference held in it. The offered
 * media types are read through an enumerator that is renewed for every lookup or count, so a
 * result does not depend on where an earlier query stopped.
 */
#include "CDSPin.h"

namespace DSUtils {

CDSPin::CDSPin(IPin *pin) : platform::ComPtr<IPin>(pin)
{
    (void)RefreshPinInfo();
}

CDSPin::CDSPin(const CDSPin &other) : CDSPin(other.get()) {}

CDSPin &CDSPin::operator=(IPin *pin)
{
    // Assigning the pin already held keeps the enumerator; PIN_INFO is queried again either way.
    if (pin != get()) {
        platform::ComPtr<IPin>::operator=(platform::ComPtr<IPin>(pin));
        m_pEnumMediaTypes = nullptr;
    }
    (void)RefreshPinInfo();
    return *this;
}

CDSPin &CDSPin::operator=(const CDSPin &other)
{
    return *this = other.get();
}

CDSPin::~CDSPin()
{
    ClearPinInfo();
}

HRESULT CDSPin::RefreshPinInfo()
{
    ClearPinInfo();
    if (!get())
        return E_FAIL;
    return get()->QueryPinInfo(&m_PinInfo);
}

void CDSPin::ClearPinInfo()
{
    // QueryPinInfo hands out pFilter with a reference that the caller must release. Clearing the
    // struct afterwards keeps a second call from releasing it twice.
    if (m_PinInfo.pFilter)
        m_PinInfo.pFilter->Release();
    m_PinInfo = PIN_INFO();
}

bool CDSPin::ResetMediaTypeEnum()
{
    m_pEnumMediaTypes = nullptr;
    if (get())
        (void)get()->EnumMediaTypes(m_pEnumMediaTypes.put());
    return m_pEnumMediaTypes != nullptr;
}

MediaType CDSPin::GetMediaType(int index)
{
    MediaType out;
    if (index < 0 || !ResetMediaTypeEnum())
        return out;
    // Index 2 skips types 0 and 1, and Next then yields the third. A skip past the end does not
    // answer S_OK and leaves the empty type.
    if (index > 0 && m_pEnumMediaTypes->Skip(static_cast<std::uint32_t>(index)) != S_OK)
        return out;
    AM_MEDIA_TYPE *mt = nullptr;
    std::uint32_t fetched = 0;
    if (m_pEnumMediaTypes->Next(1, &mt, &fetched) == S_OK && fetched == 1 && mt) {
        out = *mt;
        DeleteMediaType(mt);
    }
    return out;
}

int CDSPin::GetMediaTypeCount()
{
    if (!ResetMediaTypeEnum())
        return 0;
    int count = 0;
    AM_MEDIA_TYPE *mt = nullptr;
    std::uint32_t fetched = 0;
    // The cap of 0x10000 (65536) ends the count even if the enumerator never runs dry.
    while (count < 0x10000 && m_pEnumMediaTypes->Next(1, &mt, &fetched) == S_OK && fetched == 1) {
        DeleteMediaType(mt);
        ++count;
    }
    return count;
}

CDSPin CDSPin::GetConnectedPin() const
{
    platform::ComPtr<IPin> peer;
    if (!get() || get()->ConnectedTo(peer.put()) != S_OK)
        return CDSPin();
    return CDSPin(peer.get());
}

MediaType CDSPin::GetConnectionMediaType() const
{
    MediaType out;
    if (get()) {
        AM_MEDIA_TYPE mt;
        if (SUCCEEDED(get()->ConnectionMediaType(&mt))) {
            out = mt;
            // The struct itself is on the stack, so only what it owns is freed; DeleteMediaType
            // would free the struct as well.
            FreeMediaType(mt);
        }
    }
    return out;
}

bool CDSPin::IsConnected() const
{
    platform::ComPtr<IPin> peer;
    return get() && get()->ConnectedTo(peer.put()) == S_OK && peer;
}

} // namespace DSUtils
