/*
 * Turns the current edit into batch tasks and keeps the edit and the batch list in step. Adding
 * the edit, updating its row and comparing it with the list all go through BuildBatchTasks, which
 * builds timelines from the editor, sets output and format, and splits them by camera. A
 * two-camera edit takes two neighbouring rows whose output names are each other's SwapCameraTag,
 * and cameraRows finds the pair from either row. After an add or update the listed task is read
 * back and remembered as the edit's origin, which ChangedEditOriginRow later finds by content.
 * Name clashes are settled by renaming and trying again.
 */
#include "shell/panels/SavePanel.h"

#include "shell/CommandTable.h"
#include "shell/LoadedSource.h"
#include "shell/ViewHelpers.h"
#include "shell/panels/IBatchManagerWindow.h"
#include "shell/panels/ISavePanelHost.h"
#include "shell/panels/ISaveSteps.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/TaskClipsOnTimeline.h"

#include "core/CSettingsStore.h"
#include "editing/EditingRun.h"
#include "editing/JobBuilder.h"
#include "editing/OutputNaming.h"
#include "media/CMediaTypeChecker.h"
#include "timeline/TimelineRecords.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

// The batch list's side of saving: the tasks the current edit builds (one per camera of a
// two-camera project), adding and updating them, and the listed task the edit came from.

