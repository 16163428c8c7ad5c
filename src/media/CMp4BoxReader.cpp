/*
 * Reads the headers of a RIFF AVI file and keeps its main header and its video and audio stream
 * headers. Opening and parsing are separate: the constructors that take an HRESULT do both, while
 * the others only acquire the device and leave ParseAviHeader to the caller. Parsing walks the
 * chunks in file order up to the movi list, then closes the device whether it succeeded or threw,
 * so one object parses once. The stored headers outlive the device, and m_parsed guards the video
 * getter against a partial result.
 */
#include "CMp4BoxReader.h"

#include "media/DSException.h"
#include "media/FourCC.h"

#include "platform/base/ByteOrder.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint32_t kRiff = FourCCFromString("RIFF");
constexpr std::uint32_t kList = FourCCFromString("LIST");
constexpr std::uint32_t kAvi = FourCCFromString("AVI ");
constexpr std::uint32_t kMovi = FourCCFromString("movi");
constexpr std::uint32_t kAvih = FourCCFromString("avih");
constexpr std::uint32_t kStrh = FourCCFromString("strh");
constexpr std::uint32_t kVids = FourCCFromString("vids");
constexpr std::uint32_t kIavs = FourCCFromString("iavs");
constexpr std::uint32_t kAuds = FourCCFromString("auds");
constexpr std::uint32_t kHeaderBody = 56;

// Decodes by byte offset, so the result does not depend on struct padding or host byte order.
AviStreamHeader streamHeaderOf(const std::uint8_t (&b)[56])
{
    AviStreamHeader h;
    h.fccType = readLe32(b);
    h.fccHandler = readLe32(b + 4);
    h.dwFlags = readLe32(b + 8);
    h.wPriority = readLe16(b + 12);
    h.wLanguage = readLe16(b + 14);
    h.dwInitialFrames = readLe32(b + 16);
    h.dwScale = readLe32(b + 20);
    h.dwRate = readLe32(b + 24);
    h.dwStart = readLe32(b + 28);
    h.dwLength = readLe32(b + 32);
    h.dwSuggestedBufferSize = readLe32(b + 36);
    h.dwQuality = readLe32(b + 40);
    h.dwSampleSize = readLe32(b + 44);
    // The frame rectangle is four signed 16-bit values in bytes 48 to 55; the cast turns 0xFFFF
    // into -1, not 65535.
    for (int i = 0; i < 4; ++i)
        h.rcFrame[i] = static_cast<std::int16_t>(readLe16(b + 48 + 2 * i));
    return h;
}

AviMainHeader mainHeaderOf(const std::uint8_t (&b)[56])
{
    AviMainHeader h;
    // The order is the file layout: entry i is read from byte 4 * i, and the 14 entries fill the
    // 56 bytes exactly.
    std::uint32_t *fields[] = {
        &h.dwMicroSecPerFrame, &h.dwMaxBytesPerSec, &h.dwPaddingGranularity,  &h.dwFlags,      &h.dwTotalFrames,
        &h.dwInitialFrames,    &h.dwStreams,        &h.dwSuggestedBufferSize, &h.dwWidth,      &h.dwHeight,
        &h.dwReserved[0],      &h.dwReserved[1],    &h.dwReserved[2],         &h.dwReserved[3]};
    for (std::size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = readLe32(b + 4 * i);
    return h;
}

} // namespace

CMp4BoxReader::CMp4BoxReader(const QString &path)
{
    open(path);
}

CMp4BoxReader::CMp4BoxReader(const QString &path, HRESULT &hr)
{
    open(path);
    if (!m_file) {
        hr = E_FAIL;
        return;
    }
    parse(hr);
}

// Takes ownership of a device that is already open. Parsing starts at its current position, which
// must be the RIFF header.
CMp4BoxReader::CMp4BoxReader(std::unique_ptr<QIODevice> device) : m_file(std::move(device))
{
    if (m_file && !m_file->isReadable())
        m_file.reset();
}

CMp4BoxReader::CMp4BoxReader(std::unique_ptr<QIODevice> device, HRESULT &hr) : CMp4BoxReader(std::move(device))
{
    if (!m_file) {
        hr = E_FAIL;
        return;
    }
    parse(hr);
}

CMp4BoxReader::~CMp4BoxReader() = default;

void CMp4BoxReader::open(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    // m_file is set only after a successful open, so a null m_file is how the constructors
    // recognise failure.
    if (file->open(QIODevice::ReadOnly))
        m_file = std::move(file);
}

void CMp4BoxReader::Close()
{
    m_file.reset();
}

