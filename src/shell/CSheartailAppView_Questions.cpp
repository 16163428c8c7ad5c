/*
 * Asks the user what to do about unsaved work and damaged or unsuitable files, and tells the
 * caller whether to go on. The save questions are filled in as a SaveChangesQuestion, whose
 * callbacks save, clear the modified mark or delete backups, and shell::AskSaveChanges runs them.
 * Replacing a project takes two stages, linked by m_discardOnReplace: the question notes the
 * choice and DiscardReplacedProject() carries it out later. The file check probes a file and
 * accepts it only when it has a video stream.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "shell/SaveChangesQuestion.h"

#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CBrowseRepairDlg.h"
#include "dialogs/CDlgSmallWnd.h"
#include "media/CMediaTypeChecker.h"
#include "media/ProbeIds.h"

#include "platform/ui/MessageBox.h"

#include <QWidget>

// The questions and warnings the view shows for the loading, closing and saving roads.

int CSheartailAppView::AskRepairCorruptedFile(const QString &sourcePath, QString &repairedPath)
{
    // Cleared up front, so the path is empty whenever the answer is IDNO, be it from the offer or
    // from the file dialog. It is filled only together with IDYES.
    repairedPath.clear();
    CDlgYesNo offer(GetWidget());
    offer.m_strMessage = QStringLiteral("\nLoaded File is corrupted!\n Would you like to repair it?");
    offer.m_bCenterText = true;
    if (offer.DoModal() != IDYES)
        return IDNO;
    CBrowseRepairDlg target(GetWidget(),
                            ::GetLocalizedString("spl_select_output_file", "Please, select repaired file name."),
                            sourcePath);
    if (target.DoModal() != IDOK)
        return IDNO;
    repairedPath = target.GetOutputPath();
    return IDYES;
}

// Builds the part that both project questions share; the callers add how changes are cleared and
// what happens to the backups. The modified state is read now, so the question should be built
// right before it is asked. The save callback captures the view, which must live as long as the
// question.
shell::SaveChangesQuestion CSheartailAppView::projectQuestion()
{
    shell::SaveChangesQuestion question;
    question.key = QStringLiteral("spl_save_changes_to_project_question");
    question.defaultText = QStringLiteral("Do you want to save changes you made to current project?");
    question.defaultAnswer = IDYES;
    question.owner = GetWidget();
    question.changed = IsProjectModified();
    question.save = [this] { return SaveProjectForQuestion(); };
    return question;
}

bool CSheartailAppView::AskSaveProjectChanges()
{
    shell::SaveChangesQuestion question = projectQuestion();
    question.clearChanged = [this] { setProjectModified(false); };
    question.deleteBackups = [this] { DeleteProjectBackups(); };
    question.autoBackup = m_options.m_AutoBackupProjects1 != 0;
    return shell::AskSaveChanges(question);
}

bool CSheartailAppView::AskSaveBeforeReplacing()
{
    shell::SaveChangesQuestion question = projectQuestion();
    // The modified mark is left alone for now. Should the new project fail to open, the old one
    // still counts as changed and keeps its backups.
    question.clearChanged = [this] { m_discardOnReplace = true; };
    question.autoBackup = false; // the backups go with the changes, in DiscardReplacedProject
    return shell::AskSaveChanges(question);
}

void CSheartailAppView::DiscardReplacedProject()
{
    if (!m_discardOnReplace)
        return;
    // The mark is taken down before it is acted on, so one answer discards one project and a
    // second call does nothing.
    m_discardOnReplace = false;
    setProjectModified(false);
    if (m_options.m_AutoBackupProjects1 != 0)
        DeleteProjectBackups();
}

bool CSheartailAppView::AskSaveBatchListChanges()
{
    // Without a batch manager there is no list to lose, and the caller may go on.
    if (!m_batchManager)
        return true;
    // A changed list gets its manager window made and shown, so the user can see what the question
    // is about. For an unchanged list no window is made, and the view owns the question if none
    // exists.
    QWidget *manager = IsTaskListModified() ? m_toolWindows->makeBatchManagerWindow() : GetBatchManagerWindow();
    if (IsTaskListModified() && manager)
        manager->show();
    shell::SaveChangesQuestion question;
    question.key = QStringLiteral("spl_save_changes_to_batch_question");
    question.defaultText = QStringLiteral("Do you want to save changes you made to current XTL Batch List?");
    // The project question has yes as its default answer, this one has no.
    question.defaultAnswer = IDNO;
    question.owner = manager ? manager : GetWidget();
    question.changed = IsTaskListModified();
    question.save = [this] { return SaveTaskListForQuestion(); };
    question.clearChanged = [this] { SetTaskListModified(false); };
    question.deleteBackups = [this] { DeleteTaskListBackup(); };
    question.autoBackup = m_options.m_AutoBackupProjects1 != 0;
    return shell::AskSaveChanges(question);
}

bool CSheartailAppView::SaveProjectForQuestion()
{
    // Only a result of 1 counts as saved; any other result of the command is reported as not
    // saved.
    return OnSaveProject() == 1;
}

bool CSheartailAppView::SaveTaskListForQuestion()
{
    if (!m_batchManager)
        return false;
    // A list without a name asks for one.
    const QString name = m_batchManager->GetTaskListFileName();
    bool saved = false;
    // With a name the list is written without asking. An empty name turns asking on, and the path
    // chosen comes back in written.
    const QString written = SaveTaskListFile(name, name.isEmpty(), saved, nullptr);
    if (!saved)
        return false;
    // Only an unnamed list takes over the returned name. A save that did not go through has left
    // above, so it changes neither the name nor the recent files.
    if (name.isEmpty())
        m_batchManager->SetTaskListFileName(written);
    m_app.AddToRecentFileList(written);
    return true;
}

bool CSheartailAppView::CheckFileIsSupported(const QString &path)
{
    // Starting from a failure code means the file counts as unsupported unless the probe reports
    // success.
    HRESULT hr = E_FAIL;
    const CMediaTypeChecker probe(path, media::FileType::Unknown, &hr, g_ComponentProfile, GetComponentsRegistryPath(),
                                  0, kProbeStreams);
    const std::int32_t type = FAILED(hr) ? media::FileType::Unknown : probe.GetFileType();
    if (type == media::FileType::Unknown) {
        platform::ui::MessageBox(GetWidget(),
                                 ::GetLocalizedString("spl_source_file", "Source File") + u' ' +
                                     ::GetLocalizedString("spl_err_is_not_supported", "is not supported or damaged"),
                                 ProductCaption(), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const GUID &video = probe.GetVideoSubtype();
    // Two kinds of file end here: pure audio types, and containers whose video subtype is
    // GUID_NULL because they hold no video stream. An MP3 is refused by its type, a container with
    // sound only by the null subtype.
    if (type == media::FileType::MpegAudio || type == media::FileType::Wav || video == GUID_NULL) {
        CDlgOK box(GetWidget());
        box.m_strMessage = ::GetLocalizedString("spl_compare_mode_media_file_has_no_video",
                                                "Media file has no video track and could be loaded in this mode!");
        box.DoModal();
        return false;
    }
    return true;
}
