#pragma once

#include <QString>

class QWidget;

// The folder and file choosers of the utilities, over the UI layer's dialogs (answered by its
// modal hook in tests). User-interface thread.

struct BrowseFolderParams
{
    QString initialFolder;
    QString title;                // above the folders and the caption of the error box
    QString invalidFolderMessage; // shown when a typed name is not a folder
    QWidget *owner = nullptr;
};

// 1 when a folder was chosen (its path in folder), 2 when cancelled. With validate, a chosen name
// that is not an existing folder brings a stop box with the message and the chooser opens again.
int BrowseForFolder(const BrowseFolderParams &params, QString &folder, bool validate);

// The open (open true) or save dialog started at the path with the single filter "All files", the
// path's extension as default. IDOK (1) with the chosen full path in chosenPath, else IDCANCEL.
int ShowFileDialogForPath(const QString &path, bool open, QWidget *parent, QString &chosenPath);
