#include "shell/CSheartailAppView.h"

#include "core/CLogger.h"
#include "core/CSettingsStore.h"
#include "core/FileNameUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"
#include "dialogs/CDialogAskBeforeTrim.h"
#include "dialogs/CDlgSmallWnd.h"
#include "editing/OutputNaming.h"
#include "media/MediaSubtypes.h"
#include "timeline/CTimelinesXml.h"

#include "platform/graph/MediaType.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFileInfo>
#include <QWidget>

// The save commands, the jobs they build and the engine runs they start, with the run's follow-up.

namespace {

constexpr std::int32_t kTimelineSourceType = 20;
constexpr std::int32_t kMp4SourceType = 12;
constexpr UINT kCloseApp = 0xA147;

QString text(const char *key, const char *english)
{
    return GetLocalizedString(QString::fromLatin1(key), QString::fromUtf8(english));
}

void informationBox(QWidget *owner, const QString &message)
{
    platform::ui::MessageBox(owner, message, QStringLiteral("Clipwright"), MB_ICONINFORMATION);
}

void sourceNotSet(QWidget *owner)
{
    informationBox(owner, text("spl_wr_src_file_not_set", "Source file has not been set"));
}

QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(u'/') + 1);
}

// A side file's type, probed as every probe of the view is.
std::int32_t sideFileType(const QString &path)
{
    HRESULT hr = E_FAIL;
    const CMediaTypeChecker side(path, 0, &hr, g_ComponentProfile, QString(), 0, kProbeStreams);
    return side.GetFileType();
}

} // namespace

void CSheartailAppView::mapSaveCommands()
{
    for (const UINT id : {32772u, 202u})
        MapCommand(id, [this] { OnSaveMediaFileAs(); });
    for (const UINT id : {32800u, 1009u})
        MapCommand(id, [this] { OnEditStartTrimming(); });
    for (const UINT id : {33086u, 1176u})
        MapCommand(id, [this] { OnSaveAllFragmentsAs(); });
    for (const UINT id : {33207u, 1175u})
        MapCommand(id, [this] { OnSaveSelectedFragmentAs(); });
    for (const UINT id : {32844u, 32875u, 1177u})
        MapCommand(id, [this] { AddTaskToBatchList(); });
    MapCommand(33141, [this] { OnToggleBatchAutoFileNaming(); });
    for (const UINT id : {32873u, 32874u})
        MapCommand(id, [this] { OnUpdateTask(); });
    MapCommand(32843, [this] { OnStartBatch(); });
    MapCommandRange(33188, 33192, [this](UINT id) { OnSaveMenuCommand(id); });
    for (const UINT id : {33182u, 33193u, 1267u})
        MapCommand(id, [this] { OnSlicing(); });
    MapCommand(32869, [this] { OnShowProgram(); });
    MapCommand(32871, [this] { OnShowProgress(); });
}

// ---- the engine and the batch manager ----

void CSheartailAppView::SetEditEngine(platform::ComPtr<IEditEngineControl> engine,
                                      platform::ComPtr<platform::graph::IModuleConfig> config)
{
    m_run.reset();
    m_pIEditEngineControl = std::move(engine);
    m_pIModuleConfig = std::move(config);
    (void)Run().Attach();
}

editing::EditingRun &CSheartailAppView::Run()
{
    // A new engine gets a new run; the old one detaches (never while it runs).
    if (!m_run || (m_runEngine != m_pIEditEngineControl.get() && !m_run->IsRunning())) {
        m_run.reset();
        m_run = std::make_unique<editing::EditingRun>(m_runHost, m_pIEditEngineControl.get(), m_pIModuleConfig.get());
        m_runEngine = m_pIEditEngineControl.get();
    }
    return *m_run;
}

// ---- checks and questions ----

HRESULT CSheartailAppView::CheckIntervalsSelected()
{
    ISliderControl *slider = TimelineControl();
    if (!slider)
        return S_OK;
    const auto sourceTimeOf = [slider](std::int32_t marker) {
        SliderMarkerInfo info;
        return SUCCEEDED(slider->GetMarker(marker, info)) ? info.sourceTime : -1;
    };
    std::int32_t count = slider->GetMarkerCount();
    if (count == 2 && sourceTimeOf(0) == sourceTimeOf(1)) {
        platform::ui::MessageBox(
            GetWidget(),
            text("spl_err_no_intervals_selected1",
                 "No intervals selected.\r\n\r\nBoth Start and Stop markers are at the same position."),
            QStringLiteral("Clipwright"), MB_ICONERROR);
        return E_FAIL;
    }
    for (std::int32_t i = 1; i < count && count >= 2;) {
        if (sourceTimeOf(i - 1) == sourceTimeOf(i)) {
            SliderMarkerInfo previous;
            if (FAILED(slider->GetMarker(i - 1, previous)) || FAILED(slider->RemoveMarker(previous.timelineTime)))
                ++i; // a marker the control keeps is stepped over, never looped on
            count = slider->GetMarkerCount();
        } else {
            ++i;
        }
    }
    return S_OK;
}

