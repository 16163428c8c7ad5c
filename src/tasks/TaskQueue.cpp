/*
 * Holds the batch manager's tasks and keeps the window, the host and the list file in step with
 * them. A change goes through the same stages: refuse while a run is going, alter m_tasks, tell
 * the view which row changed, clear the saved flag and notify the host. A load is read completely
 * into a separate vector and only then replaces the list. Each successful write also records which
 * rows it contained, and that queue is what GetQueuedTask looks positions up in. The view and the
 * host may both be absent.
 */
#include "tasks/TaskQueue.h"

#include "tasks/ITaskQueueView.h"
#include "tasks/TaskListIds.h"

#include "core/InterfaceLanguage.h"
#include "timeline/CLegacyTimelineXml.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tasks {

namespace {

KVN_TimeLineTrack *FirstTrackOf(KVN_TimeLineGroup &group)
{
    return group.tracks.empty() ? nullptr : &group.tracks.front();
}

// TakeTaskList compares this number before and after the missing files were asked about, to find
// the tasks that lost all their clips.
std::size_t ClipCountOf(const KVN_TimeLine &task)
{
    std::size_t clips = 0;
    for (const KVN_TimeLineGroup &group : task.groups)
        for (const KVN_TimeLineTrack &track : group.tracks)
            clips += track.clips.size();
    return clips;
}

QString FileNamePartOf(const QString &path)
{
    // Both kinds of slash are accepted. Without one, both searches give -1 and mid(0) returns the
    // whole text; a path that ends in a slash gives an empty name.
    const int slash = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(slash + 1);
}

} // namespace

// ---- the batch run ----

bool TaskQueue::StartBatchProcessing(std::int32_t selection)
{
    // The selection is 0 for all tasks or 1 for the selected ones; other values are refused.
    if (!m_host || (selection != 0 && selection != 1))
        return false;
    // The edit is offered to its task before the list is backed up and written for the run.
    m_host->PrepareBatchRun();
    editing::EditingRun *run = m_host->GetEditingRun();
    return run && run->StartBatchProcessing(*this, selection, m_host->GetEngineOptions());
}

void TaskQueue::SetProcessingState(bool processing)
{
    // While this is set, tasks cannot be added, changed, removed, saved or loaded through the
    // methods below. A list file for the run therefore has to be written before the flag goes up.
    m_processing = processing;
    if (m_view)
        m_view->OnProcessingChanged(processing);
}

void TaskQueue::AddLogLine(const QString &text, int level)
{
    if (m_view)
        m_view->AddLogLine(text, level);
}

// ---- adding, replacing and the conflict check ----

