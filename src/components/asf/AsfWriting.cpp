/*
 * Writes ASF output: little-endian fields, a simple index object built in memory, and files
 * through a descriptor that AsfFileWriter owns. The writer holds one file at a time, and open must
 * succeed before data is written. From then on write continues at the file position, while writeAt
 * leaves that position alone. Failures come back as ASF codes, and data is not forced to the
 * device until flush.
 */
#include "AsfWriting.h"

#include "AsfCodes.h"
#include "AsfFormat.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace asf {

namespace {

std::uint32_t codeOfErrno(int error)
{
    // Quota and file size limits count as a full disk too, so the user is told of missing space.
    return error == ENOSPC || error == EDQUOT || error == EFBIG ? kAsfDiskFull : kAsfWriteFailed;
}

} // namespace

void storeLe(std::uint8_t *at, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> buildSimpleIndex(const std::uint8_t *fileId, const std::vector<KeyObject> &keys,
                                           std::uint32_t endMs)
{
    // The + 1 is for the entry at time 0: were the interval 1000, an end of 2500 would give
    // entries at 0, 1000 and 2000. Without key objects the bare 56-byte object remains.
    const std::uint32_t count = keys.empty() ? 0 : endMs / kIndexIntervalMs + 1;
    std::vector<std::uint8_t> object(56 + 6 * static_cast<std::size_t>(count));
    const auto id = kSimpleIndexObjectId.toBytes();
    std::memcpy(object.data(), id.data(), id.size());
    storeLe(object.data() + 16, object.size(), 8);
    std::memcpy(object.data() + 24, fileId, 16);
    storeLe(object.data() + 40, static_cast<std::uint64_t>(kIndexIntervalMs) * kUnitsPerMs, 8);
    std::uint32_t maxPackets = 0;
    std::size_t key = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint64_t at = static_cast<std::uint64_t>(i) * kIndexIntervalMs;
        // Moves to the last key object at or before this time, so `keys` must be in time order;
        // times before the first key use the first.
        while (key + 1 < keys.size() && keys[key + 1].timeMs <= at)
            ++key;
        std::uint8_t *entry = object.data() + 56 + 6 * static_cast<std::size_t>(i);
        storeLe(entry, keys[key].packet, 4);
        const std::uint32_t packets = std::min<std::uint32_t>(keys[key].packets, 0xFFFF);
        storeLe(entry + 4, packets, 2);
        maxPackets = std::max(maxPackets, packets);
    }
    storeLe(object.data() + 48, maxPackets, 4);
    storeLe(object.data() + 52, count, 4);
    return object;
}

std::uint32_t streamTimeOffset(std::uint32_t firstMs, std::uint64_t headerEndMs, std::uint32_t prerollMs)
{
    // The last test keeps the unsigned subtraction from wrapping. A first time of 3603000 against
    // a header end of 60000 and a preroll of 3000 gives 3600000.
    if (headerEndMs == 0 || firstMs <= headerEndMs || firstMs < prerollMs)
        return 0;
    return firstMs - prerollMs;
}

AsfFileWriter::~AsfFileWriter()
{
    close();
}

std::uint32_t AsfFileWriter::open(const QString &path, bool create)
{
    close();
    const int flags = O_WRONLY | O_CLOEXEC | (create ? O_CREAT | O_TRUNC : 0);
    m_fd = ::open(QFile::encodeName(path).constData(), flags, 0666);
    return m_fd < 0 ? kAsfWriteFailed : kAsfOk;
}

std::uint32_t AsfFileWriter::write(const void *data, std::size_t size)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    while (size > 0) {
        // A call may take only part of the data, so the loop goes on with the rest; one that takes
        // nothing is reported as a full disk.
        const ssize_t written = ::write(m_fd, p, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? codeOfErrno(errno) : kAsfDiskFull;
        p += written;
        size -= static_cast<std::size_t>(written);
    }
    return kAsfOk;
}

std::uint32_t AsfFileWriter::writeAt(std::uint64_t offset, const void *data, std::size_t size)
{
    const auto *p = static_cast<const std::uint8_t *>(data);
    while (size > 0) {
        const ssize_t written = ::pwrite(m_fd, p, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? codeOfErrno(errno) : kAsfDiskFull;
        p += written;
        offset += static_cast<std::uint64_t>(written);
        size -= static_cast<std::size_t>(written);
    }
    return kAsfOk;
}

std::uint32_t AsfFileWriter::seekTo(std::uint64_t offset)
{
    return ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? kAsfWriteFailed : kAsfOk;
}

std::uint32_t AsfFileWriter::flush()
{
    // Devices that cannot be synchronised (EINVAL) have nothing to flush.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS)
        return codeOfErrno(errno);
    return kAsfOk;
}

std::uint32_t AsfFileWriter::truncate(std::uint64_t size)
{
    // The file position does not move: a write from beyond the new end would leave a gap of zeros,
    // so seekTo comes first.
    return ::ftruncate(m_fd, static_cast<off_t>(size)) != 0 ? kAsfWriteFailed : kAsfOk;
}

void AsfFileWriter::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second close, as by open or the destructor, do nothing.
    m_fd = -1;
}

} // namespace asf
