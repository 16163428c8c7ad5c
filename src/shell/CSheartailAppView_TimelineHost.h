#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ITimelinePanelHost.h"
#include "shell/panels/PlaybackPanel.h"

#include "platform/ui/Menu.h"

// The timeline panel's road into the view.
class CSheartailAppView::TimelineHost final : public shell::ITimelinePanelHost
{
public:
    explicit TimelineHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *widget() const override { return m_view.GetWidget(); }
    ISliderControl *timelineControl() const override { return m_view.TimelineControl(); }
    void loadTimelineMenu(int resourceId) override
    {
        if (!m_view.m_controls.m_timelineMenu)
            m_view.m_controls.m_timelineMenu = platform::ui::MenuResources::LoadMenu(resourceId);
    }
    const shell::LoadedSource &source() const override { return m_view.source(); }
    editing::IMarkerEditorHost &markerEditorHost() override;
    CMediaLibraryCtrlThumbnails *mediaLibraryControl() const override { return m_view.GetMediaLibraryControl(); }
    void changeCommandState(const shell::CommandStateChange &change) override { m_view.changeCommandState(change); }
    void showCommandStates(platform::ui::Menu &popup, const shell::CommandStateChange &change) override
    {
        m_view.showCommandStates(popup, change);
    }
    std::int64_t movieLength() override { return m_view.GetMovieLength(); }
    bool isEditingPlayback() const override { return m_view.m_playbackPanel->isEditingPlayback(); }
    bool editingPlayerHasAudio() const override { return m_view.EditingPlayerHasAudio(); }
    void positionEditingPlayer(std::int64_t sourceTime) override { m_view.PositionEditingPlayer(sourceTime); }
    void seekEditingPlayer(std::int64_t time) override { m_view.SeekEditingPlayer(time); }
    void seekEditingPlayerNow(std::int64_t sourceTime) override { m_view.SeekEditingPlayerNow(sourceTime); }
    void stopPositioning() override { m_view.StopPositioning(); }
    void pauseEditingPlayer() override { m_view.PauseEditingPlayer(); }
    void runEditingPlayer() override { m_view.RunEditingPlayer(); }
    void repaintEditingPlayer() override { m_view.RepaintEditingPlayer(); }
    void setPositionTimeField(std::int64_t time) override { m_view.SetPositionTimeField(time, false); }
    void setPositionFieldWithFrame(std::int64_t time, int frame) override
    {
        m_view.SetPositionFieldWithFrame(time, frame);
    }
    void setBeginTimeField(std::int64_t time) override { m_view.SetBeginTimeField(time, false); }
    void setEndTimeField(std::int64_t time) override { m_view.SetEndTimeField(time, false); }
    void updateSelectionFields(bool pairChanged) override { m_view.UpdateSelectionFields(pairChanged); }
    void updateSelectionLabel() override { m_view.UpdateSelectionLabel(); }
    void updateMarkerTimeFields() override { m_view.UpdateMarkerTimeFields(); }
    void updateRemoveMarkersState() override { m_view.UpdateRemoveMarkersState(); }
    void resetMarkerSelection() override { m_view.ResetMarkerSelection(); }
    int markerBitmapId(std::int32_t marker, bool selected) const override
    {
        return m_view.GetMarkerBitmapId(marker, selected);
    }
    void pushMarkerMove(std::int64_t lookupTime, std::int64_t oldTime, std::int64_t newTime) override;
    bool isKeyFrameSnapOn(int which) const override { return m_view.IsKeyFrameSnapOn(which); }
    void setKeyFrameSnap(std::int32_t value) override { (void)m_view.SetTimelineKeyFrameSnap(value); }
    std::int64_t snapToKeyFrame(std::int64_t position) const override
    {
        return m_view.GetPrevKeyFramePosition(m_view.GetNextKeyFramePosition(position));
    }
    bool frameInSecond(std::int64_t &position, int &frame) const override
    {
        return SUCCEEDED(m_view.GetFrameInSecond(position, frame));
    }
    void sliderLayoutChanged() override { m_view.OnSliderLayoutChanged(); }
    void contextMenuCommand(std::int32_t command) override;
    void switchTimeFormat(int mode) override { m_view.SwitchTimeFormat(mode); }
    void setTimeFormatWarningOpen(bool open) override { m_view.m_timeFormatWarningOpen = open; }
    void stopTimeSwitchWarnings() override
    {
        m_view.m_options.m_ShowTimeSwitchWarnings1 = 0;
        m_view.refreshCommandStates();
    }

private:
    CSheartailAppView &m_view;
    // Made with the marker editor; the editor's calls into the view go through it.
    std::unique_ptr<editing::IMarkerEditorHost> m_markerEditorHost;
};