bool CSheartailAppView::AskSaveCutFragments()
{
    const ISliderControl *slider = TimelineControl();
    if (!slider)
        return false;
    bool hasCut = false;
    const std::int32_t count = slider->GetIntervalCount();
    for (std::int32_t i = 0; i < count && !hasCut; ++i) {
        SliderIntervalInfo interval;
        hasCut = SUCCEEDED(slider->GetInterval(i, interval)) && interval.kept == 0;
    }
    if (!hasCut)
        return false;
    CDlgYesNo box(GetWidget());
    box.m_strMessage = text("spl_question_save_fragments_marked_as_cut_off",
                            "You are going to save all fragments. Some fragments are marked as 'Cut off'.\r\n\r\n"
                            "Would you like to save them too?");
    return box.DoModal() == IDYES;
}

bool CSheartailAppView::CheckStreamsSelected()
{
    if (!HasEditingStreamSelection())
        return true;
    const editing::EditingStreams streams = editingStreams();
    if (GetEditingStreams(0).empty() && GetEditingStreams(1).empty() && GetEditingStreams(2).empty() &&
        streams.sideFiles.empty()) {
        informationBox(GetWidget(), text("spl_err_no_stream", "Please select at least one stream"));
        return true;
    }
    return false;
}

bool CSheartailAppView::IsBatchAutoFileNaming() const
{
    return m_BatchAutoFileNaming != 0;
}

bool CSheartailAppView::IsFrameAccuracyModeOn() const
{
    platform::ui::Menu *menu = frameMenu();
    if (!menu)
        return false;
    const UINT state = menu->GetMenuState(33108, MF_BYCOMMAND);
    return state != kMenuStateMissing && (state & MF_CHECKED) != 0;
}

bool CSheartailAppView::PauseBeforeRun()
{
    // Playback pauses through the player, which the preview parts bring; nothing plays without it.
    return true;
}

// ---- names ----

QString CSheartailAppView::mediaSourcePath() const
{
    return m_sourceProbe.GetFileType() == kTimelineSourceType ? m_sourceProbe.GetTimelineSourcePath() : m_sourcePath;
}

QString CSheartailAppView::mediaSourceFolder() const
{
    const QString path = mediaSourcePath();
    return path.contains(u'/') ? folderOf(path) : QString();
}

std::optional<editing::OutputFilesPage> CSheartailAppView::outputFilesPage() const
{
    if (!m_outputFiles)
        return std::nullopt;
    // The page's browse-output choice comes with the page itself.
    return editing::OutputFilesPage{m_outputFiles->useMask != 0, GetOutputMask(), false};
}

editing::OutputNamingState CSheartailAppView::namingState() const
{
    editing::OutputNamingState state;
    state.outputCounter = m_outputCounter;
    state.lastOutputFileName = m_outputFileName;
    state.outputFormat = m_outputFormat;
    state.outputStreamMode = m_outputStreamMode;
    state.saveAllKeep = m_saveAllKeep;
    state.saveAllCut = m_saveAllCut;
    return state;
}

void CSheartailAppView::takeNamingState(const editing::OutputNamingState &state)
{
    m_outputCounter = state.outputCounter;
    m_outputFormat = state.outputFormat;
    m_outputStreamMode = state.outputStreamMode;
    m_saveAllKeep = state.saveAllKeep;
    m_saveAllCut = state.saveAllCut;
}

bool CSheartailAppView::SetOutputFileName(QString &name, bool offerKeptCutChoice, int *dontStartNow,
                                          const QString &caption, int showDestination)
{
    editing::OutputNameSource source;
    source.sourcePath = m_sourcePath;
    source.probe = &m_sourceProbe;
    const QString mediaPath = mediaSourcePath();
    source.outputFolder = GetOutputFolder(mediaPath);
    source.sourceFolder = mediaSourceFolder();
    const std::optional<editing::OutputFilesPage> page = outputFilesPage();
    source.page = page ? &*page : nullptr;
    source.sideFileType = sideFileType;
    source.parent = GetWidget();
    editing::OutputNamingState state = namingState();
    const bool accepted =
        editing::RunOutputNameStep(source, state, m_filterTable, name, offerKeptCutChoice, dontStartNow, caption);
    takeNamingState(state);
    if (accepted && showDestination == 1)
        ShowOutputDestination(name);
    return accepted;
}

