/*
 * Keeps the grid in step with the queue and runs the list commands that must ask the user
 * something first. The queue calls in here about its rows, and with no grid those calls change
 * nothing, because the tasks live in the queue. Commands go the other way: they look up a stored
 * task, ask for a file, a folder or new settings, and hand a changed copy or the folder back to
 * the queue. A cancelled question leaves the stored task as it was. Edits of other kinds of task
 * are posted to the owner window.
 */
#include "tasks/CTaskListDialog.h"

#include "tasks/CTaskListCtrl.h"
#include "tasks/TaskListIds.h"

#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"

#include <algorithm>
#include <vector>

namespace tasks {

using platform::ui::OFN_ENABLESIZING;
using platform::ui::OFN_FILEMUSTEXIST;
using platform::ui::OFN_HIDEREADONLY;
using platform::ui::OFN_OVERWRITEPROMPT;

namespace {

const QString kTaskListProduct = QString::fromUtf16(kProductName);

// Pairs of a label and a pattern divided by bars, closed by a double bar; a new pattern has to
// keep that form.
const QString kTaskMediaFilter =
    QStringLiteral("Media Files (*.avi)|*.avi|ASF Files (*.asf)|*.asf|WMV Files (*.wmv)|*.wmv|All files (*.*)|*.*||");

} // namespace

// ---- how the queue shows itself ----

QWidget *CTaskListDialog::EnsureWindowWidget()
{
    (void)EnsureWindow();
    return GetWidget();
}

void CTaskListDialog::OnTaskAppended(int row)
{
    if (m_grid)
        m_grid->AppendTaskRow(*m_queue.GetTask(row));
}

void CTaskListDialog::OnTaskChanged(int row)
{
    if (!m_grid)
        return;
    m_grid->SetTaskRow(row, *m_queue.GetTask(row));
    // A change to the focused row takes the same path as a new focus reported by the grid and ends
    // in UpdateMenuState.
    if (row == m_grid->GetCurrentRow())
        OnTaskListCtrlCmd(static_cast<WPARAM>(row), code::RowSelected);
}

void CTaskListDialog::OnTaskRemoved(int row)
{
    if (m_grid)
        m_grid->DeleteTaskRow(row);
}

void CTaskListDialog::OnTasksCleared()
{
    if (m_grid)
        m_grid->ClearRows();
}

int CTaskListDialog::CurrentRow() const
{
    return m_grid ? m_grid->GetCurrentRow() : -1;
}

std::vector<int> CTaskListDialog::SelectedRows() const
{
    std::vector<int> rows;
    if (m_grid)
        m_grid->GetSelectedRows(&rows);
    return rows;
}

void CTaskListDialog::ShowCurrentRow(int row)
{
    if (!m_grid)
        return;
    // The focus is dropped before the test, so a negative row leaves the grid with no focused row.
    m_grid->SetFocusedRow(-1);
    if (row < 0)
        return;
    m_grid->SetFocusedRow(row);
    m_grid->EnsureRowVisible(row);
}

int CTaskListDialog::AskOutputNameConflict(int row)
{
    // Rows count from 0 but the user reads them from 1: row 4 is named as task 5.
    const QString text = GetLocalizedString("spl_wr_output_file_name_matches_with_the_list_task",
                                            "Output file name matches with the list task") +
                         u' ' + QString::number(row + 1) + u' ' + GetLocalizedString("spl_file_name", "file name") +
                         QStringLiteral(" . \n") +
                         GetLocalizedString("spl_question_rename", "Do you want to rename it now?");
    const int answer = platform::ui::MessageBox(GetWidget(), text, kTaskListProduct, MB_YESNOCANCEL | MB_ICONQUESTION);
    // The queue gets 0 for Cancel, 1 for No and 2 for any other answer, which with these buttons
    // is Yes.
    if (answer == IDCANCEL)
        return 0;
    if (answer == IDNO)
        return 1;
    return 2;
}

void CTaskListDialog::ShowListRefusal(const QString &text)
{
    platform::ui::MessageBox(GetWidget(), text, kTaskListProduct, MB_ICONINFORMATION);
}

// ---- the list's commands that ask first ----

bool CTaskListDialog::RefusePathTooLong(const QString &path)
{
    // size() counts UTF-16 units, and a path of exactly kMaxPathLength still passes. On true the
    // user has already been told, so callers just stop or skip the path.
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
    if (m_queue.IsProcessing() || !m_grid)
        return;
    const std::vector<int> rows = m_queue.SelectedTaskRows();
    if (rows.empty())
        return;
    QString start;
    {
        // The first group of the first selected task gives the folder to start in: its outdir when
        // it has no output name, otherwise the name up to and including its last separator. For
        // D:\out\a.avi the cut is 6 and left(7) gives D:\out\. A name without a separator gives an
        // empty start.
        const KVN_TimeLine &first = *m_queue.GetTask(rows.front());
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
        for (const KVN_TimeLineGroup &group : m_queue.GetTask(row)->groups) {
            if (RefusePathTooLong(TaskQueue::OutputPathInFolder(group, folder)))
                return;
        }
    }
    m_queue.ChangeSelectedTasksOutFolder(folder);
}

void CTaskListDialog::EditCurrentTask()
{
    const int row = GetCurrentTaskIndex();
    const KVN_TimeLine *task = GetTask(row);
    if (!task)
        return;
    // Only the first entry of the first group decides. An Autosplit task is edited here in its own
    // dialog; any other goes to the owner by its row.
    if (!task->groups.empty() && !task->groups.front().tasks.empty() &&
        task->groups.front().tasks.front().type == timeline::TaskType::Autosplit) {
        EditSlicingTask(row, *task);
        return;
    }
    PostOwner(static_cast<WPARAM>(row), op::EditTask);
}

void CTaskListDialog::EditSlicingTask(int index, const KVN_TimeLine &task)
{
    ITaskListHost *host = m_queue.Host();
    if (task.groups.empty() || task.groups.front().tracks.empty() || !host)
        return;
    SplitDialogServices services;
    if (!host->GetSplitDialogServices(services))
        return;
    auto edited = std::make_unique<KVN_TimeLine>();
    {
        CDialogSplitByTimeSizeParts dialog(std::move(services), GetWidget());
        dialog.SetProjectTask(task);
        if (dialog.DoModal() != IDOK)
            return;
        // The result is read while the dialog still exists; the block then destroys the dialog
        // before the queue is changed.
        dialog.FillProjectTask(*edited);
    }
    m_queue.UpdateTask(index, edited, true);
}

bool CTaskListDialog::ChooseFile(bool open, const QString &extension, const QString &fileName, QString &chosen)
{
    // The save dialog takes a new file (no must-exist flag); it still asks before replacing one.
    const UINT flags = OFN_ENABLESIZING | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | (open ? OFN_FILEMUSTEXIST : 0u);
    platform::ui::FileDialog dialog(open, extension, fileName, flags, kTaskMediaFilter, GetWidget());
    if (dialog.DoModal() != IDOK)
        return false;
    chosen = dialog.GetPathName();
    // chosen is already set when its path is refused here, so callers may use it only after true.
    if (chosen.isEmpty() || RefusePathTooLong(chosen))
        return false;
    return true;
}

void CTaskListDialog::ChangeSourceFileName()
{
    const int row = GetCurrentTaskIndex();
    const KVN_TimeLine *stored = GetTask(row);
    if (m_queue.IsProcessing() || !stored)
        return;
    // The edits go into a copy, so the stored task keeps its values until UpdateTask, and stored
    // is not read again once a file dialog has been open. Each group with a clip on its first
    // track asks once; cancelling skips that group and the next one still asks.
    auto copy = std::make_unique<KVN_TimeLine>();
    copy->Assign(*stored);
    bool changed = false;
    for (KVN_TimeLineGroup &group : copy->groups) {
        if (group.tracks.empty() || group.tracks.front().clips.empty())
            continue;
        KVN_TimeLineTrack &track = group.tracks.front();
        const QString source = track.clips.front().src;
        // For clip.avi the dot is at 4 and mid(5) gives avi; a name without a dot gives an empty
        // extension.
        const int dot = source.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QString() : source.mid(dot + 1);
        QString chosen;
        if (!ChooseFile(true, extension, source, chosen))
            continue;
        for (KVN_TimeLineClip &clip : track.clips)
            clip.src = chosen;
        changed = true;
    }
    if (!changed)
        return;
    if (m_queue.UpdateTask(row, copy, true) == 1)
        UpdateMenuState();
}

void CTaskListDialog::ChangeDestFileName()
{
    const int row = GetCurrentTaskIndex();
    const KVN_TimeLine *stored = GetTask(row);
    if (m_queue.IsProcessing() || !stored)
        return;
    auto copy = std::make_unique<KVN_TimeLine>();
    copy->Assign(*stored);
    bool changed = false;
    for (KVN_TimeLineGroup &group : copy->groups) {
        if (group.tracks.empty() || group.tracks.front().clips.empty())
            continue;
        const QString source = group.tracks.front().clips.front().src;
        const int dot = source.lastIndexOf(u'.');
        const QString extension = dot < 0 ? QString() : source.mid(dot + 1);
        // A group without an output name is offered one with the source's extension: clip.avi
        // leads to Noname.avi.
        const QString name = group.output.isEmpty() ? QStringLiteral("Noname.") + extension : group.output;
        QString chosen;
        if (!ChooseFile(false, extension, name, chosen))
            continue;
        group.output = chosen;
        changed = true;
    }
    if (!changed)
        return;
    if (m_queue.UpdateTask(row, copy, true) == 1)
        UpdateMenuState();
}

// ---- telling the view ----

void CTaskListDialog::PostOwner(WPARAM wParam, LPARAM operation)
{
    // Posted, not sent: the call returns before the owner acts, so callers get no result. Without
    // an owner the request is dropped.
    if (!m_owner.isNull())
        platform::ui::PostMessage(m_owner, WM_TASKLIST_CMD, wParam, operation);
}

} // namespace tasks
