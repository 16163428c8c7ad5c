/*
 * Lets the source loader drive the view through two interfaces, without depending on the view's
 * own type. Most calls go straight to a view member, and being nested in the view gives the class
 * access to its private ones; the few that put an answer together from several parts of the view
 * are defined out of line.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ISourceLoaderPanelHost.h"
#include "shell/panels/ISourceLoaderSteps.h"

// The source loader's road into the view: the load's steps in CSheartailAppView_Open.cpp, the
// reload's and the stream change's in CSheartailAppView_SourceSwitch.cpp.
class CSheartailAppView::SourceLoaderPanelHost final : public shell::ISourceLoaderPanelHost,
                                                       public shell::ISourceLoaderSteps
{
public:
    explicit SourceLoaderPanelHost(CSheartailAppView &view) : m_view(view) {}
    bool IsEditingPlayerStopped(CMpegPlayerAdv &player) override { return m_view.IsEditingPlayerStopped(player); }
    QString ComponentsKey() override { return m_view.GetComponentsRegistryPath(); }

    void ResetOutputStreamMode() override;
    // The path is a non-const reference, so the view can change the path that the caller goes on
    // with.
    bool PrepareAsfSource(QString &path) override { return m_view.prepareAsfSource(path); }
    bool InitClipwright(const QString &path) override { return m_view.InitClipwright(path); }
    void ShowSourceInWindows(const QString &path) override { m_view.showSourceInWindows(path); }
    void InitFACapability() override { m_view.InitFACapability(); }
    void ShowLoadedSource(bool warnSingleFrame) override { m_view.showLoadedSource(warnSingleFrame); }

    void FollowReloadedSource(const QString &path, std::int64_t offset, bool reloadExtras) override
    {
        m_view.followReloadedSource(path, offset, reloadExtras);
    }
    void RestoreVolume(bool wasPlaying) override { m_view.RestoreVolume(wasPlaying); }
    QString EditedProjectPath() override;
    editing::EditedStreamChange DescribeStreamChange(int kind, int newIndex) override;
    // The loader's own reload comes in as a callback because it has to run in the middle of the
    // view's steps, between the timeline's stream change and the refresh of the windows.
    void ChangeTimelineVideoStream(int newIndex, bool twoCameraEdit, const std::function<void()> &reload) override
    {
        m_view.changeTimelineVideoStream(newIndex, twoCameraEdit, reload);
    }
    void ShowChangedStream(int kind, int newIndex) override { m_view.showChangedStream(kind, newIndex); }

    // ---- ISourceLoaderSteps ----
    void CloseCurrentSource() override { m_view.CloseCurrentSource(); }
    bool RebuildEditingPlayer() override;
    void InitSourceLength() override { m_view.InitSourceLength(); }

private:
    // Only a reference is held, so the view must outlive this host.
    CSheartailAppView &m_view;
};