void CSheartailAppView::ShowOutputDestination(const QString &path)
{
    if (m_lblOutputFile) {
        m_lblOutputFile->SetWindowText(QFileInfo(path).fileName());
        m_lblOutputFile->SetTooltipText(path);
    }
    m_shownOutputFolder = folderOf(path);
    if (platform::ui::Menu *menu = frameMenu())
        menu->EnableMenuItem(32920, MF_BYCOMMAND | MF_ENABLED);
    if (m_btnBrowseOutput)
        m_btnBrowseOutput->EnableWindow(true);
}

QString CSheartailAppView::BuildSaveFilterString(editing::OutputFilterTable &table, int)
{
    const QString mediaPath = mediaSourcePath();
    return editing::BuildSaveFilterString(m_sourceProbe, QFileInfo(mediaPath).suffix(), table, false, sideFileType);
}

// ---- job pieces ----

std::uint32_t CSheartailAppView::GetTrackFlagsFromOptions() const
{
    editing::TrackFlagOptions options;
    if (platform::ui::Menu *menu = frameMenu()) {
        const auto checked = [menu](UINT item) {
            const UINT state = menu->GetMenuState(item, MF_BYCOMMAND);
            return state != kMenuStateMissing && (state & MF_CHECKED) != 0;
        };
        options.obeySampleTimes = checked(32774);
    }
    options.ignoreTrimmingErrors = m_IgnoreTrimErrors != 0;
    options.disableVideoFrameAlignment = m_DisableVideoFrameAlignment != 0;
    options.navigateToInterlacedFields = m_NavigateToInterlacedFields != 0;
    options.keepMpegClosedCaptions = m_KeepMPEGClosedCaptions != 0;
    options.singleThreadModeMpeg2Encoder = m_SingleThreadModeMPEG2Encoder != 0;
    options.paddingOnMpegTs = m_PaddingOnMpegTS != 0;
    options.hintRtpOption1 = m_HintRTPOption1;
    options.keepMpegTsInfo = m_KeepMPEGTSInfo != 0;
    bool h264 = false;
    platform::graph::MediaType type;
    if (m_sourceProbe.GetStreamCount(0) > 0 && SUCCEEDED(m_sourceProbe.GetStreamMediaType(0, 0, &type)))
        h264 = IsH264Subtype(type.subtype);
    return editing::GetTrackFlagsFromOptions(options, m_sourceProbe.GetFileType(), h264);
}

editing::EditingStreams CSheartailAppView::editingStreams() const
{
    editing::EditingStreams streams;
    streams.exists = HasEditingStreamSelection();
    for (const std::int32_t index : GetEditingStreams(2)) {
        if (IsSideFileStream(2, index))
            streams.sideFiles.push_back(index);
        else
            streams.subtitles.push_back(index);
    }
    return streams;
}

bool CSheartailAppView::JobHost::FindMediaFile(const QString &path, editing::TimelineFile &file)
{
    const MediaLibraryItemInfo *item = m_view.FindMediaFileByPath(path);
    if (!item)
        return false;
    file.path = item->m_path;
    file.indexPath = item->GetIndexPath();
    file.duration = item->m_probe.GetDuration();
    return true;
}

void CSheartailAppView::GetTimelineClips(std::vector<editing::TimelineFile> &files)
{
    files.clear();
    ISliderControl *slider = TimelineControl();
    if (!slider)
        return;
    CTimelinesXml reader;
    KVN_TimeLine timeline;
    if (reader.LoadString(slider->GetTimelineXml()) != S_OK || FAILED(reader.ReadTimeline(timeline)) ||
        timeline.groups.empty())
        return;
    files = editing::GetGroupClips(timeline.groups[0], [this](const QString &path, editing::TimelineFile &file) {
        return m_jobHost.FindMediaFile(path, file);
    });
}

void CSheartailAppView::ExpandClipsOfTasks(KVN_TimeLines &root, const std::vector<editing::TimelineFile> &files)
{
    // No known file under the timeline (its files are not in the media-file list): the clips stay
    // as the control gave them rather than vanish.
    if (!files.empty())
        editing::ExpandClipsOfTasks(root, files);
}

void CSheartailAppView::AddCompanionOutputs(KVN_TimeLine &timeline)
{
    editing::AddCompanionOutputs(timeline, m_sourceProbe, editingStreams());
}

