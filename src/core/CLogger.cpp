/*
 * Writes log text to a file that several threads and processes may share, and finds, creates and
 * cleans the folder for it. m_lock guards the descriptor and folder within the process, while an
 * advisory file lock keeps each text whole between processes. CreateLog must have opened a file
 * before Write can store anything; with logging switched off, writes succeed without doing
 * anything. ResolveLogFolder supplies the folder, OpenLogFile creates it and opens the log in it.
 */
#include "core/CLogger.h"

#include "core/CSettingsStore.h"
#include "core/FileSystemUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

const char16_t kCreateLine[] =
    u"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~CLogger::CreateLog~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n";
const char16_t kCloseLine[] =
    u"~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~CLogger::CloseLog~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~\r\n";

} // namespace

CLogger::CLogger() = default;

CLogger::~CLogger()
{
    CloseLog();
    if (m_fd >= 0)
        ::close(m_fd); // left open by a switch-off without CloseLog
}

bool CLogger::CreateLog(const QString &folder, const QString &fileName, bool newFile)
{
    platform::ScopedLock lock(m_lock);
    m_folder = folder;
    // With logging off no file is opened and the call still succeeds, but the folder has already
    // been remembered for GetLogFilePath.
    if (m_logging.load() == 0)
        return true;
    // An open log gets its closing line first, so calling this again switches files without
    // leaking the descriptor. If the new file cannot be opened, m_fd stays -1.
    if (m_fd >= 0) {
        writeLocked(kCloseLine);
        ::close(m_fd);
        m_fd = -1;
    }
    const QByteArray path = QFile::encodeName(folder + u'/' + fileName);
    // Appending, so that another running instance's lines are never overwritten.
    const int fd =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (newFile ? O_TRUNC : 0), 0644);
    if (fd < 0)
        return false;
    m_fd = fd;
    writeLocked(kCreateLine);
    return true;
}

bool CLogger::CloseLog()
{
    platform::ScopedLock lock(m_lock);
    // While logging is off the descriptor is left open without a closing line; a later CloseLog
    // with logging on, or the destructor, closes it.
    if (m_logging.load() != 0 && m_fd >= 0) {
        writeLocked(kCloseLine);
        ::close(m_fd);
        m_fd = -1;
    }
    return true;
}

int CLogger::Write(QStringView text)
{
    // Tested before taking the lock, so disabled logging costs one atomic read. It returns 1
    // because skipping the text is not a failure.
    if (m_logging.load() == 0)
        return 1;
    platform::ScopedLock lock(m_lock);
    return m_fd >= 0 && writeLocked(text) ? 1 : 0;
}

// The caller must hold m_lock and have a valid m_fd. The text is written as given, with no line
// break added.
bool CLogger::writeLocked(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    // The advisory lock keeps a text whole against other processes writing the same file, even
    // when it takes several writes.
    while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const bool written = writeAll(m_fd, bytes);
    ::flock(m_fd, LOCK_UN);
    return written;
}

bool CLogger::writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write may take only part of the bytes: if 60 of 100 are accepted, the next pass sends
        // the remaining 40. An interrupted call is repeated.
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too, so the loop cannot spin without progress.
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

CLogger &CLogger::WriteText(QStringView text)
{
    Write(text);
    return *this;
}

CLogger &CLogger::WriteInt(std::int32_t value)
{
    // Checked here as well as in Write, to avoid building the string when logging is off.
    if (m_logging.load() != 0)
        Write(QString::number(value));
    return *this;
}

CLogger &CLogger::WriteHex(std::uint32_t value)
{
    if (m_logging.load() != 0)
        Write(QString::number(value, 16));
    return *this;
}

CLogger &CLogger::WriteInt64(std::int64_t value)
{
    if (m_logging.load() != 0)
        Write(QString::number(value));
    return *this;
}

QString CLogger::GetLogFilePath() const
{
    platform::ScopedLock lock(m_lock);
    // This is the folder last given to CreateLog, without the file name.
    return m_folder;
}

bool OpenLogFile(const QString &folder, const QString &productName, CLogger &logger, bool newFile)
{
    // Opening the log creates the file but no directories, so the folder has to exist first.
    CreateFolderPath(folder);
    return logger.CreateLog(folder, productName + QStringLiteral(".log"), newFile);
}

QString ResolveLogFolder(const QString &productKey, const QString &companyFolder)
{
    const QString programFolder = QCoreApplication::applicationDirPath();
    const QString path = QStringLiteral("HKEY_LOCAL_MACHINE\\") + productKey + QStringLiteral("\\LogPath");
    CSettingsStore &store = globalSettingsStore();
    QString value;
    std::uint32_t count = 0;
    // The first call, without a buffer, only asks for the length; the second fills a buffer of
    // that size. If either fails, value stays empty and the Documents folder is used.
    if (store.GetString(path, nullptr, &count) && count != 0) {
        std::vector<char16_t> buffer(count, u'\0');
        if (store.GetString(path, buffer.data(), &count))
            value = QString::fromUtf16(buffer.data());
    }
    // An absolute path is taken as it is; a relative one such as "logs" is placed under the
    // program's folder.
    if (!value.isEmpty())
        return value.startsWith(u'/') ? value : programFolder + u'/' + value;

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return programFolder;
    const QString company = companyFolder.isEmpty() ? QStringLiteral("Korvane") : companyFolder;
    return documents + u'/' + company + QStringLiteral("/Logs");
}

// False means that the folder is empty as a string or cannot be opened. A file that cannot be
// removed does not change the result.
bool DeleteLogFiles(const QString &folder)
{
    const QByteArray base = QFile::encodeName(folder.endsWith(u'/') ? folder : folder + u'/');
    DIR *dir = folder.isEmpty() ? nullptr : ::opendir(base.constData());
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith("Clipwright") || !name.endsWith(".log"))
            continue;
        const QByteArray path = base + name;
        struct stat st
        {};
        // lstat does not follow symbolic links, so a link or directory with a matching name is
        // left in place and only regular files are removed.
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(path.constData());
    }
    ::closedir(dir);
    return true;
}
