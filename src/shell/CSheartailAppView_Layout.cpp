#include "shell/CSheartailAppView.h"

#include "shell/CFullscreenWnd.h"
#include "shell/CMainFrame.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"

#include <QFontMetrics>
#include <QWidget>

#include <algorithm>

namespace {

// The search box's narrowest useful width (normal units).
constexpr int kSearchMinWidth = 100;

// A skinned button is as large as its art's frame; without art, as its window.
QSize buttonSize(const controls::CSkinButton *button)
{
    if (!button)
        return QSize();
    if (button->GetBitmapId() != 0)
        return QSize(button->FrameWidth(), button->FrameHeight());
    return button->size();
}

// A thin button's thickness: its art's, else 8 units.
int thinThickness(const controls::CSkinThinButton *button, int s)
{
    return button && button->ThumbThickness() > 0 ? button->ThumbThickness() : 8 * s;
}

// Places a child; sizes below 0 become 0.
void place(QWidget *control, int x, int y, int width, int height)
{
    if (control)
        control->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
}

void place(QWidget *control, QPoint at, QSize size)
{
    place(control, at.x(), at.y(), size.width(), size.height());
}

} // namespace

void CSheartailAppView::RecalcLayout()
{
    if (QWidget *view = GetWidget()) {
        UpdateMediaLibraryWidth();
        RecalcControlLayout(view->rect());
    }
    // The frame's least size follows the column and the panels, as the window system would ask it
    // at every sizing. A frame it grows lays the view out again from inside this call: that pass
    // leaves the size alone.
    static bool applyingMinimum = false; // GUI thread
    if (m_pMainFrame && m_layout->ready && !applyingMinimum) {
        applyingMinimum = true;
        m_pMainFrame->ApplyMinTrackSize();
        applyingMinimum = false;
    }
}

int CSheartailAppView::GetLayoutMediaLibraryWidth() const
{
    if (m_previewProjectLoaded)
        return 0;
    if (m_ShowMediaLibrary == 0)
        return m_btnHideMediaLibrary ? m_btnHideMediaLibrary->width() : 0;
    const int scale = GetLayoutUnit();
    const int width = m_mediaLibraryWidth * scale;
    const int minimum = scale * (m_btnHideMediaLibrary ? m_btnHideMediaLibrary->ThumbThickness() : 0);
    const QWidget *view = GetWidget();
    if (!view || width <= minimum)
        return width;
    // A window narrower than the column and the reserve beside it narrows the column for as long as
    // it stays so; the chosen width comes back with the room.
    const int reserve = 700 * scale + (IsMapPanelVisible() ? m_MapExtentionBarWidth1 : 0);
    return std::min(width, std::max(view->width() - reserve, 0));
}

bool CSheartailAppView::IsEditingAreaShown() const
{
    return m_layout->editingAreaShown != 0;
}

