/*
 * Turns the cut on the timeline control into saved files: it settles the output name, builds
 * timelines from markers and options, and either starts the engine or adds tasks to the batch
 * list. The save commands share one path: check the intervals or markers, pause playback, ask for
 * a name, build the tasks, attach the stream choices, then run or queue. The output state (name,
 * counter, format, stream mode, save-all flags) is kept between commands, and the naming step
 * works on a copy that is taken back afterwards. The same readers of the control also supply the
 * project text, the kept duration and the size and destination labels.
 */
#include "shell/panels/SavePanel.h"

#include "shell/CommandIds.h"
#include "shell/EditingRunSlot.h"
#include "shell/ViewControls.h"
#include "shell/ViewHelpers.h"
#include "shell/panels/IBatchManagerWindow.h"
#include "shell/panels/IEditingStreams.h"
#include "shell/panels/ISavePanelHost.h"
#include "shell/panels/ISaveSteps.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "components/slider/SliderApi.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinStaticDragSource.h"
#include "core/CLogger.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogAskBeforeTrim.h"
#include "dialogs/CDialogSaveFile.h"
#include "dialogs/CDlgSmallWnd.h"
#include "media/CMediaTypeChecker.h"
#include "media/MediaSubtypes.h"
#include "media/ProbeIds.h"
#include "prefs/COutputFilesMaskDlg.h"
#include "medialib/MediaFileList.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/CXmlTextBuffer.h"

#include "platform/ui/MessageBox.h"
#include "editing/JobBuilder.h"

#include <QFileInfo>

#include <cstddef>
#include <utility>

