#pragma once

#include <cstddef>
#include <cstdint>

// One H.264 NAL unit found in a byte buffer, either after a start code (00 00 01) or after a big-endian
// length prefix as in MP4 samples. Holds pointers into the caller's buffer; any thread.
class NALUnit
{
public:
    virtual ~NALUnit() = default;

    // Finds the first unit of the buffer. lengthPrefixSize is 0 for start codes, else 1 to 4 bytes
    // (other sizes find nothing). With start codes, a unit that no further start code ends runs to the
    // end of the buffer only when acceptLast is set.
    bool Parse(const std::uint8_t *buffer, std::size_t size, int lengthPrefixSize, bool acceptLast);

    // Where the unit's start code (with its leading zeros) or length prefix begins.
    const std::uint8_t *start() const { return m_start; }
    // The NAL header byte, the first byte after the start code or prefix.
    const std::uint8_t *payload() const { return m_payload; }
    std::size_t payloadSize() const { return m_payloadSize; }

private:
    const std::uint8_t *m_start = nullptr;
    const std::uint8_t *m_payload = nullptr;
    std::size_t m_payloadSize = 0;
};

// Looks for a start code 00 00 01 from `from`; on success unitStart is where its run of zero bytes
// began and codeEnd the offset after the 01.
bool FindStartCode(const std::uint8_t *buffer, std::size_t size, std::size_t from, std::size_t &unitStart,
                   std::size_t &codeEnd);
