#pragma once

#include <cstddef>
#include <cstdint>

namespace SPL {

// Reads a byte buffer most-significant bit first, with the Exp-Golomb codes of H.264. Bytes past the
// given length read as zero, so a truncated header never reads outside the buffer. One thread at a time.
class BitstreamReader
{
public:
    virtual ~BitstreamReader() = default;

    // The buffer must outlive the reader.
    void Init(const std::uint8_t *buffer, std::size_t length);
    // The next n bits (0 to 32; larger counts read 32) as an unsigned value; 0 for n = 0.
    std::uint32_t ReadBits(int n);
    std::uint32_t ReadBit() { return ReadBits(1); }
    // ue(v). A code with more than 31 leading zeros has no 32-bit value: it reads as kInvalidCode.
    std::uint32_t ReadUE();
    // se(v), clamped to the 32-bit range.
    std::int32_t ReadSE();
    // True while unread bytes remain.
    bool HasMoreData() const { return m_bitsConsumed / 8 < m_length; }

    static constexpr std::uint32_t kInvalidCode = 0xFFFFFFFFu;

private:
    std::uint32_t loadWord();

    const std::uint8_t *m_buffer = nullptr;
    std::size_t m_length = 0;
    std::uint64_t m_bitsConsumed = 0;
    std::uint32_t m_word0 = 0;  // holds the next unread bit at m_bitPos
    std::uint32_t m_word1 = 0;  // the 32 bits after m_word0
    int m_bitPos = 0;           // 0..31
    std::size_t m_nextWord = 0; // byte offset of the word loaded after m_word1
};

} // namespace SPL
