#pragma once

#include "components/slider/SliderApi.h"
#include "timeline/SliderMarkerInfo.h"
#include "timeline/TimelineState.h"

#include <QString>

#include <cstdint>
#include <vector>

// What the marker steps share with the commands that make them: the kind of new markers, the
// collapse option as it stood when the step began, the marker the last step remembered, and
// how many steps a step ran inside itself. Owned by the marker editor. GUI thread.
struct MarkerEditContext
{
    std::int32_t kind = slider::MarkersCut;
    bool collapseCutOut = false;
    SliderMarkerInfo remembered;
    std::int32_t innerKeepCuts = 0; // keep/cut steps run inside a marker addition
    std::int32_t innerAdds = 0;     // markers added back by an undo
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
// Empties the record and fills its markers and position from the control.
void saveTimelineState(const ISliderControl &control, TimelineState &state);
// Puts each snapshot marker back in place of the one at its time.
void restoreSnapshotMarkers(ISliderControl &control, const TimelineState &state);
// Replaces every marker of the control by the list.
void replaceAllMarkers(ISliderControl &control, const std::vector<SliderMarkerInfo> &markers);
// Adds back, each as an inner marker addition of the context's kind, the saved markers the
// control no longer holds.
void addBackMissingMarkers(ISliderControl &control, MarkerEditContext &context,
                           const std::vector<SliderMarkerInfo> &saved);
// True when one of the saved markers is missing from the control.
bool anyMarkerMissing(const ISliderControl &control, const std::vector<SliderMarkerInfo> &saved);

} // namespace undo
