/*
 * Looks up the localised texts of the view's buttons, labels, position fields and tabs and hands
 * them to whichever of those controls exist. The full pass resolves the shortcut key names, sets
 * the tooltips, then the captions, and ends by letting the host lay out the info labels. Setting
 * the captions also fits the save button's margin, which depends on that button's font and the
 * layout unit. The marker-kind button is not part of the full pass and has its own call. No text
 * is kept here, so running the pass again picks up the current language.
 */
#include "shell/panels/ControlTextsPanel.h"

#include "shell/panels/IControlTextsPanelHost.h"
#include "shell/ViewOptions.h"
#include "shell/ViewControls.h"

#include "components/slider/SliderApi.h"
#include "controls/CSliderAddFilesWindow.h"
#include "core/InterfaceLanguage.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Keyboard.h"

#include <QFontMetrics>

#include <algorithm>

namespace shell {

namespace {

// Where the save button's icon ends in its art (normal units), and the caption's leading blanks.
constexpr int kSaveIconRight = 30;
// Used in two places that have to agree: it starts the save caption, and its measured width is
// taken off the caption's left margin.
const QString kSaveBlanks = QStringLiteral("       ");

// Accepts null, so the calls below can pass the pointer of a control that was never created.
void setTip(controls::CSkinButton *button, const QString &tip)
{
    if (button)
        button->SetTooltipText(tip);
}

} // namespace

// GetKeyNameText expects the lParam of a keystroke message: the scan code from bit 16 up and the
// extended flag in bit 24. A scan code of 0x4B with the flag set gives 0x014B0000. Without the
// flag, an arrow would be named as the numeric keypad key that shares its scan code.
QString ControlTextsPanel::hintKeyName(const QString &key, UINT vk)
{
    // The arrows are named as the extended keys they are on the keyboard.
    const bool extended = vk == platform::ui::VK_LEFT || vk == platform::ui::VK_RIGHT;
    const platform::ui::ScanCode scan = platform::ui::ScanCodeOf(vk, false);
    const LPARAM lParam =
        (static_cast<LPARAM>(scan.code) << 16) | ((extended || scan.extended) ? (LPARAM{1} << 24) : 0);
    return ::GetLocalizedString(key, platform::ui::GetKeyNameText(lParam));
}

// Resolves the five key names once and builds the hints from them. Single-letter shortcuts are
// literal text and are not looked up. Where both meet, as on the save button, a key name of Ctrl
// gives the tip Save (Ctrl + T).
void ControlTextsPanel::updateTooltips()
{
    using namespace platform::ui;
    const QString left = hintKeyName(QStringLiteral("spl_left"), VK_LEFT);
    const QString right = hintKeyName(QStringLiteral("spl_right"), VK_RIGHT);
    const QString space = hintKeyName(QStringLiteral("spl_space"), VK_SPACE);
    const QString del = hintKeyName(QStringLiteral("spl_delete"), VK_DELETE);
    const QString ctrl = hintKeyName(QStringLiteral("spl_ctrl"), VK_CONTROL);
    // The hint begins with a blank because it is appended straight to the tip: Play with the key
    // name Space becomes Play (Space).
    const auto hint = [](const QString &key) { return QStringLiteral(" (") + key + QLatin1Char(')'); };
    // The two-argument form of arg fills both places in one pass, so a key name that itself
    // contained a percent sign and a digit would not be substituted again.
    const auto pair = [](const QString &first, const QString &second) {
        return QStringLiteral(" (%1 + %2)").arg(first, second);
    };

    if (m_host.sliderAddFiles())
        m_host.sliderAddFiles()->SetText(::GetLocalizedString("drag_files_here", "Open or drag files for editing"));

    setTip(m_widgets.m_btnPrevKeyFrame.get(),
           ::GetLocalizedString("spl_previous_k_frame", "Previous K Frame") + hint(left));
    setTip(m_widgets.m_btnPlay.get(), ::GetLocalizedString("spl_play", "Play") + hint(space));
    setTip(m_widgets.m_btnStop.get(), ::GetLocalizedString("spl_stop", "Stop"));
    setTip(m_widgets.m_btnNextKeyFrame.get(), ::GetLocalizedString("spl_next_k_frame", "Next K Frame") + hint(right));
    setTip(m_widgets.m_btnPause.get(), ::GetLocalizedString("spl_pause", "Pause") + hint(space));
    setTip(m_widgets.m_btnAddBeginMarker.get(),
           ::GetLocalizedString("spl_add_marker_begin", "Add Begin Marker") + QStringLiteral(" (N)"));
    setTip(m_widgets.m_btnAddEndMarker.get(),
           ::GetLocalizedString("spl_add_marker_end", "Add End Marker") + QStringLiteral(" (M)"));
    setTip(m_widgets.m_btnAddMediaFiles.get(), ::GetLocalizedString("spl_add_media_file", "Add Media Files..."));
    setTip(m_widgets.m_btnExtendedView.get(), ::GetLocalizedString("spl_medialib_extended_view", "Extended view"));
    setTip(m_widgets.m_btnSimpleView.get(), ::GetLocalizedString("spl_medialib_simple_view", "Simple view"));
    setTip(m_widgets.m_btnKeepFragment.get(),
           ::GetLocalizedString("spl_keep_fragment", "Keep Selected Fragment") + QStringLiteral(" (S)"));
    setTip(m_widgets.m_btnCutFragment.get(),
           ::GetLocalizedString("spl_cut_out_fragment", "Cut Out Selected Fragment") + QStringLiteral(" (D)"));
    setTip(m_widgets.m_btnCutPrevFragment.get(),
           ::GetLocalizedString("spl_cut_out_prev_fragment", "Cut Out Previous Fragment") + QStringLiteral(" (F)"));
    setTip(m_widgets.m_btnRemoveMarkers.get(),
           ::GetLocalizedString("spl_delete_marker_or_markers", "Remove a marker or markers of selected fragment") +
               hint(del));
    setTip(m_widgets.m_btnInvert.get(),
           ::GetLocalizedString("spl_invert_time_line_fragments", "Invert Time Line Fragments") +
               QStringLiteral(" (I)"));
    setTip(m_widgets.m_btnAudioSilence.get(), ::GetLocalizedString("spl_act_set_audio_silence", "Set audio silence"));
    setTip(m_widgets.m_btnSave.get(),
           ::GetLocalizedString("spl_save", "Save") + QStringLiteral(" (") + ctrl + QStringLiteral(" + T)"));
    setTip(m_widgets.m_btnBrowseOutput.get(), ::GetLocalizedString("spl_browse_output", "Browse output file(s)"));
    setTip(m_widgets.m_btnStartPreview.get(), ::GetLocalizedString("spl_start_preview", "Start Preview"));
    setTip(m_widgets.m_btnCalcFileSize.get(),
           ::GetLocalizedString("spl_calc_destination_file_size", "Calculate File size") + QStringLiteral(" (") + ctrl +
               QStringLiteral(" + F)"));
    setTip(m_widgets.m_btnSlicing.get(), ::GetLocalizedString("spl_slicing", "Slicing..."));
    for (controls::CSkinButton *open :
         {m_widgets.m_btnInput.get(), m_widgets.m_btnOpenCamera1.get(), m_widgets.m_btnOpenCamera2.get()})
        setTip(open, ::GetLocalizedString("spl_open_file", "Open Media File..."));
    setTip(m_widgets.m_btnOutput.get(), ::GetLocalizedString("spl_save_file_as", "Save Media File As..."));
    setTip(m_widgets.m_btnZoomIn.get(), ::GetLocalizedString("spl_zoom_video_in", "Zoom In Video"));
    setTip(m_widgets.m_btnZoomOut.get(), ::GetLocalizedString("spl_zoom_video_out", "Zoom Out Video"));
    setTip(m_widgets.m_btnZoom.get(), ::GetLocalizedString("spl_zoom", "Zoom"));
    // The tip is chosen from the bitmap the button has at the time of this call: 360 gives Mute,
    // any other gives Unmute. The button is dereferenced to find that out, so the null test in
    // setTip would come too late.
    if (m_widgets.m_btnMute)
        setTip(m_widgets.m_btnMute.get(), m_widgets.m_btnMute->GetBitmapId() == 360
                                              ? ::GetLocalizedString("spl_mute", "Mute")
                                              : ::GetLocalizedString("spl_unmute", "Unmute"));
    setTip(m_widgets.m_btnNextFrame.get(), ::GetLocalizedString("spl_next_frame", "Next Frame") + pair(ctrl, right));
    setTip(m_widgets.m_btnPrevFrame.get(),
           ::GetLocalizedString("spl_previous_frame", "Previous Frame") + pair(ctrl, left));
    setTip(m_widgets.m_btnSaveSelectedFragment.get(),
           ::GetLocalizedString("spl_save_current_fragment_as", "Save current fragment as"));
    setTip(m_widgets.m_btnSaveAllFragments.get(),
           ::GetLocalizedString("spl_save_all_fragments_as", "Save All Fragments As..."));
    setTip(m_widgets.m_btnFullScreen.get(), ::GetLocalizedString("spl_enter_fullscreen", "View full screen"));
    setTip(m_widgets.m_btnLeaveFullScreen.get(), ::GetLocalizedString("spl_leave_fullscreen", "Exit full-screen mode"));
    setTip(m_widgets.m_btnLinkCamera.get(),
           ::GetLocalizedString("spl_link_video_file_as_second_camera", "Link Video File as Second Camera"));
    setTip(m_widgets.m_btnWaveformOn.get(), ::GetLocalizedString("audio_curve_on", "Audio Waveform On"));
    setTip(m_widgets.m_btnWaveformOff.get(), ::GetLocalizedString("audio_curve_off", "Audio Waveform Off"));
    setTip(m_widgets.m_btnFramesOn.get(), ::GetLocalizedString("story_board_on", "Story Board On"));
    setTip(m_widgets.m_btnFramesOff.get(), ::GetLocalizedString("story_board_off", "Story Board Off"));
    setTip(m_widgets.m_btnScreenshot.get(), ::GetLocalizedString("spl_make_screenshot", "Get screenshot"));
    setTip(m_widgets.m_btnBrowseScreenshot.get(), ::GetLocalizedString("spl_browse_screenshot", "Browse screenshot"));

    // The captions belong to the full pass, so a caller of updateTooltips needs no second call for
    // them.
    localizeControlTexts();

    if (m_widgets.m_editPosition)
        m_widgets.m_editPosition->SetTooltipText(::GetLocalizedString("spl_current_position", "Current Position"));
    // All three fields get the tips of their increment and decrement parts; the position field is
    // the one that also gets a tip for itself, just above.
    for (controls::CSkinEditFramesEx *field :
         {m_widgets.m_editPosition.get(), m_widgets.m_editBegin.get(), m_widgets.m_editEnd.get()}) {
        if (!field)
            continue;
        field->SetIncrementTooltip(::GetLocalizedString("spl_increment_value", "Increment Value"));
        field->SetDecrementTooltip(::GetLocalizedString("spl_decrement_value", "Decrement Value"));
    }

    // A label that shows a size keeps its tooltip.
    if (m_widgets.m_lblOutputSize) {
        // An empty text and -/- are the two values that count as no size; any other text is taken
        // for a size.
        const QString size = m_widgets.m_lblOutputSize->GetWindowText();
        if (size.isEmpty() || size == QStringLiteral("-/-"))
            m_widgets.m_lblOutputSize->SetTooltipText(
                ::GetLocalizedString("spl_click_size_button", "Click Size button"));
    }

    // The map tabs are addressed by bitmap id, so these two numbers have to stay equal to the ids
    // the tabs were added with.
    if (m_widgets.m_mapTabs) {
        m_widgets.m_mapTabs->SetTooltipByBitmapId(444, ::GetLocalizedString("spl_google_maps", "Google maps"));
        m_widgets.m_mapTabs->SetTooltipByBitmapId(445, ::GetLocalizedString("spl_yandex_maps", "Yandex maps"));
    }
    // These tabs are addressed by index, unlike the map tabs: the tips are right only while the
    // front camera is tab 0 and the rear camera is tab 1.
    if (m_widgets.m_cameraSwitch) {
        m_widgets.m_cameraSwitch->SetTabTooltip(0, ::GetLocalizedString("spl_front_camera", "Front camera"));
        m_widgets.m_cameraSwitch->SetTabTooltip(1, ::GetLocalizedString("spl_rear_camera", "Rear camera"));
    }

    // The timeline control looks after its own texts, so it is told to reload them instead of
    // being given strings.
    if (ISliderControl *control = m_host.timelineControl())
        control->ReloadTexts();
    // With no output file name the label keeps the text it has.
    if (!m_host.outputFileName().isEmpty() && m_widgets.m_lblOutputFile)
        m_widgets.m_lblOutputFile->SetWindowText(m_host.outputFileName());

    // Comes after the label texts are set, so that the layout works from the new ones.
    m_host.layoutInfoLabels();
}

// The position in the list is all that ties a name to its tick. The seven names run from the reset
// state to the finest scale, so inserting or removing one shifts the names of the ticks after it.
QStringList ControlTextsPanel::scaleTickNames()
{
    return {::GetLocalizedString("spl_reset_zoom", "Reset Zoom"),
            ::GetLocalizedString("spl_scale_5_seconds", "5 seconds"),
            ::GetLocalizedString("spl_scale_1_second", "1 second"),
            ::GetLocalizedString("spl_scale_frame_mode", "Frame Mode"),
            ::GetLocalizedString("spl_scale_50_milliseconds", "50 milliseconds"),
            ::GetLocalizedString("spl_scale_10_milliseconds", "10 milliseconds"),
            ::GetLocalizedString("spl_scale_1_millisecond", "1 millisecond")};
}

// The margin is the icon's right edge in layout units less the width of the blanks the caption
// already starts with. At a layout unit of 2 with blanks 28 pixels wide it is 30 * 2 - 28 = 32; at
// a unit of 1 with blanks 35 wide the difference is -5 and the margin becomes 1. Run it again when
// the button's font or the layout unit changes, because neither is tracked here.
void ControlTextsPanel::fitSaveCaptionRoom()
{
    if (!m_widgets.m_btnSave)
        return;
    const QFontMetrics metrics(platform::ui::FontFromLogFont(m_widgets.m_btnSave->GetLogFont()));
    m_widgets.m_btnSave->SetTextMargins(
        std::max(1, kSaveIconRight * m_host.layoutUnit() - metrics.horizontalAdvance(kSaveBlanks)), -1, -1, -1);
    m_widgets.m_btnSave->update();
}

void ControlTextsPanel::localizeControlTexts()
{
    if (m_widgets.m_btnOutput)
        m_widgets.m_btnOutput->SetWindowText(::GetLocalizedString("spl_output", "Output"));
    if (m_widgets.m_btnInput)
        m_widgets.m_btnInput->SetWindowText(::GetLocalizedString("spl_input", "Input"));
    // Room for the save button's icon: the blanks, and a margin so that neither a centred nor a
    // shortened caption starts over the icon in the caption's font.
    if (m_widgets.m_btnSave) {
        // The blanks are added outside the looked-up text, so a translation does not have to carry
        // them and their width stays the one that fitSaveCaptionRoom measures.
        m_widgets.m_btnSave->SetWindowText(kSaveBlanks + ::GetLocalizedString("spl_save", "Save"));
        fitSaveCaptionRoom();
    }
    // Caption and tooltip of these buttons have separate keys, spl_open_media_file here and
    // spl_open_file in updateTooltips, so a change of wording concerns both.
    for (controls::CSkinButton *open : {m_widgets.m_btnOpenCamera1.get(), m_widgets.m_btnOpenCamera2.get()}) {
        if (open)
            open->SetWindowText(::GetLocalizedString("spl_open_media_file", "Open media file"));
    }
    if (m_widgets.m_lblZoomHint)
        m_widgets.m_lblZoomHint->SetWindowText(
            ::GetLocalizedString("spl_click_region_to_zoom", "Click on video's region to zoom in"));
}

// Only reads the option, so the kind has to be changed before this call for the button to show the
// new one. Caption and tooltip get the same string and cannot disagree.
void ControlTextsPanel::showMarkerKindText()
{
    const QString text = m_controls.m_SwitchMarkersType ? ::GetLocalizedString("spl_marker_keep", "Keep")
                                                        : ::GetLocalizedString("spl_marker_cut", "Cut");
    if (controls::CSkinButton *button = m_widgets.m_btnMarkerKind.get()) {
        button->SetWindowText(text);
        button->SetTooltipText(text);
    }
}

} // namespace shell