void CSheartailAppView::RecalcControlLayout(const QRect &client)
{
    QWidget *view = GetWidget();
    if (!view)
        return;
    // 1.
    if (m_fullScreen != 0 && GetActivePlayer()) {
        layoutFullScreen(client);
        return;
    }
    if (!m_layout->ready)
        return;
    const int s = GetLayoutUnit();
    const int W = client.width();
    const int H = client.height();
    const bool fullScreen = m_fullScreen != 0;
    const bool editingShown = m_layout->editingAreaShown != 0;
    const int thinH = thinThickness(m_btnMaximizeMediaLibrary.get(), s);
    const QSize addSize = buttonSize(m_btnAddMediaFiles.get());
    const int headerH = addSize.height();
    const int libraryHeight = fullScreen ? 0 : std::max(m_MediaLibraryHeight, 0);
    const int upperBottom = headerH + libraryHeight;

    // 2: the timeline band.
    const int timelineTop = thinH + headerH + libraryHeight + 1 + (editingShown ? 1 : 0);
    int timelineBottom = timelineTop;
    if (editingShown)
        timelineBottom = H - (m_layout->editingControlsShown ? 48 * s : 0);
    place(m_slider.GetWidget(), 0, timelineTop, W, timelineBottom - timelineTop);

    // 3: the media library column and its header, filled from the right.
    const int libraryWidth = GetLayoutMediaLibraryWidth();
    const bool ioPanel = m_ShowInputOutputPanel1 != 0 && !fullScreen;
    const int ioWidth = ioPanel ? buttonSize(m_btnInput.get()).width() : 0;
    const int column = libraryWidth + ioWidth;
    const int thinW = thinThickness(m_btnHideMediaLibrary.get(), s);
    int x = column - thinW;
    place(m_btnHideMediaLibrary.get(), x, 0, thinW, headerH);
    place(m_btnShowMediaLibrary.get(), x, 0, thinW, upperBottom);
    const bool headerActive = m_ShowMediaLibrary != 0 && !m_previewProjectLoaded && !fullScreen;
    const QSize extSize = buttonSize(m_btnExtendedView.get());
    const QSize simpleSize = buttonSize(m_btnSimpleView.get());
    const int searchMin = kSearchMinWidth * s;
    const bool checksFit = column >= searchMin + extSize.width() + simpleSize.width() + addSize.width() + thinW + 6;
    const bool addFits = column >= addSize.width() + thinW + 3;
    if (checksFit) {
        x -= simpleSize.width() + 1;
        place(m_btnSimpleView.get(), QPoint(x, (headerH - simpleSize.height()) / 2), simpleSize);
        x -= extSize.width() + 1;
        place(m_btnExtendedView.get(), QPoint(x, (headerH - extSize.height()) / 2), extSize);
    }
    // The search box takes what is left beside the add-media-files button.
    const int searchSpace = x - 2 - (addFits ? addSize.width() + 2 : 0);
    const int searchWidth = std::min(184 * s, searchSpace);
    // The search box goes before the add-media-files button does.
    const bool searchFits = addFits && searchWidth >= searchMin - 1;
    if (searchFits) {
        x -= searchWidth + 2;
        place(m_searchBox.get(), x, std::max((headerH - 38 * s) / 2, 0), searchWidth, std::min(38 * s, headerH));
    }
    int captionRight = x - 2;
    if (addFits) {
        x -= addSize.width() + 2;
        place(m_btnAddMediaFiles.get(), QPoint(std::max(x, 0), 0), addSize);
        captionRight = x - 2;
    }
    const QString caption = m_lblMediaLibrary->GetText();
    const QFont captionFont = platform::ui::FontFromLogFont(shell::MakeViewFonts(s).e);
    const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(caption) + 8;
    const bool captionFits = captionRight - 2 >= captionWidth;
    place(m_lblMediaLibrary.get(), 2, 0, captionRight - 2, headerH);
    if (!m_previewProjectLoaded && !fullScreen) {
        m_btnHideMediaLibrary->setVisible(m_ShowMediaLibrary != 0);
        m_btnShowMediaLibrary->setVisible(m_ShowMediaLibrary == 0);
    }
    if (headerActive) {
        m_btnExtendedView->setVisible(checksFit);
        m_btnSimpleView->setVisible(checksFit);
        m_searchBox->setVisible(searchFits);
        m_btnAddMediaFiles->setVisible(addFits);
        m_lblMediaLibrary->setVisible(captionFits);
    }
    if (CMediaLibraryCtrlThumbnails *library = GetMediaLibraryControl())
        if (library->parentWidget() == view)
            place(library, 0, headerH, libraryWidth - (m_ShowMediaLibrary ? 0 : thinW), upperBottom - headerH);

    // 4: the input/output panel beside the library.
    if (ioPanel) {
        const int px = libraryWidth;
        const QSize inSize = buttonSize(m_btnInput.get());
        place(m_btnInput.get(), QPoint(px, headerH + 4), inSize);
        const int inBottom = headerH + 4 + inSize.height();
        const InterfaceLanguage *language = GetApplicationLanguage();
        const bool chinese = language && language->GetInterfaceLanguageName().contains(QStringLiteral("CHINESE"));
        // Tall enough for the labels' font.
        const int labelHeight = chinese ? 16 : 14;
        place(m_lblInputFile.get(), px + 10, inBottom + 17, 130, labelHeight);
        place(m_lblDuration.get(), px + 10, inBottom + 45, 130, labelHeight);
        place(m_lblMovieInfo1.get(), px + 10, inBottom + 73, 130, labelHeight);
        place(m_lblMovieInfo2.get(), px + 10, inBottom + 101, 130, labelHeight);
        place(m_lblMovieInfo3.get(), px + 10, inBottom + 129, 130, labelHeight);
        const QSize outSize = buttonSize(m_btnOutput.get());
        const int outTop = inBottom + 160;
        place(m_btnOutput.get(), QPoint(px, outTop), outSize);
        const int outBottom = outTop + outSize.height();
        place(m_lblOutputFile.get(), px + 10, outBottom + 18, 130, labelHeight);
        place(m_lblOutputSize.get(), px + 10, outBottom + 46, 130, labelHeight);
        place(m_lblSelectedFragment.get(), px + 10, outBottom + 73, 130, 35);
        for (controls::CSkinStatic *label :
             {static_cast<controls::CSkinStatic *>(m_lblInputFile.get()), m_lblDuration.get(), m_lblMovieInfo1.get(),
              m_lblMovieInfo2.get(), m_lblMovieInfo3.get(), static_cast<controls::CSkinStatic *>(m_lblOutputFile.get()),
              m_lblOutputSize.get(), m_lblSelectedFragment.get()}) {
            label->SetFontHeight(chinese ? 14 : 12);
            if (m_labelMenu)
                label->SetContextMenuHandle(m_labelMenu);
        }
    }

    // 5: the side bar on the right.
    const bool sideBar = IsMapPanelVisible() && !fullScreen;
    const int barWidth = sideBar ? std::max(m_MapExtentionBarWidth1, 0) : 0;
    const int barLeft = W - barWidth;
    if (sideBar) {
        const int collapseW = thinThickness(m_btnMapBarCollapse.get(), s);
        const int tabsH = m_mapTabs->height();
        place(m_btnMapBarCollapse.get(), barLeft + 1, 0, collapseW, tabsH);
        place(m_btnMapBarExpand.get(), barLeft + 1, 0, collapseW, upperBottom);
        const int tabsW = m_mapTabs->width();
        m_editCoords->SetCompact(false);
        const int levelW = m_editLevel->GetSize().width();
        if (collapseW + levelW + m_editCoords->GetSize().width() + tabsW + 4 >= barWidth)
            m_editCoords->SetCompact(true);
        const QSize coords = m_editCoords->GetSize();
        place(m_editCoords.get(), QPoint(barLeft + 1 + collapseW, 2), coords);
        place(m_editLevel.get(), QPoint(barLeft + 1 + collapseW + coords.width() + 2, 2), m_editLevel->GetSize());
        m_editLevel->setVisible(collapseW + levelW + coords.width() + tabsW + 4 < barWidth);
        m_mapTabs->move(W - 2 - tabsW, 2);
        m_mapTabs->setVisible(collapseW + coords.width() + tabsW + 2 < barWidth);
        const int mapTop = 2 + tabsH + 4;
        const int sensorsTop = upperBottom - (m_CurSensorsWindowHeight1 - 1);
        const int sensorsH = thinThickness(m_btnSensorsSmall.get(), s);
        place(m_btnSensorsSmall.get(), barLeft + 1, sensorsTop, barWidth - 1, sensorsH);
        place(m_btnSensorsLarge.get(), barLeft + 1, sensorsTop, barWidth - 1, sensorsH);
        const int mapBottom = m_SensorsEnabled ? sensorsTop - 1 : upperBottom;
        place(m_mapPlaceholder.get(), barLeft + 1, mapTop, barWidth - 1, mapBottom - mapTop);
    }

    // 6: the video area.
    const QImage margin = m_bitmaps.count(394) ? m_bitmaps.at(394) : QImage();
    const int marginW = margin.isNull() ? 6 : platform::ui::LogicalSize(margin).width();
    const int marginH = margin.isNull() ? 1 : platform::ui::LogicalSize(margin).height();
    const QSize playSize = buttonSize(m_btnPlay.get());
    const int rowH = std::max({34 * s + 4, 38 * s, playSize.height() + 4});
    const int videoLeft = column + marginW;
    const int videoRight = sideBar ? barLeft : W - marginW;
    const int videoTop = headerH;
    const int transportTop = upperBottom - rowH;
    const QRect video(videoLeft, videoTop, std::max(videoRight - videoLeft, 0), std::max(transportTop - videoTop, 0));
    place(m_projectTabs.get(), column, 0, (sideBar ? barLeft : W) - column, headerH);
    place(m_videoWindow.get(), video.topLeft(), video.size());
    place(m_videoWindow2.get(), video.left() + video.width() / 2, video.top(), video.width() / 2, video.height());
    place(m_lblZoomHint.get(), video.left(), video.bottom() - 20 * s, video.width(), 20 * s);
    placeVideoPopups(video);

    // 7: the transport row under the video.
    const int fieldMode = m_editPosition->GetTimeMode();
    const QSize fieldSize = (fieldMode == 0 || fieldMode == 1) ? QSize(150 * s, 34 * s) : QSize(0, 0);
    const int rowY = video.bottom() + 1 + 2;
    place(m_editPosition.get(), QPoint(videoLeft + marginW + 2, rowY), fieldSize);
    const ISliderControl *control = TimelineControl();
    const int durationW = (control && control->GetTimeMode() == 1 ? 82 : 89) * s;
    const int durationX = videoLeft + marginW + 2 + fieldSize.width() + 7;
    place(m_lblDuration2.get(), durationX, rowY + (34 * s - 14 * s) / 2, durationW, 14 * s);
    const std::initializer_list<controls::CSkinButton *> transport = {m_btnPrevKeyFrame.get(), m_btnPrevFrame.get(),
                                                                      m_btnPlay.get(),         m_btnStop.get(),
                                                                      m_btnNextFrame.get(),    m_btnNextKeyFrame.get()};
    int transportWidth = 0;
    for (const controls::CSkinButton *button : transport)
        transportWidth += buttonSize(button).width();
    x = std::max(videoLeft + (video.width() - transportWidth) / 2, durationX + durationW + 1);
    for (controls::CSkinButton *button : transport) {
        const QSize size = buttonSize(button);
        place(button, QPoint(x, rowY), size);
        if (button == m_btnPlay.get())
            place(m_btnPause.get(), QPoint(x, rowY), buttonSize(m_btnPause.get()));
        x += size.width();
    }
    const QSize shotSize = buttonSize(m_btnScreenshot.get());
    const QSize browseSize = buttonSize(m_btnBrowseScreenshot.get());
    const int shotX = videoRight - 2 - shotSize.width();
    place(m_btnScreenshot.get(), QPoint(shotX, rowY), shotSize);
    place(m_btnBrowseScreenshot.get(), QPoint(shotX - 2 - browseSize.width(), rowY), browseSize);
    const int volumeX = shotX - (browseSize.width() + 100 * s + marginW + 17);
    place(m_volumeSlider.get(), volumeX, rowY, 108 * s, 38 * s);
    const QSize muteSize = buttonSize(m_btnMute.get());
    place(m_btnMute.get(), QPoint(volumeX - muteSize.width(), rowY), muteSize);
    place(m_btnMaximizeMediaLibrary.get(), 0, upperBottom + marginH, W - 1, thinH);
    place(m_btnRestoreEditingArea.get(), 0, upperBottom + marginH, W - 1, thinH);

    // 8.
    LayoutEditingPanel(client);
    PlaceDragFilesWindow();
}

