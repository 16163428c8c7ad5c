#pragma once

#include <QBuffer>

#include <cstdint>
#include <memory>
#include <string>

namespace clipwright::test {

// `bytes` bytes of a value, least significant first.
inline std::string le(std::uint64_t value, int bytes)
{
    std::string s;
    for (int i = 0; i < bytes; ++i)
        s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return s;
}

// A device open for reading over a copy of the bytes.
inline std::unique_ptr<QIODevice> bufferDevice(const void *data, std::size_t size)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(static_cast<const char *>(data), static_cast<qsizetype>(size));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

inline std::unique_ptr<QIODevice> bufferDevice(const std::string &bytes)
{
    return bufferDevice(bytes.data(), bytes.size());
}

} // namespace clipwright::test
