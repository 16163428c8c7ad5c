/*
 * Turns the timeline control's events into seeks of the editing player, texts in the time fields,
 * marker moves with their undo actions, and menu states. A cursor gesture runs press, move,
 * release: the press records in m_cursor whether playback was running, the first move pauses it,
 * and the release makes the final seek and resumes it. A marker gesture runs click, dragging,
 * moved: the click chooses the begin or end side, dragging keeps the latest time in the editor's
 * m_currentPosition, and the drop commits that time. During a gesture the player is only
 * positioned; on release or drop that positioning is stopped first and an immediate seek follows.
 * Most handlers return early when there is no slider control or no source.
 */
#include "shell/panels/TimelinePanel.h"

#include "shell/panels/ITimelinePanelHost.h"
#include "shell/panels/ILibraryTileInput.h"
#include "shell/panels/TimeFieldsPanel.h"
#include "shell/CommandIds.h"
#include "shell/LoadedSource.h"
#include "shell/ViewControls.h"
#include "shell/ViewOptions.h"

#include "controls/CSimpleSlider.h"
#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "dialogs/CDialogTimeModeSwitchInfo.h"
#include "editing/MarkerEditor.h"
#include "timeline/SliderMarkerInfo.h"
#include "timelineedit/CURActionMarkerMove.h"

#include "platform/ui/Menu.h"
#include "platform/ui/Messages.h"

#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>

namespace shell {

namespace {

// The menu builder is registered under this id and the host is asked to load the same id, so both
// uses must stay in step.
constexpr int kContextMenuId = 173;
// A marker field shown at a time keeps its read-only state.
constexpr int kKeepReadOnly = -1;

QString localised(const char *key, const QString &text)
{
    return GetLocalizedString(QString::fromLatin1(key), text);
}

// The items of the context menu and their localisation keys.
struct ContextItem
{
    // Zero marks a separator; such an entry has null key and text, so every loop over the table
    // must test the id before touching them.
    UINT id;
    const char *key;
    const char *text;
};

// The order here is the order of the items in the popup. Localisation finds items by command id,
// so entries can be moved without touching that code.
constexpr ContextItem kContextItems[] = {
    {kCmdContextAddBeginMarker, "spl_act_add_marker_begin", "Add Begin Marker"},
    {kCmdContextAddEndMarker, "spl_add_marker_end", "Add End Marker"},
    {kCmdContextRemoveMarkers, "spl_delete_marker", "Remove Marker(s)"},
    {0, nullptr, nullptr},
    {kCmdContextKeepSelectedFragment, "spl_act_keep_fragment", "Keep Selected Fragment"},
    {kCmdContextCutOutSelectedFragment, "spl_act_cut_out_fragment", "Cut Out Selected Fragment"},
    {kCmdContextCutOutPreviousFragment, "spl_cut_out_prev_fragment", "Cut Out Previous Fragment"},
    {kCmdContextInvertFragments, "spl_act_invert_time_line_fragments", "Invert Time Line Fragments"},
    {kCmdContextSetAudioSilence, "spl_act_set_audio_silence", "Set Audio Silence"},
    {kCmdContextClearAllMarkers, "spl_clear_all_markers", "Clear All Markers"},
    {0, nullptr, nullptr},
    {kCmdContextSaveSelectedFragmentAs, "spl_save_selected_fragment_as", "Save Selected Fragment As..."},
    {kCmdContextSaveAllFragmentsAs, "spl_save_all_fragments_as", "Save All Fragments As..."},
    {kCmdContextAddTaskToBatchQueue, "spl_add_task_to_batch_queue", "Add Task to Batch Queue"},
    {0, nullptr, nullptr},
    {kCmdContextDeleteCurrentVideo, "spl_delete_file_from_timeline", "Delete Current Video"},
    {kCmdContextDeleteAllFiles, "spl_delete_all_files_from_timeline", "Delete All Files from Timeline"},
};

// Registers a builder, not a finished menu: the lambda makes a new menu each time it is invoked.
// The static flag makes later calls return at once; it has no lock, so calls belong on the GUI
// thread.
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
        // The popup sits inside an outer menu because the users of the loaded menu reach the items
        // through GetSubMenu(0).
        auto menu = std::make_shared<platform::ui::Menu>();
        menu->AppendPopup(QStringLiteral("Timeline"), popup);
        return menu;
    });
}

} // namespace

