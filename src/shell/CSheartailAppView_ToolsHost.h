#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/IToolsPanelHost.h"
#include "shell/panels/SavePanel.h"
#include "timelineedit/CUndoRedoManager.h"
#include "editing/JobBuilder.h"
#include "shell/EditingTabs.h"

// The tools panel's road into the view.
class CSheartailAppView::ToolsHost final : public shell::IToolsPanelHost
{
public:
    explicit ToolsHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *widget() const override { return m_view.GetWidget(); }
    const shell::CommandContext &commandContext() const override { return m_view.commandContext(); }
    void changeCommandState(const shell::CommandStateChange &change) override { m_view.changeCommandState(change); }
    void stopScreenshotMessages() override;
    QString outputFileName() const override { return m_view.m_save->GetOutputNaming().fileName; }
    QString mediaSourcePath() const override { return m_view.mediaSourcePath(); }
    std::int32_t sourceFileType() const override { return m_view.source().probe.GetFileType(); }
    CPlayerAdvBase *editingPlayer() const override { return m_view.GetEditingPlayer(); }
    CPlayerAdvBase *previewPlayer() const override { return m_view.GetPreviewPlayer(); }
    CMpegPlayerAdv *editingPlayerAdv() const override { return m_view.editingPlayerOwner().get(); }
    ISliderControl *timelineControl() const override { return m_view.TimelineControl(); }
    bool hasStreamSelection() const override { return m_view.GetStreamSelection() != nullptr; }
    int screenshotVideoStream() override;
    void writeProjectBackup() override { m_view.WriteProjectBackup(); }
    void enableScreenshotBrowsing() override;
    void finishOperation() override { m_view.OnFinishOperation(m_view.GetWidget(), true); }
    bool buildTimelinesFromEditor(KVN_TimeLines &root) override { return m_view.BuildTimelinesFromEditor(root); }
    void getTimelineClips(std::vector<editing::TimelineFile> &files) override { m_view.GetTimelineClips(files); }
    void expandClipsOfTasks(KVN_TimeLines &root, const std::vector<editing::TimelineFile> &files) override
    {
        m_view.ExpandClipsOfTasks(root, files);
    }
    void applyLoggingToComponents() override { m_view.ApplyLoggingToComponents(); }
    dialogs::CDialogCalc *calculator(bool create) override;
    dialogs::CDialogHistoryList *historyList() const override { return m_view.m_historyList.get(); }
    CUndoRedoManager *activeUndoManager() override
    {
        return &m_view.m_tabsPanel->undoManager(m_view.m_tabsPanel->tabs().ActiveTabId());
    }
    void addBatchLogLine(const QString &line) override;
    void stopRunningJob(std::uint32_t waitMs) override;
    void leaveTray(const QString &caption, const QString &balloon) override;
    std::uintptr_t inputLabelHandle() const override;
    std::uintptr_t outputLabelHandle() const override;

private:
    CSheartailAppView &m_view;
};
