/*
 * Guesses a media file's type from its first bytes. The constructor fills a zeroed window once,
 * and the tests then read only that window and never touch the file again. Fixed signatures are
 * compared with startsWith, while the subtitle tests also search the text given by textFrom.
 * TypeCode runs the tests in a set order, which decides the answer when several hold.
 */
#include "SignatureCheck.h"

#include "ProbeIds.h"

#include <QIODevice>

#include <algorithm>

using namespace std::string_view_literals;

SignatureCheck::SignatureCheck(QIODevice &file) : m_window(kWindowSize, 0)
{
    if (!file.seek(0))
        return;
    // A device may deliver less than was asked for, so reading goes on until the window is full or
    // a read returns 0 (end) or -1 (error).
    while (m_bytesRead < kWindowSize) {
        const qint64 got = file.read(reinterpret_cast<char *>(m_window.data() + m_bytesRead),
                                     static_cast<qint64>(kWindowSize - m_bytesRead));
        if (got <= 0)
            break;
        m_bytesRead += static_cast<std::size_t>(got);
    }
}

SignatureCheck::~SignatureCheck() = default;

bool SignatureCheck::startsWith(std::string_view bytes, std::size_t at) const
{
    // Checking the offset first keeps the subtraction from wrapping below zero.
    if (at > kWindowSize || bytes.size() > kWindowSize - at)
        return false;
    return std::equal(bytes.begin(), bytes.end(), m_window.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::string_view SignatureCheck::textFrom(std::size_t from) const
{
    if (from >= m_bytesRead)
        return {};
    const auto *begin = m_window.data() + from;
    // Stops at the first zero byte, so UTF-16 text with Latin letters yields hardly more than its
    // first character.
    const auto *end = std::find(begin, m_window.data() + m_bytesRead, std::uint8_t{0});
    return {reinterpret_cast<const char *>(begin), static_cast<std::size_t>(end - begin)};
}

bool SignatureCheck::IsTimelinesProject() const
{
    // The UTF-16LE mark and "<timelines".
    return startsWith("\xFF\xFE<\0t\0i\0m\0e\0l\0i\0n\0e\0s\0"sv);
}

bool SignatureCheck::IsMp4() const
{
    // An MP4 box starts with a four-byte size, so its type stands at offset 4.
    for (std::string_view box : {"ftyp"sv, "moov"sv, "mdat"sv, "skip"sv, "pnot"sv}) {
        if (startsWith(box, 4))
            return true;
    }
    return false;
}

bool SignatureCheck::IsFlv() const
{
    return startsWith("FLV\x01"sv);
}

bool SignatureCheck::IsId3() const
{
    return startsWith("ID3"sv);
}

bool SignatureCheck::IsSrt() const
{
    return startsWith("1\r\n"sv) || textFrom(0).find("-->"sv) != std::string_view::npos;
}

bool SignatureCheck::IsAss() const
{
    if (startsWith("\xEF\xBB\xBF"sv))
        return true;
    // Searched from the first byte, so that a script without the mark is recognised too.
    return m_bytesRead > 3 && textFrom(0).find("[Script Info]"sv) != std::string_view::npos;
}

bool SignatureCheck::IsNmeaGps() const
{
    return startsWith("$GLRMC"sv) || startsWith("$GPRMC"sv);
}

bool SignatureCheck::IsEbml() const
{
    return startsWith("\x1A\x45\xDF\xA3"sv);
}

bool SignatureCheck::IsMpegTs() const
{
    constexpr std::uint8_t kSync = 0x47;
    constexpr std::size_t kLastFirstSync = 192;
    // Only the first 0x47 within offsets 0 to 192 is tried. With a four-byte prefix before each
    // packet it is found at 4, and the next at 196 gives a packet size of 192.
    const auto first = std::find(m_window.begin(), m_window.begin() + kLastFirstSync + 1, kSync);
    if (first == m_window.begin() + kLastFirstSync + 1)
        return false;
    const auto offset = static_cast<std::size_t>(first - m_window.begin());
    std::size_t packet = 0;
    if (m_window[offset + 188] == kSync)
        packet = 188;
    else if (m_window[offset + 192] == kSync)
        packet = 192;
    else
        return false;
    // The zero fill counts: a file shorter than the window fails here.
    for (std::size_t at = offset; at < kWindowSize; at += packet) {
        if (m_window[at] != kSync)
            return false;
    }
    return true;
}

// IsSrt must come before IsAss, which accepts any file with a UTF-8 mark: a marked file containing
// "-->" is thus reported as SRT.
int SignatureCheck::TypeCode() const
{
    if (IsTimelinesProject())
        return media::FileType::TimelineProject;
    if (IsMp4())
        return media::FileType::Mp4;
    if (IsFlv())
        return media::FileType::Flv;
    if (IsId3())
        return media::FileType::MpegAudio;
    if (IsSrt())
        return media::FileType::Srt;
    if (IsAss())
        return media::FileType::Ass;
    if (IsNmeaGps())
        return media::FileType::GpsText;
    if (IsEbml())
        return media::FileType::Matroska;
    if (IsMpegTs())
        return media::FileType::Mpeg2Transport;
    return media::FileType::Unknown;
}
