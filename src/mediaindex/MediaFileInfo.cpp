/*
 * Allocates, fills and frees the blocks that a tagMEDIAFILEINFO owns. The helpers in the
 * mediaindex namespace make zeroed blocks through allocArray, and FreeMediaFileInfo takes a record
 * apart with the matching free helper for each kind of pointer. A new pointer member needs its
 * free call there, or its block is lost when the record is zeroed at the end. After that zeroing,
 * a second FreeMediaFileInfo finds only null pointers and zero counts.
 */
#include "mediaindex/MediaFileInfo.h"

#include <cstring>
#include <new>
#include <type_traits>

// ClearMediaFileInfo writes raw zeros over the record, so a member with its own copy or destructor
// logic, such as a QString, has to stop the build here.
static_assert(std::is_trivially_copyable_v<tagMEDIAFILEINFO>);

using platform::graph::taskMemAlloc;
using platform::graph::taskMemFree;

namespace {

void freeText(char16_t *&text)
{
    taskMemFree(text);
    text = nullptr;
}

void freeTextArray(char16_t **&texts)
{
    if (texts) {
        // No count is stored: the null last pointer ends the walk, and the texts go before the
        // array that points to them.
        for (char16_t **p = texts; *p; ++p)
            taskMemFree(*p);
        taskMemFree(texts);
    }
    texts = nullptr;
}

template <class T>
void freeBlock(T *&block)
{
    taskMemFree(block);
    block = nullptr;
}

void freeMediaTypeArray(AM_MEDIA_TYPE *&types, std::int32_t count)
{
    if (types) {
        // Each type's own format block goes first, while the array is still readable.
        for (std::int32_t i = 0; i < count; ++i)
            FreeMediaType(types[i]);
        taskMemFree(types);
    }
    types = nullptr;
}

template <class T>
T *allocArray(std::size_t count)
{
    void *memory = taskMemAlloc(count * sizeof(T));
    if (!memory)
        throw std::bad_alloc();
    // The zeros double as text terminators and as the null that ends a text array.
    std::memset(memory, 0, count * sizeof(T));
    return static_cast<T *>(memory);
}

} // namespace

void ClearMediaFileInfo(tagMEDIAFILEINFO *info)
{
    if (info)
        std::memset(static_cast<void *>(info), 0, sizeof *info);
}

void FreeMediaFileInfo(tagMEDIAFILEINFO *info)
{
    if (!info)
        return;
    freeText(info->pszProfile);
    freeText(info->pszComponentsLocation);
    freeText(info->pszSecondCameraPath);
    freeText(info->pszMediaPath);
    freeText(info->pszIndexPath);
    freeText(info->pszUnderlyingMediaPath);
    freeText(info->pszAviTextSubtitleName);
    freeTextArray(info->ppszSideFiles);
    freeTextArray(info->ppszVideoLanguages);
    freeTextArray(info->ppszAudioLanguages);
    freeTextArray(info->ppszDataLanguages);
    freeBlock(info->pCodecPrivateData);
    freeBlock(info->pVideoProgramNumbers);
    freeBlock(info->pAudioProgramNumbers);
    freeBlock(info->pDataProgramNumbers);
    freeBlock(info->pMp4Data);
    freeBlock(info->pVideoFormats);
    freeBlock(info->pAudioFormats);
    FreeMediaType(info->videoMediaType);
    FreeMediaType(info->dataMediaType);
    FreeMediaType(info->audioMediaType);
    FreeMediaType(info->aviTextSubtitleMediaType);
    // The counts are still needed here, so the record is zeroed last.
    freeMediaTypeArray(info->pVideoMediaTypes, info->nVideoMediaTypes);
    freeMediaTypeArray(info->pAudioMediaTypes, info->nAudioMediaTypes);
    freeMediaTypeArray(info->pDataMediaTypes, info->nDataMediaTypes);
    ClearMediaFileInfo(info);
}

namespace mediaindex {

char16_t *allocText(const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    // "abc" takes 4 units: 6 bytes are copied and the last unit stays zero.
    auto *out = allocArray<char16_t>(static_cast<std::size_t>(text.size()) + 1);
    std::memcpy(out, text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(char16_t));
    return out;
}

char16_t **allocTextArray(const QStringList &texts)
{
    if (texts.isEmpty())
        return nullptr;
    auto **out = allocArray<char16_t *>(static_cast<std::size_t>(texts.size()) + 1);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // An empty text still needs its own terminated block: a null would end the array.
        out[i] = allocArray<char16_t>(static_cast<std::size_t>(texts[i].size()) + 1);
        std::memcpy(out[i], texts[i].utf16(), static_cast<std::size_t>(texts[i].size()) * sizeof(char16_t));
    }
    return out;
}

std::int32_t *allocInt32Array(std::span<const std::int32_t> values)
{
    if (values.empty())
        return nullptr;
    auto *out = allocArray<std::int32_t>(values.size());
    std::memcpy(out, values.data(), values.size_bytes());
    return out;
}

AM_MEDIA_TYPE *allocMediaTypeArray(std::span<const platform::graph::MediaType> types)
{
    if (types.empty())
        return nullptr;
    auto *out = allocArray<AM_MEDIA_TYPE>(types.size());
    for (std::size_t i = 0; i < types.size(); ++i) {
        // Starts the object's lifetime in the raw block before CopyMediaType writes to it.
        new (&out[i]) AM_MEDIA_TYPE;
        if (FAILED(CopyMediaType(&out[i], &types[i])))
            throw std::bad_alloc();
    }
    return out;
}

} // namespace mediaindex
