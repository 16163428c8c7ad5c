#pragma once

#include "Formats.h"
#include "MediaGuids.h"

#include "platform/base/HResult.h"
#include "platform/base/Unknown.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

// A media type as filters exchange it: major type, subtype, format type and a format block the
// type owns (allocated with platform::graph::taskMemAlloc). A plain record: the Parts copy and free
// it explicitly with CopyMediaType/FreeMediaType; MediaType below does that automatically.
struct AM_MEDIA_TYPE
{
    GUID majortype;
    GUID subtype;
    std::int32_t bFixedSizeSamples = 0;
    std::int32_t bTemporalCompression = 0;
    std::uint32_t lSampleSize = 0;
    GUID formattype;
    platform::IUnknown *pUnk = nullptr; // reference held by the type
    std::uint32_t cbFormat = 0;
    std::uint8_t *pbFormat = nullptr;
};

namespace platform::graph {

// The allocator of format blocks, media type records and event parameters (CoTaskMemAlloc's role).
void *taskMemAlloc(std::size_t size);
void taskMemFree(void *p);

} // namespace platform::graph

// Deep copy: the destination must hold no block (free it first). E_OUTOFMEMORY when the format
// block cannot be allocated; the destination then has no format block.
HRESULT CopyMediaType(AM_MEDIA_TYPE *target, const AM_MEDIA_TYPE *source);
// Frees the format block, releases pUnk and leaves the record's other fields as they were.
void FreeMediaType(AM_MEDIA_TYPE &mt);
// A new record on the task allocator holding a deep copy; null when out of memory.
AM_MEDIA_TYPE *CreateMediaType(const AM_MEDIA_TYPE *source);
// FreeMediaType, then frees the record itself (for records from CreateMediaType or enumerators).
void DeleteMediaType(AM_MEDIA_TYPE *mt);

namespace platform::graph {

// AM_MEDIA_TYPE that owns its format block: copies are deep, destruction frees. Any thread.
class MediaType : public AM_MEDIA_TYPE
{
public:
    MediaType() = default;
    MediaType(const GUID &major, const GUID &sub, const GUID &format = GUID_NULL);
    MediaType(const AM_MEDIA_TYPE &other);
    MediaType(const MediaType &other);
    MediaType(MediaType &&other) noexcept;
    MediaType &operator=(const AM_MEDIA_TYPE &other);
    MediaType &operator=(const MediaType &other);
    MediaType &operator=(MediaType &&other) noexcept;
    ~MediaType();

    // Replaces the format block with a copy of the bytes and sets the format type.
    void setFormat(const GUID &formatType, const void *data, std::size_t size);
    void setFormat(const GUID &formatType, std::span<const std::uint8_t> bytes)
    {
        setFormat(formatType, bytes.data(), bytes.size());
    }
    std::span<const std::uint8_t> format() const { return {pbFormat, cbFormat}; }

    // Gives up the block; the caller owns the returned record's contents (pUnk, pbFormat).
    AM_MEDIA_TYPE release();
};

// Bounds-checked reads of a format block. Each copies a whole structure out of the block only when
// the block is at least that long; a short or missing block reads as false and leaves `out`.
template <class T>
bool readFormat(const AM_MEDIA_TYPE &mt, T &out)
{
    if (!mt.pbFormat || mt.cbFormat < sizeof(T))
        return false;
    std::memcpy(&out, mt.pbFormat, sizeof(T));
    return true;
}

// `size` bytes at `offset` of the block, or an empty span when they do not all lie inside it.
std::span<const std::uint8_t> formatBytes(const AM_MEDIA_TYPE &mt, std::size_t offset, std::size_t size);

// The BITMAPINFOHEADER of a VideoInfo, VideoInfo2, MPEGVideo or MPEG2Video block.
bool readBitmapInfoHeader(const AM_MEDIA_TYPE &mt, BITMAPINFOHEADER &out);
// AvgTimePerFrame of the same four kinds; 0 when the block cannot be read.
std::int64_t averageTimePerFrame(const AM_MEDIA_TYPE &mt);
// The sequence header of an MPEGVideo or MPEG2Video block, cut to the bytes the block holds.
std::span<const std::uint8_t> sequenceHeader(const AM_MEDIA_TYPE &mt);
// The bytes after a WAVEFORMATEX (cbSize of them, cut to the block).
std::span<const std::uint8_t> waveFormatExtra(const AM_MEDIA_TYPE &mt);

// Builders: a media type with its format block filled from the structure and trailing bytes.
BITMAPINFOHEADER makeBitmapInfoHeader(std::int32_t width, std::int32_t height, std::uint32_t compression,
                                      std::uint16_t bitCount);
MediaType makeVideoInfo(const GUID &subtype, const VIDEOINFOHEADER &vih, std::span<const std::uint8_t> extra = {});
MediaType makeVideoInfo2(const GUID &subtype, const VIDEOINFOHEADER2 &vih, std::span<const std::uint8_t> extra = {});
// The sequence header lands at bSequenceHeader and sets cbSequenceHeader.
MediaType makeMpeg1VideoInfo(const GUID &subtype, const VIDEOINFOHEADER &vih,
                             std::span<const std::uint8_t> sequenceHeader);
MediaType makeMpeg2VideoInfo(const GUID &subtype, const VIDEOINFOHEADER2 &vih, std::uint32_t profile,
                             std::uint32_t level, std::span<const std::uint8_t> sequenceHeader);
// cbSize is set from `extra`; the subtype is the FourCC subtype of the tag unless given.
MediaType makeWaveFormatEx(const WAVEFORMATEX &wfx, std::span<const std::uint8_t> extra = {},
                           const GUID &subtype = GUID_NULL);
MediaType makeDvInfo(const GUID &majorType, const GUID &subtype, const DVINFO &info);
// Language (at most 3 characters kept) and track name; the codec private data follows at dwOffset.
MediaType makeSubtitleInfo(const GUID &subtype, const QString &language, const QString &trackName,
                           std::span<const std::uint8_t> extra = {});
MediaType makeVorbisFormat2(const VORBISFORMAT2 &info, std::span<const std::uint8_t> headers);

// Equality of the three GUIDs and of the format block bytes.
bool sameMediaType(const AM_MEDIA_TYPE &a, const AM_MEDIA_TYPE &b);

} // namespace platform::graph
