/*
 * Takes an ASF data packet apart into its payloads and builds a new one from a choice of them.
 * parseAsfPacket reads the packet's header fields through one cursor, cuts the cursor's end back
 * by the padding and then lets parsePayload read the payloads, each from where the one before
 * ended. The result holds offsets, not media bytes, so rewriteAsfPacket needs the same packet
 * bytes again. It copies payloads unchanged, which works because it keeps the flags that say how
 * wide their fields are.
 */
#include "AsfPacket.h"

#include "AsfFormat.h"
#include "platform/base/ByteOrder.h"

#include <cstring>

namespace asf {

namespace {

// Reads the fields of a packet in order; every read is bounded by the packet's end.
class PacketCursor
{
public:
    PacketCursor(const std::uint8_t *data, std::size_t end) : m_data(data), m_end(end) {}

    bool fixed(int bytes, std::uint32_t &value)
    {
        if (m_end - m_at < static_cast<std::size_t>(bytes))
            return false;
        value = static_cast<std::uint32_t>(readLe(m_data + m_at, bytes));
        m_at += static_cast<std::size_t>(bytes);
        return true;
    }
    // A field whose size is given by a two-bit length type: absent, byte, word, double word.
    bool typed(unsigned type, std::uint32_t &value)
    {
        static constexpr int kBytes[4] = {0, 1, 2, 4};
        value = 0;
        // Callers shift the flags without masking, so the mask here drops the neighbouring fields'
        // bits. With property flags 0x5D, a shift by 4 gives 5, masked to 1: a one-byte object
        // number; a shift by 2 gives 23, masked to 3: a four-byte offset.
        return type == kLengthTypeAbsent || fixed(kBytes[type & 3], value);
    }
    bool skip(std::size_t bytes)
    {
        // Compares with the bytes left, as m_at never exceeds m_end; adding a large size to m_at
        // could wrap.
        if (m_end - m_at < bytes)
            return false;
        m_at += bytes;
        return true;
    }
    std::size_t at() const { return m_at; }
    std::size_t end() const { return m_end; }
    void setEnd(std::size_t end) { m_end = end; }

private:
    const std::uint8_t *m_data;
    std::size_t m_end;
    std::size_t m_at = 0;
};

bool parsePayload(const std::uint8_t *data, PacketCursor &cursor, const AsfPacket &packet, unsigned lengthType, AsfPayload &payload)
{
    payload.begin = cursor.at();
    std::uint32_t streamByte = 0;
    std::uint32_t replicatedSize = 0;
    const unsigned flags = packet.propertyFlags;
    if (!cursor.fixed(1, streamByte) || !cursor.typed(flags >> 4, payload.objectNumber) ||
        !cursor.typed(flags >> 2, payload.objectOffset) || !cursor.typed(flags, replicatedSize))
        return false;
    payload.stream = static_cast<std::uint8_t>(streamByte & 0x7F);
    payload.keyFrame = (streamByte & 0x80) != 0;
    if (replicatedSize == 1) {
        // Compressed: the offset field is the presentation time, one byte of time delta follows.
        std::uint32_t delta = 0;
        if (!cursor.fixed(1, delta))
            return false;
        payload.compressed = true;
        payload.presentationMs = payload.objectOffset;
        payload.presentationDeltaMs = delta;
        payload.objectOffset = 0;
    } else if (replicatedSize >= 8) {
        // The first eight replicated bytes are object size and presentation time; whatever follows
        // is passed over. Sizes 2 to 7 cannot hold both and fail the packet.
        if (!cursor.fixed(4, payload.objectSize) || !cursor.fixed(4, payload.presentationMs) ||
            !cursor.skip(replicatedSize - 8))
            return false;
    } else if (replicatedSize != 0) {
        return false;
    }
    std::uint32_t length = 0;
    if (packet.multiplePayloads) {
        if (lengthType == kLengthTypeAbsent || !cursor.typed(lengthType, length))
            return false;
    } else {
        // A single payload has no length field: it runs to the cursor's end, which already leaves
        // out the padding.
        length = static_cast<std::uint32_t>(cursor.end() - cursor.at());
    }
    payload.dataBegin = cursor.at();
    payload.dataSize = length;
    if (!cursor.skip(length))
        return false;
    if (payload.compressed) {
        // Sub-payloads: a length byte, then that many bytes; each is one whole media object.
        std::uint32_t count = 0;
        std::size_t at = payload.dataBegin;
        const std::size_t end = payload.dataBegin + length;
        while (at < end) {
            const std::size_t sub = data[at];
            // `at` is below `end` here, so the subtraction cannot wrap. Data 02 AA BB 01 CC steps
            // from 0 to 3 to 5 and counts two objects.
            if (end - at - 1 < sub)
                return false;
            at += 1 + sub;
            ++count;
        }
        if (count == 0)
            return false;
        payload.objectCount = count;
    }
    // Without replicated data nothing states the object's size, so it is taken to end with this
    // fragment: offset 100 and length 50 give 150. The presentation time stays 0.
    if (replicatedSize == 0 && !payload.compressed)
        payload.objectSize = payload.objectOffset + length;
    return true;
}

} // namespace

bool parseAsfPacket(const std::uint8_t *data, std::size_t size, AsfPacket &packet)
{
    packet = AsfPacket{};
    if (size == 0)
        return false;
    PacketCursor cursor(data, size);
    if (data[0] & 0x80) {
        // Error correction data: its length in the low four bits; other length types are not defined.
        if (data[0] & 0x60)
            return false;
        // The flag byte itself counts: 0x82 gives 3, and the length type flags are then at byte 3.
        packet.errorCorrectionSize = 1 + (data[0] & 0x0F);
        if (!cursor.skip(packet.errorCorrectionSize))
            return false;
    }
    std::uint32_t lengthTypes = 0;
    std::uint32_t propertyFlags = 0;
    if (!cursor.fixed(1, lengthTypes) || !cursor.fixed(1, propertyFlags))
        return false;
    // Stream numbers are one byte in every valid packet.
    if (((propertyFlags >> 6) & 3) != 1)
        return false;
    packet.propertyFlags = static_cast<std::uint8_t>(propertyFlags);
    packet.multiplePayloads = (lengthTypes & 1) != 0;
    std::uint32_t packetLength = 0;
    std::uint32_t sequence = 0;
    std::uint32_t padding = 0;
    std::uint32_t duration = 0;
    if (!cursor.typed(lengthTypes >> 5, packetLength) || !cursor.typed(lengthTypes >> 1, sequence) ||
        !cursor.typed(lengthTypes >> 3, padding) || !cursor.fixed(4, packet.sendTimeMs) || !cursor.fixed(2, duration))
        return false;
    packet.durationMs = static_cast<std::uint16_t>(duration);
    std::size_t end = size;
    if (((lengthTypes >> 5) & 3) != 0) {
        // A declared length short of the fields already read would make the subtraction from `end`
        // below wrap.
        if (packetLength > size || packetLength < cursor.at())
            return false;
        end = packetLength;
    }
    // Some muxers declare the length of what a packet holds and count its padding from there to the
    // packet's full size: the payloads then end at the declared length.
    if (end < size && padding == size - end) {
        // In a 3200-byte packet with a declared length of 3000 and padding of 200, the end stays
        // at 3000; taking the padding off again would cut 200 bytes of payload.
        padding = 0;
        packet.paddingPastLength = true;
    }
    if (padding > end - cursor.at())
        return false;
    cursor.setEnd(end - padding);
    unsigned lengthType = 0;
    std::uint32_t count = 1;
    if (packet.multiplePayloads) {
        std::uint32_t payloadFlags = 0;
        if (!cursor.fixed(1, payloadFlags))
            return false;
        packet.payloadFlags = static_cast<std::uint8_t>(payloadFlags);
        count = payloadFlags & 0x3F;
        lengthType = (payloadFlags >> 6) & 3;
        if (count == 0)
            return false;
    }
    packet.payloads.resize(count);
    for (auto &payload : packet.payloads)
        if (!parsePayload(data, cursor, packet, lengthType, payload))
            return false;
    return true;
}

bool rewriteAsfPacket(const std::uint8_t *data, const AsfPacket &packet, const std::vector<bool> &keep,
                      std::size_t packetSize, std::uint8_t *out)
{
    std::size_t kept = 0;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < packet.payloads.size(); ++i) {
        if (i < keep.size() && keep[i]) {
            ++kept;
            const auto &payload = packet.payloads[i];
            bytes += payload.dataBegin + payload.dataSize - payload.begin;
        }
    }
    // Error correction bytes, length types, property flags, padding (word), send time, duration, payload flags.
    const std::size_t head = packet.errorCorrectionSize + 2 + 2 + 4 + 2 + 1;
    // A single-payload packet is refused, since its payload carries no length of its own; 0x3F is
    // the most the six count bits hold.
    if (!packet.multiplePayloads || kept == 0 || kept > 0x3F || head + bytes > packetSize)
        return false;
    std::memset(out, 0, packetSize);
    std::size_t at = 0;
    std::memcpy(out, data, packet.errorCorrectionSize);
    at += packet.errorCorrectionSize;
    out[at++] = 0x01 | (2 << 3); // multiple payloads, a word of padding length, fixed packet length
    out[at++] = packet.propertyFlags;
    // With 3 error correction bytes, head is 14; 1000 payload bytes in a packet of 3200 then leave
    // 2186, stored as 8A 08.
    const std::size_t padding = packetSize - head - bytes;
    out[at++] = static_cast<std::uint8_t>(padding & 0xFF);
    out[at++] = static_cast<std::uint8_t>(padding >> 8);
    for (int i = 0; i < 4; ++i)
        out[at++] = static_cast<std::uint8_t>(packet.sendTimeMs >> (8 * i));
    out[at++] = static_cast<std::uint8_t>(packet.durationMs & 0xFF);
    out[at++] = static_cast<std::uint8_t>(packet.durationMs >> 8);
    // The top two bits keep the width of the copied length fields: 0x83 with two payloads kept
    // becomes 0x82.
    out[at++] = static_cast<std::uint8_t>((packet.payloadFlags & 0xC0) | kept);
    for (std::size_t i = 0; i < packet.payloads.size(); ++i) {
        if (i < keep.size() && keep[i]) {
            const auto &payload = packet.payloads[i];
            const std::size_t length = payload.dataBegin + payload.dataSize - payload.begin;
            std::memcpy(out + at, data + payload.begin, length);
            at += length;
        }
    }
    // Padding beyond what its word holds is reported only here, after `out` was filled, so those
    // bytes count only on true.
    return padding <= 0xFFFF;
}

} // namespace asf
