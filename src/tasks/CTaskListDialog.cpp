#include "tasks/CTaskListDialog.h"

#include "tasks/CTaskListCtrl.h"
#include "tasks/TaskListIds.h"

#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "timeline/CLegacyTimelineXml.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <vector>

namespace tasks {

using platform::ui::OFN_ENABLESIZING;
using platform::ui::OFN_FILEMUSTEXIST;
using platform::ui::OFN_HIDEREADONLY;
using platform::ui::OFN_OVERWRITEPROMPT;

namespace {

const QString kTaskListProduct = QString::fromUtf16(kProductName);

const QString kTaskMediaFilter =
    QStringLiteral("Media Files (*.avi)|*.avi|ASF Files (*.asf)|*.asf|WMV Files (*.wmv)|*.wmv|All files (*.*)|*.*||");

KVN_TimeLineTrack *FirstTrackOf(KVN_TimeLineGroup &group)
{
    return group.tracks.empty() ? nullptr : &group.tracks.front();
}

QString FileNamePartOf(const QString &path)
{
    const int slash = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(slash + 1);
}

} // namespace

// ---- adding, replacing and the conflict check ----

int CTaskListDialog::AddTask(std::unique_ptr<KVN_TimeLine> &task)
{
    if (m_processing || !task)
        return -1;
    // The question about a name is asked over the window, which the new row needs anyway.
    (void)EnsureWindow();
    const int answer = CheckOutputNameConflict(*task, -1);
    if (answer == 0)
        return -1;
    if (answer == 2)
        return 0;
    AppendTask(std::move(task));
    m_saved = false;
    UpdateMenuState();
    SelectTask(GetTaskCount() - 1);
    NotifyHost();
    return 1;
}

void CTaskListDialog::AppendTask(std::unique_ptr<KVN_TimeLine> task)
{
    m_tasks.push_back(std::move(task));
    if (m_grid)
        m_grid->AppendTaskRow(*m_tasks.back());
}

int CTaskListDialog::UpdateTask(int index, std::unique_ptr<KVN_TimeLine> &task, bool checkNames)
{
    if (m_processing || !task || index < 0 || index >= GetTaskCount())
        return -1;
    if (checkNames) {
        const int answer = CheckOutputNameConflict(*task, index);
        if (answer == 0)
            return -1;
        if (answer == 2)
            return 0;
    }
    m_tasks[static_cast<std::size_t>(index)] = std::move(task);
    if (m_grid) {
        m_grid->SetTaskRow(index, *m_tasks[static_cast<std::size_t>(index)]);
        if (index == m_grid->GetCurrentRow())
            OnTaskListCtrlCmd(static_cast<WPARAM>(index), code::RowSelected);
    }
    m_saved = false;
    UpdateMenuState();
    NotifyHost();
    return 1;
}

int CTaskListDialog::CheckOutputNameConflict(const KVN_TimeLine &task, int key)
{
    if (m_processing)
        return 0;
    // Every output of the task against every clip source of every listed task and of the task
    // itself (a task must not write over its own source) and against the other tasks' outputs. A
    // new task's own match is reported as the row it would take.
    const int count = GetTaskCount();
    const auto writesOver = [](const KVN_TimeLine &compared, const QString &output, bool outputs) {
        for (const KVN_TimeLineGroup &g : compared.groups) {
            if (outputs && g.output.toLower() == output)
                return true;
            for (const KVN_TimeLineTrack &track : g.tracks) {
                for (const KVN_TimeLineClip &clip : track.clips) {
                    if (clip.src.toLower() == output)
                        return true;
                }
            }
        }
        return false;
    };
    int conflict = -1;
    for (const KVN_TimeLineGroup &group : task.groups) {
        const QString output = group.output.toLower();
        if (output.isEmpty())
            continue;
        for (int r = 0; r < count && conflict < 0; ++r) {
            if (r == key ? writesOver(task, output, false)
                         : writesOver(*m_tasks[static_cast<std::size_t>(r)], output, true))
                conflict = r;
        }
        if (conflict < 0 && (key < 0 || key >= count) && writesOver(task, output, false))
            conflict = count;
        if (conflict >= 0)
            break;
    }
    if (conflict < 0)
        return 1;
    const QString text = GetLocalizedString("spl_wr_output_file_name_matches_with_the_list_task",
                                            "Output file name matches with the list task") +
                         u' ' + QString::number(conflict + 1) + u' ' +
                         GetLocalizedString("spl_file_name", "file name") + QStringLiteral(" . \n") +
                         GetLocalizedString("spl_question_rename", "Do you want to rename it now?");
    const int answer = platform::ui::MessageBox(GetWidget(), text, kTaskListProduct, MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL)
        return 0;
    if (answer == IDNO)
        return 1;
    return 2;
}

const KVN_TimeLine *CTaskListDialog::GetTask(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_tasks.size()))
        return nullptr;
    return m_tasks[static_cast<std::size_t>(index)].get();
}

