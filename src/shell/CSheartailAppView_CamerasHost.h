#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ICamerasPanelHost.h"

// The cameras panel's road into the view.
class CSheartailAppView::CamerasHost final : public shell::ICamerasPanelHost
{
public:
    explicit CamerasHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *widget() const override { return m_view.GetWidget(); }
    void showCameraControls(bool cameraSwitch, bool addCameraStrip) override;
    void selectCamera(int camera) override;
    void setPlayerTabText(const QString &text) override;
    QString localizedString(const QString &key, const QString &defaultText) override
    {
        return m_view.GetLocalizedString(key, defaultText);
    }
    QString componentsRegistryPath() override { return m_view.GetComponentsRegistryPath(); }
    MediaLibraryItemInfo *findMediaFile(std::int32_t id) override { return m_view.FindMediaFileById(id); }
    std::int32_t freeMediaFileId() const override { return m_view.GetFreeMediaFileId(); }
    CMediaLibraryCtrlThumbnails *mediaLibraryControl() const override { return m_view.GetMediaLibraryControl(); }
    void previewSelectedMediaFile() override { m_view.PreviewSelectedMediaLibraryItem(); }
    void showUnsupportedFileMessage(const QString &path) override { m_view.ShowUnsupportedFileMessage(path); }
    void updateMediaLibraryButtons() override { m_view.UpdateMediaLibraryButtons(); }
    void refreshCameraState() override { m_view.RefreshCameraState(); }
    void setCameraAddTabs(const QString &path) override { m_view.SetCameraAddTabs(path); }
    void invalidate() override { m_view.Invalidate(); }
    int playingPlayer() const override { return m_view.GetPlayingPlayer(); }
    CMpegPlayerAdv *previewPlayer() const override { return m_view.GetPreviewMpegPlayer(); }
    CMpegPlayerAdv *editingPlayer() const override { return m_view.editingPlayerOwner().get(); }
    CDialogCameraExtraView *cameraExtraView() const override { return m_view.m_cameraExtraView.get(); }
    QWidget *cameraVideoWindow(int camera) const override;
    QWidget *fullScreenVideoWindow() const override;
    int cameraTabIndex() const override { return m_view.GetCameraTabIndex(); }
    bool isFirstCameraSelected() const override { return m_view.IsFirstCameraSelected(); }
    bool hasTwoCameraItem() override { return m_view.HasTwoCameraItem(); }
    bool refuseWhileSourceChanges(const char *operation) const override
    {
        return m_view.refuseWhileSourceChanges(operation);
    }
    void changeEditingStream(int kind, int oldIndex, int newIndex) override
    {
        m_view.ChangeEditingStream(kind, oldIndex, newIndex);
    }
    void attachVideoWindows() override { m_view.AttachVideoWindows(); }
    void clearSliderConfig() override { m_view.SetSliderConfig(nullptr); }
    ISliderControl *timelineControl() const override { return m_view.TimelineControl(); }
    void reloadSliderConfig() override;
    void setInitialTimeFormat() override { m_view.SetInitialTimeFormat(); }
    void switchTimeFormat(int mode) override { m_view.SwitchTimeFormat(mode); }
    void enableCameraTools(bool hasCamera) override;

private:
    CSheartailAppView &m_view;
};
