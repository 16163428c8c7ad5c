/*
 * Opens files for editing and closes them again. LoadFile sorts a path by kind, settles unsaved
 * work and gives media to the library, from where it reaches an editing tab; LoadMediaFile loads
 * one source through the loader panel. The later methods prepare the source and set up engine,
 * player and timeline. InitClipwright runs InitVideoWindow, InitTimeLine and InitSourceLength in
 * that order, because the last two use the player the first one opens. Slots, folders, index path
 * and length are kept in m_sourceLoader, which these methods share.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CSheartailAppView_SourceLoaderHost.h"
#include "shell/panels/ToolWindowsPanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/PreviewPanel.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/ToolsPanel.h"
#include "shell/panels/ProjectsPanel.h"

#include "shell/CSheartailAppView_Callbacks.h"
#include "shell/CommandIds.h"
#include "shell/EditingTabs.h"
#include "prefs/CAudioCurveSettingsDlg.h"
#include "prefs/CSmartTrimmingDlg.h"
#include "shell/FrameAccuracyCheck.h"
#include "shell/MediaLibIndexationRecord.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/StreamSelectionPanel.h"

#include "components/asf/CAsfReader.h"
#include "core/CLogger.h"
#include "core/ComponentLoader.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogApplyProjSettingsWarn.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/CDlgSmallWnd.h"
#include "dialogs/DialogIds.h"
#include "editing/EditingRun.h"
#include "editing/SourcePreparation.h"
#include "editing/StreamEntries.h"
#include "medialib/MediaLibSupport.h"
#include "media/CMPAIndexer.h"
#include "media/ProbeIds.h"
#include "timelineedit/CUndoRedoManager.h"
#include "tasks/CTaskListDialog.h"
#include "tasks/JoinListFile.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineCodes.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/graph/MediaGuids.h"
#include "platform/graph/MediaType.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "shell/EditingTabs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Opening files for editing: the front door, the source's preparation (probe, index checks, the ASF
// questions, MPEG audio indexing), the editing set-up (engine, player, timeline control, length,
// time display, frame-accuracy capability) and the media-library steps this needs.

namespace {

QString errorCaption()
{
    // Looked up at each call, so the caption follows the interface language in force.
    return ::GetLocalizedString("spl_err_error", "Error");
}

// The busy cursor for the length of a load.
class BusyCursor
{
public:
    // Qt keeps override cursors on a stack, so each one set needs exactly one restore. The
    // destructor gives it on every way out of the scope, and nested instances work too.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time for a single override.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Sets one engine or component parameter from a value.
HRESULT setParam(IModuleConfig *config, const GUID &parameter, const platform::Variant &value)
{
    // A null config gives E_POINTER, so callers that test with FAILED cover a missing engine as
    // well.
    return config ? config->SetValue(&parameter, &value) : E_POINTER;
}

} // namespace

// ---- the front door ----

void CSheartailAppView::LoadFile(const QString &path, bool askAboutUnsavedChanges, bool addToRecentFiles)
{
    // Captured first, while the old source is still loaded; its markers and stream choices could
    // not be read after it is closed. A false result is stored too, so an earlier capture is not
    // applied to this file.
    m_sourceLoader->SetKeepSettings(CaptureSettingsForNextFile());
    g_Logger << u"CSheartailAppView::LoadFile\r\n";

    // The edited work gives way only to a file or project that was accepted; Cancel, and a refused
    // file, leave it as it was and add nothing to the recent files.
    const editing::OpenKind kind = editing::ClassifyOpenPath(path);
    // Only projects and media are asked about here. Task and join lists put their questions later,
    // once the list file has been read, and a preview project closes the loaded source without a
    // question.
    const bool replacesWork = kind == editing::OpenKind::Project || kind == editing::OpenKind::Media;
    if (replacesWork && askAboutUnsavedChanges && !AskSaveBeforeReplacing())
        return;
    // Drops the remembered answer on every return below, so that it cannot decide for the next
    // file opened.
    const auto forgetAnswer = qScopeGuard([this] { ForgetReplacingAnswer(); });
    switch (kind) {
    case editing::OpenKind::Project:
        if (FAILED(OpenProjectFile(path)))
            return;
        break;
    case editing::OpenKind::PreviewProject:
        if (source().loaded)
            CloseCurrentSource();
        (void)LoadPreviewProjectFile(path);
        break;
    case editing::OpenKind::TaskList:
        if (!LoadTaskListAsked(path, askAboutUnsavedChanges))
            return;
        break;
    case editing::OpenKind::JoinList:
        if (!LoadJoinListAsked(path, askAboutUnsavedChanges))
            return;
        break;
    case editing::OpenKind::Media: {
        // Shown only if settings were captured and the warning is still on. Ticking the box gives
        // show = 0, which differs from a stored 1 and is saved; left unticked, 1 equals 1 and
        // nothing is written.
        if (m_sourceLoader->GetKeepSettings() && m_options.m_ShowWarnOnApplyProjectSettingsOnOpenedFiles != 0) {
            CDialogApplyProjSettingsWarn warning(GetWidget());
            warning.DoModal();
            const std::int32_t show = warning.GetDontShowAgain() ? 0 : 1;
            if (show != m_options.m_ShowWarnOnApplyProjectSettingsOnOpenedFiles) {
                m_options.m_ShowWarnOnApplyProjectSettingsOnOpenedFiles = show;
                SaveSettings();
            }
        }
        // The stream selection the file gets while it opens starts from the captured choices.
        editing::CapturedStreamChoices capturedStreams;
        const bool keepSettings = m_sourceLoader->GetKeepSettings();
        if (keepSettings) {
            capturedStreams.preview = m_sourceLoader->GetCapturedSettings().previewStreams;
            capturedStreams.editing = m_sourceLoader->GetCapturedSettings().editingStreams;
        }
        // Receives the address of capturedStreams, which is declared first so that it is destroyed
        // last. It stays in scope to the end of this case, so it covers both the adding and the
        // opening in a tab. A null pointer means there are no choices to restore.
        const shell::StreamSelectionPanel::RestoringChoices restoringCaptured(
            *m_streamSelectionPanel, keepSettings ? &capturedStreams : nullptr);
        // The library adds the file (or says why not), closing the edited source only then; in
        // step with the timeline it opens in an editing tab of its own at once, or again in the
        // tab that holds it. A file the library holds already is not taken a second time.
        const bool held = FindMediaFileByPath(path) != nullptr;
        // held was read before this line because afterwards the lookup would find the file in
        // either case. The final false keeps the library from touching the recent files, which
        // LoadFile handles at its end.
        const std::vector<std::int32_t> added =
            held ? std::vector<std::int32_t>{} : AppendFilesToMediaLibrary({{path, QString(), 2, false}}, false);
        // An empty list alone is no failure, since a held file gives one too. The file was refused
        // only if the library still does not know its path, and then the return comes before the
        // old project is discarded.
        if (added.empty() && !FindMediaFileByPath(path))
            return;
        DiscardReplacedProject();
        ResetForNextFile();
        // The control names the items that need an index, and only those are passed on. A held
        // file adds nothing, so it skips this step.
        if (CMediaLibraryCtrlThumbnails *control = GetMediaLibraryControl(); control && !added.empty()) {
            std::vector<int> required;
            control->GetRequiredIndexationItems(required);
            (void)IndexMediaLibraryItems(required, IndexingMode::None, nullptr);
        }
        // A held file is opened again. A new one gets a tab of its own only while library and
        // timeline are kept in step; with that option at 0 it stays in the library and no tab is
        // made here.
        if (held) {
            if (const MediaLibraryItemInfo *item = FindMediaFileByPath(path))
                reopenLibraryItem(item->GetItemId());
        } else if (m_options.m_SyncMedialibraryAndTimeline != 0 && !added.empty()) {
            m_tabsPanel->addItemsToNewTab(added);
        }
        // Comes last in this case, when the new file has had its chance to reach the timeline.
        if (m_sourceLoader->GetKeepSettings())
            (void)RestoreSliderState();
        break;
    }
    }

    // A loaded slot of -1 means none is taken. Counting this source as slot 0 lets
    // OpenSingleMediaFile tell a later file for slot 0, which replaces it, from one for another
    // slot, which joins it.
    if (source().loaded && m_sourceLoader->GetLoadedSlot() == -1)
        m_sourceLoader->SetLoadedSlot(0);
    // The flag spares a single opening: it is cleared here, and the next accepted file can go to
    // the recent files again. Refused and cancelled files have returned before this point.
    if (m_app.GetCommandLineOptions().actionFlags & CommandLineOptions::kNoHistory)
        m_app.SetCommandLineFlag(CommandLineOptions::kNoHistory, false);
    else if (addToRecentFiles)
        m_app.AddToRecentFileList(path);
}

void CSheartailAppView::reopenLibraryItem(std::int32_t id)
{
    // The file opens as it opens the first time: alone on a timeline, its edit (already asked
    // about) and that edit's history gone. The tab that holds it alone takes it; else a tab of its own.
    int holder = -1;
    // Only a tab whose whole list is this one id will do: for id 5 a tab with {5, 8} is passed
    // over, since a reload would lose the edit around item 8. The player tab is left out as it
    // serves previews. If several tabs match, the last one visited is taken.
    for (const auto &[tab, ids] : m_tabsPanel->tabs().AllItemIds())
        if (ids.size() == 1 && ids.front() == id && tab != m_tabsPanel->tabs().PlayerTabId())
            holder = tab;
    if (holder == -1) {
        m_tabsPanel->addItemsToNewTab({id});
        return;
    }
    // Built before the tab is touched, so that an empty text leaves its edit and its history as
    // they were.
    const QString text = BuildTimelineXmlForItems({id});
    if (text.isEmpty())
        return;
    // The text has to be stored before the tab is activated below, because that loads it. The undo
    // steps belong to the replaced edit and would not fit the new text.
    m_tabsPanel->SetTabTimelineText(holder, text);
    m_tabsPanel->undoManager(holder).Clear();
    // The active tab's edit is not kept: it is loaded again from the new text.
    if (holder == m_tabsPanel->tabs().ActiveTabId())
        ActivateEditingTab(holder);
    else
        SwitchEditingTab(holder);
    // The reopened timeline is a starting state, so the modified mark goes last, after the tab has
    // been loaded.
    setProjectModified(false);
}

bool CSheartailAppView::LoadTaskListAsked(const QString &path, bool ask)
{
    if (!m_batchManager)
        return false;
    // The file is read and checked first: a refused one changes neither the edit nor the list.
    std::vector<KVN_TimeLine> tasks;
    // Stays empty when the reader gives no reason; the refusal is then silent and only the false
    // result tells of it.
    QString why;
    if (FAILED(m_batchManager->ReadTaskList(path, tasks, why))) {
        if (!why.isEmpty())
            platform::ui::MessageBox(GetWidget(), tasks::ListFileRefusal(path, why), ProductCaption(),
                                     MB_OK | MB_ICONINFORMATION);
        return false;
    }
    // Asked before the question about the batch list itself, since updating the current task can
    // change the list that question is about.
    AskUpdateBatchTask();
    if (!GiveEditWayToList(ask, &CSheartailAppView::AskSaveBatchListChanges))
        return false;
    OpenTaskListInBatchManager(path, std::move(tasks));
    OnShowBatchManager();
    return true;
}

bool CSheartailAppView::LoadJoinListAsked(const QString &path, bool ask)
{
    // A busy join manager takes no list; the file is read and checked before anything is asked.
    if (!m_projects->GetJoinManager() || m_toolWindows->isJoinManagerBusy())
        return false;
    // Serves only to check that the file can be read. The join manager is given the path
    // afterwards, not this content.
    tasks::JoinListContent content;
    if (!tasks::ReadJoinListFile(path, content)) {
        platform::ui::MessageBox(
            GetWidget(),
            tasks::ListFileRefusal(path, ::GetLocalizedString("spl_err_invalid_project_file", "Invalid project file.")),
            ProductCaption(), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    if (!GiveEditWayToList(ask, &CSheartailAppView::AskSaveJoinListChanges))
        return false;
    OpenJoinListInJoinManager(path);
    return true;
}

// Shared by both list kinds: askList points to the view's save question for the list in hand and
// is called on this view. With ask false neither question is put, and a loaded source is closed at
// once. A false result means the user cancelled and the edit is still there.
bool CSheartailAppView::GiveEditWayToList(bool ask, bool (CSheartailAppView::*askList)())
{
    // The edit's Don't Save takes effect only once the list question did not cancel.
    if (ask && source().loaded && !AskSaveBeforeReplacing())
        return false;
    if (ask && !(this->*askList)())
        return false;
    if (source().loaded) {
        DiscardReplacedProject();
        CloseCurrentSource();
    }
    return true;
}

void CSheartailAppView::AskUpdateBatchTask()
{
    if (!m_batchManager || !source().loaded)
        return;
    const int current = m_batchManager->GetCurrentTaskIndex();
    // A negative index means there is no current task, and an unchanged one has nothing to ask
    // about. The answer to the question below is ignored, so this method cannot stop the list from
    // opening; GiveEditWayToList does that.
    if (current < 0 || IsCurrentTaskUnchanged())
        return;
    (void)m_projects->AskUpdateTask(current);
}

void CSheartailAppView::ResetForNextFile()
{
    InitFiltersList();
    m_sourceLoader->ResetForNextFile();
}

bool CSheartailAppView::CaptureSettingsForNextFile()
{
    ISliderControl *slider = TimelineControl();
    // All three are needed: the option, a loaded source and a timeline control. Otherwise nothing
    // is captured, and the false result tells LoadFile not to apply anything.
    if (m_options.m_ApplyProjectSettingsOnOpenedFiles == 0 || !source().loaded || !slider)
        return false;
    shell::SourceLoaderPanel::CapturedSettings captured;
    (void)slider->GetMarkerList(captured.view);
    // A last marker at the source's end stays at the end of the next file.
    if (captured.view.markers.size() >= 2 && captured.view.markers.back().time == source().length) {
        // The End code takes the place of a fixed time. With a 60 s source, a last marker kept at
        // 60 s would fall inside a 90 s file; marked as End it lands at 90 s. A lone marker is
        // left as it is, since at least two are required.
        captured.view.markers.back().time = 0;
        captured.view.markers.back().position = static_cast<std::int32_t>(timeline::Position::End);
    }
    // Kind 0 is video and kind 1 audio, as InitTimeLine uses them; the kind is also the index into
    // both arrays.
    for (int kind = 0; kind < 3; ++kind) {
        captured.previewStreams[static_cast<std::size_t>(kind)] = GetPreviewStreamIndex(kind);
        captured.editingStreams[static_cast<std::size_t>(kind)] = GetEditingStreams(kind);
    }
    m_sourceLoader->KeepCapturedSettings(std::move(captured));
    return true;
}

void CSheartailAppView::OpenSourceFileDialog(int slot)
{
    g_Logger << u"CSheartailAppView::OnFileInput - IN\r\n{\r\n";
    const QString filter = GetMediaFilesFilter();
    QString initial = source().path;
    // The dialog starts from the loaded source's path, which InitFileName completes in place; kind
    // 0 stands for the input side.
    InitFileName(initial, 0);
    platform::ui::FileDialog dialog(true, QString(), initial,
                                    platform::ui::OFN_ENABLESIZING | platform::ui::OFN_FILEMUSTEXIST |
                                        platform::ui::OFN_HIDEREADONLY,
                                    filter, GetWidget());
    // Offers the filter used last time. The index is stored again only after OK, so a cancelled
    // dialog does not change it.
    dialog.SetFilterIndex(m_sourceLoader->GetOpenFilterIndex());
    if (dialog.DoModal() != IDOK) {
        g_Logger << u"}\r\nCSheartailAppView::OnFileInput - OUT#1\r\n";
        return;
    }
    const QString path = dialog.GetPathName();
    g_Logger << u"source_file_name=" << path << u"\r\n";
    m_sourceLoader->SetOpenFilterIndex(dialog.GetFilterIndex());
    OpenSingleMediaFile(path, slot);
    g_Logger << u"}\r\n";
}

void CSheartailAppView::OpenSingleMediaFile(const QString &path, int slot)
{
    shell::SourceLoaderPanel &loader = *m_sourceLoader;
    // Keeps a second opening from starting while this one is still running. Each path past this
    // test must reach EndSingleFileOpening at the bottom, so the code in between must not return.
    if (!loader.BeginSingleFileOpening())
        return;
    loader.SetOpeningSlot(slot);
    // Three cases. With nothing loaded (-1) the file becomes the main source; in the slot already
    // loaded it replaces the main source and the second file is kept; in another slot it becomes
    // the second file. With slot 0 loaded, a file for slot 0 replaces and one for slot 1 joins.
    if (loader.GetLoadedSlot() == -1) {
        // Set before the load so that code running during it finds the slot taken. Both ways of
        // failing below put it back to -1.
        loader.SetLoadedSlot(slot);
        ClearMediaFiles();
        (void)AppendFilesToMediaLibrary({{path, QString(), 2, false}}, false);
        if (const MediaLibraryItemInfo *item = FindMediaFileByPath(path); !item) {
            loader.SetLoadedSlot(-1);
        } else {
            // The item's tile comes with the media library pane.
            BuildStreamSelection(*item, false);
            (void)LoadMediaFile(path, QString());
            if (!source().loaded)
                loader.SetLoadedSlot(-1);
        }
    } else if (loader.GetLoadedSlot() == slot) {
        // The name is copied before the load, because loading destroys the player that knows it.
        // The second file then has to be loaded again into the new player.
        QString secondFile;
        if (editingPlayerOwner() && editingPlayerOwner()->GetTwinPlayer() &&
            editingPlayerOwner()->GetTwinPlayer()->IsInitialized())
            secondFile = editingPlayerOwner()->GetTwinPlayer()->GetSourceFileName();
        (void)LoadMediaFile(path, QString());
        if (!secondFile.isEmpty())
            LoadSecondFileToGraph(secondFile);
    } else {
        LoadSecondFileToGraph(path);
    }
    loader.EndSingleFileOpening();
}

void CSheartailAppView::LoadSecondFileToGraph(const QString &path)
{
    g_Logger << u"LoadSecondFileToGraph BEGIN\r\n";
    // The second camera's file is probed as the first was: one without video, or that cannot be
    // read, is said and not loaded.
    if (!editingPlayerOwner() || !QFileInfo(path).isFile() || !CheckFileIsSupported(path))
        return;
    m_app.AddToRecentFileList(path);
    // Slots 0 and -1 choose video window 0, other slots window 1.
    const int slot = m_sourceLoader->GetLoadedSlot();
    const int camera = (slot == 0 || slot == -1) ? 0 : 1;
    const HRESULT hr = editingPlayerOwner()->LoadSecondFile(path, GetCameraVideoWindow(camera));
    g_Logger << u"LoadSecondFileToGraph END hr=" << QString::number(hr) << u"\r\n";
}

int CSheartailAppView::LoadMediaFile(const QString &path, const QString &indexPath)
{
    // While another change of source is under way the load is refused, with the same 0 as a failed
    // one.
    if (refuseWhileSourceChanges("LoadMediaFile"))
        return 0;
    // Stopped for the length of the load, so that no automatic backup starts from a half-opened
    // source. It is set again after success and failure alike.
    if (m_options.m_AutoBackupProjects1 != 0)
        KillTimer(shell::kTimerAutoBackup);
    g_Logger << u"CSheartailAppView::LoadMediaFile\r\n";
    BusyCursor busy;
    InitPath(path, 0);
    for (controls::CSkinEditFramesEx *field :
         {m_controls.m_editBegin.get(), m_controls.m_editEnd.get(), m_controls.m_editPosition.get()})
        if (field)
            field->SetReadOnly(false);
    g_Logger << u"File Name: " << path << u"\r\n";
    // Keeps input away from the view while its source is being exchanged. ReLoadFile reports
    // failure by its result, so the enabling below is reached in that case too.
    EnableViewWindow(false);
    const bool loaded = ReLoadFile(path, indexPath);
    UpdateDurationInfo();
    EnableViewWindow(true);
    g_Logger << u"CSheartailAppView::LoadMediaFile - OUT#regular\r\n\r\n";
    if (m_options.m_AutoBackupProjects1 != 0)
        SetTimer(shell::kTimerAutoBackup, shell::kAutoBackupPeriodMs);
    return loaded ? 1 : 0;
}

void CSheartailAppView::InitPath(const QString &path, int kind)
{
    g_Logger << u"CSheartailAppView::InitPath - IN\r\n{\r\n";
    // Kind 1 is the output folder, other values the input folder. The commands follow what the
    // loader ended up with, so a path that yields no folder marks it as unknown.
    const QString &target = m_sourceLoader->SetFolder(path, kind);
    changeCommandState([known = !target.isEmpty(), kind](shell::CommandContext &c) {
        (kind == 1 ? c.outputFolderKnown : c.inputFolderKnown) = known;
    });
    g_Logger << u"}\r\nCSheartailAppView::InitPath - OUT\r\n";
}

void CSheartailAppView::InitFileName(QString &path, int kind) const
{
    g_Logger << u"CSheartailAppView::InitFileName - IN\r\n";
    path = m_sourceLoader->CompleteFileName(path, kind);
    g_Logger << u"CSheartailAppView::InitFileName - OUT\r\n";
}

bool CSheartailAppView::OnFileClose()
{
    if (refuseWhileSourceChanges("OnFileClose"))
        return false;
    // The work goes: its changes are asked about first, and afterwards nothing is left to ask about.
    if (!AskSaveProjectChanges())
        return false;
    // The preview goes before the library's files because it is built from pointers to library
    // items.
    DestroyPreviewPlayer();
    ClearMediaFiles();
    CloseCurrentSource();
    CloseStreamSelection();
    m_save->ClearSaveModes();
    // One -1 for each stream kind, meaning none saved, so the closed file's choices do not carry
    // over to the next file.
    m_preview->SetSavedStreams({-1, -1, -1});
    m_app.UpdateMainWindowTitle(QString());
    ResetProjectTabs();
    RecalcLayout();
    return true;
}

// ---- the source's preparation ----

bool CSheartailAppView::ReLoadFile(const QString &path, const QString &indexPath)
{
    return m_sourceLoader->ReLoadFile(path, indexPath);
}

void CSheartailAppView::SourceLoaderPanelHost::ResetOutputStreamMode()
{
    m_view.m_save->SetOutputStreamMode(0);
}

bool CSheartailAppView::prepareAsfSource(QString &path)
{
    // A repaired copy belongs to one source; the one made for the previous file must not be taken
    // for this file's.
    m_asfRepairedPath.clear();
    bool again = false;
    // PreprocessASF may change path and ask for another look at the result through again. The loop
    // ends when a pass leaves again false, while an abort ends it with false. Both flags start
    // anew in each pass.
    do {
        bool abort = false;
        again = false;
        g_Logger << u"CSheartailAppView::PreprocessASF BEGIN\r\n";
        PreprocessASF(path, again, abort);
        g_Logger << u"CSheartailAppView::PreprocessASF END\r\n";
        if (abort)
            return false;
    } while (again);
    return true;
}

void CSheartailAppView::showSourceInWindows(const QString &path)
{
    // An empty path tells the batch manager that there is no source.
    TellBatchManagerSource(!path.isEmpty());
    if (m_controls.m_editPosition)
        m_controls.m_editPosition->SetTime(0);
    RestoreVolume(false);
    m_playbackPanel->setEditingPlayback(false);
    ShowPlayPauseButton(false);
    {
        const medialib::ProfiledStep timing("ReloadFile_InitGPSParser");
        InitGPSParser(path);
    }
    {
        const medialib::ProfiledStep timing("ReloadFile_InitMap");
        InitMap();
    }
    // The player must exist by now. With picture or sound it is paused and put at the start, and
    // the second argument is the source's length, or 0 where the length is not positive.
    if (editingPlayerOwner()->HasVideo() || editingPlayerOwner()->HasAudio()) {
        (void)editingPlayerOwner()->Pause();
        const medialib::ProfiledStep timing("ReloadFile_PlayerAdv_SetPosition");
        (void)editingPlayerOwner()->SetPosition(0, source().length > 0 ? source().length : 0);
        Invalidate();
    }
    // The File items follow the loaded source (UpdateMenuItems); the list items follow their windows.
    changeCommandState([repairable = !RepairableWindowsMediaFile().isEmpty()](shell::CommandContext &c) {
        c.windowsMedia = repairable;
        c.inputFolderKnown = true;
        c.projectSaves = c.fragmentSaves = true;
    });
    UpdateSelectedFragmentSaveState();
    if (m_controls.m_btnCalcFileSize)
        m_controls.m_btnCalcFileSize->setEnabled(IsFileSizeCalculable());
    UpdateZoomMenuItems(1, 0);
    SetInitialTimeFormat();
    const bool hasVideo = editingPlayerOwner()->HasVideo() != 0;
    if (QWidget *shot = GetDlgItem(shell::kCtlScreenshot))
        shot->setEnabled(hasVideo);
    // No screenshot has been taken from this source yet, so there is none to browse to; the last
    // one is forgotten below for the same reason.
    if (QWidget *browse = GetDlgItem(shell::kCtlBrowseScreenshot))
        browse->setEnabled(false);
    m_toolsPanel->ForgetLastScreenshot();
    RecalcLayout();
    // Only the library's first item decides. With an empty library the command keeps its state.
    if (!mediaLibraryItems().empty())
        EnableIndexMPEG2Item(IsMpegItem(mediaLibraryItems().front()));
    SetFocus();
}

void CSheartailAppView::showLoadedSource(bool warnSingleFrame)
{
    m_save->ClearOutputTitle();
    // The box is modal, so the movie information and the buttons are refreshed only once the user
    // has closed it.
    if (warnSingleFrame) {
        CDlgOK box(GetWidget());
        box.m_strMessage = ::GetLocalizedString("spl_exclamation_warning", "Warning!") + u'\n' +
                           ::GetLocalizedString("spl_media_consist_of_one_frame", "Video consist of one single frame") +
                           u'\n' + ::GetLocalizedString("spl_trimming_impossible", "Trimming is impossible");
        box.m_bCenterText = true;
        box.m_nHeight = 155;
        box.DoModal();
    }
    UpdateMovieInformation();
    UpdateCameraSwitchButtons();
    UpdateVideoPanelButtons();
}

// Builds a graph for this question alone: the file is added as a source and its video pins are
// asked what seeking they offer, but nothing is run. On failure seekable may still be true, so the
// result has to be looked at before it.
HRESULT CSheartailAppView::CheckIndexNeeded(const QString &path, bool &seekable)
{
    // The ASF reader's video pin tells whether the file seeks without an index.
    seekable = true;
    using namespace platform::graph;
    platform::ComPtr<IBaseFilter> reader;
    // Not used further. Creating it makes the method fail early where the ASF reader is not
    // available.
    HRESULT hr = createInstance(media::kWMAsfReader, IID_IBaseFilter, reader.putVoid());
    if (FAILED(hr))
        return hr;
    platform::ComPtr<IGraphBuilder> graph;
    hr = createInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph.putVoid());
    if (FAILED(hr))
        return hr;
    const std::u16string file = path.toStdU16String();
    platform::ComPtr<IBaseFilter> source;
    hr = graph->AddSourceFilter(file.c_str(), file.c_str(), source.put());
    if (FAILED(hr))
        return hr;
    std::vector<platform::ComPtr<IPin>> pins;
    (void)CollectFilterPins(source.get(), &IsVideoOutputPin, pins);
    platform::ComPtr<IMediaSeeking> seeking;
    // If several video pins offer seeking, the last one is kept; if none does, the answer is
    // E_FAIL.
    for (const platform::ComPtr<IPin> &pin : pins) {
        platform::ComPtr<IMediaSeeking> candidate;
        if (SUCCEEDED(pin->QueryInterface(IID_IMediaSeeking, candidate.putVoid())) && candidate)
            seeking = candidate;
    }
    if (!seeking)
        return E_FAIL;
    std::uint32_t capabilities = 0;
    // In DirectShow the three lowest bits stand for absolute, forward and backward seeking, and
    // one of them is enough. Capabilities of 0x18 give 0x18 & 7 = 0, not seekable; 0x19 gives 1,
    // seekable.
    seekable = SUCCEEDED(seeking->GetCapabilities(&capabilities)) && (capabilities & 7u) != 0;
    (void)graph->RemoveFilter(source.get());
    return S_OK;
}

bool CSheartailAppView::IsContentProtected(const QString &path) const
{
    // A file whose header cannot be read counts as not protected.
    const std::unique_ptr<CAsfReader, decltype(&DeleteAsfReader)> reader(CreateAsfReaderW(path), &DeleteAsfReader);
    // The reader comes from CreateAsfReaderW and has to go back through DeleteAsfReader, hence the
    // deleter. A null reader ends the test at false before it is used.
    return reader && reader->IsContentProtected();
}

// Has the edit engine write the source anew into another file and waits here until that run is
// over, handling messages meanwhile. folder goes in as the place for the result and comes out as
// the full target path; it is changed before the run starts, so a false result can come with a
// changed folder too.
bool CSheartailAppView::RemuxSourceFile(const QString &sourcePath, QString &folder)
{
    if (editingPlayerOwner() && m_playbackPanel->isEditingPlayback())
        (void)editingPlayerOwner()->Pause();
    IModuleConfig *config = m_pIModuleConfig.get();
    if (!config || !m_pIEditEngineControl)
        return false;
    const QString configureFailed = ::GetLocalizedString("spl_err_configure_failed", "Remux failed: Configure failed");
    if (FAILED(setParam(config, editengine::Param::Source, platform::Variant(sourcePath)))) {
        platform::ui::MessageBox(GetWidget(), configureFailed, ProductCaption(), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    const QString target = editing::RemuxTargetPath(sourcePath, folder);
    folder = target;
    (void)setParam(config, editengine::Param::Output, platform::Variant(target));
    const QString job = editing::RemuxJobText(sourcePath, target);
    if (job.isEmpty())
        return false;
    // The job text and the cleared flags complete the settings. The commit below comes only after
    // both were accepted, so the engine is not started on half a job.
    if (FAILED(setParam(config, editengine::Param::JobText, platform::Variant(job))) ||
        FAILED(setParam(config, editengine::Param::FlagsSet, platform::Variant(std::uint32_t{0})))) {
        platform::ui::MessageBox(GetWidget(), configureFailed, ProductCaption(), MB_OK | MB_ICONINFORMATION);
        return false;
    }
    (void)config->CommitChanges(nullptr);

    // The run is followed by the editing runs' stop handling, which marks it finished and reports
    // the engine's error; a batch-run mark keeps its result boxes away.
    editing::EditingRun &run = Run();
    // The dialog object is kept between runs, and its window is created only when it does not
    // exist.
    if (!m_progress)
        m_progress = std::make_unique<CDialogProgress>(GetWidget());
    if (!m_progress->IsWindow())
        (void)m_progress->Create(dialogs::progress::kTemplate, GetWidget());
    m_progress->SetOperation(ProgressOperation::RemuxSource);
    // The error code decides at the end whether this run failed, so one left by an earlier run
    // must be gone.
    run.ClearEngineError();
    // The old mark is kept and put back both after a failed start and after the wait, so a remux
    // done within a batch run does not end the batch's own marking.
    const bool batchRun = run.IsBatchRun();
    run.SetBatchRun(true);
    run.BeginOtherRun();
    // An engine that did not start will report no stop, so the stop handling is called directly to
    // close the run begun just above.
    if (FAILED(m_pIEditEngineControl->Start())) {
        run.OnProcessingStop();
        run.SetBatchRun(batchRun);
        return false;
    }
    SetTimer(shell::kTimerRunProgress, 100);
    m_progress->BeginRun();
    m_progress->SetEditEngineControl(m_pIEditEngineControl.get());
    if (QWidget *window = m_progress->GetWidget())
        window->show();
    // The stop handling ends the wait; should the stop never come (no callback attached), an engine
    // that has had no job for a while ends it too.
    QElapsedTimer idle;
    // True ends the wait. A failed query or a percentage of 0 or more counts as work and clears
    // the idle clock; a negative one lets it run. If -1 is seen for 3 s, then 40, then -1 again,
    // the clock starts afresh and must pass 5 s before the wait is given up.
    const auto over = [this, &run, &idle] {
        if (run.IsRunFinished())
            return true;
        std::int32_t percent = 0;
        if (FAILED(m_pIEditEngineControl->GetProgress(&percent)) || percent >= 0) {
            idle.invalidate();
            return false;
        }
        if (!idle.isValid())
            idle.start();
        return idle.elapsed() > 5000;
    };
    // Repeats the wait until over holds. Messages are handled in between, which keeps the progress
    // window alive and lets the stop handling run.
    while (!platform::ui::WaitPumping(over, 1000)) {
    }
    run.SetBatchRun(batchRun);
    KillTimer(shell::kTimerRunProgress);
    const bool cancelled = m_progress->IsCancelled();
    if (QWidget *window = m_progress->GetWidget())
        window->hide();
    // A run that failed, or wrote nothing, leaves no usable file behind.
    if (run.GetErrorCode() != 0 || (!cancelled && QFileInfo(target).size() <= 0)) {
        platform::ui::MessageBox(
            GetWidget(),
            ::GetLocalizedString("spl_err_remuxing_failed", "Remux failed because media file is corrupted"),
            ProductCaption(), MB_OK | MB_ICONERROR);
        return false;
    }
    // A cancelled run without an engine error shows no box, even if the target is empty, and
    // returns false.
    return !cancelled;
}

void CSheartailAppView::ApplyAviDemuxerChoice()
{
    // False means there is no changed profile to pass on, so the engine is left alone.
    if (!editing::ApplyAviDemuxerChoice(g_ComponentProfile, m_options.m_AviDemuxer))
        return;
    if (m_pIModuleConfig) {
        (void)setParam(m_pIModuleConfig.get(), editengine::Param::ComponentProfile,
                       platform::Variant(g_ComponentProfile));
        (void)m_pIModuleConfig->CommitChanges(nullptr);
    }
}

void CSheartailAppView::ApplyAviDemuxerSetting()
{
    // The profile has to be in place before the player is built again, since only the rebuilt
    // player opens the loaded source with it.
    ApplyAviDemuxerChoice();
    rebuildEditingPlayerInPlace(false);
}

void CSheartailAppView::rebuildEditingPlayerInPlace(bool restoreVolume)
{
    // The loaded source's player built again (a renderer or demultiplexer changed), at the same
    // place and in the same state.
    if (!source().loaded || !editingPlayerOwner())
        return;
    // The state and the position are read before the player is stopped and reset, as they could
    // not be had from it afterwards. Without a timeline control the place is 0.
    const bool running = editingPlayerOwner()->GetState(100) == 2;
    ISliderControl *slider = TimelineControl();
    const std::int64_t position = slider ? slider->GetPosition() : 0;
    (void)editingPlayerOwner()->Stop();
    editingPlayerOwner()->Reset();
    (void)editingPlayerOwner()->Init();
    // The player has just been set up anew, so its video windows are attached again before it is
    // positioned. The slider's position is a place on the timeline and is turned into source time
    // for the player.
    AttachVideoWindows();
    if (restoreVolume)
        RestoreVolume(false);
    (void)editingPlayerOwner()->SetPosition(slider ? slider->ToSourceTime(position) : position, source().length);
    // Only a player that was running is started again; a paused or stopped one just stands at its
    // old place.
    if (running)
        (void)editingPlayerOwner()->Run();
}

// ---- the editing set-up ----

bool CSheartailAppView::InitClipwright(const QString &path)
{
    DestroyEditingPlayer();
    g_Logger << u"CSheartailAppView::InitClipwright - IN\r\n{\r\n";
    if (m_cameraExtraView) {
        m_cameraExtraView->DestroyWindow();
        m_cameraExtraView.reset();
    }
    if (QWidget *view = GetWidget())
        view->repaint();
    // A rear camera chosen before stays chosen.
    const int camera = GetCameraTabIndex();
    // The camera was read before this call clears the settings. Index 0 is the default camera and
    // needs no switch back.
    EraseAllSettings();
    if (camera > 0)
        SwitchCamera(camera);
    // Set after the settings are erased, so that the new path is not wiped with the old ones.
    SetSourcePath(path);

    if (!m_pIModuleConfig) {
        g_Logger << u"}\r\n";
        return false;
    }
    g_Logger << u"InitClipwright - try\r\n";
    // A project's files are media files: the engine opens the first of them.
    const QString engineSource = source().probe.GetFileType() == media::FileType::TimelineProject &&
                                         !source().probe.GetTimelineSourcePath().isEmpty()
                                     ? source().probe.GetTimelineSourcePath()
                                     : path;
    if (FAILED(setParam(m_pIModuleConfig.get(), editengine::Param::Source, platform::Variant(engineSource)))) {
        EraseAllSettings();
        platform::ui::MessageBox(GetWidget(),
                                 ::GetLocalizedString("spl_wr_src_file_not_set", "Source file has not been set"),
                                 ProductCaption(), MB_OK | MB_ICONERROR);
        g_Logger << u"}\r\n";
        return false;
    }
    // Measures the file that was opened, which for a project is the project file and not its
    // media. A failure is reported but does not stop the opening, unlike the failures around it.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        m_sourceLoader->SetFileSize(file.size());
        file.close();
    } else {
        platform::ui::MessageBox(GetWidget(),
                                 ::GetLocalizedString("spl_err_cant_get_file_size", "Can't get the file size"),
                                 ProductCaption(), MB_OK | MB_ICONERROR);
    }
    g_Logger << u"InitClipwright - 5\r\n";

    bool built = false;
    {
        const medialib::ProfiledStep timing("InitClipwright_InitVideoWindow");
        built = InitVideoWindow();
    }
    if (!built) {
        // Protection gets a message of its own only for an ASF file with a player object present.
        // The header is read last in the chain, so other files are not opened for it.
        if (editingPlayerOwner() && source().probe.GetFileType() == media::FileType::Asf && IsContentProtected(path))
            platform::ui::MessageBox(GetWidget(),
                                     ::GetLocalizedString("spl_err_drm_protection",
                                                          "Windows Media File is DRM-protected and is "
                                                          "not supported by the current version"),
                                     errorCaption(), MB_OK | MB_ICONINFORMATION);
        else
            platform::ui::MessageBox(
                GetWidget(),
                ::GetLocalizedString("spl_source_file", "Source File") + u' ' +
                    ::GetLocalizedString("spl_err_is_not_supported", "is not supported or damaged"),
                ProductCaption(), MB_OK | MB_ICONINFORMATION);
        g_Logger << u"InitVideoWindow FAILED\r\n";
        EraseAllSettings();
        DestroyEditingPlayer();
        g_Logger << u"}\r\n";
        return false;
    }
    g_Logger << u"InitClipwright - 6\r\n";
    EnableEditingControls(true);
    // The video window the nothing-loaded state hid.
    if (m_controls.m_videoWindow && EditingPlayerHasVideo())
        m_controls.m_videoWindow->show();
    // May be null. The timeline steps are then skipped, while the length and the buttons are still
    // set up.
    ISliderControl *slider = TimelineControl();
    {
        const medialib::ProfiledStep timing("InitClipwright_InitTimeLine");
        InitTimeLine();
    }
    if (slider) {
        const medialib::ProfiledStep timing("InitClipwright_Slider.MakeActive");
        slider->MakeActive(true);
        // InitSourceLength below takes its key frame route only if m_sliderConfig is set, so the
        // configuration has to be fetched first, and that after InitTimeLine has described the
        // source to the control.
        SetSliderConfig(slider->GetConfig());
        EnableKFrameAccuracyItems(m_sliderConfig != nullptr);
    }
    UpdateMenuItems();
    for (const int id : {shell::kCtlNextFrame, shell::kCtlPrevFrame, shell::kCtlNextKeyFrame, shell::kCtlPrevKeyFrame})
        if (QWidget *button = GetDlgItem(id))
            button->setEnabled(true);

    InitSourceLength();
    // Possible only now that InitSourceLength has found the length.
    editingPlayerOwner()->ClampStopPosition(source().length);
    if (slider) {
        // An unknown length becomes 1, so the range is never empty. A position left from a longer
        // source goes back to the start: at 500 with a new length of 300 it becomes 0.
        slider->SetLength(source().length > 0 ? source().length : 1);
        if (slider->GetPosition() > slider->GetLength())
            slider->SetPosition(0);
    }
    for (const int id : {shell::kCtlOutput, shell::kCtlSaveAllFragments, shell::kCtlSlicing})
        if (QWidget *control = GetDlgItem(id))
            control->setEnabled(true);
    for (controls::CSkinEditFramesEx *field :
         {m_controls.m_editBegin.get(), m_controls.m_editEnd.get(), m_controls.m_editPosition.get()})
        if (field)
            field->setEnabled(true);
    UpdateSelectedFragmentSaveState();
    g_Logger << u"}\r\nCSheartailAppView::InitClipwright - OUT\r\n";
    return true;
}

bool CSheartailAppView::InitVideoWindow()
{
    g_Logger << u"CSheartailAppView::InitVideoWindow - IN\r\nInitVideoWindow: PreDel\r\n";
    // InitClipwright has done this already, but the method does not count on it: the old player
    // must be gone before the next one is opened.
    DestroyEditingPlayer();
    g_Logger << u"InitVideoWindow: Del Success\r\n";
    // An exception during the opening or the window set-up becomes a message and false, which
    // InitClipwright treats like any other file that did not open.
    try {
        if (FAILED(m_sourceLoader->OpenEditingPlayer()))
            return false;
        g_Logger << u"InitVideoWindow: 0\r\n";
        (void)editingPlayerOwner()->SetCallback(m_playerCallback.get());
        for (const int id : {shell::kCtlPlay, shell::kCtlStop})
            if (QWidget *button = GetDlgItem(id))
                button->setEnabled(true);
        g_Logger << u"InitVideoWindow: 1\r\n";
        // Cleared first and set only for sound without a picture, so an audio file's setting does
        // not stay on for the video opened next.
        m_sourceLoader->SetAudioOnlyVideoArea(false);
        if (editingPlayerOwner()->HasVideo()) {
            AttachVideoWindows();
            if (QWidget *view = GetWidget())
                view->update();
        } else if (editingPlayerOwner()->HasAudio()) {
            m_sourceLoader->SetAudioOnlyVideoArea(true);
            Invalidate();
        }
        g_Logger << u"InitVideoWindow: 5\r\n";
        SetFocus();
        g_Logger << u"CSheartailAppView::InitVideoWindow - OUT\r\n";
        return true;
    } catch (...) {
        platform::ui::MessageBox(GetWidget(),
                                 ::GetLocalizedString("spl_err_unknown_exception", "Unknown exception detected"),
                                 errorCaption(), MB_OK | MB_ICONERROR);
        return false;
    }
}

void CSheartailAppView::InitTimeLine()
{
    ISliderControl *slider = TimelineControl();
    // The source and index names come from the player, so without one there is nothing to
    // describe.
    if (!slider || !editingPlayerOwner())
        return;
    // This local hides the view's method of the same name, which is why that is called through
    // this-> below.
    SliderSourceDescription source;
    source.sourcePath = editingPlayerOwner()->GetSourceFileName();
    source.fileType = this->source().probe.GetFileType();
    source.componentProfile = g_ComponentProfile;
    source.indexPath = editingPlayerOwner()->GetIndexFileName();
    source.componentsKey = GetComponentsRegistryPath();
    source.previewVideoStream = GetPreviewStreamIndex(0);
    source.previewAudioStream = GetPreviewStreamIndex(1);
    source.audioPeaksFolder = GetAudioCurvePeaksFolder();
    // The sense is turned round: a curve that follows the slider gives 0, a detached one 1.
    source.audioCurveDetached = GetAudioCurveFollowSlider() ? 0 : 1;
    std::vector<tagMEDIAFILEINFO> infos;
    KVN_TimeLine timeline;
    bool isProject = false;
    if (source.fileType == media::FileType::TimelineProject) {
        // The value for a project none of whose clips is in the library; otherwise the first such
        // clip's type replaces it below.
        source.mediaType = this->source().probe.GetTimelineSourceFileType();
        CTimelinesXml reader;
        // The tests for empty groups and tracks come before the first track is read further down.
        // Only track 0 of group 0 is used.
        if (reader.LoadFile(this->source().path) == S_OK && SUCCEEDED(reader.ReadTimeline(timeline)) &&
            !timeline.groups.empty() && !timeline.groups[0].tracks.empty()) {
            // A project its file could not hold again (a path with a double quote or too long) is
            // not laid out.
            QString text;
            // The text itself is thrown away; writing it is the test.
            isProject = WriteTimelineText(timeline, text);
            std::vector<const MediaLibraryItemInfo *> items;
            for (const KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips)
                if (const MediaLibraryItemInfo *item = FindMediaFileByPath(clip.src))
                    items.push_back(item);
            // Sized once, before addresses of its elements go into source.mediaInfo; growing it
            // later would leave those pointers dangling. Clips whose file the library lacks are
            // skipped, so three clips with one unknown give two records.
            infos.resize(items.size());
            for (std::size_t i = 0; i < items.size(); ++i)
                items[i]->m_probe.ExportInfo(&infos[i]);
            if (!items.empty())
                source.mediaType = items.front()->m_probe.GetFileType();
            source.hasAllIndexes = TimelineHasAllIndexes(timeline) ? 1 : 0;
        }
        for (const tagMEDIAFILEINFO &info : infos)
            source.mediaInfo.push_back(&info);
    }
    (void)slider->SetSourceDescription(&source);
    // Freed only after the control has been given the description, which points at these records.
    // source.mediaInfo must not be used after this.
    for (tagMEDIAFILEINFO &info : infos)
        FreeMediaFileInfo(&info);
    // The control lays a project's clips out from its timeline.
    if (isProject)
        (void)slider->SetTimeline(timeline, false);
    ShowDragFilesWindow(false);
    // Read back from the control after the new source is set, so that the scale slider shows the
    // step in force.
    if (m_controls.m_scaleSlider)
        m_controls.m_scaleSlider->SetTickIndex(slider->GetZoomStep());
}

void CSheartailAppView::InitSourceLength()
{
    // There are two ways to the length. With a slider configuration, and no screen capture ASF, it
    // comes from the key frame and duration positions; otherwise, or if that gives nothing above
    // 0, the engine is asked.
    m_sourceLoader->SetLastKeyFrameTime(0);
    if (m_sliderConfig && editingPlayerOwner() && !editingPlayerOwner()->IsScreenCaptureAsf()) {
        g_Logger << u"ReLoadFile: GetLastKFrame\r\n";
        std::int64_t last = GetLastKeyFramePosition();
        (void)CorrectTime(last, false);
        m_sourceLoader->SetLastKeyFrameTime(last);
        m_sourceLoader->SetLength(GetMovieDurationPosition());
        // A length of 0 or less falls through to the engine, whose answer then replaces both
        // values set here.
        if (source().length > 0)
            return;
    }
    if (!m_pIModuleConfig)
        return;
    // The same choice as in InitClipwright: for a project the engine gets the media file named in
    // it, not the project file.
    const QString engineSource = source().probe.GetFileType() == media::FileType::TimelineProject &&
                                         !source().probe.GetTimelineSourcePath().isEmpty()
                                     ? source().probe.GetTimelineSourcePath()
                                     : source().path;
    if (FAILED(setParam(m_pIModuleConfig.get(), editengine::Param::Source, platform::Variant(engineSource)))) {
        EraseAllSettings();
        platform::ui::MessageBox(GetWidget(),
                                 ::GetLocalizedString("spl_wr_src_file_not_set", "Source file has not been set"),
                                 ProductCaption(), MB_OK | MB_ICONERROR);
        return;
    }
    (void)SetEngineIndexFile();
    // Asked after the source and its index file have been set, so that the engine answers for this
    // file with its index.
    platform::Variant value;
    double seconds = 0.0;
    if (SUCCEEDED(m_pIModuleConfig->GetValue(&editengine::Param::SourceLength, &value)))
        seconds = value.toDouble();
    // A failed query leaves seconds at 0.0 and is reported here too. The warning does not end the
    // method; a length of 0 is then stored.
    if (!(seconds > 0.0))
        platform::ui::MessageBox(
            GetWidget(), ::GetLocalizedString("spl_err_cant_get_source_file_length", "Can't get source file length"),
            ProductCaption(), MB_OK | MB_ICONWARNING);
    // Seconds become units of 100 ns: 2.5 s gives 25,000,000, and smaller fractions are cut off.
    // On this route the end of the source also serves as the last key frame's time.
    const auto length = static_cast<std::int64_t>(seconds * 10'000'000.0);
    m_sourceLoader->SetLastKeyFrameTime(length);
    m_sourceLoader->SetLength(length);
}

HRESULT CSheartailAppView::SetEngineIndexFile()
{
    // A missing player is a failure, whereas a missing engine is none, since there is nobody to
    // tell about an index.
    if (!editingPlayerOwner())
        return E_FAIL;
    if (!m_pIModuleConfig)
        return S_OK;
    const std::int32_t type = source().probe.GetFileType();
    // The first match wins: an index of MPEG audio, then the loader's index for the MPEG family,
    // and otherwise an explicit NoIndex, so that a previous file's index does not stay set. The
    // audio index needs both the option and an index that exists.
    if (type == media::FileType::MpegAudio && m_options.m_IndexMPA != 0 && CMPAIndexer::IsIndexed(source().path)) {
        (void)setParam(m_pIModuleConfig.get(), editengine::Param::IndexFile,
                       platform::Variant(CMPAIndexer::GetIndexFileName(source().path)));
        return S_OK;
    }
    if (const QString &indexPath = m_sourceLoader->GetIndexPath();
        media::FileType::IsMpegFamily(type) && !indexPath.isEmpty()) {
        (void)setParam(m_pIModuleConfig.get(), editengine::Param::IndexFile, platform::Variant(indexPath));
        return S_OK;
    }
    (void)setParam(m_pIModuleConfig.get(), editengine::Param::NoIndex, platform::Variant(QString()));
    return S_OK;
}

void CSheartailAppView::SetInitialTimeFormat()
{
    const bool hasVideo = editingPlayerOwner() && editingPlayerOwner()->HasVideo();
    // Stays null without video, or when the player gives no media type; the time mode is then
    // chosen from the remaining values.
    GUID subtype = GUID_NULL;
    if (hasVideo)
        if (const auto type = editingPlayerOwner()->GetVideoMediaType())
            subtype = type->subtype;
    SwitchTimeFormat(
        editing::InitialTimeMode(hasVideo, m_options.m_timeMode, source().length, subtype, m_sliderConfig != nullptr));
}

void CSheartailAppView::InitFACapability()
{
    g_Logger << u"CSheartailAppView::InitFACapability\r\n";
    // Sets both flags in one change, so the commands do not see a new availability with an old
    // check mark.
    const auto setItem = [this](bool enabled, bool checked) {
        changeCommandState([enabled, checked](shell::CommandContext &c) {
            c.frameAccuracyAvailable = enabled;
            c.frameAccuracyOn = checked;
        });
    };
    platform::graph::MediaType type;
    bool haveType = false;
    // Only the first chosen video stream is judged. With no selection, an empty one or an
    // unreadable type, haveType stays false and the source counts as not capable.
    if (HasEditingStreamSelection()) {
        const std::vector<std::int32_t> streams = GetEditingStreams(0);
        haveType =
            !streams.empty() && SUCCEEDED(source().probe.GetStreamMediaType(kStreamVideo, streams.front(), &type));
    }
    bool capable = false;
    if (haveType) {
        // May change the subtype, so it comes before the capability test; the check further down
        // gets the adjusted type as well.
        editing::NormalizeDiv3(type);
        // For a project the type of its media counts, not that of the project file.
        const std::int32_t fileType = source().probe.GetFileType() == media::FileType::TimelineProject
                                          ? source().probe.GetTimelineSourceFileType()
                                          : source().probe.GetFileType();
        capable = editing::IsFrameAccuracyCapable(fileType, type.subtype);
    }
    // A loaded preview project ends here even if its format is capable.
    if (!capable || m_previewProjectLoaded) {
        setItem(false, false);
        UpdateSmartTrimmingPage({});
        return;
    }
    // Capable, but the mode is not 1: the command is offered unchecked, and the encoder check is
    // not run.
    if (m_currentAccuracyMode != 1) {
        UpdateSmartTrimmingPage({});
        setItem(true, false);
        g_Logger << u"CSheartailAppView::InitFACapability END\r\n";
        return;
    }
    // The state to start from; the check below may correct it.
    setItem(true, true);
    FrameAccuracyCheckRequest request;
    request.formatSupported = true;
    // For a project this is the library's first file. Otherwise it is the file the player has
    // open, or the source path if there is no player.
    request.sourcePath =
        source().probe.GetFileType() == media::FileType::TimelineProject && !mediaLibraryItems().empty()
            ? mediaLibraryItems().front().m_path
            : (editingPlayerOwner() ? editingPlayerOwner()->GetSourceFileName() : source().path);
    // Points at the local type, which lives until the check has returned.
    request.videoType = &type;
    request.componentsKey = GetComponentsRegistryPath();
    request.componentProfile = g_ComponentProfile;
    request.preferenceText1 = GetPreferredCodecsText(true);
    request.preferenceText0 = GetPreferredCodecsText(false);
    FrameAccuracyCheckResult result;
    // The callback lets the check open the smart trimming page of the preferences.
    const HRESULT checked = CheckFormatEncoderCapability(
        request, result, GetWidget(), [this] { ShowPreferencesPage(CSmartTrimmingDlg::kTemplateId); });
    // An empty description keeps the codecs chosen before.
    if (!result.description.isEmpty())
        m_chosenCodecs = result.description;
    // E_FAIL turns the command off. Success leaves it available and checks it only if the check
    // found it possible. Other failure codes match neither branch, so the command stays available
    // and on, as set before the check.
    if (checked == E_FAIL) {
        setItem(false, false); // without the capability checker the source is not capable
    } else if (SUCCEEDED(checked)) {
        setItem(true, result.possible);
        UpdateSmartTrimmingPage(result.filters);
    }
    g_Logger << u"CSheartailAppView::InitFACapability END\r\n";
}

std::int32_t CSheartailAppView::GetProbeFileType()
{
    return m_sourceLoader->GetProbeFileType();
}

QString CSheartailAppView::GetProbeFilePath()
{
    return m_sourceLoader->GetProbeFilePath();
}

int CSheartailAppView::GetVideoStreamCount()
{
    // Kind 0 counts the video streams; the audio count below uses 1.
    return m_sourceLoader->GetProbeStreamCount(0);
}

int CSheartailAppView::GetAudioStreamCount()
{
    return m_sourceLoader->GetProbeStreamCount(1);
}

// A reference to the loader's own string, so a caller that needs the present folder after another
// file is opened should copy it.
const QString &CSheartailAppView::GetInputFolder() const
{
    return m_sourceLoader->GetInputFolder();
}

const QString &CSheartailAppView::GetSourceIndexPath() const
{
    return m_sourceLoader->GetIndexPath();
}
