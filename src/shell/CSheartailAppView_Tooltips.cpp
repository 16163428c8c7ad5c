#include "shell/CSheartailAppView.h"
#include "shell/panels/EditingTabsPanel.h"

#include "core/InterfaceLanguage.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Menu.h"

#include <QFileInfo>
#include <QFontMetrics>

#include <algorithm>

// The view's tooltips and the captions that are not drawn from bitmaps, all from the language
// lookup; the shortcut hints name their keys with names that are localised themselves.

namespace {

// Where the save button's icon ends in its art (normal units), and the caption's leading blanks.
constexpr int kSaveIconRight = 30;
const QString kSaveBlanks = QStringLiteral("       ");

void setTip(controls::CSkinButton *button, const QString &tip)
{
    if (button)
        button->SetTooltipText(tip);
}

} // namespace

QString CSheartailAppView::HintKeyName(const QString &key, UINT vk)
{
    // The arrows are named as the extended keys they are on the keyboard.
    const bool extended = vk == platform::ui::VK_LEFT || vk == platform::ui::VK_RIGHT;
    const platform::ui::ScanCode scan = platform::ui::ScanCodeOf(vk, false);
    const LPARAM lParam =
        (static_cast<LPARAM>(scan.code) << 16) | ((extended || scan.extended) ? (LPARAM{1} << 24) : 0);
    return ::GetLocalizedString(key, platform::ui::GetKeyNameText(lParam));
}

