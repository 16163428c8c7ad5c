#pragma once

#include "shell/OutputNaming.h"
#include "shell/ViewOptions.h"
#include "shell/panels/IEditTimelines.h"
#include "shell/panels/IProjectOutput.h"

#include "components/slider/SliderApi.h"
#include "editing/EditingRun.h"
#include "editing/JobBuilder.h"
#include "editing/OutputFormats.h"
#include "editing/OutputNaming.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/HResult.h"
#include "platform/graph/MediaType.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class MediaLibraryItemInfo;

namespace shell {

class EditingRunSlot;
class IBatchManagerWindow;
class IEditingStreams;
class ISavePanelHost;
class ISaveSteps;
class MediaLibraryPanel;
class SourceLoaderPanel;
struct EditingPanelControls;
struct InfoPanelControls;

// Saving: the save commands and the output-name step with the naming state it keeps, the jobs and
// batch tasks they build from the current edit, and the runs they start. GUI thread.
class SavePanel final : public IProjectOutput, public IEditTimelines
{
public:
    // The options are the view's sections the saves read; info and editing the controls that show
    // the output and hold the marker fields; source the loaded source the saves cut from; library
    // the files the jobs and tasks name; streams the streams they keep; toolWindows shows the batch
    // manager; runs the engine's run the saves start; batchManager the view's batch manager, which
    // the tasks go to (null while there is none); steps the view's steps the saves go through.
    SavePanel(ISavePanelHost &host, ISaveSteps &steps, const ControlOptions &controls, const GifOptions &gif,
              const ToolOptions &tools, const InfoPanelControls &info, const EditingPanelControls &editing,
              const SourceLoaderPanel &source, const MediaLibraryPanel &library, const IEditingStreams &streams,
              IBatchManagerWindow &toolWindows, EditingRunSlot &runs, editing::IBatchManager *const &batchManager);

    // ---- the save commands ----
    void OnSaveMediaFileAs();
    void OnEditStartTrimming();
    void OnSaveAllFragmentsAs();
    void OnSaveSelectedFragmentAs();
    // Whether Save Selected Fragment has a fragment to save, as the command finds it.
    bool HasSelectedFragment() const;
    bool AddTaskToBatchList() override;
    void OnToggleBatchAutoFileNaming();
    int UpdateSelectedBatchTask() override;
    void RememberEditOrigin(const KVN_TimeLine &task) override;
    void ForgetEditOrigin() override;
    int ChangedEditOriginRow() override;
    std::optional<bool> IsListedTaskUnchanged(int row) override;
    int UpdateBatchTask(int index) override;
    void OnSaveMenuCommand(unsigned id);
    void StartTrimProcessAsking();
    void StartTrimProcess(bool askName);
    void StartTrimJob(const KVN_TimeLines &root);

    // ---- checks and questions ----
    // 0 when the edit can be saved; E_FAIL after the message. Coinciding markers go silently.
    HRESULT CheckIntervalsSelected();
    bool AskSaveCutFragments();
    // True (after the message) when no stream is ticked and nothing must be built.
    bool CheckStreamsSelected();
    bool IsBatchAutoFileNaming() const;
    bool IsFrameAccuracyModeOn() const;

    // ---- output names ----
    bool SetOutputFileName(QString &name, bool offerKeptCutChoice, int *dontStartNow, const QString &caption,
                           int showDestination);
    void ShowOutputDestination(const QString &path) override;
    QString BuildSaveFilterString(editing::OutputFilterTable &table, int flag);
    // Asks for the output name with the save dialog; false when cancelled (nothing changes).
    // With number: the name is kept whole, the caption shown, and number gets the defer check.
    bool GetOutputFileNameFromUser(QString &name, int *number, const QString &caption);
    QString GetOutputFolder(const QString &sourcePath) const;
    QString BuildOutputBaseName(bool noMask) const;
    QString GetSourceTitle() const override;
    void ShowOutputFileLabel(const QString &path) override;
    QString GetRecoveryOutputFolder() const override;
    QString GetMediaSourceFolder() const override;
    // The masked name of the next output by the Output Files page; empty without the page.
    QString MakeMaskedOutputName() const;
    std::int32_t GetOutputFormat() const { return m_outputFormat; }
    void SetOutputFormat(std::int32_t format) { m_outputFormat = format; }
    const QString &GetOutputFolderShown() const { return m_shownOutputFolder; }
    // The output size last estimated for the kept fragments (bytes).
    std::int64_t GetLastOutputSize() const { return m_lastOutputSize; }

