#pragma once

#include "shell/CommandTable.h"

#include "editing/JobBuilder.h"
#include "medialib/MediaFileEntry.h"
#include "timeline/TimelineRecords.h"

#include "platform/ui/Painting.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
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
// timeline, the media library, the editing tabs and the batch manager. The view's overridable
// steps are reached through it, so that their overrides take effect. GUI thread.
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

    // ---- the edited source and the work it replaces ----
    virtual bool IsSourceLoaded() const = 0;
    virtual void CloseCurrentSource() = 0;
    virtual void DiscardReplacedProject() = 0;
    virtual void ResetForNextFile() = 0;
    virtual void SetProjectModified(bool modified) = 0;
    virtual int GetTimeMode() const = 0;
    // The time-format switching warning's option (shown when set); the notice's "don't show" clears it.
    virtual bool ShowsTimeSwitchWarnings() const = 0;
    virtual void StopTimeSwitchWarnings() = 0;
    virtual void SetCurrentAccuracyMode(std::int32_t mode) = 0;
    virtual bool IsFrameAccuracyModeOn() const = 0;
    // Opens a project's files as the edited source; non-zero when loaded.
    virtual int LoadProjectSource(const QString &path) = 0;
    // The view's temporary project, made on first use; empty when none can be had.
    virtual QString GetTempProjectPath() = 0;
    virtual void SetPreviewProjectLoaded() = 0;
    virtual void UpdateMediaLibraryPanel() = 0;
    virtual QString GetSourceTitle() const = 0;
    // The folder of the source, where the project dialogs open while they remember none.
    virtual QString GetMediaSourceFolder() const = 0;
    // The Output Files folder for the current source.
    virtual QString GetRecoveryOutputFolder() const = 0;
    virtual void SetOutputFileNameText(const QString &name) = 0;
    // The output label, its tooltip and the menu item with the full destination.
    virtual void ShowOutputDestination(const QString &path) = 0;
    // The output label's file name and tooltip alone.
    virtual void ShowOutputFileLabel(const QString &path) = 0;

    // ---- the timeline ----
    virtual ISliderControl *TimelineControl() const = 0;
    virtual std::int32_t GetMarkerKind() = 0;
    virtual void SetMarkerKind(std::int32_t kind) = 0;
    virtual void RestoreProjectMarkers(const std::vector<KVN_TimeLineMarker> &markers) = 0;
    virtual void SetCurrentPosition(std::int64_t time) = 0;
    virtual void ShowFrameThumbnails(bool on) = 0;
    virtual void ShowAudioWaveform(bool on) = 0;
    virtual bool BuildTimelinesFromEditor(KVN_TimeLines &root) = 0;
    virtual void GetTimelineClips(std::vector<editing::TimelineFile> &files) = 0;
    virtual void ExpandClipsOfTasks(KVN_TimeLines &root, const std::vector<editing::TimelineFile> &files) = 0;
    virtual bool BuildBatchTask(KVN_TimeLine &task, bool askName, bool showMessages) = 0;

    // ---- the media library ----
    virtual bool IsMediaLibraryEmpty() const = 0;
    virtual void ClearMediaFiles() = 0;
    virtual std::vector<std::int32_t> AppendFilesToMediaLibrary(const MediaFileEntries &entries,
                                                                bool addToRecentFiles) = 0;
    // The library items that must be indexed before use (none without the library control).
    virtual std::vector<int> GetRequiredIndexationItems() = 0;
    virtual bool IndexMediaLibraryItems(const std::vector<int> &indices, int mode, std::shared_ptr<void> payload) = 0;
    virtual bool AreFilesInMediaLibrary(std::vector<KVN_TimeLineClip> &clips,
                                        const std::vector<std::pair<QString, QString>> &files) = 0;

    // ---- the editing tabs ----
    virtual int GetActiveTabId() const = 0;
    virtual int GetPlayerTabId() const = 0;
    // Each editing tab's project path or default name, by tab id.
    virtual const std::map<int, QString> &GetTabProjectNames() const = 0;
    virtual QString GetDefaultProjectFileName() const = 0;
    virtual QString GetTabTimelineText(int tab) const = 0;
    virtual std::map<int, QString> GetTabTimelineTexts() const = 0;
    virtual void SetTabTimelineText(int tab, const QString &text) = 0;
    // The tab no longer holds the library items of these files.
    virtual void ForgetTabFiles(int tab, const QStringList &paths) = 0;
    virtual void ResetProjectTabs() = 0;
    // A new tab after the Player tab, made the edited one: every library item, the project's text
    // and path (its caption the path's file name), the timeline's stream choices. Nothing without
    // the tab strip.
    virtual void AddProjectTab(const QString &projectName, const QString &text, const KVN_TimeLine &timeline) = 0;
    // The tab's caption and stored path become the written file's.
    virtual void RenameProjectTab(int tab, const QString &path) = 0;

    // ---- the batch manager ----
    virtual editing::IBatchManager *GetBatchManager() const = 0;
    virtual bool AddTaskToBatchList() = 0;
    virtual int UpdateSelectedBatchTask() = 0;

    // ---- the view's overridable steps ----
    virtual void ApplyProjectTimeline(const KVN_TimeLine &timeline) = 0;
    virtual QString SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory) = 0;
    virtual void WriteProjectBackup() = 0;
    virtual bool MeasureDroppedMediaFile(const QString &path, double &seconds) = 0;

protected:
    ~IProjectsPanelHost() = default;
};

} // namespace shell
