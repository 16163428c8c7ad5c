#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// Recognises a subtitle text file held in memory: which reader takes it (SubRip or SSA/ASS), the
// encoding its byte-order mark announces and, for SSA/ASS, the script version. Works on the bytes it
// is given and writes no file. One thread at a time.
class CRenderedTextSubtitle
{
public:
    enum class Kind { None, SubRip, Ssa };
    enum class Encoding { EightBit, Utf8, Utf16 };

    // False when no reader recognises the text; the answers below then read None and 8-bit.
    bool Open(const std::uint8_t *data, std::size_t size);

    Kind kind() const { return m_kind; }
    Encoding encoding() const { return m_encoding; }
    // 3 and below for SSA scripts before v4, 4 for "v4.00", 5 for "v4.00+" (ASS), 6 for "v4.00++";
    // 0 for a SubRip text.
    int scriptVersion() const { return m_scriptVersion; }

private:
    Kind m_kind = Kind::None;
    Encoding m_encoding = Encoding::EightBit;
    int m_scriptVersion = 0;
};
