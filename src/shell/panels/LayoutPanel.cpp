/*
 * Computes and applies the geometry of the view's child controls and pop-ups, and keeps the sizes
 * and flags it depends on. RecalcLayout settles the library column's stored width, then
 * RecalcControlLayout either builds the full-screen strip or measures shared bands once and passes
 * them to the column, side panels, video area and transport row, finishing with the editing row.
 * Toggles and resize handlers change m_state, or options through the host, before they ask for a
 * new layout. Steps called through m_steps rather than directly go by way of the owner. The last
 * methods choose which window a player draws into.
 */
#include "shell/panels/LayoutPanel.h"

#include "shell/CFullscreenWnd.h"
#include "shell/CMainFrame.h"
#include "shell/CSkinStaticVideoWindow.h"
#include "shell/ViewHelpers.h"
#include "shell/ViewOptions.h"

#include "components/slider/SliderApi.h"
#include "controls/CSimpleSlider.h"
#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "controls/CSkinEditBG.h"
#include "controls/CSkinEditFramesEx.h"
#include "controls/CSkinMapTab.h"
#include "controls/CSkinProjectTab.h"
#include "controls/CSkinSearchCtrl.h"
#include "controls/CSkinStatic.h"
#include "controls/CSkinStaticDragSource.h"
#include "controls/CSkinThinButton.h"
#include "controls/CSliderAddFilesWindow.h"
#include "controls/CTimelineSliderHintWindow.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "player/CMpegPlayerAdv.h"
#include "player/CPlayerAdvBase.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMenuBar>
#include <QWidget>

#include <algorithm>
#include <initializer_list>

