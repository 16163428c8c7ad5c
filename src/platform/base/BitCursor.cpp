/*
 * Wraps the bit reader with a count of the bits asked for, compared with the bits the buffer
 * holds.
 */
#include "platform/base/BitCursor.h"

#include <algorithm>

namespace platform {

BitCursor::BitCursor(const std::uint8_t *data, std::size_t size) : m_bits(static_cast<std::uint64_t>(size) * 8)
{
    m_reader.Init(data, size);
}

std::uint32_t BitCursor::read(int n)
{
    n = std::max(n, 0);
    m_read += static_cast<std::uint64_t>(n);
    while (n > 32) {
        // A count of 70 skips 32, then 6, and returns the last 32.
        const int skipped = std::min(n - 32, 32);
        (void)m_reader.ReadBits(skipped);
        n -= skipped;
    }
    return m_reader.ReadBits(n);
}

bool BitCursor::readUe(std::uint32_t &value)
{
    int zeros = 0;
    for (;;) {
        // Checked before each bit, as the zeros read past the end would pass for leading zeros.
        if (m_read >= m_bits)
            return false;
        ++m_read;
        if (m_reader.ReadBit())
            break;
        if (++zeros > 31)
            return false;
    }
    if (m_read + static_cast<std::uint64_t>(zeros) > m_bits)
        return false;
    m_read += static_cast<std::uint64_t>(zeros);
    value = (1u << zeros) - 1 + m_reader.ReadBits(zeros);
    return true;
}

} // namespace platform
