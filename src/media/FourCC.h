#pragma once

#include "media/DSException.h"

#include <cstdint>
#include <string_view>

// The four-character code of a text of exactly four characters, the first in the lowest byte (each
// character taken as one byte); any other length throws DShowUtils::DSException.
constexpr std::uint32_t FourCCFromString(std::string_view text)
{
    if (text.size() != 4)
        throw DShowUtils::DSException();
    std::uint32_t code = 0;
    for (std::size_t i = 0; i < 4; ++i)
        code |= static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])) << (8 * i);
    return code;
}