    // ---- the output-name state: the last name, the counter and title, the stream mode and the
    // save modes; a new source resets them ----
    const OutputNaming &GetOutputNaming() const override { return m_output; }
    void SetOutputFileNameText(const QString &name) override { m_output.fileName = name; }
    void SetOutputStreamMode(std::int32_t mode) { m_output.streamMode = mode; }
    void SetSaveToBatch(bool on) { m_output.toBatch = on; }
    // The next save goes to a file of its own: not to the batch list, no Save All part chosen.
    void ClearSaveModes();
    void ResetOutputCounter() { m_output.counter = 1; }
    void ClearOutputTitle() { m_output.title.clear(); }

    // ---- jobs and engine options ----
    std::uint32_t GetTrackFlagsFromOptions() const;
    void GetTimelineClips(std::vector<editing::TimelineFile> &files);
    void ExpandClipsOfTasks(KVN_TimeLines &root, const std::vector<editing::TimelineFile> &files);
    void AddCompanionOutputs(KVN_TimeLine &timeline);
    // The single-output job of the edited timeline; empty when none can be built.
    QString BuildJobText(KVN_TimeLines &root);
    editing::CommonEngineOptions GetCommonEngineOptions() const;
    void UpdateOutputSize();

    // ---- tasks and timelines from the current edit ----
    void ReadTimelineFromSlider(KVN_TimeLines &root);
    bool BuildTimelinesFromEditor(KVN_TimeLines &root) override;
    // The edited project's file, for one operation; none unless a timeline project is edited.
    editing::ProjectFile EditedProject() const;
    // The batch tasks of the current edit, the first one the edit's: for a two-camera project a
    // task per camera, the second named from the first with the other camera's tag, each with the
    // streams the cameras' choice gives it. False with nothing loaded, a cancelled name (asked when
    // `askName` and the edit has none) or no fragment (said when `showMessages`).
    bool BuildBatchTasks(KVN_TimeLines &tasks, bool askName, bool showMessages, editing::ProjectFile &project);
    bool FillTaskStreamSelection(KVN_TimeLineTrack &track);
    // The control's intervals, kept ones and/or cut ones, in the control's order.
    void GetOutputFragments(std::vector<SliderIntervalInfo> &out, bool takeKept, bool takeCut);
    bool TimelineHasAllIndexes(const KVN_TimeLine &timeline) const;
    std::int64_t GetKeptDuration();
    // One whole-file clip per (source path, index path) pair; false at the first path the media-file
    // list does not hold.
    bool AreFilesInMediaLibrary(std::vector<KVN_TimeLineClip> &clips,
                                const std::vector<std::pair<QString, QString>> &files) override;
    // The two timelines of a two-camera task from timeline `first` of the root on: the selected
    // entries name cameras (0 first, 1 second); false without a stream selection or without
    // timelines there.
    bool FillTimelineStreamSelection(KVN_TimeLines &root, std::size_t first = 0);
    // The current project written into memory, as text without a leading byte-order mark.
    QString GetProjectText() override;
    int GetTrimModeForTask() const;
    void ApplyTrimModeToTask(KVN_TimeLineGroup &group) const;
    bool IsMpegItem(const MediaLibraryItemInfo &item) const;

private:
    // What a job needs of the current edit.
    class JobHost final : public editing::IJobHost
    {
    public:
        explicit JobHost(SavePanel &panel) : m_panel(panel) {}
        bool CopyStreamSelection(KVN_TimeLineTrack &track) override { return m_panel.FillTaskStreamSelection(track); }
        bool CopyCameraStreamSelection(KVN_TimeLines &root, std::size_t first) override
        {
            return m_panel.FillTimelineStreamSelection(root, first);
        }
        bool CheckStreamsSelected() override { return m_panel.CheckStreamsSelected(); }
        void ApplyTrimMode(KVN_TimeLineGroup &group) override { m_panel.ApplyTrimModeToTask(group); }
        editing::EditingStreams GetEditingStreams() override { return m_panel.editingStreams(); }
        bool FindMediaFile(const QString &path, editing::TimelineFile &file) override;
        bool HasTwoCameraItem() override;

    private:
        SavePanel &m_panel;
    };