void CSheartailAppView::LayoutEditingPanel(const QRect &client)
{
    const int s = GetLayoutUnit();
    const int W = client.width();
    const int H = client.height();
    const bool fullScreen = m_fullScreen != 0;
    const int headerH = buttonSize(m_btnAddMediaFiles.get()).height();
    const int upperBottom = headerH + (fullScreen ? 0 : std::max(m_MediaLibraryHeight, 0));
    const int thinH = thinThickness(m_btnRestoreEditingArea.get(), s);
    const QSize fieldSize(184 * s, 36 * s);
    const std::initializer_list<controls::CSkinButton *> sized = {m_btnMarkerKind.get(),   m_btnAddBeginMarker.get(),
                                                                  m_btnAddEndMarker.get(), m_btnAudioSilence.get(),
                                                                  m_btnSave.get(),         m_btnBrowseOutput.get()};
    int sum = 0;
    for (const controls::CSkinButton *button : sized)
        sum += buttonSize(button).width();
    // The row's start stays on the view in a narrow window.
    const int rowStart = std::max((W + (m_tablet ? 0 : 440) - sum - 886) / 2 - 30, 0);
    int x = rowStart;
    const int bottom = H - 6;
    const int highest = upperBottom + thinH + 7;
    const auto top = [bottom, highest](int height) { return std::max(bottom - height, highest); };
    const auto put = [&](QWidget *control, QSize size, int gapAfter) {
        place(control, QPoint(x, top(size.height())), size);
        x += size.width() + gapAfter;
    };
    put(m_btnMarkerKind.get(), buttonSize(m_btnMarkerKind.get()), 18 * s);
    put(m_btnAddBeginMarker.get(), buttonSize(m_btnAddBeginMarker.get()), 18 * s);
    put(m_btnAddEndMarker.get(), buttonSize(m_btnAddEndMarker.get()), 18 * s);
    put(m_btnAudioSilence.get(), buttonSize(m_btnAudioSilence.get()), 18 * s);
    put(m_editBegin.get(), fieldSize, 2);
    put(m_editEnd.get(), fieldSize, 18 * s);
    put(m_btnSave.get(), buttonSize(m_btnSave.get()), 2);
    put(m_btnBrowseOutput.get(), buttonSize(m_btnBrowseOutput.get()), 18 * s);
    const int rowEnd = x - 18 * s;
    // The buttons the editing controls keep hidden outside full screen follow in the same row:
    // fragments, the save panel's button and the drop-downs.
    for (controls::CSkinButton *button :
         {m_btnRemoveMarkers.get(), m_btnKeepFragment.get(), m_btnCutFragment.get(), m_btnCutDropDown.get(),
          m_btnInvert.get(), m_btnSaveDropDown.get(), m_btnStartPreview.get()}) {
        if (button == m_btnCutFragment.get()) {
            place(m_btnCutPrevFragment.get(), QPoint(x, top(buttonSize(button).height())),
                  buttonSize(m_btnCutPrevFragment.get()));
        }
        put(button, buttonSize(button), button == m_btnCutFragment.get() ? 0 : 2);
    }
    for (controls::CSkinButton *button : {m_btnCalcFileSize.get(), m_btnSaveSelectedFragment.get(),
                                          m_btnSaveAllFragments.get(), m_btnAddToBatch.get(), m_btnSlicing.get()})
        place(button, QPoint(x, top(buttonSize(button).height())), buttonSize(button));

    // The timeline's strip toggles before the row, else after it; the zoom button and the scale
    // slider at the right end, the slider narrowed to the room left. What finds no room at all is
    // folded away (the View menu holds the same commands).
    int togglesWidth = 0;
    for (const controls::CSkinButton *toggle : {m_btnWaveformOn.get(), m_btnFramesOn.get()})
        togglesWidth += buttonSize(toggle).width() + 2;
    int freeLeft = rowEnd + 18 * s;
    int left = -1;
    if (rowStart >= 4 + togglesWidth + 18 * s) {
        left = 4;
    } else if (freeLeft + togglesWidth <= W - 4) {
        left = freeLeft;
        freeLeft += togglesWidth + 18 * s;
    }
    for (controls::CSkinButton *toggle : {m_btnWaveformOn.get(), m_btnFramesOn.get()}) {
        controls::CSkinButton *twin = toggle == m_btnWaveformOn.get() ? m_btnWaveformOff.get() : m_btnFramesOff.get();
        const QSize size = left < 0 ? QSize(0, 0) : buttonSize(toggle);
        place(toggle, QPoint(std::max(left, 0), top(size.height())), size);
        place(twin, QPoint(std::max(left, 0), top(size.height())), left < 0 ? QSize(0, 0) : buttonSize(twin));
        if (left >= 0)
            left += size.width() + 2;
    }
    const QSize zoomSize = buttonSize(m_btnZoom.get());
    if (fullScreen) {
        // The strip shows the zoom button without the scale slider: the button takes the right end.
        const bool fits = W - 4 - zoomSize.width() >= freeLeft;
        place(m_btnZoom.get(), QPoint(fits ? W - 4 - zoomSize.width() : W - 4, top(zoomSize.height())),
              fits ? zoomSize : QSize(0, 0));
        return;
    }
    const int room = W - 4 - freeLeft - zoomSize.width() - 2;
    const int scaleWidth = std::min(150 * s, room);
    if (scaleWidth >= 60 * s) {
        const QSize scaleSize(scaleWidth, 38 * s);
        place(m_scaleSlider.get(), QPoint(W - 4 - scaleWidth, top(scaleSize.height())), scaleSize);
        place(m_btnZoom.get(), QPoint(W - 6 - scaleWidth - zoomSize.width(), top(zoomSize.height())), zoomSize);
    } else {
        place(m_scaleSlider.get(), W - 4, top(0), 0, 0);
        place(m_btnZoom.get(), W - 4, top(0), 0, 0);
    }
}