namespace shell {

namespace {

// The search box's narrowest useful width (normal units).
constexpr int kSearchMinWidth = 100;


// The information panel's rows under the library header: the Input button's top, the Output
// button's top below the Input button, and the Output section's three labels below the Output
// button (the last, two lines tall, ends 108 pixels down) with a margin.
constexpr int kPanelInputTop = 4;
// Has to clear the Input section's last label: it starts 129 below the button and is at most 16
// tall, so it ends at 145 and 160 leaves 15 pixels before the Output button.
constexpr int kPanelOutputGap = 160;
constexpr int kPanelOutputRows = 108 + 4;
// The library's least height, which the least view holds.
constexpr int kLeastLibraryHeight = 300;

// A skinned button is as large as its art's frame; without art, as its window.
QSize buttonSize(const controls::CSkinButton *button)
{
    // QSize() is -1 by -1, not 0 by 0. place() clamps that to nothing, but a sum of widths would
    // come out one pixel short for a null button.
    if (!button)
        return QSize();
    if (button->GetBitmapId() != 0)
        return QSize(button->FrameWidth(), button->FrameHeight());
    return button->size();
}

// A thin button's thickness: its art's, else 8 units.
int thinThickness(const controls::CSkinThinButton *button, int s)
{
    // Only the fallback scales with the unit (8, or 16 at unit 2); the art's thickness is taken as
    // the button reports it.
    return button && button->ThumbThickness() > 0 ? button->ThumbThickness() : 8 * s;
}

// Places a child; sizes below 0 become 0.
void place(QWidget *control, int x, int y, int width, int height)
{
    // Callers subtract freely and rely on this clamp: in a narrow or low view the differences go
    // negative, and the control then just takes no room.
    if (control)
        control->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
}

void place(QWidget *control, QPoint at, QSize size)
{
    place(control, at.x(), at.y(), size.width(), size.height());
}

// The drag-files window over the rectangle the timeline control reports (screen coordinates).
void placeOverTimeline(QWidget &window, ISliderControl *control)
{
    if (!control)
        return;
    // A RECT's right and bottom lie just outside it, while a QRect built from two points includes
    // both, hence the -1. Left 10 and right 110 become columns 10 to 109, a width of 100.
    RECT rect{};
    control->GetScreenRect(rect);
    const QRect screen(QPoint(rect.left, rect.top), QPoint(rect.right - 1, rect.bottom - 1));
    // A top-level window is positioned in screen coordinates, a child in those of its parent, so
    // the same rectangle is mapped only for a child.
    const QWidget *parent = window.isWindow() ? nullptr : window.parentWidget();
    window.setGeometry(parent ? QRect(parent->mapFromGlobal(screen.topLeft()), screen.size()) : screen);
}

} // namespace

LayoutPanel::LayoutPanel(ILayoutPanelHost &host, ILayoutSteps &steps, platform::ui::Window &view,
                         const WindowOptions &options)
    : m_host(host), m_steps(steps), m_view(view), m_options(options)
{}

int LayoutPanel::MediaLibraryHeight() const
{
    return m_options.m_MediaLibraryHeight;
}

LayoutPanel::~LayoutPanel() = default;

// The stored width is corrected before the controls are placed, so that the pass does not work
// from a stale one. When growing the frame calls back in here, the nested call still places the
// controls for the new size and skips just the last block.
void LayoutPanel::RecalcLayout()
{
    if (QWidget *view = m_view.GetWidget()) {
        UpdateMediaLibraryWidth();
        RecalcControlLayout(view->rect());
    }
    // The frame's least size follows the column and the panels, as the window system would ask it
    // at every sizing. A frame it grows lays the view out again from inside this call: that pass
    // leaves the size alone.
    static bool applyingMinimum = false; // GUI thread
    CMainFrame *frame = m_host.MainFrame();
    if (frame && m_state.ready && !applyingMinimum) {
        applyingMinimum = true;
        frame->ApplyMinTrackSize();
        applyingMinimum = false;
    }
}

// Turns the stored width into the width to lay out, without changing the stored one: 0 with a
// preview project, the thin button's width when the library is hidden, otherwise the scaled width
// limited by the room in the view.
int LayoutPanel::DefaultLayoutMediaLibraryWidth() const
{
    if (m_host.IsPreviewProjectLoaded())
        return 0;
    const LayoutControls c = m_host.Controls();
    if (m_options.m_ShowMediaLibrary == 0)
        return c.hideMediaLibrary ? c.hideMediaLibrary->width() : 0;
    const int scale = LayoutUnit();
    const int width = m_state.mediaLibraryWidth * scale;
    const int minimum = scale * (c.hideMediaLibrary ? c.hideMediaLibrary->ThumbThickness() : 0);
    const QWidget *view = m_view.GetWidget();
    // A column already at or below the thin button's thickness is not narrowed further, so the
    // button that hides the library keeps its place.
    if (!view || width <= minimum)
        return width;
    // A window narrower than the column and the reserve beside it narrows the column for as long as
    // it stays so; the chosen width comes back with the room.
    const int reserve = 700 * scale + (IsMapPanelVisible() ? m_options.m_MapExtentionBarWidth1 : 0);
    // At unit 1 with no map panel, a stored width of 400 in a view 1000 wide gives min(400, 1000 -
    // 700) = 300. At 1100 it is 400 again, and a view of 700 or less gives 0.
    return std::min(width, std::max(view->width() - reserve, 0));
}

void LayoutPanel::UpdateMediaLibraryWidth()
{
    // The stored width is in normal-mode units.
    const int scale = LayoutUnit();
    // While a preview project is loaded the layout gives the column no width; the stored width
    // stays for afterwards.
    if (m_host.IsPreviewProjectLoaded())
        return;
    const LayoutControls c = m_host.Controls();
    if (m_options.m_ShowMediaLibrary == 0) {
        // Hiding replaces the chosen width with the thin button's. The chosen one survives only in
        // rememberedMediaLibraryWidth, which is why HideMediaLibrary fills that before it lays
        // out.
        m_state.mediaLibraryWidth = c.hideMediaLibrary ? c.hideMediaLibrary->width() / scale : 0;
        return;
    }
    const int current = m_state.mediaLibraryWidth * scale;
    // The limit is scaled here and divided back when stored, so the comparison is in scaled pixels
    // while the state stays in normal units.
    const int minimum = scale * (c.hideMediaLibrary ? c.hideMediaLibrary->ThumbThickness() : 0);
    if (current <= minimum)
        m_state.mediaLibraryWidth = minimum / scale;
    // A window narrower than the column and its reserve narrows only the laid-out column: the
    // stored width stays, so growing the window brings it back.
}

// Places the controls inside client, in the view's own coordinates. The helpers take the bands as
// given, so a size that several of them share is changed in measureBands and not in one of them.
void LayoutPanel::RecalcControlLayout(const QRect &client)
{
    if (!m_view.GetWidget())
        return;
    const LayoutControls c = m_host.Controls();
    // The strip needs a player. Full screen without one falls through to the windowed layout,
    // where the bands' fullScreen flag drops the information panel and the side bar.
    if (m_state.fullScreen != 0 && ActivePlayer()) {
        layoutFullScreen(c, client);
        return;
    }
    if (!m_state.ready)
        return;
    const Bands bands = measureBands(c, client);
    layoutLibraryColumn(c, bands);
    if (bands.ioPanel)
        layoutInfoPanel(c, bands);
    if (bands.sideBar)
        layoutSideBar(c, bands);
    // The picture's rectangle comes first because the transport row hangs below its bottom edge
    // and is centred on its width.
    const QRect video = layoutVideoArea(c, bands);
    layoutTransportRow(c, bands, video);
    LayoutEditingPanel(client);
    // Comes last because the drag-files window copies the rectangle of the timeline, which the
    // library column step has just moved.
    m_steps.PlaceDragFilesWindow();
}

// Measures what the later steps share. The upper band runs from 0 to upperBottom and holds the
// header, library, video and transport row; the timeline and the editing row lie below it. The
// column is the library plus, when shown, the information panel, as wide as its Input button.
LayoutPanel::Bands LayoutPanel::measureBands(const LayoutControls &c, const QRect &client) const
{
    Bands b;
    b.s = LayoutUnit();
    b.width = client.width();
    b.height = client.height();
    b.fullScreen = m_state.fullScreen != 0;
    b.headerH = buttonSize(c.addMediaFiles).height();
    // In full screen the library area counts as 0, so the upper band shrinks to the header alone.
    b.upperBottom = b.headerH + libraryAreaHeight();
    b.thinH = thinThickness(c.maximizeMediaLibrary, b.s);
    b.libraryWidth = m_steps.LayoutMediaLibraryWidth();
    b.ioPanel = m_options.m_ShowInputOutputPanel1 != 0 && !b.fullScreen;
    b.column = b.libraryWidth + (b.ioPanel ? buttonSize(c.input).width() : 0);
    b.sideBar = IsMapPanelVisible() && !b.fullScreen;
    b.barWidth = b.sideBar ? std::max(m_options.m_MapExtentionBarWidth1, 0) : 0;
    // Without a side bar the bar's width is 0 and barLeft is the view's right edge. With a view of
    // 1200 and a bar of 300 it is 900.
    b.barLeft = b.width - b.barWidth;
    // The margin around the picture follows its bitmap; 6 by 1 stands in when the bitmap is
    // missing, so the rows still keep their distance.
    const QImage margin = m_host.Bitmap(394);
    b.marginW = margin.isNull() ? 6 : platform::ui::LogicalSize(margin).width();
    b.marginH = margin.isNull() ? 1 : platform::ui::LogicalSize(margin).height();
    return b;
}

// Places the timeline, the library with its header, and the two thin bars. The header is filled
// from right to left, x being the left edge of the last control placed. As the column narrows the
// view buttons go first, then the search box, then the add button.
void LayoutPanel::layoutLibraryColumn(const LayoutLibraryColumn &c, const Bands &b)
{
    const int s = b.s;
    const bool previewProject = m_host.IsPreviewProjectLoaded();
    const int showLibrary = m_options.m_ShowMediaLibrary;
    const int headerH = b.headerH;
    const bool editingShown = m_state.editingAreaShown != 0;

    // The timeline band.
    const int timelineTop = b.thinH + b.upperBottom + 1 + (editingShown ? 1 : 0);
    // A folded editing area leaves bottom equal to top, so the timeline gets no height. Shown at
    // unit 1, with a view 900 high, a thin bar of 8 and upperBottom 440, it runs from 450 to 852,
    // the last 48 being kept for the editing controls.
    int timelineBottom = timelineTop;
    if (editingShown)
        timelineBottom = b.height - (m_state.editingControlsShown ? 48 * s : 0);
    place(c.timeline, 0, timelineTop, b.width, timelineBottom - timelineTop);

    // The column and its header, filled from the right.
    m_state.columnRight = b.column;
    // -1 marks that there is no information panel; 0 would be a real position, that of a panel
    // beside a column of no width.
    m_state.panelLeft = b.ioPanel ? b.libraryWidth : -1;
    const int thinW = thinThickness(c.hideMediaLibrary, s);
    int x = b.column - thinW;
    place(c.hideMediaLibrary, x, 0, thinW, headerH);
    // The two thin buttons share their left edge and take turns. The one that brings the library
    // back runs down the whole upper band, the one that hides it covers just the header.
    place(c.showMediaLibrary, x, 0, thinW, b.upperBottom);
    const bool headerActive = showLibrary != 0 && !previewProject && !b.fullScreen;
    const QSize addSize = buttonSize(c.addMediaFiles);
    const QSize extSize = buttonSize(c.extendedView);
    const QSize simpleSize = buttonSize(c.simpleView);
    const int searchMin = kSearchMinWidth * s;
    // With view buttons 20 wide, an add button of 60, a thin button of 8 and unit 1 the limit is
    // 100 + 20 + 20 + 60 + 8 + 6 = 214. Below it x stays beside the thin button, and the search
    // box gains the freed room.
    const bool checksFit = b.column >= searchMin + extSize.width() + simpleSize.width() + addSize.width() + thinW + 6;
    const bool addFits = b.column >= addSize.width() + thinW + 3;
    if (checksFit) {
        x -= simpleSize.width() + 1;
        place(c.simpleView, QPoint(x, (headerH - simpleSize.height()) / 2), simpleSize);
        x -= extSize.width() + 1;
        place(c.extendedView, QPoint(x, (headerH - extSize.height()) / 2), extSize);
    }
    // The search box takes what is left beside the add-media-files button.
    const int searchSpace = x - 2 - (addFits ? addSize.width() + 2 : 0);
    const int searchWidth = std::min(184 * s, searchSpace);
    // The search box goes before the add-media-files button does.
    const bool searchFits = addFits && searchWidth >= searchMin - 1;
    if (searchFits) {
        x -= searchWidth + 2;
        // Centred in the header at 38 units high; a lower header puts it at the top and cuts its
        // height to the header's.
        place(c.searchBox, x, std::max((headerH - 38 * s) / 2, 0), searchWidth, std::min(38 * s, headerH));
    }
    int captionRight = x - 2;
    if (addFits) {
        x -= addSize.width() + 2;
        place(c.addMediaFiles, QPoint(std::max(x, 0), 0), addSize);
        captionRight = x - 2;
    }
    const QString caption = c.mediaLibraryCaption->GetText();
    const QFont captionFont = platform::ui::FontFromLogFont(MakeViewFonts(s).e);
    // Measured in the font the view makes for this unit, with 8 pixels to spare, so the caption is
    // hidden as a whole rather than cut off when the controls leave too little room.
    const int captionWidth = QFontMetrics(captionFont).horizontalAdvance(caption) + 8;
    const bool captionFits = captionRight - 2 >= captionWidth;
    place(c.mediaLibraryCaption, 2, 0, captionRight - 2, headerH);
    // In full screen or with a preview project the visibility is left as it is: the layout moves
    // these buttons but must not bring back what was hidden for that mode.
    if (!previewProject && !b.fullScreen) {
        c.hideMediaLibrary->setVisible(showLibrary != 0);
        c.showMediaLibrary->setVisible(showLibrary == 0);
    }
    // The fit results become visibility only while the header is in use. With the library hidden,
    // showing these controls here would put them over a column that is only as wide as the thin
    // button.
    if (headerActive) {
        c.extendedView->setVisible(checksFit);
        c.simpleView->setVisible(checksFit);
        c.searchBox->setVisible(searchFits);
        c.addMediaFiles->setVisible(addFits);
        c.mediaLibraryCaption->setVisible(captionFits);
    }
    // The library is moved only while it is the view's own child; under another parent these
    // coordinates would not apply.
    if (QWidget *library = c.mediaLibrary)
        if (library->parentWidget() == m_view.GetWidget())
            place(library, 0, headerH, b.libraryWidth - (showLibrary ? 0 : thinW), b.upperBottom - headerH);

    // The bars that maximize the library and bring the editing area back, under the video margin.
    place(c.maximizeMediaLibrary, 0, b.upperBottom + b.marginH, b.width - 1, b.thinH);
    // Same rectangle as the bar above: one is shown with the editing area and the other without
    // it, so moving one means moving both.
    place(c.restoreEditingArea, 0, b.upperBottom + b.marginH, b.width - 1, b.thinH);
}

// Stacks the Input section over the Output section at fixed pixel distances that do not scale with
// the unit. InformationPanelHeight adds up the same distances to reserve the room, so a row moved
// or added here needs the same change there.
void LayoutPanel::layoutInfoPanel(const LayoutInfoPanel &c, const Bands &b)
{
    const int px = b.libraryWidth;
    const QSize inSize = buttonSize(c.input);
    place(c.input, QPoint(px, b.headerH + kPanelInputTop), inSize);
    const int inBottom = b.headerH + kPanelInputTop + inSize.height();
    // The captions painted above the values: "File:" 5 px below the input button.
    m_state.panelOrigin = inBottom - 4;
    // The language decides both the row height and the font: 14 in rows of 16 for Chinese, 12 in
    // rows of 14 otherwise. No language object counts as not Chinese.
    const InterfaceLanguage *language = GetApplicationLanguage();
    const bool chinese = language && language->GetInterfaceLanguageName().contains(QStringLiteral("CHINESE"));
    // Tall enough for the labels' font.
    const int labelHeight = chinese ? 16 : 14;
    place(c.inputFile, px + 10, inBottom + 17, 130, labelHeight);
    place(c.duration, px + 10, inBottom + 45, 130, labelHeight);
    // Byte size (1026), video (1027) and audio (1028), under their captions.
    place(c.movieInfo3, px + 10, inBottom + 73, 130, labelHeight);
    place(c.movieInfo2, px + 10, inBottom + 101, 130, labelHeight);
    place(c.movieInfo1, px + 10, inBottom + 129, 130, labelHeight);
    const QSize outSize = buttonSize(c.output);
    const int outTop = inBottom + kPanelOutputGap;
    place(c.output, QPoint(px, outTop), outSize);
    const int outBottom = outTop + outSize.height();
    place(c.outputFile, px + 10, outBottom + 18, 130, labelHeight);
    place(c.outputSize, px + 10, outBottom + 46, 130, labelHeight);
    place(c.selectedFragment, px + 10, outBottom + 73, 130, 35);
    // The casts give the braced list a single element type; without them the loop would not
    // compile, as the file labels have a type of their own.
    for (controls::CSkinStatic *label :
         {static_cast<controls::CSkinStatic *>(c.inputFile), c.duration, c.movieInfo1, c.movieInfo2, c.movieInfo3,
          static_cast<controls::CSkinStatic *>(c.outputFile), c.outputSize, c.selectedFragment}) {
        label->SetFontHeight(chinese ? 14 : 12);
        if (c.labelMenu)
            label->SetContextMenuHandle(c.labelMenu);
    }
}

// Places the map bar's header, the map and the sensors' bar under it. As the bar narrows, the
// coordinates turn compact first, then the level disappears, then the tabs.
void LayoutPanel::layoutSideBar(const LayoutSideBar &c, const Bands &b)
{
    const int barLeft = b.barLeft;
    const int barWidth = b.barWidth;
    const int collapseW = thinThickness(c.mapBarCollapse, b.s);
    const int tabsH = c.mapTabs->height();
    place(c.mapBarCollapse, barLeft + 1, 0, collapseW, tabsH);
    place(c.mapBarExpand, barLeft + 1, 0, collapseW, b.upperBottom);
    const int tabsW = c.mapTabs->width();
    // Back to the wide form before measuring: otherwise a bar that was once too narrow would keep
    // measuring the compact size and never return to the wide one.
    c.coords->SetCompact(false);
    const int levelW = c.level->GetSize().width();
    // With a thin button of 8, a level of 40, wide coordinates of 180 and tabs of 120 the sum is
    // 352, so a bar of 350 turns compact. If the compact form is 100 wide, the sum drops to 272
    // and the level stays.
    if (collapseW + levelW + c.coords->GetSize().width() + tabsW + 4 >= barWidth)
        c.coords->SetCompact(true);
    const QSize coords = c.coords->GetSize();
    place(c.coords, QPoint(barLeft + 1 + collapseW, 2), coords);
    place(c.level, QPoint(barLeft + 1 + collapseW + coords.width() + 2, 2), c.level->GetSize());
    c.level->setVisible(collapseW + levelW + coords.width() + tabsW + 4 < barWidth);
    c.mapTabs->move(b.width - 2 - tabsW, 2);
    // Tested without the level, which is hidden by the time this fails; the tabs therefore hold
    // out in a narrower bar than the level does.
    c.mapTabs->setVisible(collapseW + coords.width() + tabsW + 2 < barWidth);
    const int mapTop = 2 + tabsH + 4;
    const int sensorsTop = b.upperBottom - (m_options.m_CurSensorsWindowHeight1 - 1);
    const int sensorsH = thinThickness(c.sensorsSmall, b.s);
    // Both sensor buttons get the same strip, so whichever is visible sits at the top edge of the
    // sensors' area.
    place(c.sensorsSmall, barLeft + 1, sensorsTop, barWidth - 1, sensorsH);
    place(c.sensorsLarge, barLeft + 1, sensorsTop, barWidth - 1, sensorsH);
    // With sensors on, the map ends a pixel above their strip; with them off it takes the room
    // down to the end of the upper band.
    const int mapBottom = m_options.m_SensorsEnabled ? sensorsTop - 1 : b.upperBottom;
    place(c.mapWindow, barLeft + 1, mapTop, barWidth - 1, mapBottom - mapTop);
}

// Gives the picture what is left between column and side bar, under the header and above the
// transport row, and returns it for that row to align to. Both sizes are clamped, so the rectangle
// is empty rather than negative in a small view.
QRect LayoutPanel::layoutVideoArea(const LayoutControls &c, const Bands &b)
{
    const int s = b.s;
    const QSize playSize = buttonSize(c.play);
    // The row is as high as its tallest member: the time field with 4 to spare, the volume slider,
    // or the Play button with 4 to spare. layoutFullScreen uses the same formula, and the two
    // should stay equal.
    const int rowH = std::max({34 * s + 4, 38 * s, playSize.height() + 4});
    const int videoLeft = b.column + b.marginW;
    const int videoRight = b.sideBar ? b.barLeft : b.width - b.marginW;
    const int videoTop = b.headerH;
    const int transportTop = b.upperBottom - rowH;
    const QRect video(videoLeft, videoTop, std::max(videoRight - videoLeft, 0), std::max(transportTop - videoTop, 0));
    place(c.projectTabs, b.column, 0, (b.sideBar ? b.barLeft : b.width) - b.column, b.headerH);
    place(c.videoWindow, video.topLeft(), video.size());
    // The second window lies over the right half of the first, which keeps its full width.
    place(c.videoWindow2, video.left() + video.width() / 2, video.top(), video.width() / 2, video.height());
    place(c.zoomHint, video.left(), video.bottom() - 20 * s, video.width(), 20 * s);
    placeVideoPopups(c, video);
    return video;
}

// Fills the row under the picture from both ends, the time field and duration from the left, the
// screenshot buttons, volume and mute from the right, and then fits the transport buttons in
// between.
void LayoutPanel::layoutTransportRow(const LayoutTransportRow &c, const Bands &b, const QRect &video)
{
    const int s = b.s;
    const int videoLeft = video.left();
    const int videoRight = b.sideBar ? b.barLeft : b.width - b.marginW;
    const int fieldMode = c.position->GetTimeMode();
    // The time form is a digit longer than the frame form: the field widens to show it whole.
    const QSize fieldSize =
        (fieldMode == 0 || fieldMode == 1) ? QSize(c.position->WidthForText(150 * s), 34 * s) : QSize(0, 0);
    // QRect::bottom() is the last row inside, so +1 is the first row below the picture and 2 is
    // the gap. A picture from 36 and 300 high has bottom 335, which puts the row at 338.
    const int rowY = video.bottom() + 1 + 2;
    place(c.position, QPoint(videoLeft + b.marginW + 2, rowY), fieldSize);
    const ISliderControl *control = m_steps.TimelineControl();
    const int durationW = (control && control->GetTimeMode() == 1 ? 82 : 89) * s;
    const int durationX = videoLeft + b.marginW + 2 + fieldSize.width() + 7;
    place(c.duration2, durationX, rowY + (34 * s - 14 * s) / 2, durationW, 14 * s);
    const std::initializer_list<controls::CSkinButton *> transport = {c.prevKeyFrame, c.prevFrame, c.play,
                                                                      c.stop,         c.nextFrame, c.nextKeyFrame};
    int transportWidth = 0;
    for (const controls::CSkinButton *button : transport)
        transportWidth += buttonSize(button).width();
    const QSize shotSize = buttonSize(c.screenshot);
    const QSize browseSize = buttonSize(c.browseScreenshot);
    const int shotX = videoRight - 2 - shotSize.width();
    place(c.screenshot, QPoint(shotX, rowY), shotSize);
    place(c.browseScreenshot, QPoint(shotX - 2 - browseSize.width(), rowY), browseSize);
    // The slider is 108 wide but only 100 is reserved. At unit 1 with a margin of 6 it ends at
    // shotX - browse width - 15, which is 13 pixels before the browse button.
    const int volumeX = shotX - (browseSize.width() + 100 * s + b.marginW + 17);
    place(c.volume, volumeX, rowY, 108 * s, 38 * s);
    const QSize muteSize = buttonSize(c.mute);
    const int muteX = volumeX - muteSize.width();
    place(c.mute, QPoint(muteX, rowY), muteSize);
    // Centred under the picture, but ending before the mute button where the column is narrow.
    int x = std::max(std::min(videoLeft + (video.width() - transportWidth) / 2, muteX - 2 - transportWidth),
                     durationX + durationW + 1);
    // The start taken above is the centred one, moved left to clear mute, but never left of the
    // duration's end. That last limit wins, so in a very narrow view the buttons run towards mute
    // rather than over the duration.
    for (controls::CSkinButton *button : transport) {
        const QSize size = buttonSize(button);
        place(button, QPoint(x, rowY), size);
        // Pause is put exactly over Play and adds nothing to x, so switching between the two does
        // not shift the row.
        if (button == c.play)
            place(c.pause, QPoint(x, rowY), buttonSize(c.pause));
        x += size.width();
    }
}

// Lays one row of controls along the bottom of client, which is the whole view in a window and the
// part above the transport strip in full screen. Markers, time fields and saving come first and
// keep their place; toggles, zoom and scale share the room left over.
void LayoutPanel::LayoutEditingPanel(const QRect &client)
{
    const LayoutControls c = m_host.Controls();
    const int s = LayoutUnit();
    const int W = client.width();
    const int H = client.height();
    const bool fullScreen = m_state.fullScreen != 0;
    const int headerH = buttonSize(c.addMediaFiles).height();
    const int upperBottom = headerH + libraryAreaHeight();
    const int thinH = thinThickness(c.restoreEditingArea, s);
    const QSize fieldSize(184 * s, 36 * s);
    const std::initializer_list<controls::CSkinButton *> sized = {c.markerKind,   c.addBeginMarker, c.addEndMarker,
                                                                  c.audioSilence, c.save,           c.browseOutput};
    int sum = 0;
    for (const controls::CSkinButton *button : sized)
        sum += buttonSize(button).width();
    // The row's start stays on the view in a narrow window. A row too wide for the view moves left
    // and then narrows its gaps, so that its right end (save and browse) stays on the view.
    int rowStart = std::max((W + (m_state.tablet ? 0 : 440) - sum - 886) / 2 - 30, 0);
    // The 4 covers the two narrow joins of 2 pixels, between the time fields and between save and
    // browse. The five wide gaps are counted apart because they can shrink.
    const int fixedWidth = sum + 2 * fieldSize.width() + 4;
    int gap = 18 * s;
    // At unit 1 with buttons totalling 300, fixedWidth is 300 + 368 + 4 = 672. A view 740 wide has
    // 736 to use but needs 762, so the row starts at 0 and the gap becomes 64 / 5 = 12 instead of
    // 18. Below 2 it shrinks no further.
    if (rowStart + fixedWidth + 5 * gap > W - 4) {
        rowStart = std::max(W - 4 - fixedWidth - 5 * gap, 0);
        if (rowStart == 0)
            gap = std::clamp((W - 4 - fixedWidth) / 5, 2, gap);
    }
    int x = rowStart;
    const int bottom = H - 6;
    const int highest = upperBottom + thinH + 7;
    // Aligns bottoms, not tops, 6 pixels above the lower edge, so controls of unequal height stand
    // on one line. In a low view the second limit wins and keeps them under the thin bar.
    const auto top = [bottom, highest](int height) { return std::max(bottom - height, highest); };
    const auto put = [&](QWidget *control, QSize size, int gapAfter) {
        place(control, QPoint(x, top(size.height())), size);
        x += size.width() + gapAfter;
    };
    put(c.markerKind, buttonSize(c.markerKind), gap);
    put(c.addBeginMarker, buttonSize(c.addBeginMarker), gap);
    put(c.addEndMarker, buttonSize(c.addEndMarker), gap);
    put(c.audioSilence, buttonSize(c.audioSilence), gap);
    put(c.begin, fieldSize, 2);
    put(c.end, fieldSize, gap);
    put(c.save, buttonSize(c.save), 2);
    put(c.browseOutput, buttonSize(c.browseOutput), gap);
    // The last call added a gap after browse; taking it off leaves the row's real right end, from
    // which the room for toggles and slider is measured.
    const int rowEnd = x - gap;
    // The buttons the editing controls keep hidden outside full screen follow in the same row:
    // fragments, the save panel's button and the drop-downs.
    for (controls::CSkinButton *button :
         {c.removeMarkers, c.keepFragment, c.cutFragment, c.cutDropDown, c.invert, c.saveDropDown, c.startPreview}) {
        // The two cut buttons are alternatives, of which SetDeselectVisibleButtonIndex shows at
        // most one, so they share a place. The 0 after them makes the drop-down touch the button
        // it belongs to.
        if (button == c.cutFragment)
            place(c.cutPrevFragment, QPoint(x, top(buttonSize(button).height())), buttonSize(c.cutPrevFragment));
        put(button, buttonSize(button), button == c.cutFragment ? 0 : 2);
    }
    // These five share one place and x does not advance, because SetEditPanelVisibleButtonIndex
    // shows just one of them at a time.
    for (controls::CSkinButton *button :
         {c.calcFileSize, c.saveSelectedFragment, c.saveAllFragments, c.addToBatch, c.slicing})
        place(button, QPoint(x, top(buttonSize(button).height())), buttonSize(button));

    // The timeline's strip toggles before the row, else after it; the zoom button and the scale
    // slider at the right end, the slider narrowed to the room left. What finds no room at all is
    // folded away (the View menu holds the same commands).
    int togglesWidth = 0;
    for (const controls::CSkinButton *toggle : {c.waveformOn, c.framesOn})
        togglesWidth += buttonSize(toggle).width() + 2;
    int freeLeft = rowEnd + 18 * s;
    int left = -1;
    // With two toggles of 30 the width is 64, so the row must start at 86 or further for them to
    // stand before it at unit 1. Failing both places, left stays -1 and they get no size.
    if (rowStart >= 4 + togglesWidth + 18 * s) {
        left = 4;
    } else if (freeLeft + togglesWidth <= W - 4) {
        left = freeLeft;
        freeLeft += togglesWidth + 18 * s;
    }
    for (controls::CSkinButton *toggle : {c.waveformOn, c.framesOn}) {
        // On and off forms of a toggle lie on top of each other; the step to the next pair follows
        // the size of the on form.
        controls::CSkinButton *twin = toggle == c.waveformOn ? c.waveformOff : c.framesOff;
        const QSize size = left < 0 ? QSize(0, 0) : buttonSize(toggle);
        place(toggle, QPoint(std::max(left, 0), top(size.height())), size);
        place(twin, QPoint(std::max(left, 0), top(size.height())), left < 0 ? QSize(0, 0) : buttonSize(twin));
        if (left >= 0)
            left += size.width() + 2;
    }
    const QSize zoomSize = buttonSize(c.zoom);
    if (fullScreen) {
        // The strip shows the zoom button without the scale slider: the button takes the right end.
        const bool fits = W - 4 - zoomSize.width() >= freeLeft;
        place(c.zoom, QPoint(fits ? W - 4 - zoomSize.width() : W - 4, top(zoomSize.height())),
              fits ? zoomSize : QSize(0, 0));
        return;
    }
    // At unit 1 with a view 1000 wide, a zoom button of 30 and freeLeft 800 the room is 164 and
    // the slider gets its full 150. From freeLeft 905 the room is 59, under the 60 it needs, and
    // slider and zoom button both fold away.
    const int room = W - 4 - freeLeft - zoomSize.width() - 2;
    const int scaleWidth = std::min(150 * s, room);
    if (scaleWidth >= 60 * s) {
        const QSize scaleSize(scaleWidth, 38 * s);
        place(c.scale, QPoint(W - 4 - scaleWidth, top(scaleSize.height())), scaleSize);
        place(c.zoom, QPoint(W - 6 - scaleWidth - zoomSize.width(), top(zoomSize.height())), zoomSize);
    } else {
        place(c.scale, W - 4, top(0), 0, 0);
        place(c.zoom, W - 4, top(0), 0, 0);
    }
}

// Places the pop-ups over the picture. They are positioned in screen coordinates and do not follow
// the view by themselves, so this runs with each video layout and again from OnFrameMoved.
void LayoutPanel::placeVideoPopups(const LayoutControls &c, const QRect &video)
{
    QWidget *view = m_view.GetWidget();
    if (!view)
        return;
    const QPoint origin = view->mapToGlobal(video.topLeft());
    // The bitmap's height is used unless it is too low to grab; then the slider is 12 units high.
    // It is set up from the picture's lower edge.
    const int sliderH = std::max(c.previewSlider->GetBitmapHeight(), 12 * LayoutUnit());
    c.previewSlider->setGeometry(origin.x(), origin.y() + video.height() - sliderH, video.width(), sliderH);
    c.cameraSwitch->move(origin);
    c.cameraTabs->move(origin.x() + c.cameraSwitch->width() + 2, origin.y());
    const QSize full = buttonSize(c.fullScreen);
    c.fullScreen->setGeometry(origin.x() + video.width() - full.width(), origin.y(), full.width(), full.height());
    const QSize leave = buttonSize(c.leaveFullScreen);
    c.leaveFullScreen->setGeometry(origin.x() + video.width() - leave.width(), origin.y(), leave.width(),
                                   leave.height());
}

// Places the transport strip along the bottom and, for the editing player, the timeline and
// editing row above it. It works without the bands, since the column and side panels have no part
// in this mode.
void LayoutPanel::layoutFullScreen(const LayoutControls &c, const QRect &client)
{
    // The strip along the bottom of the screen.
    const int s = LayoutUnit();
    const int W = client.width();
    const int H = client.height();
    const QSize playSize = buttonSize(c.play);
    const int rowH = std::max({34 * s + 4, 38 * s, playSize.height() + 4});
    // At unit 1 with a row of 38 the buttons start at H - 36. The volume slider, 4 higher than the
    // 34 it is centred on, starts at H - 38 and ends exactly at H.
    const int rowY = H - rowH + 2;
    const int fieldW = c.position->WidthForText(150 * s);
    place(c.position, 5, rowY, fieldW, 34 * s);
    const ISliderControl *control = m_steps.TimelineControl();
    const int durationW = (control && control->GetTimeMode() == 1 ? 82 : 89) * s;
    const int durationX = 5 + fieldW + 12;
    place(c.duration2, durationX, rowY + 10 * s, durationW, 14 * s);
    const std::initializer_list<controls::CSkinButton *> transport = {c.prevKeyFrame, c.prevFrame, c.play,
                                                                      c.stop,         c.nextFrame, c.nextKeyFrame};
    int width = 0;
    for (const controls::CSkinButton *button : transport)
        width += buttonSize(button).width();
    // Centred on the screen, or directly after the duration where centring would overlap it.
    int x = std::max((W - width) / 2, durationX + durationW + 1);
    for (controls::CSkinButton *button : transport) {
        place(button, QPoint(x, rowY), buttonSize(button));
        if (button == c.play)
            place(c.pause, QPoint(x, rowY), buttonSize(c.pause));
        x += buttonSize(button).width();
    }
    const QSize shotSize = buttonSize(c.screenshot);
    const QSize browseSize = buttonSize(c.browseScreenshot);
    const int shotX = W - 2 - shotSize.width();
    place(c.screenshot, QPoint(shotX, rowY), shotSize);
    place(c.browseScreenshot, QPoint(shotX - 2 - browseSize.width(), rowY), browseSize);
    const int volumeX = shotX - (browseSize.width() + 100 * s + 6 + 17);
    // Centred on the buttons, so that the slider, higher than they are, ends at the screen's edge.
    place(c.volume, volumeX, rowY + (34 * s - 38 * s) / 2, 108 * s, 38 * s);
    const QSize muteSize = buttonSize(c.mute);
    place(c.mute, QPoint(volumeX - muteSize.width(), rowY), muteSize);

    // With the editing player the timeline and the editing panel sit above the row. The rows of
    // the windowed layout above the timeline are hidden here, so the timeline starts at the top.
    if (m_steps.PreviewPlayer() == nullptr) {
        const QRect above(0, 0, W, H - rowH);
        const int timelineTop = 0;
        // The editing row has to be placed first: the timeline below takes its height from where
        // the save button ended up, stopping 4 pixels above it.
        LayoutEditingPanel(above);
        const int panelTop = c.save->geometry().top();
        place(c.timeline, 0, timelineTop, W, panelTop - 4 - timelineTop);
    }

    // The corners of the full-screen window.
    if (CFullscreenWnd *window = FullScreenWindow()) {
        // The pop-ups follow the full-screen window rather than the picture. QRect::right() is the
        // last column inside, hence the +1: on a screen from 0 to 1919 a button 40 wide starts at
        // 1880.
        const QRect screen = window->geometry();
        c.cameraSwitch->move(screen.topLeft());
        c.cameraTabs->move(screen.left() + c.cameraSwitch->width() + 2, screen.top());
        const QSize full = buttonSize(c.fullScreen);
        c.fullScreen->setGeometry(screen.right() + 1 - full.width(), screen.top(), full.width(), full.height());
        const QSize leave = buttonSize(c.leaveFullScreen);
        c.leaveFullScreen->setGeometry(screen.right() + 1 - leave.width(), screen.top(), leave.width(),
                                       leave.height());
    }
}

// ---- which buttons show ----

void LayoutPanel::setShownOrRecorded(QWidget *control, bool shown)
{
    if (!control)
        return;
    // A child listed as hidden for full screen is not touched; only the visibility recorded for it
    // changes, so the request takes effect on leaving and nothing pops up over the picture. A
    // control that is not in the list is switched at once.
    if (m_state.fullScreen != 0) {
        for (auto &[window, visible] : m_hiddenChildren) {
            if (window == control) {
                visible = shown;
                return;
            }
        }
    }
    control->setVisible(shown);
}

// Shows one of the five save-side buttons and hides the rest: 0 is the selected fragment, 3
// slicing, and other values fall back to saving all fragments.
void LayoutPanel::SetEditPanelVisibleButtonIndex(int index)
{
    const LayoutControls c = m_host.Controls();
    controls::CSkinButton *chosen = c.saveAllFragments;
    if (index == 0)
        chosen = c.saveSelectedFragment;
    else if (index == 3)
        chosen = c.slicing;
    for (controls::CSkinButton *button :
         {c.calcFileSize, c.saveSelectedFragment, c.saveAllFragments, c.addToBatch, c.slicing})
        setShownOrRecorded(button, button == chosen);
    // 1 and 2 show the same button, so 2 is stored as 1 and a single value stands for that choice.
    m_host.StoreEditPanelVisibleButtonIndex(index == 2 ? 1 : index);
}

// 0 shows the cut button and 1 the one for the previous fragment; another value hides both, yet is
// still stored.
void LayoutPanel::SetDeselectVisibleButtonIndex(int index)
{
    const LayoutControls c = m_host.Controls();
    setShownOrRecorded(c.cutFragment, index == 0);
    setShownOrRecorded(c.cutPrevFragment, index == 1);
    m_host.StoreDeselectVisibleButtonIndex(index);
}

// Switches visibility and the editingAreaShown flag only. Heights and positions stay as they were,
// so a caller that needs them adjusted has to lay out afterwards; MaximizeMediaLibrary and
// RestoreEditingArea do the whole job.
void LayoutPanel::UpdateEditingAreaVisibility(bool libraryMaximized)
{
    const LayoutControls c = m_host.Controls();
    m_state.editingAreaShown = libraryMaximized ? 0 : 1;
    setShown(c.maximizeMediaLibrary, !libraryMaximized);
    setShown(c.restoreEditingArea, libraryMaximized);
    ShowEditingControls(!libraryMaximized);
    setShown(c.timeline, !libraryMaximized);
    setShown(c.zoom, !libraryMaximized);
    setShown(c.scale, !libraryMaximized);
}

// ---- panel toggles and sizes ----

void LayoutPanel::HideMediaLibrary(bool rememberWidth)
{
    // The option changes first because the layout reads it. The width is remembered in scaled
    // pixels and before the layout, which would otherwise have replaced it with the thin button's.
    m_host.SetShowMediaLibrary(0);
    if (rememberWidth)
        m_state.rememberedMediaLibraryWidth = m_state.mediaLibraryWidth * LayoutUnit();
    m_steps.UpdateMediaLibraryPanel();
    m_steps.RecalcLayout();
    if (QWidget *view = m_view.GetWidget())
        view->update();
}

void LayoutPanel::ShowMediaLibraryColumn()
{
    m_host.SetShowMediaLibrary(1);
    // Divided back to normal units: 400 at unit 2 is remembered as 800 and returns as 400. With
    // nothing remembered the current stored width stays.
    const int remembered = m_state.rememberedMediaLibraryWidth;
    if (remembered > 0)
        m_state.mediaLibraryWidth = remembered / LayoutUnit();
    m_steps.UpdateMediaLibraryPanel();
    m_steps.RecalcLayout();
    if (QWidget *view = m_view.GetWidget())
        view->update();
}

// The library height that leaves room only for the header, the thin bar and one pixel: a view of
// 900 with a bar of 8 and a header of 36 gives 855. It uses the view without a check, so callers
// make sure that there is one.
int LayoutPanel::fullLibraryHeight(const LayoutControls &c) const
{
    const QWidget *view = m_view.GetWidget();
    return std::max(view->height() - thinThickness(c.maximizeMediaLibrary, LayoutUnit()) -
                        buttonSize(c.addMediaFiles).height() - 1,
                    0);
}

// Folds the editing area away and gives its height to the library. The controls are hidden before
// the layout runs, and RestoreEditingArea undoes this with the timeline height noted here.
void LayoutPanel::MaximizeMediaLibrary()
{
    QWidget *view = m_view.GetWidget();
    if (!view)
        return;
    const LayoutControls c = m_host.Controls();
    m_state.editingAreaShown = 0;
    ShowEditingControls(false);
    if (c.timeline)
        c.timeline->hide();
    c.zoom->hide();
    c.scale->hide();
    if (c.sliderAddFiles)
        c.sliderAddFiles->hide();
    c.maximizeMediaLibrary->hide();
    c.restoreEditingArea->show();
    // Noted before the new layout, which leaves the timeline no height. The control's own height
    // is preferred; the widget's serves when there is no control.
    const ISliderControl *control = m_steps.TimelineControl();
    m_state.rememberedTimelineHeight = control ? control->GetControlHeight() : (c.timeline ? c.timeline->height() : 0);
    m_host.SetMediaLibraryHeight(fullLibraryHeight(c));
    m_steps.RecalcLayout();
    view->update();
}

void LayoutPanel::RestoreEditingArea()
{
    QWidget *view = m_view.GetWidget();
    if (!view)
        return;
    const LayoutControls c = m_host.Controls();
    const int s = LayoutUnit();
    m_state.editingAreaShown = 1;
    ShowEditingControls(true);
    if (c.timeline)
        c.timeline->show();
    c.zoom->show();
    c.scale->show();
    c.maximizeMediaLibrary->show();
    c.restoreEditingArea->hide();
    const int thinH = thinThickness(c.maximizeMediaLibrary, s);
    const int headerH = buttonSize(c.addMediaFiles).height();
    // With a view of 900, a remembered timeline of 300, a thin bar of 8 and a header of 36 this
    // gives 900 - 300 - 8 - 36 - 97 + 48 = 507; in tablet mode the 48 is not added. A view too low
    // for the timeline gives 0.
    m_host.SetMediaLibraryHeight(std::max(
        view->height() - m_state.rememberedTimelineHeight - thinH - headerH - 97 + (m_state.tablet ? 0 : 48), 0));
    m_steps.RecalcLayout();
    view->update();
}

// Shares a new view height between library and timeline and lays out. Full screen leaves the
// library's height alone, so the windowed division is still there afterwards.
void LayoutPanel::OnViewSize()
{
    QWidget *view = m_view.GetWidget();
    const LayoutControls c = m_host.Controls();
    if (!view || !c.addMediaFiles || !m_state.ready)
        return;
    const int s = LayoutUnit();
    if (m_state.fullScreen == 0) {
        const int H = view->height();
        const int thinH = thinThickness(c.maximizeMediaLibrary, s);
        const int headerH = buttonSize(c.addMediaFiles).height();
        if (m_state.editingAreaShown != 0) {
            // The timeline keeps its remembered height, never less than its rows need; the space
            // below it is the layout's reserve. Its present height is not used: a window too low for
            // it squeezes it, and growing again gives it back.
            const ISliderControl *control = m_steps.TimelineControl();
            // At unit 1, a view of 900 with a thin bar of 8, a header of 36 and a timeline of 209
            // leaves 900 - 8 - 36 - 209 - 50 = 597 for the library, so growing the window grows
            // the library and not the timeline.
            const int timelineH = std::max(m_state.timelineHeight, control ? control->GetControlHeight() : 0);
            m_host.SetMediaLibraryHeight(std::max(H - thinH - headerH - timelineH - (48 * s + 2), 0));
        } else {
            m_host.SetMediaLibraryHeight(std::max(H - thinH - headerH - 2, 0));
        }
    }
    m_steps.RecalcLayout();
    view->update();
}

// With the editing area folded away the library has to fill the new height, so it is computed
// again before the layout; otherwise the layout alone is enough.
void LayoutPanel::OnFrameMaximized()
{
    m_state.frameMaximized = true;
    if (m_state.editingAreaShown == 0 && m_view.GetWidget())
        m_host.SetMediaLibraryHeight(fullLibraryHeight(m_host.Controls()));
    m_steps.RecalcLayout();
}

void LayoutPanel::OnFrameRestored()
{
    // The flag lets a restore resize the library only after a maximize; a further restore just
    // lays out again.
    if (m_state.frameMaximized) {
        m_state.frameMaximized = false;
        if (m_state.editingAreaShown == 0 && m_view.GetWidget())
            m_host.SetMediaLibraryHeight(fullLibraryHeight(m_host.Controls()));
    }
    m_steps.RecalcLayout();
}

void LayoutPanel::OnCompositionChanged(bool compositionEnabled)
{
    // The five pop-ups over the video are see-through only while the desktop composes.
    const LayoutControls c = m_host.Controls();
    // About 59 percent opaque for the slider and 78 percent for the buttons and tabs.
    c.previewSlider->setWindowOpacity(compositionEnabled ? 150 / 255.0 : 1.0);
    for (QWidget *popup : std::initializer_list<QWidget *>{c.cameraSwitch, c.cameraTabs, c.fullScreen,
                                                           c.leaveFullScreen})
        popup->setWindowOpacity(compositionEnabled ? 200 / 255.0 : 1.0);
}

// Moving the frame changes no size, so no layout runs, but windows placed in screen coordinates
// stay behind and are put back here.
void LayoutPanel::OnFrameMoved()
{
    m_host.KeepProgressWindowBesideFrame();
    const LayoutControls c = m_host.Controls();
    // In full screen the pop-ups belong to the corners of that window, so they are not pulled back
    // to the picture's place in the frame.
    if (m_state.fullScreen == 0 && c.videoWindow)
        placeVideoPopups(c, c.videoWindow->geometry());
    m_steps.KeepSecondCameraWindowInPlace();
    m_steps.PlaceDragFilesWindow();
}

// Hidden windows are skipped, since ShowDragFilesWindow places the window itself just before
// showing it.
void LayoutPanel::PlaceDragFilesWindow()
{
    controls::CSliderAddFilesWindow *window = m_host.Controls().sliderAddFiles;
    if (!window || !window->isVisible())
        return;
    placeOverTimeline(*window, m_steps.TimelineControl());
    window->update();
}

void LayoutPanel::ShowDragFilesWindow(bool show)
{
    controls::CSliderAddFilesWindow *window = m_host.Controls().sliderAddFiles;
    if (!window)
        return;
    // Full screen keeps the overlay hidden; leaving it shows what was last asked.
    if (m_state.fullScreen != 0) {
        // The folded editing area counts here too: without a timeline to cover, the request is
        // recorded as hidden.
        setShownOrRecorded(window, show && m_state.editingAreaShown != 0);
        return;
    }
    if (!show) {
        if (window->isVisible())
            window->hide();
        return;
    }
    if (window->isVisible())
        return;
    if (m_state.editingAreaShown == 0) {
        window->hide();
        return;
    }
    // Placed before it is shown, so it does not appear first at its old position.
    placeOverTimeline(*window, m_steps.TimelineControl());
    window->show();
    window->update();
}

// Takes a point in the view's coordinates and compares on the screen. Right and bottom are
// outside, so two areas that touch never both claim a point; without a control or a view the
// answer is no.
bool LayoutPanel::IsOverTimeline(QPoint viewPoint) const
{
    const ISliderControl *control = m_steps.TimelineControl();
    const QWidget *view = m_view.GetWidget();
    if (!control || !view)
        return false;
    RECT rect{};
    control->GetScreenRect(rect);
    const QPoint screen = view->mapToGlobal(viewPoint);
    return screen.x() >= rect.left && screen.x() < rect.right && screen.y() >= rect.top && screen.y() < rect.bottom;
}

void LayoutPanel::ShowTimelineDragHint(bool show)
{
    controls::CTimelineSliderHintWindow *hint = m_host.Controls().sliderHint;
    if (!hint)
        return;
    if (!show) {
        hint->hide();
        return;
    }
    // A visible hint is left where it is, so repeated calls during a drag neither move nor repaint
    // it. There is no timeline to point at while the editing area is folded, and full screen does
    // not show the hint.
    if (hint->isVisible() || m_state.editingAreaShown == 0 || m_state.fullScreen != 0)
        return;
    placeOverTimeline(*hint, m_steps.TimelineControl());
    hint->show();
    hint->update();
}

// Sets the starting sizes in normal units and clears the full-screen state; nothing moves until
// the next layout.
void LayoutPanel::ResetSizes()
{
    m_state.timelineHeight = 209;
    m_state.mediaLibraryWidth = 400;
    m_state.fullScreen = 0;
}

void LayoutPanel::WatchInteractionMode(std::unique_ptr<QObject> watcher)
{
    m_state.modeWatcher = std::move(watcher);
}

// mediaLibrary is in scaled pixels, the form ShowMediaLibraryColumn divides by the unit, whereas
// m_state.mediaLibraryWidth is in normal units.
void LayoutPanel::SetToggleWidths(int mapBar, int mediaLibrary)
{
    m_state.rememberedMapBarWidth = mapBar;
    m_state.rememberedMediaLibraryWidth = mediaLibrary;
}

// Notes the width for ExpandMapBar to return. Neither of the two changes the bar's width option or
// lays out; that is left to the caller.
void LayoutPanel::CollapseMapBar(int width)
{
    m_state.rememberedMapBarWidth = width;
    m_state.mapBarExpanded = false;
}

int LayoutPanel::ExpandMapBar()
{
    m_state.mapBarExpanded = true;
    return m_state.rememberedMapBarWidth;
}

// The factor for sizes given in normal units: 2 in tablet mode, else 1. Sizes taken from art are
// not multiplied by it.
int LayoutPanel::LayoutUnit() const
{
    return m_state.tablet ? 2 : 1;
}

// The least height the view may have. With both buttons 40 high the information panel needs 4 + 40
// + 160 + 40 + 112 = 356; over a library of 300 that adds 56, while a library of 400 already holds
// it and adds nothing.
int LayoutPanel::MinimumViewHeight() const
{
    const LayoutControls c = m_host.Controls();
    const int rows =
        (c.maximizeMediaLibrary ? c.maximizeMediaLibrary->height() : 0) + (c.addMediaFiles ? c.addMediaFiles->height() : 0);
    // The least view holds the least library; a taller information panel adds what it needs more.
    const int panelExtra =
        std::max(InformationPanelHeight() - std::max(m_options.m_MediaLibraryHeight, kLeastLibraryHeight), 0);
    return rows + (m_state.tablet ? 606 : 558) + panelExtra;
}

// 0 stands for not shown, and InformationPanelHeight relies on that to drop the panel's height as
// well.
int LayoutPanel::InformationPanelWidth() const
{
    if (m_options.m_ShowInputOutputPanel1 == 0 || m_state.fullScreen != 0)
        return 0;
    return buttonSize(m_host.Controls().input).width();
}

// The sum of the distances layoutInfoPanel uses, from the header down to the margin under the last
// label. libraryAreaHeight and MinimumViewHeight reserve room by it.
int LayoutPanel::InformationPanelHeight() const
{
    if (InformationPanelWidth() == 0)
        return 0;
    const LayoutControls c = m_host.Controls();
    return kPanelInputTop + buttonSize(c.input).height() + kPanelOutputGap + buttonSize(c.output).height() +
           kPanelOutputRows;
}

int LayoutPanel::libraryAreaHeight() const
{
    if (m_state.fullScreen != 0)
        return 0;
    // The taller of library and information panel sets the band for both, so a low library setting
    // cannot cut off the panel's last rows. The 0 guards against a negative setting.
    return std::max({m_options.m_MediaLibraryHeight, InformationPanelHeight(), 0});
}

bool LayoutPanel::IsMapPanelVisible() const
{
    // Beyond the option the panel needs GPS data and an initialized player: PlayingPlayer returns
    // 2 when there is none.
    if (m_options.m_MapEnabled == 0)
        return false;
    // Only a track in the GPS track store shows the panel, and nothing reads one into it.
    return m_host.HasGpsData() && PlayingPlayer() != 2;
}

// ---- the players' windows ----

controls::CSkinStatic *LayoutPanel::CameraVideoWindow(int camera)
{
    const LayoutControls c = m_host.Controls();
    // -1, no camera chosen, counts as the first camera; other values than 0 and -1 get the second
    // window.
    if (camera != 0 && camera != -1)
        return c.videoWindow2;
    return c.videoWindow;
}

// Connects a player to one window and returns 0 only when there is no player. The stream comes
// from the preview's stream index, not from camera, which only picks the window.
int LayoutPanel::AttachVideoWindow(CPlayerAdvBase *player, int camera)
{
    if (!player)
        return 0;
    const std::int32_t stream = std::max(m_host.PreviewVideoStreamIndex(), 0);
    QWidget *window = nullptr;
    // The full-screen window is used unless full screen is suspended; where it does not exist the
    // camera's window in the view takes over, so the player is not left without one.
    if (m_state.fullScreen != 0 && !m_steps.IsFullScreenSuspended())
        window = m_steps.FullScreenVideoWindow();
    if (!window)
        window = CameraVideoWindow(camera);
    player->SetVideoWindow(window, stream);
    return 1;
}

void LayoutPanel::AttachVideoWindows()
{
    CPlayerAdvBase *player = m_steps.EditingPlayer();
    if (!player)
        return;
    // Two windows are used only when the item has two cameras and the source really has two video
    // streams; otherwise the selected camera goes through the single-window path.
    if (!m_steps.HasTwoCameraItem() || m_host.SourceVideoStreamCount() != 2) {
        (void)AttachVideoWindow(player, m_host.CameraTabIndex());
        return;
    }
    // Both cameras: the selected one in the main (or full-screen) window, the other in its own.
    QWidget *first = m_state.fullScreen != 0 ? m_steps.FullScreenVideoWindow() : nullptr;
    if (!first)
        first = m_host.Controls().videoWindow;
    player->SetVideoWindow(first, m_host.CameraTabIndex());
    // The extra area gets the stream that is not selected: 1 while the first camera is selected,
    // else 0.
    if (QWidget *area = m_host.CameraExtraVideoArea())
        player->SetVideoWindow(area, m_steps.IsFirstCameraSelected() ? 1 : 0);
}

// Returns 0 for the preview player, 1 for the editing player and 2 for neither. The preview wins
// when both are initialized, and one that exists but is not initialized is passed over.
int LayoutPanel::PlayingPlayer() const
{
    const CPlayerAdvBase *preview = m_steps.PreviewPlayer();
    if (preview && preview->IsInitialized())
        return 0;
    const CPlayerAdvBase *editing = m_steps.EditingPlayer();
    if (editing && editing->IsInitialized())
        return 1;
    return 2;
}

// Unlike PlayingPlayer this does not ask whether the player is initialized: a preview player that
// merely exists comes before the editing one. The result may be null.
CPlayerAdvBase *LayoutPanel::ActivePlayer()
{
    if (CPlayerAdvBase *preview = m_steps.PreviewPlayer())
        return preview;
    return m_steps.EditingPlayer();
}

} // namespace shell
