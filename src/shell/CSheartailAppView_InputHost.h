#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/IInputPanelHost.h"
#include "shell/panels/InputPanel.h"
#include "shell/panels/KeysPanel.h"

// The input panel's road into the view.
class CSheartailAppView::InputHost final : public shell::IInputPanelHost
{
public:
    explicit InputHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *timelineWidget() const override { return m_view.m_slider.GetWidget(); }
    void showCommandStates(platform::ui::Menu &popup) override
    {
        m_view.showCommandStates(popup, [](shell::CommandContext &) {});
    }
    CMpegPlayerAdv *currentPlayer() const override
    {
        return m_view.GetPlayingPlayer() == 0 ? m_view.GetPreviewMpegPlayer() : m_view.editingPlayerOwner().get();
    }
    void leftButtonDown(QPoint point) override { m_view.OnLButtonDown(point); }
    void leftButtonUp() override { m_view.OnLButtonUp(); }
    void leftButtonDoubleClick(QPoint point) override { m_view.OnLButtonDblClk(point); }
    void mouseMove(QPoint point) override { m_view.OnMouseMove(point); }
    void mouseWheel(WPARAM wParam, QPoint screen) override { m_view.OnMouseWheel(wParam, screen); }
    void contextMenu(QPoint screen) override { m_view.OnContextMenu(screen); }
    void selectStreams() override { m_view.OnStreamSelection(); }
    void openFilesIntoMediaLibrary() override { m_view.OpenFilesIntoMediaLibrary(); }

private:
    // Declared first: the panel reads the view's options, keys panel and menus from its making on.
    CSheartailAppView &m_view;

public:
    // GUI thread; made with the host, which it talks back through.
    shell::InputPanel panel{*this, m_view.m_options, *m_view.m_keys, m_view, m_view.m_controls};
};
