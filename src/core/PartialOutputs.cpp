/*
 * Builds the names of partial output files, reads the writer's process id back from such a name,
 * and deletes the files left behind. The clean-up takes the id from each name, keeps files whose
 * process exists, and then checks the opened file itself: type, owner, lock and identity.
 */
#include "core/PartialOutputs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QRegularExpression &partialName()
{
    static const QRegularExpression pattern(QStringLiteral("^\\.clipwright-([1-9][0-9]{0,9})-[0-9a-f]{8}\\.part$"));
    return pattern;
}

// Also true for a process of another user, which may not be signalled.
bool processExists(std::uint32_t id)
{
    // Signal 0 checks the target without sending anything.
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

} // namespace

QString partialOutputPath(const QString &folder, std::uint32_t processId, std::uint32_t random)
{
    // Zero padding keeps the random part at the eight digits partialName requires: 255 becomes
    // "000000ff".
    return folder + QStringLiteral("/.clipwright-%1-%2.part").arg(processId).arg(random, 8, 16, QLatin1Char('0'));
}

std::uint32_t partialOutputWriter(const QString &fileName)
{
    const QRegularExpressionMatch match = partialName().match(fileName.mid(fileName.lastIndexOf(u'/') + 1));
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qulonglong id = match.captured(1).toULongLong(&ok);
    // Ten digits reach 9999999999; an id above 0x7fffffff would become negative as a pid_t, and
    // kill would then address a process group.
    return ok && id <= 0x7fffffffULL ? static_cast<std::uint32_t>(id) : 0;
}

int removeAbandonedPartialOutputs(const QString &folder)
{
    const QStringList names =
        QDir(folder).entryList({QStringLiteral(".clipwright-*.part")}, QDir::Files | QDir::Hidden | QDir::System);
    int removed = 0;
    for (const QString &name : names) {
        const std::uint32_t writer = partialOutputWriter(name);
        if (writer == 0 || processExists(writer))
            continue;
        const QByteArray path = QFile::encodeName(folder + u'/' + name);
        // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a named pipe from
        // holding up the call.
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st
        {};
        // Deleted under the lock, so a writer that still holds it (on another machine sharing the
        // folder, say) keeps its file.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat now
            {};
            // Still the same file under that name.
            if (::lstat(path.constData(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino &&
                ::unlink(path.constData()) == 0)
                ++removed;
        }
        ::close(fd);
    }
    return removed;
}
