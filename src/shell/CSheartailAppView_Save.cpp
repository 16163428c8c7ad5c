/*
 * Connects the save commands, the saving panel and an editing run with the view. Commands enter
 * through view methods, most of which forward straight to the panel, and the panel reaches back
 * through SaveHost. A run uses RunHost to pause playback, tear the graphs down, show progress and
 * bring the graphs back. The progress window and the tray icon are created when first needed and
 * kept by the view, so code that merely updates them tests for them first.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "shell/CSheartailAppView_RunHost.h"
#include "shell/CSheartailAppView_SaveHost.h"
#include "shell/EditingRunSlot.h"

#include "shell/CSheartailAppView_Callbacks.h"
#include "shell/CommandIds.h"
#include "shell/ViewHelpers.h"
#include "shell/ViewMessages.h"
#include "shell/panels/PreviewPanel.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/PlaybackPanel.h"

#include "components/slider/SliderApi.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinStaticDragSource.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"

#include "platform/ui/Menu.h"
#include "platform/ui/Shell.h"
#include "editing/JobBuilder.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

// The save commands' routing, the engine and its run with the run's follow-up and the tray icon;
// the saving panel does the saves, names and tasks, and the view forwards to it.

using shell::folderOf;
using shell::kCloseApp;

// The handlers capture the view and call its own methods, so the panel is reached when a command
// fires and not when it is mapped. Slicing is the one command here that opens a dialog of the view
// instead of going to the panel.
void CSheartailAppView::mapSaveCommands()
{
    MapCommand(shell::kCtlOutput, [this] { OnSaveMediaFileAs(); });
    MapCommand(shell::kCtlSave, [this] { OnEditStartTrimming(); });
    MapCommand(shell::kCtlSaveAllFragments, [this] { OnSaveAllFragmentsAs(); });
    MapCommand(shell::kCtlSaveSelectedFragment, [this] { OnSaveSelectedFragmentAs(); });
    MapCommand(shell::kCtlAddToBatch, [this] { AddTaskToBatchList(); });
    MapCommand(shell::kCtlSlicing, [this] { OnSlicing(); });
}

// ---- the engine and its run ----

void CSheartailAppView::SetEditEngine(platform::ComPtr<IEditEngineControl> engine,
                                      platform::ComPtr<platform::graph::IModuleConfig> config)
{
    // The old run goes before the engine is replaced, and Run() is asked for again only once both
    // members hold the new objects. Attach's result is dropped, so a failure there is not reported
    // to the caller.
    m_runs->Drop();
    m_pIEditEngineControl = std::move(engine);
    m_pIModuleConfig = std::move(config);
    (void)Run().Attach();
}

// Do not keep this reference across SetEditEngine, which drops the slot's run.
editing::EditingRun &CSheartailAppView::Run()
{
    return m_runs->Run();
}

// Serves both the run and the saving panel. The answer is true whether or not anything was
// playing, so this implementation does not hold a run back.
bool CSheartailAppView::PauseBeforeRun()
{
    // The engine opens the source the player reads, and the save dialog is no place to watch it.
    if (m_playbackPanel->isEditingPlayback() || m_preview->IsPlaying())
        Pause();
    return true;
}

// ---- the source ----

bool CSheartailAppView::isFileLoaded() const
{
    return m_sourceLoader->IsFileLoaded();
}

QString CSheartailAppView::mediaSourcePath() const
{
    return m_sourceLoader->MediaSourcePath();
}

// ---- runs ----

void CSheartailAppView::OnSlicing()
{
    ShowSlicingDialog();
}

// Without a loaded source or a widget there is nothing to tear down, and at most a repaint is
// scheduled. RestoreGraphsAfterRun is the counterpart that makes the timeline active again.
void CSheartailAppView::TemporaryDestroyGraphs()
{
    g_Logger << u"CSheartailAppView::TemporaryDestroyGraphs\r\n";
    QWidget *view = GetWidget();
    if (!source().path.isEmpty() && view) {
        // repaint() draws at once, while the graphs still exist; update() at the end only
        // schedules a paint for later.
        view->repaint();
        // A disabled widget takes no mouse or keyboard input, so the user cannot start anything on
        // the player or timeline halfway through the teardown. It is enabled again before the
        // method ends.
        view->setEnabled(false);
        if (editingPlayerOwner())
            (void)editingPlayerOwner()->TemporaryDestroy();
        g_Logger << u"CSheartailAppView::TemporaryDestroyGraphs m_Slider.MakeActive\r\n";
        if (ISliderControl *slider = TimelineControl())
            slider->MakeActive(false);
        g_Logger << u"CSheartailAppView::TemporaryDestroyGraphs m_Slider.MakeActive End\r\n";
        g_Logger << u"CSheartailAppView::TemporaryDestroyGraphs End\r\n";
        view->setEnabled(true);
    }
    if (view)
        view->update();
}

// Gives S_OK when no source is loaded or no player exists, since nothing had to be restored. A
// failed RestoreGraph returns at once with its code, before the timeline is made active.
HRESULT CSheartailAppView::RestoreGraphsAfterRun()
{
    HRESULT hr = S_OK;
    if (!source().path.isEmpty()) {
        if (editingPlayerOwner()) {
            // The graph has to be back before the callback and the volume are set, because both
            // calls go to the same player owner and are made only after a successful restore.
            hr = editingPlayerOwner()->RestoreGraph();
            if (FAILED(hr))
                return hr;
            (void)editingPlayerOwner()->SetCallback(m_playerCallback.get());
            (void)editingPlayerOwner()->SetVolume(m_options.m_volume);
        }
        if (ISliderControl *slider = TimelineControl())
            slider->MakeActive(true);
    }
    if (QWidget *view = GetWidget())
        view->update();
    return hr;
}

// ---- the run's follow-up ----

CDialogProgress *CSheartailAppView::RunHost::GetProgressWindow()
{
    // Created at the first request and then reused, so later calls get the same window. The view
    // owns it; the caller gets a plain pointer and must not delete it.
    if (!m_view.m_progress)
        m_view.m_progress = std::make_unique<CDialogProgress>(m_view.GetWidget());
    return m_view.m_progress.get();
}

HRESULT CSheartailAppView::RunHost::RestoreGraphsAfterRun()
{
    return m_view.RestoreGraphsAfterRun();
}

void CSheartailAppView::RunHost::ShowFilesInExplorer(const QStringList &paths)
{
    // One folder is opened, that of the first path; further paths do not open others, even when
    // they lie elsewhere. An empty list does nothing.
    if (!paths.isEmpty())
        platform::ui::OpenFolder(folderOf(paths.front()));
}

void CSheartailAppView::RunHost::ShowFileInExplorer(const QString &path)
{
    if (!path.isEmpty())
        platform::ui::OpenFolder(folderOf(path));
}

void CSheartailAppView::RunHost::PostCloseApplication()
{
    // Closing goes through a posted message and not through a direct call, so the run's code is
    // not still on the stack of a view that is closing.
    m_view.PostMessage(kCloseApp);
}

void CSheartailAppView::OnRunProgress(int operation)
{
    // A progress tick can arrive without a window having been asked for; it is then dropped, not
    // used to create one.
    if (!m_progress)
        return;
    // Each known operation number picks the matching update of the run; any other number leaves
    // the window as it is.
    switch (operation) {
    case 4:
        Run().UpdateBatchProgress(*m_progress);
        break;
    case 9:
        Run().UpdateIndexingProgress(*m_progress);
        break;
    case 14:
        Run().UpdateJobProgress(*m_progress);
        break;
    default:
        break;
    }
}

// S_OK comes back even when UpdateOutputSize skipped the update because the run was cancelled.
HRESULT CSheartailAppView::RefreshOutputSizeLabel()
{
    UpdateOutputSize();
    return S_OK;
}

void CSheartailAppView::OnEngineErrorMessage(WPARAM)
{
    Run().OnEngineErrorMessage(GetWidget());
}

// The icon and its balloon come first and the windows are hidden last, so the program is not
// hidden before there is an icon to bring it back.
void CSheartailAppView::MinimizeToTray()
{
    // An existing icon is reused. The process id serves as the icon's id, which keeps several
    // running copies of the program apart.
    if (!m_trayIcon)
        m_trayIcon = std::make_unique<platform::ui::TrayIcon>(m_viewHandle, WM_TRAYICON_NOTIFY,
                                                              static_cast<UINT>(QCoreApplication::applicationPid()));
    m_trayIcon->Show(QGuiApplication::windowIcon(), ProductCaption());
    // The text is cut to 256 UTF-16 units, and the tip in UpdateTrayIconTip to 128, so a long
    // translation or progress text is shortened.
    m_trayIcon->ShowBalloon(ProductCaption(),
                            ::GetLocalizedString("spl_processing_here", "Processing here...").left(256));
    // Without a notification area there is no way back to a hidden window: it stays shown.
    if (!platform::ui::TrayIcon::IsAvailable())
        return;
    m_toolWindows->hideForTray();
    if (m_progress && m_progress->IsWindow())
        m_progress->ShowWindow(false);
    if (QWidget *top = GetWidget() ? GetWidget()->window() : nullptr)
        top->hide();
}

// Once the icon is gone, LeaveTray, UpdateTrayIconTip and OnShowProgress do nothing until
// MinimizeToTray creates a new one.
void CSheartailAppView::RemoveTrayIcon()
{
    m_trayIcon.reset();
}

void CSheartailAppView::UpdateTrayIconTip()
{
    if (m_trayIcon && m_progress)
        m_trayIcon->SetTip(GetProgressText().left(128));
}

void CSheartailAppView::OnShowProgram()
{
    OnTrayIconNotify(0, WM_LBUTTONDBLCLK);
}

void CSheartailAppView::OnShowProgress()
{
    if (!m_trayIcon)
        return;
    // The tip goes back to the caption while the balloon carries the progress; the next
    // UpdateTrayIconTip puts the progress text in the tip again.
    m_trayIcon->SetTip(ProductCaption());
    m_trayIcon->ShowBalloon(ProductCaption(), GetProgressText().left(256));
}

// ---- forwarders to the saving panel ----

void CSheartailAppView::OnSaveMediaFileAs()
{
    m_save->OnSaveMediaFileAs();
}

void CSheartailAppView::OnEditStartTrimming()
{
    m_save->OnEditStartTrimming();
}

void CSheartailAppView::OnSaveAllFragmentsAs()
{
    m_save->OnSaveAllFragmentsAs();
}

void CSheartailAppView::OnSaveSelectedFragmentAs()
{
    m_save->OnSaveSelectedFragmentAs();
}

bool CSheartailAppView::AddTaskToBatchList()
{
    return m_save->AddTaskToBatchList();
}

void CSheartailAppView::OnToggleBatchAutoFileNaming()
{
    m_save->OnToggleBatchAutoFileNaming();
}

int CSheartailAppView::UpdateSelectedBatchTask()
{
    return m_save->UpdateSelectedBatchTask();
}

// The button index is the distance from the first command's id: kCmdSaveMenuSelectedFragmentAs
// gives 0 and an id two higher gives 2. The menu's ids must therefore stay in the order of the
// buttons. The casts make the subtraction signed, so a lower id gives a negative index and not a
// huge one.
void CSheartailAppView::OnSaveMenuCommand(UINT id)
{
    // The chosen command's button stays on the editing panel.
    SetEditPanelVisibleButtonIndex(static_cast<std::int32_t>(id) -
                                   static_cast<std::int32_t>(shell::kCmdSaveMenuSelectedFragmentAs));
    if (id == shell::kCmdSaveMenuSlicing)
        OnSlicing();
    else
        m_save->OnSaveMenuCommand(id);
}

void CSheartailAppView::StartTrimProcess(bool askName)
{
    m_save->StartTrimProcess(askName);
}

// Runs get this same pointer through RunHost::GetBatchManager. With null, StartBatchProcessing
// does nothing.
void CSheartailAppView::SetBatchManager(editing::IBatchManager *batch)
{
    m_batchManager = batch;
}

void CSheartailAppView::StartBatchProcessing(std::int32_t selection)
{
    if (m_batchManager)
        (void)m_batchManager->StartBatchProcessing(selection);
}

bool CSheartailAppView::SetOutputFileName(QString &name, bool offerKeptCutChoice, int *dontStartNow,
                                          const QString &caption, int showDestination)
{
    return m_save->SetOutputFileName(name, offerKeptCutChoice, dontStartNow, caption, showDestination);
}

editing::CommonEngineOptions CSheartailAppView::GetCommonEngineOptions() const
{
    return m_save->GetCommonEngineOptions();
}

bool CSheartailAppView::IsFrameAccuracyModeOn() const
{
    return m_save->IsFrameAccuracyModeOn();
}

// Both RunHost and RefreshOutputSizeLabel come through here, so the test for a cancelled run
// covers both. Without a progress window the update goes ahead.
void CSheartailAppView::UpdateOutputSize()
{
    // A cancelled run's size is not the output's.
    if (m_progress && m_progress->IsCancelled())
        return;
    m_save->UpdateOutputSize();
}

const QString &CSheartailAppView::GetOutputFolderShown() const
{
    return m_save->GetOutputFolderShown();
}

QString CSheartailAppView::BuildSaveFilterString(editing::OutputFilterTable &table, int flag)
{
    return m_save->BuildSaveFilterString(table, flag);
}

std::uint32_t CSheartailAppView::GetTrackFlagsFromOptions() const
{
    return m_save->GetTrackFlagsFromOptions();
}

void CSheartailAppView::AddCompanionOutputs(KVN_TimeLine &timeline)
{
    m_save->AddCompanionOutputs(timeline);
}

QString CSheartailAppView::GetOutputFolder(const QString &sourcePath) const
{
    return m_save->GetOutputFolder(sourcePath);
}

QString CSheartailAppView::BuildOutputBaseName(bool noMask) const
{
    return m_save->BuildOutputBaseName(noMask);
}

QString CSheartailAppView::BuildOutputBaseName() const
{
    return BuildOutputBaseName(false);
}

bool CSheartailAppView::FillTaskStreamSelection(KVN_TimeLineTrack &track)
{
    return m_save->FillTaskStreamSelection(track);
}

bool CSheartailAppView::TimelineHasAllIndexes(const KVN_TimeLine &timeline)
{
    return m_save->TimelineHasAllIndexes(timeline);
}

std::int64_t CSheartailAppView::GetKeptDuration()
{
    return m_save->GetKeptDuration();
}

bool CSheartailAppView::IsMpegItem(const MediaLibraryItemInfo &item) const
{
    return m_save->IsMpegItem(item);
}

// ---- the saving panel's host ----

QWidget *CSheartailAppView::SaveHost::Widget() const
{
    return m_view.GetWidget();
}

ISliderControl *CSheartailAppView::SaveHost::TimelineControl() const
{
    return m_view.TimelineControl();
}

void CSheartailAppView::SaveHost::SaveBackups()
{
    m_view.SaveBackups();
}

bool CSheartailAppView::SaveHost::PauseBeforeRun()
{
    return m_view.PauseBeforeRun();
}

// The view's method forwards to the panel, so the call ends up there again unless a derived view
// overrides it. The panel must not use this step inside its own BuildSaveFilterString, or the two
// would call each other without end.
QString CSheartailAppView::SaveHost::BuildSaveFilterString(editing::OutputFilterTable &table, int flag)
{
    return m_view.BuildSaveFilterString(table, flag);
}

bool CSheartailAppView::SaveHost::SetOutputFileName(QString &name)
{
    return m_view.SetOutputFileName(name);
}

void CSheartailAppView::SaveHost::ShowNoTimeIntervalWarning()
{
    m_view.ShowNoTimeIntervalWarning();
}

// Takes the same way round through the view as BuildSaveFilterString, with the same limit on where
// the panel may call it.
bool CSheartailAppView::SaveHost::IsMpegItem(const MediaLibraryItemInfo &item) const
{
    return m_view.IsMpegItem(item);
}

QString CSheartailAppView::SaveHost::SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory)
{
    return m_view.SaveProjectFile(path, ask, saved, memory);
}

// Stored as exactly 1 or 0, because the settings table reads any other number of this option as
// off. Nothing is written to the store here; the next SaveSettings does that.
void CSheartailAppView::SaveHost::SetBatchAutoFileNaming(bool on)
{
    m_view.m_options.m_BatchAutoFileNaming = on ? 1 : 0;
}