void CSheartailAppView::UpdateTooltips()
{
    using namespace platform::ui;
    const QString left = HintKeyName(QStringLiteral("spl_left"), VK_LEFT);
    const QString right = HintKeyName(QStringLiteral("spl_right"), VK_RIGHT);
    const QString space = HintKeyName(QStringLiteral("spl_space"), VK_SPACE);
    const QString del = HintKeyName(QStringLiteral("spl_delete"), VK_DELETE);
    const QString ctrl = HintKeyName(QStringLiteral("spl_ctrl"), VK_CONTROL);
    const auto hint = [](const QString &key) { return QStringLiteral(" (") + key + QLatin1Char(')'); };
    const auto pair = [](const QString &first, const QString &second) {
        return QStringLiteral(" (%1 + %2)").arg(first, second);
    };

    if (m_sliderAddFiles)
        m_sliderAddFiles->SetText(::GetLocalizedString("drag_files_here", "Open or drag files for editing"));

    setTip(m_controls.m_btnPrevKeyFrame.get(),
           ::GetLocalizedString("spl_previous_k_frame", "Previous K Frame") + hint(left));
    setTip(m_controls.m_btnPlay.get(), ::GetLocalizedString("spl_play", "Play") + hint(space));
    setTip(m_controls.m_btnStop.get(), ::GetLocalizedString("spl_stop", "Stop"));
    setTip(m_controls.m_btnNextKeyFrame.get(), ::GetLocalizedString("spl_next_k_frame", "Next K Frame") + hint(right));
    setTip(m_controls.m_btnPause.get(), ::GetLocalizedString("spl_pause", "Pause") + hint(space));
    setTip(m_controls.m_btnAddBeginMarker.get(),
           ::GetLocalizedString("spl_add_marker_begin", "Add Begin Marker") + QStringLiteral(" (N)"));
    setTip(m_controls.m_btnAddEndMarker.get(),
           ::GetLocalizedString("spl_add_marker_end", "Add End Marker") + QStringLiteral(" (M)"));
    setTip(m_controls.m_btnAddMediaFiles.get(), ::GetLocalizedString("spl_add_media_file", "Add Media Files..."));
    setTip(m_controls.m_btnExtendedView.get(), ::GetLocalizedString("spl_medialib_extended_view", "Extended view"));
    setTip(m_controls.m_btnSimpleView.get(), ::GetLocalizedString("spl_medialib_simple_view", "Simple view"));
    setTip(m_controls.m_btnKeepFragment.get(),
           ::GetLocalizedString("spl_keep_fragment", "Keep Selected Fragment") + QStringLiteral(" (S)"));
    setTip(m_controls.m_btnCutFragment.get(),
           ::GetLocalizedString("spl_cut_out_fragment", "Cut Out Selected Fragment") + QStringLiteral(" (D)"));
    setTip(m_controls.m_btnCutPrevFragment.get(),
           ::GetLocalizedString("spl_cut_out_prev_fragment", "Cut Out Previous Fragment") + QStringLiteral(" (F)"));
    setTip(m_controls.m_btnRemoveMarkers.get(),
           ::GetLocalizedString("spl_delete_marker_or_markers", "Remove a marker or markers of selected fragment") +
               hint(del));
    setTip(m_controls.m_btnInvert.get(),
           ::GetLocalizedString("spl_invert_time_line_fragments", "Invert Time Line Fragments") +
               QStringLiteral(" (I)"));
    setTip(m_controls.m_btnAudioSilence.get(), ::GetLocalizedString("spl_act_set_audio_silence", "Set audio silence"));
    setTip(m_controls.m_btnSave.get(),
           ::GetLocalizedString("spl_save", "Save") + QStringLiteral(" (") + ctrl + QStringLiteral(" + T)"));
    setTip(m_controls.m_btnBrowseOutput.get(), ::GetLocalizedString("spl_browse_output", "Browse output file(s)"));
    setTip(m_controls.m_btnStartPreview.get(), ::GetLocalizedString("spl_start_preview", "Start Preview"));
    setTip(m_controls.m_btnCalcFileSize.get(),
           ::GetLocalizedString("spl_calc_destination_file_size", "Calculate File size") + QStringLiteral(" (") + ctrl +
               QStringLiteral(" + F)"));
    setTip(m_controls.m_btnSlicing.get(), ::GetLocalizedString("spl_slicing", "Slicing..."));
    for (controls::CSkinButton *open :
         {m_controls.m_btnInput.get(), m_controls.m_btnOpenCamera1.get(), m_controls.m_btnOpenCamera2.get()})
        setTip(open, ::GetLocalizedString("spl_open_file", "Open Media File..."));
    setTip(m_controls.m_btnOutput.get(), ::GetLocalizedString("spl_save_file_as", "Save Media File As..."));
    setTip(m_controls.m_btnZoomIn.get(), ::GetLocalizedString("spl_zoom_video_in", "Zoom In Video"));
    setTip(m_controls.m_btnZoomOut.get(), ::GetLocalizedString("spl_zoom_video_out", "Zoom Out Video"));
    setTip(m_controls.m_btnZoom.get(), ::GetLocalizedString("spl_zoom", "Zoom"));
    if (m_controls.m_btnMute)
        setTip(m_controls.m_btnMute.get(), m_controls.m_btnMute->GetBitmapId() == 360
                                               ? ::GetLocalizedString("spl_mute", "Mute")
                                               : ::GetLocalizedString("spl_unmute", "Unmute"));
    setTip(m_controls.m_btnNextFrame.get(), ::GetLocalizedString("spl_next_frame", "Next Frame") + pair(ctrl, right));
    setTip(m_controls.m_btnPrevFrame.get(),
           ::GetLocalizedString("spl_previous_frame", "Previous Frame") + pair(ctrl, left));
    setTip(m_controls.m_btnSaveSelectedFragment.get(),
           ::GetLocalizedString("spl_save_current_fragment_as", "Save current fragment as"));
    setTip(m_controls.m_btnSaveAllFragments.get(),
           ::GetLocalizedString("spl_save_all_fragments_as", "Save All Fragments As..."));
    setTip(m_controls.m_btnFullScreen.get(), ::GetLocalizedString("spl_enter_fullscreen", "View full screen"));
    setTip(m_controls.m_btnLeaveFullScreen.get(),
           ::GetLocalizedString("spl_leave_fullscreen", "Exit full-screen mode"));
    setTip(m_controls.m_btnLinkCamera.get(),
           ::GetLocalizedString("spl_link_video_file_as_second_camera", "Link Video File as Second Camera"));
    setTip(m_controls.m_btnWaveformOn.get(), ::GetLocalizedString("audio_curve_on", "Audio Waveform On"));
    setTip(m_controls.m_btnWaveformOff.get(), ::GetLocalizedString("audio_curve_off", "Audio Waveform Off"));
    setTip(m_controls.m_btnFramesOn.get(), ::GetLocalizedString("story_board_on", "Story Board On"));
    setTip(m_controls.m_btnFramesOff.get(), ::GetLocalizedString("story_board_off", "Story Board Off"));
    setTip(m_controls.m_btnScreenshot.get(), ::GetLocalizedString("spl_make_screenshot", "Get screenshot"));
    setTip(m_controls.m_btnBrowseScreenshot.get(), ::GetLocalizedString("spl_browse_screenshot", "Browse screenshot"));

    LocalizeControlTexts();

    if (m_controls.m_editPosition)
        m_controls.m_editPosition->SetTooltipText(::GetLocalizedString("spl_current_position", "Current Position"));
    for (controls::CSkinEditFramesEx *field :
         {m_controls.m_editPosition.get(), m_controls.m_editBegin.get(), m_controls.m_editEnd.get()}) {
        if (!field)
            continue;
        field->SetIncrementTooltip(::GetLocalizedString("spl_increment_value", "Increment Value"));
        field->SetDecrementTooltip(::GetLocalizedString("spl_decrement_value", "Decrement Value"));
    }

    // A label that shows a size keeps its tooltip.
    if (m_controls.m_lblOutputSize) {
        const QString size = m_controls.m_lblOutputSize->GetWindowText();
        if (size.isEmpty() || size == QStringLiteral("-/-"))
            m_controls.m_lblOutputSize->SetTooltipText(
                ::GetLocalizedString("spl_click_size_button", "Click Size button"));
    }

    if (m_controls.m_mapTabs) {
        m_controls.m_mapTabs->SetTooltipByBitmapId(444, ::GetLocalizedString("spl_google_maps", "Google maps"));
        m_controls.m_mapTabs->SetTooltipByBitmapId(445, ::GetLocalizedString("spl_yandex_maps", "Yandex maps"));
    }
    if (m_controls.m_cameraSwitch) {
        m_controls.m_cameraSwitch->SetTabTooltip(0, ::GetLocalizedString("spl_front_camera", "Front camera"));
        m_controls.m_cameraSwitch->SetTabTooltip(1, ::GetLocalizedString("spl_rear_camera", "Rear camera"));
    }

    if (ISliderControl *control = TimelineControl())
        control->ReloadTexts();
    if (!m_output.fileName.isEmpty() && m_controls.m_lblOutputFile)
        m_controls.m_lblOutputFile->SetWindowText(m_output.fileName);

    LayoutInfoLabels();
}