QString CSheartailAppView::BuildJobText(KVN_TimeLines &root)
{
    editing::JobSettings settings;
    settings.outputFileName = m_outputFileName;
    settings.outputFormat = m_outputFormat;
    settings.trackFlags = GetTrackFlagsFromOptions();
    settings.accuracy = IsFrameAccuracyModeOn() ? timeline::Accuracy::Frame : timeline::Accuracy::Gop;
    settings.probe = &m_sourceProbe;
    settings.engine = m_pIModuleConfig.get();
    settings.gpsMediaType = dataStreamMediaType(root);
    QString error;
    const QString job = editing::BuildJobText(root, settings, m_jobHost, &error);
    if (job.isEmpty() && !error.isEmpty())
        platform::ui::MessageBox(GetWidget(), error, QStringLiteral("Clipwright"), MB_ICONERROR);
    return job;
}

QByteArray CSheartailAppView::dataStreamMediaType(const KVN_TimeLines &root)
{
    // The engine takes the record as it stands; its format block stays with the view until the next
    // save asks again.
    m_dataStreamMediaType = platform::graph::MediaType();
    for (const KVN_TimeLine &timeline : root.timelines)
        if (GetTimelineGpsMediaType(timeline, m_dataStreamMediaType))
            return QByteArray(reinterpret_cast<const char *>(static_cast<const AM_MEDIA_TYPE *>(&m_dataStreamMediaType)),
                              sizeof(AM_MEDIA_TYPE));
    return QByteArray();
}

void CSheartailAppView::setDataStreamParams(KVN_TimeLines &root)
{
    const QByteArray type = dataStreamMediaType(root);
    const editing::EditingStreams streams = editingStreams();
    // Without a carried GPS stream the tracks keep their text streams (setting them all to 0 would
    // drop the ticked subtitles and empty the subtitle outputs); the engine is told there is none.
    KVN_TimeLines none;
    const bool carried = !type.isEmpty() && !streams.subtitles.empty();
    (void)editing::SetDataStreamParams(carried ? root : none, type, streams, m_pIModuleConfig.get());
}

KVN_TimeLine CSheartailAppView::makeFragmentTask(std::int64_t start, std::int64_t stop, bool silence,
                                                 const QString &chosenName, bool trimMode)
{
    const std::optional<editing::OutputFilesPage> page = outputFilesPage();
    std::int32_t counter = m_outputCounter;
    editing::FragmentSpec spec;
    spec.start = start;
    spec.stop = stop;
    spec.audioSilence = silence;
    spec.sourcePath = m_sourcePath;
    spec.outputName = editing::MakeFragmentOutputName(mediaSourcePath(), chosenName, counter, page ? &*page : nullptr);
    spec.outputFormat = m_outputFormat;
    spec.trackFlags = GetTrackFlagsFromOptions();
    spec.accuracy = IsFrameAccuracyModeOn() ? timeline::Accuracy::Frame : timeline::Accuracy::Gop;
    KVN_TimeLine task = editing::MakeFragmentTask(spec);
    Run().m_outputFiles << spec.outputName;
    KVN_TimeLineGroup &group = task.groups[0];
    FillTaskStreamSelection(group.tracks[0]);
    if (trimMode && m_outputFormat == 0)
        ApplyTrimModeToTask(group);
    AddCompanionOutputs(task);
    m_outputCounter = counter + 1;
    return task;
}

void CSheartailAppView::expandProjectTask(KVN_TimeLines &root, const QString &name)
{
    // The fragment's timeline is the root's last; a second camera's copy follows it.
    const std::size_t index = root.timelines.size() - 1;
    std::vector<editing::TimelineFile> files;
    GetTimelineClips(files);
    const editing::FindMediaFile find = [this](const QString &path, editing::TimelineFile &file) {
        return m_jobHost.FindMediaFile(path, file);
    };
    CTimelinesXml reader;
    KVN_TimeLine project;
    if (reader.LoadFile(m_sourcePath) == S_OK && reader.ReadTimeline(project) == S_OK && project.groupCount() >= 2 &&
        HasTwoCameraItem()) {
        KVN_TimeLine second;
        second.AddGroup(root.timelines[index].groups[0]);
        second.groups[0].output = editing::SwapCameraTag(name);
        root.timelines.push_back(std::move(second));
        for (std::size_t j = 0; j < 2 && j < project.groups.size(); ++j)
            editing::ExpandGroupClips(root.timelines[index + j].groups[0],
                                      editing::GetGroupClips(project.groups[j], find));
        return;
    }
    editing::ExpandTimelineClips(root.timelines[index], files);
}

// ---- the save commands ----

bool CSheartailAppView::isFileLoaded() const
{
    return m_sourceLoaded || !m_sourcePath.isEmpty();
}

