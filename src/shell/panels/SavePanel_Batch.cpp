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
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineRecords.h"

#include <QString>

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

// The batch list's side of saving: the tasks the current edit builds (one per camera of a
// two-camera project), adding and updating them, and the listed task the edit came from.

namespace shell {

bool SavePanel::AddTaskToBatchList()
{
    if (!m_batchManager)
        return false;
    for (;;) {
        QString name;
        if (IsBatchAutoFileNaming()) {
            std::int32_t counter = m_output.counter;
            if (const std::optional<editing::OutputFilesPage> page = outputFilesPage(); page && page->maskEnabled) {
                name = editing::MakeMaskedOutputName(m_source.MediaSourcePath(), m_output.fileName, counter, &*page);
            } else {
                name = editing::MakeDefaultOutputName(m_source.MediaSourcePath(), m_output.fileName, counter);
            }
            m_output.counter = counter + 1;
            m_output.fileName = name;
            showOutputFile(folderOf(name), name);
            m_host.ChangeCommandState([](CommandContext &c) { c.outputFolderKnown = true; });
        } else {
            name = m_output.fileName;
            if (!SetOutputFileName(name, false, nullptr, QString(), 1))
                return false;
            m_output.fileName = name;
        }
        KVN_TimeLines tasks;
        if (!buildBatchTasks(tasks, false, true))
            return false;
        auto task = std::make_unique<KVN_TimeLine>();
        task->Assign(tasks.timelines[0]);
        task->groups[0].output = name;
        const int answer = m_batchManager->AddTask(task);
        if (answer == 1) {
            rememberCurrentTaskAsOrigin();
            addFurtherCameraTasks(tasks);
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

int SavePanel::UpdateBatchTask(int index)
{
    if (!m_batchManager || index < 0)
        return -1;
    // A two-camera edit's second camera's row, found before the first camera's output changes.
    KVN_TimeLine listed;
    const int second = m_batchManager->GetTask(index, listed) ? secondCameraRow(index, listed) : -1;
    KVN_TimeLines tasks;
    const auto update = [this, index, &tasks] {
        tasks = KVN_TimeLines();
        if (!buildBatchTasks(tasks, m_output.fileName.isEmpty(), true))
            return -1;
        auto task = std::make_unique<KVN_TimeLine>();
        task->Assign(tasks.timelines[0]);
        return m_batchManager->UpdateTask(index, task, true);
    };
    int answer = update();
    while (answer != 1 && answer != -1) {
        QString name;
        if (!SetOutputFileName(name, false, nullptr, QString(), 0))
            return 0;
        m_output.fileName = name;
        answer = update();
    }
    if (answer == 1 && second >= 0 && tasks.timelines.size() >= 2) {
        auto task = std::make_unique<KVN_TimeLine>();
        task->Assign(tasks.timelines[1]);
        int secondAnswer = m_batchManager->UpdateTask(second, task, true);
        while (secondAnswer == 0) {
            QString name;
            if (!m_steps.SetOutputFileName(name))
                break;
            task = std::make_unique<KVN_TimeLine>();
            task->Assign(tasks.timelines[1]);
            task->groups[0].output = name;
            secondAnswer = m_batchManager->UpdateTask(second, task, true);
        }
    }
    if (answer == 1) {
        KVN_TimeLine written;
        if (m_batchManager->GetTask(index, written))
            RememberEditOrigin(written);
    }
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

void SavePanel::rememberCurrentTaskAsOrigin()
{
    KVN_TimeLine current;
    if (m_batchManager->GetTask(m_batchManager->GetCurrentTaskIndex(), current))
        RememberEditOrigin(current);
}

int SavePanel::ChangedEditOriginRow()
{
    if (!m_editOrigin || !m_batchManager || !m_source.Source().loaded)
        return -1;
    // The origin is found by what it holds: rows may have moved or gone since.
    int row = -1;
    KVN_TimeLine listed;
    for (int i = 0; i < m_batchManager->GetTaskCount() && row < 0; ++i) {
        if (m_batchManager->GetTask(i, listed) && listed.IsEqual(*m_editOrigin))
            row = i;
    }
    if (row < 0)
        return -1;
    KVN_TimeLines built;
    if (!buildBatchTasks(built, false, false))
        return -1;
    // A two-camera edit's second camera's row changes with the first's.
    const int second = secondCameraRow(row, listed);
    KVN_TimeLine secondListed;
    if (second >= 0 && built.timelines.size() >= 2 && m_batchManager->GetTask(second, secondListed) &&
        !isListedTaskAsBuilt(m_steps.TimelineControl(), std::move(secondListed), std::move(built.timelines[1])))
        return row;
    return isListedTaskAsBuilt(m_steps.TimelineControl(), std::move(listed), std::move(built.timelines[0])) ? -1
                                                                                                            : row;
}

int SavePanel::secondCameraRow(int row, const KVN_TimeLine &first)
{
    if (first.groups.empty() || row + 1 >= m_batchManager->GetTaskCount())
        return -1;
    const QString output = editing::SwapCameraTag(first.groups[0].output);
    KVN_TimeLine next;
    if (output == first.groups[0].output || !m_batchManager->GetTask(row + 1, next) || next.groups.empty() ||
        next.groups[0].output != output)
        return -1;
    return row + 1;
}

bool SavePanel::BuildBatchTask(KVN_TimeLine &task, bool askName, bool showMessages)
{
    KVN_TimeLines tasks;
    const bool built = buildBatchTasks(tasks, askName, showMessages);
    task.Assign(tasks.timelines[0]);
    return built;
}

bool SavePanel::buildBatchTasks(KVN_TimeLines &tasks, bool askName, bool showMessages)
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

    if (task.groups.empty())
        task.SetGroupCount(1);
    KVN_TimeLineGroup &group = task.groups[0];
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
    const QString &projectPath = m_source.Source().path;
    CTimelinesXml reader;
    KVN_TimeLine project;
    if (m_source.Source().probe.GetFileType() == kTimelineSourceType && m_source.HasTwoCameraItem() &&
        reader.LoadFile(projectPath) == S_OK && reader.ReadTimeline(project) == S_OK && project.groupCount() >= 2) {
        const editing::FindMediaFile find = [this](const QString &path, editing::TimelineFile &file) {
            return m_jobHost.FindMediaFile(path, file);
        };
        editing::SplitTwoCameraTask(tasks, 0, projectPath, editing::SwapCameraTag(group.output), project, find);
        (void)FillTimelineStreamSelection(tasks, 0);
    }
    return true;
}

void SavePanel::addFurtherCameraTasks(const KVN_TimeLines &tasks)
{
    if (!m_batchManager || tasks.timelines.size() < 2)
        return;
    const int first = m_batchManager->GetCurrentTaskIndex();
    for (std::size_t i = 1; i < tasks.timelines.size(); ++i)
        editing::AddTaskToBatchWithRename(*m_batchManager, &tasks.timelines[i], nullptr,
                                          [this](QString &newName) { return m_steps.SetOutputFileName(newName); });
    m_batchManager->SelectTask(first);
}

} // namespace shell
