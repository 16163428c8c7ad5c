#pragma once

#include "shell/ProjectBackups.h"
#include "shell/StartupChecks.h"

#include "editing/IJoinManager.h"
#include "timeline/TimelineRecords.h"

#include <memory>

namespace shell {

// What the view keeps for projects, task and join lists and their backups. Owned by the view; GUI
// thread.
struct ViewProjectState
{
    // The join manager, none until it exists.
    editing::IJoinManager *joinManager = nullptr;
    // Set by the batch manager on every change of its list; cleared by saving it.
    bool taskListModified = false;
    // The timeline being applied, while a project or a batch task opens; none otherwise.
    std::unique_ptr<KVN_TimeLine> pendingTimeline;
    ProjectBackups backups{[] { return GetBackupFolder(); }};
};

} // namespace shell