void CSheartailAppView::OnSaveMediaFileAs()
{
    if (!isFileLoaded())
        return;
    QString name = m_outputFileName;
    int saveMode = m_saveToBatch ? 1 : 0;
    if (!SetOutputFileName(name, true, &saveMode, QString(), 0))
        return;
    m_saveToBatch = saveMode != 0;
    m_outputFileName = name;
    if (m_saveToBatch)
        AddTaskToBatchList();
    else
        StartTrimProcess(false);
}

void CSheartailAppView::OnEditStartTrimming()
{
    g_Logger << u"CSheartailAppView::OnEditStartTrimming\r\n";
    if (m_sourcePath.isEmpty())
        return;
    if (m_batchManager && m_batchManager->GetTaskCount() > 0) {
        CDialogAskBeforeTrim ask(GetWidget());
        ask.SetBatchTaskCount(m_batchManager->GetTaskCount());
        if (ask.DoModal() == 0)
            return;
        if (ask.GetChoice() == 1)
            StartTrimProcessAsking();
        else if (ask.GetChoice() == 2)
            StartBatchProcessing(0);
        return;
    }
    StartTrimProcessAsking();
}

void CSheartailAppView::StartTrimProcessAsking()
{
    StartTrimProcess(m_AskTrimmDestFileName != 0 || m_outputFileName.isEmpty());
}

void CSheartailAppView::OnSaveAllFragmentsAs()
{
    if (!isFileLoaded() || FAILED(CheckIntervalsSelected()))
        return;
    PauseBeforeRun();
    ISliderControl *slider = TimelineControl();
    if (!slider || slider->GetMarkerCount() < 2)
        return;
    if (m_sourcePath.isEmpty()) {
        sourceNotSet(GetWidget());
        return;
    }
    const bool takeCut = AskSaveCutFragments();
    std::vector<SliderIntervalInfo> fragments;
    GetOutputFragments(fragments, true, takeCut);

    QString name = BuildOutputBaseName(false);
    if (CheckStreamsSelected())
        return;
    int dontStartNow = 0;
    if (!GetOutputFileNameFromUser(name, &dontStartNow,
                                   text("spl_save_all_fragmets_dlg_capt", "Save files as; Files would be numbered...")))
        return;
    if (m_outputFiles && m_outputFiles->useMask == 0)
        m_outputTitle = QFileInfo(name).completeBaseName();

    saveFragments(fragments, name, dontStartNow != 0);
}

void CSheartailAppView::saveFragments(const std::vector<SliderIntervalInfo> &fragments, const QString &name,
                                      bool toBatch)
{
    KVN_TimeLines root;
    const bool project = m_sourceProbe.GetFileType() == kTimelineSourceType;
    Run().m_outputFiles.clear();
    for (const SliderIntervalInfo &fragment : fragments) {
        root.timelines.push_back(makeFragmentTask(fragment.start, fragment.end,
                                                  (fragment.flags & slider::IntervalBit::Silence) != 0, name, true));
        if (project)
            expandProjectTask(root, root.timelines.back().groups[0].output);
    }
    if (root.timelines.empty())
        return;
    setDataStreamParams(root);
    if (!toBatch) {
        StartTrimJob(root);
        return;
    }
    if (!m_batchManager)
        return;
    for (const KVN_TimeLine &task : root.timelines)
        editing::AddTaskToBatchWithRename(*m_batchManager, &task, nullptr,
                                          [this](QString &newName) { return SetOutputFileName(newName); });
    m_batchManager->SelectTask(-1);
}