bool CTaskListDialog::GetTask(int index, KVN_TimeLine &task)
{
    const KVN_TimeLine *stored = GetTask(index);
    if (!stored)
        return false;
    task.Assign(*stored);
    return true;
}

int CTaskListDialog::GetQueuedTask(int position, const KVN_TimeLine **task) const
{
    if (!m_queueMade || position < 0 || position >= GetQueuedCount())
        return -1;
    const int index = m_queue[static_cast<std::size_t>(position)];
    if (task)
        *task = GetTask(index);
    return index;
}

int CTaskListDialog::GetQueuedTask(int position, KVN_TimeLine &task)
{
    const KVN_TimeLine *stored = nullptr;
    const int index = GetQueuedTask(position, &stored);
    if (index >= 0 && stored)
        task.Assign(*stored);
    return index;
}

int CTaskListDialog::GetCurrentTaskIndex()
{
    return m_grid ? m_grid->GetCurrentRow() : -1;
}

void CTaskListDialog::SelectTask(int index)
{
    if (m_processing || !m_grid)
        return;
    m_grid->SetFocusedRow(-1);
    // Any existing row takes the focus (no clamp that would focus a wrong row).
    if (index < 0 || index >= GetTaskCount())
        return;
    m_grid->SetFocusedRow(index);
    m_grid->EnsureRowVisible(index);
}

void CTaskListDialog::SetSourceLoaded(bool loaded)
{
    m_sourceLoaded = loaded;
    UpdateMenuState();
}

void CTaskListDialog::ClearTaskList()
{
    if (m_processing)
        return;
    m_fileName.clear();
    if (m_grid)
        m_grid->ClearRows();
    m_tasks.clear();
    m_tasks.shrink_to_fit();
}

// ---- changes of the selected tasks ----

std::vector<int> CTaskListDialog::SelectedTaskRows() const
{
    std::vector<int> rows;
    if (m_grid)
        m_grid->GetSelectedRows(&rows);
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int r) { return r < 0 || r >= static_cast<int>(m_tasks.size()); }),
               rows.end());
    return rows;
}

void CTaskListDialog::DeleteSelectedTasks()
{
    if (m_processing || !m_grid)
        return;
    std::vector<int> rows;
    if (m_grid->GetSelectedRows(&rows) == 0)
        return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int index = -1;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each earlier deletion moved the later tasks up by one.
        index = rows[i] - static_cast<int>(i);
        if (index < 0 || index >= GetTaskCount())
            continue;
        m_tasks.erase(m_tasks.begin() + index);
        m_grid->DeleteTaskRow(index);
    }
    index = std::min(index, GetTaskCount() - 1);
    OnTaskListCtrlCmd(static_cast<WPARAM>(index), code::RowSelected);
    m_saved = false;
    UpdateMenuState();
    m_tasks.shrink_to_fit();
    NotifyHost();
}

bool CTaskListDialog::RefusePathTooLong(const QString &path)
{
    if (path.size() <= timeline::kMaxPathLength)
        return false;
    platform::ui::MessageBox(GetWidget(),
                             GetLocalizedString("spl_err_path_too_long", "The file path is too long to be listed:") +
                                 u'\n' + path,
                             kTaskListProduct, MB_ICONERROR);
    return true;
}