QStringList CSheartailAppView::ScaleTickNames()
{
    return {::GetLocalizedString("spl_reset_zoom", "Reset Zoom"),
            ::GetLocalizedString("spl_scale_5_seconds", "5 seconds"),
            ::GetLocalizedString("spl_scale_1_second", "1 second"),
            ::GetLocalizedString("spl_scale_frame_mode", "Frame Mode"),
            ::GetLocalizedString("spl_scale_50_milliseconds", "50 milliseconds"),
            ::GetLocalizedString("spl_scale_10_milliseconds", "10 milliseconds"),
            ::GetLocalizedString("spl_scale_1_millisecond", "1 millisecond")};
}

void CSheartailAppView::RetranslateTexts()
{
    UpdateTooltips();
    // The scale slider's named ticks, until a source's zoom steps number them.
    const QStringList ticks = m_controls.m_scaleSlider ? m_controls.m_scaleSlider->GetTicks() : QStringList();
    if (ticks.size() == 7 && !ticks.constFirst().isEmpty() && !ticks.constFirst().at(0).isDigit()) {
        m_controls.m_scaleSlider->SetTicks(ScaleTickNames());
        m_controls.m_scaleSlider->SetTickIndex(m_controls.m_scaleSlider->GetTickIndex());
    }
    if (m_controls.m_lblMediaLibrary)
        m_controls.m_lblMediaLibrary->SetText(::GetLocalizedString("spl_medialibrary", "MEDIA"));
    ShowMarkerKindText();
    // The Player tab shows "Player" until a file is previewed in it, then the file's name.
    if (m_controls.m_projectTabs && m_tabsPanel->tabs().PlayerTabId() != -1) {
        const int index = m_controls.m_projectTabs->FindTabById(m_tabsPanel->tabs().PlayerTabId());
        if (index >= 0 && (m_previewPath.isEmpty() ||
                           m_controls.m_projectTabs->GetTabText(index) != QFileInfo(m_previewPath).fileName()))
            m_controls.m_projectTabs->SetTabText(index, ::GetLocalizedString("spl_player", "Player"));
    }
    if (m_controls.m_searchBox)
        m_controls.m_searchBox->RetranslateTexts();
    if (m_calculator)
        m_calculator->RetranslateTexts();
    if (m_historyList)
        m_historyList->RetranslateTexts();
    RecalcLayout();
    if (QWidget *view = GetWidget())
        view->update();
}

