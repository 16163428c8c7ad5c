#pragma once

#include "shell/CommandTable.h"

#include "editing/EditingRun.h"

#include <QString>

#include <cstdint>
#include <vector>

class CDialogProgress;
class CXmlTextBuffer;
class ISliderControl;
struct KVN_TimeLine;
struct KVN_TimeLines;
struct KVN_TimeLineTrack;
class MediaLibraryItemInfo;
class QWidget;
namespace editing {
class IBatchManager;
struct OutputFilterTable;
struct TimelineFile;
} // namespace editing
namespace platform::graph {
class IModuleConfig;
}
namespace platform::ui {
class Menu;
}

class COutputFilesMaskDlg;

namespace shell {

// The stored options the saves read, as the view holds them.
struct SaveOptions
{
    editing::CommonEngineOptions engine;
    bool disableVideoFrameAlignment = false;
    bool navigateToInterlacedFields = false;
    bool askTrimDestFileName = false;
    bool switchMarkersType = false;
    bool batchAutoFileNaming = false;
    bool ignoreTrimErrors = false;
};

// What the saving panel asks of the main view: the media file under the edit, the run and the
// batch manager, and the view's overridable steps. GUI thread.
class ISavePanelHost
{
public:
    // ---- the view and the edited source ----
    virtual QWidget *Widget() const = 0;
    // What the menus show, the session's options only they offer among it; a change of it.
    virtual const CommandContext &CommandState() const = 0;
    virtual void ChangeCommandState(const CommandStateChange &change) = 0;
    virtual ISliderControl *TimelineControl() const = 0;
    // A source is loaded or named; the source path, or the media file under a timeline source,
    // and its folder.
    virtual bool IsFileLoaded() const = 0;
    virtual QString MediaSourcePath() const = 0;
    virtual QString MediaSourceFolder() const = 0;
    virtual SaveOptions Options() const = 0;
    virtual void SetBatchAutoFileNaming(bool on) = 0;

    // ---- output names ----
    // The Output Files page of the preferences window; null before the window exists.
    virtual const COutputFilesMaskDlg *OutputFilesPage() const = 0;

    // ---- the controls that show the output ----
    // The output label's text and tooltip; the browse button enabled; the output size label's
    // text and tooltip. Nothing before the controls exist.
    virtual void ShowOutputFile(const QString &text, const QString &tooltip) = 0;
    virtual void EnableBrowseOutput() = 0;
    virtual void ShowOutputSize(const QString &text, const QString &tooltip) = 0;
    // The begin and end fields both exist, enabled and writable.
    virtual bool AreMarkerFieldsEditable() const = 0;

    // ---- the engine, the run and the batch manager ----
    virtual platform::graph::IModuleConfig *EngineConfig() const = 0;
    virtual editing::EditingRun &Run() = 0;
    virtual editing::IBatchManager *BatchManager() const = 0;
    // The batch manager's window shown, so that a task the editor added is seen in the list.
    virtual void ShowBatchManager() = 0;
    virtual CDialogProgress *ProgressWindow() const = 0;
    virtual void SaveBackups() = 0;

    // ---- the cameras and the streams ----
    virtual bool HasTwoCameraItem() = 0;
    virtual bool HasEditingStreamSelection() const = 0;
    virtual std::vector<std::int32_t> GetEditingStreams(int kind) const = 0;
    virtual std::int32_t GetPreviewStreamIndex(int kind) const = 0;
    virtual bool IsSideFileStream(int kind, int index) const = 0;
    virtual int GetVideoStreamCount() = 0;
    virtual int GetAudioStreamCount() = 0;

    // ---- the view's steps, which its subclasses may replace ----
    virtual bool PauseBeforeRun() = 0;
    virtual bool IsFrameAccuracyModeOn() const = 0;
    virtual QString BuildSaveFilterString(editing::OutputFilterTable &table, int flag) = 0;
    virtual bool SetOutputFileName(QString &name) = 0;
    virtual std::uint32_t GetTrackFlagsFromOptions() const = 0;
    virtual void GetTimelineClips(std::vector<editing::TimelineFile> &files) = 0;
    virtual void ExpandClipsOfTasks(KVN_TimeLines &root, const std::vector<editing::TimelineFile> &files) = 0;
    virtual void AddCompanionOutputs(KVN_TimeLine &timeline) = 0;
    virtual void ShowSlicingDialog() = 0;
    virtual void ShowNoTimeIntervalWarning() = 0;
    virtual bool IsMpegItem(const MediaLibraryItemInfo &item) const = 0;
    virtual QString SaveProjectFile(const QString &path, bool ask, bool &saved, CXmlTextBuffer *memory) = 0;

protected:
    ~ISavePanelHost() = default;
};

} // namespace shell
