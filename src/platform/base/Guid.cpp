/*
 * Converts GUIDs between text, their 16-byte form and four-character codes, and makes random ones.
 * Parsing walks the text with a shared position that the small helpers advance, and stops at the
 * first mismatch. Hashing goes through the byte form, so equal values hash alike for both the
 * standard and the Qt containers.
 */
#include "Guid.h"

#include <QRandomGenerator>

#include <cstdio>

namespace platform {

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// Advances pos past each digit it accepts; on failure pos stays at the character that did not fit.
bool readHex(QStringView text, qsizetype &pos, int digits, std::uint64_t &out)
{
    out = 0;
    for (int i = 0; i < digits; ++i, ++pos) {
        if (pos >= text.size())
            return false;
        const int v = hexValue(text[pos]);
        if (v < 0)
            return false;
        out = (out << 4) | static_cast<std::uint64_t>(v);
    }
    return true;
}

bool expect(QStringView text, qsizetype &pos, QChar c)
{
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

} // namespace

std::optional<Guid> Guid::parse(QStringView text)
{
    text = text.trimmed();
    const bool braced = text.startsWith(u'{');
    // Braces come as a pair or not at all.
    if (braced != text.endsWith(u'}'))
        return std::nullopt;
    if (braced)
        text = text.mid(1, text.size() - 2);
    // 32 digits and 4 dashes. With the length fixed here, the reads below use up the whole text
    // and nothing can trail it.
    if (text.size() != 36)
        return std::nullopt;

    Guid g;
    qsizetype pos = 0;
    std::uint64_t v = 0;
    if (!readHex(text, pos, 8, v))
        return std::nullopt;
    g.data1 = static_cast<std::uint32_t>(v);
    if (!expect(text, pos, u'-') || !readHex(text, pos, 4, v))
        return std::nullopt;
    g.data2 = static_cast<std::uint16_t>(v);
    if (!expect(text, pos, u'-') || !readHex(text, pos, 4, v))
        return std::nullopt;
    g.data3 = static_cast<std::uint16_t>(v);
    if (!expect(text, pos, u'-'))
        return std::nullopt;
    for (int i = 0; i < 8; ++i) {
        // The last dash falls after the second byte of data4, as in 8-4-4-4-12.
        if (i == 2 && !expect(text, pos, u'-'))
            return std::nullopt;
        if (!readHex(text, pos, 2, v))
            return std::nullopt;
        g.data4[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    return g;
}

// Text that does not parse gives a default Guid, so a caller who must tell the two apart uses
// parse.
Guid Guid::fromString(const char *text)
{
    return parse(QString::fromLatin1(text)).value_or(Guid{});
}

// The usual media subtype pattern: the code fills data1 and the rest is fixed.
Guid Guid::fromFourCC(std::uint32_t fourCC)
{
    return Guid{fourCC, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// The array type takes a four-character literal with its terminator; other lengths do not compile.
Guid Guid::fromFourCC(const char (&code)[5])
{
    return fromFourCC(makeFourCC(code[0], code[1], code[2], code[3]));
}

Guid Guid::create()
{
    Guid g;
    QRandomGenerator *rng = QRandomGenerator::system();
    g.data1 = rng->generate();
    const std::uint32_t mid = rng->generate();
    g.data2 = static_cast<std::uint16_t>(mid);
    // The top four bits hold version 4, leaving 12 random ones.
    g.data3 = static_cast<std::uint16_t>(((mid >> 16) & 0x0FFF) | 0x4000);
    const std::uint64_t tail = rng->generate64();
    for (std::size_t i = 0; i < 8; ++i)
        g.data4[i] = static_cast<std::uint8_t>(tail >> (8 * i));
    // Sets the top two bits to binary 10, the RFC variant, so this byte lies between 80 and BF.
    g.data4[0] = static_cast<std::uint8_t>((g.data4[0] & 0x3F) | 0x80);
    return g;
}

// Compares all but data1, so any code matches, zero included.
bool Guid::isFourCC() const
{
    return data2 == 0x0000 && data3 == 0x0010 && data4 == fromFourCC(0).data4;
}

QString Guid::toString() const
{
    // The text takes 38 characters and a terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3, data4[0],
                  data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return QString::fromLatin1(buf);
}

// The first three fields go out least significant byte first, and data4 in its own order: a data1
// of 0x11223344 starts 44 33 22 11.
std::array<std::uint8_t, 16> Guid::toBytes() const
{
    std::array<std::uint8_t, 16> b{};
    for (std::size_t i = 0; i < 4; ++i)
        b[i] = static_cast<std::uint8_t>(data1 >> (8 * i));
    b[4] = static_cast<std::uint8_t>(data2);
    b[5] = static_cast<std::uint8_t>(data2 >> 8);
    b[6] = static_cast<std::uint8_t>(data3);
    b[7] = static_cast<std::uint8_t>(data3 >> 8);
    for (std::size_t i = 0; i < 8; ++i)
        b[8 + i] = data4[i];
    return b;
}

Guid Guid::fromBytes(const std::uint8_t *b)
{
    Guid g;
    // Needs 16 readable bytes. The casts come before the shifts because a byte promoted to int
    // would reach the sign bit when shifted by 24.
    g.data1 = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
              (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    g.data2 = static_cast<std::uint16_t>(b[4] | (b[5] << 8));
    g.data3 = static_cast<std::uint16_t>(b[6] | (b[7] << 8));
    for (std::size_t i = 0; i < 8; ++i)
        g.data4[i] = b[8 + i];
    return g;
}

} // namespace platform

std::size_t std::hash<platform::Guid>::operator()(const platform::Guid &g) const noexcept
{
    const auto bytes = g.toBytes();
    std::size_t h = 1469598103934665603ull;
    for (std::uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

size_t qHash(const platform::Guid &g, size_t seed) noexcept
{
    return std::hash<platform::Guid>{}(g) ^ seed;
}
