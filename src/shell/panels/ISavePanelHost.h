#pragma once

#include "shell/CommandTable.h"

#include <QString>

#include <cstdint>
#include <vector>

class CXmlTextBuffer;
class ISliderControl;
struct KVN_TimeLine;
struct KVN_TimeLines;
class MediaLibraryItemInfo;
class QWidget;
namespace editing {
struct OutputFilterTable;
struct TimelineFile;
} // namespace editing

class COutputFilesMaskDlg;

namespace shell {

// What the saving panel asks of the main view: its window, the menu state, the option the panel
// toggles, the Output Files page, the project backups, and the view's steps its subclasses may
// replace. GUI thread.
class ISavePanelHost
{
public:
    // ---- the view ----
    virtual QWidget *Widget() const = 0;
    // What the menus show, the session's options only they offer among it; a change of it.
    virtual const CommandContext &CommandState() const = 0;
    virtual void ChangeCommandState(const CommandStateChange &change) = 0;
    // Stores the Tools menu's option (the panel reads it from the tool options it was given).
    virtual void SetBatchAutoFileNaming(bool on) = 0;
    // The Output Files page of the preferences window; null before the window exists.
    virtual const COutputFilesMaskDlg *OutputFilesPage() const = 0;
    // The projects' backups, saved before a run.
    virtual void SaveBackups() = 0;

    // ---- the view's steps, which its subclasses may replace ----
    virtual ISliderControl *TimelineControl() const = 0;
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
