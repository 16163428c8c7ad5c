#pragma once

#include "tasks/IEngineRunHost.h"

#include <QString>

namespace tasks {

// What a split run needs of the main view besides what every engine run needs. GUI thread.
class ISplitRunHost : public IEngineRunHost
{
public:
    // Tears the preview graphs down for a run, and builds them again after it.
    virtual void TemporaryDestroyGraphs() = 0;
    virtual void RestorePreviewGraphs() = 0;
    // Brings the program back from the notification area.
    virtual void RestoreFromTray() = 0;
    // A new temporary file for a job; empty when none can be made.
    virtual QString GetTempJobFileName() = 0;
};

} // namespace tasks
