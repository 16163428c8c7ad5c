/*
 * Dresses the view in its skin: button, slider and field art, fonts and the timeline menu's
 * pictures, in normal or tablet form. A system setting change leads through DetectTabletMode to
 * SwitchResourcesByMode, which sets the resource mode before LoadSkinBitmaps and SetFonts, since
 * art is looked up by the mode in use. Both take their sizes from the layout unit. Art is
 * requested from workers first and handed to the controls afterwards, and the buttons' frames are
 * prefetched last, once the layout is done. The menu's pictures are cut lazily from one strip,
 * under the mode remembered when the menu was set up.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/ControlTextsPanel.h"
#include "shell/panels/LayoutPanel.h"
#include "shell/panels/TimelinePanel.h"

#include "shell/CMainFrame.h"
#include "shell/CommandIds.h"
#include "shell/UserInteractionMode.h"

#include "controls/CSkinButton.h"
#include "controls/CSkinCheckButton.h"
#include "core/CLogger.h"
#include "core/Globals.h"

#include "platform/ui/DeferredIcon.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Resources.h"

#include <QIcon>
#include <QMenuBar>
#include <QPixmap>
#include <QWidget>

#include <cstring>
#include <functional>
#include <utility>

namespace {

// A skinned button's art and the size of one frame (normal units) it takes when the art is
// missing, so that it still holds its place as an empty button.
struct ButtonArt
{
    int id;
    int width;
    int height;
};

// Returns false when the art is missing. The button is then sized by hand: a 34 by 30 entry at
// scale 2 becomes 68 by 60. When the art loads, the entry's width and height go unused.
bool setButtonArt(controls::CSkinButton &button, const ButtonArt &art, int scale)
{
    if (button.SetBitmap(art.id, true))
        return true;
    g_Logger << u"CSheartailAppView::LoadSkinBitmaps " << art.id << u" missing\r\n";
    button.resize(art.width * scale, art.height * scale);
    return false;
}

// The timeline menu's items and their pictures' offsets in bitmap 252.
constexpr struct
{
    // A command id, used with MF_BYCOMMAND to find the menu item.
    UINT id;
    // Where the item's picture starts in the strip. Every offset is a multiple of 21, such as 651
    // = 31 * 21, and two items may share a picture, as both delete commands do with 1260. The
    // order of the rows is also the order of the images GetMenuBitmaps returns.
    int x;
} kMenuBitmapOffsets[] = {
    {shell::kCmdContextSaveSelectedFragmentAs, 651}, {shell::kCmdContextSaveAllFragmentsAs, 546},
    {shell::kCmdContextAddBeginMarker, 0},           {shell::kCmdContextAddEndMarker, 1176},
    {shell::kCmdContextRemoveMarkers, 21},           {shell::kCmdContextKeepSelectedFragment, 42},
    {shell::kCmdContextCutOutSelectedFragment, 294}, {shell::kCmdContextCutOutPreviousFragment, 1155},
    {shell::kCmdContextInvertFragments, 588},        {shell::kCmdContextSetAudioSilence, 1029},
    {shell::kCmdContextClearAllMarkers, 1239},       {shell::kCmdContextAddTaskToBatchQueue, 609},
    {shell::kCmdContextDeleteCurrentVideo, 1260},    {shell::kCmdContextDeleteAllFiles, 1260}};

} // namespace

void CSheartailAppView::SetFonts()
{
    // The whole set is made anew from the current layout unit, so this has to run again whenever
    // the unit changes.
    const shell::ViewFonts fonts = shell::MakeViewFonts(GetLayoutUnit());
    for (controls::CSkinButton *button :
         {m_controls.m_btnSave.get(), m_controls.m_btnMarkerKind.get(), m_controls.m_btnInput.get(),
          m_controls.m_btnOutput.get(), m_controls.m_btnAddMediaFiles.get()})
        button->SetFont(&fonts.a);
    // Comes after the loop above, so that the save button already has its new font.
    controlTextsPanel().fitSaveCaptionRoom();
    m_controls.m_lblDuration2->SetFont(&fonts.b);
    m_controls.m_searchBox->SetFont(fonts.b);
    m_controls.m_editPosition->SetFont(fonts.b);
    m_controls.m_editCoords->SetEditFont(fonts.b);
    m_controls.m_editLevel->SetEditFont(fonts.b);
    m_controls.m_lblInputName->SetFont(&fonts.bPrime);
    m_controls.m_lblZoomHint->SetFont(&fonts.c);
    m_controls.m_btnOpenCamera1->SetFont(&fonts.c);
    m_controls.m_btnOpenCamera2->SetFont(&fonts.c);
    m_controls.m_lblCamera1File->SetFont(&fonts.c);
    m_controls.m_lblCamera2File->SetFont(&fonts.c);
    m_controls.m_editEnd->SetFont(fonts.d);
    m_controls.m_editBegin->SetFont(fonts.d);
    m_controls.m_lblMediaLibrary->SetFont(&fonts.e);
    m_controls.m_projectTabs->SetTabFont(fonts.e);
}

void CSheartailAppView::LoadSkinBitmaps()
{
    // Factor from normal units to the sizes used below; at 2, a 10 * s margin is 20.
    const int s = GetLayoutUnit();
    // Each button with its art and fallback size. An id may serve two buttons, as 511 does for
    // both camera buttons and 447 for both browse buttons. The pointers are used without a check,
    // so every control must exist before this method runs.
    const std::pair<controls::CSkinButton *, ButtonArt> buttons[] = {
        {m_controls.m_btnWaveformOn.get(), {623, 34, 30}},
        {m_controls.m_btnWaveformOff.get(), {624, 34, 30}},
        {m_controls.m_btnFramesOn.get(), {625, 34, 30}},
        {m_controls.m_btnFramesOff.get(), {626, 34, 30}},
        {m_controls.m_btnPrevKeyFrame.get(), {386, 34, 34}},
        {m_controls.m_btnPlay.get(), {141, 34, 34}},
        {m_controls.m_btnStop.get(), {140, 34, 34}},
        {m_controls.m_btnNextKeyFrame.get(), {385, 34, 34}},
        {m_controls.m_btnPause.get(), {164, 34, 34}},
        {m_controls.m_btnNextFrame.get(), {139, 34, 34}},
        {m_controls.m_btnPrevFrame.get(), {134, 34, 34}},
        {m_controls.m_btnAddBeginMarker.get(), {147, 36, 36}},
        {m_controls.m_btnAddEndMarker.get(), {532, 36, 36}},
        {m_controls.m_btnRemoveMarkers.get(), {148, 36, 36}},
        {m_controls.m_btnKeepFragment.get(), {149, 36, 36}},
        {m_controls.m_btnCutFragment.get(), {260, 36, 36}},
        {m_controls.m_btnCutPrevFragment.get(), {531, 36, 36}},
        {m_controls.m_btnCutDropDown.get(), {530, 16, 36}},
        {m_controls.m_btnInvert.get(), {150, 36, 36}},
        {m_controls.m_btnAudioSilence.get(), {405, 36, 36}},
        {m_controls.m_btnSaveSelectedFragment.get(), {481, 36, 36}},
        {m_controls.m_btnSaveAllFragments.get(), {480, 36, 36}},
        {m_controls.m_btnAddToBatch.get(), {477, 36, 36}},
        {m_controls.m_btnSlicing.get(), {479, 36, 36}},
        {m_controls.m_btnStartPreview.get(), {549, 36, 36}},
        {m_controls.m_btnSave.get(), {151, 110, 36}},
        {m_controls.m_btnBrowseOutput.get(), {447, 36, 36}},
        {m_controls.m_btnMarkerKind.get(), {557, 100, 36}},
        {m_controls.m_btnSaveDropDown.get(), {478, 16, 36}},
        {m_controls.m_btnCalcFileSize.get(), {482, 36, 36}},
        {m_controls.m_btnInput.get(), {224, 150, 26}},
        {m_controls.m_btnOutput.get(), {223, 150, 26}},
        {m_controls.m_btnOpenCamera1.get(), {511, 200, 34}},
        {m_controls.m_btnOpenCamera2.get(), {511, 200, 34}},
        {m_controls.m_btnZoomIn.get(), {512, 28, 28}},
        {m_controls.m_btnZoomOut.get(), {513, 28, 28}},
        {m_controls.m_btnZoom.get(), {558, 34, 34}},
        {m_controls.m_btnFullScreen.get(), {630, 34, 34}},
        {m_controls.m_btnLeaveFullScreen.get(), {631, 34, 34}},
        {m_controls.m_btnScreenshot.get(), {446, 34, 34}},
        {m_controls.m_btnBrowseScreenshot.get(), {447, 36, 36}},
        {m_controls.m_btnLinkCamera.get(), {608, 34, 34}},
        {m_controls.m_btnAddMediaFiles.get(), {547, 140, 34}},
        {m_controls.m_btnExtendedView.get(), {564, 32, 32}},
        {m_controls.m_btnSimpleView.get(), {565, 32, 32}},
        // A muted button keeps its muted look.
        {m_controls.m_btnMute.get(), {m_controls.m_btnMute->GetBitmapId() == 359 ? 359 : 360, 34, 34}},
    };
    // Art the thin buttons, sliders and fields take whole, each id with what sets it. The ids are
    // handed to workers first, so that they render side by side while the controls take them.
    const auto track = [s](controls::CSliderBase &slider, int id) {
        if (const QImage art = platform::ui::LoadBitmap(id); !art.isNull())
            slider.SetTrackBitmaps(art, 6 * s, s, s, 6 * s); // cut into four slices
    };
    // As with the track, art that can't be loaded leaves the slider with the thumb it had.
    const auto thumb = [](controls::CSliderBase &slider, int id) {
        if (const QImage art = platform::ui::LoadBitmap(id); !art.isNull())
            slider.SetThumbBitmap(art);
    };
    shell::ViewControls &c = m_controls;
    // Each setter receives its own id, so the id prefetched and the id applied can't drift apart.
    // Some setters refer to the local track and thumb helpers, so the table must not outlive this
    // call.
    const std::pair<int, std::function<void(int)>> wholeArt[] = {
        // Thin buttons: the same two pictures along and across.
        {614, [&c](int id) { c.m_btnHideMediaLibrary->SetBitmap(id, false); }},
        {615, [&c](int id) { c.m_btnShowMediaLibrary->SetBitmap(id, false); }},
        {614, [&c](int id) { c.m_btnRestoreEditingArea->SetBitmap(id, true); }},
        {615, [&c](int id) { c.m_btnMaximizeMediaLibrary->SetBitmap(id, true); }},
        {615, [&c](int id) { c.m_btnMapBarCollapse->SetBitmap(id, false); }},
        {614, [&c](int id) { c.m_btnMapBarExpand->SetBitmap(id, false); }},
        {628, [&c](int id) { c.m_btnSensorsSmall->SetBitmap(id, true); }},
        {629, [&c](int id) { c.m_btnSensorsLarge->SetBitmap(id, true); }},
        // Sliders: tracks and their thumbs.
        {354, [&](int id) { track(*c.m_volumeSlider, id); }},
        {355, [&](int id) { thumb(*c.m_volumeSlider, id); }},
        {604, [&](int id) { track(*c.m_mediaLibraryPlayerSlider, id); }},
        {605, [&](int id) { thumb(*c.m_mediaLibraryPlayerSlider, id); }},
        {559, [&](int id) { track(*c.m_scaleSlider, id); }},
        {560, [&](int id) { thumb(*c.m_scaleSlider, id); }},
        // Fields.
        {568, [&c, s](int id) { c.m_searchBox->SetBackgroundBitmap(id, 12 * s, s, 12 * s, 567, 569); }},
        {375,
         [&c, s](int id) {
             // The ids set inside a setter, such as 382 and 381 here, aren't part of the prefetch
             // loop, which sees only the first id of each row.
             c.m_editPosition->SetBackgroundBitmap(id, 35 * s, s, 35 * s);
             c.m_editPosition->SetButtonBitmaps(382, 381);
         }},
        {578, [&c, s](int id) { c.m_editEnd->SetBackgroundBitmap(id, 32 * s, s, 68 * s); }},
        {575,
         [&c, s](int id) {
             // The begin field mirrors the end field: 68 and 32 units at its sides against 32 and
             // 68. The button pictures are set here for both fields at once.
             c.m_editBegin->SetBackgroundBitmap(id, 68 * s, s, 32 * s);
             for (controls::CSkinEditFramesEx *field : {c.m_editEnd.get(), c.m_editBegin.get()})
                 field->SetButtonBitmaps(281, 282);
         }},
        {439, [&c, s](int id) { c.m_editLevel->SetBackgroundBitmap(id, 34 * s, s, 34 * s, 10 * s, 4 * s); }},
        // The view's own pictures.
        {394, [this](int id) { m_bitmaps[id] = platform::ui::LoadBitmap(id); }},
        {154, [this](int id) { m_bitmaps[id] = platform::ui::LoadBitmap(id); }},
    };
    // Read once, so that all the prefetches below ask for the same mode.
    const platform::ui::SkinMode mode = platform::ui::Resources::Mode();
    // Only starts the work; the setters run in the last loop, after the buttons have had their
    // art.
    for (const auto &[id, set] : wholeArt)
        platform::ui::Resources::Prefetch(id, mode);
    // So does the check buttons' art, which they take whole; the others' frames render once the
    // start-up has set the buttons' states (PrefetchSkinButtonFrames).
    for (const auto &[button, art] : buttons)
        if (dynamic_cast<controls::SkinTwoStateButton *>(button))
            platform::ui::Resources::Prefetch(art.id, mode);
    // The other buttons' art is read for its size only, on workers while the buttons take it.
    for (const auto &[button, art] : buttons)
        platform::ui::Resources::PrefetchSize(art.id);
    // The result is ignored on purpose of the fallback: a missing picture is logged and the
    // remaining buttons still get theirs.
    for (const auto &[button, art] : buttons)
        setButtonArt(*button, art, s);
    for (controls::CSkinButton *text : {m_controls.m_btnInput.get(), m_controls.m_btnOutput.get()})
        text->SetTextMargins(10 * s, -1, -1, -1);
    for (controls::CSkinButton *open : {m_controls.m_btnOpenCamera1.get(), m_controls.m_btnOpenCamera2.get()})
        open->SetTextMargins(50 * s, -1, 10 * s, -1);
    // Runs the setters in table order on this thread, with the ids requested above.
    for (const auto &[id, set] : wholeArt)
        set(id);

    // The media library pane's owner, and the frame's menu bar height.
    if (CMediaLibraryCtrlThumbnails *library = GetMediaLibraryControl())
        library->SetOwnerWindow(GetSafeHwnd());
    // The height follows the tablet flag alone, 44 or 29, and isn't multiplied by the layout unit.
    if (m_pMainFrame && m_pMainFrame->menuBar())
        m_pMainFrame->menuBar()->setFixedHeight(layoutState()->tablet ? 44 : 29);
}

void CSheartailAppView::PrefetchSkinButtonFrames()
{
    // Asks for the frames of buttons that would show if the view itself were shown: isVisibleTo
    // ignores whether the view is on screen yet, so this works during start-up too. Buttons hidden
    // within the view are skipped.
    QWidget *view = GetWidget();
    if (!view)
        return;
    // The buttons have no meta-object of their own: they are told from the other widgets by type.
    for (const QWidget *child : view->findChildren<QWidget *>())
        if (const auto *button = dynamic_cast<const controls::CSkinButton *>(child); button && button->isVisibleTo(view))
            button->PrefetchFrame();
}

void CSheartailAppView::SetMenuBitmaps()
{
    // The menu is built on first need; the pointer is tested again below because it may still be
    // empty afterwards.
    if (!m_controls.m_timelineMenu)
        m_timeline->localiseContextMenu();
    platform::ui::Menu *popup = m_controls.m_timelineMenu ? m_controls.m_timelineMenu->GetSubMenu(0) : nullptr;
    // Drops images cut for an earlier mode. Without a popup the cache stays empty and without a
    // mode, so GetMenuBitmaps then returns an empty list.
    m_menuPictures.images.clear();
    m_menuPictures.mode.reset();
    if (!popup)
        return;
    // The pictures are cut when first drawn, from the art of the mode in use now.
    const platform::ui::SkinMode mode = platform::ui::Resources::Mode();
    // A set mode marks the images as still to be cut; GetMenuBitmaps clears it once they are.
    m_menuPictures.mode = mode;
    for (const auto &[id, x] : kMenuBitmapOffsets) {
        // The function runs after this loop has ended, so it holds its own copies of the mode and
        // the offset. An empty slice gives an empty icon.
        popup->SetMenuItemIcon(id, MF_BYCOMMAND, platform::ui::DeferredIcon([mode, x = x] {
                                   const QImage slice =
                                       ExtractBitmapStripItem(platform::ui::Resources::LoadBitmap(252, mode), x, 20);
                                   return slice.isNull() ? QIcon() : QIcon(QPixmap::fromImage(slice));
                               }));
    }
    m_timeline->setContextMenu();
}

// Cuts the images on the first call after SetMenuBitmaps and returns the kept list from then on.
// It has one entry per row of kMenuBitmapOffsets, in that order. The reference is to the member
// itself, so its contents change when SetMenuBitmaps runs again.
const std::vector<QImage> &CSheartailAppView::GetMenuBitmaps() const
{
    if (m_menuPictures.mode) {
        const QImage strip = platform::ui::Resources::LoadBitmap(252, *m_menuPictures.mode);
        for (const auto &[id, x] : kMenuBitmapOffsets)
            m_menuPictures.images.push_back(ExtractBitmapStripItem(strip, x, 20));
        // Cleared after the cutting, or the next call would append all the images a second time.
        m_menuPictures.mode.reset();
    }
    return m_menuPictures.images;
}

// Only answers and changes no state. If the query fails, or reports neither mouse nor touch, the
// present mode is returned, so the caller sees no change and does nothing.
bool CSheartailAppView::DetectTabletMode()
{
    // The system's version is the fixed 10.0: the interaction mode answers.
    std::int32_t mode = -1;
    if (shell::UIMGetUserInteractionMode(m_viewHandle, mode) != 0)
        return layoutState()->tablet;
    if (mode == shell::kUserInteractionMouse)
        return false;
    if (mode == shell::kUserInteractionTouch)
        return true;
    return layoutState()->tablet;
}

// Expects layoutState()->tablet to hold the new mode already. The resource mode is set first
// because the art and its prefetches are looked up by it. Laying out and repainting are left to
// the caller.
void CSheartailAppView::SwitchResourcesByMode()
{
    g_Logger << u"CSheartailAppView::SwitchResourcesByMode start";
    platform::ui::Resources::SetMode(layoutState()->tablet ? platform::ui::SkinMode::Tablet
                                                           : platform::ui::SkinMode::Normal);
    g_Logger << u"SwitchResourcesByMode SetLocale = " << 1;
    LoadSkinBitmaps();
    SetFonts();
    g_Logger << u"CSheartailAppView::SwitchResourcesByMode end";
}

// Passes the message to the base dialog first, whatever it is about. Only the two section names
// tested below can lead to a switch, and a repeated notice with the mode unchanged ends before any
// art is reloaded.
void CSheartailAppView::OnSettingChange(UINT flags, const char16_t *section)
{
    Dialog::WindowProc(WM_SETTINGCHANGE, flags, reinterpret_cast<LPARAM>(section));
    if (!section)
        return;
    const QString name = QString::fromUtf16(section);
    if (name != u"ConvertibleSlateMode" && name != u"UserInteractionMode")
        return;
    const bool tablet = DetectTabletMode();
    if (tablet == layoutState()->tablet)
        return;
    // Full screen is left while the old mode is still in force, before the panel and the art
    // change.
    if (tablet && layoutState()->fullScreen != 0)
        LeaveFullScreen();
    // Has to precede SwitchResourcesByMode, which reads the tablet flag from the layout state. The
    // layout follows once art and fonts are in place, and the frames are prefetched after that.
    m_layoutPanel->SetTabletMode(tablet);
    SwitchResourcesByMode();
    RecalcLayout();
    PrefetchSkinButtonFrames();
    if (QWidget *view = GetWidget())
        view->update();
}
