/*
 * Connects the view's playback commands with the playback panel and opens timelines in the editing
 * player. The commands and timer calls go to the panel, and the panel reaches back into the view
 * through its host object. To play a timeline, the host writes it as a temporary project, then the
 * view probes that file, makes a new player and seeks to the requested position. The remaining
 * part asks whether the edited video's format can be encoded for frame-accurate cuts and passes
 * the answer to the preferences page. The panel must exist before the forwarders are called.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/TimelinePanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/PreviewPanel.h"

#include "shell/CSheartailAppView_PlaybackHost.h"
#include "prefs/CSmartTrimmingDlg.h"
#include "shell/CommandIds.h"
#include "shell/FrameAccuracyCheck.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "core/CLogger.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "media/CMediaTypeChecker.h"
#include "media/ProbeIds.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "player/VideoRendererChoice.h"
#include "timeline/CTimelinesXml.h"

#include <vector>

// The view's side of playback: the commands' routing, the panel's forwarders and host, the
// timelines opened in the editing player, the renderer choice and the edited video's encoder.

void CSheartailAppView::mapPlaybackCommands()
{
    // The handlers call the view's own methods, so a button and a direct call from other code take
    // the same path into the panel.
    MapCommand(shell::kCtlPlay, [this] { Play(); });
    MapCommand(shell::kCtlPause, [this] { Pause(); });
    MapCommand(shell::kCtlStop, [this] { Stop(); });
    MapCommand(shell::kCtlMute, [this] { ToggleMute(); });
    MapCommand(shell::kCtlZoomIn, [this] { ZoomVideoAtCentre(true); });
    MapCommand(shell::kCtlZoomOut, [this] { ZoomVideoAtCentre(false); });
}

void CSheartailAppView::ShowPlayPauseButton(bool playing)
{
    m_playbackPanel->showPlayPauseButton(playing);
}

void CSheartailAppView::UpdatePlayPauseButton()
{
    m_playbackPanel->updatePlayPauseButton();
}

bool CSheartailAppView::IsEditingPlaybackRunning()
{
    return m_playbackPanel->isEditingPlayback();
}

bool CSheartailAppView::IsEditingPlaybackRunning() const
{
    return m_playbackPanel->isEditingPlayback();
}

void CSheartailAppView::Play()
{
    m_playbackPanel->play();
}

void CSheartailAppView::Pause()
{
    m_playbackPanel->pause();
}

void CSheartailAppView::Stop()
{
    m_playbackPanel->stop();
}

void CSheartailAppView::StopEditingPlayback()
{
    m_playbackPanel->stopEditingPlayback();
}

void CSheartailAppView::PausePreview()
{
    m_playbackPanel->pausePreview();
}

void CSheartailAppView::OnTimerEditingPlayback()
{
    m_playbackPanel->onTimerEditingPlayback();
}

void CSheartailAppView::OnTimerPreviewPlayback()
{
    m_playbackPanel->onTimerPreviewPlayback();
}

void CSheartailAppView::SetVolumeControls()
{
    m_playbackPanel->setVolumeControls();
}

void CSheartailAppView::ToggleMute()
{
    m_playbackPanel->toggleMute();
}

void CSheartailAppView::RestoreVolume(bool ramp)
{
    m_playbackPanel->restoreVolume(ramp);
}

bool CSheartailAppView::OnViewHScroll(WPARAM, LPARAM lParam)
{
    // The scroll message is judged by the panel, which gets lParam alone, and its result is
    // returned unchanged.
    return m_playbackPanel->onHScroll(lParam);
}

void CSheartailAppView::ZoomVideoAtCentre(bool in)
{
    m_playbackPanel->zoomVideoAtCentre(in);
}

// ---- the panel's host ----

bool CSheartailAppView::PlaybackHost::openTimeline(const KVN_TimeLine &timeline, std::int64_t position)
{
    QString text;
    // The text must be made and written to the temporary file before the player is touched. If
    // either step fails, the present source stays open.
    if (!WriteTimelineText(timeline, text) || !m_view.m_tabsPanel->writeTempProject(text))
        return false;
    m_view.OpenTimelineInEditingPlayer(m_view.m_tabsPanel->tempProjectPath(), position);
    // True means that the project was written and handed over. A player that cannot be made is
    // logged in OpenTimelineInEditingPlayer and not reported here.
    return true;
}

// ---- the view's own ----

void CSheartailAppView::OpenTimelineInEditingPlayer(const QString &file, std::int64_t position)
{
    HRESULT hr = E_FAIL;
    CMediaTypeChecker probe(file, media::FileType::Unknown, &hr, g_ComponentProfile, GetComponentsRegistryPath(), 0,
                            kProbeStreams);
    // A timeline project refers to other media files, so it is probed a second time together with
    // the library items' probes. The vector holds pointers, not copies: the items must stay in
    // place until the call returns.
    if (probe.GetFileType() == media::FileType::TimelineProject) {
        std::vector<const CMediaTypeChecker *> sources;
        for (const MediaLibraryItemInfo &item : mediaLibraryItems())
            sources.push_back(&item.m_probe);
        (void)probe.ProbeTimelineFile(file, sources, kProbeStreams);
    }
    // The graph is released once the probing is done, before the source loader adopts the probe
    // and a player is made for the same file.
    probe.ReleaseGraph();
    m_sourceLoader->AdoptProbe(probe, file);
    SetSourcePath(file);
    // The player is made anew: nothing may seek the one that goes.
    StopPositioning();
    // Everything after this point uses the new player, so a failure ends the method here.
    if (!InitVideoWindow() || !editingPlayerOwner()) {
        g_Logger << u"CSheartailAppView::OpenTimelineInEditingPlayer failed " << file << u"\r\n";
        return;
    }
    // The length is worked out first because the stop position and the seek below depend on it.
    InitSourceLength();
    RestoreVolume(false);
    // The stop position is held within the length before the seek. If the length is not known, the
    // requested position doubles as the stop: length 0 and position 500 seek to 500 with the stop
    // at 500. The player is then left paused.
    editingPlayerOwner()->ClampStopPosition(source().length);
    (void)editingPlayerOwner()->SetPosition(position, source().length > 0 ? source().length : position);
    (void)editingPlayerOwner()->Pause();
}

// ---- the renderer ----

CLSID CSheartailAppView::GetVideoRendererClsid()
{
    return player::VideoRendererClsidForOption(m_options.m_VideoRenderer);
}

// ---- the edited video's encoder ----

HRESULT CSheartailAppView::CheckEditingFormatEncoder(FrameAccuracyCheckResult &result)
{
    // Without an open player there is no edited video to check.
    if (!editingPlayerOwner())
        return E_FAIL;
    platform::graph::MediaType type;
    QString source;
    if (this->source().probe.GetFileType() == media::FileType::TimelineProject) {
        // A project's video is that of its first media file, in the stream chosen for editing.
        if (mediaLibraryItems().empty())
            return E_FAIL;
        const MediaLibraryItemInfo &first = mediaLibraryItems().front();
        const std::vector<std::int32_t> streams = GetEditingStreams(0);
        // With no stream selected for editing, stream 0 is taken.
        if (FAILED(first.m_probe.GetStreamMediaType(kStreamVideo, streams.empty() ? 0 : streams.front(), &type)))
            return E_FAIL;
        source = first.m_path;
    } else {
        // For an ordinary file the player describes the video it has open, so type and path come
        // from the same source.
        const std::unique_ptr<platform::graph::MediaType> video = editingPlayerOwner()->GetVideoMediaType();
        if (!video)
            return E_FAIL;
        type = *video;
        source = editingPlayerOwner()->GetSourceFileName();
    }
    FrameAccuracyCheckRequest request;
    request.formatSupported = true;
    request.sourcePath = source;
    // The request only points at the local type, which therefore has to live until the check below
    // has returned.
    request.videoType = &type;
    request.componentsKey = GetComponentsRegistryPath();
    request.componentProfile = g_ComponentProfile;
    // The two texts are the page's choices for its two selectors; without a Smart Mode page both
    // are empty.
    request.preferenceText1 = GetPreferredCodecsText(true);
    request.preferenceText0 = GetPreferredCodecsText(false);
    FrameAccuracyCheckResult answer;
    // The check gets the view as its window and a callback that opens the Smart Mode page of the
    // preferences.
    const HRESULT hr = CheckFormatEncoderCapability(request, answer, GetWidget(),
                                                    [this] { ShowPreferencesPage(CSmartTrimmingDlg::kTemplateId); });
    // The description is kept even when the check failed, so the page can still show it. An empty
    // one does not replace the earlier text.
    if (!answer.description.isEmpty())
        m_chosenCodecs = answer.description;
    if (SUCCEEDED(hr)) {
        // The filters are read before the answer is moved into the result; after the move they
        // would be gone.
        UpdateSmartTrimmingPage(answer.filters);
        result = std::move(answer);
    }
    return hr;
}
