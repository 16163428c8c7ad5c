/*
 * Locates one H.264 NAL unit in a buffer without copying it. Parse either reads a length prefix or
 * calls FindStartCode twice, the second time from the end of the first code to find where the unit
 * stops.
 */
#include "NALUnit.h"

bool FindStartCode(const std::uint8_t *buffer, std::size_t size, std::size_t from, std::size_t &unitStart,
                   std::size_t &codeEnd)
{
    if (!buffer)
        return false;
    bool inRun = false;
    std::size_t runStart = 0;
    // At least one byte must follow the 01, so a code at the very end is not found. In 00 00 00 01
    // 65 the run starts at 0 and codeEnd is 4.
    for (std::size_t i = from; i < size && size - i > 3; ++i) {
        if (buffer[i] != 0) {
            inRun = false;
            continue;
        }
        if (!inRun) {
            inRun = true;
            runStart = i;
        }
        if (buffer[i + 1] == 0 && buffer[i + 2] == 1) {
            unitStart = runStart;
            codeEnd = i + 3;
            return true;
        }
    }
    return false;
}

bool NALUnit::Parse(const std::uint8_t *buffer, std::size_t size, int lengthPrefixSize, bool acceptLast)
{
    m_start = m_payload = nullptr;
    m_payloadSize = 0;
    if (!buffer || lengthPrefixSize < 0 || lengthPrefixSize > 4)
        return false;

    if (lengthPrefixSize > 0) {
        const auto n = static_cast<std::size_t>(lengthPrefixSize);
        if (size < n)
            return false;
        std::uint64_t length = 0;
        for (std::size_t i = 0; i < n; ++i)
            length = (length << 8) | buffer[i];
        // Subtracting cannot wrap, as size is at least n here. A two-byte prefix 00 05 needs 7
        // bytes in all.
        if (length > size - n)
            return false;
        m_start = buffer;
        m_payload = buffer + n;
        m_payloadSize = static_cast<std::size_t>(length);
        return true;
    }

    std::size_t unitStart = 0;
    std::size_t payload = 0;
    if (!FindStartCode(buffer, size, 0, unitStart, payload))
        return false;
    std::size_t nextStart = 0;
    std::size_t nextCodeEnd = 0;
    std::size_t end = 0;
    if (FindStartCode(buffer, size, payload, nextStart, nextCodeEnd))
        end = nextStart;
    else if (acceptLast)
        end = size;
    else
        return false;
    m_start = buffer + unitStart;
    m_payload = buffer + payload;
    m_payloadSize = end - payload;
    return true;
}