void CSheartailAppView::OnSaveSelectedFragmentAs()
{
    if (!isFileLoaded())
        return;
    const auto editable = [](const controls::CSkinEditFramesEx *field) {
        return field && field->IsWindowEnabled() && !field->IsReadOnly();
    };
    if (!editable(m_editBegin.get()) || !editable(m_editEnd.get()))
        return;
    PauseBeforeRun();
    ISliderControl *slider = TimelineControl();
    if (!slider)
        return;
    std::int32_t selected = -1, state = 0;
    slider->GetSelection(selected, state);
    SliderMarkerInfo first, second;
    if (selected < 1 || FAILED(slider->GetMarker(selected - 1, first)) || FAILED(slider->GetMarker(selected, second)))
        return;
    if (m_sourcePath.isEmpty()) {
        sourceNotSet(GetWidget());
        return;
    }
    QString name = m_outputFileName;
    int saveMode = m_saveToBatch ? 1 : 0;
    if (!SetOutputFileName(name, false, &saveMode, text("spl_save_current_fragment_as", "Save current fragment as"), 1))
        return;
    m_saveToBatch = saveMode != 0;
    m_outputFileName = name;

    editing::FragmentSpec spec;
    spec.start = first.sourceTime;
    spec.stop = second.sourceTime;
    spec.audioSilence = (first.flags & 0x1) != 0;
    spec.sourcePath = m_sourcePath;
    // The engine writes the chosen name itself, so the run's list names that file.
    spec.outputName = name;
    spec.outputFormat = m_outputFormat;
    spec.trackFlags = GetTrackFlagsFromOptions();
    spec.accuracy = IsFrameAccuracyModeOn() ? timeline::Accuracy::Frame : timeline::Accuracy::Gop;
    KVN_TimeLines root;
    root.timelines.push_back(editing::MakeFragmentTask(spec));
    KVN_TimeLine &task = root.timelines[0];
    task.groups[0].out_type = m_outputFormat;
    Run().m_outputFiles = QStringList{name};
    if (CheckStreamsSelected())
        return;
    FillTaskStreamSelection(task.groups[0].tracks[0]);
    AddCompanionOutputs(task);
    if (m_sourceProbe.GetFileType() == kTimelineSourceType) {
        expandProjectTask(root, name);
    } else {
        std::vector<editing::TimelineFile> files;
        GetTimelineClips(files);
        if (!files.empty())
            ExpandClipsOfTasks(root, files);
    }
    if (m_saveToBatch) {
        if (m_batchManager) {
            editing::AddTaskToBatchWithRename(*m_batchManager, &root.timelines[0], nullptr,
                                              [this](QString &newName) { return SetOutputFileName(newName); });
            m_batchManager->SelectTask(-1);
        }
        return;
    }
    setDataStreamParams(root);
    StartTrimJob(root);
}

bool CSheartailAppView::AddTaskToBatchList()
{
    if (!m_batchManager)
        return false;
    for (;;) {
        QString name;
        if (IsBatchAutoFileNaming()) {
            std::int32_t counter = m_outputCounter;
            if (const std::optional<editing::OutputFilesPage> page = outputFilesPage(); page && page->maskEnabled) {
                name = editing::MakeMaskedOutputName(mediaSourcePath(), m_outputFileName, counter, &*page);
            } else {
                name = editing::MakeDefaultOutputName(mediaSourcePath(), m_outputFileName, counter);
            }
            m_outputCounter = counter + 1;
            m_outputFileName = name;
            if (m_lblOutputFile) {
                m_lblOutputFile->SetWindowText(folderOf(name));
                m_lblOutputFile->SetTooltipText(name);
            }
            if (platform::ui::Menu *menu = frameMenu())
                menu->EnableMenuItem(32920, MF_BYCOMMAND | MF_ENABLED);
        } else {
            name = m_outputFileName;
            if (!SetOutputFileName(name, false, nullptr, QString(), 1))
                return false;
            m_outputFileName = name;
        }
        auto task = std::make_unique<KVN_TimeLine>();
        if (!BuildBatchTask(*task, false, true))
            return false;
        task->groups[0].output = name;
        const int answer = m_batchManager->AddTask(task);
        if (answer == 1)
            return true;
        if (answer == -1)
            return false;
    }
}

