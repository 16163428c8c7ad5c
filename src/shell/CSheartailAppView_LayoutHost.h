/*
 * Gives the layout code its way into the main view: nearly every method is a one-line forward to a
 * member or method of the view. The object keeps nothing but a reference to the view, so an answer
 * is read at the moment of the call and can differ at the next one. The setters go the other way
 * and write straight into the view's options, without laying anything out themselves. A caller
 * that changes an option therefore has to ask for the layout separately.
 */
#pragma once

#include "shell/CSheartailAppView.h"
#include "shell/panels/ILayoutPanelHost.h"
#include "shell/panels/ILayoutSteps.h"
#include "shell/panels/PreviewPanel.h"
#include "shell/panels/PlaybackPanel.h"

#include "dialogs/CDialogCameraExtraView.h"

#include <utility>

// The layout panel's road into the view, and the view's steps it takes part in.
class CSheartailAppView::LayoutHost final : public shell::ILayoutPanelHost, public shell::ILayoutSteps
{
public:
    // Only a reference is kept, so the view must outlive this object.
    explicit LayoutHost(CSheartailAppView &view) : m_view(view) {}
    CMainFrame *MainFrame() const override { return m_view.m_pMainFrame; }
    shell::LayoutControls Controls() const override;
    void KeepProgressWindowBesideFrame() override;
    QWidget *CameraExtraWindow() const override
    {
        // Without an extra camera view the answer is null, here and in CameraExtraVideoArea, so
        // the caller has to test it before placing the window.
        return m_view.m_cameraExtraView ? m_view.m_cameraExtraView->GetWidget() : nullptr;
    }
    QWidget *CameraExtraVideoArea() const override
    {
        return m_view.m_cameraExtraView ? m_view.m_cameraExtraView->GetVideoArea() : nullptr;
    }
    QImage Bitmap(int id) const override { return m_view.viewBitmap(id); }
    void SetShowMediaLibrary(int show) override { m_view.m_options.m_ShowMediaLibrary = show; }
    void SetMediaLibraryHeight(int height) override { m_view.m_options.m_MediaLibraryHeight = height; }
    void StoreEditPanelVisibleButtonIndex(int index) override
    {
        m_view.m_options.m_EditPanelVisibleButtonIndex = index;
    }
    void StoreDeselectVisibleButtonIndex(int index) override { m_view.m_options.m_DeselectVisibleButtonIndex = index; }
    bool IsPreviewProjectLoaded() const override { return m_view.m_previewProjectLoaded; }
    // The preview pointer is used without a test: the preview panel must exist before the layout
    // asks this. The same holds for the playback panel in the next method.
    bool IsPreviewPlaying() const override { return m_view.m_preview->IsPlaying(); }
    bool IsEditingPlaybackRunning() const override { return m_view.m_playbackPanel->isEditingPlayback(); }
    bool HasGpsData() const override { return m_view.m_gpsTrackStore.HasData(); }
    // A const method still sees a non-const view through its reference member; std::as_const makes
    // the call go through a const view, so a const overload is taken if there is one.
    int CameraTabIndex() const override { return std::as_const(m_view).GetCameraTabIndex(); }
    int SourceVideoStreamCount() const override { return m_view.source().probe.GetVideoStreamCount(); }
    int PreviewVideoStreamIndex() override { return std::as_const(m_view).GetPreviewStreamIndex(0); }
    void UpdateVideoPanelButtons() override { m_view.UpdateVideoPanelButtons(); }

    // ---- ILayoutSteps ----
    void RecalcLayout() override { m_view.RecalcLayout(); }
    ISliderControl *TimelineControl() const override { return m_view.TimelineControl(); }
    int LayoutMediaLibraryWidth() const override { return m_view.GetLayoutMediaLibraryWidth(); }
    void PlaceDragFilesWindow() override { m_view.PlaceDragFilesWindow(); }
    QWidget *FullScreenVideoWindow() const override { return m_view.GetFullScreenVideoWindow(); }
    bool IsFullScreenSuspended() const override { return m_view.IsFullScreenSuspended(); }
    void AttachVideoWindows() override { m_view.AttachVideoWindows(); }
    void LeaveFullScreen() override { m_view.LeaveFullScreen(); }
    void EnableMenuDrawing(bool on) override { m_view.EnableMenuDrawing(on); }
    void UpdateMediaLibraryPanel() override { m_view.UpdateMediaLibraryPanel(); }
    CPlayerAdvBase *EditingPlayer() const override { return m_view.GetEditingPlayer(); }
    CPlayerAdvBase *PreviewPlayer() const override { return m_view.GetPreviewPlayer(); }
    bool IsFirstCameraSelected() const override { return m_view.IsFirstCameraSelected(); }
    bool HasTwoCameraItem() override { return m_view.HasTwoCameraItem(); }
    void KeepSecondCameraWindowInPlace() override { m_view.KeepSecondCameraWindowInPlace(); }

private:
    CSheartailAppView &m_view;
};