namespace shell {

// Each pass of the loop picks a name, puts it on the tasks and offers the first one to the batch
// manager. Answer 1 means listed, -1 gives up, and any other answer goes round again for another
// name.
bool SavePanel::AddTaskToBatchList()
{
    if (!m_batchManager)
        return false;
    // The tasks are built once; each name tried renames them.
    editing::ProjectFile project = EditedProject();
    KVN_TimeLines tasks;
    bool built = false;
    for (;;) {
        QString name;
        if (IsBatchAutoFileNaming()) {
            std::int32_t counter = m_output.counter;
            if (const std::optional<editing::OutputFilesPage> page = outputFilesPage(); page && page->maskEnabled) {
                name = editing::MakeMaskedOutputName(m_source.MediaSourcePath(), m_output.fileName, counter, &*page);
            } else {
                name = editing::MakeDefaultOutputName(m_source.MediaSourcePath(), m_output.fileName, counter);
            }
            // The counter is stored one past the value just used before the task is offered, so a
            // pass repeated after a clash does not start from the same number: 3 here leaves 4 for
            // the next pass.
            m_output.counter = counter + 1;
            m_output.fileName = name;
            showOutputFile(folderOf(name), name);
            m_host.ChangeCommandState([](CommandContext &c) { c.outputFolderKnown = true; });
        } else {
            name = m_output.fileName;
            // On a repeated pass the question starts from the name that has just clashed, since
            // m_output.fileName still holds it; refusing it ends the add.
            if (!SetOutputFileName(name, false, nullptr, QString(), 1))
                return false;
            m_output.fileName = name;
        }
        // askName is false because the name was settled above, and BuildBatchTasks reads it from
        // m_output.fileName. Later passes skip the build and only rename.
        if (!built && !BuildBatchTasks(tasks, false, true, project))
            return false;
        built = true;
        nameTasks(tasks, name);
        // The manager gets a fresh copy on each pass, so tasks stays whole for another try under a
        // new name.
        auto task = std::make_unique<KVN_TimeLine>();
        task->Assign(tasks.timelines[0]);
        const int answer = m_batchManager->AddTask(task);
        if (answer == 1) {
            // The new task is taken to be the last row: with five tasks listed, row 4.
            const int first = m_batchManager->GetTaskCount() - 1;
            if (tasks.timelines.size() >= 2 && !addSecondCameraTask(tasks.timelines[1], first))
                return false;
            // The pair may have been renamed on the second camera's clash: the edit takes the name.
            KVN_TimeLine listed;
            if (m_batchManager->GetTask(first, listed) && !listed.groups.empty())
                m_output.fileName = listed.groups[0].output;
            // This reads the manager's current row, not first, so it relies on the new task being
            // the current one; for a pair, addSecondCameraTask has selected the first camera's
            // row.
            rememberCurrentTaskAsOrigin();
            m_toolWindows.revealBatchManager();
            return true;
        }
        if (answer == -1)
            return false;
    }
}

void SavePanel::OnToggleBatchAutoFileNaming()
{
    const bool checked = !IsBatchAutoFileNaming();
    m_host.SetBatchAutoFileNaming(checked);
    m_host.ChangeCommandState([](CommandContext &) {}); // the Tools item's check shows the option
    globalSettingsStore().SetDWORD(QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\BatchAutoFileNaming"),
                                   checked ? 1u : 0u);
}

int SavePanel::UpdateSelectedBatchTask()
{
    return m_batchManager ? UpdateBatchTask(m_batchManager->GetCurrentTaskIndex()) : -1;
}

// Returns -1 when there is nothing to update or the tasks cannot be built, otherwise the answer
// for the first camera's row. The edit's name and origin change only when that answer is 1.
int SavePanel::UpdateBatchTask(int index)
{
    if (!m_batchManager || index < 0)
        return -1;
    // A two-camera edit writes both cameras' rows, whichever of them was asked for; the pair is
    // found before the first camera's output changes.
    const auto [first, second] = cameraRows(index);
    editing::ProjectFile project = EditedProject();
    KVN_TimeLines tasks;
    if (!BuildBatchTasks(tasks, m_output.fileName.isEmpty(), true, project))
        return -1;
    const auto askName = [this](QString &name) { return m_steps.SetOutputFileName(name); };
    const int answer = editing::UpdateTaskWithRename(*m_batchManager, first, tasks.timelines[0], askName);
    if (answer != 1)
        return answer;
    KVN_TimeLine written;
    if (!m_batchManager->GetTask(first, written) || written.groups.empty())
        return answer;
    // A name given on a clash becomes the edit's; the second camera's follows it.
    m_output.fileName = written.groups[0].output;
    if (second >= 0 && tasks.timelines.size() >= 2) {
        // The tasks still carry the names they were built with, so a rename on the first row has
        // to reach the second task before it is written.
        nameTasks(tasks, m_output.fileName);
        (void)editing::UpdateTaskWithRename(*m_batchManager, second, tasks.timelines[1], askName);
    }
    // The origin is the first camera's task, even when the update was asked for the second
    // camera's row.
    RememberEditOrigin(written);
    return answer;
}

void SavePanel::RememberEditOrigin(const KVN_TimeLine &task)
{
    m_editOrigin.emplace();
    m_editOrigin->Assign(task);
}

void SavePanel::ForgetEditOrigin()
{
    m_editOrigin.reset();
}

// The caller must have checked m_batchManager. If the current row cannot be read, the earlier
// origin stays.
void SavePanel::rememberCurrentTaskAsOrigin()
{
    KVN_TimeLine current;
    if (m_batchManager->GetTask(m_batchManager->GetCurrentTaskIndex(), current))
        RememberEditOrigin(current);
}

// Gives the row of the task the edit came from when the edit now differs from it. The result is -1
// without an origin, a batch manager or a loaded source, when no row equals the origin, and when
// nothing changed.
int SavePanel::ChangedEditOriginRow()
{
    if (!m_editOrigin || !m_batchManager || !m_source.Source().loaded)
        return -1;
    // The origin is found by what it holds: rows may have moved or gone since.
    KVN_TimeLine listed;
    for (int i = 0; i < m_batchManager->GetTaskCount(); ++i) {
        // The first row equal to the origin decides, even if a later row is identical. A
        // comparison that cannot be made counts as unchanged, so it does not report a change.
        if (m_batchManager->GetTask(i, listed) && listed.IsEqual(*m_editOrigin))
            return IsListedTaskUnchanged(i).value_or(true) ? -1 : i;
    }
    return -1;
}

// Rebuilds the tasks from the edit and compares them with the listed rows. Empty means the edit
// could not be built, so nothing is known; false also covers a first row that cannot be read.
std::optional<bool> SavePanel::IsListedTaskUnchanged(int row)
{
    if (!m_batchManager || !m_source.Source().loaded)
        return std::nullopt;
    const auto [first, second] = cameraRows(row);
    editing::ProjectFile project = EditedProject();
    KVN_TimeLines built;
    // Both flags are off, so that a mere comparison neither asks for a name nor shows the missing
    // interval warning.
    if (!BuildBatchTasks(built, false, false, project))
        return std::nullopt;
    KVN_TimeLine listed;
    if (!m_batchManager->GetTask(first, listed))
        return false;
    if (!isListedTaskAsBuilt(m_steps.TimelineControl(), std::move(listed), std::move(built.timelines[0])))
        return false;
    KVN_TimeLine secondListed;
    // Without a second row, or with only one timeline built, the first camera's match is enough.
    // The size test must come before timelines[1] is touched.
    return second < 0 || built.timelines.size() < 2 ||
           (m_batchManager->GetTask(second, secondListed) &&
            isListedTaskAsBuilt(m_steps.TimelineControl(), std::move(secondListed), std::move(built.timelines[1])));
}

// The second camera's row can only be the one right after row, and its output must be the swapped
// name of first. With four tasks, row 3 has no successor and gives -1.
int SavePanel::secondCameraRow(int row, const KVN_TimeLine &first)
{
    if (first.groups.empty() || row < 0 || row + 1 >= m_batchManager->GetTaskCount())
        return -1;
    const QString output = editing::SwapCameraTag(first.groups[0].output);
    KVN_TimeLine next;
    // A name the swap leaves as it is has no second camera's name; without this test, two
    // neighbouring rows with the same output would pass as a pair.
    if (output == first.groups[0].output || !m_batchManager->GetTask(row + 1, next) || next.groups.empty() ||
        next.groups[0].output != output)
        return -1;
    return row + 1;
}

// The row before is tried first, because the row asked for may be the second camera's. For row 4,
// if row 3 pairs with it the result is {3, 4}; otherwise it is {4, 5} or {4, -1}. m_batchManager
// must be set.
std::pair<int, int> SavePanel::cameraRows(int row)
{
    KVN_TimeLine listed;
    if (row > 0 && m_batchManager->GetTask(row - 1, listed) && secondCameraRow(row - 1, listed) == row)
        return {row - 1, row};
    if (!m_batchManager->GetTask(row, listed))
        return {row, -1};
    return {row, secondCameraRow(row, listed)};
}

// Only a timelines project gives its path to the ProjectFile; for a plain media file the path is
// empty.
editing::ProjectFile SavePanel::EditedProject() const
{
    return editing::ProjectFile(m_source.Source().probe.GetFileType() == kTimelineSourceType ? m_source.Source().path
                                                                                            : QString());
}

// Fills tasks from the editor and returns false when there is no source, the name question is
// refused or no clip is kept. A name given here stays the edit's even if a later check fails.
bool SavePanel::BuildBatchTasks(KVN_TimeLines &tasks, bool askName, bool showMessages, editing::ProjectFile &project)
{
    // The edited timeline's kept clips each name their own file, at that file's times.
    BuildTimelinesFromEditor(tasks);
    KVN_TimeLine &task = tasks.timelines[0];

    if (m_source.Source().path.isEmpty())
        return false;

    if (m_output.fileName.isEmpty() && askName) {
        QString name;
        if (!m_steps.SetOutputFileName(name))
            return false;
        m_output.fileName = name;
    }

    // An edit without groups gets one so that groups[0] exists below; having no clips, it then
    // ends at the interval check.
    if (task.groups.empty())
        task.SetGroupCount(1);
    KVN_TimeLineGroup &group = task.groups[0];
    // A format other than 0 overrides the type built from the editor. With 0 that type is kept and
    // ApplyTrimModeToTask works on the group instead.
    if (m_outputFormat != 0)
        group.out_type = m_outputFormat;
    group.output = m_output.fileName;
    if (m_outputFormat == 0)
        ApplyTrimModeToTask(group);

    if (group.tracks.empty() || group.tracks[0].clips.empty()) {
        if (showMessages)
            m_steps.ShowNoTimeIntervalWarning();
        return false;
    }
    // A camera's stream numbers count that camera's file alone: each task takes the video of its
    // camera when chosen, and the chosen sound and subtitles.
    (void)editing::SplitByCameras(tasks, 0, project, editing::SwapCameraTag(group.output), m_jobHost);
    return true;
}

// The first timeline takes the name as given and the second its swapped form; a timeline without
// groups is passed over.
void SavePanel::nameTasks(KVN_TimeLines &tasks, const QString &name)
{
    if (!tasks.timelines.empty() && !tasks.timelines[0].groups.empty())
        tasks.timelines[0].groups[0].output = name;
    if (tasks.timelines.size() >= 2 && !tasks.timelines[1].groups.empty())
        tasks.timelines[1].groups[0].output = editing::SwapCameraTag(name);
}

// Expects first to be the last row, so that the second camera's task lands right after it, where
// secondCameraRow looks for it.
bool SavePanel::addSecondCameraTask(const KVN_TimeLine &second, int first)
{
    const auto askName = [this](QString &name) { return m_steps.SetOutputFileName(name); };
    for (;;) {
        // The second camera's name is the swap of the name the first camera's row got.
        KVN_TimeLine listed;
        // The first row is read again on each pass, because the rename below may have ended in a
        // different name from the one asked for.
        if (second.groups.empty() || !m_batchManager->GetTask(first, listed) || listed.groups.empty())
            return false;
        auto task = std::make_unique<KVN_TimeLine>();
        task->Assign(second);
        task->groups[0].output = editing::SwapCameraTag(listed.groups[0].output);
        const int answer = m_batchManager->AddTask(task);
        if (answer == 1) {
            m_batchManager->SelectTask(first);
            return true;
        }
        // No camera's task is listed alone: the first goes again, and a name asked on a clash
        // renames the pair.
        QString name;
        if (answer == -1 || !askName(name)) {
            (void)m_batchManager->RemoveTask(first);
            return false;
        }
        listed.groups[0].output = name;
        // UpdateTaskWithRename can ask for yet another name if this one clashes too. Once the
        // first row has its name, the loop offers the second task under the swap of it.
        if (editing::UpdateTaskWithRename(*m_batchManager, first, listed, askName) != 1) {
            (void)m_batchManager->RemoveTask(first);
            return false;
        }
    }
}

// Adds ready-made timelines and returns the row of the first one added, or -1 when none was. With
// cameraPairs and four timelines, i takes 0 and 2, and timelines 1 and 3 go in as their second
// cameras; an odd last timeline is added alone.
int SavePanel::addTasksToBatch(const KVN_TimeLines &root, bool cameraPairs)
{
    const auto askName = [this](QString &name) { return m_steps.SetOutputFileName(name); };
    int firstAdded = -1;
    const std::size_t step = cameraPairs ? 2 : 1;
    for (std::size_t i = 0; i < root.timelines.size(); i += step) {
        // A timeline that is not added is skipped and the rest still get their turn.
        if (editing::AddTaskToBatchWithRename(*m_batchManager, &root.timelines[i], nullptr, askName) != 1)
            continue;
        const int row = m_batchManager->GetTaskCount() - 1;
        if (cameraPairs && i + 1 < root.timelines.size() && !addSecondCameraTask(root.timelines[i + 1], row))
            continue;
        if (firstAdded < 0)
            firstAdded = row;
    }
    return firstAdded;
}

} // namespace shell
