/*
 * Implements the interface through which the preview panel asks things of the view, so the panel
 * depends on IPreviewPanelHost and not on the view's class. Being nested, the host may use members
 * of the view that are not public. Apart from the reference it keeps no state: answers are read
 * from the view at the time of the call, and the view has to outlive the host.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/IPreviewPanelHost.h"

// The preview panel's road into the view.
class CSheartailAppView::PreviewHost final : public shell::IPreviewPanelHost
{
public:
    explicit PreviewHost(CSheartailAppView &view) : m_view(view) {}
    void buildStreamSelection(const MediaLibraryItemInfo &item) override;
    void updatePlayPauseButton() override { m_view.UpdatePlayPauseButton(); }
    void temporaryDestroyGraphs() override { m_view.TemporaryDestroyGraphs(); }
    void recalcLayout() override { m_view.RecalcLayout(); }
    void restoreVolume() override { m_view.RestoreVolume(false); }
    void updateDurationInfo() override { m_view.UpdateDurationInfo(); }
    ISliderControl *timelineControl() const override { return m_view.TimelineControl(); }
    void rememberPreviewSliderPosition(std::int64_t position) override;
    QWidget *cameraVideoWindow(int camera) const override;
    // The player goes to the window of the camera tab selected at this moment. The result is
    // dropped, so the panel does not learn of a failed attach.
    void attachVideoWindow(CPlayerAdvBase &player) override
    {
        (void)m_view.AttachVideoWindow(&player, m_view.GetCameraTabIndex());
    }
    int cameraTabIndex() const override { return m_view.GetCameraTabIndex(); }
    bool isFirstCameraSelected() const override { return m_view.IsFirstCameraSelected(); }
    void createCameraExtraView(CPlayerAdvBase &player) override { m_view.CreateCameraExtraView(&player); }
    // The view keeps ownership. The pointer is null when there is no extra view and must not be
    // used after closeCameraExtraView().
    CDialogCameraExtraView *cameraExtraView() const override { return m_view.m_cameraExtraView.get(); }
    void closeCameraExtraView() override { m_view.m_cameraExtraView.reset(); }
    void setCameraAddTabs(const QString &path) override { m_view.SetCameraAddTabs(path); }
    int playingPlayer() const override { return m_view.GetPlayingPlayer(); }
    bool editedSourceHasVideo() override;
    bool isFullScreen() const override { return m_view.layoutState()->fullScreen != 0; }
    bool isCursorHidden() const override { return m_view.layoutState()->cursorHidden; }

private:
    CSheartailAppView &m_view;
};
