#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppView_RunHost.h"
#include "shell/CSheartailAppView_TaskListHost.h"
#include "shell/panels/ToolWindowsPanel.h"

#include "tasks/CTaskListDialog.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "editing/EditingRun.h"

#include <QWidget>

// The batch manager the view makes once and keeps until it goes (the tool windows panel holds the
// window): its road into the view and what the view tells it of the edited source.

void CSheartailAppView::CreateBatchManager()
{
    m_taskListHost = std::make_unique<TaskListHost>(*this);
    tasks::CTaskListDialog &taskList = m_toolWindows->createBatchManager(*m_taskListHost);
    g_Logger << u"\t\t  new TLD Succeeded\r\n";
    // Its window is made when first needed; until then the list lives in its queue alone.
    SetBatchManager(&taskList.Queue());
}

void CSheartailAppView::ConnectBatchManager()
{
    m_toolWindows->connectBatchManager();
}

QWidget *CSheartailAppView::GetBatchManagerWindow() const
{
    return m_toolWindows->batchManagerWindow();
}

void CSheartailAppView::OnShowBatchManager()
{
    m_toolWindows->showBatchManager();
}

void CSheartailAppView::TellBatchManagerSource(bool loaded)
{
    if (!m_batchManager)
        return;
    m_batchManager->SelectTask(-1);
    m_batchManager->SetSourceLoaded(loaded);
}

void CSheartailAppView::TaskListHost::PrepareBatchRun()
{
    (void)m_view.PauseBeforeRun();
    m_view.AskUpdateBatchTask();
    m_view.SaveBackups();
}

QWidget *CSheartailAppView::RunHost::GetBatchRunOwner()
{
    QWidget *batch = m_view.GetBatchManagerWindow();
    return batch && batch->isVisible() ? batch : m_view.GetWidget();
}

editing::EditingRun *CSheartailAppView::TaskListHost::GetEditingRun()
{
    return &m_view.Run();
}

editing::CommonEngineOptions CSheartailAppView::TaskListHost::GetEngineOptions()
{
    return m_view.GetCommonEngineOptions();
}

bool CSheartailAppView::TaskListHost::GetSplitDialogServices(tasks::SplitDialogServices &services)
{
    // The split window edits a task without running it: only the probe's option is needed.
    services = {};
    services.indexMpegAudio = m_view.m_options.m_IndexMPA != 0;
    return true;
}

void CSheartailAppView::ShowNoTimeIntervalWarning()
{
    g_Logger << u"There is no time interval has been set\r\n";
    editing::ShowNoIntervalWarning(GetWidget());
}
