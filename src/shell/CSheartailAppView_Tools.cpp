/*
 * Routes the tool and help commands from the view to the tools panel and answers what the panel
 * needs back. The command handlers are thin forwarders, and the state they leave, such as the last
 * screenshot path, lives in the panel and is read through GetToolsState(). The history list and
 * the calculator dialog stay with the view, so refreshing the one after undo or redo and creating
 * the other are done here. The host methods also stop a running job and take down the tray icon.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppView_ToolsHost.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/ToolsPanel.h"
#include "shell/CommandIds.h"
#include "shell/EditingRunSlot.h"

#include "controls/CSkinStatic.h"
#include "dialogs/CDialogCalc.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/Shell.h"

#include <QWidget>

#include <functional>
#include <utility>

// The view's side of the tool and help commands: their routing, the panel's forwarders and host.

void CSheartailAppView::mapToolCommands()
{
    MapCommand(shell::kCtlScreenshot, [this] { OnScreenshot(); });
    MapCommand(shell::kCtlBrowseScreenshot, [this] { ShowLastScreenshot(); });
    MapCommand(shell::kCtlBrowseOutput, [this] { ShowOutputFile(); });
    MapCommand(shell::kCtlStartPreview, [this] { OpenInNewInstance(); });
    // No product page address ships: it opens nothing.
    MapCommand(shell::kCtlProductPage, [] {});
    // Two cameras.
    MapCommand(shell::kCtlCameraTabs, [this] { LinkSecondCameraFile(); });
    // Linking a camera file has two buttons, the camera tabs and this one, with the same handler.
    MapCommand(shell::kCtlLinkCamera, [this] { LinkSecondCameraFile(); });
    // The tab index is read when the button is pressed, not when the command is mapped.
    MapCommand(shell::kCtlCameraSwitch, [this] { SwitchCamera(GetCameraTabIndex()); });
}

void CSheartailAppView::OnScreenshot()
{
    m_toolsPanel->screenshot();
}

const QString &CSheartailAppView::GetLastScreenshotPath() const
{
    // Refers to the string inside the panel's state, so a caller that needs the path to stay the
    // same must copy it.
    return GetToolsState().lastScreenshotPath;
}

void CSheartailAppView::ShowLastScreenshot()
{
    m_toolsPanel->showLastScreenshot();
}

void CSheartailAppView::ShowOutputFile()
{
    m_toolsPanel->showOutputFile();
}

void CSheartailAppView::ShowInputFile()
{
    m_toolsPanel->showInputFile();
}

void CSheartailAppView::OpenInNewInstance()
{
    m_toolsPanel->openInNewInstance();
}

void CSheartailAppView::OnEnableLogs()
{
    m_toolsPanel->enableLogs();
}

void CSheartailAppView::OnBrowseLogs()
{
    m_toolsPanel->browseLogs();
}

void CSheartailAppView::OnClearLogs()
{
    m_toolsPanel->clearLogs();
}

void CSheartailAppView::OnTimeCalculator()
{
    m_toolsPanel->timeCalculator();
}

// The message's two values are not used: its arrival alone closes the calculator.
void CSheartailAppView::OnCalculatorCmd(WPARAM, LPARAM)
{
    m_toolsPanel->closeCalculator();
}

void CSheartailAppView::OnHistoryList()
{
    m_toolsPanel->historyList();
}

void CSheartailAppView::RefreshHistoryList()
{
    // Does nothing until the history dialog has a window and the tabs panel exists, so it can be
    // called after each undo or redo without asking whether the list is open.
    if (m_historyList && m_historyList->GetWidget() && m_tabsPanel)
        m_historyList->SetHistory(&m_tabsPanel->undoManager(-1));
}

// The Edit menu's items are the command table's: it reads the active tab's history. The fields
// follow the cursor where the steps left it.
void CSheartailAppView::UpdateMenusAfterUndo()
{
    refreshCommandStates();
    RefreshHistoryList();
    m_markerEditor->FollowCursor();
}

void CSheartailAppView::UpdateMenusAfterRedo()
{
    // The same steps as after an undo, since both move the place in the history and can move the
    // cursor.
    refreshCommandStates();
    RefreshHistoryList();
    m_markerEditor->FollowCursor();
}

void CSheartailAppView::OnShowPreviewFilters()
{
    m_toolsPanel->showPreviewFilters();
}

void CSheartailAppView::OnUserGuide()
{
    m_toolsPanel->userGuide();
}

void CSheartailAppView::OnExitProgram()
{
    m_toolsPanel->exitProgram();
}

void CSheartailAppView::OnFieldPathCommand(WPARAM window, LPARAM command)
{
    m_toolsPanel->fieldPathCommand(window, command);
}

// ---- the panel's host ----

void CSheartailAppView::ToolsHost::stopScreenshotMessages()
{
    // The settings are saved at once, so the choice does not depend on a later save.
    m_view.m_options.m_ShowMessageAfterSavingScreenshot = 0;
    m_view.SaveSettings();
}

int CSheartailAppView::ToolsHost::screenshotVideoStream()
{
    // With a two-camera item the camera tab decides the stream; otherwise it is the preview's
    // stream index.
    return m_view.HasTwoCameraItem() ? m_view.GetCameraTabIndex() : m_view.GetPreviewStreamIndex(0);
}

dialogs::CDialogCalc *CSheartailAppView::ToolsHost::calculator(bool create)
{
    // With create false this is a plain query that may return null. With create true an existing
    // dialog is reused, so there is at most one.
    if (!m_view.m_calculator && create) {
        m_view.m_calculator = std::make_unique<dialogs::CDialogCalc>(m_view.GetWidget());
        // The notify window is set before the dialog is created, so it is already known while the
        // window comes up.
        m_view.m_calculator->SetNotifyWindow(&m_view);
        // A dialog whose window cannot be created is discarded at once. The caller then gets null,
        // and the next call with create true starts afresh.
        if (!m_view.m_calculator->Create(dialogs::kCalcTemplate, m_view.GetWidget()))
            m_view.m_calculator.reset();
    }
    return m_view.m_calculator.get();
}

void CSheartailAppView::ToolsHost::addBatchLogLine(const QString &line)
{
    if (m_view.m_batchManager)
        m_view.m_batchManager->AddLogLine(line, 4);
}

void CSheartailAppView::ToolsHost::stopRunningJob(std::uint32_t waitMs)
{
    // Without an engine control there is nothing to stop, and the method returns without waiting.
    if (!m_view.m_pIEditEngineControl)
        return;
    (void)m_view.m_pIEditEngineControl->Stop();
    // Stop is only the request; the run ends on its own, so this waits for it while messages are
    // still handled. The wait's result is dropped: after waitMs the method returns even if the run
    // has not finished. The run is captured as a raw pointer and must stay alive during the wait.
    if (editing::EditingRun *run = m_view.m_runs->Current())
        (void)platform::ui::MessageLoop::WaitPumping([run] { return run->IsRunFinished(); }, waitMs);
}

void CSheartailAppView::ToolsHost::leaveTray(const QString &caption, const QString &balloon)
{
    if (!m_view.m_trayIcon)
        return;
    // The balloon and the tip need the icon, so it is removed last.
    m_view.m_trayIcon->ShowBalloon(caption, balloon);
    m_view.m_trayIcon->SetTip(caption);
    m_view.RemoveTrayIcon();
}

const ViewTools &CSheartailAppView::GetToolsState() const
{
    return m_toolsPanel->state();
}
