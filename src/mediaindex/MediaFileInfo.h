#pragma once

#include "platform/graph/MediaType.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

// One video stream's picture format and one audio stream's sample format in the exported record.
struct tagMEDIAFILEINFO_VIDEOFORMAT
{
    std::int32_t nWidth;
    std::int32_t nHeight;
    double dFrameRate; // frames per second
};

struct tagMEDIAFILEINFO_AUDIOFORMAT
{
    std::int32_t nChannels;
    std::int32_t nSampleRate; // Hz
};

// What the media probe found about one file, as a plain record handed between the probe, the
// preview player and the timeline preview source. Every pointer is null when its source is empty
// and owns its block (task allocator): texts are zero-terminated UTF-16 allocated with exactly
// their length, text arrays hold count + 1 pointers with a null last. ClearMediaFileInfo zeroes,
// FreeMediaFileInfo frees. Arrays of records are passed as count x sizeof(tagMEDIAFILEINFO) bytes.
struct tagMEDIAFILEINFO
{
    std::uint8_t reserved[40]; // byte 24: MPEG audio channel mode
    std::int32_t bDV;
    char16_t *pszProfile;
    char16_t *pszComponentsLocation;
    std::int32_t nAudioBitRate; // kbit/s
    std::int32_t nAudioSampleRate;
    std::int32_t nAudioChannels;
    std::int32_t nAudioFormatTag; // -1 none
    std::int32_t bVariableBitRate;
    std::int32_t nVideoWidth;
    std::int32_t nVideoHeight;
    std::uint32_t dwVideoFourCC;
    std::uint32_t dwDataFourCC;
    std::int32_t nSplitterOutputPins;
    std::int32_t nZero1;
    std::int64_t rtDuration;
    std::int64_t rtVideoFrameTime;
    GUID audioSubtype;
    GUID videoSubtype;
    GUID dataSubtype;
    AM_MEDIA_TYPE videoMediaType;
    AM_MEDIA_TYPE dataMediaType;
    AM_MEDIA_TYPE audioMediaType;
    std::int32_t bUseAsyncSource;
    char16_t *pszSecondCameraPath;
    std::uint8_t *pCodecPrivateData;
    std::int32_t nCodecPrivateDataLength;
    char16_t *pszMediaPath;
    char16_t *pszIndexPath;
    std::int32_t nAddedRenderers;
    std::int32_t bProbed;
    std::int32_t nFileType;
    std::int32_t nUnderlyingFileType;
    std::uint32_t dwAviVideoScale;
    std::uint32_t dwAviVideoRate;
    std::int32_t nAudioStreams;
    std::int32_t nVideoStreams;
    std::int32_t nDataStreams;
    std::int32_t bMkv;
    char16_t *pszUnderlyingMediaPath;
    std::int32_t nZero2;
    std::int64_t rtLastSampleStartAll;
    std::int64_t rtLastSampleStartVideo;
    char16_t **ppszSideFiles;
    std::int32_t *pVideoProgramNumbers;
    std::int32_t nVideoProgramNumbers;
    std::int32_t *pAudioProgramNumbers;
    std::int32_t nAudioProgramNumbers;
    std::int32_t *pDataProgramNumbers;
    std::int32_t nDataProgramNumbers;
    char16_t **ppszVideoLanguages;
    char16_t **ppszAudioLanguages;
    char16_t **ppszDataLanguages;
    std::uint64_t *pMp4Data; // 8-byte entries
    std::int32_t nMp4DataEntries;
    tagMEDIAFILEINFO_VIDEOFORMAT *pVideoFormats;
    std::int32_t nVideoFormats;
    tagMEDIAFILEINFO_AUDIOFORMAT *pAudioFormats;
    std::int32_t nAudioFormats;
    AM_MEDIA_TYPE *pVideoMediaTypes;
    std::int32_t nVideoMediaTypes;
    AM_MEDIA_TYPE *pAudioMediaTypes;
    std::int32_t nAudioMediaTypes;
    AM_MEDIA_TYPE *pDataMediaTypes;
    std::int32_t nDataMediaTypes;
    std::int32_t bAviTextSubtitle;
    AM_MEDIA_TYPE aviTextSubtitleMediaType;
    char16_t *pszAviTextSubtitleName;
};

// Sets every byte of the record to zero (it must hold no blocks, or they are lost).
void ClearMediaFileInfo(tagMEDIAFILEINFO *info);
// Frees every block the record points to and leaves it zero.
void FreeMediaFileInfo(tagMEDIAFILEINFO *info);

// Allocation helpers for filling a record; each returns null for an empty source.
namespace mediaindex {

char16_t *allocText(const QString &text);
char16_t **allocTextArray(const QStringList &texts);
std::int32_t *allocInt32Array(std::span<const std::int32_t> values);
// Deep copies of the media types (format blocks allocated separately).
AM_MEDIA_TYPE *allocMediaTypeArray(std::span<const platform::graph::MediaType> types);

} // namespace mediaindex
