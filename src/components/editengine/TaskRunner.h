#pragma once

#include "contracts/EditEngineApi.h"
#include "components/editengine/FaultPlan.h"

#include "timeline/TimelineRecords.h"

#include "platform/base/HResult.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>

namespace editengine {

// What a running task reports to the engine and reads from it. Called on the worker thread only.
class RunContext
{
public:
    virtual ~RunContext() = default;

    // True once Stop was asked; a task then ends as soon as it can with E_ABORT.
    virtual bool stopRequested() const = 0;
    // The input (0-based within the job) and the path being read.
    virtual void setInput(int index, const QString &path) = 0;
    // The output (0-based within the job) and the final path being written.
    virtual void setOutput(int index, const QString &path) = 0;
    // Percents of the current input, the current output and the task; never lowered within a task.
    virtual void setPercents(int inputPercent, int outputPercent, int taskPercent) = 0;
    // Bytes written to the current output so far.
    virtual void setOutputSize(std::int64_t bytes) = 0;
    // Full path of a finished part of a split task (the split results).
    virtual void addSplitResult(const QString &path) = 0;
    // True when the job only measures its outputs: nothing is written under a final name.
    virtual bool measureOnly() const = 0;
    // The GIF settings of the job.
    virtual EditEngineGifSettings gifSettings() const { return {}; }
    // The preferred smart-mode encoders ("|"-joined class ids or names), empty for any.
    virtual QString smartEncoderPreference() const { return {}; }
    // A line for the engine's log (kept only while a log folder is set).
    virtual void log(const QString &line) { (void)line; }
    // An output written shorter than asked, its source's data ending early (a run told to ignore
    // trimming errors): `text` names the file, where its data ends and the time asked.
    virtual void noteShortOutput(const QString &text) { (void)text; }
    // What the caller makes go wrong in the run; none (null) but in tests.
    virtual const FaultPlan *faults() const { return nullptr; }
};

// Job-wide state that tasks share: the running number of split names ("prev_increment").
struct JobState
{
    std::int32_t nextNumber = 1;
};

// Runs one task (a timeline: its groups are its outputs). `firstInput` and `firstOutput` are the
// job-wide indexes of its first clip and first group. Answers S_OK, E_ABORT when stopped, or the
// failure with a text for the user.
using TaskRunner = std::function<HRESULT(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &job,
                                         RunContext &context, QString &errorText)>;

// The number of inputs (clips of every group's first track) and outputs (groups) of a task.
int countTaskInputs(const KVN_TimeLine &task);
int countTaskOutputs(const KVN_TimeLine &task);

} // namespace editengine
