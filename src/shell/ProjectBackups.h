#pragma once

#include "timeline/CXmlTextBuffer.h"

#include <QString>

#include <functional>
#include <map>
#include <vector>

namespace shell {

// The backups of the editing tabs' projects and of the batch task list: where each lies (title,
// "_", process id), the bytes last written, moving a backup when its name changes and writing only
// when the bytes changed. Failures to write are only logged. GUI thread.
class ProjectBackups
{
public:
    // `folder` gives the backup folder (empty: none can be had, nothing is written).
    explicit ProjectBackups(std::function<QString()> folder);

    // The tab's backup of the project named `projectFileName`; `produce` writes the project into
    // memory and is called only when a backup path can be had. Two tabs whose projects share a
    // name get distinct backups (a number after the title).
    void WriteProject(int tab, const QString &projectFileName, const std::function<CXmlTextBuffer()> &produce);
    // Deletes every tab's backup and forgets them.
    void DeleteProjects();
    // The task list's backup, named after the list's file name.
    void WriteTaskList(const QString &listFileName, const std::function<CXmlTextBuffer()> &produce);
    void DeleteTaskList();
    // A backup of an earlier run opened for recovery: its work is now the edit's (or the list's), so
    // it goes when their backups go.
    void AdoptProject(const QString &path) { m_adoptedProjects.push_back(path); }
    void AdoptTaskList(const QString &path) { m_adoptedTaskLists.push_back(path); }

    // The current backup paths (empty none).
    QString GetProjectBackupPath(int tab) const;
    QString GetTaskListBackupPath() const { return m_taskList.path; }

private:
    struct Backup
    {
        QString path;
        CXmlTextBuffer written;
        bool hasWritten = false;
    };
    // Moves `backup` to `path` (deleting the old file when the name changed) and writes the bytes
    // when they differ from those last written.
    static void write(Backup &backup, const QString &path, const std::function<CXmlTextBuffer()> &produce);
    QString projectPath(int tab, const QString &projectFileName) const;

    std::function<QString()> m_folder;
    std::map<int, Backup> m_projects;
    Backup m_taskList;
    std::vector<QString> m_adoptedProjects;
    std::vector<QString> m_adoptedTaskLists;
};

} // namespace shell
