#include "editing/MarkerEditor.h"

#include "timeline/CURActionClearAllMarkers.h"
#include "timeline/CURActionIntervalAudioSilence.h"
#include "timeline/CURActionIntervalKeepCut.h"
#include "timeline/CURActionIntervalsInvert.h"
#include "timeline/CURActionKeyFrameCheckBox.h"
#include "timeline/CURActionMarkerAdd.h"
#include "timeline/CURActionMarkerMove.h"
#include "timeline/CURActionMarkersRemove.h"
#include "timeline/CUndoRedoManager.h"

#include <algorithm>

namespace editing {

namespace {

constexpr std::uint32_t kViewFlag = slider::MarkerBit::ViewFlag;
constexpr std::uint32_t kCollapsed = slider::MarkerBit::Collapsed;
// The steps the marker commands push are named after them.
constexpr StepName kAddBeginMarker{"spl_add_marker_begin", "Add Begin Marker"};
constexpr StepName kAddEndMarker{"spl_add_marker_end", "Add End Marker"};

// Operation 91 held for a block of marker changes, so that the control redraws once.
class RedrawLock
{
public:
    explicit RedrawLock(ISliderControl &control) : m_control(control) { m_control.LockRedraw(true); }
    ~RedrawLock() { m_control.LockRedraw(false); }
    RedrawLock(const RedrawLock &) = delete;
    RedrawLock &operator=(const RedrawLock &) = delete;

private:
    ISliderControl &m_control;
};

} // namespace

MarkerEditor::MarkerEditor(IMarkerEditorHost &host) : m_host(host) {}

MarkerEditor::~MarkerEditor() = default;

// ---- history ----

IActionBase *MarkerEditor::PushUndoAction(std::unique_ptr<IActionBase> action, int tab)
{
    if (!action)
        return nullptr;
    CUndoRedoManager *manager = m_host.UndoManager(tab);
    if (!manager)
        return nullptr;
    IActionBase *pushed = action.get();
    const bool move = dynamic_cast<CURActionMarkerMove *>(pushed) != nullptr;
    if (!manager->Push(std::move(action)))
        return nullptr; // refused: deleted by the manager, never to be run
    m_host.OnUndoHistoryChanged();
    if (move)
        m_host.OnProjectChanged(); // the control has made the move already
    return pushed;
}

void MarkerEditor::ExecuteAction(IActionBase *action)
{
    if (!action)
        return;
    action->Do();
    m_host.OnProjectChanged();
}

void MarkerEditor::Undo()
{
    CUndoRedoManager *manager = m_host.UndoManager(-1);
    if (!manager)
        return;
    manager->Undo();
    m_host.EnableUndoRedoItems(manager->GetIndex() != 0, true);
    m_host.OnUndoHistoryChanged();
}

void MarkerEditor::Redo()
{
    CUndoRedoManager *manager = m_host.UndoManager(-1);
    if (!manager)
        return;
    manager->Redo();
    m_host.EnableUndoRedoItems(true, manager->GetIndex() != manager->GetCount());
    m_host.OnUndoHistoryChanged();
}

void MarkerEditor::SaveTimelineState(TimelineState *state) const
{
    if (!state)
        return;
    state->Clear();
    if (!slider())
        return;
    state->markers = ReadMarkers(false);
    state->clips = m_host.TimelineClipPaths();
    state->position = slider()->GetPosition();
}

// ---- helpers ----

bool MarkerEditor::readMarker(std::int32_t number, SliderMarkerInfo &info) const
{
    info = SliderMarkerInfo{};
    return slider() && number >= 0 && SUCCEEDED(slider()->GetMarker(number, info));
}

bool MarkerEditor::selectedInterval(SliderIntervalInfo &interval) const
{
    if (!ready())
        return false;
    slider()->GetSelectedInterval(interval);
    return true;
}

std::int32_t MarkerEditor::markerState(std::int32_t number) const
{
    SliderMarkerInfo info;
    readMarker(number, info);
    return info.state;
}

std::vector<SliderMarkerInfo> MarkerEditor::ReadMarkers(bool onlySelected) const
{
    std::vector<SliderMarkerInfo> markers;
    ISliderControl *control = slider();
    if (!control)
        return markers;
    markers.reserve(static_cast<std::size_t>(std::max(control->GetMarkerCount(), 0)));
    for (std::int32_t i = 0; i < control->GetMarkerCount(); ++i) {
        SliderMarkerInfo info;
        if (FAILED(control->GetMarker(i, info)))
            continue;
        if (!onlySelected || info.selected == 1)
            markers.push_back(info);
    }
    return markers;
}

std::int64_t MarkerEditor::correct(std::int64_t time)
{
    m_host.CorrectTime(time, false);
    return time;
}

void MarkerEditor::setMarkerState(std::int32_t number, std::int32_t state, int viewFlag)
{
    SliderMarkerInfo info;
    if (!readMarker(number, info))
        return;
    (void)slider()->RemoveMarker(info.timelineTime);
    info.state = state;
    if (viewFlag == 1)
        info.flags |= kViewFlag;
    else if (viewFlag == 0)
        info.flags &= ~kViewFlag;
    (void)slider()->AddMarkerRecord(info);
}

void MarkerEditor::setMarkerViewFlag(std::int32_t number, bool on)
{
    SliderMarkerInfo info;
    if (readMarker(number, info))
        setMarkerState(number, info.state, on ? 1 : 0);
}

void MarkerEditor::restoreSnapshotMarkers(const TimelineState &state)
{
    ISliderControl &control = *slider();
    RedrawLock lock(control);
    for (const SliderMarkerInfo &info : state.markers) {
        (void)control.RemoveMarker(info.timelineTime);
        (void)control.AddMarkerRecord(info);
    }
}

void MarkerEditor::replaceAllMarkers(const std::vector<SliderMarkerInfo> &markers)
{
    ISliderControl &control = *slider();
    RedrawLock lock(control);
    while (control.GetMarkerCount() > 0) {
        SliderMarkerInfo last;
        if (!readMarker(control.GetMarkerCount() - 1, last) || FAILED(control.RemoveMarker(last.timelineTime)))
            break;
    }
    for (const SliderMarkerInfo &info : markers)
        (void)control.AddMarkerRecord(info);
}

CURActionIntervalKeepCut *MarkerEditor::pushKeepCut(std::int32_t interval, bool keep, std::uint32_t flags,
                                                    StepName command)
{
    auto action = std::make_unique<CURActionIntervalKeepCut>(m_host.EditingView(), interval,
                                                             static_cast<std::uint8_t>(keep ? 1 : 0), flags);
    if (command.key)
        action->SetCommandName(command.key, command.text);
    auto *pushed = static_cast<CURActionIntervalKeepCut *>(PushUndoAction(std::move(action)));
    ExecuteAction(pushed);
    return pushed;
}

void MarkerEditor::runInnerKeepCut(std::int32_t interval, bool keep, std::uint32_t flags)
{
    CURActionIntervalKeepCut action(m_host.EditingView(), interval, static_cast<std::uint8_t>(keep ? 1 : 0), flags);
    ExecuteAction(&action);
}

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
    auto action = std::make_unique<CURActionMarkerAdd>(m_host.EditingView(), time, m_kind, end ? 1 : 0);
    ExecuteAction(PushUndoAction(std::move(action)));
}

