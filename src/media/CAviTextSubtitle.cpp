#include "CAviTextSubtitle.h"

#include "media/CRenderedTextSubtitle.h"

#include "platform/base/ByteOrder.h"
#include "platform/graph/MediaType.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr std::uint64_t kNameOffset = 11;
// Bytes of the script searched for its header.
constexpr std::size_t kMaxScriptHeaderSearch = 102400;

// Everything up to and including the line after "[Events]" (its CR LF included); empty when the
// script has no such line.
std::string_view scriptHeader(std::string_view script)
{
    script = script.substr(0, kMaxScriptHeaderSearch);
    const std::size_t events = script.find("[Events]");
    if (events == std::string_view::npos)
        return {};
    const std::size_t firstEnd = script.find("\r\n", events);
    if (firstEnd == std::string_view::npos)
        return {};
    const std::size_t secondEnd = script.find("\r\n", firstEnd + 2);
    if (secondEnd == std::string_view::npos)
        return {};
    return script.substr(0, secondEnd + 2);
}

} // namespace

bool CAviTextSubtitle::Parse(const std::uint8_t *bytes, std::size_t length)
{
    m_file.clear();
    m_file.shrink_to_fit();
    m_valid = 0;
    const std::uint64_t size = length;
    if (!bytes || size <= kNameOffset || std::memcmp(bytes, "GAB2\0\x02\0", 7) != 0)
        return false;
    // 64-bit sums: no length from the chunk can wrap around.
    const std::uint64_t nameLength = readLe(bytes + 7, 4);
    if (kNameOffset + nameLength + 6 >= size)
        return false;

    // UTF-16 with its terminating zero.
    QString name;
    const std::uint8_t *p = bytes + kNameOffset;
    for (std::uint64_t i = 0; i + 1 < nameLength; i += 2) {
        const auto unit = static_cast<char16_t>(p[i] | (p[i + 1] << 8));
        if (unit == 0)
            break;
        name.append(QChar(unit));
    }
    m_name = name;

    const std::uint64_t fileTag = kNameOffset + nameLength;
    if (readLe(bytes + fileTag, 2) != 0x0004)
        return false;
    const std::uint64_t fileLength = readLe(bytes + fileTag + 2, 4);
    const std::uint64_t fileOffset = fileTag + 6;
    if (fileOffset + fileLength > size)
        return false;
    m_file.assign(bytes + fileOffset, bytes + fileOffset + fileLength);
    m_valid = 1;
    return true;
}

HRESULT CAviTextSubtitle::GetMediaType(platform::graph::MediaType &mediaType) const
{
    using namespace platform::graph;
    if (!m_valid)
        return E_FAIL;
    CRenderedTextSubtitle kit;
    if (!kit.Open(m_file.data(), m_file.size()))
        return E_FAIL;

    if (kit.kind() == CRenderedTextSubtitle::Kind::SubRip) {
        switch (kit.encoding()) {
        case CRenderedTextSubtitle::Encoding::EightBit:
            mediaType = MediaType(MEDIATYPE_Text, GUID_NULL, FORMAT_None);
            return S_OK;
        case CRenderedTextSubtitle::Encoding::Utf8: {
            SUBTITLEINFO info;
            std::memcpy(info.IsoLang, "eng", 4);
            MediaType mt(MEDIATYPE_Subtitle, MEDIASUBTYPE_UTF8);
            mt.setFormat(FORMAT_SubtitleInfo, &info, sizeof info);
            mediaType = std::move(mt);
            return S_OK;
        }
        case CRenderedTextSubtitle::Encoding::Utf16:
            return E_FAIL;
        }
        return E_FAIL;
    }

    // SSA/ASS: the three GUIDs first, then the format block with the script's header behind it.
    const bool ssa = kit.scriptVersion() < 4;
    const GUID &subtype = ssa ? MEDIASUBTYPE_SSA : MEDIASUBTYPE_ASS;
    mediaType = MediaType(MEDIATYPE_Subtitle, subtype, FORMAT_SubtitleInfo);
    // The header is read from the held bytes: the stream has no file of its own to read it back from.
    std::string_view header =
        scriptHeader(std::string_view(reinterpret_cast<const char *>(m_file.data()), m_file.size()));
    if (header.empty())
        return E_FAIL;
    // SSA scripts go without their UTF-8 byte-order mark.
    if (ssa && header.starts_with("\xEF\xBB\xBF"))
        header.remove_prefix(3);
    mediaType = makeSubtitleInfo(subtype, QStringLiteral("eng"), QString(),
                                 {reinterpret_cast<const std::uint8_t *>(header.data()), header.size()});
    return S_OK;
}
