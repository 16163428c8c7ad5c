/*
 * Runs the view's side of timeline editing: commands go to the marker editor, and the view then
 * brings its time fields, label, buttons and menus in line with the slider. The slider control
 * holds the intervals and markers; the marker editor holds the pair being edited, and the fields
 * are filled from one or the other. Undo and redo of file steps either rebuild from snapshots or
 * reload a tab from stored text. Many methods return early when the slider or a field does not
 * exist, so they can be called before the window is complete. Order matters where a label or a
 * menu reads what an earlier step wrote.
 */
#include "shell/CSheartailAppView.h"
#include "shell/CSheartailAppView_MarkerEditorHost.h"
#include "shell/panels/TimelinePanel.h"
#include "shell/panels/ControlTextsPanel.h"
#include "shell/panels/EditingTabsPanel.h"
#include "shell/panels/MediaLibraryCommandsPanel.h"
#include "shell/panels/MediaLibraryPanel.h"
#include "shell/panels/PlaybackPanel.h"
#include "shell/panels/SavePanel.h"
#include "shell/panels/SourceLoaderPanel.h"

#include "shell/CommandIds.h"

#include "core/CLogger.h"
#include "core/Globals.h"
#include "core/InterfaceLanguage.h"
#include "media/ProbeIds.h"
#include "medialib/MediaFileList.h"
#include "medialib/MediaLibraryItemInfo.h"
#include "player/StreamInfo.h"
#include "timelineedit/CURActionAddFileToSlider.h"
#include "timelineedit/CURActionKeyFrameCheckBox.h"
#include "timelineedit/CUndoRedoManager.h"

#include "platform/ui/MessageBox.h"
#include "shell/EditingTabs.h"

#include <QApplication>

#include <algorithm>
#include <cstdint>
#include <vector>

// The marker and interval edits through the marker editor, the time fields and selection label
// that follow the timeline, and the rewrite of a timeline without some of its clips.

namespace {

// A composite field gives the focus to a child, so a focused descendant counts as well. A null
// widget, or no focus in the application, gives false.
bool hasFocus(QWidget *widget)
{
    QWidget *focus = QApplication::focusWidget();
    return widget && focus && (focus == widget || widget->isAncestorOf(focus));
}

} // namespace

// The paths of the active tab's clips, in the tab's order.
QStringList CSheartailAppView::MarkerEditorHost::TimelineClipPaths() const
{
    QStringList paths;
    const std::vector<std::int32_t> *ids = v.m_tabsPanel->tabs().FindItemIds(v.m_tabsPanel->tabs().ActiveTabId());
    if (!ids)
        return paths;
    // The outer loop runs over the tab's ids, which is what keeps the tab's order; the library's
    // own order plays no part. An id without a library item adds nothing, so the list can be
    // shorter than the ids.
    for (const std::int32_t id : *ids) {
        for (const MediaLibraryItemInfo &item : v.mediaLibraryItems()) {
            if (item.GetItemId() == id)
                paths.push_back(item.m_path);
        }
    }
    return paths;
}

// ---- seams until the tabs, the editing player and the streams come ----

CSheartailAppView::EditedAudioStream CSheartailAppView::GetEditedAudioStream()
{
    EditedAudioStream stream;
    const std::vector<std::int32_t> chosen = GetEditingStreams(1);
    // Only the first chosen audio stream counts; -1 stands for no choice and fails the range test
    // further down.
    const int index = chosen.empty() ? -1 : chosen.front();
    const std::vector<int> &capable = QuerySilenceCapableStreams();
    // Set before the player is looked at, so the answer about silence is there even when no player
    // exists and the rest of the result stays at its defaults.
    stream.silenceCapable = std::find(capable.begin(), capable.end(), index) != capable.end();
    const CMpegPlayerAdv *player = editingPlayerOwner().get();
    if (!player)
        return stream;
    const QVector<tagVIDEOAUDIOINFO> &streams = player->GetAudioStreamsInfo();
    // With two streams the valid indexes are 0 and 1; index 2, left over from another source,
    // gives a stream that does not exist instead of a read past the end.
    stream.exists = index >= 0 && index < streams.size();
    if (!stream.exists)
        return stream;
    stream.formatName = streams[index].codecName;
    // A timeline's pins carry decoded sound: the probe of the edited file names the stream's format.
    const CMediaTypeChecker *probe = &source().probe;
    // A timeline project is not the edited file itself, so the probe of its source is looked up in
    // the library. If the library has no such item, the probe becomes null and the player's codec
    // name stands.
    if (source().probe.GetFileType() == media::FileType::TimelineProject) {
        const MediaLibraryItemInfo *item = FindMediaFileByPath(source().probe.GetTimelineSourcePath());
        probe = item ? &item->m_probe : nullptr;
    }
    const std::vector<platform::graph::MediaType> *types = probe ? &probe->GetStreamMediaTypes(kStreamAudio) : nullptr;
    // The probe may list fewer streams than the player, so the index is tested again before the
    // name is replaced.
    if (types && index < static_cast<int>(types->size()))
        stream.formatName = MakeAudioStreamInfo((*types)[static_cast<std::size_t>(index)].subtype).codecName;
    return stream;
}

