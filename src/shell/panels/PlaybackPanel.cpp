/*
 * Drives play, pause, stop, volume and video zoom for the active player: the library preview when
 * the host has a preview player, otherwise the editing player. Commands switch the controls
 * through setPlaybackState, which also starts or kills a timer; its handler then carries the
 * player's position to the sliders, the position field and the GPS panel. The end of playback
 * arrives as a request flag that the timer handlers consume. To play an edited movie, the editing
 * player may be given a separate playback timeline, and pausing, stopping or reaching the end puts
 * the full one back. Pause and stop halt the editing player before changing the state, because
 * that change reads the position it stopped at.
 */
#include "shell/panels/PlaybackPanel.h"

#include "shell/panels/IPlaybackPanelHost.h"
#include "shell/panels/IPlaybackTimeline.h"
#include "shell/panels/IEditingPlayerPlayback.h"
#include "shell/panels/ILibrarySelection.h"
#include "shell/panels/IPreviewPlayback.h"
#include "shell/panels/SourceLoaderPanel.h"
#include "shell/panels/TimeFieldsPanel.h"
#include "shell/CommandIds.h"
#include "shell/ViewControls.h"
#include "shell/ViewOptions.h"

#include "components/slider/SliderApi.h"
#include "controls/CSimpleSlider.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinEditFramesEx.h"
#include "core/InterfaceLanguage.h"
#include "medialib/MediaLibSupport.h"
#include "player/CMpegPlayerAdv.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace shell {

using medialib::ProfiledStep;

namespace {

// Mute button art: sound on, sound off.
constexpr int kSoundOnBitmap = 360;
constexpr int kSoundOffBitmap = 359;

} // namespace

// When true, cut-outs alone do not make play() open the playback timeline, the timer takes the
// player's time as the slider's without converting it, and the full timeline is not reloaded when
// playback ends.
bool PlaybackPanel::playsCutOutIntervals() const
{
    return m_playback.m_PlayIntervalsMarkedAsCutOut != 0;
}

bool PlaybackPanel::activePlayerHasAudio() const
{
    if (const CMpegPlayerAdv *preview = m_host.previewPlayer())
        return preview->HasAudio() != 0;
    return m_editingPlayer.EditingPlayerHasAudio();
}

// Uses the same choice of player as activePlayerHasAudio, so the audio check and the volume change
// address the same one.
void PlaybackPanel::setActivePlayerVolume(int volume)
{
    if (CMpegPlayerAdv *preview = m_host.previewPlayer())
        (void)preview->SetVolume(volume);
    else
        m_editingPlayer.SetEditingPlayerVolume(volume);
}

// ---- the playback state ----

void PlaybackPanel::setPlaybackState(bool playing)
{
    // A preview player takes precedence even when a source file is loaded for editing; the editing
    // timer and m_editingPlayback are then left as they were.
    if (m_host.previewPlayer()) {
        if (playing)
            m_host.setTimer(kTimerPreviewPlayback, 200);
        else
            m_host.killTimer(kTimerPreviewPlayback);
        m_preview.SetPlaying(playing);
    } else if (m_source.IsFileLoaded()) {
        // Dropped before the stopping branch, where followEditingPlayback asks for the movie
        // length to limit the cursor.
        m_timeline.forgetMovieLength();
        if (playing) {
            m_host.setTimer(kTimerEditingPlayback, 200);
        } else {
            m_host.killTimer(kTimerEditingPlayback);
            // The timer is already dead here, so this last call is what brings the cursor and the
            // field to the place where the player stopped.
            followEditingPlayback(true);
        }
        m_editingPlayback = playing;
    } else {
        // Nothing plays: the buttons keep showing Play.
        return;
    }
    if (ISliderControl *control = m_host.timelineControl())
        control->SetPlaying(playing);
    // The time fields cannot be typed into while playback keeps writing positions to them; each
    // may be null.
    for (controls::CSkinEditFramesEx *field :
         {m_transport.m_editPosition.get(), m_editing.m_editBegin.get(), m_editing.m_editEnd.get()})
        if (field)
            field->SetReadOnly(playing);
    m_host.timeFieldsEditableChanged();
    if (QWidget *silence = m_editing.m_btnAudioSilence.get())
        silence->setEnabled(!playing && m_host.editingPlayerHasAudio());
    if (QWidget *kind = m_editing.m_btnMarkerKind.get())
        kind->setEnabled(!playing);
    showPlayPauseButton(playing);
}