int TaskQueue::AddTask(std::unique_ptr<KVN_TimeLine> &task)
{
    // The result is 1 when the task was added, 0 when the user's answer was 2, and -1 when it was
    // refused. Ownership passes to the list only with 1; otherwise the caller's pointer still
    // holds the task.
    if (m_processing || !task)
        return -1;
    // The question about a name is asked over the window, which the new row needs anyway.
    if (m_view)
        (void)m_view->EnsureWindowWidget();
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

// The bare step without name check, saved flag or host notice, so that a load can add many rows
// and settle those once at the end. The view is told after the push, when the new row is already
// the last one.
void TaskQueue::AppendTask(std::unique_ptr<KVN_TimeLine> task)
{
    m_tasks.push_back(std::move(task));
    if (m_view)
        m_view->OnTaskAppended(GetTaskCount() - 1);
}

int TaskQueue::UpdateTask(int index, std::unique_ptr<KVN_TimeLine> &task, bool checkNames)
{
    if (m_processing || !task || index < 0 || index >= GetTaskCount())
        return -1;
    // The check can be left out for changes that touch neither outputs nor sources. As in AddTask,
    // the pointer is emptied only when 1 is returned.
    if (checkNames) {
        const int answer = CheckOutputNameConflict(*task, index);
        if (answer == 0)
            return -1;
        if (answer == 2)
            return 0;
    }
    m_tasks[static_cast<std::size_t>(index)] = std::move(task);
    if (m_view)
        m_view->OnTaskChanged(index);
    m_saved = false;
    UpdateMenuState();
    NotifyHost();
    return 1;
}

// The key is the row that the task will replace, or -1 for a new one. The result 1 means go on;
// with a conflict the view's answer is passed through, and the callers take 0 and 2 as reasons to
// stop.
int TaskQueue::CheckOutputNameConflict(const KVN_TimeLine &task, int key)
{
    if (m_processing)
        return 0;
    // Every output of the task against every clip source of every listed task and of the task
    // itself (a task must not write over its own source) and against the other tasks' outputs. A
    // new task's own match is reported as the row it would take.
    const int count = GetTaskCount();
    // Expects the output already in lower case. Whole paths are compared as text, so case does not
    // matter but two spellings of one path do not match. The last argument is false when a task is
    // compared with itself, because its own output would otherwise always match.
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
        // At the key's own row the new version is compared in place of the stored one, which is
        // about to disappear. The first matching row ends the search.
        for (int r = 0; r < count && conflict < 0; ++r) {
            if (r == key ? writesOver(task, output, false)
                         : writesOver(*m_tasks[static_cast<std::size_t>(r)], output, true))
                conflict = r;
        }
        // With three listed tasks, a new one that would write over its own source is reported as
        // row 3, one past the last existing row.
        if (conflict < 0 && (key < 0 || key >= count) && writesOver(task, output, false))
            conflict = count;
        if (conflict >= 0)
            break;
    }
    // Without a view there is nobody to ask, and the task is accepted.
    if (conflict < 0 || !m_view)
        return 1;
    return m_view->AskOutputNameConflict(conflict);
}

const KVN_TimeLine *TaskQueue::GetTask(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_tasks.size()))
        return nullptr;
    // The pointer stays with the queue. Each task is its own heap object, so adding others does
    // not move it, but removing or replacing this one makes the pointer invalid.
    return m_tasks[static_cast<std::size_t>(index)].get();
}

bool TaskQueue::GetTask(int index, KVN_TimeLine &task)
{
    const KVN_TimeLine *stored = GetTask(index);
    if (!stored)
        return false;
    task.Assign(*stored);
    return true;
}

int TaskQueue::GetQueuedTask(int position, const KVN_TimeLine **task) const
{
    // Positions count through the rows as they stood at the last write. If rows 0 and 2 were
    // written, position 1 gives row 2. Before the first write there is no queue and the result is
    // -1.
    if (!m_queueMade || position < 0 || position >= GetQueuedCount())
        return -1;
    const int index = m_queue[static_cast<std::size_t>(position)];
    if (task)
        *task = GetTask(index);
    return index;
}

int TaskQueue::GetQueuedTask(int position, KVN_TimeLine &task)
{
    const KVN_TimeLine *stored = nullptr;
    const int index = GetQueuedTask(position, &stored);
    if (index >= 0 && stored)
        task.Assign(*stored);
    return index;
}

// The saved flag and the host are left alone; a caller that refills the list sets the flag itself.
// The view hears of it before the tasks are freed, whereas a single removal is announced
// afterwards.
void TaskQueue::ClearTaskList()
{
    if (m_processing)
        return;
    m_fileName.clear();
    if (m_view)
        m_view->OnTasksCleared();
    m_tasks.clear();
    m_tasks.shrink_to_fit();
}

// ---- the selection ----

int TaskQueue::GetCurrentTaskIndex()
{
    return m_view ? m_view->CurrentRow() : -1;
}

void TaskQueue::SelectTask(int index)
{
    if (m_processing || !m_view)
        return;
    // Any existing row takes the focus (no clamp that would focus a wrong row).
    m_view->ShowCurrentRow(index >= 0 && index < GetTaskCount() ? index : -1);
}

