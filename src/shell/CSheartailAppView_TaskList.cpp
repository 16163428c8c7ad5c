#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppView_TaskListHost.h"

#include "tasks/CTaskListDialog.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "editing/EditingRun.h"

#include <QWidget>

// The batch manager the view makes once and keeps until it goes: the window, its road into the view
// and what the view tells it of the edited source.

void CSheartailAppView::CreateBatchManager()
{
    m_taskListHost = std::make_unique<TaskListHost>(*this);
    m_taskList = std::make_unique<tasks::CTaskListDialog>(m_taskListHost.get(), GetWidget());
    g_Logger << u"\t\t  new TLD Succeeded\r\n";
    // Its window is made when first needed; until then the list lives in the manager alone.
    SetBatchManager(m_taskList.get());
}

QWidget *CSheartailAppView::makeBatchManagerWindow()
{
    if (m_taskList && m_batchManager == m_taskList.get())
        (void)m_taskList->EnsureWindow();
    return GetBatchManagerWindow();
}

void CSheartailAppView::ConnectBatchManager()
{
    if (!m_taskList)
        return;
    m_taskList->SetOwnerWindow(GetSafeHwnd());
    m_taskList->UpdateMenuState();
}

void CSheartailAppView::DestroyBatchManager()
{
    if (!m_taskList)
        return;
    if (m_batchManager == m_taskList.get())
        m_batchManager = nullptr;
    m_taskList->DestroyWindow();
    m_taskList.reset();
}

QWidget *CSheartailAppView::GetBatchManagerWindow() const
{
    if (!m_taskList || m_batchManager != m_taskList.get())
        return nullptr;
    return m_taskList->GetWidget();
}

void CSheartailAppView::OnShowBatchManager()
{
    QWidget *window = makeBatchManagerWindow();
    if (!window)
        return;
    window->showNormal();
    window->raise();
    window->activateWindow();
}

void CSheartailAppView::TellBatchManagerSource(bool loaded)
{
    if (!m_batchManager)
        return;
    m_batchManager->SelectTask(-1);
    m_batchManager->SetSourceLoaded(loaded);
}

void CSheartailAppView::RetranslateBatchManager()
{
    if (!m_taskList)
        return;
    const InterfaceLanguage *language = GetApplicationLanguage();
    m_taskList->RetranslateTexts(language ? language->GetInterfaceLanguageName() : QString());
}

void CSheartailAppView::HideBatchManagerForTray()
{
    QWidget *window = GetBatchManagerWindow();
    m_batchManagerShownBeforeTray = window && window->isVisible();
    if (m_batchManagerShownBeforeTray)
        window->hide();
}

void CSheartailAppView::RestoreBatchManagerFromTray()
{
    QWidget *window = GetBatchManagerWindow();
    if (window && m_batchManagerShownBeforeTray)
        window->show();
    m_batchManagerShownBeforeTray = false;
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
