/*
 * Decides where the view's messages, timers and relayed commands go. PreTranslateMessage() sees
 * queued messages first and takes hotkeys, mouse routing, dropped files and the end of an indexing
 * run. WindowProc() then tries the view's own messages, the registered ones, the input panel's map
 * and at last the dialog's default, so the order of its blocks decides who gets a message. Timer
 * ticks go on to OnTimer() and relayed commands to the command table. An indexing record travels
 * in a message and is owned by its handler, which runs or drops the work waiting for it.
 */
#include "shell/CSheartailAppView.h"
#include "shell/panels/InputPanel.h"
#include "shell/panels/KeysPanel.h"

#include "shell/CommandIds.h"
#include "shell/ViewMessages.h"
#include "shell/CommandTable.h"
#include "shell/MediaLibIndexationRecord.h"

#include "controls/CSkinEditFrames.h"
#include "controls/CSkinStatic.h"
#include "dialogs/CDialogProgress.h"
#include "dialogs/IMainView.h"
#include "medialib/CMediaLibraryCtrlThumbnails.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "core/RegisteredMessages.h"

#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QCursor>
#include <QWidget>

#include <memory>

namespace {

// The view's private messages; the frame's to the view are in IMainFrameView.h.
using shell::kCloseApp;
using shell::kEngineError;
using shell::kGpsPosition;
using shell::kRunFinished;
constexpr UINT kLabelCommand = controls::WM_SKINSTATIC_COMMAND;
constexpr UINT kFieldApply = controls::WM_TIME_FIELD_CHANGED;
constexpr UINT kMinimizeToTray = kMainViewMinimizeToTray;
// Both names must stand for the same number; the build stops if one of them is changed alone.
static_assert(kMainViewShowJoinManagerBar == shell::kCmdJoinManagerToolbar);

} // namespace

