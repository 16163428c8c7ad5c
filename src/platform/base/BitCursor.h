#pragma once

#include "platform/base/BitstreamReader.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// Reads a header's bits through the bit reader and tells whether any bit read lay past the end of
// the buffer (those read as zero), so that a header cut short is told from a whole one. One thread
// at a time; the buffer must outlive the cursor.
class BitCursor
{
public:
    BitCursor(const std::uint8_t *data, std::size_t size);

    // The next `n` bits, any count; a count over 32 returns the last 32 of them.
    std::uint32_t read(int n);
    // ue(v); false when its bits run past the end or it has more than 31 leading zeros.
    bool readUe(std::uint32_t &value);
    // True while no bit read lay past the end.
    bool ok() const { return m_read <= m_bits; }

private:
    SPL::BitstreamReader m_reader;
    std::uint64_t m_bits = 0; // in the buffer
    std::uint64_t m_read = 0;
};

} // namespace platform
