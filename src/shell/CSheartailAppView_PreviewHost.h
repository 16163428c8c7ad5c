#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/IPreviewPanelHost.h"

// The preview panel's road into the view.
class CSheartailAppView::PreviewHost final : public shell::IPreviewPanelHost
{
public:
    explicit PreviewHost(CSheartailAppView &view) : m_view(view) {}
    CMpegPlayerAdv *previewPlayer() const override { return m_view.m_previewPlayer.get(); }
    CMpegPlayerAdv &makePreviewPlayer() override;
    void releasePreviewPlayer() override;
    int previewStream(int kind) const override;
    void attachPlayerCallback(CMpegPlayerAdv &player) override;
    void buildStreamSelection(const MediaLibraryItemInfo &item) override;
    CDialogStreamSelection *streamSelection() const override { return m_view.GetStreamSelection(); }
    void updatePreviewStreamCache() override { m_view.updatePreviewStreamCache(); }
    const MediaLibraryItemInfo *findMediaFile(std::int32_t id) override { return m_view.FindMediaFileById(id); }
    void updatePlayPauseButton() override { m_view.UpdatePlayPauseButton(); }
    void temporaryDestroyGraphs() override { m_view.TemporaryDestroyGraphs(); }
    void recalcLayout() override { m_view.RecalcLayout(); }
    void restoreVolume() override { m_view.RestoreVolume(false); }
    ISliderControl *timelineControl() const override { return m_view.TimelineControl(); }
    void rememberPreviewSliderPosition(std::int64_t position) override;
    controls::CSimpleSliderMediaLibraryPlayer *previewSlider() const override;
    QWidget *cameraVideoWindow(int camera) const override;
    int cameraTabIndex() const override { return m_view.GetCameraTabIndex(); }
    bool isFirstCameraSelected() const override { return m_view.IsFirstCameraSelected(); }
    void createCameraExtraView(CPlayerAdvBase &player) override { m_view.CreateCameraExtraView(&player); }
    CDialogCameraExtraView *cameraExtraView() const override { return m_view.m_cameraExtraView.get(); }
    void closeCameraExtraView() override { m_view.m_cameraExtraView.reset(); }
    controls::CSkinMapTab *cameraSwitch() const override { return m_view.m_controls.m_cameraSwitch.get(); }
    controls::CSkinCameraAddTab *cameraAddTabs() const override { return m_view.m_controls.m_cameraTabs.get(); }
    void setCameraAddTabs(const QString &path) override { m_view.SetCameraAddTabs(path); }
    void enablePreviewTransport() override;
    int playingPlayer() const override { return m_view.GetPlayingPlayer(); }
    bool editedSourceHasVideo() override;
    QWidget *fullScreenButton() const override;
    QWidget *leaveFullScreenButton() const override;
    bool isFullScreen() const override { return m_view.layoutState()->fullScreen != 0; }
    bool isCursorHidden() const override { return m_view.layoutState()->cursorHidden; }

private:
    CSheartailAppView &m_view;
};
