#include "shell/CSheartailAppView.h"

#include "dialogs/CDialogCameraExtraView.h"

#include <QWidget>

// The video windows, the second camera's window, closing the edited source, the child windows
// around full screen, and the preference pages' values.

controls::CSkinStatic *CSheartailAppView::GetCameraVideoWindow(int camera) const
{
    if (camera != 0 && camera != -1)
        return m_videoWindow2.get();
    return m_videoWindow.get();
}

int CSheartailAppView::GetCameraTabIndex() const
{
    const int index = m_cameraSwitch ? m_cameraSwitch->GetCurSel() : -1;
    return index < 0 ? 0 : index;
}

bool CSheartailAppView::IsFirstCameraSelected() const
{
    return GetCameraTabIndex() == 0;
}

void CSheartailAppView::StoreExtraCamPlacement(QPoint offset, QSize size)
{
    m_ExtraCamPos = offset;
    m_ExtraCamSize = size;
}

void CSheartailAppView::CreateCameraExtraView(CPlayerAdvBase *player)
{
    if (m_cameraExtraView) {
        m_cameraExtraView->SetPlayer(player);
        return;
    }
    m_cameraExtraView = std::make_unique<CDialogCameraExtraView>(GetWidget(), this);
    m_cameraExtraView->SetPlayer(player);
    if (!m_cameraExtraView->Create(CDialogCameraExtraView::kTemplate, GetWidget())) {
        m_cameraExtraView.reset();
        return;
    }
    QWidget *window = m_cameraExtraView->GetWidget();
    window->resize(m_ExtraCamSize);
    QPoint position;
    if (m_ExtraCamPos == QPoint(-1, -1)) {
        // Its bottom-right corner on the main video window's.
        const QWidget *video = m_videoWindow.get();
        const QPoint bottomRight = video->mapToGlobal(QPoint(video->width(), video->height()));
        position = bottomRight - QPoint(m_ExtraCamSize.width(), m_ExtraCamSize.height());
    } else {
        const QWidget *parent = GetWidget()->parentWidget() ? GetWidget()->parentWidget() : GetWidget();
        position = parent->mapToGlobal(QPoint(0, 0)) + m_ExtraCamPos;
    }
    int x = position.x(), y = position.y();
    m_cameraExtraView->ClampToScreen(x, y);
    m_cameraExtraView->MoveWindow(QRect(QPoint(x, y), m_ExtraCamSize), true);
}

void CSheartailAppView::CloseCurrentSource()
{
    ISliderControl *slider = m_slider.Control();
    if (slider)
        (void)slider->SetSourceDescription(nullptr);
    if (m_sliderAddFiles)
        m_sliderAddFiles->update();
    EraseAllSettings();
    if (m_cameraExtraView) {
        m_cameraExtraView->DestroyWindow();
        m_cameraExtraView.reset();
    }
    // The GPS store, the map page and the editing player come with their own parts.
    SetSliderConfig(nullptr);
    if (slider)
        slider->MakeActive(false);
    m_secondFileCamera = -1;
    CloseStreamSelection();
    if (!m_sourcePath.isEmpty())
        SetSourcePath(QString());
    m_sourceLoaded = false;
}

void CSheartailAppView::HideOtherChildWindows(QWidget *kept)
{
    m_hiddenChildren.clear();
    const auto hide = [this](QWidget *child) {
        m_hiddenChildren.emplace_back(child, child->isVisible());
        child->hide();
    };
    for (QObject *object : GetWidget()->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && child != kept && !child->isWindow())
            hide(child);
    }
    if (m_sliderAddFiles && m_sliderAddFiles.data() != kept && m_sliderAddFiles->isWindow())
        hide(m_sliderAddFiles.data());
    if (m_cameraExtraView)
        hide(m_cameraExtraView->GetWidget());
}

void CSheartailAppView::ShowHiddenChildWindows()
{
    for (const auto &[child, visible] : m_hiddenChildren)
        if (child)
            child->setVisible(visible);
    m_hiddenChildren.clear();
}

void CSheartailAppView::ClampMediaLibraryHeight()
{
    if (m_ShowMediaLibrary != 0 && m_MediaLibraryHeight <= 300)
        m_MediaLibraryHeight = 300;
}

// ---- the preference pages' values ----

ControlPreferences CSheartailAppView::GetControlPreferences() const
{
    ControlPreferences page;
    page.CloseAppAfterTrim = m_CloseAppAfterTrim;
    page.AskTrimmDestFileName = m_AskTrimmDestFileName;
    page.NavigateToInterlacedFields = m_NavigateToInterlacedFields;
    page.DisableVideoFrameAlignment = m_DisableVideoFrameAlignment;
    page.PaddingOnMpegTS = m_PaddingOnMpegTS;
    page.KeepMPEGTSInfo = m_KeepMPEGTSInfo;
    page.KeepMPEGClosedCaptions = m_KeepMPEGClosedCaptions;
    page.SingleThreadModeMPEG2Encoder = m_SingleThreadModeMPEG2Encoder;
    page.IndexMPA = m_IndexMPA;
    page.IndexMPEG = m_IndexMPEG;
    page.ApplyProjectSettingsOnOpenedFiles = m_ApplyProjectSettingsOnOpenedFiles;
    page.ShowWarnOnApplyProjectSettingsOnOpenedFiles = m_ShowWarnOnApplyProjectSettingsOnOpenedFiles;
    page.DontSaveRecentFileList = m_DontSaveRecentFileList;
    page.DontAddMarkerOnMarker = m_DontAddMarkerOnMarker;
    page.ShowMessageAfterSavingScreenshot = m_ShowMessageAfterSavingScreenshot;
    page.AutoBackupProjects1 = m_AutoBackupProjects1;
    page.SyncMedialibraryAndTimeline = m_SyncMedialibraryAndTimeline;
    page.ConfirmDeleteFileFromTimeline = m_ConfirmDeleteFileFromTimeline;
    return page;
}

GifExportPreferences CSheartailAppView::GetGifExportPreferences() const
{
    return {m_GifDelay, m_GifFps, m_GifMaxFrames, m_GifExportMode};
}

PlaybackPreferences CSheartailAppView::GetPlaybackPreferences() const
{
    return {m_VideoRenderer, m_RestoreFramesWithErrorAVC, m_PlayIntervalsMarkedAsCutOut, m_AviDemuxer};
}

SmartTrimmingPreferences CSheartailAppView::GetSmartTrimmingPreferences() const
{
    return {m_DefaultTrimmAccuracyMode};
}

ViewPreferences CSheartailAppView::GetViewPreferences() const
{
    ViewPreferences page;
    page.colours = m_clrSettings;
    page.ShowInputOutputPanel1 = m_ShowInputOutputPanel1;
    page.ShowSplash = m_ShowSplash;
    page.ShowInfoItemSystemMenu = m_ShowInfoItemSystemMenu;
    page.ShowLogoOnVideoWindowBackGround = m_ShowLogoOnVideoWindowBackGround;
    page.MapEnabled = m_MapEnabled;
    page.SensorsEnabled = m_SensorsEnabled;
    page.ExtraCamShow = m_ExtraCamShow;
    page.DisplayExtendedPlaylist1 = m_DisplayExtendedPlaylist1;
    page.CollapseCutOutIntervals = m_CollapseCutOutIntervals;
    page.ShowTutorial1 = m_ShowTutorial1;
    page.ShowMediaLibrary = m_ShowMediaLibrary;
    return page;
}
