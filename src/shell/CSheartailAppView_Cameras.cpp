#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppView_CamerasHost.h"
#include "shell/panels/CamerasPanel.h"
#include "shell/CommandIds.h"
#include "shell/ViewLayout.h"

#include <QWidget>

// The two cameras of a recording (shell::CamerasPanel), the cameras' video windows and the
// active-camera marks of the media files.

void CSheartailAppView::UpdateCameraSwitchButtons()
{
    m_cameras->updateSwitchButtons();
}

void CSheartailAppView::ShowCameraExtraView(bool show)
{
    m_cameras->showExtraView(show);
}

void CSheartailAppView::LinkSecondCameraFile()
{
    m_cameras->linkSecondCameraFile();
}

void CSheartailAppView::SwitchCamera(int camera)
{
    m_cameras->switchCamera(camera);
}

int CSheartailAppView::GetCameraTabIndex() const
{
    return m_controls.selectedCamera();
}

bool CSheartailAppView::IsFirstCameraSelected() const
{
    return GetCameraTabIndex() == 0;
}

void CSheartailAppView::SetCameraAddTabs(const QString &path)
{
    m_cameras->setCameraAddTabs(path);
}

QWidget *CSheartailAppView::CamerasHost::cameraVideoWindow(int camera) const
{
    return m_view.GetCameraVideoWindow(camera);
}

QWidget *CSheartailAppView::CamerasHost::fullScreenVideoWindow() const
{
    return m_view.layoutState()->fullScreen != 0 ? m_view.GetFullScreenVideoWindow() : nullptr;
}

void CSheartailAppView::CamerasHost::reloadSliderConfig()
{
    m_view.RefreshSliderConfigInterface();
    m_view.ApplyTimelineControlOption();
    m_view.InitSourceLength();
}

void CSheartailAppView::CamerasHost::enableCameraTools(bool hasCamera)
{
    if (QWidget *shot = m_view.GetDlgItem(shell::kCtlScreenshot))
        shot->setEnabled(hasCamera);
    m_view.EnableFrameThumbnails(hasCamera);
    m_view.InitFACapability();
    m_view.UpdateMovieInformation();
}
