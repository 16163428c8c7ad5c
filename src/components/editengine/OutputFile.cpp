#include "components/editengine/MediaIo.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/MediaIoInternal.h"
#include "components/editengine/StreamCopy.h"
#include "core/PartialOutputs.h"
#include "mediaindex/StreamOrigins.h"
#include "platform/av/AvPointers.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/samplefmt.h>
#include <libavutil/mathematics.h>
}

namespace editengine {

namespace {

// Output: written in chunks large enough that writing costs about what `cp` costs, consecutive
// queued chunks in one call. The I/O context's own buffer only gathers the field writes between
// packets; a packet is copied once, into the open chunk (its memory is the muxer's again once the
// write returns). Writes of a chunk or more go to the file from the caller's memory instead, the
// open chunk's bytes before them in the same call. Larger chunks (1 MB) cost the kernel more to
// copy in than the calls they save.
constexpr int kChunkSize = 256 << 10;
constexpr int kWriteThrough = kChunkSize;
constexpr int kIoBufferSize = 32 << 10;
// The most queued chunks the writer writes in one call.
constexpr std::size_t kChunksPerWrite = 4;
// Chunks kept mapped once their output is done, for the next output of the process (a split's next
// part) to fill without faulting their pages in again.
constexpr std::size_t kKeptChunks = 8;
// The span the kernel's file copy moves at a time (its pipe's 16 pages).
constexpr std::int64_t kCopyGrain = 64 << 10;
// What a range copy answers when its source ended before the range did.
constexpr int kSourceEnded = -1;
// How often a caller waiting for room in the writer's queue looks at its task's stop flag.
constexpr std::chrono::milliseconds kStopPoll{20};

thread_local const std::atomic<bool> *t_taskStop = nullptr;

class ChunkStore
{
public:
    ChunkStore() = default;
    ChunkStore(const ChunkStore &) = delete;
    ChunkStore &operator=(const ChunkStore &) = delete;
    ~ChunkStore()
    {
        for (std::uint8_t *data : m_kept)
            ::munmap(data, kChunkSize);
    }

    // A kept chunk, or a new mapping (its pages in place with `populate`); null when none can be made.
    std::uint8_t *take(bool populate)
    {
        {
            std::lock_guard lock(m_lock);
            if (!m_kept.empty()) {
                std::uint8_t *data = m_kept.back();
                m_kept.pop_back();
                return data;
            }
        }
        void *memory = ::mmap(nullptr, kChunkSize, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | (populate ? MAP_POPULATE : 0), -1, 0);
        return memory == MAP_FAILED ? nullptr : static_cast<std::uint8_t *>(memory);
    }

