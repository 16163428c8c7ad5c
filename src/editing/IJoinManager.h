#pragma once

#include <QString>

namespace editing {

// The calls the view makes of the join manager; the view holds none before the manager is made
// and after it is destroyed.
class IJoinManager
{
public:
    virtual ~IJoinManager() = default;
    virtual void LoadJoinList(const QString &path) = 0;
    // Also sets its caption.
    virtual void SetJoinListFileName(const QString &name) = 0;
    virtual void SetModified(bool modified) = 0;
    // The path chosen in its save dialog for join lists; empty when cancelled.
    virtual QString AskJoinListFileName() = 0;
    // Save and Save As of the join list (asking for a name when it has none).
    virtual void OnSaveJoinList() = 0;
    virtual void OnSaveJoinListAs() = 0;
    // Writes the join-list backup when backups are on.
    virtual void BackupJoinList() = 0;
    virtual bool IsModified() const = 0;
    // Deletes the backup file and forgets its path.
    virtual void DeleteBackupFile() = 0;
    // A backup of an earlier run opened for recovery: its work is now the list's, so it goes when
    // the list's own backup goes.
    virtual void AdoptBackupFile(const QString &path) = 0;
    // The list file's path only (the caption stays).
    virtual void SetJoinListPath(const QString &path) = 0;
    // Stops a running join, waiting for the engine with a bound; no partial output is left.
    virtual void StopRun() = 0;
    virtual void RetranslateTexts() = 0;
    // Refreshes its menus and reports their state to the view.
    virtual void UpdateMenuState() = 0;
    virtual bool IsJoinRunning() const = 0;
};

} // namespace editing