std::vector<int> TaskQueue::SelectedTaskRows() const
{
    std::vector<int> rows = m_view ? m_view->SelectedRows() : std::vector<int>();
    // The view's rows are not trusted as indices: those outside the list are dropped, so callers
    // may use the rest directly. The order is the view's, and a caller that needs list order has
    // to sort.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int r) { return r < 0 || r >= static_cast<int>(m_tasks.size()); }),
               rows.end());
    return rows;
}

bool TaskQueue::RemoveTask(int index)
{
    if (m_processing || index < 0 || index >= GetTaskCount())
        return false;
    m_tasks.erase(m_tasks.begin() + index);
    if (m_view)
        m_view->OnTaskRemoved(index);
    // The view was given the index the task had before the removal; from here on, later tasks are
    // one row further up.
    m_saved = false;
    UpdateMenuState();
    NotifyHost();
    return true;
}

void TaskQueue::DeleteSelectedTasks()
{
    if (m_processing || !m_view)
        return;
    std::vector<int> rows = m_view->SelectedRows();
    if (rows.empty())
        return;
    // The shift below relies on ascending rows without repeats. If row 2 came twice, the second
    // pass would compute 2 - 1 and delete row 1 as well.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Each earlier deletion moved the later tasks up by one.
        const int index = rows[i] - static_cast<int>(i);
        if (index < 0 || index >= GetTaskCount())
            continue;
        m_tasks.erase(m_tasks.begin() + index);
        m_view->OnTaskRemoved(index);
    }
    // The row that took the focus is announced as selected: the menus follow it.
    UpdateMenuState();
    m_saved = false;
    UpdateMenuState();
    m_tasks.shrink_to_fit();
    NotifyHost();
}

// Applies one change in place to each selected task. The rows are refreshed one by one, but the
// host is notified once at the end, because each notice also asks it for a backup.
void TaskQueue::ChangeSelectedTasks(const std::function<void(KVN_TimeLine &)> &change)
{
    if (m_processing || !m_view)
        return;
    const std::vector<int> rows = SelectedTaskRows();
    if (rows.empty())
        return;
    for (int row : rows) {
        change(*m_tasks[static_cast<std::size_t>(row)]);
        m_view->OnTaskChanged(row);
    }
    m_saved = false;
    NotifyHost();
}

void TaskQueue::ChangeSelectedTasksOutFolder(const QString &folder)
{
    ChangeSelectedTasks([&folder](KVN_TimeLine &task) {
        for (KVN_TimeLineGroup &group : task.groups) {
            // A group that names an output file keeps the file name and gets the new folder; a
            // group without one just stores the folder.
            if (!group.output.isEmpty())
                group.output = OutputPathInFolder(group, folder);
            else
                group.outdir = folder;
        }
    });
}

QString TaskQueue::OutputPathInFolder(const KVN_TimeLineGroup &group, const QString &folder)
{
    // The parts are joined without a separator, so the folder must end in one: "E:\new\" and
    // "D:\old\a.ts" give "E:\new\a.ts".
    return group.output.isEmpty() ? folder : folder + FileNamePartOf(group.output);
}

void TaskQueue::DisableAudioOnSelected()
{
    DisableStreamOnSelected(true);
}

void TaskQueue::DisableVideoOnSelected()
{
    DisableStreamOnSelected(false);
}

// Sets the stream number to 0 on the first track of each group and on all clips of that track; a
// group without a track is passed over.
void TaskQueue::DisableStreamOnSelected(bool audio)
{
    ChangeSelectedTasks([audio](KVN_TimeLine &task) {
        for (KVN_TimeLineGroup &group : task.groups) {
            if (KVN_TimeLineTrack *track = FirstTrackOf(group)) {
                (audio ? track->audio : track->video) = 0;
                for (KVN_TimeLineClip &clip : track->clips)
                    (audio ? clip.audio : clip.video) = 0;
            }
        }
    });
}