TimelinePanel::~TimelinePanel() = default;

std::int64_t TimelinePanel::movieLength()
{
    return m_editor.GetMovieLength();
}

void TimelinePanel::forgetMovieLength()
{
    m_editor.ForgetMovieLength();
}

void TimelinePanel::forgetMovedMarker()
{
    // -1 stands for no moved marker; dropMarker stores a real index here and a cursor release sets
    // it back.
    m_editor.m_movedMarker = -1;
}

// Copies the pair before the editor recomputes it and compares afterwards. A pair going from (0,
// 1) to (2, 3) returns true; one recomputed to the same two indices returns false.
bool TimelinePanel::updateCurrentPairFromPosition()
{
    const std::pair<std::int32_t, std::int32_t> before{m_editor.m_pair[0], m_editor.m_pair[1]};
    m_editor.UpdateCurrentPairFromPosition();
    return before != std::pair<std::int32_t, std::int32_t>{m_editor.m_pair[0], m_editor.m_pair[1]};
}

void TimelinePanel::followCursor()
{
    m_editor.FollowCursor();
}

// The two lookups are nested: the position found by the forward one is the input of the backward
// one, so the result comes from PrevKeyFramePosition. The cursor release calls setKeyFrameSnap
// just before this, and so does the marker drop.
std::int64_t TimelinePanel::snapToKeyFrame(std::int64_t position) const
{
    return m_fields.PrevKeyFramePosition(m_fields.NextKeyFramePosition(position));
}

// The steps depend on each other: the builder must be registered before the host loads the menu,
// the texts are replaced in the loaded menu, and the control gets the menu last. Without a popup
// it returns early and the control keeps the menu it had.
void TimelinePanel::localiseContextMenu()
{
    registerContextMenu();
    m_host.loadTimelineMenu(kContextMenuId);
    platform::ui::Menu *popup = m_menus.m_timelineMenu ? m_menus.m_timelineMenu->GetSubMenu(0) : nullptr;
    if (!popup)
        return;
    for (const ContextItem &item : kContextItems) {
        if (item.id == 0)
            continue;
        const QString present = popup->GetMenuString(item.id, MF_BYCOMMAND);
        // A null string means that the popup has no item with this id, so there is nothing to
        // rename.
        if (present.isNull())
            continue;
        // Only the part before the tab is translated; the tab and the shortcut text after it are
        // put back unchanged. "Remove\tDel" becomes the translated label followed by "\tDel",
        // while an item without a tab gets its label with a bare tab at the end.
        const qsizetype tab = present.indexOf(u'\t');
        const QString label = localised(item.key, tab < 0 ? present : present.left(tab));
        popup->SetMenuItemText(item.id, MF_BYCOMMAND, tab < 0 ? label + u'\t' : label + present.mid(tab));
    }
    setContextMenu();
}

void TimelinePanel::enableTimeEditSpinRepeat(bool on)
{
    // Each of the three fields may be missing, hence the null test inside the loop.
    for (controls::CSkinEditFramesEx *field :
         {m_editing.m_editBegin.get(), m_editing.m_editEnd.get(), m_transport.m_editPosition.get()}) {
        if (field) {
            field->IncrementButton().EnableAutoRepeat(on);
            field->DecrementButton().EnableAutoRepeat(on);
        }
    }
}

// The control gets a bare pointer while m_menus keeps the menu, so this has to be called again
// whenever the menu object is replaced.
void TimelinePanel::setContextMenu()
{
    if (ISliderControl *control = m_markers.Slider())
        control->SetContextMenu(m_menus.m_timelineMenu.get());
}

