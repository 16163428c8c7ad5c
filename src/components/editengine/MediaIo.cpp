/*
 * Turns FFmpeg error codes into results and text, sorts streams into kinds, copies out display
 * matrices and measures an output stream against its plan. Each function works from its arguments
 * alone, so they need no order of calls. Both error functions test for kSourceShrank first, as
 * FFmpeg has no text or errno for it.
 */
#include "components/editengine/MediaIo.h"

#include "components/editengine/MediaIoInternal.h"
#include "mediaindex/StreamOrigins.h"
#include "platform/av/AvPointers.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
#include <libavutil/mathematics.h>
}

namespace editengine {

HRESULT hresultFromAv(int error)
{
    if (error == kSourceShrank)
        return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    if (error == AVERROR(ENOSPC))
        return E_DISK_FULL;
    if (error == AVERROR(ENOMEM))
        return E_OUTOFMEMORY;
    // AVERROR() negates an errno, so EIO arrives as -5 and goes on as 5. FFmpeg's tagged codes,
    // such as AVERROR_INVALIDDATA, lie far below -4096 and end as E_FAIL.
    if (error < 0 && error > -4096)
        return platform::hresultFromErrno(-error);
    return E_FAIL;
}

QString avErrorText(int error)
{
    if (error == kSourceShrank)
        return QStringLiteral("the file became shorter while it was read");
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The result can be ignored: av_strerror() writes a generic text even for a code it doesn't
    // know.
    av_strerror(error, text, sizeof text);
    return QString::fromUtf8(text);
}

Kind kindOf(const AVStream *stream)
{
    switch (stream->codecpar->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        // Cover art has the video codec type too; as Other it doesn't count among the video
        // streams.
        return (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) ? Kind::Other : Kind::Video;
    case AVMEDIA_TYPE_AUDIO:
        return Kind::Audio;
    case AVMEDIA_TYPE_SUBTITLE:
        return Kind::Text;
    default:
        return Kind::Other;
    }
}

QByteArray displayMatrixOf(const AVStream *stream)
{
    std::size_t size = 0;
    const std::uint8_t *matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The bytes are copied, so the result may outlive the stream.
    return matrix && size > 0 ? QByteArray(reinterpret_cast<const char *>(matrix), static_cast<int>(size))
                              : QByteArray();
}

HRESULT checkHeld(const QString &output, Kind kind, int number, std::int64_t held, std::int64_t planned,
                  std::int64_t group, QString &errorText)
{
    // With 10 s planned and a 2 s group, 8 s held passes and 7.9 s fails; with a group of 0, 9.5 s
    // is enough. A plan no longer than the allowance passes even with 0 held.
    if (planned <= 0 || held >= planned - std::max<std::int64_t>(group, platform::kUnitsPerSecond / 2))
        return S_OK;
    const auto seconds = [](std::int64_t t) {
        return QString::number(static_cast<double>(t) / platform::kUnitsPerSecond, 'f', 3);
    };
    // One arg() call fills in every value, so a "%2" within the output's name stays untouched.
    errorText = QStringLiteral("\"%1\" holds %2 s of its %3 stream %4 where %5 s were planned")
                    .arg(output, seconds(std::max<std::int64_t>(0, held)),
                         kind == Kind::Video   ? QStringLiteral("video")
                         : kind == Kind::Audio ? QStringLiteral("audio")
                         : kind == Kind::Text  ? QStringLiteral("subtitle")
                                               : QStringLiteral("data"),
                         QString::number(number), seconds(planned));
    return VFW_E_FILE_TOO_SHORT;
}

} // namespace editengine
