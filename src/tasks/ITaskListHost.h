#pragma once

#include "tasks/CDialogSplitByTimeSizeParts.h"

#include "editing/EditingRun.h"
#include "timeline/TimelineRecords.h"

class QWidget;

#include <vector>

namespace tasks {

// What the batch manager needs of the main view beyond its messages: the list's modified state and
// backup, the repair of a loaded task's missing files, what an edited slicing task's split window
// needs, and the edit readied for a batch run and the run that takes the list. The view implements it; tests use a recording fake. GUI thread.
class ITaskListHost
{
public:
    virtual ~ITaskListHost() = default;
    // The list changed (true) or was written (false).
    virtual void SetTaskListModified(bool modified) = 0;
    // Rewrites the task list's backup while automatic backups are on.
    virtual void SaveTaskListBackup() = 0;
    // Lets the user locate the missing files of loaded tasks, all named in one question, and create
    // their output folders.
    virtual bool ResolveMissingSources(std::vector<KVN_TimeLine> &tasks, QWidget *owner) = 0;
    // The services of the split window that edits a slicing task; false when it cannot be shown
    // (nothing opens then).
    virtual bool GetSplitDialogServices(SplitDialogServices &services) = 0;
    // Before a batch run: playback paused, a changed edit offered to its task, the backups written.
    virtual void PrepareBatchRun() = 0;
    // The run that follows the engine, null when there is none; the engine options of the moment.
    virtual editing::EditingRun *GetEditingRun() = 0;
    virtual editing::CommonEngineOptions GetEngineOptions() = 0;
};

} // namespace tasks