    void give(std::uint8_t *data)
    {
        {
            std::lock_guard lock(m_lock);
            if (m_kept.size() < kKeptChunks) {
                m_kept.push_back(data);
                return;
            }
        }
        ::munmap(data, kChunkSize);
    }

private:
    std::mutex m_lock;
    std::vector<std::uint8_t *> m_kept; // guarded by m_lock
};

ChunkStore &chunkStore()
{
    static ChunkStore store;
    return store;
}

// Past what one vectored write wrote: the parts it wrote whole, then what it wrote of the next.
template <class Count>
void skipWritten(iovec *&part, Count &count, std::size_t written)
{
    while (count > 0 && written >= part->iov_len) {
        written -= part->iov_len;
        ++part;
        --count;
    }
    if (count > 0) {
        part->iov_base = static_cast<std::uint8_t *>(part->iov_base) + written;
        part->iov_len -= written;
    }
}

} // namespace

// --- TaskStopScope ---

TaskStopScope::TaskStopScope(const std::atomic<bool> &stop)
    : m_outer(t_taskStop)
{
    t_taskStop = &stop;
}

TaskStopScope::~TaskStopScope()
{
    t_taskStop = m_outer;
}

bool TaskStopScope::stopRequested()
{
    return t_taskStop && t_taskStop->load();
}

// --- OutputFile ---

OutputFile::~OutputFile()
{
    discard();
}

HRESULT OutputFile::open(const QString &finalPath, bool measureOnly, QString &errorText)
{
    const HRESULT hr = openFile(finalPath, measureOnly, errorText);
    return FAILED(hr) ? hr : openIo();
}

HRESULT OutputFile::openFile(const QString &finalPath, bool measureOnly, QString &errorText)
{
    discard(); // of an earlier file never committed
    m_final = finalPath;
    m_measure = measureOnly;
    m_pos = m_size = m_appended = 0;
    m_filledChunk = false;
    m_writeErrorAt = 0;
    m_writeError = 0;
    clearCopyError();
    m_error = 0;
    m_errorAt = 0;
    if (!measureOnly) {
        // A short name of its own: the final name may be as long as the file system allows. What
        // crashed runs left in the folder goes first.
        const QString folder = QFileInfo(finalPath).absolutePath();
        (void)removeAbandonedPartialOutputs(folder);
        const auto processId = static_cast<std::uint32_t>(::getpid());
        for (int attempt = 0; m_fd < 0; ++attempt) {
            m_temp = partialOutputPath(folder, processId, QRandomGenerator::global()->generate());
            m_fd = ::open(QFile::encodeName(m_temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (m_fd < 0 && (errno != EEXIST || attempt >= 100)) {
                const int error = errno;
                m_temp.clear();
                errorText =
                    QStringLiteral("Can't create \"%1\": %2").arg(finalPath, QString::fromLocal8Bit(strerror(error)));
                return platform::hresultFromErrno(error);
            }
        }
        // The lock says the file is being written; it is held on a descriptor of its own until the
        // file is renamed or deleted, past the close that reports the last write's failure.
        m_lockFd = ::open(QFile::encodeName(m_temp).constData(), O_RDONLY | O_CLOEXEC);
        if (m_lockFd >= 0)
            (void)::flock(m_lockFd, LOCK_EX | LOCK_NB);
    }
    return S_OK;
}

HRESULT OutputFile::openIo()
{
    // Field by field writes (avio_w8, avio_wb32...) gather in the context's buffer; every avio_write,
    // small or large, flushes it and comes straight to writePacket (direct), which writes a large one
    // to the file and copies any other once, into the chunks the writer thread writes.
    m_io = platform::av::makeIoContext(kIoBufferSize, true, this, nullptr, &OutputFile::writePacket,
                                       &OutputFile::seek);
    if (!m_io)
        return E_OUTOFMEMORY;
    m_io->direct = 1;
    return S_OK;
}

void OutputFile::fail(int error, std::int64_t at)
{
    if (!m_error) {
        m_error = error;
        m_errorAt = at;
    }
}

QString OutputFile::failureText() const
{
    int error = m_error;
    std::int64_t at = m_errorAt;
    if (!error) {
        error = m_writeError.load();
        at = m_writeErrorAt.load();
    }
    if (!error) {
        std::lock_guard lock(m_copyErrorLock);
        error = m_copyError;
        at = m_copyErrorAt;
    }
    if (!error)
        return {};
    return QStringLiteral("Can't write \"%1\" at byte %2: %3")
        .arg(m_final)
        .arg(at)
        .arg(QString::fromLocal8Bit(strerror(error)));
}

int OutputFile::writePacket(void *opaque, std::uint8_t *data, int size)
{
    auto *self = static_cast<OutputFile *>(opaque);
    if (const int writeError = self->m_writeError.load())
        self->fail(writeError, self->m_writeErrorAt.load());
    if (self->m_error)
        return AVERROR(self->m_error);
    if (!self->m_measure && size >= kWriteThrough)
        self->writeThrough(data, size);
    else if (!self->m_measure)
        self->gather(data, size);
    if (self->m_error)
        return AVERROR(self->m_error);
    self->m_pos += size;
    self->m_size = std::max(self->m_size, self->m_pos);
    return size;
}

void OutputFile::gather(const std::uint8_t *data, int size)
{
    std::int64_t at = m_pos;
    if (m_open.size > 0 && m_open.offset + m_open.size != at)
        handOff(); // a seek: what follows goes elsewhere
    if (m_error)
        return; // stopped while waiting for room
    while (size > 0) {
        if (!m_open.data) {
            // Chunks are filled whole once the output writes pieces smaller than a chunk: their
            // pages are mapped at once. Until then only the first few are touched.
            m_open.data.reset(chunkStore().take(m_filledChunk));
            if (!m_open.data) {
                fail(ENOMEM, at);
                return;
            }
        }
        if (m_open.size == 0)
            m_open.offset = at;
        const int n = std::min(size, kChunkSize - m_open.size);
        std::memcpy(m_open.data.get() + m_open.size, data, static_cast<std::size_t>(n));
        m_open.size += n;
        data += n;
        size -= n;
        at += n;
        if (m_open.size == kChunkSize) {
            m_filledChunk = true;
            handOff();
            if (m_error)
                return; // stopped while waiting for room
        }
    }
}

bool OutputFile::waitForWriter()
{
    {
        std::unique_lock lock(m_lock);
        while (!m_room.wait_for(lock, kStopPoll, [this] { return m_queue.empty(); })) {
            if (TaskStopScope::stopRequested()) {
                fail(ECANCELED, m_pos);
                return false;
            }
        }
    }
    while (m_faults && !m_faults->waitWhileWritersStalledFor(kStopPoll)) {
        if (TaskStopScope::stopRequested()) {
            fail(ECANCELED, m_pos);
            return false;
        }
    }
    return true;
}

void OutputFile::writeThrough(const std::uint8_t *data, int size)
{
    // The writer's chunks may lie where these bytes go: they are written first.
    if (!waitForWriter())
        return;
    if (const int writeError = m_writeError.load()) {
        fail(writeError, m_writeErrorAt.load());
        return;
    }
    iovec parts[2] = {};
    int count = 0;
    std::int64_t at = m_pos;
    if (m_open.size > 0 && m_open.offset + m_open.size == m_pos) {
        parts[count++] = {m_open.data.get(), static_cast<std::size_t>(m_open.size)};
        at = m_open.offset;
    } else if (m_open.size > 0) {
        if (const int error = writeBytes(m_open.offset, m_open.data.get(), m_open.size)) {
            fail(error, m_open.offset);
            return;
        }
    }
    m_open.size = 0;
    parts[count++] = {const_cast<std::uint8_t *>(data), static_cast<std::size_t>(size)};
    int error = plannedWriteError(m_faults); // where a full disk fails the system's write
    for (iovec *part = parts; !error && count > 0;) {
        countWriteCall(m_faults);
        const ssize_t n = ::pwritev(m_fd, part, count, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        at += n;
        skipWritten(part, count, static_cast<std::size_t>(n));
    }
    if (error)
        fail(error, at);
}

void OutputFile::ChunkUnmap::operator()(std::uint8_t *data) const
{
    chunkStore().give(data);
}

void OutputFile::handOff()
{
    // A few chunks in flight are enough to keep the writer busy.
    constexpr std::size_t kInFlight = 4;
    if (m_open.size == 0)
        return;
    std::unique_lock lock(m_lock);
    if (m_open.size < kChunkSize && m_queue.empty()) {
        // Part of a chunk (at a seek or a flush) while the writer holds nothing: written here, its
        // memory kept for what follows.
        lock.unlock();
        if (!waitForWriter())
            return;
        if (const int error = writeBytes(m_open.offset, m_open.data.get(), m_open.size))
            fail(error, m_open.offset);
        m_open.size = 0;
        return;
    }
    if (!m_writer.joinable()) {
        m_stopWriter = false;
        m_leaveStall = false;
        m_writer = std::thread([this] { writeQueued(); });
    }
    const auto room = [this] { return m_queue.size() < kInFlight; };
    while (!m_room.wait_for(lock, kStopPoll, room)) {
        if (TaskStopScope::stopRequested()) {
            // The chunk stays open; the discard that follows the failed task drops it.
            fail(ECANCELED, m_open.offset);
            return;
        }
    }
    m_queue.push_back(std::move(m_open));
    m_wake.notify_one();
    m_open = Chunk{};
    if (!m_spare.empty()) {
        m_open.data = std::move(m_spare.back().data);
        m_spare.pop_back();
    }
}

void OutputFile::flushIo()
{
    if (m_io)
        avio_flush(m_io.get());
    handOff();
}

void OutputFile::writeQueued()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopWriter || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        // The front chunks that follow each other in the file, written in one call.
        iovec parts[kChunksPerWrite] = {};
        std::size_t count = 0;
        const std::int64_t offset = m_queue.front().offset;
        for (std::int64_t end = offset; count < std::min(kChunksPerWrite, m_queue.size()); ++count) {
            Chunk &chunk = m_queue[count];
            if (chunk.offset != end)
                break;
            parts[count] = {chunk.data.get(), static_cast<std::size_t>(chunk.size)};
            end += chunk.size;
        }
        m_writing = count;
        lock.unlock();
        if (m_faults)
            m_faults->waitWhileWritersStalled([this] { return m_leaveStall.load(); });
        std::int64_t done = 0;
        for (iovec *part = parts; count > 0 && !m_writeError.load();) {
            int error = plannedWriteError(m_faults); // where a full disk fails the system's write
            ssize_t n = 0;
            if (!error) {
                countWriteCall(m_faults);
                n = ::pwritev(m_fd, part, static_cast<int>(count), offset + done);
                if (n < 0 && errno == EINTR)
                    continue;
                error = n < 0 ? errno : n == 0 ? EIO : 0;
            }
            if (error) {
                m_writeErrorAt = offset + done;
                m_writeError = error;
                break;
            }
            done += n;
            skipWritten(part, count, static_cast<std::size_t>(n));
        }
        lock.lock();
        for (; m_writing > 0; --m_writing) {
            m_spare.push_back(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        m_room.notify_all();
    }
}

void OutputFile::stopWriter(bool drop)
{
    {
        std::unique_lock lock(m_lock);
        if (!m_writer.joinable())
            return;
        if (drop) {
            // The chunks being written stay until the writer is done with them.
            while (m_queue.size() > m_writing)
                m_queue.pop_back();
        }
        m_stopWriter = true;
        m_leaveStall = true;
        m_wake.notify_one();
    }
    if (m_faults)
        m_faults->wakeStalledWriters();
    m_writer.join();
    m_queue.clear();
    m_spare.clear();
}

std::int64_t OutputFile::seek(void *opaque, std::int64_t offset, int whence)
{
    auto *self = static_cast<OutputFile *>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE)
        return self->m_size;
    std::int64_t to = offset;
    if (whence == SEEK_CUR)
        to = self->m_pos + offset;
    else if (whence == SEEK_END)
        to = self->m_size + offset;
    if (to < 0)
        return AVERROR(EINVAL);
    // Chunks carry their own offsets: the file's position is never used.
    self->m_pos = to;
    self->m_appended = 0;
    return to;
}

std::int64_t OutputFile::bytes() const
{
    // The context's count includes the bytes in its buffer but not those placed beside it.
    return m_io ? std::max(m_size, avio_tell(m_io.get()) + m_appended) : m_size;
}

HRESULT OutputFile::appendFileRange(int fd, std::int64_t offset, std::int64_t length)
{
    // The buffered bytes take their place in the file first; the queued ones carry their offsets.
    flushIo();
    if (const int writeError = m_writeError.load())
        fail(writeError, m_writeErrorAt.load());
    if (!m_error) {
        int error = plannedWriteError(m_faults);
        if (!error && !m_measure)
            error = copyRange(fd, offset, length, m_pos);
        if (error == kSourceEnded)
            return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF); // the source's fault, not the output's
        if (error)
            fail(error, m_pos);
    }
    if (m_error)
        return m_error == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(m_error);
    advance(length);
    return S_OK;
}

HRESULT OutputFile::writeAt(std::int64_t offset, const std::uint8_t *data, int size)
{
    flushIo();
    stopWriter(false); // a queued chunk may hold the bytes written over
    if (const int writeError = m_writeError.load())
        fail(writeError, m_writeErrorAt.load());
    if (!m_error) {
        if (const int error = writeBytes(offset, data, size))
            fail(error, offset);
    }
    return m_error == 0 ? S_OK : m_error == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(m_error);
}

void OutputFile::clearCopyError()
{
    std::lock_guard lock(m_copyErrorLock);
    m_copyError = 0;
    m_copyErrorAt = 0;
}

HRESULT OutputFile::truncate(std::int64_t size)
{
    clearCopyError();
    flushIo();
    stopWriter(false); // queued chunks may lie past the new end
    if (const int writeError = m_writeError.load())
        fail(writeError, m_writeErrorAt.load());
    if (!m_error && !m_measure && ::ftruncate(m_fd, size) != 0)
        fail(errno, size);
    if (m_error)
        return m_error == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(m_error);
    m_pos = m_size = size;
    m_appended = m_io ? m_pos - avio_tell(m_io.get()) : 0;
    return S_OK;
}

HRESULT OutputFile::copyRangeAt(int fd, std::int64_t offset, std::int64_t length, std::int64_t at) const
{
    int error = plannedWriteError(m_faults);
    if (!error && !m_measure)
        error = copyRange(fd, offset, length, at);
    if (error == kSourceEnded)
        return HRESULT_FROM_WIN32(ERROR_HANDLE_EOF);
    if (error == 0)
        return S_OK;
    {
        std::lock_guard lock(m_copyErrorLock);
        if (m_copyError == 0) {
            m_copyError = error;
            m_copyErrorAt = at;
        }
    }
    return error == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(error);
}

HRESULT OutputFile::writeBytesAt(std::int64_t at, const std::uint8_t *data, int size) const
{
    const int error = writeBytes(at, data, size);
    return error == 0 ? S_OK : error == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(error);
}

// Writes the bytes at `at`; the errno of the failure, 0 when done.
int OutputFile::writeBytes(std::int64_t at, const std::uint8_t *data, int size) const
{
    int error = plannedWriteError(m_faults);
    for (int done = 0; !error && !m_measure && done < size;) {
        countWriteCall(m_faults);
        const ssize_t n = ::pwrite(m_fd, data + done, static_cast<size_t>(size - done), at + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            done += static_cast<int>(n);
    }
    return error;
}

void OutputFile::advance(std::int64_t length)
{
    flushIo();
    m_pos += length;
    m_size = std::max(m_size, m_pos);
    // io() has flushed: its count is where its next byte would land but for what was placed beside it.
    m_appended = m_io ? m_pos - avio_tell(m_io.get()) : 0;
}

// Copies the range to `at`; the errno of the failure, 0 when done.
int OutputFile::copyRange(int fd, std::int64_t offset, std::int64_t length, std::int64_t at) const
{
    truncateAtCopy(m_faults);
    loff_t in = offset;
    loff_t out = at;
    std::int64_t left = length;
    bool kernel = !m_faults || m_faults->kernelCopyRefusal == 0;
    while (left > 0 && kernel) {
        // The kernel copies in rounds of kCopyGrain from where it starts and fills the output's
        // page cache with large pages only where a round begins on that grain: up to the first
        // boundary first, then the rest.
        const std::int64_t toGrain = (kCopyGrain - out % kCopyGrain) % kCopyGrain;
        const std::int64_t piece = toGrain > 0 && toGrain < left ? toGrain : left;
        const ssize_t n = ::copy_file_range(fd, &in, m_fd, &out, static_cast<size_t>(piece), 0);
        if (n > 0) {
            left -= n;
            continue;
        }
        if (n == 0)
            return kSourceEnded;
        if (errno == EINTR)
            continue;
        // File systems or kernels that cannot copy between these files: by reading and writing.
        if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        kernel = false;
    }
    std::vector<std::uint8_t> buffer;
    while (left > 0) {
        if (buffer.empty())
            buffer.resize(static_cast<std::size_t>(std::min<std::int64_t>(left, kChunkSize)));
        const ssize_t n = ::pread(fd, buffer.data(), static_cast<size_t>(std::min<std::int64_t>(left, kChunkSize)), in);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : kSourceEnded;
        for (ssize_t done = 0; done < n;) {
            countWriteCall(m_faults);
            const ssize_t w = ::pwrite(m_fd, buffer.data() + done, static_cast<size_t>(n - done), out + done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return w < 0 ? errno : EIO;
            done += w;
        }
        in += n;
        out += n;
        left -= n;
    }
    return 0;
}

HRESULT OutputFile::commit(QString &errorText, const BeforeRename &beforeRename)
{
    flushIo();
    stopWriter(false);
    if (const int writeError = m_writeError.load())
        fail(writeError, m_writeErrorAt.load());
    m_io.reset();
    if (!m_error && !m_measure) {
        const int closed = ::close(m_fd); // the descriptor is gone whatever it answers
        const int closeError = errno;
        m_fd = -1;
        if (closed != 0)
            fail(closeError, m_size);
    }
    if (m_error) {
        errorText = failureText();
        const int failed = m_error;
        discard();
        return failed == ENOSPC ? E_DISK_FULL : platform::hresultFromErrno(failed);
    }
    if (m_measure)
        return S_OK;
    if (beforeRename) {
        const HRESULT hr = beforeRename(m_temp);
        if (hr != S_OK) {
            discard();
            return hr;
        }
    }
    if (std::rename(QFile::encodeName(m_temp).constData(), QFile::encodeName(m_final).constData()) != 0) {
        const int renameError = errno;
        errorText =
            QStringLiteral("Can't write \"%1\": %2").arg(m_final, QString::fromLocal8Bit(strerror(renameError)));
        discard();
        return platform::hresultFromErrno(renameError);
    }
    m_temp.clear();
    closeFd(m_lockFd);
    return S_OK;
}

void OutputFile::discard()
{
    stopWriter(true);
    m_open = Chunk{};
    m_io.reset();
    closeFd(m_fd);
    if (!m_temp.isEmpty())
        ::unlink(QFile::encodeName(m_temp).constData());
    m_temp.clear();
    closeFd(m_lockFd);
}

} // namespace editengine