void PlaybackPanel::showPlayPauseButton(bool playing)
{
    if (QWidget *pauseButton = m_transport.m_btnPause.get())
        pauseButton->setVisible(playing);
    if (QWidget *playButton = m_transport.m_btnPlay.get())
        playButton->setVisible(!playing);
}

// Each player has its own playing flag, so the buttons must be refreshed from the right one when
// the active player changes.
void PlaybackPanel::updatePlayPauseButton()
{
    showPlayPauseButton(m_host.previewPlayer() ? m_preview.IsPlaying() : m_editingPlayback.load());
}

// ---- the commands ----

void PlaybackPanel::play()
{
    setPlaybackState(true);
    if (m_host.previewPlayer()) {
        // The selection goes back to the item being previewed, which may differ from the one
        // selected since.
        m_library.SelectItem(m_preview.ItemId());
        runPreview();
        return;
    }
    ISliderControl *control = m_host.timelineControl();
    if (!m_source.IsFileLoaded() || !m_editingPlayer.HasEditingPlayer() || !control)
        return;
    // One silenced interval is enough to need the playback timeline, so the scan ends at the
    // first; an interval that cannot be read counts as not silenced.
    bool silence = false;
    for (std::int32_t i = 0; i < control->GetIntervalCount() && !silence; ++i) {
        SliderIntervalInfo interval;
        silence = SUCCEEDED(control->GetInterval(i, interval)) && (interval.flags & slider::IntervalBit::Silence);
    }
    // The player can run on what it already holds only if nothing is silenced and cut-outs are
    // either absent or meant to be heard and seen. A single silenced interval leads to the
    // playback timeline even when cut-outs are played.
    if ((playsCutOutIntervals() || !m_host.isTimelineRemapped()) && !silence) {
        startEditingPlayback();
        return;
    }
    // Cut-out fragments and silenced sound play through the control's playback timeline.
    KVN_TimeLine playback;
    if (control->GetPlaybackTimeline(playback) != S_OK ||
        !m_host.openTimeline(playback, control->ToSourceTime(control->GetPosition()))) {
        // The state was set to playing at the top, so a timeline that cannot be fetched or opened
        // has to undo it, along with its timer and read-only fields.
        setPlaybackState(false);
        return;
    }
    startEditingPlayback();
}

void PlaybackPanel::startEditingPlayback()
{
    // Both ways through play() for the editing player end here, after the right timeline is in the
    // player.
    m_timeline.forgetMovedMarker();
    ISliderControl *control = m_host.timelineControl();
    // From the very end playback starts again at the beginning.
    if (control &&
        (control->GetPosition() >= m_source.Source().length || control->GetPosition() >= m_timeline.movieLength())) {
        m_host.seekEditingPlayer(0);
        control->SetPosition(0);
    }
    m_host.resetMarkerSelection();
    m_host.runEditingPlayer();
}

// With a preview, or with nothing to edit, only the state and the preview itself are paused; the
// steps after that are for the editing player.
void PlaybackPanel::pause()
{
    if (m_host.previewPlayer() || !m_source.IsFileLoaded() || !m_editingPlayer.HasEditingPlayer()) {
        setPlaybackState(false);
        if (m_host.previewPlayer())
            pausePreview();
        return;
    }
    // The player stops first, so that the cursor and the position field take the frame it stopped
    // in; then it is put on that very frame. A running clock read before the pause, or the still the
    // renderer happened to hold, would leave the picture a frame away from the field.
    m_host.pauseEditingPlayer();
    setPlaybackState(false);
    if (!playsCutOutIntervals())
        reloadFullTimelineIntoPlayer();
    if (const ISliderControl *control = m_host.timelineControl())
        m_host.seekEditingPlayerNow(control->ToSourceTime(control->GetPosition()));
}

