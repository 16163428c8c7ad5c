/*
 * Connects the view to the join manager: creation builds a host object first and then the window
 * that uses it, and destruction goes the other way round. Between the two, show, toggle and state
 * calls pass straight to the tool windows panel. The save question takes the list from the
 * projects panel but the window from the tool windows panel.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CSheartailAppView_JoinManagerHost.h"
#include "shell/SaveChangesQuestion.h"
#include "shell/panels/ProjectsPanel.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "editing/IJoinManager.h"
#include "tasks/CJointDialog.h"

#include <QWidget>

// The join manager as the view reaches it: the tool windows panel holds its window and bar; the
// view makes its road and asks about its list's changes.

void CSheartailAppView::CreateJoinManager()
{
    // A second call must stop here, since replacing m_joinHost would destroy the host that the
    // existing manager was given by reference.
    if (m_toolWindows->joinManager())
        return;
    m_joinHost = std::make_unique<JoinManagerHost>(*this);
    m_toolWindows->createJoinManager(*m_joinHost, JoinEngineFactory());
}

bool CSheartailAppView::HasJoinBar() const
{
    return m_toolWindows->joinBar() != nullptr;
}

tasks::CJoinerBarDlg *CSheartailAppView::GetJoinBar() const
{
    return m_toolWindows->joinBar();
}

bool CSheartailAppView::IsJoinRunning() const
{
    return m_toolWindows->isJoinRunning();
}

bool CSheartailAppView::IsJoinManagerVisible() const
{
    return m_toolWindows->isJoinManagerVisible();
}

void CSheartailAppView::ClearJoinResultPath()
{
    m_toolWindows->clearJoinResultPath();
}

void CSheartailAppView::destroyJoinManager()
{
    m_toolWindows->destroyJoinManager();
    // The host goes last because the manager was made with a reference to it.
    m_joinHost.reset();
}

void CSheartailAppView::OnShowJoinManager()
{
    m_toolWindows->showJoinManager();
}

void CSheartailAppView::OnJoinerBarCmd()
{
    m_toolWindows->toggleJoinBar();
}

void CSheartailAppView::OnJoinerCmd(WPARAM flags, LPARAM operation)
{
    m_toolWindows->joinerCommand(flags, operation);
}

bool CSheartailAppView::AskSaveJoinListChanges()
{
    editing::IJoinManager *join = m_projects->GetJoinManager();
    if (!join)
        return true;
    // The window may be missing while a list exists; then nothing is shown and the view's own
    // widget owns the question.
    QWidget *manager = m_toolWindows->joinManager();
    if (join->IsModified() && manager)
        manager->show();
    shell::SaveChangesQuestion question;
    question.key = QStringLiteral("spl_save_changes_to_joinlist_question");
    question.defaultText = QStringLiteral("Do you want to save changes you made to current Join List?");
    question.defaultAnswer = IDNO;
    question.owner = manager ? manager : GetWidget();
    question.changed = join->IsModified();
    // Only a written list clears the flag.
    question.save = [join] {
        join->OnSaveJoinList();
        return !join->IsModified();
    };
    // The lambdas hold the bare join pointer, so the list has to live until AskSaveChanges
    // returns.
    question.clearChanged = [join] { join->SetModified(false); };
    question.deleteBackups = [join] { join->DeleteBackupFile(); };
    question.autoBackup = m_options.m_AutoBackupProjects1 != 0;
    return shell::AskSaveChanges(question);
}
