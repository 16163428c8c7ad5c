/*
 * Declares the adapter through which the tool windows panel reaches the view's window, command
 * states and its batch and join managers. Each method passes directly to the view.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/IToolWindowsPanelHost.h"

// The tool windows panel's road into the view.
class CSheartailAppView::ToolWindowsHost final : public shell::IToolWindowsPanelHost
{
public:
    explicit ToolWindowsHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *widget() const override { return m_view.GetWidget(); }
    platform::ui::WindowHandle windowHandle() const override { return m_view.GetSafeHwnd(); }
    const shell::CommandContext &commandContext() const override { return m_view.commandContext(); }
    void changeCommandState(const shell::CommandStateChange &change) override { m_view.changeCommandState(change); }
    // A raw pointer from the view, null while no batch manager is set, so callers must test it.
    editing::IBatchManager *batchManager() const override { return m_view.m_batchManager; }
    void setBatchManager(editing::IBatchManager *batch) override { m_view.SetBatchManager(batch); }
    void setJoinManager(editing::IJoinManager *join) override { m_view.SetJoinManager(join); }

private:
    // Borrowed, so the host must not be used after the view is destroyed.
    CSheartailAppView &m_view;
};
