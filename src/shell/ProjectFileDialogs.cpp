/*
 * Four constructors that pass their arguments through to the shared base and add the open-or-save
 * flag, the settings section and the key of the remembered folder.
 */
#include "shell/ProjectFileDialogs.h"

// Uses the same section and key as the task list's open dialog; changing the key in one of them
// alone would split their shared folder.
CDialogOpenProject::CDialogOpenProject(const QString &defaultExt, const QString &fileName, UINT flags,
                                       const QString &filter, QWidget *parent)
    : CDialogSeparateInitialPath(true, defaultExt, fileName, flags, filter, parent, dialogs::kProductSection,
                                 dialogs::kOpenSourceKey)
{
}

CDialogOpenTaskList::CDialogOpenTaskList(const QString &defaultExt, const QString &fileName, UINT flags,
                                         const QString &filter, QWidget *parent)
    : CDialogSeparateInitialPath(true, defaultExt, fileName, flags, filter, parent, dialogs::kProductSection,
                                 dialogs::kOpenSourceKey)
{
}

// Projects are saved under the task list key too, which is what makes both save dialogs share a
// folder.
CDialogSaveProject::CDialogSaveProject(const QString &defaultExt, const QString &fileName, UINT flags,
                                       const QString &filter, QWidget *parent)
    : CDialogSeparateInitialPath(false, defaultExt, fileName, flags, filter, parent, dialogs::kProductSection,
                                 dialogs::kSaveTaskListKey)
{
}

CDialogSaveTaskList::CDialogSaveTaskList(const QString &defaultExt, const QString &fileName, UINT flags,
                                         const QString &filter, QWidget *parent)
    : CDialogSeparateInitialPath(false, defaultExt, fileName, flags, filter, parent, dialogs::kProductSection,
                                 dialogs::kSaveTaskListKey)
{
}
