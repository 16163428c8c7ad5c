/*
 * A small floating toolbar that drives the join manager window without holding any job state
 * itself. Clicks go through RunCommand(), which forwards them to the manager and then calls
 * UpdateButtons() to read its state back into the icons, tips and enabled flags. The manager's
 * stateChanged signal leads to the same refresh, so the bar also follows changes made elsewhere.
 */
#include "tasks/CJoinerBarDlg.h"

#include "tasks/CJointDialog.h"

#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogProgress.h"

#include <QCloseEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace tasks {

namespace {

struct JoinerTip
{
    const char *key;
    const char *text;
};

// Picked by fixed position in UpdateButtons(), so the order matters: 0 and 3 belong to the show
// button, 1 and 2 to the first button, 4 and 5 to adding and loading.
constexpr JoinerTip kJoinerTips[] = {
    {"spl_hide_join_manager", "Hide Join Manager"}, {"spl_cancel", "Cancel"},
    {"spl_start_joining", "Start Joining"},         {"spl_show_join_manager", "Show Join Manager"},
    {"spl_add_media_files", "Add Media File(s)"},   {"spl_load_join_list", "Load Join List"},
};

} // namespace

// The buttons must all exist before RetranslateTexts() runs at the end, because that call
// refreshes each of them and sets the first button's command.
CJoinerBarDlg::CJoinerBarDlg(CJointDialog &joinManager, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), m_joinManager(&joinManager)
{
    m_toolBar = new QToolBar(this);
    m_toolBar->setIconSize(QSize(21, 20));
    // The art is drawn for the dark body colour.
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(49, 49, 49));
    dark.setColor(QPalette::Button, QColor(49, 49, 49));
    setPalette(dark);
    setAutoFillBackground(true);
    const unsigned commands[] = {joiner_bar_ids::kCmdStartJoining, joiner_bar_ids::kCmdShowJoinManager,
                                 joiner_bar_ids::kCmdAddMediaFiles, joiner_bar_ids::kCmdLoadList};
    for (int i = 0; i < 4; ++i) {
        auto *button = new QToolButton(m_toolBar);
        button->setFixedSize(28, 27);
        button->setProperty("command", commands[i]);
        m_toolBar->addWidget(button);
        m_buttons[i] = button;
    }
    m_buttons[1]->setCheckable(true);
    m_buttons[1]->setIcon(JoinToolbarIcon(7));
    m_buttons[2]->setIcon(JoinToolbarIcon(3));
    m_buttons[3]->setIcon(JoinToolbarIcon(2));
    // The command is read at the moment of the click, so one button starts a join when the manager
    // is idle and cancels when it is busy.
    connect(m_buttons[0], &QToolButton::clicked, this, [this] { RunCommand(m_firstCommand); });
    connect(m_buttons[1], &QToolButton::clicked, this, [this] { RunCommand(joiner_bar_ids::kCmdShowJoinManager); });
    connect(m_buttons[2], &QToolButton::clicked, this, [this] { RunCommand(joiner_bar_ids::kCmdAddMediaFiles); });
    connect(m_buttons[3], &QToolButton::clicked, this, [this] { RunCommand(joiner_bar_ids::kCmdLoadList); });
    auto *drop = new QMenu(m_buttons[2]);
    drop->addAction(GetLocalizedString("spl_add_media_files", "Add Media File(s)"), this,
                    [this] { RunCommand(joiner_bar_ids::kCmdAddMediaFiles); });
    drop->addAction(GetLocalizedString("spl_add_folder", "Add Folder"), this,
                    [this] { RunCommand(joiner_bar_ids::kCmdAddFolder); });
    m_buttons[2]->setMenu(drop);
    // The button's body still adds files directly; only the arrow beside it opens the menu.
    m_buttons[2]->setPopupMode(QToolButton::MenuButtonPopup);
    m_toolBar->adjustSize();
    setFixedSize(m_toolBar->sizeHint().width() + 4, m_toolBar->sizeHint().height());
    connect(&joinManager, &CJointDialog::stateChanged, this, &CJoinerBarDlg::UpdateButtons);
    RetranslateTexts();
}

