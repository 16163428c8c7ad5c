/*
 * Reads a source file by offset, passes ranges of it to an output file and, after a byte copy,
 * checks that the output holds as much as was planned. open() comes before the reads, because the
 * size it records is what both readAt forms clip their range to before readInto fills the buffer.
 * A source found shorter than that size is a failure, not a short read. checkByteCutWritten stands
 * apart from the reads: it compares, stream by stream, the written length with the length the
 * source covers.
 */
#include "components/editengine/ByteCut.h"

#include "components/editengine/CutPoints.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavformat/avformat.h>
}

namespace editengine {

ByteSource::~ByteSource()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

HRESULT ByteSource::open()
{
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return S_FALSE;
    m_size = ::lseek(m_fd, 0, SEEK_END);
    return S_OK;
}

std::size_t ByteSource::available(std::int64_t offset, std::int64_t length) const
{
    // With a size of 1000, 200 bytes from 900 give 100; from 1200 the difference is -200, which
    // becomes 0 before the unsigned cast could turn it into a huge count.
    return static_cast<std::size_t>(std::max<std::int64_t>(0, std::min(length, m_size - offset)));
}

HRESULT ByteSource::readAt(std::int64_t offset, std::int64_t length, std::vector<std::uint8_t> &out,
                           QString &errorText) const
{
    out.resize(available(offset, length));
    return readInto(offset, out.data(), out.size(), errorText);
}

HRESULT ByteSource::readAt(std::int64_t offset, std::int64_t length, ReadBuffer &out, QString &errorText) const
{
    out.resize(available(offset, length));
    return readInto(offset, out.data(), out.size(), errorText);
}

HRESULT ByteSource::readInto(std::int64_t offset, std::uint8_t *data, std::size_t size, QString &errorText) const
{
    if (const int planned = plannedReadError(m_faults, offset))
        return platform::hresultFromErrno(planned);
    std::size_t done = 0;
    // pread may give fewer bytes than asked, so the loop goes on from `done` until the buffer is
    // full.
    while (done < size) {
        const ssize_t n = ::pread(m_fd, data + done, size - done, offset + static_cast<std::int64_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        // The range was clipped to the size at opening, so an end of file here means that the file
        // has shrunk since.
        if (n == 0) {
            errorText = shrankText();
            return hresultFromAv(kSourceShrank);
        }
        if (n < 0) {
            // Kept at once, since building the text may change errno.
            const int error = errno;
            errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(m_path, QString::fromLocal8Bit(std::strerror(error)));
            return platform::hresultFromErrno(error);
        }
        done += static_cast<std::size_t>(n);
    }
    return S_OK;
}

HRESULT ByteSource::appendTo(OutputFile &output, std::int64_t offset, std::int64_t length, QString &errorText) const
{
    if (const int planned = plannedReadError(m_faults, offset))
        return platform::hresultFromErrno(planned);
    const HRESULT hr = output.appendFileRange(m_fd, offset, length);
    if (FAILED(hr))
        errorText = hr == HRESULT_FROM_WIN32(ERROR_HANDLE_EOF) ? shrankText() : output.failureText();
    return hr;
}

QString ByteSource::shrankText() const
{
    return QStringLiteral("Can't read \"%1\" (%2)").arg(m_path, avErrorText(kSourceShrank));
}

HRESULT checkByteCutWritten(const InputFile &in, const ByteCutRequest &request, std::int64_t fileStart,
                            std::int64_t wanted, std::int64_t origin, std::int64_t videoEnd, RunContext &context,
                            const std::function<std::int64_t(int stream, Kind kind, std::int64_t &to)> &held,
                            QString &errorText)
{
    // The pictures kept cover the range from the key frame before it, as far as the source does;
    // the sound ends with them.
    const AVFormatContext *ctx = in.context();
    // kEnd is a marker, not a time, so the file's start is not added to it.
    const std::int64_t stop = request.stop == kEnd ? kEnd : request.stop + fileStart;
    const std::int64_t from = plannedStart(origin, wanted, stop);
    if (const HRESULT hr = checkDataReaches(in, std::vector<int>(ctx->nb_streams, 0), fileStart, wanted, stop,
                                            request.acceptShort, context, errorText);
        FAILED(hr))
        return hr;
    int number[2] = {};
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const Kind kind = kindOf(ctx->streams[i]);
        if (kind != Kind::Video && kind != Kind::Audio)
            continue;
        // Numbered from 1 within each kind: video, audio, audio gives 1, 1, 2.
        const int ordinal = ++number[kind == Kind::Video ? 0 : 1];
        std::int64_t to = kind == Kind::Video ? stop : std::min(stop, videoEnd);
        // `held` may move `to` nearer, so it runs before coveredLength measures the source up to
        // `to`.
        const std::int64_t length = held(static_cast<int>(i), kind, to);
        const HRESULT hr = checkHeld(request.output, kind, ordinal, length, in.coveredLength(static_cast<int>(i), from, to),
                                     0, errorText);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace editengine
