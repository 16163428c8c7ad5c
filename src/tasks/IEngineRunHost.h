#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace tasks {

// What a run on the editing engine needs of the main view. GUI thread, except the two error-store
// calls, which the engine's callbacks make from any thread (the view guards its stored error itself).
class IEngineRunHost
{
public:
    virtual ~IEngineRunHost() = default;

    // Any thread.
    virtual void ClearEngineError() = 0;
    virtual void StoreEngineError(std::int32_t code, const QString &text) = 0;

    // GUI thread.
    virtual std::int32_t GetLastEngineError() = 0;
    // Shows the stored engine error, if any, over `owner`.
    virtual void ReportEngineError(QWidget *owner) = 0;
    // The run finished (not cancelled); flag 3 keeps the program open after it.
    virtual void OnFinishOperation(QWidget *owner, int flags) = 0;
};

} // namespace tasks
