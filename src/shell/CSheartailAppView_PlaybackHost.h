/*
 * Gives the playback panel access to the view through an interface, so that the panel does not
 * depend on the view's class. Most calls go straight to the view method that does the work, and
 * openTimeline is the one with steps of its own. The host keeps no state except a reference to the
 * view, so the view has to outlive it.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/IPlaybackPanelHost.h"

// The playback panel's road into the view.
class CSheartailAppView::PlaybackHost final : public shell::IPlaybackPanelHost
{
public:
    explicit PlaybackHost(CSheartailAppView &view) : m_view(view) {}
    CMpegPlayerAdv *previewPlayer() const override { return m_view.GetPreviewMpegPlayer(); }
    void setTimer(unsigned id, unsigned milliseconds) override { m_view.SetTimer(id, milliseconds); }
    void killTimer(unsigned id) override { m_view.KillTimer(id); }
    // This only records the volume in the options; the call does not touch a player.
    void setVolume(int volume) override { m_view.m_options.m_volume = volume; }
    ISliderControl *timelineControl() const override { return m_view.TimelineControl(); }
    bool editingPlayerHasAudio() const override { return m_view.EditingPlayerHasAudio(); }
    bool isTimelineRemapped() const override { return m_view.IsTimelineRemapped(); }
    bool openTimeline(const KVN_TimeLine &timeline, std::int64_t position) override;
    void seekEditingPlayer(std::int64_t time) override { m_view.SeekEditingPlayer(time); }
    void seekEditingPlayerNow(std::int64_t time) override { m_view.SeekEditingPlayerNow(time); }
    void resetMarkerSelection() override { m_view.ResetMarkerSelection(); }
    void runEditingPlayer() override { m_view.RunEditingPlayer(); }
    void pauseEditingPlayer() override { m_view.PauseEditingPlayer(); }
    bool isEditingPlayerPlaying() const override { return m_view.IsEditingPlayerPlaying(); }
    void requestGpsPanelUpdate(std::int64_t position) override { m_view.RequestGpsPanelUpdate(position); }
    void updateSelectionFields() override { m_view.UpdateSelectionFields(true); }
    // Whether the selected fragment can be saved depends on the time fields, so a change in their
    // editable state is passed on as an update of that save state.
    void timeFieldsEditableChanged() override { m_view.UpdateSelectedFragmentSaveState(); }

private:
    CSheartailAppView &m_view;
};
