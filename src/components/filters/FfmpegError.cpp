/*
 * Logs the text of a failed FFmpeg call and folds its code into an HRESULT, trying the named cases
 * first, then the errno range.
 */
#include "FfmpegError.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

Q_LOGGING_CATEGORY(lcFilters, "clipwright.filters")

namespace filters {

HRESULT hresultFromAverror(int error, const char *what)
{
    // Zero and positive results count as success, so a returned size such as 512 becomes S_OK
    // unlogged.
    if (error >= 0)
        return S_OK;
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    qCWarning(lcFilters, "%s failed: %s (%d)", what, text, error);
    switch (error) {
    case AVERROR(ENOMEM):
        return E_OUTOFMEMORY;
    case AVERROR_INVALIDDATA:
        return VFW_E_INVALID_FILE_FORMAT;
    case AVERROR_DEMUXER_NOT_FOUND:
    case AVERROR_DECODER_NOT_FOUND:
    case AVERROR_PATCHWELCOME:
        return VFW_E_UNSUPPORTED_STREAM;
    case AVERROR_EOF:
        return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    default:
        break;
    }
    // Errno-based codes are small negative numbers; tagged codes are large.
    if (error > -4096)
        return platform::hresultFromErrno(-error);
    // Tagged codes without a case above end here.
    return E_FAIL;
}

} // namespace filters
