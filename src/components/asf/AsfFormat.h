#pragma once

#include "platform/base/Guid.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace asf {

// Object identifiers of the ASF container (constant-initialised: statics of other libraries copy them).
inline constexpr platform::Guid kHeaderObjectId{0x75B22630, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
inline constexpr platform::Guid kFilePropertiesObjectId{0x8CABDCA1, 0xA947, 0x11CF, {0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
inline constexpr platform::Guid kStreamPropertiesObjectId{0xB7DC0791, 0xA9B7, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
inline constexpr platform::Guid kScriptCommandObjectId{0x1EFB1A30, 0x0B62, 0x11D0, {0xA3, 0x9B, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6}};
inline constexpr platform::Guid kMarkerObjectId{0xF487CD01, 0xA951, 0x11CF, {0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}};
inline constexpr platform::Guid kDataObjectId{0x75B22636, 0x668E, 0x11CF, {0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}};
inline constexpr platform::Guid kSimpleIndexObjectId{0x33000890, 0xE5B1, 0x11CF, {0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB}};
// Their presence in the header marks protected content.
inline constexpr platform::Guid kContentEncryptionObjectId{0x2211B3FB, 0xBD23, 0x11D2, {0xB4, 0xB7, 0x00, 0xA0, 0xC9, 0x55, 0xFC, 0x6E}};
inline constexpr platform::Guid kExtendedContentEncryptionObjectId{0x298AE614, 0x2622, 0x4C17, {0xB9, 0x35, 0xDA, 0xE0, 0x7E, 0xE9, 0x28, 0x9C}};
inline constexpr platform::Guid kAudioMediaId{0xF8699E40, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};
inline constexpr platform::Guid kVideoMediaId{0xBC19EFC0, 0x5B4D, 0x11CF, {0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B}};

inline constexpr std::uint64_t kHeaderObjectSize = 30; // identifier, size, count, two reserved bytes
inline constexpr std::uint64_t kObjectHeaderSize = 24; // identifier and 64-bit size
inline constexpr std::uint64_t kDataObjectHeaderSize = 50; // + file id, packet count, reserved
inline constexpr std::uint64_t kFilePropertiesSize = 104;
// Times in the headers are 100-ns units; presentation and send times in packets are milliseconds.
inline constexpr std::uint64_t kUnitsPerMs = 10'000;
// The two-bit length type of a packet field that is not present.
inline constexpr unsigned kLengthTypeAbsent = 0;

// One object as the header object lists it: where it starts in the file and its whole size.
struct ObjectRef
{
    platform::Guid id;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// Reads `size` bytes at `offset` of the file; false for a short read.
using ReadAt = std::function<bool(std::uint64_t offset, void *data, std::size_t size)>;

enum class HeaderWalk { Stopped, Ended, Malformed };

// Walks the objects the header object lists, handing each to `visit` until it answers false (Stopped).
// The walk ends (Ended) when the count is used up, a read fails or the next object's header would cross
// the header object's end; an object smaller than its own header or reaching past the header object
// makes it Malformed. Every size is bounded by the header object, whatever count the file claims.
HeaderWalk walkHeaderObjects(const ReadAt &read, std::uint64_t headerSize, std::uint32_t count,
                             const std::function<bool(const ObjectRef &)> &visit);

} // namespace asf