// Unlike pause(), this rewinds to 0. onTimerPreviewPlayback also calls it between two library
// items.
void PlaybackPanel::stop()
{
    CMpegPlayerAdv *preview = m_host.previewPlayer();
    if (!preview) {
        stopEditingPlayback();
        return;
    }
    m_host.killTimer(kTimerPreviewPlayback);
    (void)preview->Pause();
    (void)preview->SetPosition(0, 0);
    if (controls::CSimpleSliderMediaLibraryPlayer *slider = m_video.m_mediaLibraryPlayerSlider.get())
        slider->SetPos(0);
    // Matches the slider just set to 0, so that onHScroll measures the next drag from there.
    m_state.lastPreviewSliderPos = 0;
    if (controls::CSkinEditFramesEx *position = m_transport.m_editPosition.get())
        position->SetTime(0, true);
    m_host.requestGpsPanelUpdate(0);
    showPlayPauseButton(false);
    m_preview.SetPlaying(false);
}

void PlaybackPanel::stopEditingPlayback()
{
    if (!m_source.IsFileLoaded() || !m_editingPlayer.HasEditingPlayer())
        return;
    m_timeline.forgetMovedMarker();
    // Read before setPlaybackState(false) clears the flag; it decides below whether the full
    // timeline has to be reloaded.
    const bool wasPlaying = m_editingPlayback;
    m_host.pauseEditingPlayer();
    m_host.seekEditingPlayer(0);
    setPlaybackState(false);
    // Must follow setPlaybackState(false), whose followEditingPlayback(true) writes the player's
    // position to the slider and could otherwise overwrite this 0.
    if (ISliderControl *control = m_host.timelineControl())
        control->SetPosition(0);
    if (controls::CSkinEditFramesEx *position = m_transport.m_editPosition.get())
        position->SetTime(0, true);
    if (wasPlaying && !playsCutOutIntervals())
        reloadFullTimelineIntoPlayer();
    m_timeline.followCursor();
}

void PlaybackPanel::runPreview()
{
    CMpegPlayerAdv *preview = m_host.previewPlayer();
    if (!preview)
        return;
    (void)preview->Run();
    showPlayPauseButton(true);
    m_preview.SetPlaying(true);
    m_host.setTimer(kTimerPreviewPlayback, 200);
}

void PlaybackPanel::pausePreview()
{
    m_host.killTimer(kTimerPreviewPlayback);
    if (CMpegPlayerAdv *preview = m_host.previewPlayer())
        (void)preview->Pause();
    m_preview.SetPlaying(false);
    showPlayPauseButton(false);
}

// ---- following the players ----

void PlaybackPanel::followEditingPlayback(bool stopping)
{
    ISliderControl *control = m_host.timelineControl();
    // While the user holds the cursor, playback must not pull it away.
    if (m_timeline.isCursorPressed() || !control || !m_editingPlayer.HasEditingPlayer())
        return;
    m_host.resetMarkerSelection();
    std::int64_t time = m_editingPlayer.EditingPlayerPosition();
    (void)m_timeFields.CorrectTime(time, false);
    // The inner max keeps the upper bound from falling below 0, as std::clamp requires. With a
    // length of 5000, a player time of 5030 becomes 5000.
    time = std::clamp<std::int64_t>(time, 0, std::max<std::int64_t>(m_source.Source().length, 0));
    if (stopping) {
        const std::int64_t movie = m_timeline.movieLength();
        // Converted here whatever the cut-out setting, then capped: with a movie of 8000, a
        // converted time of 8040 gives 8000.
        time = std::min(control->ToTimelineTime(time), movie);
        // The clock stops between two frames: the cursor and the field go back to the start of the
        // frame it stopped in, the one the player is put on, so that the field names that frame.
        if (m_state.endOfPlayback) {
            // Set only by onTimerEditingPlayback: the cursor lands exactly on the end, even if the
            // player's last reported time was a little short of it.
            time = movie;
        } else if (time < movie) {
            int frame = 0;
            (void)m_timeFields.FrameInSecond(time, frame);
        }
    } else if (!playsCutOutIntervals()) {
        time = control->ToTimelineTime(time);
    }
    control->SetPosition(time);
    if (controls::CSkinEditFramesEx *position = m_transport.m_editPosition.get())
        position->SetTime(time);
    m_host.requestGpsPanelUpdate(time);
    if (stopping) {
        // The selection fields are refreshed only if the new position changed the current pair.
        if (m_timeline.updateCurrentPairFromPosition()) {
            m_host.updateSelectionFields();
            for (controls::CSkinEditFramesEx *field : {m_editing.m_editBegin.get(), m_editing.m_editEnd.get()})
                if (field)
                    field->update();
        }
    }
}