void CSheartailAppView::placeVideoPopups(const QRect &video)
{
    QWidget *view = GetWidget();
    if (!view)
        return;
    const QPoint origin = view->mapToGlobal(video.topLeft());
    const int sliderH = std::max(m_mediaLibraryPlayerSlider->GetBitmapHeight(), 12 * GetLayoutUnit());
    m_mediaLibraryPlayerSlider->setGeometry(origin.x(), origin.y() + video.height() - sliderH, video.width(), sliderH);
    m_cameraSwitch->move(origin);
    m_cameraTabs->move(origin.x() + m_cameraSwitch->width() + 2, origin.y());
    const QSize full = buttonSize(m_btnFullScreen.get());
    m_btnFullScreen->setGeometry(origin.x() + video.width() - full.width(), origin.y(), full.width(), full.height());
    const QSize leave = buttonSize(m_btnLeaveFullScreen.get());
    m_btnLeaveFullScreen->setGeometry(origin.x() + video.width() - leave.width(), origin.y(), leave.width(),
                                      leave.height());
}

void CSheartailAppView::layoutFullScreen(const QRect &client)
{
    // 9: the strip along the bottom of the screen.
    const int s = GetLayoutUnit();
    const int W = client.width();
    const int H = client.height();
    const QSize playSize = buttonSize(m_btnPlay.get());
    const int rowH = std::max({34 * s + 4, 38 * s, playSize.height() + 4});
    const int rowY = H - rowH + 2;
    place(m_editPosition.get(), 5, rowY, 150 * s, 34 * s);
    const ISliderControl *control = TimelineControl();
    const int durationW = (control && control->GetTimeMode() == 1 ? 82 : 89) * s;
    const int durationX = 5 + 150 * s + 12;
    place(m_lblDuration2.get(), durationX, rowY + 10 * s, durationW, 14 * s);
    const std::initializer_list<controls::CSkinButton *> transport = {m_btnPrevKeyFrame.get(), m_btnPrevFrame.get(),
                                                                      m_btnPlay.get(),         m_btnStop.get(),
                                                                      m_btnNextFrame.get(),    m_btnNextKeyFrame.get()};
    int width = 0;
    for (const controls::CSkinButton *button : transport)
        width += buttonSize(button).width();
    int x = std::max((W - width) / 2, durationX + durationW + 1);
    for (controls::CSkinButton *button : transport) {
        place(button, QPoint(x, rowY), buttonSize(button));
        if (button == m_btnPlay.get())
            place(m_btnPause.get(), QPoint(x, rowY), buttonSize(m_btnPause.get()));
        x += buttonSize(button).width();
    }
    const QSize shotSize = buttonSize(m_btnScreenshot.get());
    const QSize browseSize = buttonSize(m_btnBrowseScreenshot.get());
    const int shotX = W - 2 - shotSize.width();
    place(m_btnScreenshot.get(), QPoint(shotX, rowY), shotSize);
    place(m_btnBrowseScreenshot.get(), QPoint(shotX - 2 - browseSize.width(), rowY), browseSize);
    const int volumeX = shotX - (browseSize.width() + 100 * s + 6 + 17);
    // Centred on the buttons, so that the slider, higher than they are, ends at the screen's edge.
    place(m_volumeSlider.get(), volumeX, rowY + (34 * s - 38 * s) / 2, 108 * s, 38 * s);
    const QSize muteSize = buttonSize(m_btnMute.get());
    place(m_btnMute.get(), QPoint(volumeX - muteSize.width(), rowY), muteSize);

    // With the editing player the timeline and the editing panel sit above the row. The rows of
    // the windowed layout above the timeline are hidden here, so the timeline starts at the top.
    if (GetPreviewPlayer() == nullptr) {
        const QRect above(0, 0, W, H - rowH);
        const int timelineTop = 0;
        LayoutEditingPanel(above);
        const int panelTop = m_btnSave->geometry().top();
        place(m_slider.GetWidget(), 0, timelineTop, W, panelTop - 4 - timelineTop);
    }

    // The corners of the full-screen window.
    if (CFullscreenWnd *window = GetFullScreenWindow()) {
        const QRect screen = window->geometry();
        m_cameraSwitch->move(screen.topLeft());
        m_cameraTabs->move(screen.left() + m_cameraSwitch->width() + 2, screen.top());
        const QSize full = buttonSize(m_btnFullScreen.get());
        m_btnFullScreen->setGeometry(screen.right() + 1 - full.width(), screen.top(), full.width(), full.height());
        const QSize leave = buttonSize(m_btnLeaveFullScreen.get());
        m_btnLeaveFullScreen->setGeometry(screen.right() + 1 - leave.width(), screen.top(), leave.width(),
                                          leave.height());
    }
}

