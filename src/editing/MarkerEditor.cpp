/*
 * Carries out the marker and fragment commands on the slider as undoable steps. A command reads
 * the selected interval and the corrected position, picks an action, pushes it to the history and
 * then executes it; a refused push ends the step, because nothing outside the history may run.
 * ExecuteAction puts beforeStep and afterStep around the action, which save states, pause and
 * resume the player and refresh the view's fields. The editor and its actions share one context
 * with the marker kind, the collapse setting and the remembered marker. Commands that adjust
 * markers outside their action store an after state once those changes are made.
 */
#include "editing/MarkerEditor.h"

#include "timelineedit/CURActionAddFileToSlider.h"
#include "timelineedit/CURActionClearAllMarkers.h"
#include "timelineedit/CURActionIntervalAudioSilence.h"
#include "timelineedit/CURActionIntervalKeepCut.h"
#include "timelineedit/CURActionIntervalsInvert.h"
#include "timelineedit/CURActionKeyFrameCheckBox.h"
#include "timelineedit/CURActionMarkerAdd.h"
#include "timelineedit/CURActionMarkerMove.h"
#include "timelineedit/CURActionMarkersRemove.h"
#include "timelineedit/CUndoRedoManager.h"

#include <algorithm>
#include <utility>

namespace editing {

namespace {

// A begin marker is not added in a cut interval whose start marker carries this bit.
constexpr std::uint32_t kCollapsed = slider::MarkerBit::Collapsed;
// The steps the marker commands push are named after them.
constexpr StepName kAddBeginMarker{"spl_add_marker_begin", "Add Begin Marker"};
constexpr StepName kAddEndMarker{"spl_add_marker_end", "Add End Marker"};

} // namespace

// The context is shared because pushed actions hold it as well and can outlive the editor.
MarkerEditor::MarkerEditor(IMarkerEditorHost &host) : m_host(host), m_context(std::make_shared<MarkerEditContext>())
{
    m_context->follower = this;
}

MarkerEditor::~MarkerEditor()
{
    // The steps in the histories keep the context; they follow no one from now on.
    m_context->follower = nullptr;
}

// ---- history ----

IActionBase *MarkerEditor::PushUndoAction(std::unique_ptr<IActionBase> action, int tab)
{
    if (!action)
        return nullptr;
    CUndoRedoManager *manager = m_host.UndoManager(tab);
    if (!manager)
        return nullptr;
    // Ownership passes to the history with the push, so the plain pointer and the action's type
    // are taken beforehand.
    IActionBase *pushed = action.get();
    const bool move = dynamic_cast<CURActionMarkerMove *>(pushed) != nullptr;
    // A push the history takes is reported back through OnHistoryChanged.
    if (!manager->Push(std::move(action)))
        return nullptr; // refused: deleted by the manager, never to be run
    if (move)
        m_host.OnProjectChanged(); // the control has made the move already
    // The history owns the action; callers use the pointer to execute it and to fill in its after
    // state.
    return pushed;
}

void MarkerEditor::ExecuteAction(IActionBase *action)
{
    // Lets callers pass on the result of PushUndoAction unchecked: a refused step is simply not
    // run.
    if (!action)
        return;
    // Sets m_resumePlayer, which afterStep reads, so the two calls belong together around each Do.
    beforeStep(*action, false);
    action->Do();
    afterStep(*action);
    m_host.OnProjectChanged();
}

void MarkerEditor::Undo()
{
    CUndoRedoManager *manager = m_host.UndoManager(-1);
    if (!manager)
        return;
    manager->Undo();
    // After an undo there is a step to redo, while undo stays on until the index reaches 0.
    m_host.EnableUndoRedoItems(manager->GetIndex() != 0, true);
    m_host.OnUndoHistoryChanged();
}

void MarkerEditor::Redo()
{
    CUndoRedoManager *manager = m_host.UndoManager(-1);
    if (!manager)
        return;
    manager->Redo();
    // The mirror case: redo goes off when the index has reached the number of steps.
    m_host.EnableUndoRedoItems(true, manager->GetIndex() != manager->GetCount());
    m_host.OnUndoHistoryChanged();
}

// ---- the view's follow-ups of a step ----

void MarkerEditor::beforeStep(IActionBase &action, bool undo)
{
    // Taken anew for each step, so the actions see the setting as it is now and not as it was when
    // they were pushed.
    m_context->collapseCutOut = m_host.IsCollapseCutOutIntervals();
    // Cleared first, or a pause from an earlier step would start the player after this one.
    m_resumePlayer = false;
    if (auto *files = dynamic_cast<CURActionAddFileToSlider *>(&action)) {
        if (!undo) {
            // The timeline as it is before the files are added.
            SaveTimelineState(files->m_pBefore.get());
        } else if (slider()) {
            // Steps are undone in order: the timeline shown now is the one the step left, with
            // the fragments' states that a timeline text does not carry. Its Redo brings it back.
            TimelineState after;
            SaveTimelineState(&after);
            // A state without clips is not taken over, so it cannot replace an after state stored
            // earlier.
            if (!after.clips.isEmpty()) {
                *files->m_pAfter = std::move(after);
                files->m_hasAfterState = 1;
            }
        }
        return;
    }
    // The player pauses while a marker is added; markers added back by an undo pause it each.
    if (slider() && !undo && dynamic_cast<CURActionMarkerAdd *>(&action))
        m_resumePlayer = pauseForMarkerAddition();
}

void MarkerEditor::afterStep(IActionBase &action)
{
    if (auto *files = dynamic_cast<CURActionAddFileToSlider *>(&action)) {
        m_host.OnTimelineFilesStep(*files);
        return;
    }
    // Handled before the slider is asked for, because the menu item has to follow the step without
    // one too.
    if (auto *keyFrame = dynamic_cast<CURActionKeyFrameCheckBox *>(&action)) {
        m_host.SetMenuItemChecked(keyFrame->m_commandId, keyFrame->m_checked);
        return;
    }
    if (!slider()) {
        // The slider was there when the player was paused and went away during the step, so
        // playback is still resumed.
        if (m_resumePlayer)
            m_host.RunPlayer();
        return;
    }
    afterTimelineStep(action);
}

// True only when this call did the pausing, so a player the user had already paused stays paused.
bool MarkerEditor::pauseForMarkerAddition()
{
    if (!m_host.IsPlayerPlaying())
        return false;
    m_host.PausePlayer();
    return true;
}

void MarkerEditor::OnInnerStepStarting(IActionBase &inner)
{
    // An inner addition has a flag of its own, so it does not overwrite the m_resumePlayer of the
    // step around it.
    if (slider() && dynamic_cast<CURActionMarkerAdd *>(&inner))
        m_resumeAfterInnerAdd = pauseForMarkerAddition();
}

void MarkerEditor::OnInnerStepDone(IActionBase &inner)
{
    if (dynamic_cast<CURActionIntervalKeepCut *>(&inner)) {
        // A keep/cut inside a marker addition is followed as one the editor runs.
        if (slider())
            m_host.UpdateSelectionLabel();
        m_host.OnProjectChanged();
    } else if (slider() && dynamic_cast<CURActionMarkerAdd *>(&inner)) {
        afterMarkersAdded(m_resumeAfterInnerAdd);
        // Reset once used, so the next inner addition does not inherit it.
        m_resumeAfterInnerAdd = false;
    }
}

void MarkerEditor::OnRemovalApplied(CURActionMarkersRemove &, bool undo)
{
    ISliderControl *control = slider();
    if (!control)
        return;
    // Markers put back by an undo get their follow-ups as inner additions, which leaves just the
    // time fields here.
    if (undo) {
        m_host.UpdateMarkerTimeFields();
        return;
    }
    m_host.UpdateRemoveMarkersState();
    m_host.UpdateSelectionFields(false);
    // The current pair is renewed before the time fields are updated, the same order as after an
    // addition.
    TakeCurrentPair();
    m_host.UpdateMarkerTimeFields();
    seekToPosition(control->GetPosition());
}

// Needs a slider, which its callers have checked. `resume` tells whether the player was paused for
// this addition.
void MarkerEditor::afterMarkersAdded(bool resume)
{
    m_host.UpdateSelectionFields(false);
    TakeCurrentPair();
    m_host.UpdateMarkerTimeFields();
    if (resume)
        m_host.RunPlayer();
    m_host.UpdateRemoveMarkersState();
    slider()->Refresh();
}

// Chooses the refresh by the action's type; a type not listed gets none. Marker removal is absent
// because OnRemovalApplied does its follow-ups.
void MarkerEditor::afterTimelineStep(IActionBase &action)
{
    if (dynamic_cast<CURActionMarkerAdd *>(&action)) {
        afterMarkersAdded(m_resumePlayer);
    } else if (dynamic_cast<CURActionIntervalKeepCut *>(&action) ||
               dynamic_cast<CURActionIntervalAudioSilence *>(&action)) {
        m_host.UpdateSelectionLabel();
    } else if (dynamic_cast<CURActionClearAllMarkers *>(&action)) {
        // The markers of the old pair may be gone, so the pair is worked out from the position.
        UpdateCurrentPairFromPosition();
        m_host.UpdateSelectionFields(false);
        m_host.UpdateMarkerTimeFields();
    } else if (dynamic_cast<CURActionIntervalsInvert *>(&action)) {
        m_host.UpdateRemoveMarkersState();
        m_host.UpdateSelectionFields(false);
        UpdateCurrentPairFromPosition();
        m_host.UpdateMarkerTimeFields();
    } else if (auto *move = dynamic_cast<CURActionMarkerMove *>(&action)) {
        // A step that moved nothing leaves the pair and the fields as they are.
        if (move->m_moved) {
            TakeCurrentPair();
            m_host.UpdateSelectionFields(false);
        }
    }
}

void MarkerEditor::SaveTimelineState(TimelineState *state) const
{
    if (!state)
        return;
    // Without a slider the state is cleared, so no earlier content passes for the current
    // timeline.
    if (ISliderControl *control = slider())
        undo::saveTimelineState(*control, *state, m_host.TimelineClipPaths());
    else
        state->Clear();
}

// ---- helpers ----

bool MarkerEditor::readMarker(std::int32_t number, SliderMarkerInfo &info) const
{
    // Reset first, so a failed read leaves default values and nothing from an earlier marker;
    // markerState relies on this.
    info = SliderMarkerInfo{};
    return slider() && undo::readMarker(*slider(), number, info);
}

bool MarkerEditor::selectedInterval(SliderIntervalInfo &interval) const
{
    if (!ready())
        return false;
    slider()->GetSelectedInterval(interval);
    return true;
}

// A number that cannot be read gives the state of a default marker, so callers comparing with 0 or
// 1 need no check of their own.
std::int32_t MarkerEditor::markerState(std::int32_t number) const
{
    SliderMarkerInfo info;
    readMarker(number, info);
    return info.state;
}

std::vector<SliderMarkerInfo> MarkerEditor::ReadMarkers(bool onlySelected) const
{
    ISliderControl *control = slider();
    return control ? undo::readMarkers(*control, onlySelected) : std::vector<SliderMarkerInfo>{};
}

std::int64_t MarkerEditor::correct(std::int64_t time)
{
    m_host.CorrectTime(time, false);
    return time;
}

void MarkerEditor::setMarkerState(std::int32_t number, std::int32_t state, int viewFlag)
{
    if (ISliderControl *control = slider())
        undo::setMarkerState(*control, number, state, viewFlag);
}

void MarkerEditor::setMarkerViewFlag(std::int32_t number, bool on)
{
    if (ISliderControl *control = slider())
        undo::setMarkerViewFlag(*control, number, on);
}

// Returns the step after it has been executed, or null when the history refused it. Callers that
// adjust markers afterwards must test for null first.
CURActionIntervalKeepCut *MarkerEditor::pushKeepCut(std::int32_t interval, bool keep, std::uint32_t flags,
                                                    StepName command)
{
    auto action = std::make_unique<CURActionIntervalKeepCut>(slider(), interval,
                                                             static_cast<std::uint8_t>(keep ? 1 : 0), flags);
    // Named before the push, since the push already reports the history's change. Without a key
    // the action keeps its own name.
    if (command.key)
        action->SetCommandName(command.key, command.text);
    auto *pushed = static_cast<CURActionIntervalKeepCut *>(PushUndoAction(std::move(action)));
    ExecuteAction(pushed);
    return pushed;
}

// Comes last in a command: the marker states set outside the action are part of the saved state,
// and would be missing from it if it were taken earlier. Needs a slider and a step that is not
// null.
void MarkerEditor::finishWithAfterState(CURActionIntervalKeepCut *action)
{
    ISliderControl &control = *slider();
    control.SetPosition(control.GetPosition());
    m_host.UpdateSelectionFields(false);
    SaveTimelineState(action->m_pAfter.get());
    action->m_hasAfterState = 1;
}

void MarkerEditor::pushMarkerAdd(std::int64_t time, bool end)
{
    auto action = std::make_unique<CURActionMarkerAdd>(slider(), m_context, time, m_context->kind, end ? 1 : 0);
    ExecuteAction(PushUndoAction(std::move(action)));
}

// ---- the position of a new marker ----

bool MarkerEditor::configTime(const GUID &parameter, std::int64_t &time) const
{
    platform::graph::IModuleConfig *config = m_host.SliderConfig();
    if (!config)
        return false;
    // The variant carries the question in and the answer out: it starts with the given time and is
    // overwritten by GetValue.
    platform::Variant value(time);
    if (FAILED(config->GetValue(&parameter, &value)))
        return false;
    bool ok = false;
    const std::int64_t answer = value.toInt64(&ok);
    if (!ok)
        return false;
    // Written only after success, so on false the caller's time is unchanged.
    time = answer;
    return true;
}

void MarkerEditor::setSnapping(bool on)
{
    if (platform::graph::IModuleConfig *config = m_host.SliderConfig()) {
        const platform::Variant value(static_cast<std::int32_t>(on ? 1 : 0));
        (void)config->SetValue(&slider::Config::KeyFrameSnapping, &value);
    }
}

std::int64_t MarkerEditor::nextKeyFrame(std::int64_t position) const
{
    // The configuration works in source times and the slider in timeline times, so the value is
    // converted on the way in and back. Without an answer the position is returned unchanged.
    std::int64_t time = slider()->ToSourceTime(position);
    return configTime(slider::Config::NextKeyFrame, time) ? slider()->ToTimelineTime(time) : position;
}

std::int64_t MarkerEditor::previousKeyFrame(std::int64_t position) const
{
    // The same round trip as in nextKeyFrame, with the same fallback to the given position.
    std::int64_t time = slider()->ToSourceTime(position);
    return configTime(slider::Config::PreviousKeyFrame, time) ? slider()->ToTimelineTime(time) : position;
}

std::int64_t MarkerEditor::markerPosition()
{
    ISliderControl &control = *slider();
    // Snapping has to follow the menu item before the nearest key frame is asked for below.
    setSnapping(m_host.IsMenuItemChecked(CURActionKeyFrameCheckBox::kMarkersKeyFramePositioning));
    std::int64_t position = control.GetPosition();
    std::int64_t time = control.ToSourceTime(position);
    // Without an answer the slider's own position is used; either way it is corrected before it is
    // returned.
    if (configTime(slider::Config::NearestKeyFrame, time))
        position = control.ToTimelineTime(time);
    return correct(position);
}

// ---- adding markers ----

void MarkerEditor::AddBeginMarker()
{
    if (!ready())
        return;
    ISliderControl &control = *slider();
    const std::int64_t p = markerPosition();
    SliderIntervalInfo s;
    control.GetSelectedInterval(s);
    const bool cut = m_context->kind == slider::MarkersCut;
    // Interval n lies between markers n and n + 1, so 5 markers make the intervals 0 to 3. The
    // comparisons with the marker count below all rest on this.
    const std::int32_t n = s.number;

    if (cut && !s.kept) {
        SliderMarkerInfo start;
        // The interval needs both of its markers; a negative number means there is no interval.
        if (control.GetMarkerCount() <= n + 1 || n < 0)
            return;
        // A cut already begins at this point, or the interval is collapsed, so there is nothing to
        // add.
        if (p == s.start || (readMarker(n, start) && (start.flags & kCollapsed)))
            return;
        if (p == s.end) {
            // The new cut would begin where this one ends, so the next interval is cut and no
            // second marker is put at the same time.
            CURActionIntervalKeepCut *step = pushKeepCut(n + 1, false, s.flags, kAddBeginMarker);
            if (!step)
                return;
            // True when the interval just cut is the last one: with 5 markers that is interval 3,
            // so n is 2.
            if (n + 1 == control.GetMarkerCount() - 2 && markerState(lastMarker()) == 0)
                setMarkerState(lastMarker(), 1, 1);
            finishWithAfterState(step);
            return;
        }
    } else if (cut && s.kept && p == s.start) {
        // A marker already stands at the start of this kept interval, so cutting the interval is
        // enough.
        CURActionIntervalKeepCut *step = pushKeepCut(n, false, s.flags, kAddBeginMarker);
        if (!step)
            return;
        if (n >= 0) {
            setMarkerViewFlag(n, true);
            // Read after the view flag is set, so the remembered copy includes it.
            readMarker(n, m_context->remembered);
        }
        // Here interval n itself was cut, so the test is whether its end marker n + 1 is the last
        // marker.
        if (n + 1 == control.GetMarkerCount() - 1 && markerState(lastMarker()) == 0)
            setMarkerState(lastMarker(), 1, 1);
        finishWithAfterState(step);
        return;
    } else if (!cut && s.kept) {
        if (p == s.start)
            return;
        if (p == s.end) {
            // For kept fragments the roles are reversed: a begin marker at the end of a kept
            // interval keeps the next one as well.
            CURActionIntervalKeepCut *step = pushKeepCut(n + 1, true, s.flags, kAddBeginMarker);
            if (!step)
                return;
            SliderMarkerInfo first;
            if (n == 0 && readMarker(0, first) && first.state == 1)
                setMarkerState(0, 0, 0);
            // Interval n + 1 was kept, and its end marker is n + 2.
            if (n + 2 == control.GetMarkerCount() - 1 && markerState(lastMarker()) == 1)
                setMarkerState(lastMarker(), 0, 1);
            finishWithAfterState(step);
            return;
        }
    }
    // Reached when no existing marker could serve, for example at a position inside an interval.
    pushMarkerAdd(p, false);
    m_host.UpdateSelectionFields(false);
}

void MarkerEditor::AddEndMarker()
{
    if (!ready())
        return;
    // Collapsing is off while playback runs, for this command only.
    const bool collapse = m_host.IsCollapseCutOutIntervals();
    const bool suspend = collapse && m_host.IsEditingPlaybackRunning();
    // Has to come before the position and the interval are read, so that both are taken with
    // collapsing off.
    if (suspend)
        m_host.SetCollapseCutOutIntervals(false);

    ISliderControl &control = *slider();
    const std::int64_t p = markerPosition();
    SliderIntervalInfo s;
    control.GetSelectedInterval(s);
    const bool cut = m_context->kind == slider::MarkersCut;
    const std::int32_t n = s.number;

    // The branches set a flag and do not return, because the collapse setting must be restored at
    // the end.
    bool done = true;
    if (cut && !s.kept && p == s.end) {
        // nothing
    } else if (cut && !s.kept && p == s.start) {
        // A cut that would end where it begins is no cut, so the interval is kept again and no
        // marker is added.
        if (CURActionIntervalKeepCut *step = pushKeepCut(n, true, s.flags, kAddEndMarker)) {
            if (n == 1 && markerState(0) == 1)
                setMarkerState(0, 0, 1);
            if (n + 1 == control.GetMarkerCount() - 1 && markerState(lastMarker()) == 1)
                setMarkerState(lastMarker(), 0, 1);
            finishWithAfterState(step);
        }
    } else if (cut && s.kept && p == s.end) {
        // The state words change without an action of their own.
        if (n >= 0) {
            // The kept interval ends at marker n + 1, the one at this position.
            setMarkerState(n + 1, 1, 1);
            readMarker(n + 1, m_context->remembered);
        }
        setMarkerViewFlag(0, true);
        m_host.UpdateSelectionFields(false);
    } else if (!cut && s.kept && p == s.end) {
        // nothing
    } else if (!cut && s.kept && p == s.start) {
        // The reverse of the case above: a kept fragment ending at its own start is cut.
        if (CURActionIntervalKeepCut *step = pushKeepCut(n, false, s.flags, kAddEndMarker)) {
            if (n == 1 && markerState(0) == 0)
                setMarkerState(0, 1, 1);
            if (n + 1 == control.GetMarkerCount() - 1 && markerState(lastMarker()) == 0)
                setMarkerState(lastMarker(), 1, 0);
            finishWithAfterState(step);
        }
    } else {
        done = false;
    }
    if (!done) {
        pushMarkerAdd(p, true);
        m_host.UpdateSelectionFields(false);
    }
    if (suspend)
        m_host.SetCollapseCutOutIntervals(true);
}

// ---- keep and cut ----

void MarkerEditor::KeepSelectedFragment()
{
    SliderIntervalInfo s;
    if (!selectedInterval(s))
        return;
    // An interval that is already kept is left alone, so no step without effect enters the
    // history.
    if (s.number < 0 || s.kept)
        return;
    pushKeepCut(s.number, true, s.flags);
}

void MarkerEditor::CutOutSelectedFragment()
{
    SliderIntervalInfo s;
    if (!selectedInterval(s))
        return;
    if (s.number < 0 || !s.kept)
        return;
    pushKeepCut(s.number, false, s.flags);
}

void MarkerEditor::CutOutPreviousFragment()
{
    SliderIntervalInfo s;
    if (!selectedInterval(s))
        return;
    // Interval 0 has no predecessor, and a negative number means none is selected.
    if (s.number < 1)
        return;
    SliderIntervalInfo previous;
    // A previous interval that is already cut needs no step.
    if (FAILED(slider()->GetInterval(s.number - 1, previous)) || !previous.kept)
        return;
    pushKeepCut(previous.number, false, previous.flags, {"spl_cut_out_prev_fragment", "Cut Out Previous Fragment"});
}

// ---- removing markers ----

void MarkerEditor::RemoveMarkers()
{
    if (!ready())
        return;
    // The selected markers are read before the action runs and go into it, since they cannot be
    // read from the slider afterwards.
    std::vector<SliderMarkerInfo> selected = ReadMarkers(true);
    if (selected.empty())
        return;
    auto action = std::make_unique<CURActionMarkersRemove>(slider(), m_context, std::move(selected));
    auto *pushed = static_cast<CURActionMarkersRemove *>(PushUndoAction(std::move(action)));
    if (!pushed)
        return;
    ExecuteAction(pushed);
    // Taken after ExecuteAction, when the removal and its follow-ups are done. A refused step has
    // returned above, so `pushed` is valid here.
    SaveTimelineState(pushed->m_pAfter.get());
    pushed->m_hasAfterState = 1;
}

// ---- clear all ----

void MarkerEditor::ClearAllMarkers()
{
    if (!ready())
        return;
    // The action receives all markers as they were before clearing.
    auto action = std::make_unique<CURActionClearAllMarkers>(slider(), m_context, ReadMarkers(false));
    ExecuteAction(PushUndoAction(std::move(action)));
}

// ---- invert ----

void MarkerEditor::InvertFragments()
{
    if (!ready())
        return;
    auto action = std::make_unique<CURActionIntervalsInvert>(slider());
    // Recorded before the step runs, as inverting changes the fragments these markers bound.
    action->m_markers = ReadMarkers(false);
    ExecuteAction(PushUndoAction(std::move(action)));
}

// ---- audio silence ----

void MarkerEditor::SetAudioSilence()
{
    SliderIntervalInfo s;
    if (!selectedInterval(s))
        return;
    if (s.number < 0)
        return;
    auto action = std::make_unique<CURActionIntervalAudioSilence>(slider());
    action->m_intervalIndex = s.number;
    // The interval's present keep state and flags go into the step before it changes them.
    action->m_kept = s.kept;
    action->m_intervalFlags = s.flags;
    ExecuteAction(PushUndoAction(std::move(action)));
    slider()->Refresh();
}

// ---- moves and switches ----

void MarkerEditor::SwitchKeyFramePositioning(unsigned command)
{
    auto action = std::make_unique<CURActionKeyFrameCheckBox>();
    action->m_commandId = command;
    // The check mark before the switch is stored in the step; afterStep later sets the menu item
    // from the action's m_checked.
    action->m_previousState = m_host.IsMenuItemChecked(command) ? 1 : 0;
    ExecuteAction(PushUndoAction(std::move(action)));
}

void MarkerEditor::SetMarkerKind(std::int32_t kind)
{
    // A value other than MarkersKeep counts as MarkersCut, so the context holds one of these two.
    kind = kind == slider::MarkersKeep ? slider::MarkersKeep : slider::MarkersCut;
    // Compared before the context is overwritten, as it decides on the inversion below.
    const bool changed = kind != m_context->kind;
    m_context->kind = kind;
    if (ISliderControl *control = slider())
        control->SetMarkersType(kind);
    m_host.ShowMarkerKind(kind);
    // A real change of kind inverts the fragments as an undoable step; choosing the same kind
    // again leaves them alone. The context and the slider have the new kind by then.
    if (changed && ready())
        InvertFragments();
}

} // namespace editing
