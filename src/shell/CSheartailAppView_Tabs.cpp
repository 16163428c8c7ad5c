/*
 * Forwards the view's tab commands to the editing tabs panel and clears the editor when its source
 * goes. The panel reaches back through TabsHost, whose resetTimeline runs ResetTimeline here and
 * whose destroyCameraExtraView closes the extra camera window.
 */
#include "shell/CSheartailAppView.h"

#include "shell/CSheartailAppView_TabsHost.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/PreviewPanel.h"

#include "dialogs/CDialogCameraExtraView.h"
#include "shell/CommandIds.h"
#include "shell/EditingTabs.h"

#include <QWidget>

// The editing tabs (shell::EditingTabsPanel), which item formats share a tab, and resetting the
// timeline when the source goes.

void CSheartailAppView::SaveActiveTabState()
{
    m_tabsPanel->saveActiveTabState();
}

void CSheartailAppView::SwitchEditingTab(int tab)
{
    m_tabsPanel->switchTab(tab);
}

void CSheartailAppView::ActivateEditingTab(int tab)
{
    m_tabsPanel->activateTab(tab);
}

void CSheartailAppView::ResetProjectTabs()
{
    m_tabsPanel->resetProjectTabs();
}

void CSheartailAppView::ResetTimeline()
{
    if (ISliderControl *slider = TimelineControl())
        (void)slider->SetSourceDescription(nullptr);
    for (const int id : {shell::kCtlNextFrame, shell::kCtlPrevFrame, shell::kCtlNextKeyFrame, shell::kCtlPrevKeyFrame,
                         shell::kCtlPlay, shell::kCtlStop, shell::kCtlOutput, shell::kCtlSaveSelectedFragment,
                         shell::kCtlSaveAllFragments, shell::kCtlSlicing, shell::kCtlScreenshot})
        if (QWidget *control = GetDlgItem(id))
            control->setEnabled(false);
    DestroyEditingPlayer();
    SetSliderConfig(nullptr);
    // The control is fetched again rather than kept across the player's destruction; without one
    // the marker and zoom steps are skipped.
    if (ISliderControl *slider = TimelineControl()) {
        slider->MakeActive(false);
        slider->RemoveAllMarkers();
        slider->ResetZoom(true);
    }
    EnableEditingControls(false);
    UpdateZoomMenuItems(0, 0);
    ShowDragFilesWindow(!IsSourceLoaded());
}

void CSheartailAppView::TabsHost::destroyCameraExtraView()
{
    // The window is destroyed before its object is released, and the emptied pointer makes a
    // second call do nothing.
    if (m_view.m_cameraExtraView) {
        m_view.m_cameraExtraView->DestroyWindow();
        m_view.m_cameraExtraView.reset();
    }
}
