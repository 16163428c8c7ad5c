/*
 * Checks an ASF file for damage and writes a repaired copy, with one worker thread at a time. The
 * caller opens a source first, which stores the path, the sink and the play duration, and then
 * starts a check or a repair. The worker passes the library's progress events through a static
 * callback to the sink, whose non-zero answer cancels the run, and ends in finish, which stores
 * the code and sets m_done under m_lock. Blocking calls wait on that flag, others poll it. A
 * repair writes through PartialTarget, so a regular target is replaced only after the save has
 * succeeded.
 */
#include "CASFFileRepairier.h"

#include "AsfCheck.h"
#include "IProgressCB.h"
#include "components/asf/AsfCodes.h"
#include "components/asf/CAsfReader.h"
#include "components/asf/CAsfTape.h"
#include "core/PartialOutputs.h"
#include "platform/base/ByteOrder.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Compares device and inode numbers, so symbolic and hard links to one file count as the same. A
// path that cannot be examined, such as a target not yet created, gives false.
bool sameFile(const QString &a, const QString &b)
{
    struct stat sa
    {};
    struct stat sb
    {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0 || ::stat(QFile::encodeName(b).constData(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Where a repair writes: the engine's hidden partial file beside the target, locked while it is
// written and renamed to the target when whole, so that no half-written file ever carries the chosen
// name. A target that exists and is no plain file (a device) is written in place.
class PartialTarget
{
public:
    explicit PartialTarget(QString target) : m_target(std::move(target))
    {
        const QFileInfo info(m_target);
        if (info.exists() && !info.isFile()) {
            m_path = m_target;
            return;
        }
        const QString folder = info.absolutePath();
        (void)removeAbandonedPartialOutputs(folder);
        const auto processId = static_cast<std::uint32_t>(::getpid());
        // O_EXCL makes creation fail with EEXIST when the name is taken, and a new random number
        // is then drawn, up to 100 times. Any other error leaves m_path empty, which repairWork
        // reports as a failed write.
        for (int attempt = 0; attempt < 100 && m_path.isEmpty(); ++attempt) {
            const QString path =
                partialOutputPath(folder, processId, QRandomGenerator::global()->generate());
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return;
            ::close(fd);
            m_path = path;
            m_partial = true;
        }
        if (m_path.isEmpty())
            return;
        // The lock tells a later run's clean-up that the file is being written.
        m_lockFd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
        if (m_lockFd >= 0)
            (void)::flock(m_lockFd, LOCK_EX | LOCK_NB);
    }
    // Removes a partial file that was not committed, and only then closes the descriptor, which
    // drops the lock.
    ~PartialTarget()
    {
        if (m_partial)
            (void)QFile::remove(m_path);
        if (m_lockFd >= 0)
            ::close(m_lockFd);
    }
    PartialTarget(const PartialTarget &) = delete;
    PartialTarget &operator=(const PartialTarget &) = delete;

    const QString &path() const { return m_path; }
    // Both names lie in the same folder, so rename replaces the target in one step. Clearing
    // m_partial afterwards keeps the destructor from deleting; after a failed rename it stays set
    // and the partial file is removed.
    std::uint32_t commit()
    {
        if (!m_partial)
            return 0;
        if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()) != 0)
            return asf::kAsfWriteFailed;
        m_partial = false;
        return 0;
    }

private:
    QString m_target;
    QString m_path;
    bool m_partial = false;
    int m_lockFd = -1;
};

} // namespace

CASFFileRepairier::~CASFFileRepairier()
{
    if (m_worker.joinable())
        m_worker.join();
}

bool CASFFileRepairier::Open(const QString &source, IProgressCB *sink)
{
    // The worker reads m_source and m_sink without the lock, so it must have ended before they
    // change.
    if (m_worker.joinable())
        m_worker.join();
    {
        std::lock_guard lock(m_lock);
        m_done = false;
    }
    m_needsRepair = false;
    m_sink = sink;
    m_source = source;
    std::unique_ptr<CAsfReader, decltype(&DeleteAsf)> asf(CreateAsfW(source), &DeleteAsf);
    if (!asf->Open(CAsfReader::kModeRead))
        return false;
    if (!asf->ReadHeader())
        return false;
    m_playDuration = asf->GetPlayDuration();
    asf->Close();
    return true;
}

// Assigning to a std::thread that is still joinable terminates the program, hence the join.
void CASFFileRepairier::startWorker(void (CASFFileRepairier::*work)())
{
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread(work, this);
}

// The predicate covers a worker that finished before the wait began, as well as spurious wake-ups.
void CASFFileRepairier::waitDone()
{
    std::unique_lock lock(m_lock);
    m_doneChanged.wait(lock, [this] { return m_done; });
}

bool CASFFileRepairier::Check(bool returnAtOnce)
{
    {
        std::lock_guard lock(m_lock);
        m_done = false;
    }
    startWorker(&CASFFileRepairier::checkWork);
    if (returnAtOnce)
        return true;
    waitDone();
    return NeedsRepair();
}

bool CASFFileRepairier::Repair(const QString &target, bool returnAtOnce)
{
    // An earlier worker has to end before the flags are cleared, or its finish could mark this
    // repair as done.
    if (m_worker.joinable())
        m_worker.join();
    {
        std::lock_guard lock(m_lock);
        m_done = false;
        m_repairResult = 0;
    }
    m_target = target;
    startWorker(&CASFFileRepairier::repairWork);
    if (returnAtOnce)
        return true;
    waitDone();
    return IsRepairOk();
}

bool CASFFileRepairier::IsDone()
{
    std::lock_guard lock(m_lock);
    return m_done;
}

// Zero is also the value before and during a repair, so the answer counts only once IsDone is
// true.
bool CASFFileRepairier::IsRepairOk()
{
    std::lock_guard lock(m_lock);
    return m_repairResult == 0;
}

std::uint32_t CASFFileRepairier::GetCheckCode()
{
    std::lock_guard lock(m_lock);
    return m_checkCode;
}

std::uint32_t CASFFileRepairier::GetRepairResult()
{
    std::lock_guard lock(m_lock);
    return m_repairResult;
}

void CASFFileRepairier::finish(std::uint32_t code, bool isCheck)
{
    if (isCheck)
        m_needsRepair = asfCheckNeedsRepair(code);
    {
        std::lock_guard lock(m_lock);
        if (isCheck) {
            m_checkCode = code;
            m_repairResult = 0;
        } else {
            m_repairResult = code;
        }
        m_done = true;
    }
    m_doneChanged.notify_all();
}

// Percent by file position: 1,500 of 6,000 bytes gives 25. Only a change from the last value
// reaches the sink, and as that value starts at 0, an opening 0 % is not reported.
std::uint32_t CASFFileRepairier::onCheckProgress(void *context, const std::uint8_t *data, std::size_t size)
{
    auto *self = static_cast<CASFFileRepairier *>(context);
    if (size < asf::kIndexProgressPositionAt + 8)
        return 0;
    const std::uint64_t position = readLe(data + asf::kIndexProgressPositionAt, 8);
    // A file whose size reads 0 stays at 0 %.
    const int percent = self->m_fileSize == 0 ? 0 : static_cast<int>(position * 100 / self->m_fileSize);
    if (percent == self->m_lastPercent)
        return 0;
    self->m_lastPercent = percent;
    return self->m_sink && self->m_sink->Progress(percent) != 0 ? asf::kAsfCancelled : 0;
}

void CASFFileRepairier::checkWork()
{
    m_fileSize = static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(m_source).size(), 0));
    m_lastPercent = 0;
    std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)> reader(CreateAsfReaderW(m_source), &DeleteAsfReader);
    if (!reader) {
        finish(kAsfCheckCannotOpen, true);
        return;
    }
    reader->HookEventHandler(asf::kAsfEventIndexProgress, &onCheckProgress, this);
    std::uint32_t code = reader->IndexRange(0, 0xFFFFFFFFu, 0);
    if (code == 0) {
        std::vector<AsfCheckStream> streams;
        for (int i = 0; i < reader->GetStreamNumCount(); ++i) {
            const int number = reader->GetStreamNum(i);
            // A stream that passes both tests does not count as video.
            streams.push_back({!reader->IsAudioStream(number) && reader->IsVideoStream(number),
                               reader->GetStreamIndex(number)});
        }
        code = checkAsfStreams(streams, reader->GetHeaderSubObj(CAsfReader::kMarkerKind, 0),
                               reader->GetHeaderSubObj(CAsfReader::kScriptCommandKind, 0), reader->GetBufferWindow(0));
    }
    // The handler holds this object as its context, so it is unhooked and the reader released
    // before finish lets the caller continue.
    reader->UnhookAllHandlers();
    reader.reset();
    finish(code, true);
}

