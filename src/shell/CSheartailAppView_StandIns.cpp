#include "shell/CSheartailAppView.h"

#include "core/CLogger.h"
#include "core/Globals.h"

#include "platform/ui/Resources.h"

#include <QWidget>

#include <algorithm>

// The view's steps and handlers whose own parts come later: each does nothing, or the least that
// keeps the window usable, until that part replaces it.

namespace {

// Captions the buttons show until their art and texts come with the layout.
const std::map<int, const char *> &standInCaptions()
{
    static const std::map<int, const char *> captions = {
        {200, "|<K"},       {141, "Play"},       {140, "Stop"},      {139, "K>|"},        {1001, "Pause"},
        {1173, "<F"},       {1174, "F>"},        {1005, "["},        {1326, "]"},         {1006, "Keep"},
        {1017, "Cut"},      {1328, "Cut prev"},  {1329, "v"},        {1007, "Remove"},    {1008, "Invert"},
        {1195, "Silence"},  {1009, "Save"},      {1266, "v"},        {1357, "Cut"},       {1175, "Save sel."},
        {1176, "Save all"}, {1177, "To batch"},  {1267, "Slicing"},  {1229, "Shot"},      {1230, "..."},
        {1373, "..."},      {1354, "Preview"},   {1394, "Link"},     {1015, "Size"},      {1018, "Mute"},
        {1358, "Zoom"},     {1302, "+"},         {1314, "-"},        {1311, "Open 2"},    {1313, "Open 1"},
        {1352, "Add media"}, {1361, "Tiles"},    {1362, "List"},     {1404, "Wave"},      {1405, "Wave"},
        {1406, "Frames"},   {1407, "Frames"},
    };
    return captions;
}

} // namespace

