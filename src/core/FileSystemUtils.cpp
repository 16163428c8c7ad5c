/*
 * Wraps POSIX calls for folders, files, temporary names and free space, turning each QString into
 * the file system's encoding just before the call. Size, write time and the read test share one
 * opening helper that turns folders away, and Fd closes what it returns. The recursive search
 * carries a set of device and inode pairs through its calls, so links that form a loop end the
 * descent. Temporary names build on the user's temporary folder, which is checked anew on each
 * request.
 */
#include "core/FileSystemUtils.h"

#include "core/FileNameUtils.h"
#include "platform/base/Guid.h"

#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <memory>
#include <set>
#include <utility>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// An empty text becomes "/", the root, which is why FolderExists and DeleteFilesInFolder turn it
// away before calling this.
QString withSlash(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// An open descriptor, closed on scope exit.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice, and the number may by then belong to another
    // file.
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// A regular file opened for reading, as the callers' tests mean it (folders are not files). The
// callers only stat it: non-blocking, so that a named pipe without a writer answers at once.
int openFileForReading(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st
    {};
    // open() accepts a folder for reading, so the type is tested on the descriptor itself. On
    // success the caller owns the descriptor.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

using FolderId = std::pair<dev_t, ino_t>;

void findFiles(const QString &folder, const QStringList &patterns, QStringList &files, bool recurse,
               std::set<FolderId> &visited)
{
    struct stat self
    {};
    // The folder is recorded before it is read, so a link inside it that leads back here fails the
    // insertion and returns at once.
    if (::stat(native(folder).constData(), &self) != 0 || !visited.insert({self.st_dev, self.st_ino}).second)
        return;
    DirPtr dir(::opendir(native(folder).constData()));
    if (!dir)
        return;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(u'.'))
            continue; // hidden, "." and ".."
        const QString path = withSlash(folder) + name;
        struct stat st
        {};
        // stat follows links: a link to a folder is searched like a folder, and a dangling link is
        // skipped.
        if (::stat(native(path).constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (recurse)
                findFiles(path, patterns, files, recurse, visited);
            continue;
        }
        const QString extension = GetFileExtension(name);
        for (const QString &pattern : patterns) {
            // Drops the leading "*.": "*.mp4" leaves "mp4", compared without regard to case, and
            // "*.*" leaves "*", which takes any file.
            const QString rest = pattern.mid(2);
            if (rest == u"*" || rest.compare(extension, Qt::CaseInsensitive) == 0)
                files.append(path);
        }
    }
}

} // namespace

bool CreateFolderPath(const QString &path)
{
    // The added slash makes the last part empty, and the loop leaves it out: "/a/b" splits into
    // "", "a", "b", "" and makes "/a", then "/a/b".
    const QStringList parts = withSlash(path).split(u'/');
    QString prefix;
    bool created = false;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        prefix += (i == 0 ? QString() : QStringLiteral("/")) + parts[i];
        if (prefix.isEmpty())
            continue; // the root of an absolute path
        // Failure does not stop the loop, because upper levels usually exist already; each turn
        // overwrites the result.
        created = ::mkdir(native(prefix).constData(), 0777) == 0;
    }
    return created;
}

bool FolderExists(const QString &path)
{
    struct stat st
    {};
    // With the trailing slash stat fails on a regular file, so no separate type test is needed.
    return !path.isEmpty() && ::stat(native(withSlash(path)).constData(), &st) == 0;
}

bool FolderHasEntries(const QString &folder)
{
    // Only opening is tested, so an empty folder gives true as well.
    return !folder.isEmpty() && DirPtr(::opendir(native(folder).constData())) != nullptr;
}

bool DeleteFilesInFolder(const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString base = withSlash(folder);
    DirPtr dir(::opendir(native(base).constData()));
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir.get())) {
        const QByteArray path = native(base) + entry->d_name;
        struct stat st
        {};
        // lstat looks at the link itself, so a link to a folder counts as a non-folder and goes. A
        // failed unlink does not change the result.
        if (::lstat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            ::unlink(path.constData());
    }
    return true;
}

