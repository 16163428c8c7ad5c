#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppView_CamerasHost.h"
#include "shell/panels/CamerasPanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/EditingTabs.h"
#include "shell/CommandIds.h"
#include "shell/ViewLayout.h"

#include "controls/CSkinProjectTab.h"

#include <QWidget>

// The two cameras of a recording (shell::CamerasPanel), the cameras' video windows and the
// active-camera marks of the media files.

void CSheartailAppView::UpdateCameraSwitchButtons()
{
    m_cameras->updateSwitchButtons();
}

void CSheartailAppView::MarkActiveCameraFiles()
{
    ApplyCameraFilter();
}

void CSheartailAppView::RefreshCameraState()
{
    MarkActiveCameraFiles();
    RebuildMediaLibraryTiles();
    highlightActiveTabItems();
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

void CSheartailAppView::CamerasHost::showCameraControls(bool cameraSwitch, bool addCameraStrip)
{
    if (m_view.m_controls.m_cameraSwitch)
        m_view.m_controls.m_cameraSwitch->setVisible(cameraSwitch);
    if (m_view.m_controls.m_cameraTabs)
        m_view.m_controls.m_cameraTabs->setVisible(addCameraStrip);
}

void CSheartailAppView::CamerasHost::selectCamera(int camera)
{
    if (m_view.m_controls.m_cameraSwitch)
        m_view.m_controls.m_cameraSwitch->SetCurSel(camera);
}

void CSheartailAppView::CamerasHost::setPlayerTabText(const QString &text)
{
    controls::CSkinProjectTab *strip = m_view.m_controls.m_projectTabs.get();
    if (!strip)
        return;
    const int index = strip->FindTabById(m_view.m_tabsPanel->tabs().PlayerTabId());
    if (index >= 0)
        strip->SetTabText(index, text);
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