void PlaybackPanel::onTimerEditingPlayback()
{
    followEditingPlayback(false);
    // exchange reads and clears the request in one step, so one request ends playback once.
    if (!m_editingStopRequest.exchange(false))
        return;
    // The player reached the end: the cursor goes to the end of the movie.
    m_state.endOfPlayback = true;
    // endOfPlayback has to be set around this call, since it runs followEditingPlayback(true),
    // which then picks the movie's end.
    setPlaybackState(false);
    if (m_host.isEditingPlayerPlaying())
        m_host.pauseEditingPlayer();
    if (!playsCutOutIntervals())
        reloadFullTimelineIntoPlayer();
    m_state.endOfPlayback = false;
}

void PlaybackPanel::onTimerPreviewPlayback()
{
    CMpegPlayerAdv *preview = m_host.previewPlayer();
    // The preview is gone: a leftover switch request is dropped so that it cannot act on the next
    // preview, and the timer ends itself.
    if (!preview) {
        (void)m_autoSwitchRequest.exchange(false);
        m_host.killTimer(kTimerPreviewPlayback);
        return;
    }
    const std::int64_t position = preview->GetCurrentPosition();
    if (controls::CSimpleSliderMediaLibraryPlayer *slider = m_video.m_mediaLibraryPlayerSlider.get())
        slider->SetPos(position);
    m_host.requestGpsPanelUpdate(position);
    if (controls::CSkinEditFramesEx *field = m_transport.m_editPosition.get())
        field->SetTime(position);
    if (!m_autoSwitchRequest.exchange(false))
        return;
    // The preview reached its end: it plays on with the next library item, or ends at the last.
    ProfiledStep switching("Switching");
    // Killed before the switch so that no tick works on a half-changed preview; play() starts it
    // again.
    m_host.killTimer(kTimerPreviewPlayback);
    if (!m_library.SelectNextItem()) {
        stop();
        return;
    }
    {
        ProfiledStep step("Switching_Stop");
        // The finished item is paused and rewound before the selection change and the new file are
        // handled, and play() comes last, once the new file is set.
        stop();
    }
    {
        ProfiledStep step("Switching_OnMediaLibrarySelChanged");
        m_library.OnSelChanged();
    }
    {
        ProfiledStep step("Switching_SetNewFile");
        m_library.PreviewSelected();
    }
    ProfiledStep step("Switching_PlayMediaLibraryPreview");
    play();
}

// Undoes the playback timeline opened by play(). Without a remapped timeline there is nothing to
// undo, and if the full one cannot be read the player keeps what it has.
void PlaybackPanel::reloadFullTimelineIntoPlayer()
{
    ISliderControl *control = m_host.timelineControl();
    if (!control || !m_host.isTimelineRemapped())
        return;
    KVN_TimeLine full;
    if (FAILED(control->GetTimeline(full)))
        return;
    (void)m_host.openTimeline(full, control->GetPosition());
}

// ---- volume and mute ----

void PlaybackPanel::showMuted(bool muted)
{
    controls::CSkinButton *mute = m_transport.m_btnMute.get();
    if (!mute)
        return;
    (void)mute->SetBitmap(muted ? kSoundOffBitmap : kSoundOnBitmap, true);
    mute->SetTooltipText(muted ? GetLocalizedString("spl_unmute", "Unmute") : GetLocalizedString("spl_mute", "Mute"));
    mute->update();
}

// Volume 0 is shown as muted and leaves savedVolume alone: 70 gives unmuted with 70 saved, and a
// later 0 gives muted with 70 still saved.
void PlaybackPanel::setVolumeControls()
{
    const int volume = m_controls.m_volume;
    if (controls::CSimpleSlider *slider = m_transport.m_volumeSlider.get())
        slider->SetPos(volume);
    m_state.muted = volume == 0;
    if (volume > 0)
        m_state.savedVolume = volume;
    showMuted(m_state.muted);
}

void PlaybackPanel::toggleMute()
{
    m_state.muted = !m_state.muted;
    m_host.setVolume(m_state.muted ? 0 : m_state.savedVolume);
    showMuted(m_state.muted);
    // The slider and the player both take m_controls.m_volume, read after the host was given the
    // new value, so they agree with each other.
    if (controls::CSimpleSlider *slider = m_transport.m_volumeSlider.get())
        slider->SetPos(m_controls.m_volume);
    setActivePlayerVolume(m_controls.m_volume);
}