void CTaskListDialog::ChangeSelectedTasksOutFolder()
{
    if (m_processing || !m_grid)
        return;
    const std::vector<int> rows = SelectedTaskRows();
    if (rows.empty())
        return;
    QString start;
    {
        const KVN_TimeLine &first = *m_tasks[static_cast<std::size_t>(rows.front())];
        if (!first.groups.empty()) {
            const KVN_TimeLineGroup &group = first.groups.front();
            if (group.output.isEmpty()) {
                start = group.outdir;
            } else {
                int cut = group.output.lastIndexOf(u'\\');
                if (cut < 0)
                    cut = group.output.lastIndexOf(u'/');
                start = cut < 0 ? QString() : group.output.left(cut + 1);
            }
        }
    }
    platform::ui::FileDialog browser(platform::ui::FileDialog::Mode::Folder, QString(), QString(), 0, QString(),
                                     GetWidget());
    browser.SetTitle(QStringLiteral("Please, select a folder to save file to."));
    browser.SetInitialFolder(start);
    if (browser.DoModal() != IDOK)
        return;
    QString folder = browser.GetPathName();
    if (folder.isEmpty())
        return;
    if (!folder.endsWith(u'\\') && !folder.endsWith(u'/'))
        folder += u'/';

    // Every new path is checked before any task changes: a refused name leaves all tasks as they were.
    for (int row : rows) {
        for (const KVN_TimeLineGroup &group : m_tasks[static_cast<std::size_t>(row)]->groups) {
            const QString path = group.output.isEmpty() ? folder : folder + FileNamePartOf(group.output);
            if (RefusePathTooLong(path))
                return;
        }
    }
    for (int row : rows) {
        KVN_TimeLine &task = *m_tasks[static_cast<std::size_t>(row)];
        for (KVN_TimeLineGroup &group : task.groups) {
            if (!group.output.isEmpty())
                group.output = folder + FileNamePartOf(group.output);
            else
                group.outdir = folder;
        }
        m_grid->SetTaskRow(row, task);
    }
    m_saved = false;
    NotifyHost();
}

void CTaskListDialog::DisableAudioOnSelected()
{
    if (m_processing || !m_grid)
        return;
    const std::vector<int> rows = SelectedTaskRows();
    if (rows.empty())
        return;
    for (int row : rows) {
        KVN_TimeLine &task = *m_tasks[static_cast<std::size_t>(row)];
        for (KVN_TimeLineGroup &group : task.groups) {
            if (KVN_TimeLineTrack *track = FirstTrackOf(group)) {
                track->audio = 0;
                for (KVN_TimeLineClip &clip : track->clips)
                    clip.audio = 0;
            }
        }
        m_grid->SetTaskRow(row, task);
    }
    m_saved = false;
    NotifyHost();
}

void CTaskListDialog::DisableVideoOnSelected()
{
    if (m_processing || !m_grid)
        return;
    const std::vector<int> rows = SelectedTaskRows();
    if (rows.empty())
        return;
    for (int row : rows) {
        KVN_TimeLine &task = *m_tasks[static_cast<std::size_t>(row)];
        for (KVN_TimeLineGroup &group : task.groups) {
            if (KVN_TimeLineTrack *track = FirstTrackOf(group)) {
                track->video = 0;
                for (KVN_TimeLineClip &clip : track->clips)
                    clip.video = 0;
            }
        }
        m_grid->SetTaskRow(row, task);
    }
    m_saved = false;
    NotifyHost();
}

void CTaskListDialog::SetTaskField(int code, int row, int value)
{
    const KVN_TimeLine *stored = GetTask(row);
    if (m_processing || !stored)
        return;
    auto copy = std::make_unique<KVN_TimeLine>();
    copy->Assign(*stored);
    if (copy->groups.empty())
        return;
    KVN_TimeLineTrack *track = FirstTrackOf(copy->groups.front());
    if (!track)
        return;
    if (code == code::AudioStream || code == code::VideoStream) {
        const bool audio = code == code::AudioStream;
        const std::int32_t stream = value == 2 ? -1 : value;
        std::int32_t &current = audio ? track->audio : track->video;
        if (current == stream)
            return;
        current = stream;
        for (KVN_TimeLineClip &clip : track->clips)
            (audio ? clip.audio : clip.video) = stream;
        const std::uint32_t flag = audio ? timeline::TrackFlag::VideoOnly : timeline::TrackFlag::AudioOnly;
        if (value == 0)
            track->flags |= flag;
        else
            track->flags &= ~flag;
    } else if (code == code::ObeySamples) {
        const bool on = value == 1;
        if (((track->flags & timeline::TrackFlag::ObeySampleTimes) != 0) == on)
            return;
        if (on)
            track->flags |= timeline::TrackFlag::ObeySampleTimes;
        else
            track->flags &= ~timeline::TrackFlag::ObeySampleTimes;
    } else {
        return;
    }
    UpdateTask(row, copy, false);
}

