#include "shell/CSheartailAppView.h"

#include "shell/panels/SourceLoaderPanel.h"

#include "shell/FrameAccuracyCheck.h"

#include "core/CLogger.h"
#include "core/FileSystemUtils.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "media/CMediaTypeChecker.h"
#include "player/VideoRendererChoice.h"
#include "timeline/CTimelinesXml.h"

#include "platform/ui/MessageLoop.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>

// Playback commands: play, pause and stop of the editing player and the Player tab's preview, the
// playback state the view follows with timers 4 and 6, volume and mute, the video zoom and the
// renderer choice.

namespace {

QString text(const char *key, const char *defaultText)
{
    return GetLocalizedString(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// Mute button art: sound on, sound off.
constexpr int kSoundOnBitmap = 360;
constexpr int kSoundOffBitmap = 359;

} // namespace

void CSheartailAppView::mapPlaybackCommands()
{
    for (const UINT id : {32794u, 141u})
        MapCommand(id, [this] { Play(); });
    for (const UINT id : {32795u, 1001u})
        MapCommand(id, [this] { Pause(); });
    for (const UINT id : {32793u, 140u})
        MapCommand(id, [this] { Stop(); });
    MapCommand(1018, [this] { ToggleMute(); });
    MapCommand(1302, [this] { ZoomVideoAtCentre(true); });
    MapCommand(1314, [this] { ZoomVideoAtCentre(false); });
}

CMpegPlayerAdv *CSheartailAppView::activePlaybackPlayer() const
{
    return m_previewPlayer ? m_previewPlayer.get() : m_pMpegPlayerAdv.get();
}

// ---- the playback state ----

void CSheartailAppView::SetPlaybackState(bool playing)
{
    if (m_previewPlayer) {
        if (playing)
            SetTimer(6, 200);
        else
            KillTimer(6);
        m_previewPlaying = playing;
    } else if (isFileLoaded()) {
        if (playing) {
            SetTimer(4, 200);
        } else {
            KillTimer(4);
            FollowEditingPlayback(true);
        }
        m_editingPlayback = playing ? 1 : 0;
    } else {
        // Nothing plays: the buttons keep showing Play.
        return;
    }
    if (ISliderControl *control = TimelineControl())
        control->SetPlaying(playing);
    for (controls::CSkinEditFramesEx *field : {m_editPosition.get(), m_editBegin.get(), m_editEnd.get()})
        if (field)
            field->SetReadOnly(playing);
    if (m_btnAudioSilence)
        m_btnAudioSilence->setEnabled(!playing && EditingPlayerHasAudio());
    if (m_btnMarkerKind)
        m_btnMarkerKind->setEnabled(!playing);
    ShowPlayPauseButton(playing);
}

void CSheartailAppView::ShowPlayPauseButton(bool playing)
{
    if (m_btnPause)
        m_btnPause->setVisible(playing);
    if (m_btnPlay)
        m_btnPlay->setVisible(!playing);
}

void CSheartailAppView::UpdatePlayPauseButton()
{
    ShowPlayPauseButton(m_previewPlayer ? m_previewPlaying : m_editingPlayback != 0);
}

// ---- the commands ----

void CSheartailAppView::Play()
{
    SetPlaybackState(true);
    if (m_previewPlayer) {
        if (CMediaLibraryCtrlThumbnails *library = GetMediaLibraryControl()) {
            library->SelectItemsById({m_previewItemId});
            library->update();
        }
        RunPreview();
        return;
    }
    ISliderControl *control = TimelineControl();
    if (!isFileLoaded() || !m_pMpegPlayerAdv || !control)
        return;
    bool silence = false;
    for (std::int32_t i = 0; i < control->GetIntervalCount() && !silence; ++i) {
        SliderIntervalInfo interval;
        silence = SUCCEEDED(control->GetInterval(i, interval)) && (interval.flags & slider::IntervalBit::Silence);
    }
    if ((m_PlayIntervalsMarkedAsCutOut != 0 || !IsTimelineRemapped()) && !silence) {
        startEditingPlayback();
        return;
    }
    // Cut-out fragments and silenced sound play through the control's playback timeline.
    const QString playback = control->GetPlaybackTimelineXml();
    if (playback.isEmpty() || !writeTempProject(playback)) {
        SetPlaybackState(false);
        return;
    }
    OpenTimelineInEditingPlayer(m_tempProjectPath, control->ToSourceTime(control->GetPosition()));
    startEditingPlayback();
}

void CSheartailAppView::startEditingPlayback()
{
    GetMarkerEditor().m_movedMarker = -1;
    ISliderControl *control = TimelineControl();
    // From the very end playback starts again at the beginning.
    if (control && (control->GetPosition() >= m_movieLength || control->GetPosition() >= GetMovieLength())) {
        SeekEditingPlayer(0);
        control->SetPosition(0);
    }
    ResetMarkerSelection();
    RunEditingPlayer();
}

void CSheartailAppView::Pause()
{
    if (m_previewPlayer || !isFileLoaded() || !m_pMpegPlayerAdv) {
        SetPlaybackState(false);
        if (m_previewPlayer)
            PausePreview();
        return;
    }
    // The player stops first, so that the cursor and the position field take the frame it stopped
    // in; then it is put on that very frame. A running clock read before the pause, or the still the
    // renderer happened to hold, would leave the picture a frame away from the field.
    PauseEditingPlayer();
    SetPlaybackState(false);
    if (m_PlayIntervalsMarkedAsCutOut == 0)
        ReloadFullTimelineIntoPlayer();
    if (const ISliderControl *control = TimelineControl())
        SeekEditingPlayerNow(control->ToSourceTime(control->GetPosition()));
}

void CSheartailAppView::Stop()
{
    if (!m_previewPlayer) {
        StopEditingPlayback();
        return;
    }
    KillTimer(6);
    (void)m_previewPlayer->Pause();
    (void)m_previewPlayer->SetPosition(0, 0);
    if (m_mediaLibraryPlayerSlider)
        m_mediaLibraryPlayerSlider->SetPos(0);
    m_playback.lastPreviewSliderPos = 0;
    if (m_editPosition)
        m_editPosition->SetTime(0, true);
    RequestGpsPanelUpdate(0);
    ShowPlayPauseButton(false);
    m_previewPlaying = false;
}

void CSheartailAppView::StopEditingPlayback()
{
    if (!isFileLoaded() || !m_pMpegPlayerAdv)
        return;
    GetMarkerEditor().m_movedMarker = -1;
    const bool wasPlaying = m_editingPlayback != 0;
    PauseEditingPlayer();
    SeekEditingPlayer(0);
    SetPlaybackState(false);
    if (ISliderControl *control = TimelineControl())
        control->SetPosition(0);
    if (m_editPosition)
        m_editPosition->SetTime(0, true);
    if (wasPlaying && m_PlayIntervalsMarkedAsCutOut == 0)
        ReloadFullTimelineIntoPlayer();
}

void CSheartailAppView::RunPreview()
{
    if (!m_previewPlayer)
        return;
    (void)m_previewPlayer->Run();
    ShowPlayPauseButton(true);
    m_previewPlaying = true;
    SetTimer(6, 200);
}

void CSheartailAppView::PausePreview()
{
    KillTimer(6);
    if (m_previewPlayer)
        (void)m_previewPlayer->Pause();
    m_previewPlaying = false;
    ShowPlayPauseButton(false);
}

// ---- following the players ----

void CSheartailAppView::FollowEditingPlayback(bool stopping)
{
    ISliderControl *control = TimelineControl();
    if (m_sliderPressed || !control || !m_pMpegPlayerAdv)
        return;
    ResetMarkerSelection();
    std::int64_t time = m_pMpegPlayerAdv->GetPosition();
    (void)CorrectTime(time, false);
    time = std::clamp<std::int64_t>(time, 0, std::max<std::int64_t>(m_movieLength, 0));
    if (stopping) {
        const std::int64_t movie = GetMovieLength();
        time = std::min(control->ToTimelineTime(time), movie);
        if (m_playback.endOfPlayback)
            time = movie;
    } else if (m_PlayIntervalsMarkedAsCutOut == 0) {
        time = control->ToTimelineTime(time);
    }
    control->SetPosition(time);
    if (m_editPosition)
        m_editPosition->SetTime(time);
    RequestGpsPanelUpdate(time);
    if (stopping) {
        const std::int32_t before[2] = {GetMarkerEditor().m_pair[0], GetMarkerEditor().m_pair[1]};
        UpdateCurrentPairFromPosition();
        if (before[0] != GetMarkerEditor().m_pair[0] || before[1] != GetMarkerEditor().m_pair[1]) {
            UpdateSelectionFields(true);
            for (controls::CSkinEditFramesEx *field : {m_editBegin.get(), m_editEnd.get()})
                if (field)
                    field->update();
        }
    }
}

void CSheartailAppView::OnTimerEditingPlayback()
{
    FollowEditingPlayback(false);
    if (!m_editingStopRequest.exchange(false))
        return;
    // The player reached the end: the cursor goes to the end of the movie.
    m_playback.endOfPlayback = true;
    SetPlaybackState(false);
    if (IsEditingPlayerPlaying())
        PauseEditingPlayer();
    if (m_PlayIntervalsMarkedAsCutOut == 0)
        ReloadFullTimelineIntoPlayer();
    m_playback.endOfPlayback = false;
}

void CSheartailAppView::OnTimerPreviewPlayback()
{
    if (!m_previewPlayer) {
        m_autoSwitchRequest = false;
        KillTimer(6);
        return;
    }
    const std::int64_t position = m_previewPlayer->GetCurrentPosition();
    if (m_mediaLibraryPlayerSlider)
        m_mediaLibraryPlayerSlider->SetPos(position);
    RequestGpsPanelUpdate(position);
    if (m_editPosition)
        m_editPosition->SetTime(position);
    if (m_autoSwitchRequest.exchange(false)) {
        // The preview reached its end: playing on with the next item comes with the media
        // library's playlist; until then the preview ends.
        KillTimer(6);
        Stop();
    }
}

bool CSheartailAppView::writeTempProject(const QString &timelineText)
{
    if (m_tempProjectPath.isEmpty())
        m_tempProjectPath = MakeTempFileName(QStringLiteral(".cwp"));
    CTimelinesXml writer;
    return !m_tempProjectPath.isEmpty() && SUCCEEDED(writer.SaveText(m_tempProjectPath, timelineText, true));
}

void CSheartailAppView::ReloadFullTimelineIntoPlayer()
{
    ISliderControl *control = TimelineControl();
    if (!control || !IsTimelineRemapped())
        return;
    const QString full = control->GetTimelineXml();
    if (full.isEmpty() || !writeTempProject(full))
        return;
    OpenTimelineInEditingPlayer(m_tempProjectPath, control->GetPosition());
}

void CSheartailAppView::OpenTimelineInEditingPlayer(const QString &file, std::int64_t position)
{
    HRESULT hr = E_FAIL;
    CMediaTypeChecker probe(file, 0, &hr, g_ComponentProfile, GetComponentsRegistryPath(), 0, kProbeStreams);
    if (probe.GetFileType() == 20) {
        std::vector<const CMediaTypeChecker *> sources;
        for (const MediaLibraryItemInfo &item : m_mediaLibraryItems)
            sources.push_back(&item.m_probe);
        (void)probe.ProbeTimelineFile(file, sources, kProbeStreams);
    }
    probe.ReleaseGraph();
    m_sourceProbe = probe;
    m_sourceLoader->SetProbeAnswer(m_sourceProbe.GetFileType(), file);
    SetSourcePath(file);
    // The player is made anew: nothing may seek the one that goes.
    StopPositioning();
    if (!InitVideoWindow() || !m_pMpegPlayerAdv) {
        g_Logger << u"CSheartailAppView::OpenTimelineInEditingPlayer failed " << file << u"\r\n";
        return;
    }
    InitSourceLength();
    RestoreVolume(false);
    m_pMpegPlayerAdv->ClampStopPosition(m_movieLength);
    (void)m_pMpegPlayerAdv->SetPosition(position, m_movieLength > 0 ? m_movieLength : position);
    (void)m_pMpegPlayerAdv->Pause();
}

// ---- volume and mute ----

void CSheartailAppView::showMuted(bool muted)
{
    if (!m_btnMute)
        return;
    (void)m_btnMute->SetBitmap(muted ? kSoundOffBitmap : kSoundOnBitmap, true);
    m_btnMute->SetTooltipText(muted ? text("spl_unmute", "Unmute") : text("spl_mute", "Mute"));
    m_btnMute->update();
}

void CSheartailAppView::SetVolumeControls()
{
    if (m_volumeSlider)
        m_volumeSlider->SetPos(m_volume);
    m_playback.muted = m_volume == 0;
    if (m_volume > 0)
        m_playback.savedVolume = m_volume;
    showMuted(m_playback.muted);
}

void CSheartailAppView::ToggleMute()
{
    m_playback.muted = !m_playback.muted;
    m_volume = m_playback.muted ? 0 : m_playback.savedVolume;
    showMuted(m_playback.muted);
    if (m_volumeSlider)
        m_volumeSlider->SetPos(m_volume);
    if (CMpegPlayerAdv *player = activePlaybackPlayer())
        (void)player->SetVolume(m_volume);
}

void CSheartailAppView::OnVolumeSliderMoved(int position)
{
    // Silence is not remembered as the volume to give back on unmuting.
    if (position > 0)
        m_playback.savedVolume = position;
    if (m_playback.muted && position > 0) {
        m_playback.muted = false;
        showMuted(false);
    } else if (position == 0) {
        m_playback.muted = true;
        showMuted(true);
    }
    m_volume = position;
    if (CMpegPlayerAdv *player = activePlaybackPlayer())
        (void)player->SetVolume(position);
}

void CSheartailAppView::RestoreVolume(bool ramp)
{
    CMpegPlayerAdv *player = activePlaybackPlayer();
    if (!player || !player->HasAudio())
        return;
    const int target = m_playback.muted || !m_volumeSlider ? 0 : m_volumeSlider->GetPos();
    if (!ramp || m_playback.muted) {
        (void)player->SetVolume(target);
        return;
    }
    for (int volume = 0; volume <= target; ++volume) {
        (void)player->SetVolume(volume);
        (void)platform::ui::MessageLoop::WaitPumping([] { return false; }, 1);
    }
}

bool CSheartailAppView::OnViewHScroll(WPARAM, LPARAM lParam)
{
    const auto from = [lParam](QWidget *control) {
        auto *window = dynamic_cast<platform::ui::Window *>(control);
        return window && static_cast<LPARAM>(window->GetSafeHwnd().value()) == lParam;
    };
    if (from(m_volumeSlider.get())) {
        OnVolumeSliderMoved(m_volumeSlider->GetPos());
        return true;
    }
    if (from(m_scaleSlider.get())) {
        ISliderControl *control = TimelineControl();
        const int tick = m_scaleSlider->GetTickIndex();
        if (control && tick != control->GetZoomStep())
            control->SetZoomStep(tick);
        return true;
    }
    if (m_previewPlayer && from(m_mediaLibraryPlayerSlider.get())) {
        const std::int64_t position = m_mediaLibraryPlayerSlider->GetPos();
        // Moves under 10 ms only follow the thumb.
        if (std::abs(position - m_playback.lastPreviewSliderPos) > kPreviewSeekThreshold) {
            (void)m_previewPlayer->SetPosition(position, 0);
            if (m_editPosition)
                m_editPosition->SetTime(position);
            RequestGpsPanelUpdate(position);
            if (QWidget *video = GetCameraVideoWindow(0))
                video->update();
        }
        m_playback.lastPreviewSliderPos = position;
        return true;
    }
    return false;
}

// ---- video zoom, rate and repaint ----

void CSheartailAppView::ZoomVideoAt(bool in, QPoint point)
{
    if (!m_pMpegPlayerAdv)
        return;
    const double zoom = m_pMpegPlayerAdv->GetZoom();
    (void)m_pMpegPlayerAdv->SetZoom(in ? zoom * 2.0 : zoom / 2.0, point.x(), point.y());
    refreshRateAndZoomButtons();
}

void CSheartailAppView::ZoomVideoAtCentre(bool in)
{
    QWidget *window = GetCameraVideoWindow(0);
    ZoomVideoAt(in, window ? window->rect().center() : QPoint());
}

void CSheartailAppView::ResetPlaybackRate()
{
    if (m_pMpegPlayerAdv)
        (void)m_pMpegPlayerAdv->SetRate(1.0);
    refreshRateAndZoomButtons();
}

void CSheartailAppView::refreshRateAndZoomButtons()
{
    for (QWidget *button : {static_cast<QWidget *>(m_btnZoomIn.get()), static_cast<QWidget *>(m_btnZoomOut.get())})
        if (button)
            button->update();
}

void CSheartailAppView::RepaintPlayers()
{
    if (m_pMpegPlayerAdv)
        RepaintEditingPlayer();
    if (m_previewPlayer)
        m_previewPlayer->RepaintVideo();
}

CLSID CSheartailAppView::GetVideoRendererClsid()
{
    return player::VideoRendererClsidForOption(m_VideoRenderer);
}

// ---- the edited video's encoder ----

HRESULT CSheartailAppView::CheckEditingFormatEncoder(FrameAccuracyCheckResult &result)
{
    if (!m_pMpegPlayerAdv)
        return E_FAIL;
    platform::graph::MediaType type;
    QString source;
    if (m_sourceProbe.GetFileType() == 20) {
        // A project's video is that of its first media file, in the stream chosen for editing.
        if (m_mediaLibraryItems.empty())
            return E_FAIL;
        const MediaLibraryItemInfo &first = m_mediaLibraryItems.front();
        const std::vector<std::int32_t> streams = GetEditingStreams(0);
        if (FAILED(first.m_probe.GetStreamMediaType(kStreamVideo, streams.empty() ? 0 : streams.front(), &type)))
            return E_FAIL;
        source = first.m_path;
    } else {
        const std::unique_ptr<platform::graph::MediaType> video = m_pMpegPlayerAdv->GetVideoMediaType();
        if (!video)
            return E_FAIL;
        type = *video;
        source = m_pMpegPlayerAdv->GetSourceFileName();
    }
    FrameAccuracyCheckRequest request;
    request.formatSupported = true;
    request.sourcePath = source;
    request.videoType = &type;
    request.componentsKey = GetComponentsRegistryPath();
    request.componentProfile = g_ComponentProfile;
    FrameAccuracyCheckResult answer;
    const HRESULT hr = CheckFormatEncoderCapability(request, answer, GetWidget(), {});
    if (SUCCEEDED(hr))
        result = std::move(answer);
    return hr;
}
