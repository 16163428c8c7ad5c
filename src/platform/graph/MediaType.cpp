/*
 * Manages media type records whose format block and pUnk reference are owned by hand, and builds
 * and reads those blocks. The free functions copy and release plain records, and MediaType calls
 * them from its constructors, assignments and destructor so that ownership follows scope. Readers
 * check offsets against cbFormat before touching the block, and the spans they return point into
 * it, so they last only until the block is freed or replaced. The makers lay out a structure plus
 * trailing bytes in a temporary vector, which setFormat then copies into the type.
 */
#include "MediaType.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace platform::graph {

void *taskMemAlloc(std::size_t size)
{
    // malloc(0) may return null, which callers would take for out of memory, so at least one byte
    // is requested.
    return std::malloc(size == 0 ? 1 : size);
}

void taskMemFree(void *p)
{
    std::free(p);
}

} // namespace platform::graph

using platform::graph::taskMemAlloc;
using platform::graph::taskMemFree;

HRESULT CopyMediaType(AM_MEDIA_TYPE *target, const AM_MEDIA_TYPE *source)
{
    if (!target || !source)
        return E_POINTER;
    *target = *source;
    // The plain assignment above copied both pointers. Each record releases pUnk itself, so the
    // copy needs its own reference, and the format block is replaced below.
    if (target->pUnk)
        target->pUnk->AddRef();
    if (source->cbFormat != 0 && source->pbFormat) {
        target->pbFormat = static_cast<std::uint8_t *>(taskMemAlloc(source->cbFormat));
        if (!target->pbFormat) {
            // The record stays consistent for FreeMediaType, which must still run to release the
            // pUnk reference taken above.
            target->cbFormat = 0;
            return E_OUTOFMEMORY;
        }
        std::memcpy(target->pbFormat, source->pbFormat, source->cbFormat);
    } else {
        // A length without a block, or a block without a length, is copied as no block. Keeping
        // the source's pointer would make both records free it.
        target->pbFormat = nullptr;
        target->cbFormat = 0;
    }
    return S_OK;
}

