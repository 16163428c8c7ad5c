#pragma once

#include "tasks/IEngineRunHost.h"
#include "tasks/JoinJob.h"

#include <QString>

class QWidget;
struct KVN_TimeLine;

namespace tasks {

// What the join manager needs of the main view besides what every engine run needs. GUI thread.
class IJoinManagerHost : public IEngineRunHost
{
public:
    // Writes the project, task-list and join-list backups.
    virtual void SaveBackups() = 0;
    // Lets the user replace missing sources of the timeline; false ends the command.
    virtual bool ResolveMissingSources(KVN_TimeLine &timeline, QWidget *owner) = 0;
    // The folder the view writes the outputs of a source to, with its trailing "/".
    virtual QString GetOutputFolder(const QString &sourcePath) = 0;
    virtual JoinRunOptions GetJoinOptions() = 0;
    // The interface-language file handed to the engine.
    virtual QString GetLanguageFilePath() = 0;
    virtual bool IsAutoBackupEnabled() = 0;
    virtual QString GetBackupFolder() = 0;
    virtual void AddToRecentFileList(const QString &path) = 0;
    // The save question about a changed join list, before it is replaced; false when cancelled.
    virtual bool AskSaveJoinListChanges() = 0;
    // Opens a file in the main window as if it had been dropped there.
    virtual void OpenInEditor(const QString &path) = 0;
    // The join manager's state for the view's menus and the join toolbar, as WM_JOINER_CMD
    // operations (TaskListIds.h): the menu state after every menu update, then the bar update.
    virtual void OnJoinerCmd(int wParam, int lParam) = 0;
};

} // namespace tasks
