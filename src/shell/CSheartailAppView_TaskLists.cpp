/*
 * Moves task lists and single tasks between files, the batch manager and the editor. OnTaskListCmd
 * turns the batch manager's messages into calls on the view; loading goes on through LoadFile and
 * saving through SaveTaskListFile. Opening a task puts its files into the media library, applies
 * its timeline and then selects it again in the batch manager, with m_sourceLoaded telling whether
 * the editor took it. Dropped files become tasks, media files after their length has been
 * measured. Work on the batch manager is skipped while there is none.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CMainFrame.h"
#include "shell/ProjectFileDialogs.h"

#include "core/ComponentLoader.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "editing/TaskListFiles.h"

#include "platform/ui/MessageBox.h"

#include <QFileInfo>
#include <QWidget>

// Task lists and join lists from the view: the batch manager's commands, the file dialogs of task
// lists, lists handed over by LoadFile, opening a batch task in the editor, files dropped on the
// batch manager and the comparison of the edit with the current task.

namespace {

QString localized(const char *key, const char *defaultText)
{
    return GetLocalizedString(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

constexpr UINT kListDialogFlags = 0x801006;

// The eight menu entries of the batch manager's state: submenu position, command, bit.
struct BatchMenuEntry
{
    int submenu;
    UINT command;
    WPARAM bit;
};
// Commands 33209 and 32846 stand under submenus 5 and 0 with the same bit, so both menus stay in
// step.
constexpr BatchMenuEntry kBatchMenuEntries[] = {
    {5, 32845, 0x4}, {5, 33209, 0x8}, {5, 32846, 0x8}, {0, 33209, 0x8},
    {0, 32846, 0x8}, {5, 32844, 0x1}, {5, 32874, 0x2}, {5, 32843, 0x10},
};

} // namespace

// lParam names the command and wParam carries its argument, such as the task index for 5, the
// state bits for 6 and the clip index for 7. Unknown commands are ignored.
void CSheartailAppView::OnTaskListCmd(WPARAM wParam, LPARAM lParam)
{
    switch (lParam) {
    case 0:
        StartBatchProcessing(static_cast<std::int32_t>(wParam));
        break;
    case 1:
        (void)AddTaskToBatchList();
        break;
    case 2:
        OnLoadTaskList();
        break;
    case 3:
        OnSaveTaskList();
        break;
    case 4:
        OnSaveTaskListAs();
        break;
    case 5:
        EditTask(static_cast<int>(wParam));
        break;
    case 6:
        // Each state message sets all the entries, so a clear bit greys its command. With wParam
        // 0x9, 32844 (0x1) and both pairs of 33209 and 32846 (0x8) are enabled, while 32845, 32874
        // and 32843 are greyed.
        for (const BatchMenuEntry &entry : kBatchMenuEntries)
            if (platform::ui::Menu *menu = frameSubMenu(entry.submenu))
                menu->EnableMenuItem(entry.command, MF_BYCOMMAND | ((wParam & entry.bit) ? MF_ENABLED : MF_GRAYED));
        break;
    case 7:
        OpenSelectedTask(static_cast<int>(wParam));
        break;
    case 8:
        (void)UpdateSelectedBatchTask();
        break;
    case 9:
        AddFilesToTaskList();
        break;
    default:
        break;
    }
}

// ---- files of task lists ----

void CSheartailAppView::OnLoadTaskList()
{
    QString filter =
        QStringLiteral("Task List Files (*.xtl)|*.xtl;*.cue|CUE Files (*.cue)|*.cue|All files (*.*)|*.*||");
    LocalizeFilterString(filter);
    CDialogOpenTaskList dialog(QString(), QString(), kListDialogFlags, filter, GetWidget());
    if (dialog.DoModal() != IDOK)
        return;
    LoadFile(dialog.GetPathName(), true, true);
}

// Returns the path written to, or the given path if the dialog is cancelled or there is no batch
// manager. The result alone does not tell success, so callers must look at saved.
QString CSheartailAppView::SaveTaskListFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory)
{
    saved = false;
    if (!m_batchManager)
        return path;
    QString target = path;
    if (ask) {
        QString filter = QStringLiteral("Task List Files (*.xtl)|*.xtl|All files (*.*)|*.*||");
        LocalizeFilterString(filter);
        QString initial = m_batchManager->GetTaskListFileName();
        if (initial.isEmpty())
            initial = localized("spl_tl_noname", "Noname");
        CDialogSaveTaskList dialog(QStringLiteral("xtl"), initial, kListDialogFlags, filter, GetWidget());
        if (dialog.DoModal() != IDOK)
            return path;
        target = dialog.GetPathName();
    }
    saved = m_batchManager->WriteTaskList(target, memory);
    return target;
}

namespace {

// The File menu's Save Task List is greyed while there is nothing to save.
bool batchSaveGreyed(platform::ui::Menu *file)
{
    // A missing menu counts as greyed, so nothing is saved without one. The entry follows bit 0x8
    // of command 6 in OnTaskListCmd.
    return !file || (file->GetMenuState(33209, MF_BYCOMMAND) & MF_GRAYED) != 0;
}

} // namespace

void CSheartailAppView::OnSaveTaskList()
{
    if (!m_batchManager || batchSaveGreyed(frameSubMenu(0)))
        return;
    bool saved = false;
    QString written;
    const QString name = m_batchManager->GetTaskListFileName();
    if (!name.isEmpty()) {
        written = SaveTaskListFile(name, false, saved, nullptr);
    } else {
        written = SaveTaskListFile(QString(), true, saved, nullptr);
        // A cancelled dialog hands back the empty path, so the list stays unnamed and the next
        // save asks again.
        m_batchManager->SetTaskListFileName(written);
    }
    if (!saved)
        return;
    // The backup and the modified mark are cleared after a successful write, so a failed or
    // cancelled save leaves both in place.
    m_app.AddToRecentFileList(written);
    DeleteTaskListBackup();
    SetTaskListModified(false);
}

void CSheartailAppView::OnSaveTaskListAs()
{
    if (!m_batchManager || batchSaveGreyed(frameSubMenu(0)))
        return;
    bool saved = false;
    // Cancelling returns the current name, so setting it again below changes nothing.
    const QString written = SaveTaskListFile(m_batchManager->GetTaskListFileName(), true, saved, nullptr);
    m_batchManager->SetTaskListFileName(written);
    if (!saved)
        return;
    m_app.AddToRecentFileList(written);
    DeleteTaskListBackup();
    SetTaskListModified(false);
}

// An empty file name sends the next OnSaveTaskList to its dialog instead of writing straight to
// the loaded path. Without recovery the loaded list is left as it is.
void CSheartailAppView::OpenTaskListInBatchManager(const QString &path)
{
    if (!m_batchManager)
        return;
    if (m_batchManager->LoadTaskList(path) == S_OK && m_projectRecoveryShown) {
        // A recovered backup is not the user's file: it must be saved under a name of their own.
        m_batchManager->SetTaskListFileName(QString());
        SetTaskListModified(true);
    }
}

void CSheartailAppView::OpenJoinListInJoinManager(const QString &path)
{
    editing::IJoinManager *join = m_projectState.joinManager;
    if (!join)
        return;
    join->LoadJoinList(path);
    if (m_projectRecoveryShown) {
        join->SetJoinListFileName(QString());
        join->SetModified(true);
    }
}

// ---- batch tasks in the editor ----

void CSheartailAppView::EditTask(int index)
{
    // A first group that starts with an autosplit task ends the call silently, while an empty clip
    // list is reported in the batch log.
    if (!m_batchManager)
        return;
    KVN_TimeLine task;
    if (!m_batchManager->GetTask(index, task))
        return;
    if (!task.groups.empty() && !task.groups[0].tasks.empty() &&
        task.groups[0].tasks[0].type == timeline::TaskType::Autosplit)
        return;
    if (task.groups.empty() || task.groups[0].tracks.empty() || task.groups[0].tracks[0].clips.empty()) {
        m_batchManager->AddLogLine(localized("spl_clips_list_is_empty", "Clips list is empty"), 4);
        return;
    }
    if (!OpenTaskForEditing(task))
        return;
    // OpenTaskForEditing clears the selection once the source is loaded, so the task is selected
    // again here. OpenSelectedTask(0) needs that selection and then moves the cursor to the first
    // clip; as the source is loaded by now, it does not come back to EditTask.
    m_batchManager->SelectTask(index);
    m_batchManager->UpdateMenuState();
    OpenSelectedTask(0);
}

// Returns true if a source is loaded once the task's files and timeline have been handed over. A
// first track without clips is accepted, so each use of the first clip is guarded.
bool CSheartailAppView::OpenTaskForEditing(const KVN_TimeLine &task)
{
    if (task.groups.empty() || task.groups[0].tracks.empty())
        return false;
    const KVN_TimeLineTrack &firstTrack = task.groups[0].tracks[0];
    const KVN_TimeLineClip *first = firstTrack.clips.empty() ? nullptr : &firstTrack.clips[0];
    const QString source = first ? first->src : QString();
    const QString index = first ? first->index : QString();

    // The copy is set before the library is touched and dropped at the end, so it is there for the
    // steps of this call and no longer.
    m_projectState.pendingTimeline = std::make_unique<KVN_TimeLine>();
    m_projectState.pendingTimeline->Assign(task);
    if (first)
        m_currentAccuracyMode = first->accuracy;

    std::vector<std::int32_t> added;
    if (task.view) {
        // A task with a view brings its own file list, which replaces the library. Without one,
        // the first clip's source is added to what is already there.
        const MediaFileEntries files = BuildMediaFileListFromView(*task.view);
        ClearMediaFiles();
        added = AppendFilesToMediaLibrary(files, false);
    } else {
        added = AppendFilesToMediaLibrary({{source, index, 2, true}}, false);
    }
    std::vector<int> required;
    if (CMediaLibraryCtrlThumbnails *control = GetMediaLibraryControl(); control && !added.empty())
        control->GetRequiredIndexationItems(required);
    if (m_tempProjectPath.isEmpty())
        m_tempProjectPath = MakeTempFileName(QStringLiteral(".cwp"));

    bool indexing = false;
    if (!required.empty()) {
        // Indexing gets a shared copy of its own, so it does not depend on the caller's task
        // staying alive.
        auto copy = std::make_shared<KVN_TimeLine>();
        copy->Assign(task);
        indexing = IndexMediaLibraryItems(required, 2, copy);
    }
    // When indexing has started, the timeline went along with it; otherwise it is applied right
    // here.
    if (!indexing)
        ApplyProjectTimeline(task);

    bool loaded = false;
    if (m_sourceLoaded) {
        if (m_batchManager)
            m_batchManager->SelectTask(-1);
        if (first && (first->flags & 0x2) != 0)
            if (platform::ui::Menu *control = frameSubMenu(4))
                control->CheckMenuItem(32774, MF_BYCOMMAND | MF_CHECKED);
        m_outputFileName = task.groups[0].output;
        if (m_lblOutputFile) {
            // The label shows the part after the last slash and the tooltip the full path:
            // "/out/a.mp4" gives "a.mp4". Without a slash lastIndexOf returns -1, so the text
            // starts at 0 and the whole name is shown.
            m_lblOutputFile->SetWindowText(m_outputFileName.mid(m_outputFileName.lastIndexOf(u'/') + 1));
            m_lblOutputFile->SetTooltipText(m_outputFileName);
        }
        if (!m_outputFileName.isEmpty())
            if (platform::ui::Menu *menu = frameMenu())
                menu->EnableMenuItem(32920, MF_BYCOMMAND | MF_ENABLED);
        loaded = true;
    }
    m_projectState.pendingTimeline.reset();
    return loaded;
}

void CSheartailAppView::OpenSelectedTask(int clipIndex)
{
    if (!m_batchManager)
        return;
    // With no source loaded, the current task is first opened in the editor, and clipIndex is not
    // used: EditTask goes to the first clip.
    if (!m_sourceLoaded) {
        EditTask(m_batchManager->GetCurrentTaskIndex());
        return;
    }
    KVN_TimeLine task;
    if (!m_batchManager->GetTask(m_batchManager->GetCurrentTaskIndex(), task) || task.groups.empty() ||
        task.groups[0].tracks.empty())
        return;
    const std::vector<KVN_TimeLineClip> &clips = task.groups[0].tracks[0].clips;
    // Another index names no clip of the task: the cursor stays.
    if (clipIndex < 0 || clipIndex >= static_cast<int>(clips.size()))
        return;
    SetCurrentPosition(clips[static_cast<std::size_t>(clipIndex)].start);
}

// ---- files dropped on the batch manager ----

bool CSheartailAppView::IsTaskListFile(const QString &path)
{
    return editing::IsTaskListFile(path);
}

// Gives the file to an engine as its source and reads back the length. Any failure returns false
// and leaves seconds as it was, which the caller takes as an unsupported file.
bool CSheartailAppView::MeasureDroppedMediaFile(const QString &path, double &seconds)
{
    // An engine of its own: the view's engine may be running a job whose source must not change.
    platform::ComPtr<IEditEngineControl> engine;
    ComponentLoadResult result(engine.putVoid());
    if (FAILED(CreateComponentInstance(ComponentRequest(g_ApplicationId, CLSID_EditEngineControl,
                                                        IID_IEditEngineControl),
                                       result)) ||
        !engine)
        return false;
    platform::ComPtr<platform::graph::IModuleConfig> config;
    if (FAILED(engine->QueryInterface(IID_IModuleConfig, config.putVoid())) || !config)
        return false;
    const platform::Variant source(path);
    if (FAILED(config->SetValue(&editengine::Param::Source, &source)))
        return false;
    platform::Variant length;
    if (FAILED(config->GetValue(&editengine::Param::SourceLength, &length)))
        return false;
    seconds = length.toDouble();
    return true;
}

// Gathers the tasks of all dropped files before adding the first one. Folders are skipped, task
// list files can add several tasks, and a media file that cannot be measured is reported without
// stopping the rest.
void CSheartailAppView::AddFilesToTaskList()
{
    QWidget *mainWindow = m_pMainFrame ? static_cast<QWidget *>(m_pMainFrame) : nullptr;
    if (!mainWindow && GetWidget())
        mainWindow = GetWidget()->window();
    if (!m_batchManager || !mainWindow)
        return;
    std::vector<KVN_TimeLine> tasks;
    const int count = m_batchManager->GetDroppedFileCount();
    for (int i = 0; i < count; ++i) {
        const QString path = m_batchManager->GetDroppedFileName(i);
        if (QFileInfo(path).isDir())
            continue;
        if (IsTaskListFile(path)) {
            (void)editing::ReadDroppedTaskList(path, tasks);
            continue;
        }
        double seconds = 0.0;
        if (!MeasureDroppedMediaFile(path, seconds)) {
            (void)platform::ui::MessageBox(
                GetWidget(), path + u' ' + localized("spl_err_is_not_supported", "is not supported or damaged"),
                QStringLiteral("Clipwright"), MB_OK | MB_ICONINFORMATION);
            continue;
        }
        KVN_TimeLine task;
        editing::MakeMediaFileTask(path, seconds, task);
        tasks.push_back(std::move(task));
    }
    // The current index is read before adding and selected again afterwards, so the selection does
    // not depend on what AddTask does to it.
    const int current = m_batchManager->GetCurrentTaskIndex();
    for (KVN_TimeLine &task : tasks) {
        auto offered = std::make_unique<KVN_TimeLine>(std::move(task));
        (void)m_batchManager->AddTask(offered);
    }
    m_batchManager->SelectTask(current);
}

// Builds a task from the editor without asking for a name or showing warnings, and compares it
// with the current batch task. False also means that no comparison was possible, for instance with
// no source or no clips.
bool CSheartailAppView::IsCurrentTaskUnchanged()
{
    if (!m_sourceLoaded || !m_batchManager)
        return false;
    KVN_TimeLine built;
    if (!BuildBatchTask(built, false, false))
        return false;
    KVN_TimeLine current;
    if (!m_batchManager->GetTask(m_batchManager->GetCurrentTaskIndex(), current))
        return false;
    return current.IsEqual(built);
}
