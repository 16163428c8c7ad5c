#pragma once

#include <cstdint>

// Little-endian values of 1 to 8 bytes read from file data.
inline std::uint64_t readLe(const std::uint8_t *p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

inline std::uint32_t readLe32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(readLe(p, 4));
}

inline std::uint16_t readLe16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(readLe(p, 2));
}
