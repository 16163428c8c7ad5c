#pragma once

#include "timeline/TimelineRecords.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace shell {

// What the projects panel asks of the saving side: the output name and where it is shown, the
// folders a project's dialogs and recovery start from, and the timelines and batch tasks built
// from the editor. GUI thread.
class IProjectOutput
{
public:
    virtual void SetOutputFileNameText(const QString &name) = 0;
    // The output label, its tooltip and the menu item with the full destination.
    virtual void ShowOutputDestination(const QString &path) = 0;
    // The output label's file name and tooltip alone.
    virtual void ShowOutputFileLabel(const QString &path) = 0;
    // The Output Files folder for the current source.
    virtual QString GetRecoveryOutputFolder() const = 0;
    virtual QString GetSourceTitle() const = 0;
    // The folder of the source, where the project dialogs open while they remember none.
    virtual QString GetMediaSourceFolder() const = 0;

    virtual bool BuildTimelinesFromEditor(KVN_TimeLines &root) = 0;
    virtual bool AddTaskToBatchList() = 0;
    virtual int UpdateSelectedBatchTask() = 0;
    // The batch task the edit was opened from, added as or last written to, as the list held it;
    // forgotten when the edit closes.
    virtual void RememberEditOrigin(const KVN_TimeLine &task) = 0;
    virtual void ForgetEditOrigin() = 0;
    // The row holding that task while the edit differs from it, else -1.
    virtual int ChangedEditOriginRow() = 0;
    // Whether the listed task at a row, and a two-camera edit's other camera's row paired with it
    // (either of the two may be asked for), is what the edit builds now; none when it builds no task.
    virtual std::optional<bool> IsListedTaskUnchanged(int row) = 0;
    // Writes the edit over the task at a row, asking for another output name while it clashes.
    virtual int UpdateBatchTask(int index) = 0;
    virtual bool AreFilesInMediaLibrary(std::vector<KVN_TimeLineClip> &clips,
                                        const std::vector<std::pair<QString, QString>> &files) = 0;

protected:
    ~IProjectOutput() = default;
};

} // namespace shell
