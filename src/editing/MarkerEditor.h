#pragma once

#include "components/slider/SliderApi.h"
#include "timeline/SliderMarkerInfo.h"
#include "timeline/TimelineRecords.h"
#include "timeline/TimelineState.h"
#include "timelineedit/CUndoRedoManager.h"
#include "timelineedit/UndoActionSupport.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class IActionBase;
class CURActionAddFileToSlider;
class CURActionClearAllMarkers;
class CURActionIntervalAudioSilence;
class CURActionIntervalKeepCut;
class CURActionIntervalsInvert;
class CURActionKeyFrameCheckBox;
class CURActionMarkerAdd;
class CURActionMarkerMove;
class CURActionMarkersRemove;

namespace platform::graph {
class IModuleConfig;
}

namespace editing {

// What the marker editor asks of the main view: the timeline control, the active tab's history,
// the editing player, the options and the time fields. GUI thread.
class IMarkerEditorHost
{
public:
    virtual ~IMarkerEditorHost() = default;

    // The timeline control; null while it does not exist (every call then does nothing).
    virtual ISliderControl *Slider() const = 0;
    // A source is loaded for editing.
    virtual bool HasSource() const = 0;
    // The undo manager of a tab (-1 the active one); null when the tab has none.
    virtual CUndoRedoManager *UndoManager(int tab) = 0;
    // An action changed the timeline: the project backup is written and the project marked modified.
    virtual void OnProjectChanged() = 0;
    // The history changed: the history list is refreshed.
    virtual void OnUndoHistoryChanged() = 0;
    // The Edit menu's Undo and Redo items enabled or greyed.
    virtual void EnableUndoRedoItems(bool undo, bool redo) = 0;
    // The media-file path of each clip of the active timeline, for snapshots.
    virtual QStringList TimelineClipPaths() const = 0;
    // A files step was done or undone (its direction says which): the tab and the player take the
    // timeline it names.
    virtual void OnTimelineFilesStep(CURActionAddFileToSlider &action) { (void)action; }

    // Options and menu check marks.
    virtual bool IsCollapseCutOutIntervals() const = 0;
    virtual void SetCollapseCutOutIntervals(bool on) = 0;
    virtual bool IsMenuItemChecked(unsigned command) const = 0;
    virtual void SetMenuItemChecked(unsigned command, bool checked) = 0;

    // The editing player.
    virtual bool IsPlayerPlaying() const = 0;
    virtual void PausePlayer() = 0;
    virtual void RunPlayer() = 0;
    virtual void SeekPlayer(std::int64_t sourceTime) = 0;
    virtual bool PlayerHasVideo() const = 0;
    virtual bool IsEditingPlaybackRunning() const = 0;
    // Moves a time onto the editing player's frame grid (non-zero when it moved it).
    virtual int CorrectTime(std::int64_t &time, bool roundTo10ms) = 0;
    // The control's configuration interface; null without a source or a frame index.
    virtual platform::graph::IModuleConfig *SliderConfig() const = 0;
    // The edited source's length, 100-ns units.
    virtual std::int64_t SourceLength() const = 0;

    // The time fields under the timeline.
    virtual void UpdateSelectionFields(bool pairChanged) = 0;
    virtual void UpdateSelectionLabel() = 0;
    virtual void UpdateMarkerTimeFields() = 0;
    virtual void UpdateRemoveMarkersState() = 0;
    // The position field shows a timeline time; the timeline and the field are redrawn.
    virtual void ShowPosition(std::int64_t time) = 0;
    // The begin (true) or end field shows a timeline time; readOnly 1 or 0 sets its state, -1 keeps it.
    virtual void ShowMarkerField(bool begin, std::int64_t time, int readOnly) = 0;
    // The marker-kind button shows the kind (0 Cut, 1 Keep).
    virtual void ShowMarkerKind(std::int32_t kind) = 0;
    // The current marker pair changed (-1 none).
    virtual void OnCurrentPairChanged(std::int32_t first, std::int32_t second) { (void)first, (void)second; }
};

// The command an undo step is named after: a localisation key and its English text.
struct StepName
{
    const char *key = nullptr;
    const char *text = nullptr;
};

// A time range removed from a timeline, 100-ns units.
struct TimeRange
{
    std::int64_t start = 0;
    std::int64_t end = 0;
};

// The marker and interval edits of the timeline being edited, each an undo action on the active
// tab's history that changes the timeline control itself; the view's follow-ups after every step
// the editor runs, every Undo or Redo step a history tells it of and every part of a step the
// step tells it of; the selection and navigation steps; the removal of time ranges. Holds the
// view's marker state (current pair, the marker steps' shared context, marker being moved, jump
// position). The histories it uses must report their steps to it (IUndoStepObserver) from the
// time they are made until it is gone. GUI thread.
class MarkerEditor final : public IUndoStepObserver, public IMarkerStepFollower
{
public:
    explicit MarkerEditor(IMarkerEditorHost &host);
    ~MarkerEditor();
    MarkerEditor(const MarkerEditor &) = delete;
    MarkerEditor &operator=(const MarkerEditor &) = delete;

