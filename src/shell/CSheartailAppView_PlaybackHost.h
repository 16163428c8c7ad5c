#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/TimelinePanel.h"
#include "shell/panels/IPlaybackPanelHost.h"
#include "shell/panels/PreviewPanel.h"

// The playback panel's road into the view.
class CSheartailAppView::PlaybackHost final : public shell::IPlaybackPanelHost
{
public:
    explicit PlaybackHost(CSheartailAppView &view) : m_view(view) {}
    CMpegPlayerAdv *previewPlayer() const override { return m_view.m_previewPlayer.get(); }
    CMpegPlayerAdv *editingPlayer() const override { return m_view.editingPlayerOwner().get(); }
    bool isFileLoaded() const override { return m_view.isFileLoaded(); }
    void setTimer(unsigned id, unsigned milliseconds) override { m_view.SetTimer(id, milliseconds); }
    void killTimer(unsigned id) override { m_view.KillTimer(id); }
    bool previewPlaying() const override { return m_view.m_preview->IsPlaying(); }
    void setPreviewPlaying(bool playing) override { m_view.m_preview->SetPlaying(playing); }
    void setVolume(int volume) override { m_view.m_options.m_volume = volume; }
    std::int64_t sourceLength() const override { return m_view.source().length; }
    std::int64_t movieLength() override { return m_view.GetMovieLength(); }
    bool sliderPressed() const override { return m_view.m_timeline->isCursorPressed(); }
    bool takeEditingStopRequest() override { return m_view.m_editingStopRequest.exchange(false); }
    bool takeAutoSwitchRequest() override { return m_view.m_autoSwitchRequest.exchange(false); }
    controls::CSkinEditFramesEx *positionField() const override { return m_view.m_controls.m_editPosition.get(); }
    controls::CSkinEditFramesEx *beginField() const override { return m_view.m_controls.m_editBegin.get(); }
    controls::CSkinEditFramesEx *endField() const override { return m_view.m_controls.m_editEnd.get(); }
    QWidget *audioSilenceButton() const override { return m_view.m_controls.m_btnAudioSilence.get(); }
    QWidget *markerKindButton() const override { return m_view.m_controls.m_btnMarkerKind.get(); }
    QWidget *playButton() const override { return m_view.m_controls.m_btnPlay.get(); }
    QWidget *pauseButton() const override { return m_view.m_controls.m_btnPause.get(); }
    controls::CSkinButton *muteButton() const override { return m_view.m_controls.m_btnMute.get(); }
    controls::CSimpleSlider *volumeSlider() const override { return m_view.m_controls.m_volumeSlider.get(); }
    controls::CFixedTicksSlider *scaleSlider() const override { return m_view.m_controls.m_scaleSlider.get(); }
    controls::CSimpleSliderMediaLibraryPlayer *previewSlider() const override
    {
        return m_view.m_controls.m_mediaLibraryPlayerSlider.get();
    }
    QWidget *zoomInButton() const override { return m_view.m_controls.m_btnZoomIn.get(); }
    QWidget *zoomOutButton() const override { return m_view.m_controls.m_btnZoomOut.get(); }
    QWidget *cameraVideoWindow(int camera) const override { return m_view.GetCameraVideoWindow(camera); }
    void selectPreviewedItem() override;
    bool selectNextLibraryItem() override;
    void librarySelectionChanged() override { m_view.OnMediaLibrarySelChanged(); }
    void previewSelectedLibraryItem() override { m_view.PreviewSelectedMediaLibraryItem(); }
    ISliderControl *timelineControl() const override { return m_view.TimelineControl(); }
    bool editingPlayerHasAudio() const override { return m_view.EditingPlayerHasAudio(); }
    bool isTimelineRemapped() const override { return m_view.IsTimelineRemapped(); }
    bool openTimeline(const KVN_TimeLine &timeline, std::int64_t position) override;
    void forgetMovedMarker() override { m_view.m_timeline->markerEditor().m_movedMarker = -1; }
    std::pair<std::int32_t, std::int32_t> markerPair() override;
    void seekEditingPlayer(std::int64_t time) override { m_view.SeekEditingPlayer(time); }
    void seekEditingPlayerNow(std::int64_t time) override { m_view.SeekEditingPlayerNow(time); }
    void resetMarkerSelection() override { m_view.ResetMarkerSelection(); }
    void runEditingPlayer() override { m_view.RunEditingPlayer(); }
    void pauseEditingPlayer() override { m_view.PauseEditingPlayer(); }
    bool isEditingPlayerPlaying() const override { return m_view.IsEditingPlayerPlaying(); }
    void repaintEditingPlayer() override { m_view.RepaintEditingPlayer(); }
    void requestGpsPanelUpdate(std::int64_t position) override { m_view.RequestGpsPanelUpdate(position); }
    void correctTime(std::int64_t &time) override { (void)m_view.CorrectTime(time, false); }
    void snapToHeldFrame(std::int64_t &time) override
    {
        int frame = 0;
        (void)m_view.GetFrameInSecond(time, frame);
    }
    void updateCurrentPairFromPosition() override { m_view.UpdateCurrentPairFromPosition(); }
    void updateSelectionFields() override { m_view.UpdateSelectionFields(true); }

private:
    CSheartailAppView &m_view;
};
