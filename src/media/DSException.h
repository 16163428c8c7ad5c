#pragma once

#include <exception>

namespace DShowUtils {

// Thrown on malformed media input (a chunk that cannot be found or read, a four-character code of
// another length); carries nothing. Caught by the operation that started the read.
class DSException : public std::exception
{
public:
    const char *what() const noexcept override { return "malformed media input"; }
};

} // namespace DShowUtils