// Starts a cursor gesture. With a source loaded it stores the state that the move and release
// handlers compare against; with none, the press can only start a library preview.
void TimelinePanel::OnCursorPressed()
{
    g_Logger << u"CSheartailAppView::SliderDownKvnsliderctrl begin\r\n";
    ISliderControl *control = m_markers.Slider();
    if (!m_host.isSourceLoaded()) {
        // Nothing is edited (the press comes from the empty timeline): on the Player tab it
        // previews the library's selected item.
        if (m_host.canPreviewFromTimeline())
            m_host.previewSelectedLibraryItem();
    } else if (control && m_markers.HasSource()) {
        m_library.ClearTileSelection();
        m_cursor.pressed = true;
        m_editor.ResetMarkerSelection();
        // Auto-repeat is off just while this handler rewrites the time fields, and comes back on
        // at its end.
        enableTimeEditSpinRepeat(false);
        // Read once and kept for the whole gesture: the first move pauses playback on this flag
        // and the release resumes on it, whatever the player reports in between.
        m_cursor.playingAtPress = m_markers.IsEditingPlaybackRunning();
        const std::int64_t p = control->GetPosition();
        m_editor.m_currentPosition = p;
        // While playback runs the slider position goes through ToSourceTime before it reaches the
        // player; otherwise it is passed as it stands. The position field gets the unconverted
        // value in both cases.
        m_host.positionEditingPlayer(m_cursor.playingAtPress ? control->ToSourceTime(p) : p);
        m_host.setPositionTimeField(p);
        m_editor.TakeCurrentPair();
        m_markers.UpdateSelectionFields(false);
        enableTimeEditSpinRepeat(true);
    }
    g_Logger << u"CSheartailAppView::SliderDownKvnsliderctrl end\r\n";
}

// Follows the drag with positioning requests only; the exact seek is left to the release handler.
void TimelinePanel::OnCursorMoving()
{
    g_Logger << u"CSheartailAppView::SliderMovingKvnsliderctrl begin\r\n";
    ISliderControl *control = m_markers.Slider();
    if (control && m_markers.HasSource()) {
        // Only the first move of a gesture enters here, so a press without movement never pauses
        // the player. The release handler uses the same flag to decide whether to resume.
        if (!m_cursor.dragStarted) {
            m_cursor.dragStarted = true;
            if (m_cursor.playingAtPress)
                m_markers.PausePlayer();
        }
        m_editor.ResetMarkerSelection();
        // A cursor beyond the end is held at the movie's length: position 10500 in a movie of
        // 10000 gives 10000.
        const std::int64_t p = std::min(control->GetPosition(), m_editor.GetMovieLength());
        // Repeated events at an unchanged position cause no player or field work.
        if (p != m_editor.m_currentPosition) {
            m_editor.m_currentPosition = p;
            if (controls::CSkinEditFramesEx *field = m_transport.m_editPosition.get()) {
                // Frame numbers are switched off around the update so that the field takes a plain
                // time during the drag; they must be switched back on afterwards.
                field->EnableFrameNumbers(false);
                m_host.setPositionTimeField(p);
                field->EnableFrameNumbers(true);
            }
            // The running state is asked again instead of using playingAtPress, because the pause
            // at the start of the drag comes between the two.
            m_host.positionEditingPlayer(m_markers.IsEditingPlaybackRunning() ? control->ToSourceTime(p) : p);
            m_markers.UpdateSelectionFields(false);
        }
    }
    g_Logger << u"CSheartailAppView::SliderMovingKvnsliderctrl end\r\n";
}

