#include "shell/panels/ProjectsPanel.h"

#include "shell/CommandIds.h"
#include "shell/CommandTable.h"
#include "shell/LoadedSource.h"
#include "shell/panels/IProjectLibrary.h"
#include "shell/panels/IProjectOutput.h"
#include "shell/panels/IProjectSteps.h"
#include "shell/panels/IProjectTabs.h"
#include "shell/panels/IProjectsPanelHost.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "contracts/EditEngineApi.h"
#include "core/ComponentLoader.h"
#include "core/InterfaceLanguage.h"
#include "editing/EditingRun.h"
#include "editing/TaskListFiles.h"
#include "medialib/MediaFileEntry.h"
#include "timeline/TimelineCodes.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/Unknown.h"
#include "platform/base/Variant.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// The batch manager's tasks in the editor: a listed task opened for editing (its own task offered
// the edit first), the clip it goes to, whether the edit still is the listed task, and the files
// dropped on the batch manager made into tasks.

namespace shell {

// ---- batch tasks in the editor ----

void ProjectsPanel::EditTask(int index)
{
    editing::IBatchManager *batch = m_host.GetBatchManager();
    if (!batch)
        return;
    KVN_TimeLine task;
    if (!batch->GetTask(index, task))
        return;
    if (!task.groups.empty() && !task.groups[0].tasks.empty() &&
        task.groups[0].tasks[0].type == timeline::TaskType::Autosplit)
        return;
    if (task.groups.empty() || task.groups[0].tracks.empty() || task.groups[0].tracks[0].clips.empty()) {
        batch->AddLogLine(GetLocalizedString("spl_clips_list_is_empty", "Clips list is empty"), 4);
        return;
    }
    // The edit's own task is offered the edit first, then the project's question decides; Cancel
    // keeps the edit with its backup.
    if (m_source.Source().loaded) {
        const int origin = m_output.ChangedEditOriginRow();
        if (origin >= 0 && AskUpdateTask(origin) && origin == index && !batch->GetTask(index, task))
            return;
        if (!m_host.AskSaveBeforeReplacing())
            return;
    }
    const auto forgetAnswer = qScopeGuard([this] { m_host.ForgetReplacingAnswer(); });
    m_host.DiscardReplacedProject();
    if (!OpenTaskForEditing(task))
        return;
    batch->SelectTask(index);
    batch->UpdateMenuState();
    m_output.RememberEditOrigin(task);
    OpenSelectedTask(0);
}

bool ProjectsPanel::AskUpdateTask(int row)
{
    const QString question = GetLocalizedString("spl_question_update_task", "Would you like to update task #") +
                             QString::number(row + 1) + u'?';
    if (platform::ui::MessageBox(m_host.GetWidget(), question, ProductCaption(), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    return m_output.UpdateBatchTask(row) == 1;
}

bool ProjectsPanel::OpenTaskForEditing(const KVN_TimeLine &task)
{
    if (task.groups.empty() || task.groups[0].tracks.empty())
        return false;
    const auto restoring = m_host.RestoringStreamChoicesOf(IProjectsPanelHost::kOpenedTask, task);
    const KVN_TimeLineTrack &firstTrack = task.groups[0].tracks[0];
    const KVN_TimeLineClip *first = firstTrack.clips.empty() ? nullptr : &firstTrack.clips[0];
    const QString source = first ? first->src : QString();
    const QString index = first ? first->index : QString();

    if (first)
        m_host.SetCurrentAccuracyMode(first->accuracy);
    // A view record without markers (another tool's list) shows nothing of the cut: the clips are
    // laid out as kept fragments when the task's files are on the timeline.
    m_unmarkedTask.reset();
    if (task.view && task.view->markers.empty()) {
        m_unmarkedTask = std::make_unique<KVN_TimeLine>();
        m_unmarkedTask->Assign(task);
    }

    std::vector<std::int32_t> added;
    if (task.view) {
        const MediaFileEntries files = BuildMediaFileListFromView(*task.view);
        m_library.Clear();
        added = m_library.AppendFiles(files, false);
    } else {
        added = m_library.AppendFiles({{source, index, 2, true}}, false);
    }
    // The task's files get their stream selection, starting from the task's stream choices.
    m_host.RebuildStreamSelection();
    std::vector<int> required;
    if (!added.empty())
        required = m_library.RequiredIndexationItems();
    (void)m_tabs.GetTempProjectPath();

    bool indexing = false;
    if (!required.empty()) {
        auto copy = std::make_shared<KVN_TimeLine>();
        copy->Assign(task);
        indexing = m_library.IndexItems(required, IndexingMode::ApplyProject, copy);
    }
    if (!indexing)
        m_steps.ApplyProjectTimeline(task);

    // While indexing runs the task is applied when it ends; the loaded source is still the old one.
    bool loaded = false;
    if (!indexing && m_source.Source().loaded) {
        if (editing::IBatchManager *batch = m_host.GetBatchManager())
            batch->SelectTask(-1);
        const bool obeySampleTimes = first && (first->flags & 0x2) != 0;
        const QString output = task.groups[0].output;
        m_output.SetOutputFileNameText(output);
        m_output.ShowOutputFileLabel(output);
        m_host.ChangeCommandState([obeySampleTimes, known = !output.isEmpty()](CommandContext &c) {
            c.obeySampleTimes = c.obeySampleTimes || obeySampleTimes;
            c.outputFolderKnown = c.outputFolderKnown || known;
        });
        loaded = true;
    }
    return loaded;
}

void ProjectsPanel::OpenSelectedTask(int clipIndex)
{
    editing::IBatchManager *batch = m_host.GetBatchManager();
    if (!batch)
        return;
    if (!m_source.Source().loaded) {
        EditTask(batch->GetCurrentTaskIndex());
        return;
    }
    KVN_TimeLine task;
    if (!batch->GetTask(batch->GetCurrentTaskIndex(), task) || task.groups.empty() || task.groups[0].tracks.empty())
        return;
    const std::vector<KVN_TimeLineClip> &clips = task.groups[0].tracks[0].clips;
    // Another index names no clip of the task: the cursor stays.
    if (clipIndex < 0 || clipIndex >= static_cast<int>(clips.size()))
        return;
    m_host.SetCurrentPosition(clips[static_cast<std::size_t>(clipIndex)].start);
}

// ---- files dropped on the batch manager ----

bool ProjectsPanel::IsTaskListFile(const QString &path)
{
    return editing::IsTaskListFile(path);
}

bool ProjectsPanel::MeasureMediaFile(const QString &path, double &seconds)
{
    // An engine of its own: the view's engine may be running a job whose source must not change.
    platform::ComPtr<IEditEngineControl> engine;
    ComponentLoadResult result(engine.putVoid());
    if (FAILED(CreateComponentInstance(
            ComponentRequest(g_ApplicationId, CLSID_EditEngineControl, IID_IEditEngineControl), result)) ||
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

void ProjectsPanel::AddFilesToTaskList()
{
    QWidget *mainWindow = m_host.GetMainFrameWindow();
    if (!mainWindow && m_host.GetWidget())
        mainWindow = m_host.GetWidget()->window();
    editing::IBatchManager *batch = m_host.GetBatchManager();
    if (!batch || !mainWindow)
        return;
    std::vector<KVN_TimeLine> tasks;
    const int count = batch->GetDroppedFileCount();
    for (int i = 0; i < count; ++i) {
        const QString path = batch->GetDroppedFileName(i);
        if (QFileInfo(path).isDir())
            continue;
        if (IsTaskListFile(path)) {
            (void)editing::ReadDroppedTaskList(path, tasks);
            continue;
        }
        double seconds = 0.0;
        if (!m_steps.MeasureDroppedMediaFile(path, seconds)) {
            (void)platform::ui::MessageBox(
                m_host.GetWidget(),
                path + u' ' + GetLocalizedString("spl_err_is_not_supported", "is not supported or damaged"),
                ProductCaption(), MB_OK | MB_ICONINFORMATION);
            continue;
        }
        KVN_TimeLine task;
        editing::MakeMediaFileTask(path, seconds, task);
        tasks.push_back(std::move(task));
    }
    const int current = batch->GetCurrentTaskIndex();
    for (KVN_TimeLine &task : tasks) {
        auto offered = std::make_unique<KVN_TimeLine>(std::move(task));
        (void)batch->AddTask(offered);
    }
    batch->SelectTask(current);
}

bool ProjectsPanel::IsCurrentTaskUnchanged()
{
    editing::IBatchManager *batch = m_host.GetBatchManager();
    if (!m_source.Source().loaded || !batch)
        return false;
    return m_output.IsListedTaskUnchanged(batch->GetCurrentTaskIndex()).value_or(false);
}

} // namespace shell
