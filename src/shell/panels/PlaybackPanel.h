#pragma once

#include "shell/ViewPlayback.h"

#include <QPoint>

#include <atomic>
#include <cstdint>

class CMpegPlayerAdv;

namespace shell {

class IEditingPlayerPlayback;
class ILibrarySelection;
class IPlaybackPanelHost;
class IPreviewPlayback;
class SourceLoaderPanel;
class IPlaybackTimeline;
class TimeFieldsPanel;
struct ControlOptions;
struct EditingPanelControls;
struct PlaybackOptions;
struct TransportControls;
struct VideoAreaControls;

// Playback: play, pause and stop of the editing player and the Player tab's preview, the state
// timers 4 and 6 follow, volume and mute, and the video zoom. GUI thread.
class PlaybackPanel
{
public:
    // The options are the view's sections of the sound's volume and of playing the cut-out intervals;
    // the control records are the view's areas whose controls playback drives (the transport row,
    // the editing panel's fields and buttons, the video area's video window, zoom and preview
    // slider); the panels are those whose state playback reads and changes: the loaded source and
    // its editing player, the Player tab's preview, the timeline's cursor, markers and length, the
    // time fields' frame steps and the library's selection.
    PlaybackPanel(IPlaybackPanelHost &host, const ControlOptions &controls, const PlaybackOptions &playback,
                  const TransportControls &transport, const EditingPanelControls &editing,
                  const VideoAreaControls &video, const SourceLoaderPanel &source,
                  IEditingPlayerPlayback &editingPlayer, IPreviewPlayback &preview, IPlaybackTimeline &timeline,
                  const TimeFieldsPanel &timeFields, ILibrarySelection &library)
        : m_host(host), m_controls(controls), m_playback(playback), m_transport(transport), m_editing(editing),
          m_video(video), m_source(source), m_editingPlayer(editingPlayer), m_preview(preview), m_timeline(timeline),
          m_timeFields(timeFields), m_library(library)
    {}
    PlaybackPanel(const PlaybackPanel &) = delete;
    PlaybackPanel &operator=(const PlaybackPanel &) = delete;

    // Whether the editing player plays the edit (the playback the timers follow).
    bool isEditingPlayback() const { return m_editingPlayback; }
    void setEditingPlayback(bool playing) { m_editingPlayback = playing; }
    // The players' end of playback, from their threads: the preview's switches to the next library
    // item, the editing player's stops the followed playback; timers 6 and 4 take them.
    void requestAutoSwitch() { m_autoSwitchRequest = true; }
    void requestEditingStop() { m_editingStopRequest = true; }
    bool isAutoSwitchRequested() const { return m_autoSwitchRequest.load(); }
    bool isEditingStopRequested() const { return m_editingStopRequest.load(); }

    // A preview-slider move seeks only beyond this many units (10 ms).
    static constexpr std::int64_t kPreviewSeekThreshold = 99'999;

    void play();
    void pause();
    void stop();
    void setPlaybackState(bool playing);
    void showPlayPauseButton(bool playing);
    void updatePlayPauseButton();
    void stopEditingPlayback();
    void followEditingPlayback(bool stopping);
    void runPreview();
    void pausePreview();
    void reloadFullTimelineIntoPlayer();
    void onTimerEditingPlayback();
    void onTimerPreviewPlayback();
    void setVolumeControls();
    void toggleMute();
    void onVolumeSliderMoved(int position);
    void restoreVolume(bool ramp);
    // WM_HSCROLL from the volume, zoom and preview sliders (lParam the slider's handle); false for
    // any other.
    bool onHScroll(std::intptr_t slider);
    void zoomVideoAt(bool in, QPoint point);
    void zoomVideoAtCentre(bool in);
    bool isMuted() const { return m_state.muted; }
    // The preview slider was put at a position by the program.
    void rememberPreviewSliderPosition(std::int64_t position) { m_state.lastPreviewSliderPos = position; }

private:
    // The player that plays, the preview when there is one, else the editing player.
    bool activePlayerHasAudio() const;
    void setActivePlayerVolume(int volume);
    void startEditingPlayback();
    void showMuted(bool muted);
    void refreshRateAndZoomButtons();

    // Playback runs through the intervals marked as cut out too.
    bool playsCutOutIntervals() const;

    IPlaybackPanelHost &m_host;
    const ControlOptions &m_controls;
    const PlaybackOptions &m_playback;
    const TransportControls &m_transport;
    const EditingPanelControls &m_editing;
    const VideoAreaControls &m_video;
    const SourceLoaderPanel &m_source;
    IEditingPlayerPlayback &m_editingPlayer;
    IPreviewPlayback &m_preview;
    IPlaybackTimeline &m_timeline;
    const TimeFieldsPanel &m_timeFields;
    ILibrarySelection &m_library;
    // GUI thread.
    ViewPlayback m_state;
    // Written on the GUI thread; the positioning thread reads it to force its seeks while the edit plays.
    std::atomic<bool> m_editingPlayback{false};
    // Set by the players' callback on their threads, read and cleared by timers 4 and 6.
    std::atomic<bool> m_autoSwitchRequest{false};
    std::atomic<bool> m_editingStopRequest{false};
};

} // namespace shell
