/*
 * Classifies pins by direction, connection and offered media types. The public tests chain small
 * helpers with &&, direction first, because that helper also rejects a null pin. Audio and text
 * tests look at the first offered type, whereas the video test searches the whole list through
 * findType.
 */
#include "PinPredicates.h"

#include "StreamInfo.h"

#include <functional>

using platform::ComPtr;
using namespace platform::graph;

namespace {

bool hasDirection(IPin *pin, PIN_DIRECTION wanted)
{
    PIN_DIRECTION direction = PINDIR_INPUT;
    return pin && SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted;
}

// Dereferences the pin unchecked, so callers must run hasDirection before it.
bool isConnected(IPin *pin)
{
    ComPtr<IPin> peer;
    return pin->ConnectedTo(peer.put()) == S_OK && peer;
}

bool firstMajorIs(IPin *pin, std::initializer_list<GUID> majors)
{
    const auto first = GetPinFirstMediaType(pin);
    if (!first)
        return false;
    for (const GUID &major : majors) {
        if (first->majortype == major)
            return true;
    }
    return false;
}

// The first type the pin offers that satisfies the test; null when none.
std::unique_ptr<MediaType> findType(IPin *pin, const std::function<bool(const AM_MEDIA_TYPE &)> &test)
{
    ComPtr<IEnumMediaTypes> types;
    if (!pin || FAILED(pin->EnumMediaTypes(types.put())) || !types)
        return nullptr;
    for (;;) {
        AM_MEDIA_TYPE *type = nullptr;
        std::uint32_t fetched = 0;
        if (types->Next(1, &type, &fetched) != S_OK || fetched != 1 || !type) {
            // A type handed over along with a failing result or an unexpected count is still freed
            // here.
            if (type)
                DeleteMediaType(type);
            return nullptr;
        }
        std::unique_ptr<MediaType> found;
        // The copy has to be made before DeleteMediaType frees the enumerator's block; the caller
        // owns the copy.
        if (test(*type))
            found = std::make_unique<MediaType>(*type);
        DeleteMediaType(type);
        if (found)
            return found;
    }
}

} // namespace

bool IsOutputPin(IPin *pin)
{
    return hasDirection(pin, PINDIR_OUTPUT);
}

bool IsConnectedOutputPin(IPin *pin)
{
    return IsOutputPin(pin) && isConnected(pin);
}

bool IsUnconnectedOutputPin(IPin *pin)
{
    return IsOutputPin(pin) && !isConnected(pin);
}

bool IsUnconnectedInputPin(IPin *pin)
{
    return hasDirection(pin, PINDIR_INPUT) && !isConnected(pin);
}

bool IsUnconnectedAudioOutputPin(IPin *pin)
{
    return IsUnconnectedOutputPin(pin) && firstMajorIs(pin, {MEDIATYPE_Audio});
}

bool IsUnconnectedTextOutputPin(IPin *pin)
{
    return IsUnconnectedOutputPin(pin) && firstMajorIs(pin, {MEDIATYPE_Text, MEDIATYPE_Subtitle});
}

bool IsUnconnectedVideoOutputPin(IPin *pin)
{
    // A pin offering a stream type first and video second passes here, while a pin offering stream
    // and then audio fails the audio test.
    return IsUnconnectedOutputPin(pin) && GetPinMediaTypeOfKind(pin, true) != nullptr;
}

std::unique_ptr<MediaType> GetPinMediaTypeOfKind(IPin *pin, bool video)
{
    const GUID major = video ? MEDIATYPE_Video : MEDIATYPE_Audio;
    return findType(pin, [&major](const AM_MEDIA_TYPE &type) { return type.majortype == major; });
}
