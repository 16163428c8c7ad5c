#pragma once

#include <cstddef>
#include <cstdint>

// Format blocks with the Windows memory layout: the blocks travel between filters, probes and
// peers as raw bytes, and readers use the fixed offsets (a sequence header at byte 96 of
// MPEG1VIDEOINFO, at byte 132 of MPEG2VIDEOINFO). Never read one through a cast of a format
// pointer: use the bounds-checked readers of MediaType.h.

struct RECT
{
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct BITMAPINFOHEADER
{
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

struct VIDEOINFOHEADER
{
    RECT rcSource;
    RECT rcTarget;
    std::uint32_t dwBitRate = 0;
    std::uint32_t dwBitErrorRate = 0;
    std::int64_t AvgTimePerFrame = 0; // 100-ns units
    BITMAPINFOHEADER bmiHeader;
};

struct VIDEOINFOHEADER2
{
    RECT rcSource;
    RECT rcTarget;
    std::uint32_t dwBitRate = 0;
    std::uint32_t dwBitErrorRate = 0;
    std::int64_t AvgTimePerFrame = 0;
    std::uint32_t dwInterlaceFlags = 0;
    std::uint32_t dwCopyProtectFlags = 0;
    std::uint32_t dwPictAspectRatioX = 0;
    std::uint32_t dwPictAspectRatioY = 0;
    std::uint32_t dwControlFlags = 0;
    std::uint32_t dwReserved2 = 0;
    BITMAPINFOHEADER bmiHeader;
};

// The sequence header follows at bSequenceHeader (cbSequenceHeader bytes; the block is longer
// than the structure when the header has more than one byte).
struct MPEG1VIDEOINFO
{
    VIDEOINFOHEADER hdr;
    std::uint32_t dwStartTimeCode = 0;
    std::uint32_t cbSequenceHeader = 0;
    std::uint8_t bSequenceHeader[1] = {};
};

struct MPEG2VIDEOINFO
{
    VIDEOINFOHEADER2 hdr;
    std::uint32_t dwStartTimeCode = 0;
    std::uint32_t cbSequenceHeader = 0;
    std::uint32_t dwProfile = 0;
    std::uint32_t dwLevel = 0;
    std::uint32_t dwFlags = 0;
    std::uint32_t dwSequenceHeader[1] = {};
};

#pragma pack(push, 1)
// Packed to 18 bytes as on Windows; cbSize extra bytes follow it.
struct WAVEFORMATEX
{
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;
};
#pragma pack(pop)

struct DVINFO
{
    std::uint32_t dwDVAAuxSrc = 0;
    std::uint32_t dwDVAAuxCtl = 0;
    std::uint32_t dwDVAAuxSrc1 = 0;
    std::uint32_t dwDVAAuxCtl1 = 0;
    std::uint32_t dwDVVAuxSrc = 0;
    std::uint32_t dwDVVAuxCtl = 0;
    std::uint32_t dwDVReserved[2] = {};
};

// Subtitle stream description: dwOffset is where the codec private data starts in the block.
struct SUBTITLEINFO
{
    std::uint32_t dwOffset = 0;
    char IsoLang[4] = {};         // ISO 639-2, zero-terminated
    char16_t TrackName[256] = {}; // UTF-16, zero-terminated
};

// Vorbis headers (identification, comment, setup) follow the structure, sizes in HeaderSize.
struct VORBISFORMAT2
{
    std::uint32_t Channels = 0;
    std::uint32_t SamplesPerSec = 0;
    std::uint32_t BitsPerSample = 0;
    std::uint32_t HeaderSize[3] = {};
};

static_assert(sizeof(BITMAPINFOHEADER) == 40);
static_assert(sizeof(VIDEOINFOHEADER) == 88 && offsetof(VIDEOINFOHEADER, bmiHeader) == 48);
static_assert(sizeof(VIDEOINFOHEADER2) == 112 && offsetof(VIDEOINFOHEADER2, bmiHeader) == 72);
static_assert(sizeof(MPEG1VIDEOINFO) == 104 && offsetof(MPEG1VIDEOINFO, bSequenceHeader) == 96);
static_assert(sizeof(MPEG2VIDEOINFO) == 136 && offsetof(MPEG2VIDEOINFO, dwSequenceHeader) == 132);
static_assert(sizeof(WAVEFORMATEX) == 18);
static_assert(sizeof(DVINFO) == 32);
static_assert(sizeof(SUBTITLEINFO) == 520);
static_assert(sizeof(VORBISFORMAT2) == 24);