// Prefers the work counts when the event is long enough to carry them and the total is not zero:
// 150 of 200 gives 75. Otherwise the time reached is set against the header's duration, 30,000 of
// 120,000 giving 25. A zero duration, which would be the divisor there, ends the call at once.
std::uint32_t CASFFileRepairier::onRepairProgress(void *context, const std::uint8_t *data, std::size_t size)
{
    auto *self = static_cast<CASFFileRepairier *>(context);
    if (self->m_playDuration == 0 || size < asf::kTapeProgressTimeAt + 4)
        return 0;
    int percent = 0;
    const std::uint64_t total =
        size >= asf::kTapeProgressWorkTotalAt + 8 ? readLe(data + asf::kTapeProgressWorkTotalAt, 8) : 0;
    if (total != 0) {
        // By the work done: the time reached runs ahead of it, and past 100 %, where the header's
        // duration falls short of the data.
        const std::uint64_t done = std::min(readLe(data + asf::kTapeProgressWorkDoneAt, 8), total);
        percent = static_cast<int>(done * 100 / total);
    } else {
        const std::uint64_t position = readLe32(data + asf::kTapeProgressTimeAt);
        percent = static_cast<int>(position * 100 / self->m_playDuration);
    }
    if (percent == self->m_lastPercent)
        return 0;
    int cancel = 0;
    if (self->m_sink) {
        cancel = self->m_sink->Progress(percent);
    } else {
        std::fputs(".", stdout);
        std::fflush(stdout);
    }
    self->m_lastPercent = percent;
    return cancel != 0 ? asf::kAsfCancelled : 0;
}

void CASFFileRepairier::repairWork()
{
    m_lastPercent = 0;
    std::unique_ptr<CAsfTape, decltype(&DeleteAsfTape)> tape(CreateAsfTape(), &DeleteAsfTape);
    tape->HookEventHandler(asf::kAsfEventTapeProgress, &onRepairProgress, this);
    std::uint32_t code = tape->Open(m_source, 0, 0xFFFFFFFFu);
    if (code == 0)
        code = tape->Range(0, tape->GetDuration());
    // Tested before PartialTarget exists, because commit would rename the new file over the
    // source.
    if (code == 0 && sameFile(m_target, m_source))
        code = asf::kAsfTargetIsSource;
    if (code == 0) {
        // This block ends before finish, so the partial file has been renamed or removed by the
        // time the caller sees done.
        PartialTarget partial(m_target);
        code = partial.path().isEmpty() ? asf::kAsfWriteFailed : tape->SaveAs(partial.path());
        if (code == 0)
            code = partial.commit();
    }
    tape->UnhookAllHandlers();
    tape.reset();
    finish(code, false);
}
