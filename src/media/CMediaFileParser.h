#pragma once

#include "platform/base/Guid.h"
#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>

namespace DSUtils {
class CDSGraph;
}

// Media file type code: 0 none, 1 AVI, 2 ASF, 3 MPEG audio, 4 MPEG-2 PS, 5 MPEG-2 TS, 6 MPEG-2
// video ES, 7 MPEG-1 system, 8 MPEG-1 video ES, 9 WAV, 10 H.264 ES, 11 Matroska, 12 MP4,
// 13 other (output only), 14 FLV, 15 SRT, 16 ASS, 17 GPS text, 20 project file.
using MediaFileType = std::int32_t;

// The type detection of the media probe: signatures, then the trial the extension names, then
// every container trial in turn on one trial graph. The trials are the probe's. One thread at a time.
class CMediaFileParser
{
public:
    virtual ~CMediaFileParser() = default;

    // E_FAIL for a file that cannot be read or is empty; S_OK once a type was found (also when
    // `fileType` already held one); else the last trial's failure.
    [[nodiscard]] HRESULT DetectFileType(const QString &path, MediaFileType *fileType);
    // The source reads the file as a byte stream of `subtype` and must connect to the destination.
    [[nodiscard]] static HRESULT checkType(DSUtils::CDSGraph &graph, const QString &path, const CLSID &sourceClsid,
                                           const GUID &subtype, const CLSID &destinationClsid);

    virtual MediaFileType SignatureCheckType(const QString &path) = 0;
    virtual MediaFileType DetectTypeByExtension(const QString &path) = 0;
    [[nodiscard]] virtual HRESULT TryAvi(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType) = 0;
    [[nodiscard]] virtual HRESULT TryMkv(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType) = 0;
    [[nodiscard]] virtual HRESULT TryMpeg(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType) = 0;
    [[nodiscard]] virtual HRESULT TryAsf(DSUtils::CDSGraph &graph, const QString &path, MediaFileType *fileType) = 0;
    [[nodiscard]] virtual HRESULT TryMpegAudio(DSUtils::CDSGraph &graph, const QString &path,
                                               MediaFileType *fileType) = 0;
};
