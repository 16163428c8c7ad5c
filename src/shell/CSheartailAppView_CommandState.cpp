#include "shell/CSheartailAppView.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"

#include <QWidget>

#include <algorithm>
#include <initializer_list>

// The state of the frame's menus, the editing panel's buttons and the time fields: nothing loaded
// after EraseAllSettings, a source loaded after EnableEditingControls and UpdateMenuItems. Every
// state is set here explicitly; nothing is updated on demand.

namespace {

// Popups of the frame's menu by position.
constexpr int kFileMenu = 0;

constexpr UINT kZoomItems[] = {32954, 32955, 1019, 1020, 32969, 32968};
// The Edit items this state switches; Undo and Redo follow the history.
constexpr UINT kEditItems[] = {33234, 33235, 33018, 32797, 33011, 33237, 32773,
                               32799, 33166, 33182, 32800, 32793, 32794, 32795};
constexpr UINT kNavigationItems[] = {33045, 33047, 32948, 33046, 32950, 32951, 32832,
                                     32833, 32972, 32973, 32976, 32977, 32981};
// The File items that stay usable with nothing loaded and an empty library.
constexpr UINT kFileItemsWithoutSource[] = {33122, 32845, 57665, 33034, 33081};

QString text(const char *key, const char *defaultText)
{
    return GetLocalizedString(QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

void enableItem(platform::ui::Menu *menu, UINT id, bool enable)
{
    if (menu)
        menu->EnableMenuItem(id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
}

void enableControl(QWidget *control, bool enable)
{
    if (control)
        control->setEnabled(enable);
}

} // namespace

void CSheartailAppView::EraseAllSettings()
{
    // 1: the followed playback ends.
    if (m_editingPlayback != 0) {
        m_editingPlayback = 0;
        KillTimer(4);
        ShowPlayPauseButton(false);
    }
    if (m_previewPlaying) {
        m_previewPlaying = false;
        KillTimer(6);
        ShowPlayPauseButton(false);
    }
    g_Logger << u"\r\nCSheartailAppView::EraseAllSettings - IN \r\n{\r\n";
    EnableTimeEditSpinRepeat(false);

    // 3: the per-file values.
    m_lastKeyFrameTime = 0;
    GetMarkerEditor().m_movedMarker = -1;
    m_selectedVideoStream = -1;
    m_selectedAudioStream = -1;
    m_fileSize = 0;
    ISliderControl *control = TimelineControl();
    if (control)
        control->SetPosition(0);

    // 4: the buttons that need a source.
    for (QWidget *button : std::initializer_list<QWidget *>{m_btnPlay.get(), m_btnStop.get(), m_btnNextKeyFrame.get(),
                                                            m_btnPrevKeyFrame.get(), m_btnNextFrame.get(),
                                                            m_btnPrevFrame.get(), m_btnAudioSilence.get()})
        enableControl(button, false);
    EnableEditingControls(false);
    for (QWidget *button : std::initializer_list<QWidget *>{m_btnSaveSelectedFragment.get(),
                                                            m_btnSaveAllFragments.get(), m_btnSlicing.get(),
                                                            m_btnRemoveMarkers.get(), m_btnOutput.get()})
        enableControl(button, false);

    // 5: the time fields at 0.
    if (m_editPosition) {
        m_editPosition->Enable(false);
        m_editPosition->setEnabled(false);
        m_editPosition->SetTime(0, true);
        if (m_lblDuration2)
            m_lblDuration2->SetText(QStringLiteral("/ ") +
                                    m_editPosition->FormatTime(0, m_editPosition->GetTimeMode()));
    }
    for (controls::CSkinEditFramesEx *field : {m_editBegin.get(), m_editEnd.get()})
        if (field) {
            field->Enable(false);
            field->setEnabled(false);
            field->SetTime(0, true);
        }

    // 6: no source; the video windows give way to the timeline.
    SetSourcePath(QString());
    m_outputFileName.clear();
    m_audioOnlyVideoArea = false;
    m_sourceLoaded = false;
    for (QWidget *window : std::initializer_list<QWidget *>{m_videoWindow.get(), m_videoWindow2.get()})
        if (window)
            window->hide();
    if (QWidget *timeline = m_slider.GetWidget())
        timeline->show();

    // 7.
    m_outputCounter = 1;
    m_movieLength = 0;
    ResetMarkerSelection();
    m_selectionFrom.clear();
    m_selectionTo.clear();
    m_selectionState.clear();

    // 8: the timeline emptied and shown whole.
    if (control) {
        control->RemoveAllMarkers();
        control->ResetZoom(true);
    }
    UpdateZoomMenuItems(0, 0);

    // 9: the menus.
    platform::ui::Menu *menu = frameMenu();
    if (menu) {
        menu->EnableMenuItem(32919, MF_BYCOMMAND | MF_GRAYED);
        menu->EnableMenuItem(32920, MF_BYCOMMAND | MF_GRAYED);
        enableItem(menu, 32984, false);
        for (const UINT id : kZoomItems)
            enableItem(menu, id, false);
        for (const UINT id : kEditItems)
            enableItem(menu, id, false);
        for (const UINT id : kNavigationItems)
            enableItem(menu, id, false);
        // Save Media File As... has nothing to save, whatever the library holds.
        enableItem(menu, 32772, false);
    }
    enableControl(m_btnBrowseOutput.get(), false);
    NotifyBatchSourceLoaded();
    EnableKFrameAccuracyItems(false);
    EnableIndexMPEG2Item(false);

    // 10: with an empty library only opening, loading and leaving stay in the File menu.
    if (m_mediaLibraryItems.empty())
        if (platform::ui::Menu *file = frameSubMenu(kFileMenu))
            for (int i = 0; i < file->GetMenuItemCount(); ++i) {
                const UINT id = file->GetMenuItemID(i);
                if (id == kMenuStateMissing || std::find(std::begin(kFileItemsWithoutSource),
                                                         std::end(kFileItemsWithoutSource),
                                                         id) != std::end(kFileItemsWithoutSource))
                    continue;
                file->EnableMenuItem(static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED | MF_DISABLED);
            }

    // 11: the information labels.
    for (controls::CSkinStatic *label :
         std::initializer_list<controls::CSkinStatic *>{m_lblOutputFile.get(), m_lblInputFile.get(),
                                                        m_lblDuration.get(), m_lblMovieInfo3.get(),
                                                        m_lblMovieInfo2.get(), m_lblMovieInfo1.get(),
                                                        m_lblOutputSize.get()})
        if (label) {
            label->SetText(QString());
            label->SetTooltipText(QString());
        }
    if (m_lblSelectedFragment) {
        m_lblSelectedFragment->SetText(QStringLiteral("\r\n\r\n                 "));
        m_lblSelectedFragment->SetTooltipText(QString());
        m_lblSelectedFragment->update();
    }

    // 12, 13.
    UpdateStepMenuTexts(false);
    EnableTimeEditSpinRepeat(true);
    g_Logger << u"}\r\nCSheartailAppView::EraseAllSettings - OUT \r\n\r\n";
}

void CSheartailAppView::EnableEditingControls(bool enable)
{
    enableControl(m_slider.GetWidget(), enable);
    enableControl(m_scaleSlider.get(), enable);
    enableControl(m_btnZoom.get(), enable);

    // The story board and the waveform: off, then on by what the source holds.
    const bool video = enable && EditingPlayerHasVideo();
    const bool audio = enable && EditingPlayerHasAudio();
    EnableFrameThumbnails(video);
    EnableAudioWaveform(audio);
    if (enable && video)
        EnableViewMenu(true);

    for (QWidget *button : std::initializer_list<QWidget *>{
             m_btnAddBeginMarker.get(), m_btnAddEndMarker.get(), m_btnKeepFragment.get(), m_btnCutFragment.get(),
             m_btnCutPrevFragment.get(), m_btnCutDropDown.get(), m_btnInvert.get(), m_btnSave.get(),
             m_btnStartPreview.get(), m_btnSaveDropDown.get(), m_btnCalcFileSize.get()})
        enableControl(button, enable);
    enableControl(m_btnMarkerKind.get(), true);
    // The position field goes with the other two: nothing else enables it again after a close.
    for (controls::CSkinEditFramesEx *field : {m_editBegin.get(), m_editEnd.get(), m_editPosition.get()})
        if (field) {
            field->Enable(enable);
            field->setEnabled(enable);
        }
}

void CSheartailAppView::EnableViewMenu(bool enable)
{
    platform::ui::Menu *menu = frameMenu();
    enableItem(menu, 33144, enable);
    enableItem(menu, 33149, enable);
}

void CSheartailAppView::UpdateZoomMenuItems(int canZoomIn, int canZoomOut)
{
    platform::ui::Menu *menu = frameMenu();
    for (const UINT id : {1019u, 32969u})
        enableItem(menu, id, canZoomIn == 1);
    for (const UINT id : {1020u, 32968u})
        enableItem(menu, id, canZoomOut == 1);
}

void CSheartailAppView::UpdateStepMenuTexts(bool timeSteps)
{
    platform::ui::Menu *menu = frameMenu();
    if (!menu)
        return;
    const QString ctrl = text("spl_ctrl", "Ctrl");
    const QString right = text("spl_right", "Right");
    const QString left = text("spl_left", "Left");
    const QString join = QStringLiteral(" + ");
    const struct
    {
        UINT id;
        const char *frameKey, *frameText, *timeKey, *timeText;
        QString hotkey;
    } rows[] = {
        {32948, "spl_next_frame", "Next Frame", "spl_25ms_forward", "25 Milliseconds Forward", ctrl + join + right},
        {33046, "spl_previous_frame", "Previous Frame", "spl_25ms_backward", "25 Milliseconds Backward",
         ctrl + join + left},
        {33045, "spl_next_k_frame", "Next K Frame", "spl_1s_forward", "1 Second Forward", right},
        {33047, "spl_previous_k_frame", "Previous K Frame", "spl_1s_backward", "1 Second Backward", left},
    };
    for (const auto &row : rows) {
        const QString name = timeSteps ? text(row.timeKey, row.timeText) : text(row.frameKey, row.frameText);
        menu->SetMenuItemText(row.id, MF_BYCOMMAND, name + u'\t' + row.hotkey);
    }
}

void CSheartailAppView::UpdateMenuItems()
{
    platform::ui::Menu *menu = frameMenu();
    if (!menu)
        return;
    // 1.
    for (const UINT id : kZoomItems)
        enableItem(menu, id, true);
    for (const UINT id : kEditItems)
        if (id != 33018 && id != 33166)
            enableItem(menu, id, true);
    const bool silence = EditingPlayerHasAudio();
    enableItem(menu, 33166, silence);
    enableControl(m_btnAudioSilence.get(), silence);

    // 2: key-frame steps where key frames can be found, or by time for sound alone.
    const bool hasVideo = EditingPlayerHasVideo();
    const std::int32_t type = m_sourceProbe.GetFileType();
    bool keyFrames = m_sliderConfig != nullptr || !hasVideo || type == 4 || type == 5 || type == 6;
    if (!keyFrames)
        keyFrames = type == 7 || type == 8 || type == 10 || type == 11 || type == 12;
    enableItem(menu, 33045, keyFrames);
    enableItem(menu, 33047, keyFrames);

    // 3.
    const bool accuracy = m_sliderConfig != nullptr;
    enableItem(menu, 32902, accuracy);
    enableItem(menu, 32903, accuracy);
    for (const UINT id : kNavigationItems)
        if (id != 33045 && id != 33047)
            enableItem(menu, id, true);
    if (!hasVideo)
        UpdateStepMenuTexts(true);
    enableItem(menu, 32984, true);
}

bool CSheartailAppView::IsFileSizeCalculable() const
{
    if (!m_pMpegPlayerAdv)
        return false;
    const std::int32_t type = m_sourceProbe.GetFileType();
    return (type >= 1 && type <= 12) || type == 14;
}

bool CSheartailAppView::IsAutoOutputNameChecked() const
{
    platform::ui::Menu *menu = frameMenu();
    if (!menu)
        return false;
    const UINT state = menu->GetMenuState(33141, MF_BYCOMMAND);
    return state != kMenuStateMissing && (state & MF_CHECKED) != 0;
}