// Dragging through 60, 20 and 0 mutes and leaves 20 saved, which toggleMute then gives back. Any
// position above 0 unmutes.
void PlaybackPanel::onVolumeSliderMoved(int position)
{
    // Silence is not remembered as the volume to give back on unmuting.
    if (position > 0)
        m_state.savedVolume = position;
    if (m_state.muted && position > 0) {
        m_state.muted = false;
        showMuted(false);
    } else if (position == 0) {
        m_state.muted = true;
        showMuted(true);
    }
    m_host.setVolume(position);
    setActivePlayerVolume(position);
}

void PlaybackPanel::restoreVolume(bool ramp)
{
    if (!activePlayerHasAudio())
        return;
    controls::CSimpleSlider *slider = m_transport.m_volumeSlider.get();
    // Muted, or without a slider, the target is 0.
    const int target = m_state.muted || !slider ? 0 : slider->GetPos();
    if (!ramp || m_state.muted) {
        setActivePlayerVolume(target);
        return;
    }
    // The ramp includes both ends, so a target of 50 makes 51 volume changes, from 0 to 50, with a
    // short pumping wait after each. The condition never holds, so each wait runs to its limit.
    for (int volume = 0; volume <= target; ++volume) {
        setActivePlayerVolume(volume);
        (void)platform::ui::MessageLoop::WaitPumping([] { return false; }, 1);
    }
}

// Returns true when the handle belongs to one of the three sliders handled here, false to leave
// the message to the caller.
bool PlaybackPanel::onHScroll(std::intptr_t slider)
{
    // A null control, or one that is no platform window, gives false, so the branches below use
    // only a slider that exists.
    const auto from = [slider](QWidget *control) {
        auto *window = dynamic_cast<platform::ui::Window *>(control);
        return window && static_cast<std::intptr_t>(window->GetSafeHwnd().value()) == slider;
    };
    if (controls::CSimpleSlider *volume = m_transport.m_volumeSlider.get(); from(volume)) {
        onVolumeSliderMoved(volume->GetPos());
        return true;
    }
    if (controls::CFixedTicksSlider *scale = m_editing.m_scaleSlider.get(); from(scale)) {
        ISliderControl *control = m_host.timelineControl();
        const int tick = scale->GetTickIndex();
        // Setting the zoom step only on a real change avoids redoing it for repeated messages at
        // one tick.
        if (control && tick != control->GetZoomStep())
            control->SetZoomStep(tick);
        return true;
    }
    CMpegPlayerAdv *preview = m_host.previewPlayer();
    if (controls::CSimpleSliderMediaLibraryPlayer *thumb = m_video.m_mediaLibraryPlayerSlider.get();
        preview && from(thumb)) {
        const std::int64_t position = thumb->GetPos();
        // Moves under 10 ms only follow the thumb.
        if (std::abs(position - m_state.lastPreviewSliderPos) > kPreviewSeekThreshold) {
            (void)preview->SetPosition(position, 0);
            if (controls::CSkinEditFramesEx *field = m_transport.m_editPosition.get())
                field->SetTime(position);
            m_host.requestGpsPanelUpdate(position);
            if (QWidget *video = m_video.m_videoWindow.get())
                video->update();
        }
        // Stored on every move, so the threshold compares with the previous slider position, not
        // with the last seek.
        m_state.lastPreviewSliderPos = position;
        return true;
    }
    return false;
}

// ---- video zoom, rate and repaint ----

void PlaybackPanel::zoomVideoAt(bool in, QPoint point)
{
    if (!m_editingPlayer.HasEditingPlayer())
        return;
    m_editingPlayer.ZoomEditingPlayer(in, point);
    refreshRateAndZoomButtons();
}

// Without a video window the point falls back to (0, 0).
void PlaybackPanel::zoomVideoAtCentre(bool in)
{
    const QWidget *window = m_video.m_videoWindow.get();
    zoomVideoAt(in, window ? window->rect().center() : QPoint());
}

void PlaybackPanel::refreshRateAndZoomButtons()
{
    for (QWidget *button : {m_video.m_btnZoomIn.get(), m_video.m_btnZoomOut.get()})
        if (button)
            button->update();
}

} // namespace shell
