#pragma once

#include "platform/ui/FileDialog.h"

#include <QString>

// A file dialog that opens in the folder that the dialogs of the same key used last, even across
// runs, and leaves the process's current directory untouched. GUI thread.
class CDialogSeparateInitialPath : public platform::ui::FileDialog
{
public:
    CDialogSeparateInitialPath(bool open, const QString &defaultExt, const QString &fileName, UINT flags,
                               const QString &filter, QWidget *parent, const QString &section, const QString &key);

    // Runs the dialog; unless cancelled, remembers the folder of the (first) chosen file.
    int DoModal();
    // The remembered folder; empty when nothing (usable) is stored.
    QString GetStoredFolder() const;
    // Remembers the folder part of path under the key; nothing for an empty section, key or path.
    void SaveFolder(const QString &path);
    // While nothing usable is remembered, opens in folder (a bare initial name goes there) instead
    // of the process's current directory.
    void SetFolderWhenNoneRemembered(const QString &folder);

protected:
    void InitFromStoredFolder();

    QString m_strSection;
    QString m_strKey;
    QString m_strStoredFolder;
};

namespace dialogs {
inline const QString kProductSection = QStringLiteral("Software\\Clipwright");
inline const QString kOpenSourceKey = QStringLiteral("DLG_OPENSOURCE_KEY");
inline const QString kSaveTaskListKey = QStringLiteral("DLG_SAVETASKLIST_KEY");
inline const QString kSaveFileKey = QStringLiteral("DLG_SAVEFILE_KEY");
inline const QString kImportPreferencesKey = QStringLiteral("DLG_IMPORT_PREFERENCES_KEY");
inline const QString kExportPreferencesKey = QStringLiteral("DLG_EXPORT_PREFERENCES_KEY");
} // namespace dialogs