QToolButton *CJoinerBarDlg::Button(int index) const
{
    return index >= 0 && index < 4 ? m_buttons[index] : nullptr;
}

// Does no range check; the index must be a valid position in the table above.
QString CJoinerBarDlg::tipText(int index) const
{
    return GetLocalizedString(kJoinerTips[index].key, kJoinerTips[index].text);
}

void CJoinerBarDlg::RetranslateTexts()
{
    setWindowTitle(GetLocalizedString("spl_join_manager_toolbar", "Join Manager Toolbar"));
    UpdateButtons();
}

void CJoinerBarDlg::UpdateButtons()
{
    if (!m_joinManager)
        return;
    const bool idle = m_joinManager->IsStopped();
    const bool visible = m_joinManager->isVisible();
    m_firstCommand = idle ? joiner_bar_ids::kCmdStartJoining : joiner_bar_ids::kCmdCancel;
    m_buttons[0]->setProperty("command", m_firstCommand);
    m_buttons[0]->setToolTip(tipText(idle ? 2 : 1));
    m_buttons[0]->setIcon(JoinToolbarIcon(idle ? 0 : 8));
    // Starting needs at least one row, but cancelling must stay possible whatever the row count.
    // Idle with 0 rows is therefore disabled, and busy with 0 rows enabled.
    m_buttons[0]->setEnabled(!idle || m_joinManager->RowCount() > 0);
    // A click has already toggled this checkable button by itself, so the mark is set back to what
    // the manager's window really shows.
    m_buttons[1]->setChecked(visible);
    m_buttons[1]->setToolTip(tipText(visible ? 0 : 3));
    m_buttons[2]->setEnabled(idle);
    m_buttons[2]->setToolTip(tipText(4));
    m_buttons[3]->setEnabled(idle);
    m_buttons[3]->setToolTip(tipText(5));
}

// The buttons are refreshed after every command, even an unknown one, since a command may have
// changed the manager's state or visibility.
void CJoinerBarDlg::RunCommand(unsigned id)
{
    if (!m_joinManager)
        return;
    switch (id) {
    case joiner_bar_ids::kCmdStartJoining:
        m_joinManager->OnStartJoining();
        break;
    case joiner_bar_ids::kCmdCancel:
        m_joinManager->CancelBusy();
        break;
    case joiner_bar_ids::kCmdShowJoinManager:
        OnShowJoinManager();
        break;
    case joiner_bar_ids::kCmdAddMediaFiles:
        m_joinManager->OnAddMediaFiles(this);
        break;
    case joiner_bar_ids::kCmdAddFolder:
        m_joinManager->OnAddFolder(this);
        break;
    case joiner_bar_ids::kCmdLoadList:
        m_joinManager->OnLoadJoinList(this);
        break;
    default:
        break;
    }
    UpdateButtons();
}

// Toggles the manager's window and takes its progress window along, so that no progress window is
// left on screen without the manager.
void CJoinerBarDlg::OnShowJoinManager()
{
    CJointDialog *manager = m_joinManager;
    if (!manager)
        return;
    CDialogProgress *progress = manager->Run()->GetProgress();
    // A running join's progress comes first; the one for adding files is used only when there is
    // none.
    if (!progress)
        progress = manager->AddingProgress();
    if (manager->isVisible()) {
        manager->hide();
        if (progress && progress->GetWidget())
            progress->ShowWindow(false);
    } else {
        // Unlike a plain show(), this also restores a minimised window.
        manager->showNormal();
        // Progress returns only while work is still going on; if the job ended while the manager
        // was hidden, its window stays hidden.
        if (!manager->IsStopped() && progress && progress->GetWidget())
            progress->ShowWindow(true);
    }
    UpdateButtons();
}

void CJoinerBarDlg::closeEvent(QCloseEvent *event)
{
    emit closeRequested();
    hide();
    // Refusing the event keeps Qt from closing the bar, so it is merely hidden and can be shown
    // again with its buttons and connections intact.
    event->ignore();
}

} // namespace tasks
