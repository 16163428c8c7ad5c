#pragma once

#include "dialogs/CDialogSeparateInitialPath.h"

// The open dialog for media files; with OFN_ALLOWMULTISELECT any number of files (GetPathNames).
// Shares its remembered folder with the project, task-list and join-list open dialogs. GUI thread.
class CDialogOpenSourceFile : public CDialogSeparateInitialPath
{
public:
    CDialogOpenSourceFile(bool open, const QString &defaultExt, const QString &fileName, UINT flags,
                          const QString &filter, QWidget *parent = nullptr);

protected:
    void OnInitDone() override;
    void OnFileNameChange() override;
};
