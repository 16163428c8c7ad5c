#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ICamerasPanelHost.h"

// The cameras panel's road into the view.
class CSheartailAppView::CamerasHost final : public shell::ICamerasPanelHost
{
public:
    explicit CamerasHost(CSheartailAppView &view) : m_view(view) {}
    QWidget *widget() const override { return m_view.GetWidget(); }
    QString localizedString(const QString &key, const QString &defaultText) override
    {
        return m_view.GetLocalizedString(key, defaultText);
    }
    QString componentsRegistryPath() override { return m_view.GetComponentsRegistryPath(); }
    void invalidate() override { m_view.Invalidate(); }
    int playingPlayer() const override { return m_view.GetPlayingPlayer(); }
    CMpegPlayerAdv *previewPlayer() const override { return m_view.GetPreviewMpegPlayer(); }
    CDialogCameraExtraView *cameraExtraView() const override { return m_view.m_cameraExtraView.get(); }
    QWidget *cameraVideoWindow(int camera) const override;
    QWidget *fullScreenVideoWindow() const override;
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
