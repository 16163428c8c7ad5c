#pragma once

#include "shell/CSheartailAppView.h"

#include "tasks/ITaskListHost.h"

// The batch manager's road into the view beyond its WM_TASKLIST_CMD messages, the start of a batch
// run among them. GUI thread.
class CSheartailAppView::TaskListHost final : public tasks::ITaskListHost
{
public:
    explicit TaskListHost(CSheartailAppView &view) : m_view(view) {}
    void SetTaskListModified(bool modified) override { m_view.SetTaskListModified(modified); }
    void SaveTaskListBackup() override { m_view.SaveTaskListBackup(); }
    bool ResolveMissingSources(std::vector<KVN_TimeLine> &tasks, QWidget *owner) override
    {
        return m_view.ResolveMissingSources(tasks, owner);
    }
    bool GetSplitDialogServices(tasks::SplitDialogServices &services) override;
    void PrepareBatchRun() override;
    editing::EditingRun *GetEditingRun() override;
    editing::CommonEngineOptions GetEngineOptions() override;

private:
    CSheartailAppView &m_view;
};
