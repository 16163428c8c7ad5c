/*
 * Maps each editing tab, and the batch task list, to one backup file and keeps that file in step
 * with the content. The write methods first work out a path, then hand it with the producer to
 * write(), which moves, skips or saves. The delete methods remove what was written together with
 * the adopted files. The records in m_projects serve both as the list of files to delete and as
 * the names already taken.
 */
#include "shell/ProjectBackups.h"

#include "core/CLogger.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"

#include <QFile>

namespace shell {

ProjectBackups::ProjectBackups(std::function<QString()> folder) : m_folder(std::move(folder)) {}

QString ProjectBackups::projectPath(int tab, const QString &projectFileName) const
{
    const QString folder = m_folder ? m_folder() : QString();
    if (folder.isEmpty() || projectFileName.isEmpty())
        return QString();
    const QString title = GetFileNamePart(projectFileName, true);
    const QString extension = GetFileExtension(projectFileName);
    const auto usedByOtherTab = [this, tab](const QString &path) {
        for (const auto &[other, backup] : m_projects)
            if (other != tab && backup.path == path)
                return true;
        return false;
    };
    // Takes the first free name: in process 812, if tab 1 holds Trip_812.cwp, tab 2 with another
    // Trip.cwp gets Trip2_812.cwp. The loop ends because the records are finite and each number
    // gives a new name.
    for (int number = 1;; ++number) {
        const QString name = number == 1 ? title : title + QString::number(number);
        const QString path = AppendProcessIdToFileName(folder + u'/' + name + u'.' + extension);
        if (!usedByOtherTab(path))
            return path;
    }
}

void ProjectBackups::write(Backup &backup, const QString &path, const std::function<CXmlTextBuffer()> &produce)
{
    // The remembered bytes belong to the old file, so they go with it; otherwise unchanged content
    // would be skipped and the new path would stay without a backup.
    if (!backup.path.isEmpty() && backup.path != path) {
        QFile::remove(backup.path);
        backup.written = CXmlTextBuffer();
        backup.hasWritten = false;
    }
    // Stored even when empty, so the record no longer names the file just deleted.
    backup.path = path;
    if (path.isEmpty())
        return;
    const CXmlTextBuffer bytes = produce();
    // Nothing produced (the document could not be written) never replaces a backup.
    if (bytes.GetLength() == 0 || (backup.hasWritten && bytes == backup.written))
        return;
    // Remembered before the write: a failed write is not retried until the content changes.
    backup.written = bytes;
    backup.hasWritten = true;
    if (!bytes.SaveToFile(path))
        g_Logger << u"Backup not written: " << path << u"\r\n";
}

void ProjectBackups::WriteProject(int tab, const QString &projectFileName,
                                  const std::function<CXmlTextBuffer()> &produce)
{
    // The tab's own record is ignored in the search, so repeated writes keep its name instead of
    // moving on to the next number.
    const QString path = projectPath(tab, projectFileName);
    write(m_projects[tab], path, produce);
}

void ProjectBackups::DeleteProjects()
{
    for (const auto &[tab, backup] : m_projects)
        if (!backup.path.isEmpty())
            QFile::remove(backup.path);
    m_projects.clear();
    for (const QString &path : m_adoptedProjects)
        QFile::remove(path);
    m_adoptedProjects.clear();
}

void ProjectBackups::WriteTaskList(const QString &listFileName, const std::function<CXmlTextBuffer()> &produce)
{
    const QString folder = m_folder ? m_folder() : QString();
    const QString path =
        folder.isEmpty() ? QString() : AppendProcessIdToFileName(folder + u'/' + GetFileNamePart(listFileName, false));
    write(m_taskList, path, produce);
}

void ProjectBackups::DeleteTaskList()
{
    if (!m_taskList.path.isEmpty())
        QFile::remove(m_taskList.path);
    for (const QString &path : m_adoptedTaskLists)
        QFile::remove(path);
    m_adoptedTaskLists.clear();
    // A fresh record also drops the remembered bytes, so the next write saves even an unchanged
    // list.
    m_taskList = Backup();
}

QString ProjectBackups::GetProjectBackupPath(int tab) const
{
    const auto it = m_projects.find(tab);
    return it == m_projects.end() ? QString() : it->second.path;
}

} // namespace shell
