/*
 * Reads and writes EBML element headers and values in plain byte buffers. The readers take a
 * pointer and the number of bytes available, and check that count before going past it. The
 * writers append to the caller's buffer, the larger ones building on putId and putSize. Nothing is
 * kept between calls.
 */
#include "components/editengine/Ebml.h"

#include <cstring>

namespace editengine {

// The element header at d[0..n); false when cut short or damaged.
bool parseHeader(const std::uint8_t *d, std::int64_t n, Header &h)
{
    // A zero first byte has no marker bit, so the length loop below would have nothing to stop at;
    // the size byte is tested likewise.
    if (n < 2 || d[0] == 0)
        return false;
    int idLength = 1;
    while (!(d[0] & (0x80 >> (idLength - 1))))
        ++idLength;
    if (idLength > 4 || n < idLength + 1 || d[idLength] == 0)
        return false;
    // The marker bit stays in the id, so the bytes 42 82 give 0x4282, equal to kDocType.
    std::uint32_t id = 0;
    for (int i = 0; i < idLength; ++i)
        id = (id << 8) | d[i];
    int sizeLength = 1;
    while (!(d[idLength] & (0x80 >> (sizeLength - 1))))
        ++sizeLength;
    if (n < idLength + sizeLength)
        return false;
    // The size loses its marker: 40 02 is two bytes long and gives 2. All value bits set, as in
    // FF, means an unknown size, reported as -1.
    const std::uint64_t mask = 0xFFu >> sizeLength;
    std::uint64_t value = d[idLength] & mask;
    bool unknown = value == mask;
    for (int i = 1; i < sizeLength; ++i) {
        value = (value << 8) | d[idLength + i];
        unknown = unknown && d[idLength + i] == 0xFF;
    }
    if (value > (std::uint64_t(1) << 56))
        return false;
    h.id = id;
    h.size = unknown ? -1 : static_cast<std::int64_t>(value);
    h.length = idLength + sizeLength;
    return true;
}

// A block's track number (-1 when damaged) and the bytes it takes.
int trackNumber(const std::uint8_t *d, std::int64_t n, int &length)
{
    // Refuses numbers longer than four bytes, which keeps the result within 28 bits.
    if (n < 1 || d[0] < 0x10)
        return -1;
    length = 1;
    while (!(d[0] & (0x80 >> (length - 1))))
        ++length;
    if (n < length)
        return -1;
    int number = d[0] & (0xFF >> length);
    for (int i = 1; i < length; ++i)
        number = (number << 8) | d[i];
    return number;
}

std::uint64_t readUnsigned(const std::uint8_t *d, std::int64_t n)
{
    std::uint64_t v = 0;
    for (std::int64_t i = 0; i < n && i < 8; ++i)
        v = (v << 8) | d[i];
    return v;
}

void putId(Bytes &b, std::uint32_t id)
{
    // Skips leading zero bytes only; zeros after the first written byte are kept.
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((id >> shift) || shift == 0)
            b.push_back(static_cast<std::uint8_t>(id >> shift));
}

// An element size in `width` bytes (0: as few as it needs).
void putSize(Bytes &b, std::uint64_t size, int width)
{
    if (width == 0) {
        width = 1;
        // The all-ones pattern means unknown, so 127 moves on to two bytes, 40 7F.
        while (width < 8 && size >= (std::uint64_t(1) << (7 * width)) - 1)
            ++width;
    }
    for (int i = width - 1; i >= 0; --i) {
        std::uint8_t byte = static_cast<std::uint8_t>(size >> (8 * i));
        if (i == width - 1)
            byte |= static_cast<std::uint8_t>(0x80 >> (width - 1));
        b.push_back(byte);
    }
}

void putElement(Bytes &b, std::uint32_t id, const Bytes &payload)
{
    putId(b, id);
    putSize(b, payload.size());
    b.insert(b.end(), payload.begin(), payload.end());
}

void putUnsigned(Bytes &b, std::uint32_t id, std::uint64_t value, int width)
{
    if (width == 0) {
        width = 1;
        while (width < 8 && (value >> (8 * width)))
            ++width;
    }
    putId(b, id);
    putSize(b, static_cast<std::uint64_t>(width));
    for (int i = width - 1; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void putString(Bytes &b, std::uint32_t id, const char *text)
{
    putElement(b, id, Bytes(text, text + std::strlen(text)));
}

// An element that fills `size` bytes (at least 2) with nothing.
void putVoid(Bytes &b, std::int64_t size)
{
    b.push_back(kVoid);
    // A size of 128 leaves 126 bytes of filling, the most a one-byte size can tell. Beyond that
    // the header takes nine bytes.
    if (size <= 128) {
        putSize(b, static_cast<std::uint64_t>(size - 2), 1);
        b.insert(b.end(), static_cast<std::size_t>(size - 2), 0);
    } else {
        putSize(b, static_cast<std::uint64_t>(size - 9), 8);
        b.insert(b.end(), static_cast<std::size_t>(size - 9), 0);
    }
}

} // namespace editengine