void FindFilesRecursive(const QString &folder, const QString &extensions, QStringList &files, bool recurse)
{
    QStringList patterns;
    for (const QString &pattern : extensions.split(u';')) {
        // The list ends at its first empty item, so "*.mp4;*.avi;" gives two patterns.
        if (pattern.isEmpty())
            break;
        patterns.append(pattern);
    }
    std::set<FolderId> visited;
    findFiles(folder, patterns, files, recurse, visited);
}

std::int64_t GetFileSize64(const QString &path)
{
    const Fd fd(openFileForReading(path));
    struct stat st
    {};
    return fd.valid() && ::fstat(fd.get(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

bool GetFileLastWriteTime(const QString &path, std::int64_t &fileTime)
{
    const Fd fd(openFileForReading(path));
    struct stat st
    {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return false;
    constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;
    // Seconds become 100-ns units and nanoseconds are divided down to them: 1.5 s after the start
    // of 1970 gives 11,644,473,601 * 10,000,000 + 5,000,000 = 116,444,736,015,000,000.
    fileTime =
        (static_cast<std::int64_t>(st.st_mtim.tv_sec) + kSecondsFrom1601To1970) * 10'000'000 + st.st_mtim.tv_nsec / 100;
    return true;
}

bool CanOpenFileForReading(const QString &path)
{
    return Fd(openFileForReading(path)).valid();
}

bool CanCreateFile(const QString &path)
{
    const QByteArray name = native(path);
    // An existing file is only opened: creating it anew to test would destroy its contents.
    // Non-blocking, so that a named pipe without a reader answers at once instead of hanging.
    const Fd existing(::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (existing.valid())
        return true;
    // Only a missing name goes on to the creation test; a folder or a denied file ends here. errno
    // must be read before another call changes it.
    if (errno != ENOENT)
        return false;
    // O_EXCL fails if the name has appeared since the first open, so the unlink below follows only
    // a file made here.
    const Fd created(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!created.valid())
        return false;
    ::unlink(name.constData());
    return true;
}

bool IsFullFilePath(const QString &path)
{
    if (!path.startsWith(u'/'))
        return false;
    const QString name = GetFileNamePart(path, false);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 does not count: "/a/.profile" gives false, "/a/b.mp4" true.
    return !GetFolderPart(path).isEmpty() && dot > 0;
}

bool IsSameFile(const QString &a, const QString &b)
{
    struct stat sa
    {};
    struct stat sb
    {};
    if (a.isEmpty() || b.isEmpty() || ::stat(native(a).constData(), &sa) != 0 ||
        ::stat(native(b).constData(), &sb) != 0)
        return false;
    // An inode number is unique only within its device, so both must agree.
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString GetUserTempFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.startsWith(u'/') && FolderExists(runtime))
        return runtime;
    const uid_t uid = ::getuid();
    const QByteArray folder = "/tmp/clipwright-" + QByteArray::number(uid);
    // An existing folder is accepted at this point and then has to pass the checks below.
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // Someone else's folder or a link planted under the expected name is never used.
    struct stat st
    {};
    // The mask 0077 covers all group and other permissions, so a folder with mode 0755 is refused.
    if (::lstat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 0077) != 0)
        return QString();
    return QFile::decodeName(folder);
}

QString MakeTempFileName(const QString &extension)
{
    const QString temp = GetUserTempFolder();
    if (temp.isEmpty() || temp.size() > 260)
        return QString();
    const QString folder = withSlash(temp) + QStringLiteral("Korvane/");
    // The result is ignored, since it is false whenever the folder is already there. Only the name
    // is made; no file is created.
    CreateFolderPath(folder);
    return folder + platform::Guid::create().toString() + extension;
}

std::int64_t GetFreeDiskSpace(const QString &folder)
{
    struct statvfs st
    {};
    if (::statvfs(native(folder).constData(), &st) != 0)
        return 0;
    // What this user may write: the blocks kept for the superuser are not.
    const unsigned __int128 bytes = static_cast<unsigned __int128>(st.f_bavail) * st.f_frsize;
    // The product is formed in 128 bits so that it cannot wrap, then capped at the largest signed
    // 64-bit value.
    return bytes > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                            : static_cast<std::int64_t>(bytes);
}

void GetOSVersion(std::uint32_t &major, std::uint32_t &minor)
{
    major = 10;
    minor = 0;
}