void CSheartailAppView::RecalcLayout()
{
    QWidget *view = GetWidget();
    if (!view)
        return;
    const int width = view->width();
    const int height = view->height();
    const auto place = [view](QWidget *control, int x, int y, int w, int h) {
        if (!control || control->parentWidget() != view)
            return;
        control->setGeometry(x, y, std::max(w, 1), std::max(h, 1));
    };
    const auto captionOnce = [](controls::CSkinButton *button) {
        const auto it = standInCaptions().find(button->GetDlgCtrlID());
        if (button->GetBitmapId() == 0 && it != standInCaptions().end() && button->GetWindowText().isEmpty())
            button->SetWindowText(QString::fromUtf8(it->second));
        if (button->GetBitmapId() == 0) {
            button->SetUseBackgroundColor(true);
            button->SetBackgroundColor(RGB(0x46, 0x46, 0x46));
            button->SetTextColor(RGB(0xE6, 0xE6, 0xE6));
            button->SetHoverTextColor(RGB(0xFB, 0xA4, 0x32));
            button->SetPressedTextColor(RGB(0xFB, 0xA4, 0x32));
        }
    };

    // The timeline band at the bottom: project tabs, two rows of buttons, the timeline control.
    const int sliderHeight = std::min(m_sliderHeight, std::max(height / 3, 80));
    const int sliderTop = height - sliderHeight;
    place(m_slider.GetWidget(), 0, sliderTop, width - 60, sliderHeight);
    const int toggleX = width - 58;
    int toggleY = sliderTop + 4;
    for (controls::CSkinButton *toggle : {m_btnWaveformOn.get(), m_btnWaveformOff.get(), m_btnFramesOn.get(),
                                          m_btnFramesOff.get()}) {
        captionOnce(toggle);
        place(toggle, toggleX, toggleY, 54, 24);
        toggleY += 28;
    }
    m_btnWaveformOff->hide();
    m_btnFramesOff->hide();

    const int rowHeight = 28;
    const int row2 = sliderTop - rowHeight - 4;
    const int row1 = row2 - rowHeight - 4;
    const int tabsTop = row1 - 26;
    place(m_projectTabs.get(), 0, tabsTop, width, 24);

    // Row 1: transport and markers, then the position field and the volume.
    int x = 4;
    for (controls::CSkinButton *button :
         {m_btnPrevKeyFrame.get(), m_btnPlay.get(), m_btnPause.get(), m_btnStop.get(), m_btnNextKeyFrame.get(),
          m_btnPrevFrame.get(), m_btnNextFrame.get(), m_btnAddBeginMarker.get(), m_btnAddEndMarker.get(),
          m_btnRemoveMarkers.get(), m_btnInvert.get()}) {
        captionOnce(button);
        const int w = button->GetWindowText().size() > 3 ? 52 : 32;
        place(button, x, row1, w, rowHeight);
        x += w + 3;
    }
    place(m_editPosition.get(), x + 6, row1, 110, 26);
    x += 122;
    captionOnce(m_btnMute.get());
    place(m_btnMute.get(), x, row1, 46, rowHeight);
    place(m_volumeSlider.get(), x + 50, row1, std::max(60, width - (x + 50) - 4), rowHeight);

    // Row 2: fragments and saving, the fragment fields and the zoom.
    x = 4;
    for (controls::CSkinButton *button :
         {m_btnKeepFragment.get(), m_btnCutFragment.get(), m_btnCutPrevFragment.get(), m_btnCutDropDown.get(),
          m_btnMarkerKind.get(), m_btnAudioSilence.get(), m_btnSave.get(), m_btnSaveDropDown.get(),
          m_btnSaveSelectedFragment.get(), m_btnSaveAllFragments.get(), m_btnSlicing.get(), m_btnStartPreview.get(),
          m_btnCalcFileSize.get(), m_btnScreenshot.get(), m_btnBrowseScreenshot.get(), m_btnZoom.get()}) {
        captionOnce(button);
        const int w = button->GetWindowText().size() > 4 ? 62 : (button->GetWindowText().size() > 2 ? 44 : 22);
        place(button, x, row2, w, rowHeight);
        x += w + 3;
    }
    m_btnCutPrevFragment->setVisible(m_DeselectVisibleButtonIndex == 1);
    place(m_editBegin.get(), x + 4, row2, 110, 26);
    place(m_editEnd.get(), x + 118, row2, 110, 26);
    place(m_scaleSlider.get(), x + 232, row2, std::max(60, width - (x + 232) - 4), rowHeight);
    m_btnAddToBatch->hide();
    m_btnLinkCamera->hide();

    // The upper area: the media library column, the video, the side bar.
    const int upperHeight = std::max(tabsTop - 4, 60);
    const int libraryWidth = m_ShowMediaLibrary ? std::min(m_mediaLibraryWidth * 3 / 4, width / 3) : 0;
    const int sideWidth = std::min(230, width / 4);
    place(m_lblMediaLibrary.get(), 0, 0, libraryWidth - 20, 22);
    place(m_btnHideMediaLibrary.get(), libraryWidth - 18, 0, 16, 22);
    place(m_searchBox.get(), 4, 26, libraryWidth - 8, 26);
    captionOnce(m_btnAddMediaFiles.get());
    place(m_btnAddMediaFiles.get(), 4, 56, libraryWidth - 100, 26);
    for (controls::CSkinCheckButton *check : {m_btnExtendedView.get(), m_btnSimpleView.get()}) {
        captionOnce(check);
        check->SetBkColor(RGB(0x46, 0x46, 0x46));
    }
    place(m_btnExtendedView.get(), libraryWidth - 92, 56, 44, 26);
    place(m_btnSimpleView.get(), libraryWidth - 46, 56, 42, 26);
    place(m_btnMaximizeMediaLibrary.get(), 4, upperHeight - 18, 16, 16);
    place(m_btnRestoreEditingArea.get(), 4, upperHeight - 18, 16, 16);
    place(m_btnShowMediaLibrary.get(), 0, 0, 16, 22);
    m_btnShowMediaLibrary->setVisible(!m_ShowMediaLibrary);
    for (QWidget *library : std::initializer_list<QWidget *>{m_lblMediaLibrary.get(), m_btnHideMediaLibrary.get(),
                                                             m_searchBox.get(), m_btnAddMediaFiles.get(),
                                                             m_btnExtendedView.get(), m_btnSimpleView.get()})
        library->setVisible(m_ShowMediaLibrary != 0);

    const int videoLeft = libraryWidth + 4;
    const int videoWidth = std::max(width - libraryWidth - sideWidth - 8, 40);
    place(m_videoWindow.get(), videoLeft, 0, videoWidth, upperHeight);
    place(m_videoWindow2.get(), videoLeft + videoWidth / 2, upperHeight / 2, videoWidth / 2, upperHeight / 2);
    place(m_lblZoomHint.get(), videoLeft, upperHeight - 20, videoWidth, 20);
    m_lblZoomHint->hide();

    // The side bar: files, then the information labels, the camera and map controls.
    const int sideX = width - sideWidth;
    int y = 0;
    for (controls::CSkinButton *button : {m_btnInput.get(), m_btnOutput.get()}) {
        place(button, sideX, y, sideWidth - 34, 24);
        y += 26;
    }
    captionOnce(m_btnBrowseOutput.get());
    place(m_btnBrowseOutput.get(), width - 32, 26, 30, 24);
    captionOnce(m_btnOpenCamera1.get());
    captionOnce(m_btnOpenCamera2.get());
    captionOnce(m_btnZoomIn.get());
    captionOnce(m_btnZoomOut.get());
    const int openWidth = (sideWidth - 64) / 2;
    place(m_btnOpenCamera1.get(), sideX, y, openWidth, 24);
    place(m_btnOpenCamera2.get(), sideX + openWidth + 2, y, openWidth, 24);
    place(m_btnZoomIn.get(), width - 60, y, 28, 24);
    place(m_btnZoomOut.get(), width - 30, y, 28, 24);
    y += 26;
    // The labels share what is left of the upper area, 14 to 20 pixels each.
    const std::initializer_list<controls::CSkinStatic *> labels = {
        static_cast<controls::CSkinStatic *>(m_lblInputFile.get()), static_cast<controls::CSkinStatic *>(m_lblOutputFile.get()),
        m_lblMovieInfo1.get(), m_lblMovieInfo2.get(), m_lblMovieInfo3.get(), m_lblDuration.get(), m_lblDuration2.get(),
        m_lblOutputSize.get(), m_lblSelectedFragment.get(), static_cast<controls::CSkinStatic *>(m_lblCamera1File.get()),
        static_cast<controls::CSkinStatic *>(m_lblCamera2File.get())};
    const int labelStep = std::clamp((upperHeight - y - 40) / static_cast<int>(labels.size()), 14, 20);
    for (controls::CSkinStatic *label : labels) {
        place(label, sideX, y, sideWidth - 2, labelStep - 2);
        y += labelStep;
    }
    place(m_lblInputName.get(), sideX, y, sideWidth - 2, labelStep - 2);
    y += 4;
    place(m_mapTabs.get(), sideX, y, sideWidth - 2, 24);
    place(m_btnSensorsSmall.get(), sideX, y + 28, sideWidth / 2 - 2, 10);
    place(m_btnSensorsLarge.get(), sideX + sideWidth / 2, y + 28, sideWidth / 2 - 2, 10);
    place(m_mapPlaceholder.get(), sideX, y + 42, sideWidth - 2, std::max(upperHeight - y - 42, 10));
    m_mapPlaceholder->hide();
    place(m_btnMapBarExpand.get(), sideX - 14, 0, 12, 22);
    place(m_btnMapBarCollapse.get(), sideX - 14, 0, 12, 22);
    m_btnMapBarExpand->setVisible(!m_mapBarExpanded);
    m_btnMapBarCollapse->setVisible(m_mapBarExpanded);
    place(m_editCoords.get(), sideX, upperHeight - 70, sideWidth - 2, 34);
    place(m_editLevel.get(), sideX, upperHeight - 34, sideWidth - 2, 34);
    PlaceDragFilesWindow();
    PlaceMediaLibraryPane();
    UpdateMediaLibraryPanel();
}