bool CSheartailAppView::IsAudioSilenceSupported()
{
    // The capability decides first. The message needs a stream whose format can be named; without
    // one the answer is false and the user sees nothing. Since a call can open a message box, do
    // not use it as a silent query.
    const EditedAudioStream stream = GetEditedAudioStream();
    if (stream.silenceCapable)
        return true;
    if (stream.exists) {
        const QString text = ::GetLocalizedString("spl_warn_audio_silence_is_not_supported",
                                                  "Audio silence feature is not supported for current audio format!") +
                             u'\n' + ::GetLocalizedString("spl_warn_audio_format", "Audio format:") + u' ' +
                             stream.formatName;
        platform::ui::MessageBox(GetWidget(), text, ProductCaption(), MB_OK | MB_ICONEXCLAMATION);
    }
    return false;
}

// Replaces the slider's timeline and keeps what the user was looking at. The view state and the
// old length must be read before SetTimeline, as both the whole-view test and the shift of the
// visible end compare with them.
void CSheartailAppView::LoadTimelineIntoSlider(const KVN_TimeLine &timeline, bool keepSpan, bool load)
{
    ISliderControl *control = TimelineControl();
    if (!control)
        return;
    SliderViewState state;
    control->GetViewState(state);
    // The old configuration is let go before the timeline changes and fetched again on the last
    // line; the steps between must not count on m_sliderConfig.
    m_sliderConfig.reset();
    control->MakeActive(false);
    const std::int64_t before = control->GetLength();
    // A timeline shown whole stays shown whole, whatever its new length.
    const bool wholeShown =
        state.zoom <= 1.0 || (state.visibleStart <= 0.0 && state.visibleEnd >= static_cast<double>(before));
    (void)control->SetTimeline(timeline, load);
    // For example, a view of 0 to 1000 on a length of 1000 becomes 0 to 600 when the new length is
    // 600. This case wins over keepSpan.
    if (wholeShown) {
        state.visibleStart = 0.0;
        state.visibleEnd = static_cast<double>(control->GetLength());
    } else if (keepSpan) {
        // Only the end moves, by the change in length: a view of 200 to 500 becomes 200 to 700
        // when the length grows from 1000 to 1200. Without keepSpan the old range is put back as
        // it was.
        state.visibleEnd += static_cast<double>(control->GetLength() - before);
    }
    control->SetViewState(state);
    control->Refresh();
    // The zoom steps can change with the timeline, so the ticks are rebuilt, labelled from 1,
    // before the index is set. Step index 0 is the tick labelled "1".
    if (controls::CFixedTicksSlider *zoom = m_controls.m_scaleSlider.get()) {
        QStringList ticks;
        for (int i = 0; i < control->GetZoomStepCount(); ++i)
            ticks.push_back(QString::number(i + 1));
        zoom->SetTicks(ticks);
        zoom->SetTickIndex(control->GetZoomStep());
    }
    control->MakeActive(true);
    SetSliderConfig(control->GetConfig());
}

// ---- undo steps ----

void CSheartailAppView::SaveTimelineState(TimelineState *state)
{
    // The editor saves its part first; the view then adds the chosen streams of the three kinds,
    // which it knows itself. A null state skips only the second part.
    m_markerEditor->SaveTimelineState(state);
    if (state)
        for (int kind = 0; kind < 3; ++kind)
            state->streams[static_cast<std::size_t>(kind)] = GetEditingStreams(kind);
}