void FreeMediaType(AM_MEDIA_TYPE &mt)
{
    if (mt.pbFormat) {
        taskMemFree(mt.pbFormat);
        mt.pbFormat = nullptr;
    }
    mt.cbFormat = 0;
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

AM_MEDIA_TYPE *CreateMediaType(const AM_MEDIA_TYPE *source)
{
    void *memory = taskMemAlloc(sizeof(AM_MEDIA_TYPE));
    if (!memory)
        return nullptr;
    auto *mt = new (memory) AM_MEDIA_TYPE;
    // A null source gives a default record. After a failed copy, FreeMediaType drops the pUnk
    // reference the copy had already taken.
    if (source && FAILED(CopyMediaType(mt, source))) {
        FreeMediaType(*mt);
        taskMemFree(mt);
        return nullptr;
    }
    return mt;
}

void DeleteMediaType(AM_MEDIA_TYPE *mt)
{
    if (!mt)
        return;
    FreeMediaType(*mt);
    taskMemFree(mt);
}

namespace platform::graph {

MediaType::MediaType(const GUID &major, const GUID &sub, const GUID &format)
{
    majortype = major;
    subtype = sub;
    formattype = format;
}

// The copy result is ignored, so when memory runs out the new type has its other fields but no
// format block; nothing is thrown.
MediaType::MediaType(const AM_MEDIA_TYPE &other)
{
    (void)CopyMediaType(this, &other);
}

MediaType::MediaType(const MediaType &other) : MediaType(static_cast<const AM_MEDIA_TYPE &>(other)) {}

// release() empties the source, so its destructor has nothing left to free.
MediaType::MediaType(MediaType &&other) noexcept : AM_MEDIA_TYPE(other.release()) {}

MediaType &MediaType::operator=(const AM_MEDIA_TYPE &other)
{
    // Freeing first would destroy the source when a type is assigned to itself.
    if (this != &other) {
        FreeMediaType(*this);
        (void)CopyMediaType(this, &other);
    }
    return *this;
}

MediaType &MediaType::operator=(const MediaType &other)
{
    // The cast picks the AM_MEDIA_TYPE overload; without it this operator would call itself
    // forever.
    return *this = static_cast<const AM_MEDIA_TYPE &>(other);
}

MediaType &MediaType::operator=(MediaType &&other) noexcept
{
    if (this != &other) {
        FreeMediaType(*this);
        static_cast<AM_MEDIA_TYPE &>(*this) = other.release();
    }
    return *this;
}

MediaType::~MediaType()
{
    FreeMediaType(*this);
}

// The old block is freed before the new bytes are read, so data must not point into the current
// block. Size 0 leaves only the new format type and no block.
void MediaType::setFormat(const GUID &formatType, const void *data, std::size_t size)
{
    if (pbFormat)
        taskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
    formattype = formatType;
    if (size == 0)
        return;
    pbFormat = static_cast<std::uint8_t *>(taskMemAlloc(size));
    // cbFormat is still 0 here, so a caller that catches this holds a valid type with an empty
    // block.
    if (!pbFormat)
        throw std::bad_alloc();
    // Null data with a nonzero size asks for a zeroed block of that size.
    if (data)
        std::memcpy(pbFormat, data, size);
    else
        std::memset(pbFormat, 0, size);
    cbFormat = static_cast<std::uint32_t>(size);
}

AM_MEDIA_TYPE MediaType::release()
{
    // The GUIDs, flags and sample size remain in this object too; only what needs freeing moves
    // out.
    AM_MEDIA_TYPE out = *this;
    pUnk = nullptr;
    pbFormat = nullptr;
    cbFormat = 0;
    return out;
}

std::span<const std::uint8_t> formatBytes(const AM_MEDIA_TYPE &mt, std::size_t offset, std::size_t size)
{
    // Testing offset first keeps the subtraction from wrapping. With cbFormat 88 and offset 48, a
    // size of 40 fits exactly; at offset 49 only 39 bytes remain and the result is empty.
    if (!mt.pbFormat || offset > mt.cbFormat || size > mt.cbFormat - offset)
        return {};
    return {mt.pbFormat + offset, size};
}

namespace {

// T has at least one byte, so an empty span can only mean failure. memcpy is used because the
// offset need not be aligned for T.
template <class T>
bool readAt(const AM_MEDIA_TYPE &mt, std::size_t offset, T &out)
{
    const auto bytes = formatBytes(mt, offset, sizeof(T));
    if (bytes.empty())
        return false;
    std::memcpy(&out, bytes.data(), sizeof(T));
    return true;
}

// Offset of the BITMAPINFOHEADER and of AvgTimePerFrame for the video format kinds; false otherwise.
bool videoOffsets(const AM_MEDIA_TYPE &mt, std::size_t &bmi, std::size_t &timePerFrame)
{
    // Both header versions start with the same fields, so this one offset serves all four kinds.
    // Only the position of bmiHeader differs.
    timePerFrame = offsetof(VIDEOINFOHEADER, AvgTimePerFrame);
    if (mt.formattype == FORMAT_VideoInfo || mt.formattype == FORMAT_MPEGVideo) {
        bmi = offsetof(VIDEOINFOHEADER, bmiHeader);
        return true;
    }
    if (mt.formattype == FORMAT_VideoInfo2 || mt.formattype == FORMAT_MPEG2Video) {
        bmi = offsetof(VIDEOINFOHEADER2, bmiHeader);
        return true;
    }
    return false;
}

} // namespace

bool readBitmapInfoHeader(const AM_MEDIA_TYPE &mt, BITMAPINFOHEADER &out)
{
    std::size_t bmi = 0, tpf = 0;
    return videoOffsets(mt, bmi, tpf) && readAt(mt, bmi, out);
}

std::int64_t averageTimePerFrame(const AM_MEDIA_TYPE &mt)
{
    std::size_t bmi = 0, tpf = 0;
    std::int64_t value = 0;
    // 0 stands for an unknown format type and a short block, as well as for a stored 0.
    if (!videoOffsets(mt, bmi, tpf) || !readAt(mt, tpf, value))
        return 0;
    return value;
}

std::span<const std::uint8_t> sequenceHeader(const AM_MEDIA_TYPE &mt)
{
    std::size_t lengthAt = 0, dataAt = 0;
    if (mt.formattype == FORMAT_MPEGVideo) {
        lengthAt = offsetof(MPEG1VIDEOINFO, cbSequenceHeader);
        dataAt = offsetof(MPEG1VIDEOINFO, bSequenceHeader);
    } else if (mt.formattype == FORMAT_MPEG2Video) {
        lengthAt = offsetof(MPEG2VIDEOINFO, cbSequenceHeader);
        dataAt = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
    } else {
        return {};
    }
    std::uint32_t length = 0;
    // The second test keeps the subtraction below from wrapping. The stored length is not relied
    // on: if it says 200 but 150 bytes follow dataAt, the span has 150.
    if (!readAt(mt, lengthAt, length) || dataAt > mt.cbFormat)
        return {};
    return {mt.pbFormat + dataAt, std::min<std::size_t>(length, mt.cbFormat - dataAt)};
}

std::span<const std::uint8_t> waveFormatExtra(const AM_MEDIA_TYPE &mt)
{
    WAVEFORMATEX wfx;
    // A successful readFormat proves that the block covers WAVEFORMATEX, so the subtraction below
    // cannot go negative.
    if (mt.formattype != FORMAT_WaveFormatEx || !readFormat(mt, wfx))
        return {};
    return {mt.pbFormat + sizeof(WAVEFORMATEX), std::min<std::size_t>(wfx.cbSize, mt.cbFormat - sizeof(WAVEFORMATEX))};
}

BITMAPINFOHEADER makeBitmapInfoHeader(std::int32_t width, std::int32_t height, std::uint32_t compression,
                                      std::uint16_t bitCount)
{
    BITMAPINFOHEADER bmi;
    bmi.biWidth = width;
    bmi.biHeight = height;
    bmi.biCompression = compression;
    bmi.biBitCount = bitCount;
    // Height may be negative, so its magnitude is used, widened first because the lowest int32 has
    // no positive counterpart. 1920 by -1080 at 24 bits gives 6220800 bytes.
    const std::int64_t bytes = std::int64_t(width) * std::abs(std::int64_t(height)) * bitCount / 8;
    // A size that is not positive or does not fit 32 bits is stored as 0.
    bmi.biSizeImage = bytes > 0 && bytes <= 0xFFFFFFFF ? static_cast<std::uint32_t>(bytes) : 0;
    return bmi;
}

namespace {

// A block made of a structure followed by `extra` bytes.
template <class T>
std::vector<std::uint8_t> blockOf(const T &head, std::span<const std::uint8_t> extra, std::size_t extraAt = sizeof(T))
{
    // extraAt may lie inside T when the structure ends in a placeholder array. For a T of 100
    // bytes and extraAt 96, 2 extra bytes still need 100, while 10 need 106.
    std::vector<std::uint8_t> block(std::max(sizeof(T), extraAt + extra.size()));
    std::memcpy(block.data(), &head, sizeof(T));
    if (!extra.empty())
        std::memcpy(block.data() + extraAt, extra.data(), extra.size());
    return block;
}

MediaType videoType(const GUID &subtype, const GUID &format, const std::vector<std::uint8_t> &block)
{
    MediaType mt(MEDIATYPE_Video, subtype);
    mt.bTemporalCompression = 1;
    mt.setFormat(format, block);
    return mt;
}

} // namespace

MediaType makeVideoInfo(const GUID &subtype, const VIDEOINFOHEADER &vih, std::span<const std::uint8_t> extra)
{
    return videoType(subtype, FORMAT_VideoInfo, blockOf(vih, extra));
}

MediaType makeVideoInfo2(const GUID &subtype, const VIDEOINFOHEADER2 &vih, std::span<const std::uint8_t> extra)
{
    return videoType(subtype, FORMAT_VideoInfo2, blockOf(vih, extra));
}

MediaType makeMpeg1VideoInfo(const GUID &subtype, const VIDEOINFOHEADER &vih,
                             std::span<const std::uint8_t> sequenceHeader)
{
    MPEG1VIDEOINFO info;
    info.hdr = vih;
    // The exact length is stored because the block can be longer than the header it carries,
    // through the structure's tail.
    info.cbSequenceHeader = static_cast<std::uint32_t>(sequenceHeader.size());
    return videoType(subtype, FORMAT_MPEGVideo,
                     blockOf(info, sequenceHeader, offsetof(MPEG1VIDEOINFO, bSequenceHeader)));
}

MediaType makeMpeg2VideoInfo(const GUID &subtype, const VIDEOINFOHEADER2 &vih, std::uint32_t profile,
                             std::uint32_t level, std::span<const std::uint8_t> sequenceHeader)
{
    MPEG2VIDEOINFO info;
    info.hdr = vih;
    info.dwProfile = profile;
    info.dwLevel = level;
    info.cbSequenceHeader = static_cast<std::uint32_t>(sequenceHeader.size());
    return videoType(subtype, FORMAT_MPEG2Video,
                     blockOf(info, sequenceHeader, offsetof(MPEG2VIDEOINFO, dwSequenceHeader)));
}

MediaType makeWaveFormatEx(const WAVEFORMATEX &wfx, std::span<const std::uint8_t> extra, const GUID &subtype)
{
    WAVEFORMATEX head = wfx;
    // cbSize has 16 bits, so 70000 extra bytes are cut to 65535. The same count trims the bytes
    // stored below, keeping field and block in step.
    head.cbSize = static_cast<std::uint16_t>(std::min<std::size_t>(extra.size(), 0xFFFF));
    MediaType mt(MEDIATYPE_Audio, subtype.isNull() ? GUID::fromFourCC(wfx.wFormatTag) : subtype);
    // PCM is declared as fixed-size samples of nBlockAlign bytes; other tags get a sample size of
    // 0.
    mt.bFixedSizeSamples = wfx.wFormatTag == WAVE_FORMAT_PCM;
    mt.lSampleSize = wfx.wFormatTag == WAVE_FORMAT_PCM ? wfx.nBlockAlign : 0;
    mt.setFormat(FORMAT_WaveFormatEx, blockOf(head, extra.first(head.cbSize)));
    return mt;
}

MediaType makeDvInfo(const GUID &majorType, const GUID &subtype, const DVINFO &info)
{
    MediaType mt(majorType, subtype);
    mt.setFormat(FORMAT_DvInfo, &info, sizeof info);
    return mt;
}

MediaType makeSubtitleInfo(const GUID &subtype, const QString &language, const QString &trackName,
                           std::span<const std::uint8_t> extra)
{
    SUBTITLEINFO info;
    // blockOf places the extra bytes right after the structure, which is where this offset points.
    info.dwOffset = sizeof(SUBTITLEINFO);
    // At most three bytes are copied, so "english" is stored as "eng".
    const QByteArray lang = language.left(3).toLatin1();
    std::memcpy(info.IsoLang, lang.constData(), static_cast<std::size_t>(lang.size()));
    // Counted in UTF-16 units, so at most 510 bytes are copied.
    const qsizetype nameLength = std::min<qsizetype>(trackName.size(), 255);
    std::memcpy(info.TrackName, trackName.utf16(), static_cast<std::size_t>(nameLength) * sizeof(char16_t));
    MediaType mt(MEDIATYPE_Subtitle, subtype);
    mt.setFormat(FORMAT_SubtitleInfo, blockOf(info, extra));
    return mt;
}

MediaType makeVorbisFormat2(const VORBISFORMAT2 &info, std::span<const std::uint8_t> headers)
{
    MediaType mt(MEDIATYPE_Audio, MEDIASUBTYPE_Vorbis2);
    mt.setFormat(FORMAT_VorbisFormat2, blockOf(info, headers));
    return mt;
}

bool sameMediaType(const AM_MEDIA_TYPE &a, const AM_MEDIA_TYPE &b)
{
    if (a.majortype != b.majortype || a.subtype != b.subtype || a.formattype != b.formattype ||
        a.cbFormat != b.cbFormat)
        return false;
    // Two empty blocks match whatever their pointers. A nonzero length with a null pointer matches
    // nothing. Flags, sample size and pUnk are not compared.
    return a.cbFormat == 0 || (a.pbFormat && b.pbFormat && std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0);
}

} // namespace platform::graph