bool CSheartailAppView::DetectTabletMode()
{
    return false;
}

void CSheartailAppView::SwitchResourcesToMode(bool tablet)
{
    platform::ui::Resources::SetMode(tablet ? platform::ui::SkinMode::Tablet : platform::ui::SkinMode::Normal);
}

void CSheartailAppView::SetMenuBitmaps() {}
void CSheartailAppView::UpdatePlayPauseButton() {}
void CSheartailAppView::SetVolumeControls()
{
    m_volumeSlider->SetPos(m_volume);
}
void CSheartailAppView::UpdatePreviewArea() {}
void CSheartailAppView::UpdateInformationLabels() {}
void CSheartailAppView::OnFrameMoved(int, int) {}
void CSheartailAppView::OnUserGuide() {}
void CSheartailAppView::EnterFullScreen() {}
bool CSheartailAppView::IsCursorOverFullScreenControls()
{
    return false;
}
void CSheartailAppView::HideFullScreenControls() {}
void CSheartailAppView::OnTimerEditingPlayback() {}
bool CSheartailAppView::PrepareClose()
{
    return true;
}
void CSheartailAppView::RebuildEditingGraph() {}
void CSheartailAppView::ApplyCompareMode() {}
void CSheartailAppView::OnGpsPositionUpdate(const std::int64_t *, int) {}
void CSheartailAppView::OnTaskListCmd(WPARAM, LPARAM) {}
void CSheartailAppView::OnCalculatorCmd(WPARAM, LPARAM) {}
void CSheartailAppView::OnFieldPathCommand(WPARAM, LPARAM) {}
bool CSheartailAppView::IsMp4vVideo()
{
    return false;
}
void CSheartailAppView::OnIndexMpegFilesInFolder() {}
void CSheartailAppView::ApplyProjectTimeline(void *) {}
void CSheartailAppView::OnTimerAutoBackup() {}
void CSheartailAppView::OnSaveProjectAs() {}
void CSheartailAppView::OnLoadJoinList() {}

// ---- start-up steps of later parts ----
void CSheartailAppView::ShowTutorialWizard() {}
void CSheartailAppView::RecoverProjects() {}
void CSheartailAppView::StartAutoBackupTimer() {}

// ---- the shared dialogs' questions: the preferences come later ----
void CSheartailAppView::SetUseOutputMask(bool) {}
void CSheartailAppView::SetBrowseOutputAfterSave(bool) {}
QString CSheartailAppView::GetOutputMask() const
{
    return QString();
}
bool CSheartailAppView::IsOutputMaskEnabled() const
{
    return false;
}
bool CSheartailAppView::ConfirmOutputMask()
{
    return true;
}
void CSheartailAppView::ShowOutputMaskPage(QWidget *) {}
QString CSheartailAppView::MakeMaskedOutputName() const
{
    return QString();
}

// ---- the player's questions ----
void CSheartailAppView::RequestGpsPanelUpdate(REFERENCE_TIME) {}
void CSheartailAppView::ForwardTimelinePosition(REFERENCE_TIME) {}
void CSheartailAppView::ShowCantRenderDialog(const QString &, const QString &, const QString &) {}
void CSheartailAppView::LeaveFullScreen() {}

void CSheartailAppView::ShowNoTimeIntervalWarning()
{
    g_Logger << u"There is no time interval has been set\r\n";
}