// Direction 1 is an undo and 0 a redo. Items are given back before the timeline is rebuilt because
// applyTimelineTextStep looks up the clips' items in the library by path.
void CSheartailAppView::ApplyTimelineFilesStep(CURActionAddFileToSlider &action)
{
    // An edit of a tab that was not active keeps the tab's texts: the one for this direction
    // becomes the tab's timeline and the tab is loaded again. Otherwise the snapshots rebuild the
    // edited timeline. Library items that went with the files come back before an undo and go
    // again after a redo.
    if (action.m_libraryItems && action.m_direction == 1)
        m_libraryCommands->giveBackItems(*action.m_libraryItems);
    // The text after the edit chooses the route in both directions, so an undo tests it too,
    // although it then loads the text before.
    if (action.m_textAfter.isEmpty())
        applyAddFileSnapshot(action);
    else
        applyTimelineTextStep(action);
    if (action.m_libraryItems && action.m_direction == 0)
        m_libraryCommands->takeItemsAgain(*action.m_libraryItems);
}

void CSheartailAppView::applyTimelineTextStep(CURActionAddFileToSlider &action)
{
    const QString &text = action.m_direction == 1 ? action.m_textBefore : action.m_textAfter;
    // The caller comes here only with a text after the edit, so an empty text means an undo back
    // to a tab that had no timeline: its files are removed and nothing is loaded.
    if (text.isEmpty()) {
        RemoveFilesFromTimeline(true, false);
        return;
    }
    const int tab = m_tabsPanel->tabs().ActiveTabId();
    // ActivateEditingTab receives just the tab's number, so the text has to be stored in the tab
    // by then.
    m_tabsPanel->SetTabTimelineText(tab, text);
    ActivateEditingTab(tab);
    // The text route puts markers back only on a redo, and the snapshot is read only when the
    // action says it has one.
    if (action.m_direction == 0 && action.m_hasAfterState != 0)
        restoreSnapshotMarkers(*action.m_pAfter);
    // Items a removal gave back belong to the tab again, in the timeline's order, which the
    // snapshots of later steps keep.
    ISliderControl *control = TimelineControl();
    KVN_TimeLine shown;
    // The rest is for an undo that gave library items back. The tests build on each other: the
    // control before its timeline, the groups before their tracks.
    if (!action.m_libraryItems || action.m_direction != 1 || !control || FAILED(control->GetTimeline(shown)) ||
        shown.groups.empty() || shown.groups[0].tracks.empty())
        return;
    std::vector<std::int32_t> ids;
    // A file used by several clips gives one id, at its first place: clips A, B, A give the ids of
    // A and B. A clip without a library item is passed over.
    for (const KVN_TimeLineClip &clip : shown.groups[0].tracks[0].clips)
        if (const MediaLibraryItemInfo *item = mediaLibraryItems().findByPath(clip.src);
            item && std::find(ids.begin(), ids.end(), item->GetItemId()) == ids.end())
            ids.push_back(item->GetItemId());
    // The tab's items are set before the highlight, which is drawn for the active tab's items.
    m_tabsPanel->setTabItems(tab, ids);
    m_mediaLibrary->HighlightActiveTabItems();
}

// ---- commands ----

void CSheartailAppView::AddBeginMarker()
{
    m_markerEditor->AddBeginMarker();
}

void CSheartailAppView::AddEndMarker()
{
    m_markerEditor->AddEndMarker();
}

void CSheartailAppView::OnKeepSelectedFragment()
{
    m_markerEditor->KeepSelectedFragment();
}

void CSheartailAppView::OnCutOutSelectedFragment()
{
    m_markerEditor->CutOutSelectedFragment();
}

void CSheartailAppView::OnCutOutPreviousFragment()
{
    m_markerEditor->CutOutPreviousFragment();
}

void CSheartailAppView::OnRemoveMarkers()
{
    m_markerEditor->RemoveMarkers();
}

void CSheartailAppView::OnInvertFragments()
{
    m_markerEditor->InvertFragments();
}

void CSheartailAppView::OnSetAudioSilence()
{
    // The source is tested first, so that without one no message about the audio format can
    // appear.
    if (source().path.isEmpty() || !IsAudioSilenceSupported())
        return;
    m_markerEditor->SetAudioSilence();
}

void CSheartailAppView::OnClearAllMarkers()
{
    // Menu and hotkey alike clear; Ctrl+C reaches a focused time field, which copies its own text.
    m_markerEditor->ClearAllMarkers();
}

