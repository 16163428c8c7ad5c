#pragma once

#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;

// The AVI stream header as the "strh" chunk stores it (56 bytes, little-endian).
struct AviStreamHeader
{
    std::uint32_t fccType = 0;
    std::uint32_t fccHandler = 0;
    std::uint32_t dwFlags = 0;
    std::uint16_t wPriority = 0;
    std::uint16_t wLanguage = 0;
    std::uint32_t dwInitialFrames = 0;
    std::uint32_t dwScale = 0;
    std::uint32_t dwRate = 0;
    std::uint32_t dwStart = 0;
    std::uint32_t dwLength = 0;
    std::uint32_t dwSuggestedBufferSize = 0;
    std::uint32_t dwQuality = 0;
    std::uint32_t dwSampleSize = 0;
    std::int16_t rcFrame[4] = {};
};

// The AVI main header as the "avih" chunk stores it (56 bytes, little-endian).
struct AviMainHeader
{
    std::uint32_t dwMicroSecPerFrame = 0;
    std::uint32_t dwMaxBytesPerSec = 0;
    std::uint32_t dwPaddingGranularity = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwTotalFrames = 0;
    std::uint32_t dwInitialFrames = 0;
    std::uint32_t dwStreams = 0;
    std::uint32_t dwSuggestedBufferSize = 0;
    std::uint32_t dwWidth = 0;
    std::uint32_t dwHeight = 0;
    std::uint32_t dwReserved[4] = {};
};

// A header chunk as kept: its FOURCC, its size and the first 56 bytes of its body, zero-padded when
// the chunk is shorter.
struct AviStreamHeaderChunk
{
    std::uint32_t fcc = 0;
    std::uint32_t cb = 0;
    AviStreamHeader header;
};
struct AviMainHeaderChunk
{
    std::uint32_t fcc = 0;
    std::uint32_t cb = 0;
    AviMainHeader header;
};

static_assert(sizeof(AviStreamHeader) == 56 && sizeof(AviStreamHeaderChunk) == 64);
static_assert(sizeof(AviMainHeader) == 56);

// Reads the RIFF chunks of an AVI file: the main and stream headers in front of the "movi" list, and
// single chunk headers for callers that look behind the RIFF chunk. Read and seek failures throw
// DShowUtils::DSException. One thread at a time.
class CMp4BoxReader
{
public:
    // Opens the file only.
    explicit CMp4BoxReader(const QString &path);
    // Opens the file and parses the AVI header: hr is S_OK after a successful parse, else E_FAIL.
    CMp4BoxReader(const QString &path, HRESULT &hr);
    // The same two over a device already open for reading (the reader takes it).
    explicit CMp4BoxReader(std::unique_ptr<QIODevice> device);
    CMp4BoxReader(std::unique_ptr<QIODevice> device, HRESULT &hr);
    ~CMp4BoxReader();

    // The FOURCC and size of the next chunk; for "RIFF" and "LIST" also the form or list type, which
    // the size then no longer counts. listType is 0 for other chunks.
    void ReadChunkHeader(std::uint32_t &fourCC, std::uint32_t &size, std::uint32_t &listType);
    // Moves past a chunk body of that size (rounded up to even) from the current position.
    void SkipChunk(std::uint32_t size);
    // Collects the header chunks up to the "movi" list and closes the file; throws on failure.
    void ParseAviHeader();
    // E_POINTER for a null record, S_FALSE without a successful parse, E_INVALIDARG for an index
    // beyond the video streams.
    [[nodiscard]] HRESULT GetVideoStreamHeader(AviStreamHeaderChunk *record, int index) const;

    void Close();
    bool parsed() const { return m_parsed; }
    const std::vector<AviStreamHeaderChunk> &videoStreamHeaders() const { return m_video; }
    const std::vector<AviStreamHeaderChunk> &audioStreamHeaders() const { return m_audio; }
    const AviMainHeaderChunk &mainHeader() const { return m_main; }

    // AVI files number their streams with two digits: more stream headers than this are not kept.
    static constexpr std::size_t kMaxStreams = 100;

private:
    void open(const QString &path);
    void parse(HRESULT &hr);
    // Reads `size` bytes or throws.
    void read(void *data, std::size_t size);
    // Reads min(size, 56) bytes of a header body into `out` (the rest zero), its pad byte when that
    // count is odd, and skips what the body holds beyond.
    void readHeaderBody(std::uint8_t (&out)[56], std::uint32_t size);

    std::unique_ptr<QIODevice> m_file;
    bool m_parsed = false;
    std::vector<AviStreamHeaderChunk> m_video;
    std::vector<AviStreamHeaderChunk> m_audio;
    AviMainHeaderChunk m_main;
};