    // ---- history ----
    // Pushes on the tab's history (-1 the active tab); the action is deleted when refused. Returns
    // the pushed action (owned by the history), null when refused.
    IActionBase *PushUndoAction(std::unique_ptr<IActionBase> action, int tab = -1);
    // Runs an action forwards with the view's follow-ups; the project is marked changed.
    void ExecuteAction(IActionBase *action);
    void Undo();
    void Redo();
    // IUndoStepObserver: the view follows each step a history takes.
    void OnStepStarting(IActionBase &action, bool undo) override { beforeStep(action, undo); }
    void OnStepDone(IActionBase &action, bool undo) override
    {
        (void)undo;
        afterStep(action);
    }
    // The Edit menu and the history list follow what the history can undo and redo.
    void OnHistoryChanged(const CUndoRedoManager &history) override
    {
        m_host.EnableUndoRedoItems(history.GetIndex() > 0, history.GetIndex() < history.GetCount());
        m_host.OnUndoHistoryChanged();
    }
    // IMarkerStepFollower: the parts of a step, each followed where it takes place.
    void OnInnerStepStarting(IActionBase &inner) override;
    void OnInnerStepDone(IActionBase &inner) override;
    void OnRemovalApplied(CURActionMarkersRemove &action, bool undo) override;
    void SaveTimelineState(TimelineState *state) const;

    // ---- commands ----
    void AddBeginMarker();
    void AddEndMarker();
    void KeepSelectedFragment();
    void CutOutSelectedFragment();
    void CutOutPreviousFragment();
    void RemoveMarkers();
    void ClearAllMarkers();
    void InvertFragments();
    // The caller has checked that silence is possible for the edited audio stream.
    void SetAudioSilence();
    // Kind of new markers (0 Cut, 1 Keep); inverts the fragments as an action of its own when the
    // kind changed and a source is loaded.
    void SetMarkerKind(std::int32_t kind);
    std::int32_t GetMarkerKind() const { return m_context->kind; }
    // The key-frame positioning switch (32902 slider, 32903 markers) flipped as an action.
    void SwitchKeyFramePositioning(unsigned command);

    // ---- selection and navigation ----
    // Every marker, or only the selected ones, in the control's order.
    std::vector<SliderMarkerInfo> ReadMarkers(bool onlySelected) const;
    void ResetMarkerSelection();
    void UpdateCurrentPairFromPosition();
    // The current pair from the control (a lone second moves into the first).
    void TakeCurrentPair();
    // The fields follow the cursor: the control's current pair (the one around the cursor, or the
    // one selected) is taken, and the selection fields and the marker time fields show it. Every
    // road that moves the cursor ends here, so that Save Selected Fragment and the typed begin and
    // end act on the pair shown.
    void FollowCursor();
    void SetCurrentPair(std::int32_t first, std::int32_t second);
    bool CanRemoveMarkers() const;
    // The cursor to a time (aligned, at least 0); nothing while the control is busy.
    void SetCursorPosition(std::int64_t time, bool quiet);
    // The marker to a time, pushed as a move.
    void MoveMarkerTo(std::int32_t marker, std::int64_t time);
    void JumpToStart();
    void JumpToEnd();
    // offset 0: one twentieth of the movie length.
    void JumpBy(std::int64_t offset, bool forward);
    // keyFrame: a key-frame step instead of a frame step.
    void StepForward(bool keyFrame);
    void StepBackward(bool keyFrame);
    void SelectMarker(bool next);
    // The source length, or while editing playback runs that length in timeline time (kept for
    // the run: each start and end of a run forgets it, as the source or the timeline may change).
    std::int64_t GetMovieLength();
    void ForgetMovieLength() { m_playbackLength = -1; }