// Ends the gesture in a fixed order: stop background positioning, seek to the final place, snap
// the cursor if required, refresh the marker pair, then resume playback and clear the flags.
void TimelinePanel::OnCursorReleased()
{
    g_Logger << u"CSheartailAppView::SliderMovedKvnsliderctrl begin\r\n";
    ISliderControl *control = m_markers.Slider();
    if (control && m_markers.HasSource()) {
        m_editor.ResetMarkerSelection();
        const std::int64_t length = m_editor.GetMovieLength();
        std::int64_t p = std::min(control->GetPosition(), length);
        // Must come before the seeks below, so that an older target from the drag cannot move the
        // player after them.
        m_host.stopPositioning();
        if (m_markers.IsEditingPlaybackRunning())
            enableTimeEditSpinRepeat(false);
        // Makes the same time conversion as the other cursor handlers, but checks the playback
        // state at each call, since one release can seek more than once.
        const auto seek = [&](std::int64_t time) {
            m_host.seekEditingPlayerNow(m_markers.IsEditingPlaybackRunning() ? control->ToSourceTime(time) : time);
        };
        // A click without movement reaches neither branch, because the press has already
        // positioned the player at this same place.
        if (p != m_editor.m_currentPosition) {
            m_editor.m_currentPosition = p;
            control->SetPosition(p);
            seek(p);
        } else if (m_cursor.dragStarted) {
            // Stopping the thread drops a target it had not taken yet: the drag's last one lands here.
            seek(p);
        }
        const bool fieldShowsFrames =
            m_transport.m_editPosition.get() && m_transport.m_editPosition->GetTimeMode() == 1;
        // FrameInSecond fills this and may also change p, which is why the pressed time is copied
        // before the call.
        int frame = 0;
        // The first matching case wins: the end of the movie is kept without snapping, then
        // key-frame snapping applies if enabled, then a plain time is shown if the field has no
        // frames or playback was running at the press, and only then is the time aligned to a
        // frame.
        if (p >= length) {
            m_host.setPositionTimeField(p);
        } else if (m_controls.m_UseKeyFramesOnSlider != 0) {
            // The snap mode is set before the lookup. The snapped time then replaces p everywhere:
            // the editor, the slider, the player and the field all have to agree on it.
            m_host.setKeyFrameSnap(1);
            p = snapToKeyFrame(p);
            m_editor.m_currentPosition = p;
            control->SetPosition(p);
            seek(p);
            m_host.setPositionTimeField(p);
        } else if (!fieldShowsFrames || m_cursor.playingAtPress) {
            m_host.setPositionTimeField(p);
        } else if (const std::int64_t pressed = p; SUCCEEDED(m_fields.FrameInSecond(p, frame))) {
            // The cursor goes back to the start of the frame it stands in; the player, sought to the
            // time pressed, shows the picture at or after it, which is the next one unless the press
            // met a frame's start: it is put on the frame the field names.
            m_editor.m_currentPosition = p;
            control->SetPosition(p);
            if (p != pressed)
                seek(p);
            m_host.setPositionFieldWithFrame(p, frame);
        } else {
            m_host.setPositionTimeField(p);
        }
        m_editor.TakeCurrentPair();
        // The selection fields are refreshed only when the cursor has come to rest in a different
        // pair. With (0, 1) remembered, a release inside the same fragment changes nothing, while
        // one that yields (2, 3) stores the new pair and refreshes.
        if (m_editor.m_pair[0] != m_editor.m_previousPair[0] || m_editor.m_pair[1] != m_editor.m_previousPair[1]) {
            m_editor.m_previousPair[0] = m_editor.m_pair[0];
            m_editor.m_previousPair[1] = m_editor.m_pair[1];
            m_markers.UpdateSelectionFields(true);
        }
        m_editor.m_movedMarker = -1;
        // Resuming is tied to dragStarted because only a drag paused the player; after a simple
        // click there is nothing to restart.
        if (m_cursor.dragStarted) {
            m_cursor.dragStarted = false;
            if (m_cursor.playingAtPress)
                m_markers.RunPlayer();
        }
        m_host.repaintEditingPlayer();
        // Cleared this late so that isCursorPressed still answers true during the seeks and the
        // resume above.
        m_cursor.pressed = false;
        if (m_markers.IsEditingPlaybackRunning())
            enableTimeEditSpinRepeat(true);
        m_markers.UpdateRemoveMarkersState();
    }
    g_Logger << u"CSheartailAppView::SliderMovedKvnsliderctrl end\r\n";
}

// Prepares a possible drag: the marker's time becomes the current position, which dropMarker uses
// if no dragging event follows.
void TimelinePanel::OnMarkerClicked(std::int32_t marker)
{
    ISliderControl *control = m_markers.Slider();
    SliderMarkerInfo info;
    if (!control || !m_markers.HasSource() || FAILED(control->GetMarker(marker, info)))
        return;
    m_editor.m_currentPosition = info.sourceTime;
    m_host.positionEditingPlayer(info.sourceTime);
    // Only the pair's second marker counts as an end marker. With the pair (2, 3), clicking 3
    // gives false and clicking 2, or a marker outside the pair, gives true. Dragging and dropping
    // pick the time field to update from this flag.
    m_editor.m_beginMarker = marker != m_editor.m_pair[1];
}

