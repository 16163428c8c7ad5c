#include "timeline/FileWrite.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace timeline {

namespace {

std::atomic<unsigned> g_tempCounter{0};

// Writes all bytes, retrying after interruptions and partial writes.
bool writeAll(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

HRESULT writeFileReplacing(const QString &path, const QByteArray &bytes)
{
    if (path.isEmpty())
        return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    // A link is followed, so that the file it names is replaced and the link stays.
    const QFileInfo info(path);
    const QString resolved = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    const QByteArray target = QFile::encodeName(resolved);
    struct stat previous = {};
    const bool replacing = ::stat(target.constData(), &previous) == 0;

    // A fresh name beside the target, created exclusively so that nothing else is overwritten.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = target + ".tmp-" + QByteArray::number(static_cast<qlonglong>(::getpid())) + '-' +
               QByteArray::number(g_tempCounter.fetch_add(1));
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return platform::hresultFromErrno(errno);
    }
    if (fd < 0)
        return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);

    // The new file keeps the permissions of the one it replaces.
    const bool written = (!replacing || ::fchmod(fd, previous.st_mode & 0777) == 0) &&
                         writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temp.constData());
        return E_FAIL;
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return platform::hresultFromErrno(error);
    }
    return S_OK;
}

} // namespace timeline
