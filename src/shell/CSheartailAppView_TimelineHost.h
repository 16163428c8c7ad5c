/*
 * Declares the adapter that gives the timeline panel access to the view: its widget and menu, the
 * editing player, the position field and the command states. Calls go straight through to the
 * view, apart from the menu load and the warning switch, which touch the view's members here. The
 * host itself stores no state besides the reference.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ITimelinePanelHost.h"

#include "platform/ui/Menu.h"

// The timeline panel's road into the view.
class CSheartailAppView::TimelineHost final : public shell::ITimelinePanelHost
{
public:
    explicit TimelineHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *widget() const override { return m_view.GetWidget(); }
    void loadTimelineMenu(int resourceId) override
    {
        // The menu is loaded once. Later calls keep the first one even if they pass another
        // resource id, while a load that gave null is tried again on the next call.
        if (!m_view.m_controls.m_timelineMenu)
            m_view.m_controls.m_timelineMenu = platform::ui::MenuResources::LoadMenu(resourceId);
    }
    void showCommandStates(platform::ui::Menu &popup, const shell::CommandStateChange &change) override
    {
        m_view.showCommandStates(popup, change);
    }
    bool editingPlayerHasAudio() const override { return m_view.EditingPlayerHasAudio(); }
    void positionEditingPlayer(std::int64_t sourceTime) override { m_view.PositionEditingPlayer(sourceTime); }
    void seekEditingPlayerNow(std::int64_t sourceTime) override { m_view.SeekEditingPlayerNow(sourceTime); }
    void stopPositioning() override { m_view.StopPositioning(); }
    void repaintEditingPlayer() override { m_view.RepaintEditingPlayer(); }
    void setPositionTimeField(std::int64_t time) override { m_view.SetPositionTimeField(time, false); }
    // Unlike the setter above, this one takes the frame number from the caller along with the
    // time.
    void setPositionFieldWithFrame(std::int64_t time, int frame) override
    {
        m_view.SetPositionFieldWithFrame(time, frame);
    }
    // The view's result is dropped, as the interface returns nothing.
    void setKeyFrameSnap(std::int32_t value) override { (void)m_view.SetTimelineKeyFrameSnap(value); }
    bool isSourceLoaded() const override { return m_view.IsSourceLoaded(); }
    bool canPreviewFromTimeline() const override;
    void previewSelectedLibraryItem() override { m_view.PreviewSelectedMediaLibraryItem(); }
    void sliderLayoutChanged() override { m_view.OnSliderLayoutChanged(); }
    void contextMenuCommand(std::int32_t command) override;
    void switchTimeFormat(int mode) override { m_view.SwitchTimeFormat(mode); }
    void stopTimeSwitchWarnings() override
    {
        // The option is cleared before the refresh, so a command state that depends on it is shown
        // with the new value.
        m_view.m_options.m_ShowTimeSwitchWarnings1 = 0;
        m_view.refreshCommandStates();
    }

private:
    // The view owns what this class hands out and must outlive it.
    CSheartailAppView &m_view;
};