void CSheartailAppView::OnEditUndo()
{
    // The cursor is followed only after the step, when the timeline is already in its restored
    // state; OnEditRedo keeps the same order.
    m_markerEditor->Undo();
    m_markerEditor->FollowCursor();
}

void CSheartailAppView::OnEditRedo()
{
    m_markerEditor->Redo();
    m_markerEditor->FollowCursor();
}

void CSheartailAppView::SetMarkerKind(std::int32_t kind)
{
    m_markerEditor->SetMarkerKind(kind);
}

// The check value passed in is ignored; the editor gets the command id alone.
void CSheartailAppView::PushKeyFrameCheckAction(UINT id, bool)
{
    m_markerEditor->SwitchKeyFramePositioning(id);
}

// The action is moved into the editor, so the caller must not use its own pointer afterwards, only
// the one returned.
IActionBase *CSheartailAppView::PushUndoAction(std::unique_ptr<IActionBase> action, int tab)
{
    return m_markerEditor->PushUndoAction(std::move(action), tab);
}

// ---- time fields and the selection ----

void CSheartailAppView::SetPositionTimeField(std::int64_t time, bool force)
{
    // The field shows a converted value, not the raw timeline position; the begin and end fields
    // convert alike, so set them through these methods. A field not created yet is skipped.
    if (controls::CSkinEditFramesEx *field = m_controls.m_editPosition.get())
        field->SetTime(PositionToTime(time), force);
}

void CSheartailAppView::SetBeginTimeField(std::int64_t time, bool force)
{
    if (controls::CSkinEditFramesEx *field = m_controls.m_editBegin.get())
        field->SetTime(PositionToTime(time), force);
}

void CSheartailAppView::SetEndTimeField(std::int64_t time, bool force)
{
    if (controls::CSkinEditFramesEx *field = m_controls.m_editEnd.get())
        field->SetTime(PositionToTime(time), force);
}

void CSheartailAppView::SetPositionFieldWithFrame(std::int64_t time, int frame)
{
    if (controls::CSkinEditFramesEx *field = m_controls.m_editPosition.get())
        field->SetTimeWithFrame(PositionToTime(time), frame);
}

// Shows the slider's selected interval in the begin and end fields and sets which of them may be
// edited. pairChanged is passed on as force when a whole interval is shown.
void CSheartailAppView::UpdateSelectionFields(bool pairChanged)
{
    ISliderControl *control = TimelineControl();
    controls::CSkinEditFramesEx *begin = m_controls.m_editBegin.get();
    controls::CSkinEditFramesEx *end = m_controls.m_editEnd.get();
    if (!control || !begin || !end)
        return;
    SliderIntervalInfo s;
    control->GetSelectedInterval(s);
    std::int32_t first = -1;
    std::int32_t second = -1;
    control->GetCurrentMarkers(first, second);
    CorrectTime(s.start, false);
    // An end of -1 marks the absence of an interval, not a time, so it must not be corrected; the
    // test below depends on it.
    if (s.end != -1)
        CorrectTime(s.end, false);
    SliderMarkerInfo before;
    SliderMarkerInfo secondMarker;
    // The marker before the first one has an index only from first = 1 on; with first = 0 there is
    // nothing to read and the begin field is not locked on its account.
    const bool haveBefore = first > 0 && SUCCEEDED(control->GetMarker(first - 1, before));
    const bool haveSecond = second > 0 && SUCCEEDED(control->GetMarker(second, secondMarker));

    if (s.end == -1) {
        SliderMarkerInfo lone;
        // A lone marker is shown in the end field, which is locked; the begin field is left as it
        // is. With no marker, or when the read fails, both fields go to zero.
        if (second == -1 && first != -1 && SUCCEEDED(control->GetMarker(first, lone))) {
            SetEndTimeField(lone.timelineTime, false);
            end->SetReadOnly(true);
        } else {
            SetBeginTimeField(0, false);
            SetEndTimeField(0, false);
        }
        if (controls::CSkinStatic *label = m_controls.m_lblSelectedFragment.get()) {
            label->SetText(QString());
            label->SetTooltipText(QString());
        }
        UpdateSelectedFragmentSaveState();
        return;
    }
    SetBeginTimeField(s.start, pairChanged);
    SetEndTimeField(s.end, pairChanged);
    // Interval n is bounded by markers n and n + 1: interval 2 takes the bitmap of number 2 for
    // its begin and of number 3 for its end.
    begin->ChangeBackgroundBitmap(GetMarkerBitmapId(s.number, true));
    end->ChangeBackgroundBitmap(GetMarkerBitmapId(s.number + 1, false));
    // A read-only interval locks both fields at any time. Otherwise a field is locked when its
    // marker has a kind flag and is collapsed, but during editing playback the states are left as
    // they are.
    if (s.flags & slider::IntervalBit::ReadOnly) {
        begin->SetReadOnly(true);
        end->SetReadOnly(true);
    } else if (!m_playbackPanel->isEditingPlayback()) {
        begin->SetReadOnly(haveBefore && before.kindFlag != 0 && (before.flags & slider::MarkerBit::Collapsed));
        end->SetReadOnly(haveSecond && secondMarker.kindFlag != 0 &&
                         (secondMarker.flags & slider::MarkerBit::Collapsed));
    }
    // Comes last because the label reads its times back from the two fields.
    UpdateSelectionLabel();
}

