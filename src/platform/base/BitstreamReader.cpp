/*
 * Serves bits from a window of two 32-bit words that slides along the buffer one word at a time.
 * Init fills the window and must come before the first read; the Exp-Golomb readers are built on
 * ReadBits.
 */
#include "platform/base/BitstreamReader.h"

#include <algorithm>
#include <limits>

namespace SPL {

void BitstreamReader::Init(const std::uint8_t *buffer, std::size_t length)
{
    m_buffer = buffer;
    m_length = buffer ? length : 0;
    m_bitsConsumed = 0;
    m_bitPos = 0;
    m_nextWord = 0;
    m_word0 = loadWord();
    m_word1 = loadWord();
}

std::uint32_t BitstreamReader::loadWord()
{
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t at = m_nextWord + i;
        word = (word << 8) | (at < m_length ? m_buffer[at] : 0u);
    }
    // Past the end every further word is zero; stop advancing so the offset cannot grow without bound.
    if (m_nextWord < m_length)
        m_nextWord += 4;
    return word;
}

std::uint32_t BitstreamReader::ReadBits(int n)
{
    if (n <= 0)
        return 0;
    n = std::min(n, 32);
    const std::uint64_t both = (static_cast<std::uint64_t>(m_word0) << 32) | m_word1;
    // The position is at most 31, so 32 bits always fit in the window. At position 28, 8 bits take
    // the last 4 of the first word and the first 4 of the second.
    const auto value = static_cast<std::uint32_t>((both << m_bitPos) >> (64 - n));
    m_bitsConsumed += static_cast<std::uint64_t>(n);
    m_bitPos += n;
    if (m_bitPos >= 32) {
        m_word0 = m_word1;
        m_word1 = loadWord();
        m_bitPos -= 32;
    }
    return value;
}

std::uint32_t BitstreamReader::ReadUE()
{
    int zeros = 0;
    while (HasMoreData() && ReadBit() == 0) {
        // ue(v) of a 32-bit syntax element has at most 31 leading zeros.
        if (++zeros > 31)
            return kInvalidCode;
    }
    if (zeros == 0)
        return 0;
    // The bits 00101 have two leading zeros, so the value is 3 + 1 = 4.
    return ((1u << zeros) - 1u) + ReadBits(zeros);
}

std::int32_t BitstreamReader::ReadSE()
{
    // Held in 64 bits so that k + 1 cannot wrap. Codes 1, 2, 3, 4 give 1, -1, 2, -2.
    const std::uint64_t k = ReadUE();
    const std::int64_t value = (k & 1u) ? static_cast<std::int64_t>((k + 1) / 2) : -static_cast<std::int64_t>(k / 2);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace SPL
