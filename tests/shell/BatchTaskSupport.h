#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/SavePanel.h"

#include "editing/JobBuilder.h"
#include "timeline/TimelineRecords.h"

// The edit's batch task as the save side builds it for the list: the first of its tasks (camera
// 1's for a two-camera edit). False as the build is.
inline bool buildBatchTask(CSheartailAppView &view, KVN_TimeLine &task, bool askName, bool showMessages)
{
    shell::SavePanel &save = view.panels().save;
    editing::ProjectFile project = save.EditedProject();
    KVN_TimeLines tasks;
    const bool built = save.BuildBatchTasks(tasks, askName, showMessages, project);
    if (!tasks.timelines.empty())
        task.Assign(tasks.timelines[0]);
    return built;
}