// ---- which buttons show ----

void CSheartailAppView::setShownOrRecorded(QWidget *control, bool shown)
{
    if (!control)
        return;
    if (m_fullScreen != 0) {
        for (auto &[window, visible] : m_hiddenChildren) {
            if (window == control) {
                visible = shown;
                return;
            }
        }
    }
    control->setVisible(shown);
}

void CSheartailAppView::SetEditPanelVisibleButtonIndex(std::int32_t index)
{
    controls::CSkinButton *chosen = m_btnSaveAllFragments.get();
    if (index == 0)
        chosen = m_btnSaveSelectedFragment.get();
    else if (index == 3)
        chosen = m_btnSlicing.get();
    for (controls::CSkinButton *button : {m_btnCalcFileSize.get(), m_btnSaveSelectedFragment.get(),
                                          m_btnSaveAllFragments.get(), m_btnAddToBatch.get(), m_btnSlicing.get()})
        setShownOrRecorded(button, button == chosen);
    m_EditPanelVisibleButtonIndex = index == 2 ? 1 : index;
}

void CSheartailAppView::SetDeselectVisibleButtonIndex(std::int32_t index)
{
    setShownOrRecorded(m_btnCutFragment.get(), index == 0);
    setShownOrRecorded(m_btnCutPrevFragment.get(), index == 1);
    m_DeselectVisibleButtonIndex = index;
}

