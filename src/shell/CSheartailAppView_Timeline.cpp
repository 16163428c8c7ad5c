#include "shell/CSheartailAppView.h"

#include "shell/CommandIds.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogTimeModeSwitchInfo.h"
#include "timeline/CURActionMarkerMove.h"

#include <QApplication>

#include <algorithm>

// The timeline control's events, its context menu, its strips and the timeline commands' ids.

namespace {

constexpr int kContextMenuId = 173;

QString localised(const char *key, const QString &text)
{
    return GetLocalizedString(QString::fromLatin1(key), text);
}

// The items of the context menu and their localisation keys.
struct ContextItem
{
    UINT id;
    const char *key;
    const char *text;
};

constexpr ContextItem kContextItems[] = {
    {shell::kCmdContextAddBeginMarker, "spl_act_add_marker_begin", "Add Begin Marker"},
    {shell::kCmdContextAddEndMarker, "spl_add_marker_end", "Add End Marker"},
    {shell::kCmdContextRemoveMarkers, "spl_delete_marker", "Remove Marker(s)"},
    {0, nullptr, nullptr},
    {shell::kCmdContextKeepSelectedFragment, "spl_act_keep_fragment", "Keep Selected Fragment"},
    {shell::kCmdContextCutOutSelectedFragment, "spl_act_cut_out_fragment", "Cut Out Selected Fragment"},
    {shell::kCmdContextCutOutPreviousFragment, "spl_cut_out_prev_fragment", "Cut Out Previous Fragment"},
    {shell::kCmdContextInvertFragments, "spl_act_invert_time_line_fragments", "Invert Time Line Fragments"},
    {shell::kCmdContextSetAudioSilence, "spl_act_set_audio_silence", "Set Audio Silence"},
    {shell::kCmdContextClearAllMarkers, "spl_clear_all_markers", "Clear All Markers"},
    {0, nullptr, nullptr},
    {shell::kCmdContextSaveSelectedFragmentAs, "spl_save_selected_fragment_as", "Save Selected Fragment As..."},
    {shell::kCmdContextSaveAllFragmentsAs, "spl_save_all_fragments_as", "Save All Fragments As..."},
    {shell::kCmdContextAddTaskToBatchQueue, "spl_add_task_to_batch_queue", "Add Task to Batch Queue"},
    {0, nullptr, nullptr},
    {shell::kCmdContextDeleteCurrentVideo, "spl_delete_file_from_timeline", "Delete Current Video"},
    {shell::kCmdContextDeleteAllFiles, "spl_delete_all_files_from_timeline", "Delete All Files from Timeline"},
};

void registerContextMenu()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    platform::ui::MenuResources::Register(kContextMenuId, [] {
        auto popup = std::make_shared<platform::ui::Menu>();
        for (const ContextItem &item : kContextItems) {
            if (item.id == 0)
                popup->AppendMenu(MF_SEPARATOR);
            else
                popup->AppendMenu(MF_STRING, item.id, QString::fromUtf8(item.text));
        }
        auto menu = std::make_shared<platform::ui::Menu>();
        menu->AppendPopup(QStringLiteral("Timeline"), popup);
        return menu;
    });
}

} // namespace

void CSheartailAppView::mapTimelineCommands()
{
    // The buttons call the handlers directly; their menu commands check for a source.
    MapCommand(1005, [this] { AddBeginMarker(); });
    MapCommand(1326, [this] { AddEndMarker(); });
    MapCommand(1006, [this] { OnKeepSelectedFragment(); });
    MapCommand(1017, [this] { OnCutOutSelectedFragment(); });
    MapCommand(1328, [this] { OnCutOutPreviousFragment(); });
    MapCommand(1007, [this] { OnRemoveMarkers(); });
    MapCommand(1008, [this] { OnInvertFragments(); });
    MapCommand(1195, [this] { OnSetAudioSilence(); });
    // Navigation.
    MapCommand(1174, [this] { GetMarkerEditor().StepForward(false); });
    MapCommand(1173, [this] { GetMarkerEditor().StepBackward(false); });
    MapCommand(139, [this] { GetMarkerEditor().StepForward(true); });
    MapCommand(200, [this] { GetMarkerEditor().StepBackward(true); });
    MapCommand(1358, [this] {
        ISliderControl *control = TimelineControl();
        if (control && m_controls.m_btnZoom.get()) {
            const QPoint corner = m_controls.m_btnZoom->mapToGlobal(QPoint(0, 0));
            control->SetAnchorPoint(corner.x(), corner.y());
        }
    });
}

