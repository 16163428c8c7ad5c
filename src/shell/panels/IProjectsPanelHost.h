#pragma once

#include "shell/CommandTable.h"

#include "timeline/TimelineRecords.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QWidget;
namespace editing {
class IBatchManager;
}

namespace shell {

// What the projects panel asks of the main view: the windows and menus, the work a project
// replaces, the timeline and the batch manager; the loaded source, the tabs, the saving side and
// the library it asks directly, the view's replaceable steps through their own interface. GUI
// thread.
class IProjectsPanelHost
{
public:
    // ---- windows, menus, files ----
    virtual QWidget *GetWidget() const = 0;
    // The main frame's window; null without a frame.
    virtual QWidget *GetMainFrameWindow() const = 0;
    // What the command rules read, and a change of it (the menus follow).
    virtual const CommandContext &CommandState() const = 0;
    virtual void ChangeCommandState(const CommandStateChange &change) = 0;
    virtual void LoadFile(const QString &path, bool askAboutUnsavedChanges, bool addToRecentFiles) = 0;
    virtual void AddToRecentFileList(const QString &path) = 0;
    // The name Save Project offers for the selected tab: its project path, else a default name.
    virtual QString GetDefaultProjectFileName() const = 0;

    // ---- the edited source and the work it replaces ----
    virtual void CloseCurrentSource() = 0;
    // Before the edit gives way: the project's save question; false on Cancel. Don't Save takes
    // effect at DiscardReplacedProject, and is forgotten by ForgetReplacingAnswer when nothing was
    // replaced.
    virtual bool AskSaveBeforeReplacing() = 0;
    virtual void ForgetReplacingAnswer() = 0;
    virtual void DiscardReplacedProject() = 0;
    virtual void ResetForNextFile() = 0;
    // The time-format switching notice's "don't show" clears its option.
    virtual void StopTimeSwitchWarnings() = 0;
    virtual void SetCurrentAccuracyMode(std::int32_t mode) = 0;
    virtual void SetPreviewProjectLoaded() = 0;

    // ---- the timeline ----
    virtual std::int32_t GetMarkerKind() = 0;
    virtual void SetMarkerKind(std::int32_t kind) = 0;
    virtual void RestoreProjectMarkers(const std::vector<KVN_TimeLineMarker> &markers) = 0;
    virtual void SetCurrentPosition(std::int64_t time) = 0;
    virtual void ShowFrameThumbnails(bool on) = 0;
    virtual void ShowAudioWaveform(bool on) = 0;

    // ---- the batch manager ----
    virtual editing::IBatchManager *GetBatchManager() const = 0;

    // ---- the stream selection ----
    // While the answer is held, the stream selections built start from the timeline's stream
    // choices, in its slot (kAppliedTimeline or kOpenedTask); then the slot's earlier timeline comes
    // back.
    static constexpr int kAppliedTimeline = 0;
    static constexpr int kOpenedTask = 1;
    [[nodiscard]] virtual std::shared_ptr<void> RestoringStreamChoicesOf(int slot, const KVN_TimeLine &timeline) = 0;
    // The stream selection made anew for the library's item with the most streams.
    virtual void RebuildStreamSelection() = 0;

protected:
    ~IProjectsPanelHost() = default;
};

} // namespace shell