namespace shell {

namespace {

void informationBox(QWidget *owner, const QString &message)
{
    platform::ui::MessageBox(owner, message, ProductCaption(), MB_ICONINFORMATION);
}

void sourceNotSet(QWidget *owner)
{
    informationBox(owner, GetLocalizedString("spl_wr_src_file_not_set", "Source file has not been set"));
}

// A side file's type, probed as every probe of the view is.
std::int32_t sideFileType(const QString &path)
{
    HRESULT hr = E_FAIL;
    const CMediaTypeChecker side(path, media::FileType::Unknown, &hr, g_ComponentProfile, QString(), 0, kProbeStreams);
    return side.GetFileType();
}

// Gives "D:/out/" for "D:/out". An empty folder stays empty, because a lone slash would look like
// a real folder to the callers that join a file name to it.
QString withTrailingSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// The extension with its dot; empty without one.
QString dottedSuffix(const QString &path)
{
    // The folder part is cut off first, so a dot in a folder name is not taken for an extension:
    // "D:/a.b/clip" gives an empty string, "D:/a.b/clip.x.ts" gives ".ts".
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

// The batch manager comes as a reference to the owner's pointer, and the pointer may be null: the
// save commands test it before queuing anything.
SavePanel::SavePanel(ISavePanelHost &host, ISaveSteps &steps, const ControlOptions &controls, const GifOptions &gif,
                     const ToolOptions &tools, const InfoPanelControls &info, const EditingPanelControls &editing,
                     const SourceLoaderPanel &source, const MediaLibraryPanel &library, const IEditingStreams &streams,
                     IBatchManagerWindow &toolWindows, EditingRunSlot &runs,
                     editing::IBatchManager *const &batchManager)
    : m_host(host), m_steps(steps), m_controls(controls), m_gif(gif), m_tools(tools), m_info(info), m_editing(editing),
      m_source(source), m_library(library), m_streams(streams), m_toolWindows(toolWindows), m_runs(runs),
      m_batchManager(batchManager)
{}

bool SavePanel::JobHost::HasTwoCameraItem()
{
    return m_panel.m_source.HasTwoCameraItem();
}

// ---- the source and the controls ----

void SavePanel::showOutputFile(const QString &text, const QString &tooltip)
{
    if (controls::CSkinStaticDragSource *label = m_info.m_lblOutputFile.get()) {
        label->SetWindowText(text);
        label->SetTooltipText(tooltip);
    }
}

void SavePanel::showOutputSize(const QString &text, const QString &tooltip)
{
    if (controls::CSkinStatic *label = m_info.m_lblOutputSize.get()) {
        label->SetWindowText(text);
        label->SetTooltipText(tooltip);
    }
}

// Both time fields must exist, be enabled and accept input. Read-only is overlooked while playing.
bool SavePanel::areMarkerFieldsEditable() const
{
    // Playback makes every time field read-only until it pauses, which the command does first.
    const bool playing = m_host.IsEditingPlayback();
    const auto editable = [playing](const controls::CSkinEditFramesEx *field) {
        return field && field->IsWindowEnabled() && (playing || !field->IsReadOnly());
    };
    return editable(m_editing.m_editBegin.get()) && editable(m_editing.m_editEnd.get());
}

// Finds the pair of markers around the selected fragment: the control's current markers if it
// reports both, otherwise the pair given by the selection. False also covers unreadable markers
// and a pair that is not in ascending timeline order, so callers can rely on a fragment of some
// length on the timeline.
bool SavePanel::selectedFragmentMarkers(SliderMarkerInfo &first, SliderMarkerInfo &second) const
{
    const ISliderControl *slider = m_steps.TimelineControl();
    if (!m_source.IsFileLoaded() || !slider || !areMarkerFieldsEditable())
        return false;
    std::int32_t begin = -1, end = -1;
    slider->GetCurrentMarkers(begin, end);
    if (begin < 0 || end < 0) {
        // A marker selection n stands for the fragment that ends at marker n: selecting 3 gives
        // markers 2 and 3. Marker 0 has none before it, hence the lower limit of 1.
        std::int32_t selected = -1, state = slider::SelectionNone;
        slider->GetSelection(selected, state);
        if (state != slider::SelectionMarkers || selected < 1)
            return false;
        begin = selected - 1;
        end = selected;
    }
    return SUCCEEDED(slider->GetMarker(begin, first)) && SUCCEEDED(slider->GetMarker(end, second)) &&
           first.timelineTime < second.timelineTime;
}

// Runs the same test as the command that saves the fragment, so the two agree on whether there is
// one.
bool SavePanel::HasSelectedFragment() const
{
    SliderMarkerInfo first, second;
    return selectedFragmentMarkers(first, second);
}

// Clears away empty intervals before a save. It may change the control by removing markers, so
// callers run it before they read fragments. Fails only when the sole two markers coincide;
// without a control there is nothing to check and it succeeds.
HRESULT SavePanel::CheckIntervalsSelected()
{
    ISliderControl *slider = m_steps.TimelineControl();
    if (!slider)
        return S_OK;
    const auto sourceTimeOf = [slider](std::int32_t marker) {
        SliderMarkerInfo info;
        return SUCCEEDED(slider->GetMarker(marker, info)) ? info.sourceTime : -1;
    };
    std::int32_t count = slider->GetMarkerCount();
    // With just two markers, removing one would leave no interval at all, so this case is reported
    // to the user instead of being tidied.
    if (count == 2 && sourceTimeOf(0) == sourceTimeOf(1)) {
        platform::ui::MessageBox(
            m_host.Widget(),
            GetLocalizedString("spl_err_no_intervals_selected1",
                               "No intervals selected.\r\n\r\nBoth Start and Stop markers are at the same position."),
            ProductCaption(), MB_ICONERROR);
        return E_FAIL;
    }
    // After a removal i stays put, because the following markers move down by one. Source times 0,
    // 5, 5, 9 reach i = 2, where the pair of fives loses a marker; the list is then 0, 5, 9 and i
    // = 2 compares 5 with 9.
    for (std::int32_t i = 1; i < count && count >= 2;) {
        if (sourceTimeOf(i - 1) == sourceTimeOf(i)) {
            SliderMarkerInfo previous;
            if (FAILED(slider->GetMarker(i - 1, previous)) || FAILED(slider->RemoveMarker(previous.timelineTime)))
                ++i; // a marker the control keeps is stepped over, never looped on
            // The loop limit has to follow the shortened list, or i would run past its end.
            count = slider->GetMarkerCount();
        } else {
            ++i;
        }
    }
    return S_OK;
}

// True only if at least one interval is marked as cut and the user wants those saved too. With
// nothing cut no question is put, and the answer is false.
bool SavePanel::AskSaveCutFragments()
{
    const ISliderControl *slider = m_steps.TimelineControl();
    if (!slider)
        return false;
    // One cut interval is enough to raise the question, so the loop ends at the first.
    bool hasCut = false;
    const std::int32_t count = slider->GetIntervalCount();
    for (std::int32_t i = 0; i < count && !hasCut; ++i) {
        SliderIntervalInfo interval;
        hasCut = SUCCEEDED(slider->GetInterval(i, interval)) && interval.kept == 0;
    }
    if (!hasCut)
        return false;
    CDlgYesNo box(m_host.Widget());
    box.m_strMessage =
        GetLocalizedString("spl_question_save_fragments_marked_as_cut_off",
                           "You are going to save all fragments. Some fragments are marked as 'Cut off'.\r\n\r\n"
                           "Would you like to save them too?");
    return box.DoModal() == IDYES;
}

// True tells the caller to stop. That happens with a message when no stream of the three kinds and
// no side file is ticked, and silently when there is no stream selection to look at. False means
// the save may go on.
bool SavePanel::CheckStreamsSelected()
{
    if (!m_streams.HasEditingStreamSelection())
        return true;
    const editing::EditingStreams streams = editingStreams();
    if (m_streams.GetEditingStreams(0).empty() && m_streams.GetEditingStreams(1).empty() &&
        m_streams.GetEditingStreams(2).empty() && streams.sideFiles.empty()) {
        informationBox(m_host.Widget(), GetLocalizedString("spl_err_no_stream", "Please select at least one stream"));
        return true;
    }
    return false;
}

bool SavePanel::IsBatchAutoFileNaming() const
{
    return m_tools.m_BatchAutoFileNaming != 0;
}

bool SavePanel::IsFrameAccuracyModeOn() const
{
    return m_host.CommandState().frameAccuracyOn;
}

// A snapshot of the page's settings, empty when the page does not exist. Callers hand on a pointer
// to the value inside, so they keep the optional in a local variable for as long as the pointer is
// in use.
std::optional<editing::OutputFilesPage> SavePanel::outputFilesPage() const
{
    const COutputFilesMaskDlg *page = m_host.OutputFilesPage();
    if (!page)
        return std::nullopt;
    return editing::OutputFilesPage{page->IsMaskEnabled(), page->GetMask(), page->IsBrowseOutputEnabled()};
}

QString SavePanel::MakeMaskedOutputName() const
{
    const std::optional<editing::OutputFilesPage> page = outputFilesPage();
    if (!page)
        return QString();
    // Works on a copy of the counter: asking for a name to propose must not use up a number.
    std::int32_t counter = m_output.counter;
    return editing::MakeMaskedOutputName(m_source.MediaSourcePath(), m_output.fileName, counter, &*page);
}

void SavePanel::ClearSaveModes()
{
    m_output.toBatch = false;
    m_output.saveAllKeep = m_output.saveAllCut = false;
}

// The copy of the output state that the naming step may change; takeNamingState() is its
// counterpart.
editing::OutputNamingState SavePanel::namingState() const
{
    editing::OutputNamingState state;
    state.outputCounter = m_output.counter;
    state.lastOutputFileName = m_output.fileName;
    state.outputFormat = m_outputFormat;
    state.outputStreamMode = m_output.streamMode;
    state.saveAllKeep = m_output.saveAllKeep;
    state.saveAllCut = m_output.saveAllCut;
    return state;
}

// Leaves the last file name out on purpose: the save commands store the chosen name themselves,
// once it is accepted and only where it names a single output.
void SavePanel::takeNamingState(const editing::OutputNamingState &state)
{
    m_output.counter = state.outputCounter;
    m_outputFormat = state.outputFormat;
    m_output.streamMode = state.outputStreamMode;
    m_output.saveAllKeep = state.saveAllKeep;
    m_output.saveAllCut = state.saveAllCut;
}

// Runs the naming step with everything it needs to know about the source and the page. The name is
// both the proposal and the result. False means no name was accepted, and the callers then leave
// their command.
bool SavePanel::SetOutputFileName(QString &name, bool offerKeptCutChoice, int *dontStartNow, const QString &caption,
                                  int showDestination)
{
    editing::OutputNameSource source;
    source.sourcePath = m_source.Source().path;
    source.probe = &m_source.Source().probe;
    // The folder is worked out from the media file and not from the source path, since the source
    // of a tab can be a temporary project.
    const QString mediaPath = m_source.MediaSourcePath();
    source.outputFolder = GetOutputFolder(mediaPath);
    source.sourceFolder = m_source.MediaSourceFolder();
    const std::optional<editing::OutputFilesPage> page = outputFilesPage();
    // Points into the local optional, which lives until the naming step has returned.
    source.page = page ? &*page : nullptr;
    source.sideFileType = sideFileType;
    source.parent = m_host.Widget();
    editing::OutputNamingState state = namingState();
    const bool accepted =
        editing::RunOutputNameStep(source, state, m_filterTable, name, offerKeptCutChoice, dontStartNow, caption);
    // Taken back whether or not the name was accepted, so the counter, format and modes follow
    // what the naming step left in the state.
    takeNamingState(state);
    // Only the value 1 updates the labels; callers that pass 0 leave the shown destination as it
    // is.
    if (accepted && showDestination == 1)
        ShowOutputDestination(name);
    return accepted;
}

// Shows the file name with the full path as tooltip, remembers the folder, and enables both the
// command state and the button that depend on a known output folder.
void SavePanel::ShowOutputDestination(const QString &path)
{
    showOutputFile(QFileInfo(path).fileName(), path);
    m_shownOutputFolder = folderOf(path);
    m_host.ChangeCommandState([](CommandContext &c) { c.outputFolderKnown = true; });
    if (controls::CSkinButton *button = m_editing.m_btnBrowseOutput.get())
        button->EnableWindow(true);
}

// Fills the table that belongs to the returned filter string, so that a filter index from the
// dialog can later be turned into a format and stream mode. The unnamed argument has no effect
// here.
QString SavePanel::BuildSaveFilterString(editing::OutputFilterTable &table, int)
{
    const QString mediaPath = m_source.MediaSourcePath();
    return editing::BuildSaveFilterString(m_source.Source().probe, QFileInfo(mediaPath).suffix(), table, false,
                                          sideFileType);
}

// Gathers the switches that end up as bits in a track's flags, from the command state, the
// controls and the source itself. Every task built here takes its flags from this method, which
// keeps direct runs and queued tasks alike.
std::uint32_t SavePanel::GetTrackFlagsFromOptions() const
{
    editing::TrackFlagOptions options;
    options.obeySampleTimes = m_host.CommandState().obeySampleTimes;
    const editing::CommonEngineOptions engine = GetCommonEngineOptions();
    options.ignoreTrimmingErrors = m_controls.m_IgnoreTrimErrors != 0;
    options.disableVideoFrameAlignment = m_controls.m_DisableVideoFrameAlignment != 0;
    options.navigateToInterlacedFields = m_controls.m_NavigateToInterlacedFields != 0;
    options.keepMpegClosedCaptions = engine.keepMpegClosedCaptions;
    options.singleThreadModeMpeg2Encoder = engine.singleThreadModeMpeg2Encoder;
    options.paddingOnMpegTs = engine.paddingOnMpegTs;
    options.hintRtpOption1 = engine.hintRtpOption1;
    options.keepMpegTsInfo = engine.keepMpegTsInfo;
    bool h264 = false;
    platform::graph::MediaType type;
    // Only the first video stream decides. The count is tested first so that a source without
    // video is not asked for stream 0.
    if (m_source.Source().probe.GetStreamCount(0) > 0 && SUCCEEDED(m_source.Source().probe.GetStreamMediaType(0, 0, &type)))
        h264 = IsH264Subtype(type.subtype);
    return editing::GetTrackFlagsFromOptions(options, m_source.Source().probe.GetFileType(), h264);
}

// Looks the path up in the media library and fills in the stored path, index and duration. For an
// unknown path it returns false and leaves the file record untouched.
bool SavePanel::JobHost::FindMediaFile(const QString &path, editing::TimelineFile &file)
{
    const MediaLibraryItemInfo *item = m_panel.m_library.FindByPath(path);
    if (!item)
        return false;
    file.path = item->m_path;
    file.indexPath = item->GetIndexPath();
    file.duration = item->m_probe.GetDuration();
    return true;
}

// Lists the files under the control's timeline, resolved through the media library. The list is
// cleared first, so an empty result stands for no control, no readable timeline or no clips that
// could be resolved.
void SavePanel::GetTimelineClips(std::vector<editing::TimelineFile> &files)
{
    files.clear();
    ISliderControl *slider = m_steps.TimelineControl();
    if (!slider)
        return;
    KVN_TimeLine timeline;
    if (FAILED(slider->GetTimeline(timeline)) || timeline.groups.empty())
        return;
    files = editing::GetGroupClips(timeline.groups[0], [this](const QString &path, editing::TimelineFile &file) {
        return m_jobHost.FindMediaFile(path, file);
    });
}

void SavePanel::ExpandClipsOfTasks(KVN_TimeLines &root, const std::vector<editing::TimelineFile> &files)
{
    // No known file under the timeline (its files are not in the media-file list): the clips stay
    // as the control gave them rather than vanish.
    if (!files.empty())
        editing::ExpandClipsOfTasks(root, files);
}

void SavePanel::AddCompanionOutputs(KVN_TimeLine &timeline)
{
    editing::AddCompanionOutputs(timeline, m_source.Source().probe, editingStreams());
}

// Produces the text that the engine runs. An empty result means there is no job, and any error
// text has then been shown already, so callers just return.
QString SavePanel::BuildJobText(KVN_TimeLines &root)
{
    editing::JobSettings settings;
    settings.outputFileName = m_output.fileName;
    settings.outputFormat = m_outputFormat;
    settings.trackFlags = GetTrackFlagsFromOptions();
    settings.accuracy = IsFrameAccuracyModeOn() ? timeline::Accuracy::Frame : timeline::Accuracy::Gop;
    settings.probe = &m_source.Source().probe;
    settings.engine = m_runs.EngineConfig();
    settings.gpsMediaType = dataStreamMediaType(root);
    // Only a project source passes its path on; for an ordinary media file the field keeps its
    // default.
    if (m_source.Source().probe.GetFileType() == kTimelineSourceType)
        settings.projectPath = m_source.Source().path;
    QString error;
    const QString job = editing::BuildJobText(root, settings, m_jobHost, &error);
    if (job.isEmpty() && !error.isEmpty())
        platform::ui::MessageBox(m_host.Widget(), error, ProductCaption(), MB_ICONERROR);
    return job;
}

// The result is empty when no timeline has a GPS stream, and callers use that as their test.
QByteArray SavePanel::dataStreamMediaType(const KVN_TimeLines &root)
{
    // The engine takes the record as it stands; its format block stays with the view until the next
    // save asks again.
    m_dataStreamMediaType = platform::graph::MediaType();
    // The first timeline that yields a type decides; later ones are not looked at.
    for (const KVN_TimeLine &timeline : root.timelines)
        if (m_library.GetTimelineGpsMediaType(timeline, m_dataStreamMediaType))
            return QByteArray(
                reinterpret_cast<const char *>(static_cast<const AM_MEDIA_TYPE *>(&m_dataStreamMediaType)),
                sizeof(AM_MEDIA_TYPE));
    return QByteArray();
}

// Tells the engine about the data stream of the coming run. It writes to the engine's own
// configuration as well as to the timelines, so for a direct run it comes before the job is
// started.
void SavePanel::setDataStreamParams(KVN_TimeLines &root)
{
    const QByteArray type = dataStreamMediaType(root);
    const editing::EditingStreams streams = editingStreams();
    // Without a carried GPS stream the tracks keep their text streams (setting them all to 0 would
    // drop the ticked subtitles and empty the subtitle outputs); the engine is told there is none.
    KVN_TimeLines none;
    const bool carried = !type.isEmpty() && !streams.subtitles.empty();
    (void)editing::SetDataStreamParams(carried ? root : none, type, streams, m_runs.EngineConfig());
}

// Builds the complete task for one fragment: name, flags, accuracy, streams and companion outputs.
// It also has lasting effects, as it adds the output name to the run's file list and moves the
// counter on, so it is to be called once per fragment and in the order of the numbering.
KVN_TimeLine SavePanel::makeFragmentTask(std::int64_t start, std::int64_t stop, bool silence, const QString &chosenName,
                                         bool trimMode)
{
    const std::optional<editing::OutputFilesPage> page = outputFilesPage();
    std::int32_t counter = m_output.counter;
    editing::FragmentSpec spec;
    spec.start = start;
    spec.stop = stop;
    spec.audioSilence = silence;
    spec.sourcePath = m_source.Source().path;
    spec.outputName =
        editing::MakeFragmentOutputName(m_source.MediaSourcePath(), chosenName, counter, page ? &*page : nullptr);
    spec.outputFormat = m_outputFormat;
    spec.trackFlags = GetTrackFlagsFromOptions();
    spec.accuracy = IsFrameAccuracyModeOn() ? timeline::Accuracy::Frame : timeline::Accuracy::Gop;
    KVN_TimeLine task = editing::MakeFragmentTask(spec);
    // Appends, so the caller has to clear the list before its first fragment.
    m_runs.Run().m_outputFiles << spec.outputName;
    // A reference into the task's own group list, which is why it is no longer used once the whole
    // task goes to AddCompanionOutputs().
    KVN_TimeLineGroup &group = task.groups[0];
    FillTaskStreamSelection(group.tracks[0]);
    // Trim mode applies only while no specific output format is chosen, that is, while the format
    // is 0.
    if (trimMode && m_outputFormat == 0)
        ApplyTrimModeToTask(group);
    AddCompanionOutputs(task);
    // Stored only after the name is made: if the naming leaves the counter at 4, the next fragment
    // starts from 5.
    m_output.counter = counter + 1;
    return task;
}

// Fits the fragment just added to a project source. Either it is split into one timeline per
// camera, which returns true, or its clips are expanded over the files of the timeline. The root
// must hold at least one timeline, as the index is its size minus one.
bool SavePanel::expandProjectTask(KVN_TimeLines &root, const QString &name, editing::ProjectFile &project)
{
    // The fragment's timeline is the root's last; a second camera's copy follows it.
    const std::size_t index = root.timelines.size() - 1;
    // The name may be a reference into root itself. It is read here, before the call can add a
    // timeline and move the existing ones, and must not be used after it.
    if (editing::SplitByCameras(root, index, project, editing::SwapCameraTag(name), m_jobHost))
        return true;
    std::vector<editing::TimelineFile> files;
    GetTimelineClips(files);
    editing::ExpandTimelineClips(root.timelines[index], files);
    return false;
}

// Asks for a name, then queues or runs the whole edit depending on the choice made in the dialog.
// The stored name and batch flag change only after the name is accepted, so a cancelled dialog
// leaves them alone.
void SavePanel::OnSaveMediaFileAs()
{
    if (!m_source.IsFileLoaded())
        return;
    QString name = m_output.fileName;
    int saveMode = m_output.toBatch ? 1 : 0;
    if (!SetOutputFileName(name, true, &saveMode, QString(), 0))
        return;
    // Set before the branch below and read again by later commands, so the choice becomes the next
    // proposal.
    m_output.toBatch = saveMode != 0;
    m_output.fileName = name;
    if (m_output.toBatch)
        AddTaskToBatchList();
    else
        StartTrimProcess(false);
}

// When tasks are waiting in the batch list, the user first chooses between the current edit and
// the batch; with an empty list the current edit starts at once.
void SavePanel::OnEditStartTrimming()
{
    g_Logger << u"CSheartailAppView::OnEditStartTrimming\r\n";
    if (m_source.Source().path.isEmpty())
        return;
    if (m_batchManager && m_batchManager->GetTaskCount() > 0) {
        CDialogAskBeforeTrim ask(m_host.Widget());
        ask.SetBatchTaskCount(m_batchManager->GetTaskCount());
        if (ask.DoModal() == 0)
            return;
        // Choice 1 trims the current edit and 2 runs the batch from its first index. Any other
        // choice does nothing.
        if (ask.GetChoice() == 1)
            StartTrimProcessAsking();
        else if (ask.GetChoice() == 2)
            (void)m_batchManager->StartBatchProcessing(0);
        return;
    }
    StartTrimProcessAsking();
}

// The name is asked for if the option says so, and also whenever there is none yet, because a run
// needs an output file.
void SavePanel::StartTrimProcessAsking()
{
    StartTrimProcess(m_controls.m_AskTrimmDestFileName != 0 || m_output.fileName.isEmpty());
}

// Saves each fragment to a file of its own. Kept fragments are always taken and cut ones on
// request. The intervals are tidied before the fragments are read, so that coinciding markers do
// not produce empty files.
void SavePanel::OnSaveAllFragmentsAs()
{
    if (!m_source.IsFileLoaded() || FAILED(CheckIntervalsSelected()))
        return;
    m_steps.PauseBeforeRun();
    // Tested again although the interval check came first, as that check succeeds without a
    // control. Fewer than two markers enclose no fragment.
    ISliderControl *slider = m_steps.TimelineControl();
    if (!slider || slider->GetMarkerCount() < 2)
        return;
    if (m_source.Source().path.isEmpty()) {
        sourceNotSet(m_host.Widget());
        return;
    }
    const bool takeCut = AskSaveCutFragments();
    std::vector<SliderIntervalInfo> fragments;
    // Read before the dialogs, so the list reflects the timeline as it stood when the command was
    // given.
    GetOutputFragments(fragments, true, takeCut);

    QString name = BuildOutputBaseName(false);
    if (CheckStreamsSelected())
        return;
    int dontStartNow = 0;
    if (!GetOutputFileNameFromUser(
            name, &dontStartNow,
            GetLocalizedString("spl_save_all_fragmets_dlg_capt", "Save files as; Files would be numbered...")))
        return;
    // The typed name becomes the title that later proposals start from: "D:/out/trip.mp4" gives
    // "trip". With the mask on, names come from the mask and the title is left alone.
    if (const std::optional<editing::OutputFilesPage> page = outputFilesPage(); page && !page->maskEnabled)
        m_output.title = QFileInfo(name).completeBaseName();

    saveFragments(fragments, name, dontStartNow != 0);
}

// Shared end of the commands that save several fragments. Each one becomes a timeline of a common
// root, which is then either run as one job or added to the batch list.
void SavePanel::saveFragments(const std::vector<SliderIntervalInfo> &fragments, const QString &name, bool toBatch)
{
    KVN_TimeLines root;
    const bool isProject = m_source.Source().probe.GetFileType() == kTimelineSourceType;
    editing::ProjectFile project = EditedProject();
    bool cameraPairs = false;
    // The tasks made below append their names, so what an earlier run left must go first.
    m_runs.Run().m_outputFiles.clear();
    for (const SliderIntervalInfo &fragment : fragments) {
        root.timelines.push_back(makeFragmentTask(fragment.start, fragment.end,
                                                  (fragment.flags & slider::IntervalBit::Silence) != 0, name, true));
        // A project's fragment still refers to the project as its source, so it is fitted to the
        // cameras or files underneath right after it is added, while it is the last in the list.
        if (isProject)
            cameraPairs = expandProjectTask(root, root.timelines.back().groups[0].output, project);
    }
    if (root.timelines.empty())
        return;
    setDataStreamParams(root);
    // A direct run does not touch the batch list, so it ends before the batch manager is looked
    // for.
    if (!toBatch) {
        StartTrimJob(root);
        return;
    }
    if (!m_batchManager)
        return;
    (void)addTasksToBatch(root, cameraPairs);
    // No particular task stands for the whole set, so the selection is dropped.
    m_batchManager->SelectTask(-1);
    m_toolWindows.revealBatchManager();
}

// Saves the fragment between the selected markers under exactly the chosen name, without the
// numbering that the save-all commands use.
void SavePanel::OnSaveSelectedFragmentAs()
{
    if (!m_source.IsFileLoaded())
        return;
    // Done before the markers are read, because playback makes the time fields read-only.
    m_steps.PauseBeforeRun();
    SliderMarkerInfo first, second;
    if (!selectedFragmentMarkers(first, second))
        return;
    if (m_source.Source().path.isEmpty()) {
        sourceNotSet(m_host.Widget());
        return;
    }
    QString name = m_output.fileName;
    int saveMode = m_output.toBatch ? 1 : 0;
    if (!SetOutputFileName(name, false, &saveMode,
                           GetLocalizedString("spl_save_current_fragment_as", "Save current fragment as"), 1))
        return;
    m_output.toBatch = saveMode != 0;
    m_output.fileName = name;

    editing::FragmentSpec spec;
    // The job needs positions in the source file. The markers' timeline times served just to check
    // that the fragment has some length.
    spec.start = first.sourceTime;
    spec.stop = second.sourceTime;
    spec.audioSilence = (first.flags & 0x1) != 0;
    spec.sourcePath = m_source.Source().path;
    // The engine writes the chosen name itself, so the run's list names that file.
    spec.outputName = name;
    spec.outputFormat = m_outputFormat;
    spec.trackFlags = GetTrackFlagsFromOptions();
    spec.accuracy = IsFrameAccuracyModeOn() ? timeline::Accuracy::Frame : timeline::Accuracy::Gop;
    KVN_TimeLines root;
    root.timelines.push_back(editing::MakeFragmentTask(spec));
    KVN_TimeLine &task = root.timelines[0];
    task.groups[0].out_type = m_outputFormat;
    // Replaces the whole list, since this command has a single chosen name.
    m_runs.Run().m_outputFiles = QStringList{name};
    // The stream check comes after the name dialog here, and a true result ends the command before
    // any task is queued or started.
    if (CheckStreamsSelected())
        return;
    FillTaskStreamSelection(task.groups[0].tracks[0]);
    AddCompanionOutputs(task);
    bool cameraPairs = false;
    if (m_source.Source().probe.GetFileType() == kTimelineSourceType) {
        editing::ProjectFile project = EditedProject();
        cameraPairs = expandProjectTask(root, name, project);
    } else {
        // An ordinary source is expanded over the library files only if some are found under the
        // timeline; otherwise the single clip made above stays.
        std::vector<editing::TimelineFile> files;
        GetTimelineClips(files);
        if (!files.empty())
            ExpandClipsOfTasks(root, files);
    }
    if (m_output.toBatch) {
        if (m_batchManager) {
            // A two-camera project's fragment is a task per camera.
            (void)addTasksToBatch(root, cameraPairs);
            m_batchManager->SelectTask(-1);
        }
        return;
    }
    // Reached by a direct run only: a queued fragment leaves the engine's data stream settings as
    // they are.
    setDataStreamParams(root);
    StartTrimJob(root);
}

void SavePanel::OnSaveMenuCommand(UINT id)
{
    switch (id) {
    case shell::kCmdSaveMenuSelectedFragmentAs:
        OnSaveSelectedFragmentAs();
        break;
    case shell::kCmdSaveMenuAllFragmentsAs:
        OnSaveAllFragmentsAs();
        break;
    case shell::kCmdSaveMenuAddTaskToBatchQueue:
        AddTaskToBatchList();
        break;
    default:
        break;
    }
}

// Collects the engine options that a run and the track flags have in common, so both read them
// from one place.
editing::CommonEngineOptions SavePanel::GetCommonEngineOptions() const
{
    editing::CommonEngineOptions options;
    options.paddingOnMpegTs = m_controls.m_PaddingOnMpegTS != 0;
    options.hintRtpOption1 = m_controls.m_HintRTPOption1;
    options.keepMpegTsInfo = m_controls.m_KeepMPEGTSInfo != 0;
    options.keepMpegClosedCaptions = m_controls.m_KeepMPEGClosedCaptions != 0;
    options.singleThreadModeMpeg2Encoder = m_controls.m_SingleThreadModeMPEG2Encoder != 0;
    options.gif.exportMode = m_gif.m_GifExportMode;
    options.gif.fps = m_gif.m_GifFps;
    options.gif.maxFrames = m_gif.m_GifMaxFrames;
    options.gif.delay = m_gif.m_GifDelay;
    return options;
}

// Trims the edit as a whole, or hands over to saveFragments() when one of the save-all modes is
// on. The order matters: the intervals are tidied, playback is paused, the name is settled, and
// only then is the timeline read, since the name dialog can change the mode, the format and the
// batch choice.
void SavePanel::StartTrimProcess(bool askName)
{
    g_Logger << u"CSheartailAppView::StartTrimProcess\r\n";
    if (FAILED(CheckIntervalsSelected()))
        return;
    m_steps.PauseBeforeRun();
    if (m_source.Source().path.isEmpty()) {
        sourceNotSet(m_host.Widget());
        return;
    }
    QString name = m_output.fileName;
    if (askName) {
        int saveMode = m_output.toBatch ? 1 : 0;
        if (!SetOutputFileName(name, true, &saveMode, QString(), 1))
            return;
        m_output.toBatch = saveMode != 0;
        // In a save-all mode the typed name is the base for many files, so it is passed on to
        // saveFragments() and not stored as the output of the edit.
        if (!m_output.saveAllKeep && !m_output.saveAllCut)
            m_output.fileName = name;
    }
    g_Logger << u"CSheartailAppView::StartTrimProcess SetOutputFileName complete\r\n";
    // An edit without kept intervals is refused, unless the cut fragments are exactly what is to
    // be saved. A true result of the check ends the command.
    if (!m_output.saveAllCut) {
        KVN_TimeLines kept;
        ReadTimelineFromSlider(kept);
        if (editing::CheckIntervalKept(kept, m_host.Widget()))
            return;
    }

    // Neither save-all mode is on: the edit becomes a single output, queued or run.
    if (!m_output.saveAllKeep && !m_output.saveAllCut) {
        if (m_output.toBatch) {
            editing::ProjectFile project = EditedProject();
            KVN_TimeLines tasks;
            if (!BuildBatchTasks(tasks, false, true, project) || !m_batchManager)
                return;
            nameTasks(tasks, name);
            const int first = addTasksToBatch(tasks, true);
            // A negative index means that no task was added, so there is nothing to select or
            // reveal.
            if (first >= 0) {
                m_batchManager->SelectTask(first);
                m_toolWindows.revealBatchManager();
            }
            return;
        }
        KVN_TimeLines root;
        // The timeline is read afresh for the job, as the one above served the check only.
        ReadTimelineFromSlider(root);
        setDataStreamParams(root);
        const QString job = BuildJobText(root);
        if (job.isEmpty())
            return;
        editing::EditingRun &run = m_runs.Run();
        run.m_outputFileName = m_output.fileName;
        // The run's file list is set before the start, so that it belongs to this run and not to
        // the one before.
        run.m_outputFiles = QStringList{m_output.fileName};
        if (run.StartSingleOutput(job, GetCommonEngineOptions(), IsFrameAccuracyModeOn(), QString(), QString()))
            g_Logger << u"CSheartailAppView::StartTrimProcess Complete\r\n";
        return;
    }

    // Either flag or both may be on, and the fragments keep the order of the intervals on the
    // timeline.
    std::vector<SliderIntervalInfo> fragments;
    GetOutputFragments(fragments, m_output.saveAllKeep, m_output.saveAllCut);
    saveFragments(fragments, name, m_output.toBatch);
    g_Logger << u"CSheartailAppView::StartTrimProcess Complete\r\n";
}

// Backups are saved before the engine starts, so the edit is kept should the run end badly.
void SavePanel::StartTrimJob(const KVN_TimeLines &root)
{
    m_host.SaveBackups();
    (void)m_runs.Run().StartTrimJob(root, GetCommonEngineOptions());
}

// Asks the engine for the size written and shows it. Without a configuration or a readable value
// the previous size stays on the label.
void SavePanel::UpdateOutputSize()
{
    platform::Variant size;
    platform::graph::IModuleConfig *config = m_runs.EngineConfig();
    if (!config || FAILED(config->GetValue(&editengine::Param::OutputSize, &size)))
        return;
    m_lastOutputSize = size.toInt64();
    showOutputSize(FormatSize(m_lastOutputSize), FormatSizeInUnit(m_lastOutputSize, 4));
}

// The folder to propose, chosen by the page's mode and ending in a slash. An empty result means
// that no folder is known, which the save dialog code detects by the missing slash.
QString SavePanel::GetOutputFolder(const QString &sourcePath) const
{
    const COutputFilesMaskDlg *page = m_host.OutputFilesPage();
    if (!page)
        return QString();
    QString folder;
    switch (page->GetOutputFolderMode()) {
    case 0:
        folder = QFileInfo(sourcePath).path();
        // QFileInfo gives "." as the path of a bare file name. That is no useful folder to
        // propose, so it is cleared.
        if (sourcePath.isEmpty() || !sourcePath.contains(u'/'))
            folder.clear();
        break;
    case 1:
        // The dialog is created just to read the folder it has stored; it is not shown.
        folder = CDialogSaveFile(QString(), QString(), 0, QString(), m_host.Widget()).GetStoredFolder();
        break;
    case 2:
        folder = page->GetSpecifiedFolder();
        break;
    default:
        break;
    }
    return withTrailingSlash(folder);
}

// Without a slash lastIndexOf() gives -1, so the cut starts at 0 and the whole text is shown.
void SavePanel::ShowOutputFileLabel(const QString &path)
{
    showOutputFile(path.mid(path.lastIndexOf(u'/') + 1), path);
}

QString SavePanel::GetRecoveryOutputFolder() const
{
    return GetOutputFolder(m_source.MediaSourcePath());
}

QString SavePanel::GetMediaSourceFolder() const
{
    return m_source.MediaSourceFolder();
}

QString SavePanel::GetSourceTitle() const
{
    // The media file's: a tab's source is the temporary project it loads through.
    const QString source = m_source.MediaSourcePath();
    // Only the last extension goes: "D:/v/trip.day1.mp4" gives "trip.day1", and a name without a
    // dot is returned whole.
    const QString name = source.mid(source.lastIndexOf(u'/') + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? name : name.left(dot);
}

// Proposes a file name without a folder. With no title and no output name, "D:/v/trip.avi" gives
// "trip_.avi"; once the output name ends in ".mp4" it gives "trip_.mp4". An enabled mask overrides
// this, unless the caller asks for the plain name.
QString SavePanel::BuildOutputBaseName(bool noMask) const
{
    QString base = !m_output.title.isEmpty() ? m_output.title : GetSourceTitle() + u'_';
    base += dottedSuffix(!m_output.fileName.isEmpty() ? m_output.fileName : m_source.MediaSourcePath());
    if (const std::optional<editing::OutputFilesPage> page = outputFilesPage(); !noMask && page && page->maskEnabled)
        return MakeMaskedOutputName();
    return base;
}

// Shows the save dialog and takes over its choices. A null number means a plain save: the proposal
// loses its extension, and neither the caption nor the start choice is used. On cancel the name,
// number, format and stream mode stay unchanged.
bool SavePanel::GetOutputFileNameFromUser(QString &name, int *number, const QString &caption)
{
    g_Logger << u"CSheartailAppView::SetOutputFileName\r\n";
    const QString extension = QFileInfo(name).suffix();

    // Building the filter also fills m_filterTable, so it must come before the dialog's index is
    // looked up there.
    const QString filter = m_steps.BuildSaveFilterString(m_filterTable, 0);
    const int preselected = editing::FindFilterIndexByExtension(filter, extension);

    const QString defaultFile = GetOutputFolder(m_source.MediaSourcePath()) +
                                (number ? QFileInfo(name).fileName() : QFileInfo(name).completeBaseName());
    CDialogSaveFile dialog(extension, defaultFile, 0x881006, filter, m_host.Widget());
    // No slash means GetOutputFolder() found no folder, so the source's folder is offered in case
    // the dialog remembers none either.
    if (!defaultFile.contains(u'/'))
        dialog.SetFolderWhenNoneRemembered(m_source.MediaSourceFolder());

    SaveDialogParams params;
    // The extended options are offered from two video and audio streams upwards: one of video and
    // two of audio make 3 and turn them on.
    params.extendedOptions = m_source.GetProbeStreamCount(0) + m_source.GetProbeStreamCount(1) > 1 ? 1 : 0;
    const std::optional<editing::OutputFilesPage> page = outputFilesPage();
    params.useMask = page && page->maskEnabled ? 1 : 0;
    params.defaultName = BuildOutputBaseName(true);
    params.sourceTitle = GetSourceTitle();
    params.fileTypeIndex = preselected;
    if (number) {
        params.title = caption;
        params.dontStartNow = *number;
    }
    dialog.SetOptions(params);
    if (dialog.DoModal() != IDOK)
        return false;

    name = dialog.GetPathName();
    // The index must be stored first, because the stream mode and format below are those of the
    // selected entry.
    m_filterTable.selectedIndex = dialog.GetFilterIndex();
    if (number)
        *number = dialog.GetDontStartNow();
    m_output.streamMode = m_filterTable.GetSelectedStreamMode();
    m_outputFormat = m_filterTable.GetSelectedFormatFlag();
    return true;
}

// Leaves exactly one timeline with one group and one track, even without a control; the track then
// simply gets no clips from it. Callers may therefore use timelines[0] unchecked, but not a first
// clip.
void SavePanel::ReadTimelineFromSlider(KVN_TimeLines &root)
{
    root.SetCount(1);
    KVN_TimeLine &timeline = root.timelines[0];
    timeline.SetGroupCount(1);
    timeline.groups[0].SetTrackCount(1);
    timeline.ResetView();
    if (const ISliderControl *slider = m_steps.TimelineControl())
        (void)slider->GetEditedTimeline(timeline);
}

// Builds the full record of the editor's state: the edited clips with their output settings, plus
// a view holding the library, the previewed streams, the files on the timeline and the marker
// mode. With no source it still gives one timeline with a view. The result is true on every path.
bool SavePanel::BuildTimelinesFromEditor(KVN_TimeLines &root)
{
    if (!m_source.Source().path.isEmpty()) {
        ReadTimelineFromSlider(root);
    } else {
        root.SetCount(1);
        root.timelines[0].ResetView();
    }
    KVN_TimeLine &timeline = root.timelines[0];
    // The view is used by reference from here on, so it is created if reading the control left
    // none.
    if (!timeline.view)
        timeline.ResetView();
    KVN_TimeLineView &view = *timeline.view;

    // The whole library is recorded, including files that are not on the timeline; those that are
    // get a list of their own below.
    view.mediaLibrary = std::make_unique<KVN_TimeLineFileList>();
    for (const MediaLibraryItemInfo &item : m_library.Items())
        view.mediaLibrary->entries.push_back({item.m_path, item.GetIndexPath()});

    if (m_streams.HasEditingStreamSelection()) {
        view.previewStreams = std::make_unique<KVN_TimeLinePreviewStreams>();
        view.previewStreams->video = m_streams.GetPreviewStreamIndex(0);
        view.previewStreams->audio = m_streams.GetPreviewStreamIndex(1);
        view.previewStreams->text = m_streams.GetPreviewStreamIndex(2);
    }

    if (!timeline.groups.empty()) {
        KVN_TimeLineGroup &group = timeline.groups[0];
        // Format 0 means none was chosen, so the group keeps the type it already has.
        if (m_outputFormat != 0)
            group.out_type = m_outputFormat;
        group.output = m_output.fileName;
        // The settings below go to the first track, which must exist even if the control returned
        // none.
        if (group.tracks.empty())
            group.SetTrackCount(1);
        KVN_TimeLineTrack &track = group.tracks[0];
        FillTaskStreamSelection(track);
        track.flags = GetTrackFlagsFromOptions();
        track.accuracy = IsFrameAccuracyModeOn() ? timeline::Accuracy::Frame : timeline::Accuracy::Gop;
        ApplyTrimModeToTask(group);
        // A project source gets no companion outputs here.
        if (m_source.Source().probe.GetFileType() != kTimelineSourceType)
            AddCompanionOutputs(timeline);
    }

    view.timelineFiles = std::make_unique<KVN_TimeLineFileList>();
    // Without a source the timeline holds no file, whatever the control still keeps.
    if (ISliderControl *slider = m_source.Source().path.isEmpty() ? nullptr : m_steps.TimelineControl()) {
        // Uses the control's full timeline and not the edited one, so files are listed even where
        // their parts are cut. There is one entry per clip, so a file that appears in two clips is
        // listed twice.
        KVN_TimeLine full;
        if (SUCCEEDED(slider->GetTimeline(full)) && !full.groups.empty() && !full.groups[0].tracks.empty()) {
            for (const KVN_TimeLineClip &clip : full.groups[0].tracks[0].clips)
                view.timelineFiles->entries.push_back({clip.src, clip.index});
        }
    }

    view.presentation.mode = m_controls.m_SwitchMarkersType != slider::MarkersCut ? timeline::PresentationMode::Keep
                                                                                  : timeline::PresentationMode::Cut;
    return true;
}

// Appends the intervals whose kept state is asked for, in timeline order. The list is not cleared
// first, and an interval that can't be read is skipped.
void SavePanel::GetOutputFragments(std::vector<SliderIntervalInfo> &out, bool takeKept, bool takeCut)
{
    const ISliderControl *slider = m_steps.TimelineControl();
    if (!slider)
        return;
    const std::int32_t count = slider->GetIntervalCount();
    for (std::int32_t i = 0; i < count; ++i) {
        SliderIntervalInfo fragment;
        if (FAILED(slider->GetInterval(i, fragment)))
            continue;
        if ((takeKept && fragment.kept != 0) || (takeCut && fragment.kept == 0))
            out.push_back(fragment);
    }
}

// False for a timeline without clips, as there is nothing to vouch for.
bool SavePanel::TimelineHasAllIndexes(const KVN_TimeLine &timeline) const
{
    if (timeline.groups.empty() || timeline.groups[0].tracks.empty() || timeline.groups[0].tracks[0].clips.empty())
        return false;
    for (const KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips) {
        const MediaLibraryItemInfo *item = m_library.FindByPath(clip.src);
        // A clip counts as lacking an index only if the library knows its file, the file is MPEG,
        // an index is wanted and the clip names none. Clips of unknown files pass.
        if (item && m_steps.IsMpegItem(*item) && item->m_indexWanted != 0 && clip.index.isEmpty())
            return false;
    }
    return true;
}

int SavePanel::GetTrimModeForTask() const
{
    return m_source.Source().loaded && m_source.Source().probe.IsXblbVideo() ? 2 : 0;
}

// Leaves the group alone once an output format is chosen. Otherwise the group and its first track
// get the same value, and the two are meant to stay equal.
void SavePanel::ApplyTrimModeToTask(KVN_TimeLineGroup &group) const
{
    if (group.tracks.empty() || m_outputFormat != 0)
        return;
    group.compatibility = GetTrimModeForTask();
    group.tracks[0].compatibility = group.compatibility;
}

bool SavePanel::IsMpegItem(const MediaLibraryItemInfo &item) const
{
    return item.m_probe.IsMpegWithVideo() || item.m_probe.IsMpegAudio();
}

// Adds up the clips of the edited timeline: 10 to 30 and 50 to 65 give 20 + 15 = 35. With no clip
// at all it shows a warning and returns 0.
std::int64_t SavePanel::GetKeptDuration()
{
    KVN_TimeLines root;
    ReadTimelineFromSlider(root);
    std::int64_t total = 0;
    // Kept apart from the total, since clips could add up to 0 and that must not raise the warning
    // about missing intervals.
    bool anyClip = false;
    if (root.timelineCount() > 0 && !root.timelines[0].groups.empty() && !root.timelines[0].groups[0].tracks.empty()) {
        for (const KVN_TimeLineClip &clip : root.timelines[0].groups[0].tracks[0].clips) {
            total += clip.stop - clip.start;
            anyClip = true;
        }
    }
    if (!anyClip) {
        m_steps.ShowNoTimeIntervalWarning();
        return 0;
    }
    return total;
}

// Appends one clip per file, covering its whole duration, with the index path given by the caller.
// It stops at the first file the library does not know; clips added up to then remain in the list,
// so a caller must not use it after false.
bool SavePanel::AreFilesInMediaLibrary(std::vector<KVN_TimeLineClip> &clips,
                                       const std::vector<std::pair<QString, QString>> &files)
{
    for (const auto &[path, indexPath] : files) {
        const MediaLibraryItemInfo *item = m_library.FindByPath(path);
        if (!item)
            return false;
        KVN_TimeLineClip clip;
        clip.start = 0;
        clip.stop = item->m_probe.GetDuration();
        clip.flags = 0;
        clip.src = path;
        clip.index = indexPath;
        clips.push_back(std::move(clip));
    }
    return true;
}

// Saves the project into memory instead of a file and returns its text. The buffer's length
// decides whether there is a result, so an empty string means that nothing was written.
QString SavePanel::GetProjectText()
{
    CXmlTextBuffer buffer;
    bool saved = false;
    (void)m_steps.SaveProjectFile(QString(), false, saved, &buffer);
    if (buffer.GetLength() == 0)
        return QString();
    QString text = buffer.GetText();
    const auto *bytes = reinterpret_cast<const unsigned char *>(buffer.GetData());
    // The bytes FF FE are the UTF-16 little-endian byte order mark. It becomes one character at
    // the start of the text and is dropped, so that the text begins with the XML itself.
    if (buffer.GetLength() > 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        text.remove(0, 1);
    return text;
}

} // namespace shell
