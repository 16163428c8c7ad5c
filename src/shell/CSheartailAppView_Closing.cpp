#include "shell/CSheartailAppView.h"
#include "shell/CommandIds.h"
#include "shell/EditingRunSlot.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "shell/panels/PreviewPanel.h"
#include "shell/panels/SavePanel.h"

#include "core/CLogger.h"
#include "core/Globals.h"

#include "platform/ui/MessageLoop.h"

#include <QFile>
#include <QWidget>

// Closing the program: the view prepares while the main window still exists (it may refuse), then
// its window and the object go.

bool CSheartailAppView::PrepareClose()
{
    g_Logger << u"Profiler:\r\n"
             << QString::fromLocal8Bit(QByteArray::fromStdString(g_TimingProfiler.Report())) << u"\r\n";

    // No backup is written while the close asks and closes: one written after an answer dropped the
    // work would be offered for recovery at the next start. The first Cancel keeps the program open.
    KillTimer(shell::kTimerAutoBackup);
    if (!AskSaveProjectChanges() || !AskSaveBatchListChanges() || !AskSaveJoinListChanges()) {
        if (m_options.m_AutoBackupProjects1 != 0)
            SetTimer(shell::kTimerAutoBackup, shell::kAutoBackupPeriodMs);
        return false;
    }

    // A run still going is stopped before anything it uses goes, so that it leaves no output or
    // temporary file behind.
    StopRunForClose();
    m_toolWindows->stopUpdateCheck();

    CloseMediaLibraryIndexing();
    if (m_cameraExtraView) {
        m_cameraExtraView->DestroyWindow();
        m_cameraExtraView.reset();
    }
    SaveSettings();
    if (m_options.m_DontSaveRecentFileList == 0)
        m_app.SaveRecentFileList();
    if (ISliderControl *control = TimelineControl())
        control->MakeActive(false);
    // A playing editing player is stopped before it goes, and nothing seeks it any more.
    if (editingPlayerOwner()) {
        StopPositioning();
        if (IsEditingPlayerPlaying())
            (void)editingPlayerOwner()->Stop();
        DestroyEditingPlayer();
    }
    // The join bar and the join manager, then the batch manager (window, then object); the split
    // dialog goes at destruction; then the stream dialog.
    destroyJoinManager();
    m_toolWindows->destroyBatchManager();
    CloseStreamSelection();
    delete m_sliderHint.data();
    delete m_sliderAddFiles.data();
    return true;
}

void CSheartailAppView::StopRunForClose()
{
    if (!m_runs->IsRunning())
        return;
    g_Logger << u"CSheartailAppView::PrepareClose stops the run\r\n";
    // The progress window's Cancel stops the engine and marks the run cancelled, so that its end
    // asks and reports nothing.
    if (m_progress)
        (void)m_progress->OnButtonCancel();
    if (m_pIEditEngineControl)
        (void)m_pIEditEngineControl->Stop();
    const bool ended =
        platform::ui::MessageLoop::WaitPumping([this] { return !m_runs->IsRunning(); }, kCloseRunStopWaitMs);
    if (!ended)
        g_Logger << u"CSheartailAppView::PrepareClose the run did not stop in time\r\n";
}

void CSheartailAppView::OnDestroy()
{
    releaseSlicingDialog();
    CloseStreamSelection();
}

void CSheartailAppView::ReleaseOnDestruction()
{
    releaseSlicingDialog();

    // The join manager calls into the run and the options below.
    destroyJoinManager();
    m_toolWindows->destroyBatchManager();
    // The players, and the preview's temporary project with them.
    DestroyEditingPlayer();
    m_preview->ReleasePlayer();
    if (!m_preview->ProjectPath().isEmpty()) {
        QFile::remove(m_preview->ProjectPath());
        m_preview->SetProjectPath(QString());
    }
    // The progress window lets the engine go.
    if (m_progress)
        m_progress->ReleaseEditEngineControl();
    // The run detaches its callback from the engine; then the configuration and the engine go.
    m_runs->Drop();
    m_pIModuleConfig = nullptr;
    m_pIEditEngineControl = nullptr;
    m_save->SetOutputFileNameText(QString());
    ClearMediaFiles();
    // The companion windows of the timeline control.
    delete m_sliderHint.data();
    delete m_sliderAddFiles.data();
    g_Logger << u"CSheartailAppView::~CSheartailAppView\r\n";
}
