/*
 * Keeps the view's panels in step with the stored options. A command changes an option, the
 * matching update method shows or hides the widgets, and the layout, repaint and saving of
 * settings follow where that command needs them. The options are the shared state, so they have to
 * be changed before an update method runs. The same code also passes the time format to the fields
 * and the timeline, switches the frame-accuracy mode, moves the second camera's window along with
 * the main one and supplies the progress text.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/InputPanel.h"
#include "shell/panels/EditingTabsPanel.h"

#include "shell/CommandIds.h"
#include "shell/FrameAccuracyCheck.h"
#include "shell/ViewHelpers.h"

#include "medialib/CMediaLibraryCtrlThumbnails.h"
#include "tasks/CDialogSplitByTimeSizeParts.h"
#include "tasks/SplitRun.h"
#include "shell/EditingTabs.h"

#include <QWidget>

#include <algorithm>

// The view's panels: the media library pane and its width, the editing area, the input/output
// panel, the drag-files window, the time display format, the View- and Control-menu toggles the
// view keeps itself, and the progress text of the notification-area icon.

using shell::setShown;

void CSheartailAppView::mapDropDownButtons()
{
    // The id is captured by value, so each handler keeps its own one after the loop has ended. The
    // panel uses it to tell which menu to open.
    for (const UINT id : {1266u, 1329u, 1357u})
        MapCommand(id, [this, id] { inputPanel().showDropDownMenu(id); });
}

void CSheartailAppView::UpdatePlaylistViewButtons()
{
    // The two buttons act as a pair: both are set from the same option with opposite states, so
    // one is checked exactly when the other is not.
    if (m_controls.m_btnExtendedView)
        m_controls.m_btnExtendedView->SendMessage(
            BM_SETCHECK, m_options.m_DisplayExtendedPlaylist1 != 0 ? BST_CHECKED : BST_UNCHECKED);
    if (m_controls.m_btnSimpleView)
        m_controls.m_btnSimpleView->SendMessage(BM_SETCHECK, m_options.m_DisplayExtendedPlaylist1 != 0 ? BST_UNCHECKED
                                                                                                       : BST_CHECKED);
    Invalidate();
}

void CSheartailAppView::UpdateMediaLibraryPanel()
{
    UpdatePlaylistViewButtons();
    CMediaLibraryCtrlThumbnails *control = mediaLibraryControlWidget().get();
    // The library control can sit under another parent. It is treated as this view's pane only
    // while it is a direct child, so that showing or hiding the pane here does not touch it
    // elsewhere.
    QWidget *pane = control && control->parentWidget() == GetWidget() ? control : nullptr;

    // A loaded preview project comes first and hides the library's controls whatever the option
    // says, including the button that would bring the library back.
    if (m_previewProjectLoaded) {
        for (QWidget *widget :
             std::initializer_list<QWidget *>{pane, m_controls.m_btnAddMediaFiles.get(),
                                              m_controls.m_lblMediaLibrary.get(), m_controls.m_btnExtendedView.get(),
                                              m_controls.m_btnSimpleView.get(), m_controls.m_btnHideMediaLibrary.get(),
                                              m_controls.m_btnShowMediaLibrary.get(), m_controls.m_searchBox.get()})
            setShown(widget, false);
        // The layout gives the column no width meanwhile; the stored width stays for afterwards.
        return;
    }
    // With the library switched off, the button that shows it again takes the place of the pane
    // and its controls.
    if (m_options.m_ShowMediaLibrary == 0) {
        for (QWidget *widget : std::initializer_list<QWidget *>{
                 pane, m_controls.m_btnAddMediaFiles.get(), m_controls.m_lblMediaLibrary.get(),
                 m_controls.m_btnHideMediaLibrary.get(), m_controls.m_btnExtendedView.get(),
                 m_controls.m_btnSimpleView.get()})
            setShown(widget, false);
        setShown(m_controls.m_btnShowMediaLibrary.get(), true);
        return;
    }

    // The control's list mode is the opposite of the extended view: option 0 passes true.
    if (control)
        control->SetListMode(m_options.m_DisplayExtendedPlaylist1 == 0);
    // The control's own count is preferred. Before the control exists, the view's item list
    // answers instead.
    const bool hasItems = control ? control->GetItemCount() > 0 : mediaLibraryItems().size() > 0;
    // The command state is set from the same flag as the search box, so saving a project and
    // searching become available together once there is an item.
    changeCommandState([hasItems](shell::CommandContext &c) { c.projectSaves = hasItems; });
    if (m_controls.m_searchBox)
        m_controls.m_searchBox->Enable(hasItems);
    // An empty library leaves no project to name, so the main window's title gets an empty text.
    if (!hasItems)
        m_app.UpdateMainWindowTitle(QString());

    // The states above are refreshed in full screen too, but the widgets are not shown there,
    // since they would appear over the full-screen picture.
    if (layoutState()->fullScreen != 0)
        return;
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_controls.m_btnAddMediaFiles.get(), m_controls.m_btnExtendedView.get(),
                                          m_controls.m_btnHideMediaLibrary.get(), m_controls.m_btnSimpleView.get(),
                                          m_controls.m_searchBox.get(), pane})
        setShown(widget, true);
    setShown(m_controls.m_btnShowMediaLibrary.get(), false);
}

void CSheartailAppView::UpdateInputOutputPanel()
{
    // The camera and zoom controls are hidden on every update, whatever the panel option is. Only
    // the input and output controls below follow the option.
    for (QWidget *widget : std::initializer_list<QWidget *>{
             m_controls.m_btnOpenCamera2.get(), m_controls.m_btnOpenCamera1.get(), m_controls.m_btnZoomIn.get(),
             m_controls.m_btnZoomOut.get(), m_controls.m_lblZoomHint.get()})
        setShown(widget, false);
    const bool shown = m_options.m_ShowInputOutputPanel1 != 0;
    for (const int id : {shell::kCtlInput, shell::kCtlOutput, shell::kCtlOutputFileLabel, shell::kCtlInputFileLabel,
                         shell::kCtlDurationLabel, shell::kCtlMovieInfo3Label, shell::kCtlMovieInfo2Label,
                         shell::kCtlMovieInfo1Label, shell::kCtlSelectedFragmentLabel, shell::kCtlOutputSizeLabel})
        setShown(GetDlgItem(id), shown);
}

void CSheartailAppView::SwitchTimeFormat(int mode)
{
    CheckTimeFormatMenu(mode);
    // The timeline control is told only of a real change. The menu mark above is set in any case,
    // because the call may come from elsewhere than the menu.
    if (ISliderControl *control = TimelineControl(); control && control->GetTimeMode() != mode)
        control->SetTimeMode(mode);
    for (controls::CSkinEditFramesEx *field :
         {m_controls.m_editPosition.get(), m_controls.m_editBegin.get(), m_controls.m_editEnd.get()}) {
        // The three time fields are optional, and each one that exists gets the mode before the
        // texts below are written again.
        if (field)
            field->SetTimeMode(mode);
    }
    // These texts contain formatted times, so they are rebuilt after the mode has changed. The
    // layout comes last and works with the new texts.
    UpdateDurationInfo();
    UpdateSelectionFields(false);
    RecalcLayout();
}

void CSheartailAppView::ToggleTimelineStrip(UINT id)
{
    switch (id) {
    case shell::kCtlWaveformOn:
    case shell::kCtlWaveformOff:
        // The Off id passes true and the On id passes false: the id names the state the button
        // shows, and a click changes to the other one. The frame buttons below work the same way.
        ShowAudioWaveform(id == shell::kCtlWaveformOff);
        break;
    case shell::kCtlFramesOn:
    case shell::kCtlFramesOff:
        ShowFrameThumbnails(id == shell::kCtlFramesOff);
        break;
    case shell::kCmdAudioWaveform:
        // The menu command has one id for both directions, so the new state is worked out from the
        // stored option.
        ShowAudioWaveform(m_options.m_ShowAudioCurve == 0);
        break;
    case shell::kCmdFramesThumbnails:
        ShowFrameThumbnails(m_options.m_ShowThumbNails == 0);
        break;
    default:
        // An unknown id leaves here, before the slider layout is announced as changed.
        return;
    }
    OnSliderLayoutChanged();
}

void CSheartailAppView::TogglePanel(UINT id)
{
    const auto toggle = [this](UINT, std::int32_t &option) {
        // Any non-zero value counts as on, so 1 and 2 both become 0, and 0 becomes 1. The command
        // states are refreshed at once because they depend on the options.
        option = option != 0 ? 0 : 1;
        refreshCommandStates();
    };
    switch (id) {
    case shell::kCmdPanelInputOutput:
        toggle(id, m_options.m_ShowInputOutputPanel1);
        UpdateInputOutputPanel();
        RecalcLayout();
        Invalidate();
        break;
    case shell::kCmdPanelNavigation:
        toggle(id, m_options.m_MapEnabled);
        UpdatePanelsLayout();
        break;
    case shell::kCmdPanelSensors:
        // The sensors window stays hidden without a GPS track; its buttons follow the layout.
        toggle(id, m_options.m_SensorsEnabled);
        RecalcLayout();
        Invalidate();
        break;
    default:
        // An id that toggled nothing returns before the settings are written.
        return;
    }
    SaveSettings();
}

void CSheartailAppView::SetMapProvider(int bitmapId)
{
    if (m_controls.m_mapTabs)
        m_controls.m_mapTabs->SelectTabByBitmapId(bitmapId);
    // The option is stored before the command states are refreshed and the map is set up again, so
    // that both steps find the new provider.
    m_options.m_MapTypeIndex = bitmapId;
    refreshCommandStates();
    InitMap();
    SaveSettings();
}

void CSheartailAppView::OnFrameAccuracy()
{
    const bool wasOn = m_commandContext.frameAccuracyOn;
    // The mode is stored before the encoder is asked. It records the user's choice, while
    // frameAccuracyOn records whether the mode is in force for the present source.
    m_currentAccuracyMode = wasOn ? 0 : 1;
    if (wasOn) {
        changeCommandState([](shell::CommandContext &c) { c.frameAccuracyOn = false; });
        return;
    }
    // Starts as true because a failed check leaves it alone. The mode is refused only when the
    // check succeeds and answers no; without an open player, for instance, the check fails and the
    // mode goes on.
    bool possible = true;
    if (SUCCEEDED(AskFrameAccuracyEncoder(possible)) && !possible)
        return; // the mode stays 1: the next source applies it
    changeCommandState([](shell::CommandContext &c) { c.frameAccuracyOn = true; });
}

HRESULT CSheartailAppView::AskFrameAccuracyEncoder(bool &possible)
{
    FrameAccuracyCheckResult result;
    const HRESULT hr = CheckEditingFormatEncoder(result);
    // The caller's flag is written on success only, so its starting value serves as the answer
    // when the check fails.
    if (SUCCEEDED(hr))
        possible = result.possible;
    return hr;
}

void CSheartailAppView::OnObeySampleTimes()
{
    changeCommandState([](shell::CommandContext &c) { c.obeySampleTimes = !c.obeySampleTimes; });
}

void CSheartailAppView::KeepSecondCameraWindowInPlace()
{
    // The second camera's window keeps its offset from the main window, on the screen.
    CDialogCameraExtraView *camera = m_cameraExtraView.get();
    QWidget *cameraWindow = camera ? camera->GetWidget() : nullptr;
    const QWidget *owner = GetWidget() ? GetWidget()->window() : nullptr;
    // A minimised main window has no useful position on the screen, so the camera window stays
    // where it is until the owner is restored.
    if (!cameraWindow || !owner || owner->isMinimized())
        return;
    const QPoint offset = camera->GetOffset();
    // The offset is added to the outer frame's corner: a frame at (100, 50) with offset (800, 0)
    // gives (900, 50). ClampToScreen then gets that point before the window is moved.
    int x = owner->frameGeometry().x() + offset.x();
    int y = owner->frameGeometry().y() + offset.y();
    camera->ClampToScreen(x, y);
    cameraWindow->move(x, y);
}

QString CSheartailAppView::GetProgressText() const
{
    // A shown split dialog speaks for its own run, and for nothing else: without a run in its
    // progress window the text is empty. Otherwise the view's own progress window (saves, batch and
    // index runs), whose summary needs no window.
    if (const tasks::CDialogSplitByTimeSizeParts *split = GetSlicingDialog(); split && split->IsWindowVisible()) {
        // The run may be missing while the dialog is open, and its progress window may not exist
        // yet or any more. Each case gives an empty text.
        const tasks::SplitRun *run = split->Run();
        const CDialogProgress *progress = run ? run->GetProgress() : nullptr;
        return progress && progress->IsWindow() ? progress->GetProgressSummary() : QString();
    }
    if (m_progress)
        return m_progress->GetProgressSummary();
    return QString();
}

void CSheartailAppView::OnSearchTextChanged(controls::CSkinSearchCtrl *control, QString text)
{
    CMediaLibraryCtrlThumbnails *library = mediaLibraryControlWidget().get();
    // Only the view's own search box filters the library; a change reported by another control is
    // ignored.
    if (!control || control != m_controls.m_searchBox.get() || !library)
        return;
    // The text is set first, because applying the filter works from the text the library holds.
    library->SetFilterText(text);
    library->ApplyFilter();
}