void CMp4BoxReader::parse(HRESULT &hr)
{
    try {
        ParseAviHeader();
        hr = S_OK;
    } catch (const DShowUtils::DSException &) {
        hr = E_FAIL;
    }
}

void CMp4BoxReader::read(void *data, std::size_t size)
{
    // A short read counts as failure, so callers never decode a partly filled buffer.
    if (!m_file || m_file->read(static_cast<char *>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        throw DShowUtils::DSException();
}

void CMp4BoxReader::ReadChunkHeader(std::uint32_t &fourCC, std::uint32_t &size, std::uint32_t &listType)
{
    std::uint8_t raw[8];
    read(raw, sizeof raw);
    fourCC = readLe32(raw);
    size = readLe32(raw + 4);
    listType = 0;
    if (fourCC == kRiff || fourCC == kList) {
        std::uint8_t type[4];
        read(type, sizeof type);
        listType = readLe32(type);
        // The list type is part of the stored size, so it is taken off: 100 becomes 96. Sizes
        // below 4 give 0 instead of wrapping around.
        size = size >= 4 ? size - 4 : 0;
    }
}

void CMp4BoxReader::SkipChunk(std::uint32_t size)
{
    if (!m_file)
        throw DShowUtils::DSException();
    // Chunks are padded to an even length, so size 5 moves 6 bytes. The sum is 64-bit because a
    // size near 4 GB would overflow 32 bits.
    const qint64 target = m_file->pos() + static_cast<qint64>(size) + static_cast<qint64>(size & 1u);
    // Past the end the position stays at the end, where the next read fails, as on a file.
    if (!m_file->seek(std::min(target, m_file->size())))
        throw DShowUtils::DSException();
}

void CMp4BoxReader::readHeaderBody(std::uint8_t (&out)[56], std::uint32_t size)
{
    // A header shorter than 56 bytes leaves its missing fields zero.
    std::memset(out, 0, sizeof out);
    const std::uint32_t kept = std::min(size, kHeaderBody);
    read(out, kept);
    if (kept & 1u) {
        std::uint8_t pad;
        read(&pad, 1);
    }
    // The remainder has the same parity as size, so SkipChunk handles the padding: for size 61, 56
    // bytes are read and 5 + 1 skipped.
    if (size > kept)
        SkipChunk(size - kept);
}

void CMp4BoxReader::ParseAviHeader()
{
    m_parsed = false;
    m_video.clear();
    m_audio.clear();
    try {
        std::uint32_t fourCC = 0;
        std::uint32_t size = 0;
        std::uint32_t listType = 0;
        ReadChunkHeader(fourCC, size, listType);
        if (fourCC != kRiff || listType != kAvi)
            throw DShowUtils::DSException();
        // Nesting is not tracked: lists are entered by reading on, which flattens the tree. A file
        // that ends before movi still succeeds with the headers found so far.
        while (m_file && m_file->pos() < m_file->size()) {
            ReadChunkHeader(fourCC, size, listType);
            if (fourCC == kList) {
                if (listType != kMovi)
                    continue; // enter the list: its sub-chunks come next
                // Stream headers must come before the sample data; movi without one is rejected.
                if (m_video.empty() && m_audio.empty())
                    throw DShowUtils::DSException();
                break;
            }
            std::uint8_t body[kHeaderBody];
            if (fourCC == kAvih) {
                readHeaderBody(body, size);
                m_main.fcc = fourCC;
                m_main.cb = size;
                m_main.header = mainHeaderOf(body);
            } else if (fourCC == kStrh) {
                readHeaderBody(body, size);
                const AviStreamHeaderChunk record{fourCC, size, streamHeaderOf(body)};
                // The limit covers video and audio together. The body is already consumed here, so
                // the next read starts at a chunk header.
                if (m_video.size() + m_audio.size() >= kMaxStreams)
                    continue;
                if (record.header.fccType == kVids || record.header.fccType == kIavs)
                    m_video.push_back(record);
                else if (record.header.fccType == kAuds)
                    m_audio.push_back(record);
            } else {
                SkipChunk(size);
            }
        }
    } catch (...) {
        Close();
        throw;
    }
    Close();
    m_parsed = true;
}

// The index counts video streams only, from 0. S_FALSE means no successful parse and passes a
// SUCCEEDED test, so compare with S_OK before using the record, which is written only then.
HRESULT CMp4BoxReader::GetVideoStreamHeader(AviStreamHeaderChunk *record, int index) const
{
    if (!record)
        return E_POINTER;
    if (!m_parsed)
        return S_FALSE;
    if (index < 0 || static_cast<std::size_t>(index) >= m_video.size())
        return E_INVALIDARG;
    *record = m_video[static_cast<std::size_t>(index)];
    return S_OK;
}
