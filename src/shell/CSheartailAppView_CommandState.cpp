/*
 * Keeps the facts about the loaded source in m_commandContext and redraws menus from it, while the
 * buttons and time fields are switched directly. A change is written into the context first;
 * refreshCommandStates then rereads the options and the undo history and applies everything to the
 * frame menu, and popups go the same way through showCommandStates. Closing has an order: playback
 * ends, the controls are reset, the source is closed, and only after that are the menus computed.
 * UpdateMenuItems does the menu part for an opened source and relies on the step texts that the
 * last close put back.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/TimelinePanel.h"
#include "shell/panels/PreviewPanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "shell/CommandIds.h"
#include "shell/CommandTable.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "media/ProbeIds.h"
#include "timelineedit/CUndoRedoManager.h"

#include <QWidget>

#include <initializer_list>
#include <optional>
#include <utility>

// The state of the frame's menus, the editing panel's buttons and the time fields: nothing loaded
// after EraseAllSettings, a source loaded after EnableEditingControls and UpdateMenuItems. The
// menus are computed by the command table from the view's command context, at each change of it.

namespace {

// A null control is skipped, so callers can pass m_controls members and GetWidget() results
// without testing each one.
void enableControl(QWidget *control, bool enable)
{
    if (control)
        control->setEnabled(enable);
}

} // namespace

void CSheartailAppView::EraseAllSettings()
{
    // The followed playback ends.
    if (m_playbackPanel->isEditingPlayback()) {
        m_playbackPanel->setEditingPlayback(false);
        KillTimer(shell::kTimerEditingPlayback);
        ShowPlayPauseButton(false);
    }
    // Tested apart from the followed playback, not as an else branch: each has its own flag and
    // its own timer, and both end if both flags are set.
    if (m_preview->IsPlaying()) {
        m_preview->SetPlaying(false);
        KillTimer(shell::kTimerPreviewPlayback);
        ShowPlayPauseButton(false);
    }
    g_Logger << u"\r\nCSheartailAppView::EraseAllSettings - IN \r\n{\r\n";
    // Held off for the whole reset and switched on again by the matching call near the end. An
    // early return added in between would leave it off.
    m_timeline->enableTimeEditSpinRepeat(false);

    // The per-file values.
    m_sourceLoader->ForgetFileValues();
    m_markerEditor->m_movedMarker = -1;
    // May be null. The same pointer is tested again further down, where the markers are removed
    // and the zoom is reset.
    ISliderControl *control = TimelineControl();
    if (control)
        control->SetPosition(0);

    // The buttons that need a source.
    for (QWidget *button : std::initializer_list<QWidget *>{
             m_controls.m_btnPlay.get(), m_controls.m_btnStop.get(), m_controls.m_btnNextKeyFrame.get(),
             m_controls.m_btnPrevKeyFrame.get(), m_controls.m_btnNextFrame.get(), m_controls.m_btnPrevFrame.get(),
             m_controls.m_btnAudioSilence.get()})
        enableControl(button, false);
    EnableEditingControls(false);
    for (QWidget *button : std::initializer_list<QWidget *>{
             m_controls.m_btnSaveSelectedFragment.get(), m_controls.m_btnSaveAllFragments.get(),
             m_controls.m_btnSlicing.get(), m_controls.m_btnRemoveMarkers.get(), m_controls.m_btnOutput.get()})
        enableControl(button, false);

    // The time fields at 0.
    if (m_controls.m_editPosition) {
        // The field is switched off both through its own Enable and through Qt's setEnabled.
        // EnableEditingControls sets the same pair, so the two stay in step.
        m_controls.m_editPosition->Enable(false);
        m_controls.m_editPosition->setEnabled(false);
        m_controls.m_editPosition->SetTime(0, true);
        // The zero is formatted by the position field in its current time mode, so the label
        // follows the format chosen for the field.
        if (m_controls.m_lblDuration2)
            m_controls.m_lblDuration2->SetText(QStringLiteral("/ ") + m_controls.m_editPosition->FormatTime(
                                                                          0, m_controls.m_editPosition->GetTimeMode()));
    }
    for (controls::CSkinEditFramesEx *field : {m_controls.m_editBegin.get(), m_controls.m_editEnd.get()})
        if (field) {
            field->Enable(false);
            field->setEnabled(false);
            field->SetTime(0, true);
        }

    // No source; the video windows give way to the timeline.
    SetSourcePath(QString());
    m_save->SetOutputFileNameText(QString());
    // Closed before updateCommandStates(false) further down, which asks the player again about
    // video and audio; the facts it stores then describe the state after the close.
    m_sourceLoader->CloseSource();
    for (QWidget *window :
         std::initializer_list<QWidget *>{m_controls.m_videoWindow.get(), m_controls.m_videoWindow2.get()})
        if (window)
            window->hide();
    if (QWidget *timeline = m_slider.GetWidget())
        timeline->show();

    // The output numbering, the length and the marker selection start over.
    m_save->ResetOutputCounter();
    m_sourceLoader->SetLength(0);
    ResetMarkerSelection();

    // The timeline emptied and shown whole.
    if (control) {
        control->RemoveAllMarkers();
        control->ResetZoom(true);
    }
    // Neither 0 equals 1, so both zoom facts become false. updateCommandStates(false) then sets
    // them to false again from its own argument.
    UpdateZoomMenuItems(0, 0);

    // The menus.
    updateCommandStates(false);
    enableControl(m_controls.m_btnBrowseOutput.get(), false);
    EnableKFrameAccuracyItems(false);
    EnableIndexMPEG2Item(false);

    // The information labels.
    for (controls::CSkinStatic *label : std::initializer_list<controls::CSkinStatic *>{
             m_controls.m_lblOutputFile.get(), m_controls.m_lblInputFile.get(), m_controls.m_lblDuration.get(),
             m_controls.m_lblMovieInfo3.get(), m_controls.m_lblMovieInfo2.get(), m_controls.m_lblMovieInfo1.get(),
             m_controls.m_lblOutputSize.get()})
        if (label) {
            label->SetText(QString());
            label->SetTooltipText(QString());
        }
    if (m_controls.m_lblSelectedFragment) {
        m_controls.m_lblSelectedFragment->SetText(QStringLiteral("\r\n\r\n                 "));
        m_controls.m_lblSelectedFragment->SetTooltipText(QString());
        m_controls.m_lblSelectedFragment->update();
    }

    // 12: no source for the batch manager and no current task. 13.
    TellBatchManagerSource(false);
    // Puts the frame wording back. UpdateMenuItems only writes the time wording, so without this
    // call a video opened after a sound file would keep the "Milliseconds" and "Second" texts.
    UpdateStepMenuTexts(false);
    m_timeline->enableTimeEditSpinRepeat(true);
    g_Logger << u"}\r\nCSheartailAppView::EraseAllSettings - OUT \r\n\r\n";
}

// With true this reads which streams the player has, so it belongs after the source is opened.
// With false the && tests stop at enable and the player is not asked, so it can run at any point
// of a close.
void CSheartailAppView::EnableEditingControls(bool enable)
{
    enableControl(m_slider.GetWidget(), enable);
    enableControl(m_controls.m_scaleSlider.get(), enable);
    enableControl(m_controls.m_btnZoom.get(), enable);

    // The story board and the waveform: off, then on by what the source holds.
    const bool video = enable && EditingPlayerHasVideo();
    const bool audio = enable && EditingPlayerHasAudio();
    EnableFrameThumbnails(video);
    EnableAudioWaveform(audio);
    // Only turned on here: a call with false, or a source without video, leaves the time format
    // items as they were.
    if (enable && video)
        EnableViewMenu(true);

    for (QWidget *button : std::initializer_list<QWidget *>{
             m_controls.m_btnAddBeginMarker.get(), m_controls.m_btnAddEndMarker.get(),
             m_controls.m_btnKeepFragment.get(), m_controls.m_btnCutFragment.get(),
             m_controls.m_btnCutPrevFragment.get(), m_controls.m_btnCutDropDown.get(), m_controls.m_btnInvert.get(),
             m_controls.m_btnSave.get(), m_controls.m_btnStartPreview.get(), m_controls.m_btnSaveDropDown.get(),
             m_controls.m_btnCalcFileSize.get()})
        enableControl(button, enable);
    // Stays on whatever enable says, so the marker kind can be chosen with no source open.
    enableControl(m_controls.m_btnMarkerKind.get(), true);
    // The position field goes with the other two: nothing else enables it again after a close.
    for (controls::CSkinEditFramesEx *field :
         {m_controls.m_editBegin.get(), m_controls.m_editEnd.get(), m_controls.m_editPosition.get()})
        if (field) {
            field->Enable(enable);
            field->setEnabled(enable);
        }
}

void CSheartailAppView::EnableViewMenu(bool enable)
{
    changeCommandState([enable](shell::CommandContext &c) { c.timeFormatItems = enable; });
}

void CSheartailAppView::UpdateZoomMenuItems(int canZoomIn, int canZoomOut)
{
    // Only the value 1 counts as yes. For example (1, 0) enables Zoom In and Maximize Zoom, which
    // share the zoomIn fact in the command table, and disables Zoom Out and Reset Zoom, which
    // share zoomOut.
    changeCommandState([canZoomIn, canZoomOut](shell::CommandContext &c) {
        c.zoomIn = canZoomIn == 1;
        c.zoomOut = canZoomOut == 1;
    });
}

// Rewrites the texts of the four step items for steps by frame or by time. The command ids stay
// the same, so only the wording changes here and not what the items run.
void CSheartailAppView::UpdateStepMenuTexts(bool timeSteps)
{
    platform::ui::Menu *menu = frameMenu();
    if (!menu)
        return;
    const QString ctrl = ::GetLocalizedString("spl_ctrl", "Ctrl");
    const QString right = ::GetLocalizedString("spl_right", "Right");
    const QString left = ::GetLocalizedString("spl_left", "Left");
    const QString join = QStringLiteral(" + ");
    const struct
    {
        UINT id;
        const char *frameKey, *frameText, *timeKey, *timeText;
        QString hotkey;
    } rows[] = {
        {shell::kCmdNextFrame, "spl_next_frame", "Next Frame", "spl_25ms_forward", "25 Milliseconds Forward",
         ctrl + join + right},
        {shell::kCmdPreviousFrame, "spl_previous_frame", "Previous Frame", "spl_25ms_backward",
         "25 Milliseconds Backward", ctrl + join + left},
        {shell::kCmdNextKFrame, "spl_next_k_frame", "Next K Frame", "spl_1s_forward", "1 Second Forward", right},
        {shell::kCmdPreviousKFrame, "spl_previous_k_frame", "Previous K Frame", "spl_1s_backward", "1 Second Backward",
         left},
    };
    for (const auto &row : rows) {
        const QString name = timeSteps ? ::GetLocalizedString(row.timeKey, row.timeText)
                                       : ::GetLocalizedString(row.frameKey, row.frameText);
        // The tab splits the name from the shortcut column of the menu. With timeSteps false and
        // the English texts, the first row becomes "Next Frame", a tab, then "Ctrl + Right".
        menu->SetMenuItemText(row.id, MF_BYCOMMAND, name + u'\t' + row.hotkey);
    }
}

// The states are computed before the texts. For a source without video the step items are renamed
// to time steps, matching keyFrameSteps, which updateCommandStates sets to true when there is no
// video.
void CSheartailAppView::UpdateMenuItems()
{
    if (!frameMenu())
        return;
    updateCommandStates(true);
    enableControl(m_controls.m_btnAudioSilence.get(), EditingPlayerHasAudio());
    if (!EditingPlayerHasVideo())
        UpdateStepMenuTexts(true);
}

// Without a frame menu this returns before touching the context, unlike changeCommandState, which
// stores its change in any case.
void CSheartailAppView::updateCommandStates(bool sourceLoaded)
{
    if (!frameMenu())
        return;
    shell::CommandContext &c = m_commandContext;
    c.sourceLoaded = sourceLoaded;
    c.hasVideo = EditingPlayerHasVideo();
    c.hasAudio = EditingPlayerHasAudio();
    // Key-frame steps where key frames can be found, or by time for sound alone.
    const std::int32_t type = source().probe.GetFileType();
    // An Avi file with video and no m_sliderConfig gives false, so the K frame items are off while
    // the plain frame steps stay on. An Mp4 file gives true, as does a file with sound alone.
    c.keyFrameSteps = m_sliderConfig != nullptr || !c.hasVideo || media::FileType::IsMpegFamily(type) ||
                      type == media::FileType::Matroska || type == media::FileType::Mp4;
    // Written only for an open source; on a close the earlier value stays in the context.
    if (sourceLoaded)
        c.keyFrameInterface = m_sliderConfig != nullptr;
    c.windowsMedia = sourceLoaded && !RepairableWindowsMediaFile().isEmpty();
    // Both zoom ways are offered with a source until the timeline tells its zoom.
    c.zoomIn = c.zoomOut = sourceLoaded;
    // These facts are only cleared here. For an open source other code has to set them, so a call
    // with true keeps what was reported before.
    if (!sourceLoaded) {
        c.markersRemovable = false;
        c.inputFolderKnown = false;
        c.outputFolderKnown = false;
        // Nothing to save until a source or the library (or, for the batch list, the batch
        // manager) tells otherwise.
        if (mediaLibraryItems().empty())
            c.projectSaves = c.fragmentSaves = c.batchSave = false;
    }
    refreshCommandStates();
}

// The change is kept even when there is no frame menu yet, and shows at the first refresh that
// finds one.
void CSheartailAppView::changeCommandState(const shell::CommandStateChange &change)
{
    change(m_commandContext);
    refreshCommandStates();
}

void CSheartailAppView::refreshCommandStates()
{
    platform::ui::Menu *menu = frameMenu();
    if (!menu)
        return;
    readCommandOptions();
    shell::ApplyCommandStates(*menu, m_commandContext, true);
}

// The change goes into the shared context and not into a copy, so facts set for a popup are still
// there at the next refresh of the frame menu.
void CSheartailAppView::showCommandStates(platform::ui::Menu &popup, const shell::CommandStateChange &change)
{
    change(m_commandContext);
    readCommandOptions();
    shell::ApplyCommandStates(popup, m_commandContext, false);
}

// Runs before each use of the table, so after an option changes a refresh is enough and no
// separate fact has to be updated.
void CSheartailAppView::readCommandOptions()
{
    shell::CommandContext &c = m_commandContext;
    c.logging = g_Logger.m_logging != 0;
    c.panelInputOutput = m_options.m_ShowInputOutputPanel1 != 0;
    c.panelMap = m_options.m_MapEnabled != 0;
    c.panelSensors = m_options.m_SensorsEnabled != 0;
    c.mapProvider = m_options.m_MapTypeIndex;
    c.ignoreTrimmingErrors = m_options.m_IgnoreTrimErrors != 0;
    c.sliderKeyFrames = m_options.m_UseKeyFramesOnSlider != 0;
    c.markersKeyFrames = m_options.m_UseKeyFramesOnMarkers != 0;
    c.timeSwitchWarnings = m_options.m_ShowTimeSwitchWarnings1 != 0;
    c.frameThumbnails = m_options.m_ShowThumbNails != 0;
    c.audioWaveform = m_options.m_ShowAudioCurve != 0;
    c.autoOutputName = m_options.m_BatchAutoFileNaming != 0;
    c.markerKind = m_options.m_SwitchMarkersType;
    c.timelineFollowsLibrary = m_options.m_SyncMedialibraryAndTimeline != 0;
    // With no save panel the fact is false, so a refresh does not depend on the panel having been
    // created.
    c.selectedFragment = m_save && m_save->HasSelectedFragment();
    // Undo and Redo follow the current tab's history, once it has one.
    const shell::EditingTabs *tabs = m_tabsPanel ? &std::as_const(*m_tabsPanel).tabs() : nullptr;
    const CUndoRedoManager *history = tabs ? tabs->FindUndoManager(tabs->ActiveTabId()) : nullptr;
    // The index counts the steps that can be undone. With 3 entries, index 3 allows only Undo,
    // index 1 allows both and index 0 allows only Redo. With no panel or no history for the tab,
    // both take undoWithoutHistory.
    c.canUndo = history ? std::optional<bool>(history->GetIndex() > 0) : c.undoWithoutHistory;
    c.canRedo = history ? std::optional<bool>(history->GetIndex() < history->GetCount()) : c.undoWithoutHistory;
}

bool CSheartailAppView::IsFileSizeCalculable() const
{
    if (!editingPlayerOwner())
        return false;
    const std::int32_t type = source().probe.GetFileType();
    // The range test depends on the order of the FileType values: a type numbered between Avi and
    // Mp4 is accepted without being named here. Flv lies apart and is tested by itself.
    return (type >= media::FileType::Avi && type <= media::FileType::Mp4) || type == media::FileType::Flv;
}