// Shows the marker's time while it is dragged. The slider's marker is not committed and no undo
// action is made until the drop.
void TimelinePanel::OnMarkerDragging(std::int32_t marker)
{
    ISliderControl *control = m_markers.Slider();
    SliderMarkerInfo info;
    if (!control || !m_markers.HasSource() || FAILED(control->GetMarker(marker, info)))
        return;
    // A marker cannot be shown beyond the source: with a length of 8000, a time of 8200 is treated
    // as 8000.
    const std::int64_t t = std::min(info.sourceTime, m_markers.SourceLength());
    m_host.positionEditingPlayer(t);
    // The player has been positioned by now; the fields and label are skipped because they already
    // show this time.
    if (t == m_editor.m_currentPosition)
        return;
    controls::CSkinEditFramesEx *begin = m_editing.m_editBegin.get();
    controls::CSkinEditFramesEx *end = m_editing.m_editEnd.get();
    // A negative index means that the pair is incomplete, so a single marker is being dragged.
    // Both fields then show its time and glyphs, the begin field is editable and the end field is
    // read-only.
    if (m_editor.m_pair[0] < 0 || m_editor.m_pair[1] < 0) {
        if (end && !end->IsReadOnly())
            end->SetReadOnly(true);
        if (begin)
            begin->SetReadOnly(false);
        if (begin)
            begin->ChangeBackgroundBitmap(m_fields.MarkerBitmapId(marker, true));
        if (end)
            end->ChangeBackgroundBitmap(m_fields.MarkerBitmapId(marker, false));
        m_markers.ShowMarkerField(true, t, kKeepReadOnly);
        m_markers.ShowMarkerField(false, t, kKeepReadOnly);
    } else if (m_editor.m_beginMarker) {
        m_markers.ShowMarkerField(true, t, kKeepReadOnly);
    } else {
        m_markers.ShowMarkerField(false, t, kKeepReadOnly);
    }
    m_markers.UpdateSelectionLabel();
    // Stored last, because the comparison above needs the old value. The final one stored here is
    // the time at which dropMarker places the marker.
    m_editor.m_currentPosition = t;
}

void TimelinePanel::OnMarkerMoved(std::int32_t marker)
{
    dropMarker(marker);
}