    // The Output Files page's values the naming reads; none without the page.
    std::optional<editing::OutputFilesPage> outputFilesPage() const;
    editing::EditingStreams editingStreams() const;
    editing::OutputNamingState namingState() const;
    void takeNamingState(const editing::OutputNamingState &state);
    // The fragment task of one interval, named by the fragment rule from the chosen name.
    KVN_TimeLine makeFragmentTask(std::int64_t start, std::int64_t stop, bool silence, const QString &chosenName,
                                  bool trimMode);
    // The project's groups expand the root's last task (a fragment of the project), or the cameras
    // split it, the second camera's copy named from `name`; true when split.
    bool expandProjectTask(KVN_TimeLines &root, const QString &name, editing::ProjectFile &project);
    // Names the first task `name` and a second camera's task after it, with the other camera's tag.
    static void nameTasks(KVN_TimeLines &tasks, const QString &name);
    // Adds the second camera's task after the first camera's, listed at row `first`, named from
    // the name that row got; a clash asks a name for the pair, which renames the first row too.
    // When it cannot be added the first row goes again, so that no camera's task is listed alone;
    // false then. The first row stays the current one.
    bool addSecondCameraTask(const KVN_TimeLine &second, int first);
    // Adds the root's tasks to the batch list, a clash asking another name; with `cameraPairs` the
    // root holds each task's first and second camera's tasks in turn, added as pairs. The row of
    // the first task added, -1 none.
    int addTasksToBatch(const KVN_TimeLines &root, bool cameraPairs);
    // The row after `row` when it holds the second camera's task of `first` (listed at `row`): its
    // output is the first's with the other camera's tag. -1 when it does not.
    int secondCameraRow(int row, const KVN_TimeLine &first);
    // The rows of a two-camera pair that `row` belongs to, first camera's then second's (-1 when
    // the row has no pair).
    std::pair<int, int> cameraRows(int row);
    // The record of the media type of the first GPS data stream of the root's sources; empty
    // without one.
    QByteArray dataStreamMediaType(const KVN_TimeLines &root);
    // The engine's data-stream parameter and the tracks' text streams for the root's GPS stream.
    void setDataStreamParams(KVN_TimeLines &root);
    // One task per fragment (a project's clips expanded), the data stream set, then all run as one
    // job or added to the batch list.
    void saveFragments(const std::vector<SliderIntervalInfo> &fragments, const QString &name, bool toBatch);

    // The output label's text and tooltip, and the output size label's.
    void showOutputFile(const QString &text, const QString &tooltip);
    void showOutputSize(const QString &text, const QString &tooltip);
    // The begin and end fields both exist, enabled and writable (or read-only only while the
    // editing player plays).
    bool areMarkerFieldsEditable() const;
    // The markers around the fragment Save Selected Fragment writes: the pair the selection fields
    // show (the selected interval, or the one at the cursor), else the marker before a lone selected
    // marker and that marker.
    bool selectedFragmentMarkers(SliderMarkerInfo &first, SliderMarkerInfo &second) const;
    // The task listed at the current row becomes the edit's origin.
    void rememberCurrentTaskAsOrigin();

    ISavePanelHost &m_host;
    ISaveSteps &m_steps;
    const ControlOptions &m_controls;
    const GifOptions &m_gif;
    const ToolOptions &m_tools;
    const InfoPanelControls &m_info;
    const EditingPanelControls &m_editing;
    const SourceLoaderPanel &m_source;
    const MediaLibraryPanel &m_library;
    const IEditingStreams &m_streams;
    IBatchManagerWindow &m_toolWindows;
    EditingRunSlot &m_runs;
    editing::IBatchManager *const &m_batchManager;
    // GUI thread: how outputs are named and sent.
    OutputNaming m_output;
    // GUI thread: the batch task the edit came from (see RememberEditOrigin).
    std::optional<KVN_TimeLine> m_editOrigin;
    // GUI thread: the job host, the output type chosen and its table, the Output Files values, the
    // folder the output label shows, the last output size and the GPS stream's media type.
    JobHost m_jobHost{*this};
    editing::OutputFilterTable m_filterTable;
    std::int32_t m_outputFormat = 0;
    QString m_shownOutputFolder;
    std::int64_t m_lastOutputSize = 0;
    platform::graph::MediaType m_dataStreamMediaType;
};

} // namespace shell
