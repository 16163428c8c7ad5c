/*
 * Binds the timeline buttons to their handlers, runs the zoom and scroll commands, and keeps the
 * waveform and thumbnail strips in step with their options and buttons. The slider control is
 * fetched anew for each operation and may be null; the strip methods then still update options and
 * buttons, while zooming and seeking do nothing. The host methods at the end let the timeline
 * panel run menu commands through the command table and ask whether a preview may start.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/TimelinePanel.h"

#include "shell/CSheartailAppView_TimelineHost.h"
#include "shell/CommandIds.h"
#include "shell/CommandTable.h"
#include "shell/EditingRunSlot.h"
#include "shell/EditingTabs.h"
#include "shell/panels/EditingTabsPanel.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

// The timeline commands and strips, and the timeline panel's road into the view (the panel
// answers the control's events).

void CSheartailAppView::mapTimelineCommands()
{
    // The buttons call the handlers directly; their menu commands check for a source.
    MapCommand(shell::kCtlAddBeginMarker, [this] { AddBeginMarker(); });
    // The handlers capture the view by pointer, so they must not be called after it is gone.
    MapCommand(shell::kCtlAddEndMarker, [this] { AddEndMarker(); });
    MapCommand(shell::kCtlKeepFragment, [this] { OnKeepSelectedFragment(); });
    MapCommand(shell::kCtlCutFragment, [this] { OnCutOutSelectedFragment(); });
    MapCommand(shell::kCtlCutPrevFragment, [this] { OnCutOutPreviousFragment(); });
    MapCommand(shell::kCtlRemoveMarkers, [this] { OnRemoveMarkers(); });
    MapCommand(shell::kCtlInvert, [this] { OnInvertFragments(); });
    MapCommand(shell::kCtlAudioSilence, [this] { OnSetAudioSilence(); });
    // Navigation.
    MapCommand(shell::kCtlNextFrame, [this] { m_markerEditor->StepForward(false); });
    MapCommand(shell::kCtlPrevFrame, [this] { m_markerEditor->StepBackward(false); });
    // Frame and key-frame steps share the same two methods; true asks for a key frame, false for a
    // single frame.
    MapCommand(shell::kCtlNextKeyFrame, [this] { m_markerEditor->StepForward(true); });
    MapCommand(shell::kCtlPrevKeyFrame, [this] { m_markerEditor->StepBackward(true); });
    // This button changes no zoom level itself. It gives the control the screen coordinates of its
    // own top left corner as the anchor point.
    MapCommand(shell::kCtlZoom, [this] {
        ISliderControl *control = TimelineControl();
        if (control && m_controls.m_btnZoom.get()) {
            const QPoint corner = m_controls.m_btnZoom->mapToGlobal(QPoint(0, 0));
            control->SetAnchorPoint(corner.x(), corner.y());
        }
    });
}

bool CSheartailAppView::IsTimeFormatWarningOpen() const
{
    return m_timeline->isTimeFormatWarningOpen();
}

void CSheartailAppView::onSelectSliderCursor()
{
    if (ISliderControl *control = TimelineControl(); control && !source().path.isEmpty()) {
        // The position is set to the value it already has and then read again, so the player is
        // sent to whatever the control holds after the set.
        control->SetPosition(control->GetPosition());
        SeekEditingPlayer(control->GetPosition());
    }
}

void CSheartailAppView::onZoomCommand(UINT id)
{
    // Without a control or a source path neither the zoom nor the menu states change.
    ISliderControl *control = TimelineControl();
    if (!control || source().path.isEmpty())
        return;
    switch (id) {
    case shell::kCmdZoomIn:
        // The two states are for zooming in and zooming out, worked out after the step. With 5
        // steps, step 3 keeps zooming in available (4 < 5), while step 4 ends it (5 < 5 is false)
        // even if the zoom is still below the maximum.
        control->Zoom(true);
        // The control zooms by steps: the last step may stay below the maximum zoom.
        SetZoomItemStates(control->GetZoom() < control->GetMaxZoom() &&
                              control->GetZoomStep() + 1 < control->GetZoomStepCount(),
                          true);
        break;
    case shell::kCmdZoomOut:
        control->Zoom(false);
        // A zoom of 1.0 is the lower end: at 2.0 zooming out stays available, at 1.0 it does not.
        SetZoomItemStates(true, control->GetZoom() > 1.0);
        break;
    case shell::kCmdResetZoom:
        // True returns to the unzoomed end, so zooming in is all that remains; false, used for the
        // maximum below, goes to the other end and reverses the states.
        control->ResetZoom(true);
        SetZoomItemStates(true, false);
        break;
    case shell::kCmdMaximizeZoom:
        control->ResetZoom(false);
        SetZoomItemStates(false, true);
        break;
    default:
        break;
    }
}

void CSheartailAppView::onMoveScaledArea(UINT id)
{
    // Only the right-hand command is compared, so any other id scrolls the opposite way.
    if (ISliderControl *control = TimelineControl())
        control->ScrollView(id == shell::kCmdMoveScaledAreaRight);
}

// ---- the strips and the context menu ----

void CSheartailAppView::ShowAudioWaveform(bool on)
{
    // The option is stored before the control is looked up, so the choice is kept even while there
    // is no control.
    m_options.m_ShowAudioCurve = on ? 1 : 0;
    if (ISliderControl *control = TimelineControl())
        control->SetWaveformShown(on);
    // The on and off buttons form a pair with opposite visibility, so one takes the place of the
    // other.
    if (m_controls.m_btnWaveformOn.get())
        m_controls.m_btnWaveformOn->ShowWindow(on);
    if (m_controls.m_btnWaveformOff.get())
        m_controls.m_btnWaveformOff->ShowWindow(!on);
}

void CSheartailAppView::ShowFrameThumbnails(bool on)
{
    m_options.m_ShowThumbNails = on ? 1 : 0;
    if (ISliderControl *control = TimelineControl())
        control->SetFrameStripShown(on);
    if (m_controls.m_btnFramesOn.get())
        m_controls.m_btnFramesOn->ShowWindow(on);
    if (m_controls.m_btnFramesOff.get())
        m_controls.m_btnFramesOff->ShowWindow(!on);
}

// Leaves the option and the choice of visible button alone, so the user's setting survives while
// the strip is disabled. Both buttons are switched, whichever of them is showing.
void CSheartailAppView::EnableAudioWaveform(bool on)
{
    if (ISliderControl *control = TimelineControl())
        control->SetWaveformEnabled(on);
    for (controls::CSkinButton *button : {m_controls.m_btnWaveformOn.get(), m_controls.m_btnWaveformOff.get()}) {
        if (button)
            button->EnableWindow(on);
    }
}

void CSheartailAppView::EnableFrameThumbnails(bool on)
{
    if (ISliderControl *control = TimelineControl())
        control->SetFrameStripEnabled(on);
    for (controls::CSkinButton *button : {m_controls.m_btnFramesOn.get(), m_controls.m_btnFramesOff.get()}) {
        if (button)
            button->EnableWindow(on);
    }
}

void CSheartailAppView::OnSliderLayoutChanged()
{
    // Layout and player picture are redone here just in full screen; the command states are
    // refreshed in both modes.
    if (layoutState()->fullScreen) {
        RecalcLayout();
        RepaintEditingPlayer();
    }
    // The strips' check marks show their options.
    refreshCommandStates();
}

// ---- the timeline panel's road ----

// The timeline menu's items are rows of the command table, as the other menus' are.
void CSheartailAppView::TimelineHost::contextMenuCommand(std::int32_t command)
{
    const UINT id = static_cast<UINT>(command);
    // An id without a row, or a row without a handler, is ignored.
    if (const shell::CommandRow *row = shell::FindCommand(id); row && row->handler)
        row->handler(m_view, id);
}

bool CSheartailAppView::TimelineHost::canPreviewFromTimeline() const
{
    const QWidget *view = m_view.GetWidget();
    // Each condition must hold: the Player tab is active, the view exists and is enabled, indexing
    // blocks no windows, no editing run is going and the source is not being changed. The null
    // test has to stay ahead of isEnabled().
    return m_view.m_tabsPanel->tabs().IsPlayerTabActive() && view && view->isEnabled() &&
           m_view.m_windowsBlockedByIndexing.empty() && !m_view.m_runs->IsRunning() && !m_view.IsSourceChangeRunning();
}