// Commits a marker drag: snaps the time if needed, seeks the player, moves the marker in the
// control, records the undo action, and brings the pair and both time fields in line.
void TimelinePanel::dropMarker(std::int32_t marker)
{
    ISliderControl *control = m_markers.Slider();
    if (!control || !m_markers.HasSource())
        return;
    m_host.stopPositioning();
    std::int32_t first = -1;
    std::int32_t second = -1;
    // The pair is read before the move and used further down to set the editor's current pair.
    control->GetCurrentMarkers(first, second);
    SliderMarkerInfo info;
    if (FAILED(control->GetMarker(marker, info)))
        return;
    if (m_markers.IsEditingPlaybackRunning())
        enableTimeEditSpinRepeat(false);
    // The time the marker had before the drag; it decides whether anything changed and is the
    // value that the undo action returns to.
    const std::int64_t oldTime = info.previousTime;
    const bool fieldShowsFrames = m_transport.m_editPosition.get() && m_transport.m_editPosition->GetTimeMode() == 1;
    // Snapping is done only when the position field shows frames, and not at or past the end of
    // the source, where the time is kept as it is.
    if (fieldShowsFrames && m_editor.m_currentPosition < m_markers.SourceLength()) {
        m_host.setKeyFrameSnap(m_controls.m_UseKeyFramesOnMarkers != 0 ? 1 : 0);
        m_editor.m_currentPosition = snapToKeyFrame(m_editor.m_currentPosition);
    }
    // The drop time comes from the editor, where the click or the last dragging event left it, and
    // not from the marker info read above.
    const std::int64_t position = m_editor.m_currentPosition;
    m_host.seekEditingPlayerNow(position);
    // Everything after the move uses n instead of marker, so that an index changed by MoveMarker
    // is followed.
    std::int32_t n = marker;
    (void)control->MoveMarker(n, position);
    m_editor.m_movedMarker = n;
    // A marker dropped where it started leaves no undo step: 4000 to 4000 adds nothing, while 4000
    // to 5000 adds an action holding both times.
    if (position != oldTime) {
        SliderMarkerInfo moved;
        // The undo action is given the marker's timeline time after the move; if the marker cannot
        // be read back, the drop position stands in for it.
        const std::int64_t lookup = SUCCEEDED(control->GetMarker(n, moved)) ? moved.timelineTime : position;
        (void)m_editor.PushUndoAction(std::make_unique<CURActionMarkerMove>(control, lookup, oldTime, position));
    }
    if (m_editor.m_beginMarker)
        m_markers.ShowMarkerField(true, position, kKeepReadOnly);
    else
        m_markers.ShowMarkerField(false, position, kKeepReadOnly);
    // A lone marker is always put in the first slot: (-1, 4) becomes (4, -1), while (2, 3) stays
    // as it is.
    m_editor.SetCurrentPair(first < 0 ? second : first, first < 0 ? -1 : second);
    controls::CSkinEditFramesEx *begin = m_editing.m_editBegin.get();
    controls::CSkinEditFramesEx *end = m_editing.m_editEnd.get();
    // Taken from the info read before the move. Fields of a collapsed marker are made read-only.
    const bool collapsed = (info.flags & slider::MarkerBit::Collapsed) != 0;
    if (begin && end) {
        // With no second marker both fields show the same time and the end field stays read-only,
        // which matches what dragging a single marker displays.
        if (second == -1) {
            end->SetReadOnly(true);
            begin->SetReadOnly(collapsed);
            m_markers.ShowMarkerField(true, position, kKeepReadOnly);
            m_markers.ShowMarkerField(false, position, kKeepReadOnly);
            begin->ChangeBackgroundBitmap(m_fields.MarkerBitmapId(n, true));
            end->ChangeBackgroundBitmap(m_fields.MarkerBitmapId(n, false));
        } else {
            begin->SetReadOnly(collapsed);
            end->SetReadOnly(collapsed);
        }
    }
    m_markers.UpdateSelectionLabel();
    m_markers.UpdateRemoveMarkersState();
    if (m_markers.IsEditingPlaybackRunning())
        enableTimeEditSpinRepeat(true);
}

// Sends the cursor, the player and the position field to the marker first, and takes the current
// pair afterwards, before the marker time fields are updated.
void TimelinePanel::OnMarkerDoubleClicked(std::int32_t marker)
{
    ISliderControl *control = m_markers.Slider();
    SliderMarkerInfo info;
    if (!control || !m_markers.HasSource() || FAILED(control->GetMarker(marker, info)))
        return;
    control->SetPosition(info.sourceTime);
    m_markers.SeekPlayer(info.sourceTime);
    m_host.setPositionTimeField(info.sourceTime);
    m_markers.UpdateSelectionFields(false);
    m_editor.TakeCurrentPair();
    m_markers.UpdateMarkerTimeFields();
}

void TimelinePanel::OnElementUnderPointer(std::int32_t element)
{
    m_cursor.elementUnderPointer = element;
}

// The zoom value itself is ignored; the strip works in step indices, which are read from the
// control.
void TimelinePanel::OnZoomChanged(double)
{
    ISliderControl *control = m_markers.Slider();
    controls::CFixedTicksSlider *zoom = m_editing.m_scaleSlider.get();
    if (!control || !zoom)
        return;
    // A maximum zoom of 1.0 means that there is nothing to zoom into, so the strip is put on its
    // first tick whatever step the control reports.
    zoom->SetTickIndex(control->GetMaxZoom() == 1.0 ? 0 : control->GetZoomStep());
}