// Changes one grid cell's value on a copy of the task and lets UpdateTask swap it in, which
// refreshes the row, clears the saved flag and notifies the host. A value that is already set
// returns early, so the list is not marked as changed for nothing. Only the first track of the
// first group is edited.
void TaskQueue::SetTaskField(int code, int row, int value)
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
        // The cell's value 2 is stored as -1; other values are stored as they come.
        const std::int32_t stream = value == 2 ? -1 : value;
        std::int32_t &current = audio ? track->audio : track->video;
        if (current == stream)
            return;
        current = stream;
        for (KVN_TimeLineClip &clip : track->clips)
            (audio ? clip.audio : clip.video) = stream;
        // The flag is named after the stream that remains: audio set to 0 marks the track as video
        // only, and video set to 0 as audio only. A non-zero value takes the mark off again.
        const std::uint32_t flag = audio ? timeline::TrackFlag::VideoOnly : timeline::TrackFlag::AudioOnly;
        if (value == 0)
            track->flags |= flag;
        else
            track->flags &= ~flag;
    } else if (code == code::ObeySamples) {
        const bool on = value == 1;
        // The masked bit is turned into a bool first, since its numeric value need not be 1.
        if (((track->flags & timeline::TrackFlag::ObeySampleTimes) != 0) == on)
            return;
        if (on)
            track->flags |= timeline::TrackFlag::ObeySampleTimes;
        else
            track->flags &= ~timeline::TrackFlag::ObeySampleTimes;
    } else {
        return;
    }
    // Outputs and clip sources are the same as before, so the name check and its question are
    // skipped.
    UpdateTask(row, copy, false);
}

// ---- writing and reading ----

int TaskQueue::SaveTaskList(const QString &path, bool temporary, bool selectedOnly, CXmlTextBuffer *buffer)
{
    // A write replaces the run queue, so none is accepted while a run is going.
    if (m_processing)
        return 0;
    std::vector<int> included;
    if (selectedOnly) {
        included = SelectedTaskRows();
        // An empty selection writes nothing and logs nothing, whereas an empty list without the
        // selection filter is written as an empty file.
        if (included.empty())
            return 0;
        // The file keeps the list's order however the rows were picked: a selection of 4, 1, 4 is
        // written as 1, 4.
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
    // Entry i of the written list is row m_queue[i], which links a position in that file to a row
    // here. Every successful write replaces the queue, temporary and in-memory ones included.
    m_queue = std::move(included);
    m_queueMade = true;
    // A copy kept in memory (the backup, rewritten every few seconds) was saved into no file.
    if (!buffer)
        AddLogLine(GetLocalizedString("spl_tasks_saved_into", "Tasks saved into:") + u' ' + path, 0);
    // A temporary copy must not change the name in the caption or make unsaved changes look saved.
    if (!temporary) {
        m_saved = true;
        SetTaskListFileName(path);
    }
    return 1;
}

bool TaskQueue::SaveTaskList(const QString &path, int selection)
{
    // Written as a temporary copy, so the list keeps its own name and saved flag.
    return SaveTaskList(path, true, selection == 1, nullptr) == 1;
}

bool TaskQueue::WriteTaskList(const QString &path, CXmlTextBuffer *memory)
{
    // A buffer makes the write temporary; without one this is a real save that takes over the path
    // as the list's name.
    return SaveTaskList(path, memory != nullptr, false, memory) == 1;
}

HRESULT TaskQueue::ReadTaskList(const QString &path, std::vector<KVN_TimeLine> &tasks, QString &why)
{
    tasks.clear();
    why.clear();
    if (m_processing)
        return E_FAIL;
    QFile file(path);
    // Opened just to learn why a file cannot be read, since the readers return a bare HRESULT. It
    // is closed again before they get the path.
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return E_FAIL;
    }
    file.close();
    if (SUCCEEDED(LoadTimelineList(path, tasks)))
        return S_OK;
    // Drops whatever the first reader may have stored before it failed, so the legacy reader
    // starts with an empty list.
    tasks.clear();
    if (FAILED(LoadLegacyTaskList(path, tasks))) {
        tasks.clear();
        why = GetLocalizedString("spl_err_task_list_load_failed",
                                 "Unable to load Task List. The file may be corrupted or invalid.");
        return E_FAIL;
    }
    return S_OK;
}

