/*
 * Lets the keys panel query the view and trigger its actions through the IKeysPanelHost interface,
 * with no state of its own beyond a reference to the view. Most calls are passed on inline; the
 * full-screen calls and the one for the batch list are only declared here and defined out of line.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/IKeysPanelHost.h"

// The keys panel's road into the view.
class CSheartailAppView::KeysHost final : public shell::IKeysPanelHost
{
public:
    explicit KeysHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *timelineWidget() const override { return m_view.m_slider.GetWidget(); }
    platform::ui::Menu *frameSubMenu(int position) const override { return m_view.frameSubMenu(position); }
    const shell::CommandContext &commandContext() const override { return m_view.commandContext(); }
    int translateHotKey(const platform::ui::Msg &msg) override { return m_view.TranslateHotKey(msg); }
    WPARAM heldKeyModifiers() const override { return m_view.HeldKeyModifiers(); }
    std::int32_t queryCurrentPlayerState() override { return m_view.QueryCurrentPlayerState(); }
    bool areEditingControlsShown() const override { return m_view.AreEditingControlsShown(); }
    bool isFullScreen() const override;
    void leaveFullScreen() override;
    void userGuide() override { m_view.OnUserGuide(); }
    void addTaskToBatchList() override;

private:
    // Not owned: the view has to outlive this host.
    CSheartailAppView &m_view;
};