void CTaskListDialog::EditCurrentTask()
{
    const int row = GetCurrentTaskIndex();
    const KVN_TimeLine *task = GetTask(row);
    if (!task)
        return;
    if (!task->groups.empty() && !task->groups.front().tasks.empty() &&
        task->groups.front().tasks.front().type == timeline::TaskType::Autosplit) {
        EditSlicingTask(row, *task);
        return;
    }
    PostOwner(static_cast<WPARAM>(row), op::EditTask);
}

void CTaskListDialog::EditSlicingTask(int index, const KVN_TimeLine &task)
{
    if (task.groups.empty() || task.groups.front().tracks.empty() || !m_host)
        return;
    SplitDialogServices services;
    if (!m_host->GetSplitDialogServices(services))
        return;
    auto edited = std::make_unique<KVN_TimeLine>();
    {
        CDialogSplitByTimeSizeParts dialog(std::move(services), GetWidget());
        dialog.SetProjectTask(task);
        if (dialog.DoModal() != IDOK)
            return;
        dialog.FillProjectTask(*edited);
    }
    UpdateTask(index, edited, true);
}

bool CTaskListDialog::ChooseFile(bool open, const QString &extension, const QString &fileName, QString &chosen)
{
    // The save dialog takes a new file (no must-exist flag); it still asks before replacing one.
    const UINT flags = OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | (open ? OFN_FILEMUSTEXIST : 0u);
    platform::ui::FileDialog dialog(open, extension, fileName, flags, kTaskMediaFilter, GetWidget());
    if (dialog.DoModal() != IDOK)
        return false;
    chosen = dialog.GetPathName();
    if (chosen.isEmpty() || RefusePathTooLong(chosen))
        return false;
    return true;
}

void CTaskListDialog::ChangeSourceFileName()
{
    const int row = GetCurrentTaskIndex();
    const KVN_TimeLine *stored = GetTask(row);
    if (m_processing || !stored)
        return;
    auto copy = std::make_unique<KVN_TimeLine>();
    copy->Assign(*stored);
    bool changed = false;
    for (KVN_TimeLineGroup &group : copy->groups) {
        KVN_TimeLineTrack *track = FirstTrackOf(group);
        if (!track || track->clips.empty())
            continue;
        const QString source = track->clips.front().src;
        const int dot = source.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QString() : source.mid(dot + 1);
        QString chosen;
        if (!ChooseFile(true, extension, source, chosen))
            continue;
        for (KVN_TimeLineClip &clip : track->clips)
            clip.src = chosen;
        changed = true;
    }
    if (!changed)
        return;
    if (UpdateTask(row, copy, true) == 1) {
        m_saved = false;
        UpdateMenuState();
    }
}

void CTaskListDialog::ChangeDestFileName()
{
    const int row = GetCurrentTaskIndex();
    const KVN_TimeLine *stored = GetTask(row);
    if (m_processing || !stored)
        return;
    auto copy = std::make_unique<KVN_TimeLine>();
    copy->Assign(*stored);
    bool changed = false;
    for (KVN_TimeLineGroup &group : copy->groups) {
        KVN_TimeLineTrack *track = FirstTrackOf(group);
        if (!track || track->clips.empty())
            continue;
        const QString source = track->clips.front().src;
        const int dot = source.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QString() : source.mid(dot + 1);
        const QString name = group.output.isEmpty() ? QStringLiteral("Noname.") + extension : group.output;
        QString chosen;
        if (!ChooseFile(false, extension, name, chosen))
            continue;
        group.output = chosen;
        changed = true;
    }
    if (!changed)
        return;
    if (UpdateTask(row, copy, true) == 1) {
        m_saved = false;
        UpdateMenuState();
    }
}

// ---- writing and reading ----