// Rebuilds the strip when the number of steps changes. Labels count from 1 and indices from 0, so
// three steps give "1", "2", "3", and step 0 selects "1".
void TimelinePanel::OnZoomStepsChanged()
{
    ISliderControl *control = m_markers.Slider();
    if (!control)
        return;
    if (controls::CFixedTicksSlider *zoom = m_editing.m_scaleSlider.get()) {
        QStringList ticks;
        for (int i = 0; i < control->GetZoomStepCount(); ++i)
            ticks.push_back(QString::number(i + 1));
        zoom->SetTicks(ticks);
        // Set after the ticks, so that the index refers to the new list.
        zoom->SetTickIndex(control->GetZoomStep());
    }
    m_host.setPositionTimeField(control->GetPosition());
    m_markers.UpdateSelectionFields(false);
}

void TimelinePanel::OnVisibleRangeChanged(std::int64_t, std::int64_t) {}

void TimelinePanel::OnLayoutChanged()
{
    m_host.sliderLayoutChanged();
}

// The argument works both ways: it arrives as a key and leaves as the text to draw. An unknown key
// is answered with an empty string.
void TimelinePanel::OnTextRequest(QString &text)
{
    if (text == QStringLiteral("drag_files_here"))
        text = GetLocalizedString(QStringLiteral("spl_drag_file_here_to_start"),
                                  QStringLiteral("Drag file here to start"));
    else if (text == QStringLiteral("frames"))
        text = GetLocalizedString(QStringLiteral("spl_timeline_frames"), QStringLiteral("frames"));
    else if (text == QStringLiteral("time"))
        text = GetLocalizedString(QStringLiteral("spl_timeline_time"), QStringLiteral("time"));
    else
        text.clear();
}

void TimelinePanel::OnMenuCommand(std::int32_t command)
{
    m_host.contextMenuCommand(command);
}

// Refreshes the item states each time the menu is about to open, from the control's markers and
// selection and the player's audio.
void TimelinePanel::OnMenuInit()
{
    ISliderControl *control = m_markers.Slider();
    platform::ui::Menu *popup = m_menus.m_timelineMenu ? m_menus.m_timelineMenu->GetSubMenu(0) : nullptr;
    if (!control || !popup)
        return;
    const std::int32_t count = control->GetMarkerCount();
    std::int32_t marker = -1;
    std::int32_t state = 0;
    control->GetSelection(marker, state);
    // The audio state is queried once, while the lambda is being created, and the callback only
    // copies captured values into the context.
    m_host.showCommandStates(*popup, [count, state, audio = m_host.editingPlayerHasAudio()](CommandContext &c) {
        c.timelineMarkers = count != 2;
        c.intervalSelected = state == slider::SelectionInterval;
        c.playerHasAudio = audio;
    });
}

// When ask is false, no question is shown and accepted is left untouched, but the format is still
// switched. When it is true, a refusal sets accepted to false and leaves the format alone.
void TimelinePanel::OnTimeModeSwitch(std::uint32_t mode, bool ask, bool &accepted)
{
    // The option that the View item's check mark shows.
    const bool warn = m_window.m_ShowTimeSwitchWarnings1 != 0;
    if (ask && warn) {
        // Raised around the modal box because other events can still arrive while it runs, and
        // lowered as soon as it returns.
        m_timeFormatWarningOpen = true;
        // A drag of the zoom strip is ended first, since the box takes over the input.
        if (m_editing.m_scaleSlider.get())
            m_editing.m_scaleSlider->EndTracking();
        CDialogTimeModeSwitchInfo box(m_host.widget());
        box.SetTimeFormats(m_window.m_timeMode, static_cast<int>(mode), 4);
        const int answer = box.DoModal();
        m_timeFormatWarningOpen = false;
        // Read before the answer is examined, so the choice to hide the warning holds even when
        // the switch is refused.
        if (box.GetDontShowAgain()) {
            m_host.stopTimeSwitchWarnings(); // its item's check mark follows
        }
        // Only an explicit No cancels; every other result goes on to the switch. The zoom strip is
        // put back on the control's step, as its tracking was cut short above.
        if (answer == IDNO) {
            if (ISliderControl *control = m_markers.Slider(); control && m_editing.m_scaleSlider.get())
                m_editing.m_scaleSlider->SetTickIndex(control->GetZoomStep());
            accepted = false;
            return;
        }
    }
    if (ask)
        accepted = true;
    m_host.switchTimeFormat(static_cast<int>(mode));
}

} // namespace shell