void CSheartailAppView::onSelectSliderCursor()
{
    if (ISliderControl *control = TimelineControl(); control && !m_source.path.isEmpty()) {
        control->SetPosition(control->GetPosition());
        SeekEditingPlayer(control->GetPosition());
    }
}

void CSheartailAppView::onZoomCommand(UINT id)
{
    ISliderControl *control = TimelineControl();
    if (!control || m_source.path.isEmpty())
        return;
    switch (id) {
    case shell::kCmdZoomIn:
        control->Zoom(true);
        // The control zooms by steps: the last step may stay below the maximum zoom.
        SetZoomItemStates(control->GetZoom() < control->GetMaxZoom() &&
                              control->GetZoomStep() + 1 < control->GetZoomStepCount(),
                          true);
        break;
    case shell::kCmdZoomOut:
        control->Zoom(false);
        SetZoomItemStates(true, control->GetZoom() > 1.0);
        break;
    case shell::kCmdResetZoom:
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
    if (ISliderControl *control = TimelineControl())
        control->ScrollView(id == shell::kCmdMoveScaledAreaRight);
}

// ---- the strips and the context menu ----

void CSheartailAppView::ShowAudioWaveform(bool on)
{
    m_options.m_ShowAudioCurve = on ? 1 : 0;
    if (ISliderControl *control = TimelineControl())
        control->SetWaveformShown(on);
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
    if (layoutState()->fullScreen) {
        RecalcLayout();
        RepaintEditingPlayer();
    }
    platform::ui::Menu *view = frameSubMenu(2);
    if (!view)
        return;
    view->CheckMenuItem(shell::kCmdFramesThumbnails,
                        MF_BYCOMMAND | (m_options.m_ShowThumbNails != 0 ? MF_CHECKED : MF_UNCHECKED));
    view->CheckMenuItem(shell::kCmdAudioWaveform,
                        MF_BYCOMMAND | (m_options.m_ShowAudioCurve != 0 ? MF_CHECKED : MF_UNCHECKED));
}

void CSheartailAppView::LocaliseTimelineContextMenu()
{
    registerContextMenu();
    if (!m_controls.m_timelineMenu)
        m_controls.m_timelineMenu = platform::ui::MenuResources::LoadMenu(kContextMenuId);
    platform::ui::Menu *popup = m_controls.m_timelineMenu ? m_controls.m_timelineMenu->GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    for (const ContextItem &item : kContextItems) {
        if (item.id == 0)
            continue;
        const QString present = popup->GetMenuString(item.id, MF_BYCOMMAND);
        if (present.isNull())
            continue;
        const qsizetype tab = present.indexOf(u'\t');
        const QString label = localised(item.key, tab < 0 ? present : present.left(tab));
        popup->SetMenuItemText(item.id, MF_BYCOMMAND, tab < 0 ? label + u'\t' : label + present.mid(tab));
    }
    SetSliderContextMenu();
}

void CSheartailAppView::EnableTimeEditSpinRepeat(bool on)
{
    for (controls::CSkinEditFramesEx *field :
         {m_controls.m_editBegin.get(), m_controls.m_editEnd.get(), m_controls.m_editPosition.get()}) {
        if (field) {
            field->IncrementButton().EnableAutoRepeat(on);
            field->DecrementButton().EnableAutoRepeat(on);
        }
    }
}

void CSheartailAppView::SetSliderContextMenu()
{
    if (ISliderControl *control = TimelineControl())
        control->SetContextMenu(m_controls.m_timelineMenu.get());
}

// ---- the control's events ----

void CSheartailAppView::OnCursorPressed()
{
    g_Logger << u"CSheartailAppView::SliderDownKvnsliderctrl begin\r\n";
    ISliderControl *control = TimelineControl();
    if (control && !m_source.path.isEmpty()) {
        editing::MarkerEditor &editor = GetMarkerEditor();
        if (CMediaLibraryCtrlThumbnails *library = GetMediaLibraryControl())
            library->ClearSelection(true);
        m_input.timelinePressed = true;
        ResetMarkerSelection();
        EnableTimeEditSpinRepeat(false);
        m_input.playingAtPress = m_editingPlayback != 0;
        const std::int64_t p = control->GetPosition();
        editor.m_currentPosition = p;
        PositionEditingPlayer(m_input.playingAtPress ? control->ToSourceTime(p) : p);
        SetPositionTimeField(p, false);
        editor.TakeCurrentPair();
        UpdateSelectionFields(false);
        EnableTimeEditSpinRepeat(true);
    }
    g_Logger << u"CSheartailAppView::SliderDownKvnsliderctrl end\r\n";
}

void CSheartailAppView::OnCursorMoving()
{
    g_Logger << u"CSheartailAppView::SliderMovingKvnsliderctrl begin\r\n";
    ISliderControl *control = TimelineControl();
    if (control && !m_source.path.isEmpty()) {
        editing::MarkerEditor &editor = GetMarkerEditor();
        if (!m_input.timelineDragStarted) {
            m_input.timelineDragStarted = true;
            if (m_input.playingAtPress)
                PauseEditingPlayer();
        }
        ResetMarkerSelection();
        const std::int64_t p = std::min(control->GetPosition(), GetMovieLength());
        if (p != editor.m_currentPosition) {
            editor.m_currentPosition = p;
            if (controls::CSkinEditFramesEx *field = m_controls.m_editPosition.get()) {
                field->EnableFrameNumbers(false);
                SetPositionTimeField(p, false);
                field->EnableFrameNumbers(true);
            }
            PositionEditingPlayer(m_editingPlayback ? control->ToSourceTime(p) : p);
            UpdateSelectionFields(false);
        }
    }
    g_Logger << u"CSheartailAppView::SliderMovingKvnsliderctrl end\r\n";
}

void CSheartailAppView::OnCursorReleased()
{
    g_Logger << u"CSheartailAppView::SliderMovedKvnsliderctrl begin\r\n";
    ISliderControl *control = TimelineControl();
    if (control && !m_source.path.isEmpty()) {
        editing::MarkerEditor &editor = GetMarkerEditor();
        ResetMarkerSelection();
        const std::int64_t length = GetMovieLength();
        std::int64_t p = std::min(control->GetPosition(), length);
        StopPositioning();
        if (m_editingPlayback)
            EnableTimeEditSpinRepeat(false);
        const auto seek = [&](std::int64_t time) {
            SeekEditingPlayerNow(m_editingPlayback ? control->ToSourceTime(time) : time);
        };
        if (p != editor.m_currentPosition) {
            editor.m_currentPosition = p;
            control->SetPosition(p);
            seek(p);
        } else if (m_input.timelineDragStarted) {
            // Stopping the thread drops a target it had not taken yet: the drag's last one lands here.
            seek(p);
        }
        const bool fieldShowsFrames = m_controls.m_editPosition.get() && m_controls.m_editPosition->GetTimeMode() == 1;
        int frame = 0;
        if (p >= length) {
            SetPositionTimeField(p, false);
        } else if (IsKeyFrameSnapOn(0)) {
            (void)SetTimelineKeyFrameSnap(1);
            p = GetPrevKeyFramePosition(GetNextKeyFramePosition(p));
            editor.m_currentPosition = p;
            control->SetPosition(p);
            seek(p);
            SetPositionTimeField(p, false);
        } else if (!fieldShowsFrames || m_input.playingAtPress) {
            SetPositionTimeField(p, false);
        } else if (SUCCEEDED(GetFrameInSecond(p, frame))) {
            editor.m_currentPosition = p;
            control->SetPosition(p);
            SetPositionFieldWithFrame(p, frame);
        } else {
            SetPositionTimeField(p, false);
        }
        editor.TakeCurrentPair();
        if (editor.m_pair[0] != editor.m_previousPair[0] || editor.m_pair[1] != editor.m_previousPair[1]) {
            editor.m_previousPair[0] = editor.m_pair[0];
            editor.m_previousPair[1] = editor.m_pair[1];
            UpdateSelectionFields(true);
        }
        editor.m_movedMarker = -1;
        if (m_input.timelineDragStarted) {
            m_input.timelineDragStarted = false;
            if (m_input.playingAtPress)
                RunEditingPlayer();
        }
        RepaintEditingPlayer();
        m_input.timelinePressed = false;
        if (m_editingPlayback)
            EnableTimeEditSpinRepeat(true);
        UpdateRemoveMarkersState();
    }
    g_Logger << u"CSheartailAppView::SliderMovedKvnsliderctrl end\r\n";
}

void CSheartailAppView::OnMarkerClicked(std::int32_t marker)
{
    ISliderControl *control = TimelineControl();
    SliderMarkerInfo info;
    if (!control || m_source.path.isEmpty() || FAILED(control->GetMarker(marker, info)))
        return;
    editing::MarkerEditor &editor = GetMarkerEditor();
    editor.m_currentPosition = info.sourceTime;
    PositionEditingPlayer(info.sourceTime);
    editor.m_beginMarker = marker != editor.m_pair[1];
}

void CSheartailAppView::OnMarkerDragging(std::int32_t marker)
{
    ISliderControl *control = TimelineControl();
    SliderMarkerInfo info;
    if (!control || m_source.path.isEmpty() || FAILED(control->GetMarker(marker, info)))
        return;
    editing::MarkerEditor &editor = GetMarkerEditor();
    const std::int64_t t = std::min(info.sourceTime, m_source.length);
    PositionEditingPlayer(t);
    if (t == editor.m_currentPosition)
        return;
    controls::CSkinEditFramesEx *begin = m_controls.m_editBegin.get();
    controls::CSkinEditFramesEx *end = m_controls.m_editEnd.get();
    if (editor.m_pair[0] < 0 || editor.m_pair[1] < 0) {
        if (end && !end->IsReadOnly())
            end->SetReadOnly(true);
        if (begin)
            begin->SetReadOnly(false);
        if (begin)
            begin->ChangeBackgroundBitmap(GetMarkerBitmapId(marker, true));
        if (end)
            end->ChangeBackgroundBitmap(GetMarkerBitmapId(marker, false));
        SetBeginTimeField(t, false);
        SetEndTimeField(t, false);
    } else if (editor.m_beginMarker) {
        SetBeginTimeField(t, false);
    } else {
        SetEndTimeField(t, false);
    }
    UpdateSelectionLabel();
    editor.m_currentPosition = t;
}

void CSheartailAppView::OnMarkerMoved(std::int32_t marker)
{
    onMarkerDrop(marker);
}

void CSheartailAppView::onMarkerDrop(std::int32_t marker)
{
    ISliderControl *control = TimelineControl();
    if (!control || m_source.path.isEmpty())
        return;
    editing::MarkerEditor &editor = GetMarkerEditor();
    StopPositioning();
    std::int32_t first = -1;
    std::int32_t second = -1;
    control->GetCurrentMarkers(first, second);
    SliderMarkerInfo info;
    if (FAILED(control->GetMarker(marker, info)))
        return;
    if (m_editingPlayback)
        EnableTimeEditSpinRepeat(false);
    const std::int64_t oldTime = info.previousTime;
    const bool fieldShowsFrames = m_controls.m_editPosition.get() && m_controls.m_editPosition->GetTimeMode() == 1;
    if (fieldShowsFrames && editor.m_currentPosition < m_source.length) {
        (void)SetTimelineKeyFrameSnap(IsKeyFrameSnapOn(1) ? 1 : 0);
        editor.m_currentPosition = GetPrevKeyFramePosition(GetNextKeyFramePosition(editor.m_currentPosition));
    }
    const std::int64_t position = editor.m_currentPosition;
    SeekEditingPlayerNow(position);
    std::int32_t n = marker;
    (void)control->MoveMarker(n, position);
    editor.m_movedMarker = n;
    if (position != oldTime) {
        SliderMarkerInfo moved;
        const std::int64_t lookup = SUCCEEDED(control->GetMarker(n, moved)) ? moved.timelineTime : position;
        PushUndoAction(std::make_unique<CURActionMarkerMove>(this, lookup, oldTime, position));
    }
    if (editor.m_beginMarker)
        SetBeginTimeField(position, false);
    else
        SetEndTimeField(position, false);
    editor.SetCurrentPair(first < 0 ? second : first, first < 0 ? -1 : second);
    controls::CSkinEditFramesEx *begin = m_controls.m_editBegin.get();
    controls::CSkinEditFramesEx *end = m_controls.m_editEnd.get();
    const bool collapsed = (info.flags & slider::MarkerBit::Collapsed) != 0;
    if (begin && end) {
        if (second == -1) {
            end->SetReadOnly(true);
            begin->SetReadOnly(collapsed);
            SetBeginTimeField(position, false);
            SetEndTimeField(position, false);
            begin->ChangeBackgroundBitmap(GetMarkerBitmapId(n, true));
            end->ChangeBackgroundBitmap(GetMarkerBitmapId(n, false));
        } else {
            begin->SetReadOnly(collapsed);
            end->SetReadOnly(collapsed);
        }
    }
    UpdateSelectionLabel();
    UpdateRemoveMarkersState();
    if (m_editingPlayback)
        EnableTimeEditSpinRepeat(true);
}

void CSheartailAppView::OnMarkerDoubleClicked(std::int32_t marker)
{
    ISliderControl *control = TimelineControl();
    SliderMarkerInfo info;
    if (!control || m_source.path.isEmpty() || FAILED(control->GetMarker(marker, info)))
        return;
    control->SetPosition(info.sourceTime);
    SeekEditingPlayer(info.sourceTime);
    SetPositionTimeField(info.sourceTime, false);
    UpdateSelectionFields(false);
    GetMarkerEditor().TakeCurrentPair();
    UpdateMarkerTimeFields();
}

void CSheartailAppView::OnElementUnderPointer(std::int32_t element)
{
    m_input.elementUnderPointer = element;
}

void CSheartailAppView::OnZoomChanged(double)
{
    ISliderControl *control = TimelineControl();
    controls::CFixedTicksSlider *zoom = m_controls.m_scaleSlider.get();
    if (!control || !zoom)
        return;
    zoom->SetTickIndex(control->GetMaxZoom() == 1.0 ? 0 : control->GetZoomStep());
}

void CSheartailAppView::OnZoomStepsChanged()
{
    ISliderControl *control = TimelineControl();
    if (!control)
        return;
    if (controls::CFixedTicksSlider *zoom = m_controls.m_scaleSlider.get()) {
        QStringList ticks;
        for (int i = 0; i < control->GetZoomStepCount(); ++i)
            ticks.push_back(QString::number(i + 1));
        zoom->SetTicks(ticks);
        zoom->SetTickIndex(control->GetZoomStep());
    }
    SetPositionTimeField(control->GetPosition(), false);
    UpdateSelectionFields(false);
}

void CSheartailAppView::OnVisibleRangeChanged(std::int64_t, std::int64_t) {}

void CSheartailAppView::OnLayoutChanged()
{
    OnSliderLayoutChanged();
}

void CSheartailAppView::OnTextRequest(QString &text)
{
    if (text == QStringLiteral("drag_files_here"))
        text = GetLocalizedString("spl_drag_file_here_to_start", "Drag file here to start");
    else if (text == QStringLiteral("frames"))
        text = GetLocalizedString("spl_timeline_frames", "frames");
    else if (text == QStringLiteral("time"))
        text = GetLocalizedString("spl_timeline_time", "time");
    else
        text.clear();
}

void CSheartailAppView::OnMenuCommand(std::int32_t command)
{
    switch (command) {
    case shell::kCmdContextAddBeginMarker:
        AddBeginMarker();
        break;
    case shell::kCmdContextAddEndMarker:
        AddEndMarker();
        break;
    case shell::kCmdContextRemoveMarkers:
        OnRemoveMarkers();
        break;
    case shell::kCmdContextKeepSelectedFragment:
        OnKeepSelectedFragment();
        break;
    case shell::kCmdContextCutOutSelectedFragment:
        OnCutOutSelectedFragment();
        break;
    case shell::kCmdContextCutOutPreviousFragment:
        OnCutOutPreviousFragment();
        break;
    case shell::kCmdContextInvertFragments:
        OnInvertFragments();
        break;
    case shell::kCmdContextSetAudioSilence:
        OnSetAudioSilence();
        break;
    case shell::kCmdContextClearAllMarkers:
        OnClearAllMarkers();
        break;
    case shell::kCmdContextSaveSelectedFragmentAs:
        OnSaveSelectedFragmentAs();
        break;
    case shell::kCmdContextSaveAllFragmentsAs:
        OnSaveAllFragmentsAs();
        break;
    case shell::kCmdContextAddTaskToBatchQueue:
        AddTaskToBatchList();
        break;
    case shell::kCmdContextDeleteCurrentVideo:
    case shell::kCmdContextDeleteAllFiles:
        // Removing files from the timeline comes with switching the edited source.
        break;
    default:
        break;
    }
}

void CSheartailAppView::OnMenuInit()
{
    ISliderControl *control = TimelineControl();
    platform::ui::Menu *popup = m_controls.m_timelineMenu ? m_controls.m_timelineMenu->GetSubMenu(0) : nullptr;
    if (!control || !popup)
        return;
    const std::int32_t count = control->GetMarkerCount();
    std::int32_t marker = -1;
    std::int32_t state = 0;
    control->GetSelection(marker, state);
    const auto enable = [popup](UINT id, bool on) {
        popup->EnableMenuItem(id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(shell::kCmdContextClearAllMarkers, count != 2);
    enable(shell::kCmdContextRemoveMarkers, count != 2);
    for (const UINT id :
         {shell::kCmdContextAddBeginMarker, shell::kCmdContextAddEndMarker, shell::kCmdContextInvertFragments})
        enable(id, true);
    for (const UINT id : {shell::kCmdContextKeepSelectedFragment, shell::kCmdContextCutOutSelectedFragment,
                          shell::kCmdContextCutOutPreviousFragment, shell::kCmdContextSaveSelectedFragmentAs})
        enable(id, state == slider::SelectionInterval);
    enable(shell::kCmdContextNoInterval, state != slider::SelectionInterval);
    enable(shell::kCmdContextDeleteCurrentVideo, m_options.m_SyncMedialibraryAndTimeline == 0);
    enable(shell::kCmdContextDeleteAllFiles, m_options.m_SyncMedialibraryAndTimeline == 0);
    enable(shell::kCmdContextSetAudioSilence, EditingPlayerHasAudio());
}

void CSheartailAppView::OnTimeModeSwitch(std::uint32_t mode, bool ask, bool &accepted)
{
    platform::ui::Menu *view = frameSubMenu(2);
    const bool warn = view && (view->GetMenuState(shell::kCmdShowTimeFormatWarning, MF_BYCOMMAND) & MF_CHECKED) != 0 &&
                      view->GetMenuState(shell::kCmdShowTimeFormatWarning, MF_BYCOMMAND) != kMenuStateMissing;
    if (ask && warn) {
        m_timeFormatWarningOpen = true;
        if (m_controls.m_scaleSlider.get())
            m_controls.m_scaleSlider->EndTracking();
        CDialogTimeModeSwitchInfo box(GetWidget());
        box.SetTimeFormats(m_options.m_timeMode, static_cast<int>(mode), 4);
        const int answer = box.DoModal();
        m_timeFormatWarningOpen = false;
        if (box.GetDontShowAgain()) {
            m_options.m_ShowTimeSwitchWarnings1 = 0;
            if (view)
                view->CheckMenuItem(shell::kCmdShowTimeFormatWarning, MF_BYCOMMAND | MF_UNCHECKED);
        }
        if (answer == IDNO) {
            if (ISliderControl *control = TimelineControl(); control && m_controls.m_scaleSlider.get())
                m_controls.m_scaleSlider->SetTickIndex(control->GetZoomStep());
            accepted = false;
            return;
        }
    }
    if (ask)
        accepted = true;
    SwitchTimeFormat(static_cast<int>(mode));
}
