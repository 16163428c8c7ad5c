/*
 * Opens a regular file and reads it at given offsets. The descriptor belongs to the stream object,
 * which closes it when its last owner lets go.
 */
#include "ByteStream.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filters {

FileByteStream::~FileByteStream()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::shared_ptr<FileByteStream> FileByteStream::open(const QString &path, HRESULT &result)
{
    const QByteArray native = QFile::encodeName(path);
    // Without O_NONBLOCK, opening a FIFO would wait for a writer; reads of a regular file ignore it.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // errno is turned into the result before any other call, such as close(), can overwrite
        // it.
        result = platform::hresultFromErrno(errno);
        return nullptr;
    }
    struct stat st = {};
    if (::fstat(fd, &st) != 0) {
        result = platform::hresultFromErrno(errno);
        ::close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        // A folder, pipe or device has no random-access bytes to demultiplex.
        result = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        ::close(fd);
        return nullptr;
    }
    result = S_OK;
    return std::shared_ptr<FileByteStream>(new FileByteStream(fd, st.st_size));
}

HRESULT FileByteStream::read(std::int64_t offset, void *buffer, std::size_t size, std::size_t &got)
{
    got = 0;
    if (offset < 0)
        return E_INVALIDARG;
    auto *out = static_cast<char *>(buffer);
    while (got < size) {
        // pread leaves the descriptor's position alone, so reads from several threads do not
        // disturb each other. It may return less than asked, hence the loop.
        const ssize_t n = ::pread(m_fd, out + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return platform::hresultFromErrno(errno);
        }
        // End of file: reading 20 bytes at offset 90 of a 100-byte file leaves got at 10 with
        // S_FALSE.
        if (n == 0)
            return S_FALSE;
        got += static_cast<std::size_t>(n);
    }
    return S_OK;
}

} // namespace filters
