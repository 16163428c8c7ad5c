#include "shell/CSheartailAppView.h"

#include "shell/CMainFrame.h"
#include "shell/StartupChecks.h"

#include "core/CLogger.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "editing/MissingSources.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <QWidget>

// Backups of the active tab's project, the batch task list and the join list, and the repair of
// projects and lists whose files are missing.

namespace {

QString localized(const char *key, const char *defaultText)
{
    return GetLocalizedString(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

constexpr UINT kAutoBackupTimer = 5;
constexpr UINT kAutoBackupPeriodMs = 10000;

// The view's boxes and dialogs for missing files.
class MissingSourceAsker final : public editing::IMissingSourceAsker
{
public:
    MissingSourceAsker(QWidget *boxOwner, QWidget *dialogOwner) : m_boxOwner(boxOwner), m_dialogOwner(dialogOwner) {}

    QString AskReplacement(const QString &missingPath) override
    {
        const QString text = localized("spl_wr_no_src_file", "Unable to find source media file") +
                             QStringLiteral(":\r\n") + GetFileNamePart(missingPath, false) +
                             QStringLiteral("\r\n\r\n") +
                             localized("spl_question_choose_manually", "Would you like to choose it manually?");
        if (platform::ui::MessageBox(m_boxOwner, text, QStringLiteral("Clipwright"), MB_YESNO | MB_ICONWARNING) !=
            IDYES)
            return QString();
        const QString extension = GetFileExtension(missingPath);
        QString filter = QStringLiteral("Media files (*.") + extension + QStringLiteral(")|*.") + extension +
                         QStringLiteral("|All files (*.*)|*.*||");
        LocalizeFilterString(filter);
        platform::ui::FileDialog dialog(true, extension, missingPath, 0x801004, filter, m_dialogOwner);
        if (dialog.DoModal() != IDOK)
            return QString();
        return dialog.GetPathName();
    }

    bool AskCreateFolder(const QString &folder) override
    {
        const QString text =
            localized("spl_wr_unable_to_find_folder_specified_in_project",
                      "Unable to find the folder specified in current project.") +
            QStringLiteral("\r\n") + folder + QStringLiteral("\r\n") +
            localized("spl_wr_do_you_want_to_create_it", "Do you want to create it?");
        return platform::ui::MessageBox(m_boxOwner, text, QStringLiteral("Clipwright"), MB_YESNO | MB_ICONWARNING) ==
               IDYES;
    }

    void ShowFolderNotCreated(const QString &folder) override
    {
        (void)platform::ui::MessageBox(m_boxOwner,
                                       localized("spl_err_cant_create_directory", "Unable to create directory") +
                                           QStringLiteral("\r\n") + folder,
                                       QStringLiteral("Clipwright"), MB_OK | MB_ICONWARNING);
    }

private:
    QWidget *m_boxOwner;
    QWidget *m_dialogOwner;
};

} // namespace

QString CSheartailAppView::GetBackupFolder() const
{
    return ::GetBackupFolder();
}

void CSheartailAppView::FilterBackupsOfRunningInstances(QStringList &files)
{
    ::FilterBackupsOfRunningInstances(files);
}

void CSheartailAppView::RecoverProjects()
{
    // Start-up offers once; nothing is looked at while backups are off.
    if (m_AutoBackupProjects1 == 0 || (m_recoveryWindow && m_recoveryWindow->IsWindow()))
        return;
    QStringList backups = FindBackupsToRecover(true, GetBackupFolder());
    // One that cannot be read is named in the log and left out.
    backups.removeIf([](const QString &path) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return false;
        g_Logger << u"Backup not readable, not offered: " << path << u"\r\n";
        return true;
    });
    if (backups.isEmpty())
        return;
    m_recoveryWindow = std::make_unique<dialogs::CDialogProjectFilesRecovery>(&m_recoveryHost, GetWidget());
    m_recoveryWindow->SetFiles(backups);
    if (!m_recoveryWindow->Create()) {
        m_recoveryWindow.reset();
        return;
    }
    QWidget *mainWindow = GetWidget() ? GetWidget()->window() : nullptr;
    m_recoveryWindow->CenterWindow(mainWindow);
    m_recoveryWindow->ShowWindow(true);
}

bool CSheartailAppView::RecoveryHost::LoadFile(const QString &path)
{
    m_view.LoadFile(path, false, false);
    return true;
}

QString CSheartailAppView::RecoveryHost::GetOutputFolder() const
{
    return m_view.GetOutputFolder(m_view.mediaSourcePath());
}

void CSheartailAppView::WriteProjectBackup()
{
    if (m_AutoBackupProjects1 == 0 || m_activeEditingTabId == m_playerTabId || m_activeEditingTabId < 0)
        return;
    const auto name = m_tabProjectNames.find(m_activeEditingTabId);
    const QString projectName = name == m_tabProjectNames.end() ? QString() : GetFileNamePart(name->second, false);
    m_projectState.backups.WriteProject(m_activeEditingTabId, projectName, [this] {
        CXmlTextBuffer buffer;
        bool saved = false;
        (void)SaveProjectFile(QString(), false, saved, &buffer);
        return saved ? buffer : CXmlTextBuffer();
    });
}

void CSheartailAppView::SaveTaskListBackup()
{
    if (!m_batchManager || m_AutoBackupProjects1 == 0)
        return;
    platform::ui::Menu *file = frameSubMenu(0);
    if (!file || (file->GetMenuState(33209, MF_BYCOMMAND) & MF_GRAYED) != 0)
        return;
    QString name = GetFileNamePart(m_batchManager->GetTaskListFileName(), false);
    if (name.isEmpty())
        name = localized("spl_pfr_last_project", "Last_Project") + QStringLiteral(".xtl");
    m_projectState.backups.WriteTaskList(name, [this] {
        CXmlTextBuffer buffer;
        bool saved = false;
        (void)SaveTaskListFile(QString(), false, saved, &buffer);
        return saved ? buffer : CXmlTextBuffer();
    });
}

void CSheartailAppView::SaveBackups()
{
    WriteProjectBackup();
    SaveTaskListBackup();
    if (m_projectState.joinManager)
        m_projectState.joinManager->BackupJoinList();
}

void CSheartailAppView::DeleteProjectBackups()
{
    m_projectState.backups.DeleteProjects();
}

void CSheartailAppView::DeleteTaskListBackup()
{
    m_projectState.backups.DeleteTaskList();
}

void CSheartailAppView::StartAutoBackupTimer()
{
    SetTimer(kAutoBackupTimer, kAutoBackupPeriodMs);
}

void CSheartailAppView::OnTimerAutoBackup()
{
    SaveBackups();
}

bool CSheartailAppView::ResolveMissingSources(KVN_TimeLine *timeline, QWidget *owner)
{
    if (!timeline || !owner)
        return false;
    // The questions belong to the main window; the file dialog to the view.
    QWidget *mainWindow = m_pMainFrame ? static_cast<QWidget *>(m_pMainFrame) : owner;
    MissingSourceAsker asker(mainWindow, GetWidget() ? GetWidget() : owner);
    editing::ResolveMissingSources(*timeline, asker);
    return true;
}
