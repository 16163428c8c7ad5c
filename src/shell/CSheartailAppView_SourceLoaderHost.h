#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ISourceLoaderPanelHost.h"

// The source loader's road into the view.
class CSheartailAppView::SourceLoaderPanelHost final : public shell::ISourceLoaderPanelHost
{
public:
    explicit SourceLoaderPanelHost(CSheartailAppView &view) : m_view(view) {}
    bool AnyMediaFileHasPartner() const override;
    bool IsEditingPlayerStopped(CMpegPlayerAdv &player) override { return m_view.IsEditingPlayerStopped(player); }

private:
    CSheartailAppView &m_view;
};
