#pragma once

#include "shell/CommandTable.h"

class QWidget;

class COutputFilesMaskDlg;

namespace shell {

// What the saving panel asks of the main view: its window, the menu state, the option the panel
// toggles, the Output Files page and the project backups (the view's steps are ISaveSteps). GUI
// thread.
class ISavePanelHost
{
public:
    virtual QWidget *Widget() const = 0;
    // What the menus show, the session's options only they offer among it; a change of it.
    virtual const CommandContext &CommandState() const = 0;
    virtual void ChangeCommandState(const CommandStateChange &change) = 0;
    // Stores the Tools menu's option (the panel reads it from the tool options it was given).
    virtual void SetBatchAutoFileNaming(bool on) = 0;
    // The Output Files page of the preferences window; null before the window exists.
    virtual const COutputFilesMaskDlg *OutputFilesPage() const = 0;
    // The projects' backups, saved before a run.
    virtual void SaveBackups() = 0;
    // The editing player plays (the time fields are read-only until it pauses).
    virtual bool IsEditingPlayback() const = 0;

protected:
    ~ISavePanelHost() = default;
};

} // namespace shell
