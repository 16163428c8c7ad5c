/*
 * Steps through the objects inside an ASF header by their declared sizes, reading just the
 * identifier and size of each and leaving the contents to the visitor.
 */
#include "AsfFormat.h"

#include "platform/base/ByteOrder.h"

namespace asf {


HeaderWalk walkHeaderObjects(const ReadAt &read, std::uint64_t headerSize, std::uint32_t count,
                             const std::function<bool(const ObjectRef &)> &visit)
{
    if (headerSize < kHeaderObjectSize)
        return HeaderWalk::Malformed;
    std::uint64_t at = kHeaderObjectSize;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (headerSize - at < kObjectHeaderSize)
            return HeaderWalk::Ended;
        std::uint8_t raw[kObjectHeaderSize];
        if (!read(at, raw, sizeof raw))
            return HeaderWalk::Ended;
        const std::uint64_t objectSize = readLe(raw + 16, 8);
        // The lower bound makes each step move forward and the upper one keeps `at` within
        // headerSize, so the subtractions here cannot wrap.
        if (objectSize < kObjectHeaderSize || objectSize > headerSize - at)
            return HeaderWalk::Malformed;
        if (!visit(ObjectRef{platform::Guid::fromBytes(raw), at, objectSize}))
            return HeaderWalk::Stopped;
        at += objectSize;
    }
    return HeaderWalk::Ended;
}

} // namespace asf
