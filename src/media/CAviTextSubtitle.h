#pragma once

#include "platform/base/HResult.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::graph {
class MediaType;
}

// Unwraps the "GAB2" chunk with which an AVI subtitle stream carries a whole subtitle file: keeps the
// stream's name and the file, and gives the media type that connects the stream to the subtitle
// overlay. Every length comes from the chunk and is checked against the sample. One thread at a time.
class CAviTextSubtitle
{
public:
    // True when the sample holds a complete chunk. The name is kept as soon as its bytes are known,
    // even when the file behind it turns out to be cut short.
    bool Parse(const std::uint8_t *bytes, std::size_t length);
    QString GetName() const { return m_name; }
    // S_OK with the media type of the held subtitle file; E_FAIL without a file or for a text that is
    // neither 8-bit or UTF-8 SubRip nor SSA/ASS with a complete header.
    [[nodiscard]] HRESULT GetMediaType(platform::graph::MediaType &mediaType) const;

    int valid() const { return m_valid; }
    const std::vector<std::uint8_t> &file() const { return m_file; }

private:
    int m_valid = 0;
    std::vector<std::uint8_t> m_file;
    QString m_name;
};