void CSheartailAppView::UpdateSelectionLabel()
{
    ISliderControl *control = TimelineControl();
    controls::CSkinStatic *label = m_controls.m_lblSelectedFragment.get();
    if (!control || !label)
        return;
    std::int32_t first = -1;
    std::int32_t second = -1;
    control->GetCurrentMarkers(first, second);
    // Done before the early return, so that the save button and menus follow the selection also
    // when it has just gone.
    UpdateSelectedFragmentSaveState();
    if (first == -1 || second == -1) {
        label->SetText(QString());
        label->SetTooltipText(QString());
        return;
    }
    SliderIntervalInfo s;
    control->GetSelectedInterval(s);
    // The text is formatted by the field in its own time mode, so the label shows the same time as
    // the field. A missing field gives an empty text.
    const auto fieldText = [](controls::CSkinEditFramesEx *field) {
        return field ? field->FormatTime(field->GetTime(), field->GetTimeMode()) : QString();
    };
    const QString from = ::GetLocalizedString("spl_from", "from") + u'\t' + fieldText(m_controls.m_editBegin.get());
    const QString to = ::GetLocalizedString("spl_to", "to") + u'\t' + fieldText(m_controls.m_editEnd.get());
    const QString state =
        s.kept ? ::GetLocalizedString("spl_keep", "keep") : ::GetLocalizedString("spl_cut_out", "cut out");
    // The label has three lines with tabs between word and time; the tooltip gets the same parts
    // on one line, with the tabs turned into spaces.
    label->SetText(from + QStringLiteral("\r\n") + to + QStringLiteral("\r\n") + state);
    QString tip = from + u' ' + to + u' ' + state;
    tip.replace(u'\t', u' ');
    label->SetTooltipText(tip);
}

// Fills the fields from the editor's marker pair, unlike UpdateSelectionFields, which goes by the
// interval selected in the slider.
void CSheartailAppView::UpdateMarkerTimeFields()
{
    ISliderControl *control = TimelineControl();
    if (source().path.isEmpty() || !control)
        return;
    const std::int32_t first = m_markerEditor->m_pair[0];
    const std::int32_t second = m_markerEditor->m_pair[1];
    const std::int32_t count = control->GetMarkerCount();
    // -1 means no marker, so valid numbers run from -1 to count - 1. With three markers, 3 or -2
    // marks an outdated pair, and nothing is touched.
    if (first < -1 || second < -1 || first >= count || second >= count)
        return;
    controls::CSkinEditFramesEx *begin = m_controls.m_editBegin.get();
    controls::CSkinEditFramesEx *end = m_controls.m_editEnd.get();
    // A read-only position field keeps the begin and end fields' states from changing; their times
    // are still updated. A missing position field does not hold them back.
    const bool changeStates = !m_controls.m_editPosition.get() || !m_controls.m_editPosition->IsReadOnly();
    SliderMarkerInfo a;
    SliderMarkerInfo b;
    if (first >= 0 && second >= 0) {
        if (SUCCEEDED(control->GetMarker(first, a)))
            SetBeginTimeField(a.timelineTime, false);
        if (SUCCEEDED(control->GetMarker(second, b)))
            SetEndTimeField(b.timelineTime, false);
        const std::int32_t off = 0;
        const std::int32_t on = 1;
        // The value is cleared on every marker before it is set on the two of the pair, so that no
        // earlier pair keeps it.
        for (std::int32_t i = 0; i < count; ++i)
            (void)control->SetMarkerFields(i, nullptr, nullptr, nullptr, &off, nullptr);
        control->Refresh();
        (void)control->SetMarkerFields(first, nullptr, nullptr, nullptr, &on, nullptr);
        (void)control->SetMarkerFields(second, nullptr, nullptr, nullptr, &on, nullptr);
        control->Refresh();
        if (changeStates && begin && end) {
            begin->SetReadOnly(false);
            end->SetReadOnly(false);
        }
    } else if (first >= 0) {
        if (SUCCEEDED(control->GetMarker(first, a))) {
            SetBeginTimeField(a.timelineTime, false);
            SetEndTimeField(a.timelineTime, false);
        }
        // A field about to be locked gives its focus to the view first, or the keyboard would stay
        // in a field that takes no input.
        if (hasFocus(end))
            GetWidget()->setFocus();
        if (changeStates && begin && end) {
            end->SetReadOnly(true);
            begin->SetReadOnly(false);
        }
    } else {
        // Comes here whenever the first marker is -1, even if the second one is set.
        SetBeginTimeField(0, false);
        SetEndTimeField(0, false);
        if (hasFocus(begin))
            GetWidget()->setFocus();
        if (changeStates && begin && end) {
            begin->SetReadOnly(true);
            end->SetReadOnly(true);
        }
    }
    UpdateSelectedFragmentSaveState();
}