    // ---- time ranges ----
    // Removes the ranges from the markers and moves the later markers back; one redraw.
    void RemoveTimeRanges(const std::vector<TimeRange> &ranges);
    static std::int64_t MapTimeThroughRanges(std::int64_t time, const std::vector<TimeRange> &ranges);
    // The same on a stored timeline's markers (source times; ranges in the times before any
    // removal): the markers inside a range go, the state at its end holds from its start, and the
    // later markers move back. A marker placed at the end stays there.
    static void RemoveTimeRangesFromMarkers(std::vector<KVN_TimeLineMarker> &markers, std::vector<TimeRange> ranges);
    // The control's length: the source's, 1 for an empty source; the cursor back to 0 past it.
    void SetTimelineLength(std::int64_t length);

    // ---- view state ----
    std::int64_t m_currentPosition = 0;
    std::int32_t m_pair[2] = {-1, -1};
    std::int32_t m_previousPair[2] = {-1, -1};
    std::int32_t m_movedMarker = -1;
    std::int64_t m_jumpPosition = -1;
    bool m_beginMarker = false;

private:
    ISliderControl *slider() const { return m_host.Slider(); }
    bool ready() const { return slider() && m_host.HasSource(); }
    std::int64_t correct(std::int64_t time);
    std::int64_t markerPosition();
    bool readMarker(std::int32_t number, SliderMarkerInfo &info) const;
    // The selected interval; false without a control or a source.
    bool selectedInterval(SliderIntervalInfo &interval) const;
    std::int32_t lastMarker() const { return slider()->GetMarkerCount() - 1; }
    // The state word of marker `number`; -1 when it cannot be read.
    std::int32_t markerState(std::int32_t number) const;
    // Re-adds marker `number` with the new state word and bit 0x20 set (1), cleared (0) or kept (-1).
    void setMarkerState(std::int32_t number, std::int32_t state, int viewFlag);
    void setMarkerViewFlag(std::int32_t number, bool on);
    // Around every step the editor runs or a history takes: the context is made ready and the
    // player paused where the step adds a marker; afterwards the view follows the changed timeline.
    void beforeStep(IActionBase &action, bool undo);
    void afterStep(IActionBase &action);
    void afterTimelineStep(IActionBase &action);
    // Pauses a playing player; true when it did.
    bool pauseForMarkerAddition();
    // What the view does after markers were added: fields, current pair, removal state, redraw.
    void afterMarkersAdded(bool resume);
    // Pushes and runs a keep/cut step, named after the command when one is given; null when the
    // push was refused.
    CURActionIntervalKeepCut *pushKeepCut(std::int32_t interval, bool keep, std::uint32_t flags,
                                          StepName command = {});
    void finishWithAfterState(CURActionIntervalKeepCut *action);
    void pushMarkerAdd(std::int64_t time, bool end);
    bool configTime(const GUID &parameter, std::int64_t &time) const;
    void setSnapping(bool on);
    std::int64_t nextKeyFrame(std::int64_t position) const;
    std::int64_t previousKeyFrame(std::int64_t position) const;
    void stepMovedMarker(bool forward, bool keyFrame);
    void seekToPosition(std::int64_t time);

    IMarkerEditorHost &m_host;
    std::shared_ptr<MarkerEditContext> m_context; // shared with the steps it makes
    bool m_resumePlayer = false;                  // the step being run paused the player
    bool m_resumeAfterInnerAdd = false;           // the marker being added back paused the player
    std::int64_t m_playbackLength = -1;
};

} // namespace editing
