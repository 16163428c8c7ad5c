#pragma once

#include "components/slider/SliderApi.h"
#include "timeline/SliderMarkerInfo.h"
#include "timeline/TimelineState.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class IActionBase;
class CURActionMarkersRemove;

// Told of the parts of a marker step as they happen, so that the step's owner follows each one
// where it takes place: the keep/cut steps and marker additions a step runs inside itself, and the
// point where a removal has changed the markers and its snapshot is still to be put back.
// GUI thread.
class IMarkerStepFollower
{
public:
    virtual void OnInnerStepStarting(IActionBase &inner) = 0;
    virtual void OnInnerStepDone(IActionBase &inner) = 0;
    // undo: the removed markers were added back, else the selected ones were removed.
    virtual void OnRemovalApplied(CURActionMarkersRemove &action, bool undo) = 0;

protected:
    ~IMarkerStepFollower() = default;
};

// What the marker steps share with the commands that make them: the kind of new markers, the
// collapse option as it stood when the step began, the marker the last step remembered, and who
// follows the step's parts. Made by the marker editor and held by every step it makes, so that a
// history outliving the editor holds no dangling context. GUI thread.
struct MarkerEditContext
{
    std::int32_t kind = slider::MarkersCut;
    bool collapseCutOut = false;
    SliderMarkerInfo remembered;
    IMarkerStepFollower *follower = nullptr; // not owned; null once its owner is gone
};

// Helpers shared by the undo action classes: names, and the timeline control's markers read and
// written through its interface. GUI thread.
namespace undo {

// The localised name for the key, with the program's string-table entry as the default.
QString nameFromStringTable(const char *key, std::uint32_t stringId);
// The localised name for the key with an English default.
QString nameWithDefault(const char *key, const char *defaultText);

// Redraws held for a block of marker changes, so that the control redraws once.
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

// Marker `number`; false (and a default record) when it cannot be read.
bool readMarker(const ISliderControl &control, std::int32_t number, SliderMarkerInfo &info);
// The state word of marker `number`; -1 when it cannot be read.
std::int32_t markerState(const ISliderControl &control, std::int32_t number);
// Re-adds marker `number` with the new state word and the view bit set (1), cleared (0) or kept (-1).
void setMarkerState(ISliderControl &control, std::int32_t number, std::int32_t state, int viewFlag);
void setMarkerViewFlag(ISliderControl &control, std::int32_t number, bool on);
// Every marker, or only the selected ones, in the control's order.
std::vector<SliderMarkerInfo> readMarkers(const ISliderControl &control, bool onlySelected);
// Empties the record and fills its markers and position from the control, and the clips' media
// paths where a files step needs them.
void saveTimelineState(const ISliderControl &control, TimelineState &state, const QStringList &clips = {});
// Puts each snapshot marker back in place of the one at its time.
void restoreSnapshotMarkers(ISliderControl &control, const TimelineState &state);
// Replaces every marker of the control by the list.
void replaceAllMarkers(ISliderControl &control, const std::vector<SliderMarkerInfo> &markers);
// Runs a step inside another one, its follower told around it.
void runInnerStep(MarkerEditContext &context, IActionBase &inner);

} // namespace undo
