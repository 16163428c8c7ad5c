#pragma once

#include <QString>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

// A 128-bit class, interface or parameter identifier, written in the braced upper-case registry
// form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}". A plain value; any thread.
struct Guid
{
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // Parses the braced form (hex digits of either case); the braces are optional. Nothing else is accepted.
    static std::optional<Guid> parse(QStringView text);
    // Parses a text the caller knows to be valid (a constant); a bad text is a programmer error and gives null.
    static Guid fromString(const char *text);
    // The media subtype of a FourCC: {XXXXXXXX-0000-0010-8000-00AA00389B71}, the code's bytes little-endian.
    static Guid fromFourCC(std::uint32_t fourCC);
    static Guid fromFourCC(const char (&code)[5]);
    // A fresh random (version 4) identifier.
    static Guid create();

    QString toString() const;
    bool isNull() const { return *this == Guid{}; }
    // True when this is a FourCC subtype; fourCC() is then the code.
    bool isFourCC() const;
    std::uint32_t fourCC() const { return data1; }

    // The 16 bytes as Windows lays out the structure in memory (data1-3 little-endian).
    std::array<std::uint8_t, 16> toBytes() const;
    static Guid fromBytes(const std::uint8_t *bytes);

    friend bool operator==(const Guid &, const Guid &) = default;
    friend auto operator<=>(const Guid &, const Guid &) = default;
};

constexpr std::uint32_t makeFourCC(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24);
}

} // namespace platform

using GUID = platform::Guid;
using CLSID = platform::Guid;
using IID = platform::Guid;

template <>
struct std::hash<platform::Guid>
{
    std::size_t operator()(const platform::Guid &g) const noexcept;
};

size_t qHash(const platform::Guid &g, size_t seed = 0) noexcept;
