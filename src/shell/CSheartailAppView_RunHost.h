/*
 * Hands an editing run's requests on to the view: the progress timer, pausing, tearing down and
 * restoring the graphs, the progress window and the follow-up. The view keeps the state behind
 * these calls. The adapter holds only a reference to it, so the view must outlive the adapter.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"

#include "editing/EditingRun.h"

// What a run and a job need of the view.
class CSheartailAppView::RunHost final : public editing::IRunHost
{
public:
    explicit RunHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *GetWidget() override { return m_view.GetWidget(); }
    CDialogProgress *GetProgressWindow() override;
    void StartRunTimer() override { m_view.SetTimer(shell::kTimerRunProgress, 100); }
    void KillRunTimer() override { m_view.KillTimer(shell::kTimerRunProgress); }
    void PauseBeforeRun() override { m_view.PauseBeforeRun(); }
    void TemporaryDestroyGraphs() override { m_view.TemporaryDestroyGraphs(); }
    HRESULT RestoreGraphsAfterRun() override;
    void UpdateOutputSize() override { m_view.UpdateOutputSize(); }
    // Out of the notification area, when the run went there.
    void LeaveTray() override
    {
        // With no icon the run did not go to the tray and nothing happens; otherwise this takes
        // the same path as a double click on the icon.
        if (m_view.m_trayIcon)
            m_view.OnTrayIconNotify(0, WM_LBUTTONDBLCLK);
    }
    bool BrowseOutputOnComplete() override;
    void ShowFilesInExplorer(const QStringList &paths) override;
    void ShowFileInExplorer(const QString &path) override;
    bool CloseAppAfterTrim() override { return m_view.m_options.m_CloseAppAfterTrim != 0; }
    void PostCloseApplication() override;
    editing::IBatchManager *GetBatchManager() override { return m_view.m_batchManager; }
    QWidget *GetBatchRunOwner() override;

private:
    CSheartailAppView &m_view;
};
