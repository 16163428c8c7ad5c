#pragma once

#include "dialogs/CDialogSeparateInitialPath.h"

#include "platform/ui/FileDialog.h"

// The open dialog for media files; with OFN_ALLOWMULTISELECT any number of files (GetPathNames).
// Shares its remembered folder with the project, task-list and join-list open dialogs. GUI thread.
class CDialogOpenSourceFile : public CDialogSeparateInitialPath
{
public:
    // Several existing files at once, in a dialog the user can size.
    static constexpr UINT kSeveralFilesFlags = platform::ui::OFN_ENABLESIZING | platform::ui::OFN_FILEMUSTEXIST |
                                               platform::ui::OFN_ALLOWMULTISELECT | platform::ui::OFN_HIDEREADONLY;

    CDialogOpenSourceFile(bool open, const QString &defaultExt, const QString &fileName, UINT flags,
                          const QString &filter, QWidget *parent = nullptr);

protected:
    void OnInitDone() override;
    void OnFileNameChange() override;
};
