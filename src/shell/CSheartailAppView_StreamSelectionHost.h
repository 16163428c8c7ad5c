/*
 * Routes the stream selection panel's requests to the view: the widget to sit on, the command's
 * enabled state and paired camera items. It does not own the view, which must outlive it.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/IStreamSelectionPanelHost.h"

// The stream selection panel's road into the view.
class CSheartailAppView::StreamSelectionPanelHost final : public shell::IStreamSelectionPanelHost
{
public:
    explicit StreamSelectionPanelHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *GetViewWidget() const override { return m_view.GetWidget(); }
    void EnableStreamSelectionCommand(bool enabled) override;
    const MediaLibraryItemInfo *FindCameraPairItem(const MediaLibraryItemInfo &item, int which) const override;

private:
    CSheartailAppView &m_view;
};