void MarkerEditor::runInnerMarkerAdd(const SliderMarkerInfo &saved)
{
    CURActionMarkerAdd action(m_host.EditingView(), saved.sourceTime, m_kind, 0);
    action.m_markerId = saved.timelineTime;
    action.Do();
}

void MarkerEditor::addBackMissingMarkers(ISliderControl &control, const std::vector<SliderMarkerInfo> &saved)
{
    for (const SliderMarkerInfo &marker : saved) {
        if (control.FindMarker(marker.timelineTime) < 0)
            runInnerMarkerAdd(marker);
    }
}

// ---- the position of a new marker ----

bool MarkerEditor::configTime(const GUID &parameter, std::int64_t &time) const
{
    platform::graph::IModuleConfig *config = m_host.SliderConfig();
    if (!config)
        return false;
    platform::Variant value(time);
    if (FAILED(config->GetValue(&parameter, &value)))
        return false;
    bool ok = false;
    const std::int64_t answer = value.toInt64(&ok);
    if (!ok)
        return false;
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
    std::int64_t time = slider()->ToSourceTime(position);
    return configTime(slider::Config::NextKeyFrame, time) ? slider()->ToTimelineTime(time) : position;
}

std::int64_t MarkerEditor::previousKeyFrame(std::int64_t position) const
{
    std::int64_t time = slider()->ToSourceTime(position);
    return configTime(slider::Config::PreviousKeyFrame, time) ? slider()->ToTimelineTime(time) : position;
}

