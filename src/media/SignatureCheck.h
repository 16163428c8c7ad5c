#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class QIODevice;

// Recognises a media file by its first bytes: reads a fixed window from the start of an open file and
// answers one test per signature. The caller opens and closes the file. One thread at a time.
class SignatureCheck
{
public:
    static constexpr std::size_t kWindowSize = 10000;

    // Moves to the start of the file and reads up to kWindowSize bytes; what a short or failed read does
    // not fill stays zero.
    explicit SignatureCheck(QIODevice &file);
    virtual ~SignatureCheck();

    bool IsTimelinesProject() const;
    bool IsMp4() const;
    bool IsFlv() const;
    bool IsId3() const;
    bool IsSrt() const;
    bool IsAss() const;
    bool IsNmeaGps() const;
    bool IsEbml() const;
    bool IsMpegTs() const;

    // The media file type code of the first test that holds, in the probe's order (project, MP4,
    // FLV, ID3, SRT, ASS, GPS text, EBML, transport stream); 0 when none does.
    int TypeCode() const;

    std::size_t bytesRead() const { return m_bytesRead; }

private:
    bool startsWith(std::string_view bytes, std::size_t at = 0) const;
    // The bytes read from `from` up to the first zero byte, as 8-bit text.
    std::string_view textFrom(std::size_t from) const;

    std::vector<std::uint8_t> m_window;
    std::size_t m_bytesRead = 0;
};