HRESULT TaskQueue::TakeTaskList(const QString &path, std::vector<KVN_TimeLine> tasks)
{
    if (m_processing)
        return E_FAIL;
    QWidget *owner = m_view ? m_view->EnsureWindowWidget() : nullptr;
    // Every missing file of the list is asked about at once, before the list changes.
    std::vector<std::size_t> clipsBefore;
    // Taken before the sources are resolved. A task that had no clips to begin with is thereby
    // told apart from one that lost them all, and stays in the list.
    for (const KVN_TimeLine &task : tasks)
        clipsBefore.push_back(ClipCountOf(task));
    if (m_host)
        m_host->ResolveMissingSources(tasks, owner);
    ClearTaskList();
    // A task whose every clip was declined has nothing left to do: it leaves the list.
    QStringList removed;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (clipsBefore[i] > 0 && ClipCountOf(tasks[i]) == 0) {
            // Numbered from 1 by the place in the file, not by the row in the new list: if the
            // second task is left out, the log says "#2" and the third becomes the second row.
            removed << QStringLiteral("#%1").arg(i + 1);
            continue;
        }
        AppendTask(std::make_unique<KVN_TimeLine>(std::move(tasks[i])));
    }
    AddLogLine(GetLocalizedString("spl_tasks_loaded_from", "Tasks loaded from:") + u' ' + path, 0);
    if (!removed.isEmpty())
        AddLogLine(GetLocalizedString("spl_tasks_without_sources_removed",
                                      "Tasks left out, none of their source files was found:") +
                       u' ' + removed.join(QStringLiteral(", ")),
                   4);
    m_saved = true;
    UpdateMenuState();
    // ClearTaskList emptied the name, so it is set again here, after the rows are in place. This
    // also refreshes the caption and the menus.
    SetTaskListFileName(path);
    return S_OK;
}

HRESULT TaskQueue::LoadTaskList(const QString &path)
{
    if (m_processing)
        return E_FAIL;
    if (m_view)
        (void)m_view->EnsureWindowWidget();
    // The file is read completely before the list changes: a file neither reader takes leaves the
    // list, its name and its saved flag as they were.
    std::vector<KVN_TimeLine> loaded;
    QString why;
    // The reason goes to the user through the view, while the log gets only the short line.
    // Without a view the failure is still logged and returned.
    if (FAILED(ReadTaskList(path, loaded, why))) {
        AddLogLine(GetLocalizedString("spl_err_load_failed", "Load failed."), 1);
        if (m_view)
            m_view->ShowListRefusal(ListFileRefusal(path, why));
        return E_FAIL;
    }
    return TakeTaskList(path, std::move(loaded));
}

void TaskQueue::SetTaskListFileName(const QString &name)
{
    // A named list is shown in the caption.
    if (!name.isEmpty() && m_view)
        (void)m_view->EnsureWindowWidget();
    m_fileName = name;
    if (m_view)
        m_view->OnFileNameChanged(name);
    UpdateMenuState();
}

QString ListFileRefusal(const QString &path, const QString &why)
{
    return QDir::toNativeSeparators(path) + QStringLiteral("\r\n\r\n") + why;
}

// ---- what the window and the view read ----

void TaskQueue::SetSourceLoaded(bool loaded)
{
    m_sourceLoaded = loaded;
    UpdateMenuState();
}

void TaskQueue::UpdateMenuState()
{
    if (m_view)
        m_view->UpdateMenuState();
}

QString TaskQueue::GetDroppedFileName(int index)
{
    // An index outside the dropped files gives an empty text, so a caller can read on until it
    // gets one.
    if (index < 0 || index >= m_droppedFiles.size())
        return QString();
    return m_droppedFiles[index];
}

// Called as the last step of a change, because the host is asked for a backup at once and that
// should hold the finished list.
void TaskQueue::NotifyHost()
{
    if (!m_host)
        return;
    m_host->SetTaskListModified(true);
    m_host->SaveTaskListBackup();
}

} // namespace tasks
