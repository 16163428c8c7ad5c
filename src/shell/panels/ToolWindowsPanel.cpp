/*
 * Creates, shows and tears down the application's secondary windows: the batch manager, the join
 * manager with its floating bar, the split dialog, the preferences window, and also the automatic
 * update check. The batch and join managers are known to the host by plain pointers, so they are
 * withdrawn from it before they are destroyed. Windows that may not exist yet are tested for null,
 * which lets most calls come at any time. Hiding for the tray remembers which managers were
 * visible, and the two restore methods use up that memory.
 */
#include "shell/panels/ToolWindowsPanel.h"

#include "shell/CommandIds.h"
#include "shell/panels/IToolWindowsPanelHost.h"

#include "about/UpdateCheckRun.h"
#include "core/CLogger.h"
#include "core/CSettingsStore.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogProgress.h"
#include "editing/EditingRun.h"
#include "editing/IJoinManager.h"
#include "prefs/CPreferencesDialog.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/CJoinerBarDlg.h"
#include "tasks/CJointDialog.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/JoinRun.h"
#include "tasks/TaskListIds.h"

#include "platform/base/PostCall.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Screen.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <algorithm>
#include <array>

namespace shell {

namespace {

// Built on the first call and returned by reference; the value stored under this path is the bar's
// saved position.
const QString &joinBarPositionPath()
{
    static const QString path = QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\View\\JoinerBarWndPos");
    return path;
}

} // namespace

ToolWindowsPanel::ToolWindowsPanel(IToolWindowsPanelHost &host) : m_host(host) {}

// Defaulted here, where the dialogs' headers are included, so that their owners destroy complete
// types.
ToolWindowsPanel::~ToolWindowsPanel() = default;

// ---- the batch manager ----

tasks::CTaskListDialog &ToolWindowsPanel::createBatchManager(tasks::ITaskListHost &host)
{
    // A dialog from an earlier call is replaced. The host is not told about the new one here, and
    // the window lookups below return null until the host's batch manager is this dialog's queue.
    m_taskList = std::make_unique<tasks::CTaskListDialog>(&host, m_host.widget());
    return *m_taskList;
}

QWidget *ToolWindowsPanel::makeBatchManagerWindow()
{
    // The window is created on demand, and only if this dialog's queue is the one the host uses.
    // The result is ignored because the lookup that follows returns whatever window exists.
    if (m_taskList && m_host.batchManager() == &m_taskList->Queue())
        (void)m_taskList->EnsureWindow();
    return batchManagerWindow();
}

// Pure lookup: it never creates the window, so it may return null even when the dialog exists.
QWidget *ToolWindowsPanel::batchManagerWindow()
{
    if (!m_taskList || m_host.batchManager() != &m_taskList->Queue())
        return nullptr;
    return m_taskList->GetWidget();
}

void ToolWindowsPanel::connectBatchManager()
{
    if (!m_taskList)
        return;
    m_taskList->SetOwnerWindow(m_host.windowHandle());
    m_taskList->UpdateMenuState();
}

// The host lets go of the queue before the window and the dialog go away, and only if it still
// points at this one; another manager set in the meantime is left alone.
void ToolWindowsPanel::destroyBatchManager()
{
    if (!m_taskList)
        return;
    if (m_host.batchManager() == &m_taskList->Queue())
        m_host.setBatchManager(nullptr);
    m_taskList->DestroyWindow();
    m_taskList.reset();
}

// Brings the window to the front with focus, for when the user asks for it; revealBatchManager is
// the variant that leaves the focus where it is.
void ToolWindowsPanel::showBatchManager()
{
    QWidget *window = makeBatchManagerWindow();
    if (!window)
        return;
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void ToolWindowsPanel::revealBatchManager()
{
    QWidget *window = makeBatchManagerWindow();
    if (!window)
        return;
    // A window that is already visible and not minimized skips this and is only raised.
    if (window->isMinimized() || !window->isVisible()) {
        // The attribute is set just around the show and then cleared, because leaving it on would
        // also stop showBatchManager from activating the window later.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->showNormal();
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    window->raise();
}

// ---- the join manager ----

void ToolWindowsPanel::createJoinManager(tasks::IJoinManagerHost &host, tasks::EditEngineFactory factory)
{
    // A second call keeps the existing dialog and ignores both arguments, so a running join is not
    // disturbed.
    if (m_joinDialog)
        return;
    m_joinDialog = std::make_unique<tasks::CJointDialog>(host, nullptr, std::move(factory));
    // The host receives a plain pointer; destroyJoinManager has to clear it before the dialog is
    // released.
    m_host.setJoinManager(m_joinDialog.get());
    m_joinDialog->UpdateMenuState();
}

tasks::CJoinerBarDlg *ToolWindowsPanel::joinBar()
{
    return m_joinBar.data();
}

bool ToolWindowsPanel::isJoinRunning() const
{
    return m_joinDialog && m_joinDialog->IsJoinRunning();
}

bool ToolWindowsPanel::isJoinManagerVisible() const
{
    return m_joinDialog && m_joinDialog->isVisible();
}

// Broader than asking for a running join: a dialog that is not stopped may also be adding files,
// as showJoinManager's choice of progress window shows.
bool ToolWindowsPanel::isJoinManagerBusy() const
{
    return m_joinDialog && !m_joinDialog->IsStopped();
}

void ToolWindowsPanel::clearJoinResultPath()
{
    if (m_joinDialog)
        m_joinDialog->ClearJoinResultPath();
}

void ToolWindowsPanel::destroyJoinManager()
{
    // The bar goes first because it was built on a reference to the dialog. Deleting a null
    // pointer does nothing, so a bar that was never opened needs no test.
    delete m_joinBar.data();
    if (m_joinDialog) {
        m_host.setJoinManager(nullptr);
        // No partial output stays behind.
        if (m_joinDialog->IsJoinRunning())
            m_joinDialog->StopRun();
        m_joinDialog.reset();
    }
}

// Puts the bar's outer frame in the view's bottom-right corner. With that corner at (1600, 900) on
// screen and a frame of 300 by 80, the bar moves to (1300, 820).
void ToolWindowsPanel::placeJoinBar()
{
    QWidget *view = m_host.widget();
    if (!view || !m_joinBar)
        return;
    const QPoint corner = view->mapToGlobal(QPoint(view->width(), view->height()));
    const QSize size = m_joinBar->frameGeometry().size();
    m_joinBar->move(corner.x() - size.width(), corner.y() - size.height());
}

void ToolWindowsPanel::keepOnScreen(QWidget &window)
{
    // Moved, never resized: the frame's right and bottom edges come back onto the work area, and
    // its top-left corner stays on it where the window is larger than the area.
    const QRect frame = window.frameGeometry();
    // The frame's centre chooses the screen whose work area counts; if no area is found the window
    // stays where it is.
    const QRect area = platform::ui::WorkArea(frame.center());
    if (area.isEmpty())
        return;
    QPoint to = frame.topLeft();
    // QRect::right() is the last pixel inside, hence the + 1. On an area from 0 to 1919, a frame
    // 400 wide at 1800 moves to 1520. One 2000 wide would give -80, which the outer max turns into
    // 0, so the left edge wins.
    to.setX(std::max(std::min(to.x(), area.right() + 1 - frame.width()), area.left()));
    to.setY(std::max(std::min(to.y(), area.bottom() + 1 - frame.height()), area.top()));
    // The window is shifted by the difference between the two frame corners, so the result does
    // not depend on how pos() relates to the frame.
    if (to != frame.topLeft())
        window.move(window.pos() + (to - frame.topLeft()));
}

void ToolWindowsPanel::showJoinManager()
{
    tasks::CJointDialog *join = m_joinDialog.get();
    if (!join)
        return;
    join->showNormal();
    // Done after showing, when the frame has the size it will have on screen.
    keepOnScreen(*join);
    join->raise();
    join->activateWindow();
    // Work in progress has its own window, which must come up with the manager: the run's progress
    // is preferred, and the one for adding files is used when the run has none.
    if (!join->IsStopped()) {
        CDialogProgress *progress = join->Run()->GetProgress();
        if (!progress)
            progress = join->AddingProgress();
        if (progress && progress->GetWidget())
            progress->ShowWindow(true);
    }
    // The flags are zero because the bar update does not read them.
    if (m_joinBar)
        joinerCommand(0, tasks::joiner::UpdateBar);
}

// Creates the bar on first use, places it, then flips its visibility and the menu's check
// together.
void ToolWindowsPanel::toggleJoinBar()
{
    if (!m_joinDialog)
        return;
    if (!m_joinBar) {
        // The dialog is the bar's parent. The close request is handled through the queue, so the
        // toggle runs after the bar has finished its own event, and the connection ends with the
        // bar.
        m_joinBar = new tasks::CJoinerBarDlg(*m_joinDialog, m_joinDialog.get());
        // Closed from its system menu: hidden through this command, as the menu's check says.
        QObject::connect(
            m_joinBar.data(), &tasks::CJoinerBarDlg::closeRequested, m_joinBar.data(), [this] { toggleJoinBar(); },
            Qt::QueuedConnection);
    }
    // The saved position is two 32-bit integers, 8 bytes in all. A stored value of any other size
    // is rejected and the bar goes to the view's corner instead.
    std::array<std::int32_t, 2> position{};
    std::uint32_t count = sizeof(position);
    if (globalSettingsStore().GetBinary(joinBarPositionPath(), position.data(), &count) && count == sizeof(position))
        m_joinBar->move(position[0], position[1]);
    else
        placeJoinBar();
    // The command state decides, not the widget's visibility, so the check mark and the bar change
    // in step.
    const bool shown = m_host.commandContext().joinBarShown;
    if (shown)
        m_joinBar->hide();
    else
        m_joinBar->showNormal();
    m_host.changeCommandState([shown](CommandContext &c) { c.joinBarShown = !shown; });
    m_joinBar->UpdateButtons();
}

// The meaning of flags depends on the operation: for MenuState they are bits for the load and save
// items, and for UpdateBar they are ignored. Any other operation does nothing.
void ToolWindowsPanel::joinerCommand(std::uintptr_t flags, std::intptr_t operation)
{
    if (operation == tasks::joiner::MenuState) {
        // Both the Tools menu's join popup and the File menu carry the join-list items.
        m_host.changeCommandState([flags](CommandContext &c) {
            c.joinLoad = (flags & tasks::joiner::EnableLoad) != 0;
            c.joinSave = (flags & tasks::joiner::EnableSave) != 0;
        });
    } else if (operation == tasks::joiner::UpdateBar && m_joinBar) {
        // The update is posted and may run after the bar is deleted; the guarded pointer turns
        // null in that case and the lambda then does nothing.
        const QPointer<tasks::CJoinerBarDlg> bar = m_joinBar;
        platform::PostToGuiThread(bar.data(), [bar] {
            if (bar)
                bar->UpdateButtons();
        });
    }
}

// ---- the split dialog ----

tasks::CDialogSplitByTimeSizeParts &ToolWindowsPanel::makeSplitDialog(tasks::SplitDialogServices services)
{
    // The services matter only when the dialog is created. Later calls return the existing dialog
    // and drop what they were given, until releaseSplitDialog is called.
    if (!m_splitDialog) {
        // The panel's own factory overrides whatever the caller put there, and must be set before
        // services is moved from.
        services.engineFactory = m_splitEngineFactory;
        m_splitDialog = std::make_unique<tasks::CDialogSplitByTimeSizeParts>(std::move(services), m_host.widget());
    }
    return *m_splitDialog;
}

void ToolWindowsPanel::releaseSplitDialog()
{
    m_splitDialog.reset();
}

// ---- the preferences window ----

bool ToolWindowsPanel::createPreferencesWindow(IPreferencesHost &host,
                                               const std::vector<std::shared_ptr<platform::ui::Menu>> &menus,
                                               const QString &settingsFile)
{
    // Held locally until Create succeeds, so a failure leaves m_preferences as it was.
    auto window = std::make_unique<CPreferencesDialog>(&host, m_host.widget());
    if (!window->Create(CCommonPreferencesDialog::kTemplateId, m_host.widget()))
        return false;
    m_preferences = std::move(window);
    for (const std::shared_ptr<platform::ui::Menu> &menu : menus)
        m_preferences->RegisterMenu(menu);
    m_preferences->ShowWindow(false);
    m_preferences->LoadSettings(settingsFile);
    m_preferences->SetSettingsFileName(settingsFile);
    return true;
}

// ---- the automatic update check ----

void ToolWindowsPanel::startUpdateCheck()
{
    // The object is kept after starting, so further calls do nothing until stopUpdateCheck
    // releases it.
    if (!m_updateCheck) {
        m_updateCheck = std::make_unique<AutomaticUpdateCheck>();
        m_updateCheck->Start();
    }
}

void ToolWindowsPanel::stopUpdateCheck()
{
    // A download still waiting notices the stop within its polling step, so the join is short;
    // the updates window, when shown, closes with the main window.
    m_updateCheck.reset();
}

// ---- texts and the notification area ----

void ToolWindowsPanel::retranslateTexts()
{
    // After the tooltips: the pages' titles and the key names pushed again.
    if (m_preferences)
        m_preferences->UpdatePageTitles();

    if (m_joinDialog)
        m_joinDialog->RetranslateTexts();
    if (m_joinBar)
        m_joinBar->RetranslateTexts();

    if (m_taskList) {
        // Without an application language the dialog is given an empty name.
        const InterfaceLanguage *language = GetApplicationLanguage();
        m_taskList->RetranslateTexts(language ? language->GetInterfaceLanguageName() : QString());
    }
}

// Records what was visible before hiding it. Call it once per trip to the tray: a second call
// would find the windows hidden and record false.
void ToolWindowsPanel::hideForTray()
{
    m_joinManagerShownBeforeTray = m_joinDialog && m_joinDialog->isVisible();
    if (m_joinManagerShownBeforeTray)
        m_joinDialog->hide();

    // Uses the lookup that does not create a window, as there is no point in making one just to
    // hide it.
    QWidget *window = batchManagerWindow();
    m_batchManagerShownBeforeTray = window && window->isVisible();
    if (m_batchManagerShownBeforeTray)
        window->hide();
}

void ToolWindowsPanel::restoreJoinManagerFromTray()
{
    if (m_joinManagerShownBeforeTray && m_joinDialog)
        m_joinDialog->show();
    // Cleared even if nothing was shown, so that a later restore cannot reopen a manager the user
    // has closed since.
    m_joinManagerShownBeforeTray = false;
}

// Shows the window only if it still exists and was visible before the tray; like the join
// manager's flag, this one serves a single restore.
void ToolWindowsPanel::restoreBatchManagerFromTray()
{
    QWidget *window = batchManagerWindow();
    if (window && m_batchManagerShownBeforeTray)
        window->show();
    m_batchManagerShownBeforeTray = false;
}

} // namespace shell