int CTaskListDialog::SaveTaskList(const QString &path, bool temporary, bool selectedOnly, CXmlTextBuffer *buffer)
{
    if (m_processing)
        return 0;
    std::vector<int> included;
    if (selectedOnly) {
        included = SelectedTaskRows();
        if (included.empty())
            return 0;
        std::sort(included.begin(), included.end());
        included.erase(std::unique(included.begin(), included.end()), included.end());
    } else {
        for (int i = 0; i < GetTaskCount(); ++i)
            included.push_back(i);
    }
    KVN_TimeLines root;
    root.version = 2;
    root.SetCount(static_cast<std::int32_t>(included.size()));
    for (std::size_t i = 0; i < included.size(); ++i)
        root.timelines[i].Assign(*m_tasks[static_cast<std::size_t>(included[i])]);

    CTimelinesXml writer;
    const HRESULT hr = writer.Save(path, root, buffer, true);
    if (FAILED(hr)) {
        // A list that was not written keeps its name, its saved flag and its previous run queue.
        AddLogLine(GetLocalizedString("spl_err_save_failed", "Save failed.") + u' ' + path + QStringLiteral(" (0x") +
                       QString::number(static_cast<std::uint32_t>(hr), 16).toUpper() + u')',
                   1);
        return 0;
    }
    m_queue = std::move(included);
    m_queueMade = true;
    // A copy kept in memory (the backup, rewritten every few seconds) was saved into no file.
    if (!buffer)
        AddLogLine(GetLocalizedString("spl_tasks_saved_into", "Tasks saved into:") + u' ' + path, 0);
    if (!temporary) {
        m_saved = true;
        SetTaskListFileName(path);
    }
    return 1;
}

bool CTaskListDialog::SaveTaskList(const QString &path, int selection)
{
    return SaveTaskList(path, true, selection == 1, nullptr) == 1;
}

bool CTaskListDialog::WriteTaskList(const QString &path, CXmlTextBuffer *memory)
{
    return SaveTaskList(path, memory != nullptr, false, memory) == 1;
}

HRESULT CTaskListDialog::ReadTaskList(const QString &path, std::vector<KVN_TimeLine> &tasks, QString &why)
{
    tasks.clear();
    why.clear();
    if (m_processing)
        return E_FAIL;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return E_FAIL;
    }
    file.close();
    if (SUCCEEDED(LoadTimelineList(path, tasks)))
        return S_OK;
    tasks.clear();
    if (FAILED(LoadLegacyTaskList(path, tasks))) {
        tasks.clear();
        why = GetLocalizedString("spl_err_task_list_load_failed",
                                 "Unable to load Task List. The file may be corrupted or invalid.");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CTaskListDialog::TakeTaskList(const QString &path, std::vector<KVN_TimeLine> tasks)
{
    if (m_processing)
        return E_FAIL;
    (void)EnsureWindow();
    // Every missing file of the list is asked about at once, before the list changes.
    if (m_host)
        m_host->ResolveMissingSources(tasks, GetWidget());
    ClearTaskList();
    for (KVN_TimeLine &task : tasks)
        AppendTask(std::make_unique<KVN_TimeLine>(std::move(task)));
    AddLogLine(GetLocalizedString("spl_tasks_loaded_from", "Tasks loaded from:") + u' ' + path, 0);
    m_saved = true;
    UpdateMenuState();
    SetTaskListFileName(path);
    return S_OK;
}

HRESULT CTaskListDialog::LoadTaskList(const QString &path)
{
    if (m_processing)
        return E_FAIL;
    (void)EnsureWindow();
    // The file is read completely before the list changes: a file neither reader takes leaves the
    // list, its name and its saved flag as they were.
    std::vector<KVN_TimeLine> loaded;
    QString why;
    if (FAILED(ReadTaskList(path, loaded, why))) {
        AddLogLine(GetLocalizedString("spl_err_load_failed", "Load failed."), 1);
        platform::ui::MessageBox(GetWidget(), ListFileRefusal(path, why), kTaskListProduct, MB_ICONINFORMATION);
        return E_FAIL;
    }
    return TakeTaskList(path, std::move(loaded));
}

QString ListFileRefusal(const QString &path, const QString &why)
{
    return QDir::toNativeSeparators(path) + QStringLiteral("\r\n\r\n") + why;
}

// ---- telling the view ----

void CTaskListDialog::NotifyHost()
{
    if (!m_host)
        return;
    m_host->SetTaskListModified(true);
    m_host->SaveTaskListBackup();
}

void CTaskListDialog::PostOwner(WPARAM wParam, LPARAM operation)
{
    if (!m_owner.isNull())
        platform::ui::PostMessage(m_owner, WM_TASKLIST_CMD, wParam, operation);
}

QString CTaskListDialog::GetDroppedFileName(int index)
{
    if (index < 0 || index >= m_droppedFiles.size())
        return QString();
    return m_droppedFiles[index];
}

} // namespace tasks
