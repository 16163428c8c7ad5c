/*
 * Passes the view's layout, full-screen and player-window calls on to the layout panel, and
 * supplies that panel with the widgets it arranges. The host is made first, then the panel, which
 * takes the host by reference; after that, size, move and cursor events reach the panel through
 * the forwarders here. In the other direction the host's Controls() gives the panel a fresh set of
 * widget pointers taken from the view. The forwarders use m_layoutPanel without a null test, so
 * the panel must exist before one of them runs.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CSheartailAppView_LayoutHost.h"
#include "shell/panels/PreviewPanel.h"

#include "shell/panels/LayoutPanel.h"

#include "dialogs/CDialogCameraExtraView.h"
#include "dialogs/CDialogProgress.h"

#include <QWidget>

// The layout, the panel toggles and full screen: forwarders to the layout panel, and what the
// panel's host (CSheartailAppView_LayoutHost.h) does out of line.

std::unique_ptr<CSheartailAppView::LayoutHost, CSheartailAppView::LayoutDeleter> CSheartailAppView::makeLayoutHost()
{
    return std::unique_ptr<LayoutHost, LayoutDeleter>(new LayoutHost(*this));
}

std::unique_ptr<shell::LayoutPanel, CSheartailAppView::LayoutDeleter> CSheartailAppView::makeLayoutPanel()
{
    // m_layoutHost is dereferenced here, so makeLayoutHost must have filled it already. The caller
    // gets the panel only after its constructor has returned, so nothing that constructor calls
    // may lead back into the forwarders below, which need m_layoutPanel to be set.
    return std::unique_ptr<shell::LayoutPanel, LayoutDeleter>(
        new shell::LayoutPanel(*m_layoutHost, *m_layoutHost, *this, m_options));
}

const shell::ViewLayoutState *CSheartailAppView::layoutState() const
{
    // This is the address of what State() refers to, not a copy made for the caller, so it must
    // not be kept past the panel's life.
    return &m_layoutPanel->State();
}

// Both deletes sit in this file because it includes the two headers: delete needs the complete
// type to run the destructor, while a header that only holds the unique_ptr can do with a forward
// declaration.
void CSheartailAppView::LayoutDeleter::operator()(LayoutHost *host) const
{
    delete host;
}

void CSheartailAppView::LayoutDeleter::operator()(shell::LayoutPanel *panel) const
{
    delete panel;
}

// ---- the layout ----

void CSheartailAppView::RecalcLayout()
{
    m_layoutPanel->RecalcLayout();
}

int CSheartailAppView::GetLayoutMediaLibraryWidth() const
{
    return m_layoutPanel->DefaultLayoutMediaLibraryWidth();
}

void CSheartailAppView::SetEditPanelVisibleButtonIndex(std::int32_t index)
{
    m_layoutPanel->SetEditPanelVisibleButtonIndex(index);
}

void CSheartailAppView::SetDeselectVisibleButtonIndex(std::int32_t index)
{
    m_layoutPanel->SetDeselectVisibleButtonIndex(index);
}

void CSheartailAppView::HideMediaLibrary(bool rememberWidth)
{
    m_layoutPanel->HideMediaLibrary(rememberWidth);
}

void CSheartailAppView::ShowMediaLibraryColumn()
{
    m_layoutPanel->ShowMediaLibraryColumn();
}

void CSheartailAppView::MaximizeMediaLibrary()
{
    m_layoutPanel->MaximizeMediaLibrary();
}

void CSheartailAppView::RestoreEditingArea()
{
    m_layoutPanel->RestoreEditingArea();
    // The drag window is set after the panel has restored the area, and from the source alone:
    // with a source loaded IsSourceLoaded() is true, so the argument is false and the window is
    // asked to hide; with none loaded it is asked to show.
    ShowDragFilesWindow(!IsSourceLoaded());
}

void CSheartailAppView::OnViewSize()
{
    m_layoutPanel->OnViewSize();
}

void CSheartailAppView::OnFrameMaximized()
{
    m_layoutPanel->OnFrameMaximized();
}

void CSheartailAppView::OnFrameRestored()
{
    m_layoutPanel->OnFrameRestored();
}

void CSheartailAppView::OnCompositionChanged(bool compositionEnabled)
{
    m_layoutPanel->OnCompositionChanged(compositionEnabled);
}

void CSheartailAppView::OnFrameMoved(int x, int y)
{
    (void)x, (void)y;
    // The new position is dropped, as the panel's handler takes none; it is told only that the
    // frame has moved.
    m_layoutPanel->OnFrameMoved();
}

void CSheartailAppView::PlaceDragFilesWindow()
{
    m_layoutPanel->PlaceDragFilesWindow();
}

void CSheartailAppView::ShowDragFilesWindow(bool show)
{
    m_layoutPanel->ShowDragFilesWindow(show);
}

void CSheartailAppView::UpdateEditingAreaVisibility()
{
    // The maximized state is read afresh on each call, so this has to run after that state has
    // changed, not before. The drag window then follows the source, by the same rule as in
    // RestoreEditingArea.
    m_layoutPanel->UpdateEditingAreaVisibility(IsMediaLibraryMaximized());
    ShowDragFilesWindow(!IsSourceLoaded());
}

int CSheartailAppView::GetLayoutUnit() const
{
    return m_layoutPanel->LayoutUnit();
}

int CSheartailAppView::GetMinimumViewHeight() const
{
    return m_layoutPanel->MinimumViewHeight();
}

int CSheartailAppView::GetInformationPanelWidth() const
{
    return m_layoutPanel->InformationPanelWidth();
}

bool CSheartailAppView::IsMapPanelVisible() const
{
    return m_layoutPanel->IsMapPanelVisible();
}

// ---- full screen ----

QWidget *CSheartailAppView::GetFullScreenVideoWindow() const
{
    return m_layoutPanel->DefaultFullScreenVideoWindow();
}

void CSheartailAppView::EnterFullScreen()
{
    m_layoutPanel->EnterFullScreen();
}

void CSheartailAppView::LeaveFullScreen()
{
    m_layoutPanel->LeaveFullScreen();
}

void CSheartailAppView::ShowFullScreenControls(bool show)
{
    m_layoutPanel->ShowFullScreenControls(show);
}

bool CSheartailAppView::IsCursorOverFullScreenControls(QPoint screenPoint) const
{
    return m_layoutPanel->IsCursorOverFullScreenControls(screenPoint);
}

void CSheartailAppView::OnIdleCursorTimer()
{
    m_layoutPanel->OnIdleCursorTimer();
}

void CSheartailAppView::OnFullScreenMouseMove()
{
    m_layoutPanel->OnFullScreenMouseMove();
}

void CSheartailAppView::OnExitFullScreenButton()
{
    // Goes through the view's own method, so the button leaves full screen by the same path as
    // other callers of LeaveFullScreen.
    LeaveFullScreen();
}

bool CSheartailAppView::AreEditingControlsShown() const
{
    return m_layoutPanel->AreEditingControlsShown();
}

void CSheartailAppView::ShowEditingControls(bool show)
{
    m_layoutPanel->ShowEditingControls(show);
}

// ---- the players' windows ----

controls::CSkinStatic *CSheartailAppView::GetCameraVideoWindow(int camera) const
{
    return m_layoutPanel->CameraVideoWindow(camera);
}

int CSheartailAppView::AttachVideoWindow(CPlayerAdvBase *player, int camera)
{
    return m_layoutPanel->AttachVideoWindow(player, camera);
}

void CSheartailAppView::AttachVideoWindows()
{
    m_layoutPanel->AttachVideoWindows();
}

int CSheartailAppView::GetPlayingPlayer() const
{
    // The number also decides which player the input host hands out: 0 gives the preview player
    // and any other value the editing player. Changing what 0 stands for would therefore change
    // the player that the input panel works on.
    return m_layoutPanel->PlayingPlayer();
}

CPlayerAdvBase *CSheartailAppView::GetActivePlayer() const
{
    return m_layoutPanel->ActivePlayer();
}

// ---- the panel's host ----

shell::LayoutControls CSheartailAppView::LayoutHost::Controls() const
{
    // Each call builds the set anew from the view's current members, so it is a snapshot: a
    // control made or replaced later shows up only in the next call. The pointers are borrowed and
    // must not be deleted by the receiver, and get() gives null for an owner that is still empty,
    // so a field may be null. A control added to LayoutControls also needs its line here, or the
    // panel will not receive it.
    const CSheartailAppView &v = m_view;
    shell::LayoutControls c;
    c.timeline = v.m_slider.GetWidget();
    c.sliderAddFiles = v.m_sliderAddFiles.data();
    c.sliderHint = v.m_sliderHint.data();
    c.mediaLibrary = v.GetMediaLibraryControl();
    c.addMediaFiles = v.m_controls.m_btnAddMediaFiles.get();
    c.extendedView = v.m_controls.m_btnExtendedView.get();
    c.simpleView = v.m_controls.m_btnSimpleView.get();
    c.searchBox = v.m_controls.m_searchBox.get();
    c.mediaLibraryCaption = v.m_controls.m_lblMediaLibrary.get();
    c.hideMediaLibrary = v.m_controls.m_btnHideMediaLibrary.get();
    c.showMediaLibrary = v.m_controls.m_btnShowMediaLibrary.get();
    c.maximizeMediaLibrary = v.m_controls.m_btnMaximizeMediaLibrary.get();
    c.restoreEditingArea = v.m_controls.m_btnRestoreEditingArea.get();
    c.input = v.m_controls.m_btnInput.get();
    c.output = v.m_controls.m_btnOutput.get();
    c.inputFile = v.m_controls.m_lblInputFile.get();
    c.outputFile = v.m_controls.m_lblOutputFile.get();
    c.duration = v.m_controls.m_lblDuration.get();
    c.movieInfo1 = v.m_controls.m_lblMovieInfo1.get();
    c.movieInfo2 = v.m_controls.m_lblMovieInfo2.get();
    c.movieInfo3 = v.m_controls.m_lblMovieInfo3.get();
    c.outputSize = v.m_controls.m_lblOutputSize.get();
    c.selectedFragment = v.m_controls.m_lblSelectedFragment.get();
    c.labelMenu = v.m_controls.m_labelMenu;
    c.mapBarCollapse = v.m_controls.m_btnMapBarCollapse.get();
    c.mapBarExpand = v.m_controls.m_btnMapBarExpand.get();
    c.sensorsSmall = v.m_controls.m_btnSensorsSmall.get();
    c.sensorsLarge = v.m_controls.m_btnSensorsLarge.get();
    c.mapTabs = v.m_controls.m_mapTabs.get();
    c.coords = v.m_controls.m_editCoords.get();
    c.level = v.m_controls.m_editLevel.get();
    // The map area has two possible widgets. While the browser has no window the placeholder fills
    // the field, and once IsWindow() is true the browser's own widget takes its place. The choice
    // is made at the time of the call, so a set kept from before the browser was created would
    // still point at the placeholder.
    c.mapWindow = v.m_mapBrowser.IsWindow() ? v.m_mapBrowser.GetWidget() : v.m_controls.m_mapPlaceholder.get();
    c.projectTabs = v.m_controls.m_projectTabs.get();
    c.videoWindow = v.m_controls.m_videoWindow.get();
    c.videoWindow2 = v.m_controls.m_videoWindow2.get();
    c.zoomHint = v.m_controls.m_lblZoomHint.get();
    c.previewSlider = v.m_controls.m_mediaLibraryPlayerSlider.get();
    c.cameraSwitch = v.m_controls.m_cameraSwitch.get();
    c.cameraTabs = v.m_controls.m_cameraTabs.get();
    c.fullScreen = v.m_controls.m_btnFullScreen.get();
    c.leaveFullScreen = v.m_controls.m_btnLeaveFullScreen.get();
    c.position = v.m_controls.m_editPosition.get();
    c.duration2 = v.m_controls.m_lblDuration2.get();
    c.prevKeyFrame = v.m_controls.m_btnPrevKeyFrame.get();
    c.prevFrame = v.m_controls.m_btnPrevFrame.get();
    c.play = v.m_controls.m_btnPlay.get();
    c.pause = v.m_controls.m_btnPause.get();
    c.stop = v.m_controls.m_btnStop.get();
    c.nextFrame = v.m_controls.m_btnNextFrame.get();
    c.nextKeyFrame = v.m_controls.m_btnNextKeyFrame.get();
    c.screenshot = v.m_controls.m_btnScreenshot.get();
    c.browseScreenshot = v.m_controls.m_btnBrowseScreenshot.get();
    c.mute = v.m_controls.m_btnMute.get();
    c.volume = v.m_controls.m_volumeSlider.get();
    c.markerKind = v.m_controls.m_btnMarkerKind.get();
    c.addBeginMarker = v.m_controls.m_btnAddBeginMarker.get();
    c.addEndMarker = v.m_controls.m_btnAddEndMarker.get();
    c.audioSilence = v.m_controls.m_btnAudioSilence.get();
    c.save = v.m_controls.m_btnSave.get();
    c.browseOutput = v.m_controls.m_btnBrowseOutput.get();
    c.removeMarkers = v.m_controls.m_btnRemoveMarkers.get();
    c.keepFragment = v.m_controls.m_btnKeepFragment.get();
    c.cutFragment = v.m_controls.m_btnCutFragment.get();
    c.cutPrevFragment = v.m_controls.m_btnCutPrevFragment.get();
    c.cutDropDown = v.m_controls.m_btnCutDropDown.get();
    c.invert = v.m_controls.m_btnInvert.get();
    c.saveDropDown = v.m_controls.m_btnSaveDropDown.get();
    c.startPreview = v.m_controls.m_btnStartPreview.get();
    c.calcFileSize = v.m_controls.m_btnCalcFileSize.get();
    c.saveSelectedFragment = v.m_controls.m_btnSaveSelectedFragment.get();
    c.saveAllFragments = v.m_controls.m_btnSaveAllFragments.get();
    c.addToBatch = v.m_controls.m_btnAddToBatch.get();
    c.slicing = v.m_controls.m_btnSlicing.get();
    c.waveformOn = v.m_controls.m_btnWaveformOn.get();
    c.waveformOff = v.m_controls.m_btnWaveformOff.get();
    c.framesOn = v.m_controls.m_btnFramesOn.get();
    c.framesOff = v.m_controls.m_btnFramesOff.get();
    c.zoom = v.m_controls.m_btnZoom.get();
    c.begin = v.m_controls.m_editBegin.get();
    c.end = v.m_controls.m_editEnd.get();
    c.scale = v.m_controls.m_scaleSlider.get();
    return c;
}

void CSheartailAppView::LayoutHost::KeepProgressWindowBesideFrame()
{
    // The progress dialog need not exist when this is called; without one there is nothing to move
    // and the call does nothing.
    if (CDialogProgress *progress = m_view.m_progress.get())
        progress->KeepBesideOwner();
}
