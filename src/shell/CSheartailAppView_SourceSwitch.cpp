/*
 * Control goes to the source loader and back: the view hands it a reload or a stream change, and
 * the host's methods then rebuild the player, describe the change and bring the windows into line.
 * Undoing or redoing an added file writes the snapshot's clips to the temporary project and loads
 * that, through the same loader if an edit is open. Whatever has to survive such a rebuild, such
 * as cursor, view state and markers, is applied again after it.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CSheartailAppView_SourceLoaderHost.h"

#include "shell/panels/CamerasPanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/TimeFieldsPanel.h"
#include "shell/panels/TimelinePanel.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/FileSystemUtils.h"
#include "editing/MarkerEditor.h"
#include "editing/SourceSwitch.h"
#include "media/MediaSubtypes.h"
#include "media/ProbeIds.h"
#include "timeline/CTimelinesXml.h"
#include "timelineedit/CURActionAddFileToSlider.h"

#include "platform/graph/MediaType.h"
#include "shell/CommandIds.h"
#include "shell/EditingTabs.h"

#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

// Rebuilding the edited source in place: reloading a changed project into a new editing player,
// changing a stream of the edit, and the undo steps of adding files to the timeline.

bool CSheartailAppView::IsSourceChangeRunning() const
{
    return m_sourceLoader->IsSourceChangeRunning();
}

bool CSheartailAppView::refuseWhileSourceChanges(const char *operation) const
{
    return m_sourceLoader->RefuseWhileSourceChanges(operation);
}

bool CSheartailAppView::IsXblbSource(const CMediaTypeChecker &probe)
{
    if (probe.IsXblbVideo())
        return true;
    // The fallback looks at the container: an AVI needs at least two video streams, and its first
    // must have the XBLB subtype. An AVI with a single XBLB stream is turned down here.
    if (probe.GetFileType() != media::FileType::Avi || probe.GetVideoStreamCount() < 2)
        return false;
    platform::graph::MediaType video;
    return SUCCEEDED(probe.GetStreamMediaType(kStreamVideo, 0, &video)) && video.subtype == GUID::fromFourCC("XBLB");
}

bool CSheartailAppView::HasTwoCameraItem()
{
    return m_sourceLoader->HasTwoCameraItem();
}

// ---- reloading ----

void CSheartailAppView::SwitchSourceFile(const QString &path, std::int64_t offset, bool reloadExtras)
{
    // A call made during a running change is dropped, not queued, so the caller has to ask again.
    if (refuseWhileSourceChanges("SwitchSourceFile"))
        return;
    m_sourceLoader->ReloadEditingSource(path, offset, reloadExtras);
}

bool CSheartailAppView::SourceLoaderPanelHost::RebuildEditingPlayer()
{
    // The loader has set the new path: the frame counts found for the old one go.
    m_view.m_timeFields->ForgetFrameCounts();
    return m_view.InitVideoWindow();
}

void CSheartailAppView::followReloadedSource(const QString &path, std::int64_t offset, bool reloadExtras)
{
    // The offset is relative to the cursor: at 500 an offset of -200 leads to 300. The time field
    // is filled from the control afterwards, so it shows the position the control really took.
    if (offset != 0) {
        if (ISliderControl *control = TimelineControl()) {
            control->SetPosition(control->GetPosition() + offset);
            SetPositionTimeField(control->GetPosition(), true);
        }
    }
    if (reloadExtras) {
        UpdateMovieInformation();
        // During a camera switch the GPS data and the map are left as they are; only the movie
        // information is renewed.
        if (!GetSourceSwitchState().cameraSwitchInProgress) {
            InitGPSParser(path);
            InitMap();
        }
    }
}

void CSheartailAppView::RefreshSliderConfigInterface()
{
    ISliderControl *control = TimelineControl();
    platform::ComPtr<platform::graph::IModuleConfig> config = control ? control->GetConfig() : nullptr;
    // Comparing the pointers avoids setting the same config twice. Without a control the new value
    // is null, which detaches a config still held.
    if (config.get() != m_sliderConfig.get())
        SetSliderConfig(std::move(config));
}

// ---- changing a stream ----

bool CSheartailAppView::TimelineHasAudioSilence() const
{
    ISliderControl *control = TimelineControl();
    if (!control)
        return false;
    for (std::int32_t i = 0; i < control->GetIntervalCount(); ++i) {
        SliderIntervalInfo interval;
        // An interval that cannot be read is passed over and does not end the search.
        if (SUCCEEDED(control->GetInterval(i, interval)) && (interval.flags & slider::IntervalBit::Silence) != 0)
            return true;
    }
    return false;
}

bool CSheartailAppView::IsTwoCameraEdit() const
{
    // The first file of the active tab decides for the whole edit; a tab that is unknown or has no
    // files counts as a single-camera edit.
    const std::vector<std::int32_t> *ids = m_tabsPanel->tabs().FindItemIds(m_tabsPanel->tabs().ActiveTabId());
    if (!ids || ids->empty())
        return false;
    const MediaLibraryItemInfo *first = FindMediaFileById(ids->front());
    return first && first->m_partner != nullptr;
}

bool CSheartailAppView::IsEditingPlayerStopped(CMpegPlayerAdv &player)
{
    return player.GetState(0) == DSUtils::CDSPlayer::kStateStopped;
}

void CSheartailAppView::ChangeEditingStream(int kind, int oldIndex, int newIndex)
{
    (void)oldIndex;
    m_sourceLoader->ChangeEditingStream(kind, newIndex);
}

QString CSheartailAppView::SourceLoaderPanelHost::EditedProjectPath()
{
    return m_view.m_tabsPanel->tempProjectPath();
}

editing::EditedStreamChange CSheartailAppView::SourceLoaderPanelHost::DescribeStreamChange(int kind, int newIndex)
{
    editing::EditedStreamChange change;
    change.kind = kind;
    change.newIndex = newIndex;
    change.preview = {m_view.GetPreviewStreamIndex(0), m_view.GetPreviewStreamIndex(1),
                      m_view.GetPreviewStreamIndex(2)};
    // The first library item stands for the source. The empty check must stay in front, as front()
    // on an empty list is not allowed.
    change.xblbSource = !m_view.mediaLibraryItems().empty() && IsXblbSource(m_view.mediaLibraryItems().front().m_probe);
    change.twoCameraEdit = m_view.IsTwoCameraEdit();
    return change;
}

// Moves the timeline and the player to another video stream, with newIndex -1 meaning no video.
// The order matters: save the timeline's state, change the stream, reload, rebuild the windows,
// then restore what was saved.
void CSheartailAppView::changeTimelineVideoStream(int newIndex, bool twoCameraEdit, const std::function<void()> &reload)
{
    ISliderControl *control = TimelineControl();
    // Position, view state and markers are read before anything changes, because the steps below
    // rebuild the timeline they belong to.
    const std::int64_t timelinePosition = control ? control->GetPosition() : 0;
    SliderViewState viewState;
    KVN_TimeLineView markers;
    if (control) {
        control->GetViewState(viewState);
        (void)control->GetMarkerList(markers);
    }
    // This works on the saved copy and uses the length from before InitSourceLength and the
    // reload.
    editing::DropMarkersAt(markers, source().length);
    // The view lets go of the config before the control changes streams. With null held here,
    // RefreshSliderConfigInterface sees a difference and attaches whatever config the control has
    // afterwards.
    SetSliderConfig(nullptr);
    if (control) {
        control->MakeActive(false);
        (void)control->SetVideoStream(source().videoStream);
        control->MakeActive(true);
    }
    RefreshSliderConfigInterface();
    // This has to follow the stream change, since the option is written into the config the
    // control returns at this moment.
    ApplyTimelineControlOption();
    InitSourceLength();
    // The timeline already has its new stream and length here, while the windows below still wait
    // for the player this call reloads.
    reload();
    AttachVideoWindows();
    const bool hasStream = newIndex != -1;
    if (hasStream)
        SetInitialTimeFormat();
    else
        SwitchTimeFormat(0);
    if (QWidget *shot = GetDlgItem(shell::kCtlScreenshot))
        shot->setEnabled(hasStream);
    EnableFrameThumbnails(hasStream);
    m_cameras->showVideoWindow(0, hasStream);
    if (twoCameraEdit && hasStream && editingPlayerOwner()) {
        CreateCameraExtraView(editingPlayerOwner().get());
        if (m_controls.m_cameraSwitch)
            m_controls.m_cameraSwitch->show();
        if (m_controls.m_cameraTabs)
            m_controls.m_cameraTabs->hide();
        m_sourceLoader->SetCameraSwitchVisible(true);
        if (m_cameraExtraView) {
            m_cameraExtraView->GetVideoArea()->show();
            // While a camera switch is in progress the extra view is prepared but not shown from
            // here.
            if (!GetSourceSwitchState().cameraSwitchInProgress)
                ShowCameraExtraView(true);
            // The extra view takes window 1 while the first camera is selected and window 0
            // otherwise.
            editingPlayerOwner()->SetVideoWindow(m_cameraExtraView->GetVideoArea(), IsFirstCameraSelected() ? 1 : 0);
        }
    } else {
        // A two-camera edit comes here as well when its video is turned off or no player is left,
        // so the extra view does not outlive the picture it belongs to.
        if (m_cameraExtraView) {
            m_cameraExtraView->DestroyWindow();
            m_cameraExtraView.reset();
        }
        if (m_controls.m_cameraSwitch)
            m_controls.m_cameraSwitch->hide();
        m_sourceLoader->SetCameraSwitchVisible(false);
    }
    UpdateMediaLibraryButtons();
    ShowFrameThumbnails(hasStream);
    OnSliderLayoutChanged();
    SetTimelineLength();
    if (control) {
        // The saved values go back only after the new layout and timeline length are set, so they
        // are applied to the finished timeline.
        control->SetPosition(timelinePosition);
        control->SetViewState(viewState);
        (void)control->SetMarkerList(markers);
    }
    InitFACapability();
}

void CSheartailAppView::showChangedStream(int kind, int newIndex)
{
    // Kind 1 renews the waveform and kinds other than 0 and 1 reattach the video windows. Kind 0
    // needs only the movie information, as changeTimelineVideoStream does its window work.
    if (kind == 1) {
        ISliderControl *control = TimelineControl();
        const bool hasStream = newIndex != -1;
        EnableAudioWaveform(hasStream);
        if (control)
            (void)control->SetAudioStream(source().audioStream);
        ShowAudioWaveform(hasStream);
        // Shows the audio-silence warning when the new stream cannot take the timeline's silence.
        if (TimelineHasAudioSilence())
            (void)IsAudioSilenceSupported();
    } else if (kind != 0) {
        AttachVideoWindows();
    }
    UpdateMovieInformation();
}

void CSheartailAppView::applyAddFileSnapshot(CURActionAddFileToSlider &action)
{
    // Direction 1 goes back to the state before the action. Any other direction wants the state
    // after it, which exists only if m_hasAfterState is set; without a snapshot nothing happens.
    const TimelineState *snapshot = action.m_direction == 1       ? action.m_pBefore.get()
                                    : action.m_hasAfterState != 0 ? action.m_pAfter.get()
                                                                  : nullptr;
    if (!snapshot)
        return;
    // A snapshot without clips stands for an empty timeline, so the files are removed and no
    // project is written.
    if (snapshot->clips.isEmpty()) {
        RemoveFilesFromTimeline(true, false);
        return;
    }
    if (refuseWhileSourceChanges("ApplyAddFileToSlider"))
        return;
    const QString &projectPath = m_tabsPanel->ensureTempProjectPath();
    KVN_TimeLines root;
    root.version = 2;
    root.SetCount(1);
    // timeline and track refer into root, so root's timelines, groups and tracks must not be
    // resized after this point.
    KVN_TimeLine &timeline = root.timelines[0];
    timeline.SetGroupCount(1);
    timeline.groups[0].tracks.resize(1);
    KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    // With the edit closed (its last file deleted) the stream selection went with it: it is made
    // again for the files that come back, which are edited with the streams they had.
    const bool reopening = !source().loaded;
    const auto firstEditing = [&](int kind) {
        const std::vector<std::int32_t> streams =
            reopening ? snapshot->streams[static_cast<std::size_t>(kind)] : GetEditingStreams(kind);
        // Stream numbers in the project start at 1 and 0 means none: a first stream of 0 is
        // written as 1, an empty list as 0.
        return streams.empty() ? 0 : streams.front() + 1;
    };
    track.video = firstEditing(0);
    track.audio = firstEditing(1);
    track.text = firstEditing(2);
    // The tab's files follow the snapshot's clips.
    std::vector<std::int32_t> ids;
    for (const QString &path : snapshot->clips) {
        const MediaLibraryItemInfo *found = mediaLibraryItems().findByPath(path);
        // A clip whose file has left the library is skipped, and the remaining ones keep their
        // order.
        if (!found)
            continue;
        // ids is still empty only at the first file found, so the selection is built once and from
        // that file.
        if (reopening && ids.empty())
            BuildStreamSelection(*found, false);
        ids.push_back(found->GetItemId());
        KVN_TimeLineClip clip;
        // Each clip spans its whole file, from 0 to the probed duration.
        clip.start = 0;
        clip.stop = found->m_probe.GetDuration();
        clip.src = found->m_path;
        clip.index = found->GetIndexPath();
        track.clips.push_back(clip);
    }
    // The player tab is excluded, so its item list is not replaced.
    if (m_tabsPanel->tabs().ActiveTabId() != m_tabsPanel->tabs().PlayerTabId())
        m_tabsPanel->setTabItems(m_tabsPanel->tabs().ActiveTabId(), ids);
    // Index paths are kept for the timeline as a whole or not at all. Clearing them in root also
    // changes timeline, which is loaded into the slider below.
    if (!TimelineHasAllIndexes(timeline))
        ClearClipIndexPaths(root);
    QString text;
    if (!WriteTimelinesText(root, text) || !m_tabsPanel->writeTempProject(text)) {
        g_Logger << u"CSheartailAppView::ApplyAddFileToSlider Save FAILED\r\n";
        return;
    }
    // An open edit gets its slider filled first and its player reloaded from the project after
    // that; with no edit open the project is loaded like a media file.
    if (source().loaded && editingPlayerOwner()) {
        LoadTimelineIntoSlider(timeline, false, true);
        m_sourceLoader->ReloadEditingSource(projectPath, 0, true);
    } else {
        (void)LoadMediaFile(projectPath, QString());
    }
    restoreSnapshotMarkers(*snapshot);
}

void CSheartailAppView::restoreSnapshotMarkers(const TimelineState &snapshot)
{
    ISliderControl *control = TimelineControl();
    if (!control)
        return;
    // The old markers have to go first, or the snapshot's would be added to them.
    control->RemoveAllMarkers();
    for (const SliderMarkerInfo &marker : snapshot.markers)
        (void)control->AddMarkerRecord(marker);
    // The load before put the cursor and the fields at the start; a snapshot's cursor may stand at
    // its timeline's end.
    followChangedFiles(snapshot.position <= control->GetLength() ? snapshot.position : 0);
}

void CSheartailAppView::followChangedFiles(std::int64_t position)
{
    ISliderControl *control = TimelineControl();
    if (!control)
        return;
    // Here an outside position moves to the nearer end: with a length of 1000, -5 becomes 0 and
    // 1200 becomes 1000. The length must not be negative, as std::clamp needs ordered bounds.
    position = std::clamp<std::int64_t>(position, 0, control->GetLength());
    control->SetPosition(position);
    SeekEditingPlayer(control->ToSourceTime(position));
    // UpdateCurrentPairFromPosition takes no argument, so the marker editor has to hold the new
    // position before it is called.
    m_markerEditor->m_currentPosition = position;
    SetPositionTimeField(position, true);
    // The fragment under the cursor is the current pair; no fragment stays selected.
    m_markerEditor->UpdateCurrentPairFromPosition();
    UpdateSelectionFields(true);
    UpdateMarkerTimeFields();
    UpdateSelectionLabel();
    UpdateDurationInfo();
    control->Refresh();
}

// ---- the kind of the edited video ----

bool CSheartailAppView::IsMp4vVideo()
{
    if (!editingPlayerOwner())
        return false;
    std::optional<platform::graph::MediaType> video;
    std::int32_t fileType = media::FileType::Unknown;
    // For a project, the stream type comes from the probe of the first edited stream and the file
    // type from the source behind the project. For a plain file the player gives the stream type
    // and the probe the container.
    if (source().probe.GetFileType() == media::FileType::TimelineProject) {
        const std::vector<std::int32_t> streams = GetEditingStreams(0);
        platform::graph::MediaType type;
        if (!streams.empty() && SUCCEEDED(source().probe.GetStreamMediaType(kStreamVideo, streams.front(), &type)))
            video = type;
        fileType = source().probe.GetTimelineSourceFileType();
    } else {
        if (const auto type = editingPlayerOwner()->GetVideoMediaType())
            video = *type;
        fileType = source().probe.GetFileType();
    }
    if (!video)
        return false;
    const GUID &subtype = video->subtype;
    // AVI and ASF pass with any video subtype, and lower-case mp4v passes in any container.
    if (subtype == GUID::fromFourCC("mp4v") || fileType == media::FileType::Avi || fileType == media::FileType::Asf)
        return true;
    // FourCC codes differ by case, so upper-case MP4V needs its own test. H.264 counts in MP4 but
    // not in Matroska.
    if (fileType == media::FileType::Matroska)
        return subtype == GUID::fromFourCC("MP4V");
    if (fileType == media::FileType::Mp4)
        return subtype == GUID::fromFourCC("MP4V") || IsH264Subtype(subtype);
    return false;
}