// ---- panel toggles and sizes ----

void CSheartailAppView::HideMediaLibrary(bool rememberWidth)
{
    m_ShowMediaLibrary = 0;
    if (rememberWidth)
        m_rememberedMediaLibraryWidth = m_mediaLibraryWidth * GetLayoutUnit();
    UpdateMediaLibraryPanel();
    RecalcLayout();
    if (QWidget *view = GetWidget())
        view->update();
}

void CSheartailAppView::ShowMediaLibraryColumn()
{
    m_ShowMediaLibrary = 1;
    const int remembered = m_rememberedMediaLibraryWidth;
    if (remembered > 0)
        m_mediaLibraryWidth = remembered / GetLayoutUnit();
    UpdateMediaLibraryPanel();
    RecalcLayout();
    if (QWidget *view = GetWidget())
        view->update();
}

void CSheartailAppView::MaximizeMediaLibrary()
{
    QWidget *view = GetWidget();
    if (!view)
        return;
    const int s = GetLayoutUnit();
    m_layout->editingAreaShown = 0;
    ShowEditingControls(false);
    if (QWidget *timeline = m_slider.GetWidget())
        timeline->hide();
    m_btnZoom->hide();
    m_scaleSlider->hide();
    if (m_sliderAddFiles)
        m_sliderAddFiles->hide();
    m_btnMaximizeMediaLibrary->hide();
    m_btnRestoreEditingArea->show();
    const ISliderControl *control = TimelineControl();
    m_layout->rememberedTimelineHeight =
        control ? control->GetControlHeight() : (m_slider.GetWidget() ? m_slider.GetWidget()->height() : 0);
    const int thinH = thinThickness(m_btnMaximizeMediaLibrary.get(), s);
    const int headerH = buttonSize(m_btnAddMediaFiles.get()).height();
    m_MediaLibraryHeight = std::max(view->height() - thinH - headerH - 1, 0);
    RecalcLayout();
    view->update();
}

