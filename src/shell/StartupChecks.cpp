/*
 * Finds the backups that an ended run left behind. The scan collects candidates by extension, the
 * process id is read back from each file name, and files whose id belongs to a live instance are
 * dropped. Liveness comes from /proc, where an instance is recognised by its executable file and
 * not by its process name.
 */
#include "shell/StartupChecks.h"

#include "core/FileSystemUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

QString GetBackupFolder()
{
    const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (appData.isEmpty())
        return QString();
    const QString folder = appData + QStringLiteral("/Quillmarsh/Clipwright/Backup");
    CreateFolderPath(folder);
    return folder;
}

void ScanBackupFiles(const QString &folder, QStringList &files)
{
    // Cleared once, before the loop, because the three patterns add to the same list.
    files.clear();
    if (folder.isEmpty())
        return;
    for (const char16_t *pattern : {u"*.cwp", u"*.xtl", u"*.jxtl"})
        FindFilesRecursive(folder, QString::fromUtf16(pattern), files, true);
}

void GetRunningProcessIds(std::vector<std::uint32_t> &ids)
{
    struct stat self
    {};
    // stat follows the link to the executable itself. If that fails there is nothing to compare
    // with, and no ids are added.
    if (::stat("/proc/self/exe", &self) != 0)
        return;
    const std::unique_ptr<DIR, int (*)(DIR *)> proc(::opendir("/proc"), ::closedir);
    if (!proc)
        return;
    while (const dirent *entry = ::readdir(proc.get())) {
        char *end = nullptr;
        const unsigned long pid = std::strtoul(entry->d_name, &end, 10);
        // Keeps only names that are wholly a number: "812" passes, while "self" and "8x" do not.
        // Zero is refused because it stands for "no id" elsewhere here.
        if (end == entry->d_name || *end != '\0' || pid == 0 || pid > UINT32_MAX)
            continue;
        // The executable behind the id: a process of another program (or of another user, whose
        // link cannot be followed) is not an instance of ours.
        const QByteArray exe = QByteArray("/proc/") + entry->d_name + "/exe";
        struct stat st
        {};
        // Device and inode together identify a file, so the match holds whatever path the program
        // was started by. A process that ended since readdir fails the stat and is skipped.
        if (::stat(exe.constData(), &st) != 0 || st.st_dev != self.st_dev || st.st_ino != self.st_ino)
            continue;
        ids.push_back(static_cast<std::uint32_t>(pid));
    }
}

std::uint32_t GetBackupProcessId(const QString &path)
{
    // Only the last extension is removed: "my.trip_812.cwp" gives "my.trip_812", and then 812.
    const QString title = QFileInfo(path).completeBaseName();
    const qsizetype underscore = title.lastIndexOf(u'_');
    if (underscore < 0)
        return 0;
    const QString tail = title.mid(underscore + 1);
    std::uint64_t id = 0;
    for (const QChar ch : tail) {
        if (ch < u'0' || ch > u'9')
            break;
        id = id * 10 + static_cast<std::uint64_t>(ch.unicode() - u'0');
        // Checked after each digit, so id is at most UINT32_MAX before the next multiplication and
        // the 64-bit value cannot wrap. "_4294967296" gives 0.
        if (id > UINT32_MAX)
            return 0;
    }
    return static_cast<std::uint32_t>(id);
}

void FilterBackupsOfRunningInstances(QStringList &files, const std::vector<std::uint32_t> &runningIds)
{
    files.removeIf([&runningIds](const QString &path) {
        const std::uint32_t id = GetBackupProcessId(path);
        // A file without a readable id stays in the list, since no running process can be tied to
        // it.
        return id != 0 && std::find(runningIds.begin(), runningIds.end(), id) != runningIds.end();
    });
}

void FilterBackupsOfRunningInstances(QStringList &files)
{
    // The process list is read only when some file names a process.
    if (std::none_of(files.cbegin(), files.cend(), [](const QString &path) { return GetBackupProcessId(path) != 0; }))
        return;
    std::vector<std::uint32_t> ids;
    GetRunningProcessIds(ids);
    FilterBackupsOfRunningInstances(files, ids);
}

QStringList FindBackupsToRecover(bool autoBackupEnabled, const QString &folder)
{
    QStringList files;
    if (!autoBackupEnabled)
        return files;
    ScanBackupFiles(folder, files);
    FilterBackupsOfRunningInstances(files);
    return files;
}