void CSheartailAppView::ResetMarkerSelection()
{
    m_markerEditor->ResetMarkerSelection();
}

void CSheartailAppView::UpdateRemoveMarkersState()
{
    QWidget *widget = m_slider.GetWidget();
    // A slider window that does not exist yet does not block the command; a disabled one does. The
    // button and the menu state get the same result, so they cannot disagree.
    const bool enabled = (!widget || widget->isEnabled()) && m_markerEditor->CanRemoveMarkers();
    if (controls::CSkinButton *button = m_controls.m_btnRemoveMarkers.get())
        button->EnableWindow(enabled);
    changeCommandState([enabled](shell::CommandContext &c) { c.markersRemovable = enabled; });
    UpdateSelectedFragmentSaveState();
}

void CSheartailAppView::UpdateSelectedFragmentSaveState()
{
    // The save panel may not exist yet, which counts as no fragment to save. The menus are
    // refreshed only when the result differs from the stored one, since the time and marker
    // updates call this often.
    const bool saves = m_save && m_save->HasSelectedFragment();
    if (controls::CSkinButton *button = m_controls.m_btnSaveSelectedFragment.get())
        button->EnableWindow(saves);
    // The menus read it at each refresh.
    if (m_commandContext.selectedFragment != saves)
        refreshCommandStates();
}

// ---- lengths and ranges ----

void CSheartailAppView::SetTimelineLength()
{
    // The slider gets the new length before the duration display is updated.
    m_markerEditor->SetTimelineLength(source().length);
    UpdateDurationInfo();
}

bool CSheartailAppView::IsTimelineRemapped() const
{
    ISliderControl *control = TimelineControl();
    SliderIntervalInfo last;
    if (!control || FAILED(control->GetInterval(control->GetIntervalCount() - 1, last)))
        return false;
    // Cut or rearranged content shows at the end of the last interval: if it ends at 80 on the
    // timeline and at 100 in the source, the timeline is remapped. Only this one point is
    // compared.
    return control->ToSourceTime(last.end) != last.end;
}

// Works in place on the first track of the first group of the first timeline; clips elsewhere keep
// their index paths. A root without such a track is left unchanged.
void CSheartailAppView::ClearClipIndexPaths(KVN_TimeLines &root)
{
    if (root.timelines.empty() || root.timelines[0].groups.empty() || root.timelines[0].groups[0].tracks.empty())
        return;
    for (KVN_TimeLineClip &clip : root.timelines[0].groups[0].tracks[0].clips)
        clip.index.clear();
}

void CSheartailAppView::RemoveTimeRanges(const std::vector<editing::TimeRange> &ranges)
{
    m_markerEditor->RemoveTimeRanges(ranges);
}

std::int64_t CSheartailAppView::MapTimeThroughRanges(std::int64_t time, const std::vector<editing::TimeRange> &ranges)
{
    // The result depends on the arguments alone; the editor object and its timeline are not used.
    return editing::MarkerEditor::MapTimeThroughRanges(time, ranges);
}
