#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace tasks {

// What a split run needs of the main view. GUI thread, except the two error-store calls, which the
// engine's callbacks make from any thread (the view guards its stored error itself).
class ISplitRunHost
{
public:
    virtual ~ISplitRunHost() = default;

    // Any thread.
    virtual void ClearEngineError() = 0;
    virtual void StoreEngineError(std::int32_t code, const QString &text) = 0;

    // GUI thread.
    virtual std::int32_t GetLastEngineError() = 0;
    // Shows the stored engine error, if any, over `owner`.
    virtual void ReportEngineError(QWidget *owner) = 0;
    // Tears the preview graphs down for a run, and builds them again after it.
    virtual void TemporaryDestroyGraphs() = 0;
    virtual void RestorePreviewGraphs() = 0;
    // Brings the program back from the notification area.
    virtual void RestoreFromTray() = 0;
    // The run finished (not cancelled); flag 3 keeps the program open after it.
    virtual void OnFinishOperation(QWidget *owner, int flags) = 0;
    // A new temporary file for a job; empty when none can be made.
    virtual QString GetTempJobFileName() = 0;
};

} // namespace tasks