LRESULT CSheartailAppView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A scroll while the time-format warning is open goes nowhere; the media library control's
    // messages go to it.
    if (message == WM_HSCROLL && IsTimeFormatWarningOpen())
        return 1;
    // Taken before any other routing, so neither the input panel's map nor the dialog's default
    // sees these messages.
    if (message == WM_MEDIA_LIBRARY_CTRL) {
        OnMediaLibraryCtrlMessage(wParam, lParam);
        return 1;
    }

    // The messages the view handles itself.
    switch (message) {
    // A break in this switch does not finish the message: it goes on through the registered
    // messages, the map and the default below. Only the cases that return keep it from them.
    case WM_MOVE:
    case WM_MOVING:
    case WM_APPVIEW_FRAME_MOVED:
        OnFrameMoved(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        break;
    case WM_SETCURSOR:
        // Answering 1 ends the handling, so the default does not set a cursor and the hidden one
        // stays hidden.
        if (layoutState()->cursorHidden)
            return 1;
        break;
    // Windows also sends this message when the pointer has not moved, for example after a window
    // beneath it changes. The position is therefore compared with the one stored for the idle
    // cursor.
    case WM_MOUSEMOVE:
        // A real move in full screen (the full-screen window posts its moves here) brings the
        // cursor and the strip back.
        if (layoutState()->fullScreen != 0 && QCursor::pos() != layoutState()->idleCursorPos)
            OnFullScreenMouseMove();
        break;
    case WM_HELP:
        OnUserGuide();
        return 0;
    case WM_COMMAND:
        // Just these two commands are relayed from here. The others pass on to the map unchanged.
        if (wParam == shell::kCmdSliderKFramePositioning || wParam == shell::kCmdMarkersKFramePositioning)
            OnRelayedCommand(static_cast<UINT>(wParam), lParam);
        break;
    case kLabelCommand:
        OnFieldPathCommand(wParam, lParam);
        break;
    case kFieldApply: {
        // Each field is paired with the method that applies it, and ids lists the control ids in
        // the same order, so the rows of both tables must be changed together. A wParam of
        // kCtlEndField matches at i = 2 and calls ApplyEndField(0).
        const std::pair<controls::CSkinEditFramesEx *, void (CSheartailAppView::*)(int)> fields[] = {
            {m_controls.m_editPosition.get(), &CSheartailAppView::ApplyPositionField},
            {m_controls.m_editBegin.get(), &CSheartailAppView::ApplyBeginField},
            {m_controls.m_editEnd.get(), &CSheartailAppView::ApplyEndField}};
        const int ids[] = {shell::kCtlPositionField, shell::kCtlBeginField, shell::kCtlEndField};
        for (int i = 0; i < 3; ++i) {
            controls::CSkinEditFramesEx *field = fields[i].first;
            // A field that does not exist, is disabled or is read-only ignores the message.
            if (static_cast<int>(wParam) == ids[i] && field && field->IsWindowEnabled() && !field->IsReadOnly())
                (this->*fields[i].second)(0);
        }
        break;
    }
    case kMinimizeToTray:
        MinimizeToTray();
        break;
    case WM_APPVIEW_COMMAND:
        OnRelayedCommand(static_cast<UINT>(wParam), lParam);
        break;
    case kGpsPosition: {
        if (wParam != 0) {
            // wParam is the address of the time, not the time itself. The value must still be
            // alive when the message is handled, as it is when the sender waits for the call to
            // return.
            const std::int64_t time = *reinterpret_cast<const std::int64_t *>(wParam);
            OnGpsPositionUpdate(&time, 0);
        }
        break;
    }
    case kRunFinished:
        RestoreGraphsAfterRun();
        break;
    case kCloseApp:
        // Closing can be refused. The message is then answered and the application runs on with
        // its window still shown.
        if (!PrepareClose())
            return 1;
        g_Logger << u"WM_APPVIEW_CLOSE_APP\r\n";
        if (QWidget *top = GetWidget() ? GetWidget()->window() : nullptr)
            top->hide();
        // This only asks the event loop to end with code 0 and returns at once; the loop is left
        // after this message has been handled.
        QCoreApplication::exit(0);
        return 1;
    case kEngineError:
        OnEngineErrorMessage(wParam);
        break;
    default:
        break;
    }

    // Registered messages.
    if (message == WM_TASKLIST_CMD)
        OnTaskListCmd(wParam, lParam);
    else if (message == WM_CALCULATOR_CMD)
        OnCalculatorCmd(wParam, lParam);
    else if (message == WM_TRAYICON_NOTIFY)
        OnTrayIconNotify(wParam, lParam);
    // The registered messages do not return either, so each still passes the input panel's map and
    // the switch below.
    if (message == WM_JOINER_CMD)
        OnJoinerCmd(wParam, lParam);
    if (message == WM_JOINERBAR_CMD)
        OnJoinerBarCmd();
    if (message == WM_SMART_TRIMMING_CMD)
        OnSmartTrimmingCmd();

    // The message map, then the form's default.
    if (LRESULT result = 0; inputPanel().routeMessage(message, wParam, lParam, result))
        return result;
    // Only messages that the map left unanswered get here.
    switch (message) {
    case WM_TIMER:
        // OnTimer() calls the dialog's default itself where it is wanted, so the tick must not
        // fall through to the call at the end.
        OnTimer(static_cast<UINT>(wParam));
        return 0;
    case WM_ERASEBKGND:
        // Reporting the background as erased keeps the default from painting it, which would
        // flicker before the real drawing.
        return 1;
    case WM_SIZE:
        OnViewSize();
        break;
    case WM_HSCROLL:
        // A scroll that the view does not take as its own goes on to the dialog.
        if (OnViewHScroll(wParam, lParam))
            return 0;
        break;
    case WM_DESTROY:
        // The view cleans up first and the dialog's own handling follows, so the message must not
        // be ended here.
        OnDestroy();
        break;
    case WM_SETTINGCHANGE:
        OnSettingChange(static_cast<UINT>(wParam), reinterpret_cast<const char16_t *>(lParam));
        return 0;
    default:
        break;
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

bool CSheartailAppView::PreTranslateMessage(platform::ui::Msg &msg)
{
    // The view's key filter and the hotkey table.
    if (TranslateViewHotkeys(msg))
        return true;
    // A finished indexing of the media library.
    if (msg.message == WM_MEDIALIB_INDEXATION_FINISHED) {
        // The message owns the record in wParam. Returning true afterwards keeps it from being
        // dispatched again, when the record would already be gone.
        OnMediaLibraryIndexationFinished(msg.wParam, msg.lParam);
        return true;
    }
    // The view's own keys and mouse routing.
    if (msg.message == WM_KEYDOWN && m_keys->keyDown(msg))
        return true;
    // When the router declines a click or a wheel turn, the message goes on to the window it was
    // meant for.
    if ((msg.message == WM_LBUTTONDOWN || msg.message == WM_MOUSEWHEEL) && m_keys->routeMouse(msg))
        return true;
    // Files dropped on the frame.
    if (msg.message == WM_APPVIEW_FILES_DROPPED) {
        OnFrameFilesDropped();
        return true;
    }
    return Dialog::PreTranslateMessage(msg);
}

// Ends an indexing run, or extends it when work was added late. An lParam of 1 means the
// follow-ups are to run; with any other value they are skipped, but the clean-up is still done.
void CSheartailAppView::OnMediaLibraryIndexationFinished(WPARAM wParam, LPARAM lParam)
{
    // The record is freed on every path, whatever its kind.
    std::unique_ptr<MediaLibIndexationRecord> record(reinterpret_cast<MediaLibIndexationRecord *>(wParam));
    // Without a record nothing is stopped and the queue is not touched.
    if (!record)
        return;
    CMediaLibraryCtrlThumbnails *control = GetMediaLibraryControl();
    if (lParam == 1 && control && !control->IsIndexationDone()) {
        // Jobs were added after the waiter saw the end: a new waiter carries the record on.
        joinIndexationWaiter();
        // The old waiter has been joined before the new one starts, and the record moves over to
        // it. The return skips the clean-up below, since the indexing is still going on and the
        // queued follow-ups have to wait for its real end.
        startIndexationWaiter(std::move(record));
        return;
    }
    // The record's own follow-up runs before the indexing is stopped and before its data is
    // released, because it may still read that data.
    if (lParam == 1)
        RunIndexationFollowUp(*record);
    StopMediaLibraryIndexation();
    record->data.reset();
    // The follow-ups asked while it ran; their indexing ended with it.
    const std::vector<std::shared_ptr<MediaLibIndexationRecord>> followUps = takeQueuedIndexationFollowUps();
    // The queue is taken even when lParam is not 1, and its follow-ups are then left unrun. Those
    // that do run come after the first record's, in the order of the list.
    for (const std::shared_ptr<MediaLibIndexationRecord> &followUp : followUps)
        if (lParam == 1)
            RunIndexationFollowUp(*followUp);
}

void CSheartailAppView::RunIndexationFollowUp(MediaLibIndexationRecord &record)
{
    // Whatever the kind, an interface greyed for the indexing is given back before the follow-up
    // changes what it records.
    if (!m_windowsBlockedByIndexing.empty())
        RestoreUiAfterIndexing();
    // The kind also tells what the untyped data holds. Nothing checks that at run time, so whoever
    // fills in a record must keep the two in step.
    switch (record.kind) {
    case IndexingMode::DropAll:
        // The restore above depends on windows having been recorded as blocked. Here it is called
        // in any case, before the drop changes the timeline.
        RestoreUiAfterIndexing();
        DropAllMediaLibraryItemsToTimeline();
        break;
    case IndexingMode::ApplyProject:
        // A record without data applies nothing. With data, the pointer must really be a
        // KVN_TimeLine, since the cast cannot tell.
        if (record.data)
            ApplyProjectTimeline(*static_cast<const KVN_TimeLine *>(record.data.get()));
        break;
    case IndexingMode::MatchTimelines:
        MatchTimelineFilesWithMediaLibrary(record.data.get());
        break;
    case IndexingMode::DropAtPoint:
        RestoreUiAfterIndexing();
        DropIndexedItemsToTimeline(record.data.get());
        break;
    default:
        break;
    }
}

void CSheartailAppView::OnTimer(UINT id)
{
    // Calls the base class by name. Going through the view's own WindowProc() would bring the tick
    // straight back into OnTimer().
    const auto defaultProcessing = [this, id] { Dialog::WindowProc(WM_TIMER, id, 0); };
    switch (id) {
    case shell::kTimerRunProgress: {
        if (!IsWindowVisible())
            UpdateTrayIconTip();
        // With neither an engine nor an open progress window there is nothing to update, and the
        // tick ends without the default handling.
        if (!m_pIEditEngineControl && (!m_progress || !m_progress->IsWindow()))
            return;
        // Without a window the engine runs alone: neither a run nor the remux is shown.
        const int operation = m_progress ? m_progress->GetOperation() : ProgressOperation::CalcFileSize;
        if (operation == ProgressOperation::Batch || operation == ProgressOperation::IndexFolder ||
            operation == ProgressOperation::FragmentJob) {
            // These three operations have their progress worked out in OnRunProgress(), so the
            // engine's percentage is not asked for below.
            OnRunProgress(operation);
            return;
        }
        // Stays S_OK when the engine does not track the output size, so only a failed refresh of
        // the size label can set the progress back to 0.
        HRESULT r = S_OK;
        if (m_pIModuleConfig) {
            platform::Variant flags;
            if (SUCCEEDED(m_pIModuleConfig->GetValue(&editengine::Param::FlagsSet, &flags)) &&
                (flags.toUInt32() & editengine::OptionFlag::TrackOutputSize))
                r = RefreshOutputSizeLabel();
            // The engine leaves the value as it is when it has nothing to say.
            platform::Variant percent(std::int32_t{operation == ProgressOperation::RemuxSource ? 1 : 0});
            (void)m_pIModuleConfig->GetValue(&editengine::Param::OverallPercent, &percent);
            // If the engine leaves percent untouched, a remux shows its starting value of 1 and
            // other operations 0. A reported 40 is shown as 40, while -1 leaves the window at its
            // last value.
            if (m_progress) {
                if (FAILED(r))
                    m_progress->SetPercent(0);
                else if (percent.toInt32() != -1)
                    m_progress->SetPercent(percent.toInt32());
            }
        }
        defaultProcessing();
        return;
    }
    case shell::kTimerIdleCursor:
        OnIdleCursorTimer();
        defaultProcessing();
        return;
    case shell::kTimerEditingPlayback:
        OnTimerEditingPlayback();
        defaultProcessing();
        return;
    case shell::kTimerAutoBackup:
        OnTimerAutoBackup();
        defaultProcessing();
        return;
    case shell::kTimerPreviewPlayback:
        // The tick is handled in both branches, and the default follows only when there is a
        // player. The test comes before the handler, so whatever that does to the player does not
        // change the choice.
        if (!GetPreviewMpegPlayer()) {
            OnTimerPreviewPlayback();
            return;
        }
        OnTimerPreviewPlayback();
        defaultProcessing();
        return;
    default:
        defaultProcessing();
        return;
    }
}

void CSheartailAppView::OnRelayedCommand(UINT id, LPARAM lParam)
{
    (void)lParam;
    // Without a frame menu the command is dropped whole, including its handler in the command
    // table.
    platform::ui::Menu *menu = frameMenu();
    if (!menu)
        return;
    if (id == shell::kCmdSliderKFramePositioning || id == shell::kCmdMarkersKFramePositioning) {
        // The check mark is pushed from the current snap state, 0 being the slider and 1 the
        // markers. Nothing is flipped here, and the command still goes on to the table below.
        PushKeyFrameCheckAction(id, IsKeyFrameSnapOn(id == shell::kCmdSliderKFramePositioning ? 0 : 1));
        SaveSettings();
    }
    // An unknown id, or a row without a relayed handler, is ignored.
    if (const shell::CommandRow *row = shell::FindCommand(id); row && row->relayed)
        row->relayed(*this, id);
}

void CSheartailAppView::OnTimeFormatCommand(UINT id)
{
    // Every id other than kCmdTimeAndFrames gives mode 0.
    const int mode = id == shell::kCmdTimeAndFrames ? 1 : 0;
    // The option still holds the old mode during the switch. It is set afterwards and then saved,
    // so the settings get the new one.
    SwitchTimeFormat(mode);
    m_options.m_timeMode = mode;
    SaveSettings();
}

void CSheartailAppView::OnToggleCheckCommand(UINT id)
{
    platform::ui::Menu *menu = frameMenu();
    if (!menu)
        return;
    if (id == shell::kCmdShowTimeFormatWarning) {
        // Any nonzero value counts as on, so the option always ends as exactly 0 or 1. It is set
        // before the refresh, which works from it, and saved last.
        m_options.m_ShowTimeSwitchWarnings1 = m_options.m_ShowTimeSwitchWarnings1 != 0 ? 0 : 1;
        refreshCommandStates();
        SaveSettings();
        return;
    }
    // The strip's option flips; its check mark follows with the timeline's layout.
    ToggleTimelineStrip(id);
}

void CSheartailAppView::OnIgnoreTrimmingErrors()
{
    m_options.m_IgnoreTrimErrors = m_options.m_IgnoreTrimErrors != 0 ? 0 : 1;
    // The command states are refreshed before the question below, so they already match the new
    // value while the message box is open.
    refreshCommandStates();
    // The question comes only when the option has just been turned on. The value applies to this
    // session whatever the answer, and a yes additionally marks it to be kept for later starts.
    if (m_options.m_IgnoreTrimErrors != 0) {
        const QString question =
            GetLocalizedString(QStringLiteral("spl_question_value_in_new_program"),
                               QStringLiteral("Would you like the value to be set in new program starts ?\n"
                                              "It is not recommended."));
        if (platform::ui::MessageBox(GetWidget(), question, ProductCaption(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
            m_persistIgnoreTrimmingErrors = true;
    }
    // Saving waits for the answer, so the mark set by a yes is already in place when the settings
    // are written.
    SaveSettings();
}