void CSheartailAppView::OnToggleBatchAutoFileNaming()
{
    const bool checked = !IsBatchAutoFileNaming();
    if (platform::ui::Menu *menu = frameMenu())
        menu->CheckMenuItem(33141, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    m_BatchAutoFileNaming = checked ? 1 : 0;
    globalSettingsStore().SetDWORD(QStringLiteral("HKEY_CURRENT_USER\\Software\\Clipwright\\BatchAutoFileNaming"),
                                   checked ? 1u : 0u);
}

int CSheartailAppView::UpdateSelectedBatchTask()
{
    if (!m_batchManager)
        return -1;
    const int index = m_batchManager->GetCurrentTaskIndex();
    if (index < 0)
        return -1;
    const auto update = [this, index] {
        auto task = std::make_unique<KVN_TimeLine>();
        if (!BuildBatchTask(*task, m_outputFileName.isEmpty(), true))
            return -1;
        return m_batchManager->UpdateTask(index, task, true);
    };
    int answer = update();
    while (answer != 1 && answer != -1) {
        QString name;
        if (!SetOutputFileName(name, false, nullptr, QString(), 0))
            return 0;
        m_outputFileName = name;
        answer = update();
    }
    return answer;
}

void CSheartailAppView::OnSaveMenuCommand(UINT id)
{
    switch (id) {
    case 33189:
        OnSaveSelectedFragmentAs();
        break;
    case 33190:
        OnSaveAllFragmentsAs();
        break;
    case 33191:
        AddTaskToBatchList();
        break;
    case 33192:
        ShowSlicingDialog();
        break;
    default:
        break;
    }
}

void CSheartailAppView::OnSlicing()
{
    ShowSlicingDialog();
}

// ---- runs ----

editing::CommonEngineOptions CSheartailAppView::GetCommonEngineOptions() const
{
    editing::CommonEngineOptions options;
    options.paddingOnMpegTs = m_PaddingOnMpegTS != 0;
    options.hintRtpOption1 = m_HintRTPOption1;
    options.keepMpegTsInfo = m_KeepMPEGTSInfo != 0;
    options.keepMpegClosedCaptions = m_KeepMPEGClosedCaptions != 0;
    options.singleThreadModeMpeg2Encoder = m_SingleThreadModeMPEG2Encoder != 0;
    options.gif.exportMode = m_GifExportMode;
    options.gif.fps = m_GifFps;
    options.gif.maxFrames = m_GifMaxFrames;
    options.gif.delay = m_GifDelay;
    return options;
}

bool CSheartailAppView::SetCommonEditEngineFlags()
{
    return editing::SetCommonEditEngineFlags(m_pIModuleConfig.get(), GetCommonEngineOptions());
}

void CSheartailAppView::StartTrimProcess(bool askName)
{
    g_Logger << u"CSheartailAppView::StartTrimProcess\r\n";
    if (FAILED(CheckIntervalsSelected()))
        return;
    PauseBeforeRun();
    if (m_sourcePath.isEmpty()) {
        sourceNotSet(GetWidget());
        return;
    }
    QString name = m_outputFileName;
    if (askName) {
        int saveMode = m_saveToBatch ? 1 : 0;
        if (!SetOutputFileName(name, true, &saveMode, QString(), 1))
            return;
        m_saveToBatch = saveMode != 0;
        if (!m_saveAllKeep && !m_saveAllCut)
            m_outputFileName = name;
    }
    g_Logger << u"CSheartailAppView::StartTrimProcess SetOutputFileName complete\r\n";
    if (!m_saveAllCut) {
        KVN_TimeLines kept;
        ReadTimelineFromSlider(kept);
        if (editing::CheckIntervalKept(kept, GetWidget()))
            return;
    }

    if (!m_saveAllKeep && !m_saveAllCut) {
        if (m_saveToBatch) {
            auto task = std::make_unique<KVN_TimeLine>();
            if (!BuildBatchTask(*task, false, true))
                return;
            task->groups[0].output = name;
            if (m_batchManager)
                editing::AddTaskToBatchWithRename(*m_batchManager, task.get(), nullptr,
                                                  [this](QString &newName) { return SetOutputFileName(newName); });
            return;
        }
        KVN_TimeLines root;
        ReadTimelineFromSlider(root);
        setDataStreamParams(root);
        const QString job = BuildJobText(root);
        if (job.isEmpty())
            return;
        editing::EditingRun &run = Run();
        run.m_outputFileName = m_outputFileName;
        run.m_outputFiles = QStringList{m_outputFileName};
        if (run.StartSingleOutput(job, GetCommonEngineOptions(), IsFrameAccuracyModeOn(), QString(), QString()))
            g_Logger << u"CSheartailAppView::StartTrimProcess Complete\r\n";
        return;
    }

    std::vector<SliderIntervalInfo> fragments;
    GetOutputFragments(fragments, m_saveAllKeep, m_saveAllCut);
    saveFragments(fragments, name, m_saveToBatch);
    g_Logger << u"CSheartailAppView::StartTrimProcess Complete\r\n";
}

void CSheartailAppView::StartTrimJob(const KVN_TimeLines &root)
{
    SaveBackups();
    (void)Run().StartTrimJob(root, GetCommonEngineOptions());
}

void CSheartailAppView::StartBatchProcessing(std::int32_t selection)
{
    if (!m_batchManager)
        return;
    SaveBackups();
    (void)Run().StartBatchProcessing(*m_batchManager, selection, GetCommonEngineOptions());
}

void CSheartailAppView::TemporaryDestroyGraphs()
{
    g_Logger << u"CSheartailAppView::TemporaryDestroyGraphs\r\n";
    QWidget *view = GetWidget();
    if (!m_sourcePath.isEmpty() && view) {
        view->repaint();
        view->setEnabled(false);
        if (m_pMpegPlayerAdv)
            (void)m_pMpegPlayerAdv->TemporaryDestroy();
        g_Logger << u"CSheartailAppView::TemporaryDestroyGraphs m_Slider.MakeActive\r\n";
        if (ISliderControl *slider = TimelineControl())
            slider->MakeActive(false);
        g_Logger << u"CSheartailAppView::TemporaryDestroyGraphs m_Slider.MakeActive End\r\n";
        g_Logger << u"CSheartailAppView::TemporaryDestroyGraphs End\r\n";
        view->setEnabled(true);
    }
    if (view)
        view->update();
}

HRESULT CSheartailAppView::RestoreGraphsAfterRun()
{
    HRESULT hr = S_OK;
    if (!m_sourcePath.isEmpty()) {
        if (m_pMpegPlayerAdv) {
            hr = m_pMpegPlayerAdv->RestoreGraph();
            if (FAILED(hr))
                return hr;
            (void)m_pMpegPlayerAdv->SetCallback(&m_playerCallback);
            (void)m_pMpegPlayerAdv->SetVolume(m_volume);
        }
        if (ISliderControl *slider = TimelineControl())
            slider->MakeActive(true);
    }
    if (QWidget *view = GetWidget())
        view->update();
    return hr;
}

// ---- the run's follow-up ----

CDialogProgress *CSheartailAppView::RunHost::GetProgressWindow()
{
    if (!m_view.m_progress)
        m_view.m_progress = std::make_unique<CDialogProgress>(m_view.GetWidget());
    return m_view.m_progress.get();
}

HRESULT CSheartailAppView::RunHost::RestoreGraphsAfterRun()
{
    return m_view.RestoreGraphsAfterRun();
}

void CSheartailAppView::RunHost::ShowFilesInExplorer(const QStringList &paths)
{
    if (!paths.isEmpty())
        platform::ui::OpenFolder(folderOf(paths.front()));
}

void CSheartailAppView::RunHost::ShowFileInExplorer(const QString &path)
{
    if (!path.isEmpty())
        platform::ui::OpenFolder(folderOf(path));
}

void CSheartailAppView::RunHost::PostCloseApplication()
{
    m_view.PostMessage(kCloseApp);
}

void CSheartailAppView::OnRunProgress(int operation)
{
    if (!m_progress)
        return;
    switch (operation) {
    case 4:
        Run().UpdateBatchProgress(*m_progress);
        break;
    case 9:
        Run().UpdateIndexingProgress(*m_progress);
        break;
    case 14:
        Run().UpdateJobProgress(*m_progress);
        break;
    default:
        break;
    }
}

HRESULT CSheartailAppView::RefreshOutputSizeLabel()
{
    UpdateOutputSize();
    return S_OK;
}

void CSheartailAppView::UpdateOutputSize()
{
    if (m_progress && m_progress->IsCancelled())
        return;
    platform::Variant size;
    if (!m_pIModuleConfig || FAILED(m_pIModuleConfig->GetValue(&editengine::Param::OutputSize, &size)))
        return;
    m_lastOutputSize = size.toInt64();
    if (m_lblOutputSize) {
        m_lblOutputSize->SetWindowText(FormatSize(m_lastOutputSize));
        m_lblOutputSize->SetTooltipText(FormatSizeInUnit(m_lastOutputSize, 4));
    }
}

void CSheartailAppView::OnEngineErrorMessage(WPARAM)
{
    Run().OnEngineErrorMessage(GetWidget());
}

void CSheartailAppView::MinimizeToTray()
{
    if (!m_trayIcon)
        m_trayIcon = std::make_unique<platform::ui::TrayIcon>(m_viewHandle, WM_TRAYICON_NOTIFY,
                                                              static_cast<UINT>(QCoreApplication::applicationPid()));
    m_trayIcon->Show(QGuiApplication::windowIcon(), QStringLiteral("Clipwright"));
    m_trayIcon->ShowBalloon(QStringLiteral("Clipwright"), text("spl_processing_here", "Processing here...").left(256));
    // Without a notification area there is no way back to a hidden window: it stays shown.
    if (!platform::ui::TrayIcon::IsAvailable())
        return;
    if (m_progress && m_progress->IsWindow())
        m_progress->ShowWindow(false);
    if (QWidget *top = GetWidget() ? GetWidget()->window() : nullptr)
        top->hide();
}

void CSheartailAppView::RemoveTrayIcon()
{
    m_trayIcon.reset();
}

void CSheartailAppView::UpdateTrayIconTip()
{
    if (m_trayIcon && m_progress)
        m_trayIcon->SetTip(GetProgressText().left(128));
}

void CSheartailAppView::OnShowProgram()
{
    OnTrayIconNotify(0, WM_LBUTTONDBLCLK);
}

void CSheartailAppView::OnShowProgress()
{
    if (!m_trayIcon)
        return;
    m_trayIcon->SetTip(QStringLiteral("Clipwright"));
    m_trayIcon->ShowBalloon(QStringLiteral("Clipwright"),
                            GetProgressText().left(256));
}