void CSheartailAppView::FitSaveCaptionRoom()
{
    if (!m_controls.m_btnSave)
        return;
    const QFontMetrics metrics(platform::ui::FontFromLogFont(m_controls.m_btnSave->GetLogFont()));
    m_controls.m_btnSave->SetTextMargins(
        std::max(1, kSaveIconRight * GetLayoutUnit() - metrics.horizontalAdvance(kSaveBlanks)), -1, -1, -1);
    m_controls.m_btnSave->update();
}

void CSheartailAppView::LocalizeControlTexts()
{
    if (m_controls.m_btnOutput)
        m_controls.m_btnOutput->SetWindowText(::GetLocalizedString("spl_output", "Output"));
    if (m_controls.m_btnInput)
        m_controls.m_btnInput->SetWindowText(::GetLocalizedString("spl_input", "Input"));
    // Room for the save button's icon: the blanks, and a margin so that neither a centred nor a
    // shortened caption starts over the icon in the caption's font.
    if (m_controls.m_btnSave) {
        m_controls.m_btnSave->SetWindowText(kSaveBlanks + ::GetLocalizedString("spl_save", "Save"));
        FitSaveCaptionRoom();
    }
    for (controls::CSkinButton *open : {m_controls.m_btnOpenCamera1.get(), m_controls.m_btnOpenCamera2.get()}) {
        if (open)
            open->SetWindowText(::GetLocalizedString("spl_open_media_file", "Open media file"));
    }
    if (m_controls.m_lblZoomHint)
        m_controls.m_lblZoomHint->SetWindowText(
            ::GetLocalizedString("spl_click_region_to_zoom", "Click on video's region to zoom in"));
}

void CSheartailAppView::LayoutInfoLabels()
{
    // The menu is reloaded so that its texts follow the language.
    if (std::shared_ptr<platform::ui::Menu> menu = platform::ui::MenuResources::LoadMenu(233)) {
        TranslateMenuKeepingHotkeys(*menu);
        m_controls.m_labelMenu = std::move(menu);
    }
    const InterfaceLanguage *language = GetApplicationLanguage();
    const bool chinese =
        language && language->GetInterfaceLanguageName().contains(QStringLiteral("CHINESE"), Qt::CaseInsensitive);
    const std::initializer_list<controls::CSkinStatic *> labels = {
        m_controls.m_lblInputFile.get(),  m_controls.m_lblDuration.get(),         m_controls.m_lblMovieInfo1.get(),
        m_controls.m_lblMovieInfo2.get(), m_controls.m_lblMovieInfo3.get(),       m_controls.m_lblOutputFile.get(),
        m_controls.m_lblOutputSize.get(), m_controls.m_lblSelectedFragment.get(), m_controls.m_lblInputName.get()};
    for (controls::CSkinStatic *label : labels) {
        if (!label)
            continue;
        label->SetFontHeight(chinese ? 14 : 12);
        if (m_controls.m_labelMenu)
            label->SetContextMenuHandle(m_controls.m_labelMenu);
    }
    if (m_controls.m_labelMenu) {
        for (controls::CSkinEditDisplay *gps : std::initializer_list<controls::CSkinEditDisplay *>{
                 m_controls.m_editCoords.get(), m_controls.m_editLevel.get()}) {
            if (gps)
                gps->SetEditContextMenu(m_controls.m_labelMenu);
        }
    }
}