std::int64_t MarkerEditor::markerPosition()
{
    ISliderControl &control = *slider();
    setSnapping(m_host.IsMenuItemChecked(CURActionKeyFrameCheckBox::kMarkersKeyFramePositioning));
    std::int64_t position = control.GetPosition();
    std::int64_t time = control.ToSourceTime(position);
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
    const bool cut = m_kind == slider::MarkersCut;
    const std::int32_t n = s.number;

    if (cut && !s.kept) {
        SliderMarkerInfo start;
        if (control.GetMarkerCount() <= n + 1 || n < 0)
            return;
        if (p == s.start || (readMarker(n, start) && (start.flags & kCollapsed)))
            return;
        if (p == s.end) {
            CURActionIntervalKeepCut *step = pushKeepCut(n + 1, false, s.flags, kAddBeginMarker);
            if (!step)
                return;
            if (n + 1 == control.GetMarkerCount() - 2 && markerState(lastMarker()) == 0)
                setMarkerState(lastMarker(), 1, 1);
            finishWithAfterState(step);
            return;
        }
    } else if (cut && s.kept && p == s.start) {
        CURActionIntervalKeepCut *step = pushKeepCut(n, false, s.flags, kAddBeginMarker);
        if (!step)
            return;
        if (n >= 0) {
            setMarkerViewFlag(n, true);
            readMarker(n, m_remembered);
        }
        if (n + 1 == control.GetMarkerCount() - 1 && markerState(lastMarker()) == 0)
            setMarkerState(lastMarker(), 1, 1);
        finishWithAfterState(step);
        return;
    } else if (!cut && s.kept) {
        if (p == s.start)
            return;
        if (p == s.end) {
            CURActionIntervalKeepCut *step = pushKeepCut(n + 1, true, s.flags, kAddBeginMarker);
            if (!step)
                return;
            SliderMarkerInfo first;
            if (n == 0 && readMarker(0, first) && first.state == 1)
                setMarkerState(0, 0, 0);
            if (n + 2 == control.GetMarkerCount() - 1 && markerState(lastMarker()) == 1)
                setMarkerState(lastMarker(), 0, 1);
            finishWithAfterState(step);
            return;
        }
    }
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
    if (suspend)
        m_host.SetCollapseCutOutIntervals(false);

    ISliderControl &control = *slider();
    const std::int64_t p = markerPosition();
    SliderIntervalInfo s;
    control.GetSelectedInterval(s);
    const bool cut = m_kind == slider::MarkersCut;
    const std::int32_t n = s.number;

    bool done = true;
    if (cut && !s.kept && p == s.end) {
        // nothing
    } else if (cut && !s.kept && p == s.start) {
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
            setMarkerState(n + 1, 1, 1);
            readMarker(n + 1, m_remembered);
        }
        setMarkerViewFlag(0, true);
        m_host.UpdateSelectionFields(false);
    } else if (!cut && s.kept && p == s.end) {
        // nothing
    } else if (!cut && s.kept && p == s.start) {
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

void MarkerEditor::ApplyMarkerAdd(CURActionMarkerAdd &action)
{
    ISliderControl *control = slider();
    if (!control)
        return;
    if (action.m_direction == 1) {
        (void)control->RemoveMarker(action.m_markerId);
        restoreSnapshotMarkers(*action.m_pBefore);
        markerAddCommonEnd(false);
        return;
    }
    const bool resume = m_host.IsPlayerPlaying();
    if (resume)
        m_host.PausePlayer();
    const std::int64_t placed = control->AddMarkerAt(action.m_time);
    if (placed != -1) {
        if (action.m_markerId == -1) {
            action.m_markerId = placed;
        } else if (placed != action.m_markerId) {
            const std::int32_t n = control->FindMarker(placed);
            if (n >= 0)
                (void)control->SetMarkerFields(n, &action.m_markerId, nullptr, nullptr, nullptr, nullptr);
        }
    }
    applyMarkerAddTable(action);
    markerAddCommonEnd(resume);
}

void MarkerEditor::applyMarkerAddTable(CURActionMarkerAdd &action)
{
    ISliderControl &control = *slider();
    // The interval left of the new marker, numbered as in the snapshot before it.
    const std::vector<SliderMarkerInfo> &saved = action.m_pBefore->markers;
    std::int32_t i = static_cast<std::int32_t>(saved.size());
    for (std::size_t k = 0; k < saved.size(); ++k) {
        if (saved[k].sourceTime > action.m_time) {
            i = static_cast<std::int32_t>(k) - 1;
            break;
        }
    }
    SliderIntervalInfo interval;
    if (FAILED(control.GetInterval(i, interval)))
        return;
    const std::int32_t n = interval.number;
    const bool isLast = control.GetIntervalCount() - 1 == n;
    const bool end = action.m_endFlag != 0;
    const bool keepKind = action.m_markersMode == slider::MarkersKeep;
    const std::uint32_t flags = interval.flags;
    const bool collapse = m_host.IsCollapseCutOutIntervals();
    const auto count = [&] { return control.GetMarkerCount(); };

    if (!end && !keepKind) {
        if (!interval.kept) {
            if (n == 0 && markerState(0) == 0)
                setMarkerState(0, 1, 0);
        } else {
            runInnerKeepCut(n + 1, false, flags);
        }
        if (isLast && markerState(lastMarker()) == 0)
            setMarkerState(lastMarker(), 1, 1);
        if (collapse && !(n >= 0 && count() <= n + 2)) {
            SliderMarkerInfo next;
            if (readMarker(n + 2, next) && next.timelineTime == m_remembered.timelineTime && next.state == 1) {
                SliderMarkerInfo start;
                if (readMarker(n + 1, start)) {
                    const std::uint32_t collapsed = start.flags | kCollapsed;
                    (void)control.SetMarkerFields(n + 1, nullptr, nullptr, nullptr, nullptr, &collapsed);
                }
                setMarkerState(n, 0, -1);
                setMarkerState(n + 1, 1, -1);
                control.Refresh();
            }
        }
        if (n + 1 >= 0 && n + 1 < count())
            readMarker(n + 1, m_remembered);
    } else if (!end && keepKind) {
        if (!interval.kept) {
            runInnerKeepCut(n + 1, true, flags);
        } else if (n == 0) {
            runInnerKeepCut(0, false, flags);
            setMarkerViewFlag(0, false);
        }
        if (isLast && markerState(lastMarker()) == 1)
            setMarkerState(lastMarker(), 0, 1);
    } else if (end && !keepKind) {
        if (!interval.kept) {
            runInnerKeepCut(n + 1, true, flags);
        } else if (n == 0) {
            runInnerKeepCut(0, false, flags);
            setMarkerViewFlag(0, true);
        }
        if (isLast && markerState(lastMarker()) == 1)
            setMarkerState(lastMarker(), 0, 0);
        bool rememberNext = true;
        if (collapse) {
            if (n < 0 || count() <= n + 2) {
                if (n >= 0 && n < count())
                    readMarker(n, m_remembered);
                rememberNext = false;
            } else {
                SliderMarkerInfo start;
                if (readMarker(n, start) && start.timelineTime == m_remembered.timelineTime && start.state == 0) {
                    const std::uint32_t collapsed = start.flags | kCollapsed;
                    (void)control.SetMarkerFields(n, nullptr, nullptr, nullptr, nullptr, &collapsed);
                    setMarkerState(n + 2, 0, -1);
                    setMarkerState(n, 1, -1);
                    control.Refresh();
                }
            }
        }
        if (rememberNext && n + 1 >= 0 && n + 1 < count())
            readMarker(n + 1, m_remembered);
    } else {
        if (!interval.kept) {
            if (n == 0) {
                runInnerKeepCut(0, true, flags);
                setMarkerViewFlag(0, true);
            }
        } else {
            runInnerKeepCut(n + 1, false, flags);
        }
        if (isLast && markerState(lastMarker()) == 0)
            setMarkerState(lastMarker(), 1, 0);
    }
}

void MarkerEditor::markerAddCommonEnd(bool resume)
{
    ISliderControl &control = *slider();
    control.SetPosition(control.GetPosition());
    m_host.UpdateSelectionFields(false);
    TakeCurrentPair();
    m_host.UpdateMarkerTimeFields();
    if (resume)
        m_host.RunPlayer();
    m_host.UpdateRemoveMarkersState();
    control.Refresh();
}

// ---- keep and cut ----

void MarkerEditor::KeepSelectedFragment()
{
    SliderIntervalInfo s;
    if (!selectedInterval(s))
        return;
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
    if (s.number < 1)
        return;
    SliderIntervalInfo previous;
    if (FAILED(slider()->GetInterval(s.number - 1, previous)) || !previous.kept)
        return;
    pushKeepCut(previous.number, false, previous.flags, {"spl_cut_out_prev_fragment", "Cut Out Previous Fragment"});
}

void MarkerEditor::ApplyIntervalKeepCut(CURActionIntervalKeepCut &action)
{
    ISliderControl *control = slider();
    if (!control)
        return;
    const bool forward = action.m_direction == 0;
    const bool keep = forward ? action.m_keep != 0 : action.m_keep == 0;
    if (keep) {
        control->KeepInterval(action.m_intervalIndex);
        (void)control->SetIntervalAudioSilence(action.m_intervalIndex, (action.m_intervalFlags & 1) != 0);
    } else {
        control->CutInterval(action.m_intervalIndex);
    }
    if (!forward)
        restoreSnapshotMarkers(*action.m_pBefore);
    else if (action.m_hasAfterState)
        restoreSnapshotMarkers(*action.m_pAfter);
    control->Refresh();
    m_host.UpdateSelectionLabel();
}

// ---- removing markers ----

void MarkerEditor::RemoveMarkers()
{
    if (!ready())
        return;
    std::vector<SliderMarkerInfo> selected = ReadMarkers(true);
    if (selected.empty())
        return;
    auto action = std::make_unique<CURActionMarkersRemove>(m_host.EditingView(), std::move(selected));
    auto *pushed = static_cast<CURActionMarkersRemove *>(PushUndoAction(std::move(action)));
    if (!pushed)
        return;
    ExecuteAction(pushed);
    SaveTimelineState(pushed->m_pAfter.get());
    pushed->m_hasAfterState = 1;
}

void MarkerEditor::ApplyMarkersRemove(CURActionMarkersRemove &action)
{
    ISliderControl *control = slider();
    if (!control)
        return;
    if (action.m_direction == 0) {
        control->RemoveSelectedMarkers();
        control->Refresh();
        m_host.UpdateRemoveMarkersState();
        m_host.UpdateSelectionFields(false);
        TakeCurrentPair();
        m_host.UpdateMarkerTimeFields();
        seekToPosition(control->GetPosition());
        if (action.m_hasAfterState)
            replaceAllMarkers(action.m_pAfter->markers);
    } else {
        {
            RedrawLock lock(*control);
            addBackMissingMarkers(*control, action.m_markers);
        }
        for (const SliderMarkerInfo &removed : action.m_markers) {
            const std::int32_t n = control->FindMarker(removed.timelineTime);
            if (n < 0)
                continue;
            if (removed.state != 0)
                control->KeepInterval(n);
            else
                control->CutInterval(n);
        }
        m_host.UpdateMarkerTimeFields();
        // The snapshot puts back every marker with its flags, the intervals' kept state among them.
        replaceAllMarkers(action.m_pBefore->markers);
    }
    control->Refresh();
}

// ---- clear all ----

void MarkerEditor::ClearAllMarkers()
{
    if (!ready())
        return;
    auto action = std::make_unique<CURActionClearAllMarkers>(m_host.EditingWindow(), ReadMarkers(false));
    ExecuteAction(PushUndoAction(std::move(action)));
}

void MarkerEditor::ApplyClearAllMarkers(CURActionClearAllMarkers &action)
{
    ISliderControl *control = slider();
    if (!control)
        return;
    if (action.m_direction == 0) {
        control->RemoveAllMarkers();
        control->SetPosition(control->GetPosition());
    } else {
        std::int64_t firstTime = -1;
        std::int64_t lastTime = -1;
        {
            RedrawLock lock(*control);
            addBackMissingMarkers(*control, action.m_markers);
            for (const SliderMarkerInfo &saved : action.m_markers) {
                const std::int32_t n = control->FindMarker(saved.timelineTime);
                if (n < 0)
                    continue;
                // The flags go back with the state word: they hold the interval's kept state.
                (void)control->SetMarkerFields(n, nullptr, nullptr, nullptr, &saved.state, &saved.flags);
                if (n == 0)
                    firstTime = saved.sourceTime;
                if (n == control->GetMarkerCount() - 1)
                    lastTime = saved.sourceTime;
            }
            std::int32_t first = 0;
            if (firstTime >= 0)
                (void)control->MoveMarker(first, control->ToTimelineTime(firstTime));
            std::int32_t last = control->GetMarkerCount() - 1;
            if (lastTime >= 0 && last >= 0)
                (void)control->MoveMarker(last, control->ToTimelineTime(lastTime));
        }
    }
    control->Refresh();
    control->SetPosition(control->GetPosition());
    UpdateCurrentPairFromPosition();
    m_host.UpdateSelectionFields(false);
    m_host.UpdateMarkerTimeFields();
}

// ---- invert ----

void MarkerEditor::InvertFragments()
{
    if (!ready())
        return;
    auto action = std::make_unique<CURActionIntervalsInvert>(m_host.EditingWindow());
    action->m_markers = ReadMarkers(false);
    ExecuteAction(PushUndoAction(std::move(action)));
}

void MarkerEditor::ApplyIntervalsInvert(CURActionIntervalsInvert &action)
{
    ISliderControl *control = slider();
    if (!control)
        return;
    if (action.m_direction == 0) {
        control->InvertIntervals();
    } else {
        RedrawLock lock(*control);
        control->RemoveAllIntervals();
        for (const SliderMarkerInfo &saved : action.m_markers)
            (void)control->AddMarkerRecord(saved);
    }
    m_host.UpdateRemoveMarkersState();
    m_host.UpdateSelectionFields(false);
    UpdateCurrentPairFromPosition();
    m_host.UpdateMarkerTimeFields();
}

// ---- audio silence ----

void MarkerEditor::SetAudioSilence()
{
    SliderIntervalInfo s;
    if (!selectedInterval(s))
        return;
    if (s.number < 0)
        return;
    auto action = std::make_unique<CURActionIntervalAudioSilence>(m_host.EditingWindow());
    action->m_intervalIndex = s.number;
    action->m_kept = s.kept;
    action->m_intervalFlags = s.flags;
    ExecuteAction(PushUndoAction(std::move(action)));
    slider()->Refresh();
}

void MarkerEditor::ApplyIntervalAudioSilence(CURActionIntervalAudioSilence &action)
{
    ISliderControl *control = slider();
    if (!control)
        return;
    const bool forward = action.m_direction == 0;
    const std::int32_t n = action.m_intervalIndex;
    if (action.m_intervalFlags & 1) {
        (void)control->SetIntervalAudioSilence(n, !forward);
    } else if (forward) {
        (void)control->SetIntervalAudioSilence(n, true);
    } else {
        (void)control->SetIntervalAudioSilence(n, false);
        if (action.m_kept)
            control->KeepInterval(n);
        else
            control->CutInterval(n);
        control->Refresh();
    }
    m_host.UpdateSelectionLabel();
}

// ---- moves and switches ----

void MarkerEditor::ApplyMarkerMove(CURActionMarkerMove &action)
{
    ISliderControl *control = slider();
    if (!control)
        return;
    const bool undo = action.m_direction == 1;
    // The marker sits where the other direction left it; the recorded time is the fallback.
    std::int32_t n = control->FindMarker(undo ? action.m_newTime : action.m_oldTime);
    if (n < 0)
        n = control->FindMarker(action.m_markerId);
    if (n < 0)
        return;
    if (FAILED(control->MoveMarker(n, undo ? action.m_oldTime : action.m_newTime)))
        return;
    const std::int32_t selected = 1;
    (void)control->SetMarkerFields(n, nullptr, nullptr, &selected, nullptr, nullptr);
    TakeCurrentPair();
    m_host.UpdateSelectionFields(false);
}

void MarkerEditor::SwitchKeyFramePositioning(unsigned command)
{
    auto action = std::make_unique<CURActionKeyFrameCheckBox>(m_host.EditingWindow());
    action->m_commandId = command;
    action->m_previousState = m_host.IsMenuItemChecked(command) ? 1 : 0;
    ExecuteAction(PushUndoAction(std::move(action)));
}

void MarkerEditor::ApplyKeyFrameCheckBox(CURActionKeyFrameCheckBox &action)
{
    const bool previous = action.m_previousState != 0;
    m_host.SetMenuItemChecked(action.m_commandId, action.m_direction == 0 ? !previous : previous);
}

void MarkerEditor::SetMarkerKind(std::int32_t kind)
{
    kind = kind == slider::MarkersKeep ? slider::MarkersKeep : slider::MarkersCut;
    const bool changed = kind != m_kind;
    m_kind = kind;
    if (ISliderControl *control = slider())
        control->SetMarkersType(kind);
    m_host.ShowMarkerKind(kind);
    if (changed && ready())
        InvertFragments();
}

} // namespace editing
