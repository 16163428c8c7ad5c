/*
 * Wraps the UI layer's file dialog in two modal choosers: one for a folder, which can ask again
 * until the choice exists, and one for a file to open or save. Both start from a path the caller
 * gives and write the caller's output string only when the user confirms, so a cancelled call
 * leaves it unchanged. The folder chooser returns its own 1 or 2, the file chooser passes on the
 * dialog's result.
 */
#include "dialogs/FileDialogs.h"

#include "core/FileNameUtils.h"
#include "core/FileSystemUtils.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <QWidget> // the UI layer's window header needs it complete

namespace {

constexpr int kFolderChosen = 1;
constexpr int kFolderCancelled = 2;

} // namespace

int BrowseForFolder(const BrowseFolderParams &params, QString &folder, bool validate)
{
    using platform::ui::FileDialog;
    QString start = params.initialFolder;
    for (;;) {
        FileDialog dialog(FileDialog::Mode::Folder, QString(), QString(), platform::ui::OFN_ENABLESIZING, QString(),
                          params.owner);
        dialog.SetTitle(params.title);
        dialog.SetInitialFolder(start);
        if (dialog.DoModal() != IDOK)
            return kFolderCancelled;
        const QString chosen = dialog.GetPathName();
        if (!validate || FolderExists(chosen)) {
            folder = chosen;
            return kFolderChosen;
        }
        platform::ui::MessageBox(params.owner, params.invalidFolderMessage, params.title, MB_OK | MB_ICONSTOP);
        // The chooser reopens at the parent of the rejected name, so the user goes on from there
        // and not from the first folder.
        start = GetFolderPart(chosen);
    }
}

int ShowFileDialogForPath(const QString &path, bool open, QWidget *parent, QString &chosenPath)
{
    using namespace platform::ui;
    // The extension alone: a "*." pattern as default extension would be appended to typed names.
    FileDialog dialog(open, GetFileExtension(path), GetFileNamePart(path, false),
                      OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY, QStringLiteral("All files (*.*)|*.*||"),
                      parent);
    dialog.SetInitialFolder(GetFolderPart(path));
    const int result = dialog.DoModal();
    if (result == IDOK)
        chosenPath = dialog.GetPathName();
    return result;
}
