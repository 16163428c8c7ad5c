#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace asf {

// One payload of a data packet. Offsets are into the packet's bytes.
struct AsfPayload
{
    std::uint8_t stream = 0;
    bool keyFrame = false;
    std::uint32_t objectNumber = 0;
    std::uint32_t objectOffset = 0;  // of this fragment in its media object
    std::uint32_t objectSize = 0;
    std::uint32_t presentationMs = 0;
    // Compressed payloads hold whole objects, numbered on from objectNumber, delta ms apart.
    std::uint32_t objectCount = 1;
    std::uint32_t presentationDeltaMs = 0;
    bool compressed = false;
    std::size_t begin = 0;     // the stream number byte
    std::size_t dataBegin = 0; // the media bytes (sub-payloads when compressed)
    std::size_t dataSize = 0;
};

struct AsfPacket
{
    std::size_t errorCorrectionSize = 0; // bytes before the length type flags
    std::uint8_t propertyFlags = 0;
    std::uint8_t payloadFlags = 0; // multiple payloads only
    bool multiplePayloads = false;
    std::uint32_t sendTimeMs = 0;
    std::uint16_t durationMs = 0;
    // The padding counted from the declared packet length to the packet's full size.
    bool paddingPastLength = false;
    std::vector<AsfPayload> payloads;
};

// Parses a packet of `size` bytes; false for one whose fields run past it or break the format.
bool parseAsfPacket(const std::uint8_t *data, std::size_t size, AsfPacket &packet);

// Writes into `out` (packetSize bytes) a packet holding the chosen payloads of a multiple-payload packet,
// copied as they are, then padding. False when they do not fit.
bool rewriteAsfPacket(const std::uint8_t *data, const AsfPacket &packet, const std::vector<bool> &keep,
                      std::size_t packetSize, std::uint8_t *out);

} // namespace asf
