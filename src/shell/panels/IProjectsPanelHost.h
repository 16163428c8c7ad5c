#pragma once

#include "shell/CommandTable.h"

#include "editing/JobBuilder.h"
#include "timeline/TimelineRecords.h"

#include "platform/ui/Painting.h"

#include <QString>

#include <cstdint>
#include <vector>

class CXmlTextBuffer;
class ISliderControl;
class QWidget;
namespace editing {
class IBatchManager;
}
namespace platform::ui {
class Menu;
}

namespace shell {

// What the projects panel asks of the main view: the windows and menus, the edited source and its
// timeline, and the batch manager; the tabs, the saving side and the library it asks directly.
// The view's overridable steps are reached through it, so that their overrides take effect. GUI
// thread.
class IProjectsPanelHost
{
public:
    // ---- windows, menus, files ----
    virtual QWidget *GetWidget() const = 0;
    // The main frame's window; null without a frame.
    virtual QWidget *GetMainFrameWindow() const = 0;
    virtual platform::ui::Menu *GetFrameSubMenu(int position) const = 0;
    // A change of what the menus show.
    virtual void ChangeCommandState(const CommandStateChange &change) = 0;
    virtual void LoadFile(const QString &path, bool askAboutUnsavedChanges, bool addToRecentFiles) = 0;
    virtual void AddToRecentFileList(const QString &path) = 0;
    virtual bool IsAutoBackupEnabled() = 0;
    virtual COLORREF GetTextColor(int index) const = 0;
    // The name Save Project offers for the selected tab: its project path, else a default name.
    virtual QString GetDefaultProjectFileName() const = 0;

    // ---- the edited source and the work it replaces ----
    virtual bool IsSourceLoaded() const = 0;
    virtual void CloseCurrentSource() = 0;
    virtual void DiscardReplacedProject() = 0;
    virtual void ResetForNextFile() = 0;
    virtual void SetProjectModified(bool modified) = 0;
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

    // ---- the view's overridable steps ----
    virtual bool IsFrameAccuracyModeOn() const = 0;
    // Opens a project's files as the edited source; non-zero when loaded.
    virtual int LoadProjectSource(const QString &path) = 0;
    virtual void UpdateMediaLibraryPanel() = 0;
    virtual ISliderControl *TimelineControl() const = 0;
    virtual void GetTimelineClips(std::vector<editing::TimelineFile> &files) = 0;
    virtual void ExpandClipsOfTasks(KVN_TimeLines &root, const std::vector<editing::TimelineFile> &files) = 0;
    virtual void ApplyProjectTimeline(const KVN_TimeLine &timeline) = 0;
    virtual QString SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory) = 0;
    virtual void WriteProjectBackup() = 0;
    virtual bool MeasureDroppedMediaFile(const QString &path, double &seconds) = 0;

protected:
    ~IProjectsPanelHost() = default;
};

} // namespace shell