void CSheartailAppView::RestoreEditingArea()
{
    QWidget *view = GetWidget();
    if (!view)
        return;
    const int s = GetLayoutUnit();
    m_layout->editingAreaShown = 1;
    ShowEditingControls(true);
    if (QWidget *timeline = m_slider.GetWidget())
        timeline->show();
    m_btnZoom->show();
    m_scaleSlider->show();
    m_btnMaximizeMediaLibrary->show();
    m_btnRestoreEditingArea->hide();
    const int thinH = thinThickness(m_btnMaximizeMediaLibrary.get(), s);
    const int headerH = buttonSize(m_btnAddMediaFiles.get()).height();
    m_MediaLibraryHeight =
        std::max(view->height() - m_layout->rememberedTimelineHeight - thinH - headerH - 97 + (m_tablet ? 0 : 48), 0);
    RecalcLayout();
    view->update();
}

void CSheartailAppView::OnViewSize()
{
    QWidget *view = GetWidget();
    if (!view || !m_btnAddMediaFiles || !m_layout->ready)
        return;
    const int s = GetLayoutUnit();
    if (m_fullScreen == 0) {
        const int H = view->height();
        const int thinH = thinThickness(m_btnMaximizeMediaLibrary.get(), s);
        const int headerH = buttonSize(m_btnAddMediaFiles.get()).height();
        if (m_layout->editingAreaShown != 0) {
            // The timeline keeps its remembered height, never less than its rows need; the space
            // below it is the layout's reserve. Its present height is not used: a window too low for
            // it squeezes it, and growing again gives it back.
            const ISliderControl *control = TimelineControl();
            const int timelineH = std::max(m_sliderHeight, control ? control->GetControlHeight() : 0);
            m_MediaLibraryHeight = std::max(H - thinH - headerH - timelineH - (48 * s + 2), 0);
        } else {
            m_MediaLibraryHeight = std::max(H - thinH - headerH - 2, 0);
        }
    }
    RecalcLayout();
    view->update();
}

