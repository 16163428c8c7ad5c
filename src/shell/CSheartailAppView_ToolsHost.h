/*
 * Declares the adapter that lets the tools panel use the view's players, timeline, dialogs and
 * settings. Simple requests are answered inline, while those with conditions or several steps are
 * defined beside the view's tool commands. The pointers it returns still belong to the view.
 */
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
    // The editing and preview players are separate lookups, so a caller must choose the one it
    // means and allow for null.
    CPlayerAdvBase *editingPlayer() const override { return m_view.GetEditingPlayer(); }
    CPlayerAdvBase *previewPlayer() const override { return m_view.GetPreviewPlayer(); }
    ISliderControl *timelineControl() const override { return m_view.TimelineControl(); }
    int screenshotVideoStream() override;
    void writeProjectBackup() override { m_view.WriteProjectBackup(); }
    void finishOperation() override { m_view.OnFinishOperation(m_view.GetWidget(), true); }
    void applyLoggingToComponents() override { m_view.ApplyLoggingToComponents(); }
    // True permits creating the dialog and false just looks it up; the result can be null either
    // way.
    dialogs::CDialogCalc *calculator(bool create) override;
    dialogs::CDialogHistoryList *historyList() const override { return m_view.m_historyList.get(); }
    void addBatchLogLine(const QString &line) override;
    // Limits the wait to waitMs milliseconds, so the job may still be running on return.
    void stopRunningJob(std::uint32_t waitMs) override;
    // Has no effect when there is no tray icon.
    void leaveTray(const QString &caption, const QString &balloon) override;

private:
    // Must stay valid for the whole life of the host.
    CSheartailAppView &m_view;
};
