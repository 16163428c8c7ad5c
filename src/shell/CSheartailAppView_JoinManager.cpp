#include "shell/CSheartailAppView.h"
#include "shell/CSheartailAppView_JoinManagerHost.h"
#include "shell/CommandIds.h"
#include "shell/SaveChangesQuestion.h"
#include "shell/panels/ProjectsPanel.h"

#include "core/CLogger.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "dialogs/CDialogProgress.h"
#include "editing/IJoinManager.h"
#include "tasks/CJoinerBarDlg.h"
#include "tasks/CJointDialog.h"
#include "tasks/JoinRun.h"

#include "platform/base/PostCall.h"
#include "platform/ui/Menu.h"

#include <QObject>
#include <QPointer>
#include <QPoint>
#include <QWidget>

#include <array>
#include <cstdint>

// The join manager as the view holds it: its window made once, its bar made on first showing,
// the menus and the bar following its state, and its end when the program closes.

namespace {

const QString &joinBarPositionPath()
{
    static const QString path = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\JoinerBarWndPos");
    return path;
}

} // namespace

void CSheartailAppView::CreateJoinManager()
{
    if (m_joinDialog)
        return;
    m_joinHost = std::make_unique<JoinManagerHost>(*this);
    m_joinDialog = std::make_unique<tasks::CJointDialog>(*m_joinHost, nullptr, JoinEngineFactory());
    SetJoinManager(m_joinDialog.get());
    m_joinDialog->UpdateMenuState();
}

bool CSheartailAppView::HasJoinBar() const
{
    return !m_joinBar.isNull();
}

tasks::CJoinerBarDlg *CSheartailAppView::GetJoinBar() const
{
    return m_joinBar.data();
}

bool CSheartailAppView::IsJoinRunning() const
{
    return m_joinDialog && m_joinDialog->IsJoinRunning();
}

bool CSheartailAppView::IsJoinManagerVisible() const
{
    return m_joinDialog && m_joinDialog->isVisible();
}

bool CSheartailAppView::isJoinManagerBusy() const
{
    return m_joinDialog && !m_joinDialog->IsStopped();
}

void CSheartailAppView::ClearJoinResultPath()
{
    if (m_joinDialog)
        m_joinDialog->ClearJoinResultPath();
}

void CSheartailAppView::destroyJoinManager()
{
    delete m_joinBar.data();
    if (m_joinDialog) {
        SetJoinManager(nullptr);
        // No partial output stays behind.
        if (m_joinDialog->IsJoinRunning())
            m_joinDialog->StopRun();
        m_joinDialog.reset();
    }
    m_joinHost.reset();
}

void CSheartailAppView::retranslateJoinManager()
{
    if (m_joinDialog)
        m_joinDialog->RetranslateTexts();
    if (m_joinBar)
        m_joinBar->RetranslateTexts();
}

void CSheartailAppView::hideJoinManagerForTray()
{
    m_joinManagerShownBeforeTray = m_joinDialog && m_joinDialog->isVisible();
    if (m_joinManagerShownBeforeTray)
        m_joinDialog->hide();
}

void CSheartailAppView::showJoinManagerFromTray()
{
    if (m_joinManagerShownBeforeTray && m_joinDialog)
        m_joinDialog->show();
    m_joinManagerShownBeforeTray = false;
}

void CSheartailAppView::placeJoinBar()
{
    QWidget *view = GetWidget();
    if (!view || !m_joinBar)
        return;
    const QPoint corner = view->mapToGlobal(QPoint(view->width(), view->height()));
    const QSize size = m_joinBar->frameGeometry().size();
    m_joinBar->move(corner.x() - size.width(), corner.y() - size.height());
}

void CSheartailAppView::OnShowJoinManager()
{
    tasks::CJointDialog *join = m_joinDialog.get();
    if (!join)
        return;
    join->showNormal();
    join->raise();
    join->activateWindow();
    if (!join->IsStopped()) {
        CDialogProgress *progress = join->Run()->GetProgress();
        if (!progress)
            progress = join->AddingProgress();
        if (progress && progress->GetWidget())
            progress->ShowWindow(true);
    }
    if (m_joinBar)
        OnJoinerCmd(0, 2);
}

void CSheartailAppView::OnJoinerBarCmd()
{
    if (!m_joinDialog)
        return;
    if (!m_joinBar) {
        m_joinBar = new tasks::CJoinerBarDlg(*m_joinDialog, m_joinDialog.get());
        // Closed from its system menu: hidden through this command, as the menu's check says.
        QObject::connect(
            m_joinBar.data(), &tasks::CJoinerBarDlg::closeRequested, m_joinBar.data(), [this] { OnJoinerBarCmd(); },
            Qt::QueuedConnection);
    }
    std::array<std::int32_t, 2> position{};
    std::uint32_t count = sizeof(position);
    if (globalSettingsStore().GetBinary(joinBarPositionPath(), position.data(), &count) && count == sizeof(position))
        m_joinBar->move(position[0], position[1]);
    else
        placeJoinBar();
    platform::ui::Menu *tools = frameSubMenu(5);
    const UINT state = tools ? tools->GetMenuState(shell::kCmdJoinManagerToolbar, MF_BYCOMMAND) : 0;
    const bool shown = tools && state != kMenuStateMissing ? (state & MF_CHECKED) != 0 : m_joinBar->isVisible();
    if (shown)
        m_joinBar->hide();
    else
        m_joinBar->showNormal();
    if (tools)
        tools->CheckMenuItem(shell::kCmdJoinManagerToolbar, MF_BYCOMMAND | (shown ? MF_UNCHECKED : MF_CHECKED));
    m_joinBar->UpdateButtons();
}

void CSheartailAppView::OnJoinerCmd(WPARAM flags, LPARAM operation)
{
    if (operation == 1) {
        // Both the Tools menu's join popup and the File menu carry the join-list items.
        for (const int position : {5, 0}) {
            platform::ui::Menu *menu = frameSubMenu(position);
            if (!menu)
                continue;
            menu->EnableMenuItem(shell::kCmdLoadJoinList, MF_BYCOMMAND | ((flags & 1) ? MF_ENABLED : MF_GRAYED));
            menu->EnableMenuItem(shell::kCmdSaveJoinListAs, MF_BYCOMMAND | ((flags & 2) ? MF_ENABLED : MF_GRAYED));
            menu->EnableMenuItem(shell::kCmdSaveJoinList, MF_BYCOMMAND | ((flags & 2) ? MF_ENABLED : MF_GRAYED));
        }
    } else if (operation == 2 && m_joinBar) {
        const QPointer<tasks::CJoinerBarDlg> bar = m_joinBar;
        platform::PostToGuiThread(bar.data(), [bar] {
            if (bar)
                bar->UpdateButtons();
        });
    }
}

bool CSheartailAppView::AskSaveJoinListChanges()
{
    editing::IJoinManager *join = m_projects->GetJoinManager();
    if (!join)
        return true;
    QWidget *manager = m_joinDialog.get();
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
    question.clearChanged = [join] { join->SetModified(false); };
    question.deleteBackups = [join] { join->DeleteBackupFile(); };
    question.autoBackup = m_options.m_AutoBackupProjects1 != 0;
    return shell::AskSaveChanges(question);
}