void CSheartailAppView::OnFrameMaximized()
{
    m_layout->frameMaximized = true;
    if (m_layout->editingAreaShown == 0 && GetWidget()) {
        const int s = GetLayoutUnit();
        m_MediaLibraryHeight = std::max(GetWidget()->height() - thinThickness(m_btnMaximizeMediaLibrary.get(), s) -
                                            buttonSize(m_btnAddMediaFiles.get()).height() - 1,
                                        0);
    }
    RecalcLayout();
}

void CSheartailAppView::OnFrameRestored()
{
    if (m_layout->frameMaximized) {
        m_layout->frameMaximized = false;
        if (m_layout->editingAreaShown == 0 && GetWidget()) {
            const int s = GetLayoutUnit();
            m_MediaLibraryHeight = std::max(GetWidget()->height() - thinThickness(m_btnMaximizeMediaLibrary.get(), s) -
                                                buttonSize(m_btnAddMediaFiles.get()).height() - 1,
                                            0);
        }
    }
    RecalcLayout();
}

void CSheartailAppView::OnCompositionChanged(bool compositionEnabled)
{
    // The five pop-ups over the video are see-through only while the desktop composes.
    m_mediaLibraryPlayerSlider->setWindowOpacity(compositionEnabled ? 150 / 255.0 : 1.0);
    for (QWidget *popup : std::initializer_list<QWidget *>{m_cameraSwitch.get(), m_cameraTabs.get(),
                                                           m_btnFullScreen.get(), m_btnLeaveFullScreen.get()})
        popup->setWindowOpacity(compositionEnabled ? 200 / 255.0 : 1.0);
}

void CSheartailAppView::OnFrameMoved(int x, int y)
{
    (void)x, (void)y;
    if (m_progress && m_progress->IsWindow() && m_progress->IsWindowVisible() && m_pMainFrame) {
        // The progress window keeps its place beside the frame.
        const QPoint delta = m_pMainFrame->pos() - m_layout->lastFramePos;
        if (!m_layout->lastFramePos.isNull() && !delta.isNull())
            if (QWidget *progress = m_progress->GetWidget())
                progress->move(progress->pos() + delta);
    }
    if (m_pMainFrame)
        m_layout->lastFramePos = m_pMainFrame->pos();
    if (m_fullScreen == 0 && m_videoWindow)
        placeVideoPopups(m_videoWindow->geometry());
    KeepSecondCameraWindowInPlace();
    PlaceDragFilesWindow();
}

void CSheartailAppView::PlaceDragFilesWindow()
{
    if (!m_sliderAddFiles || !m_sliderAddFiles->isVisible())
        return;
    const ISliderControl *control = TimelineControl();
    QWidget *view = GetWidget();
    if (!control || !view)
        return;
    RECT rect{};
    control->GetScreenRect(rect);
    const QPoint topLeft = view->mapFromGlobal(QPoint(rect.left, rect.top));
    m_sliderAddFiles->setGeometry(topLeft.x(), topLeft.y(), std::max(static_cast<int>(rect.right - rect.left), 0),
                                  std::max(static_cast<int>(rect.bottom - rect.top), 0));
    m_sliderAddFiles->update();
}
