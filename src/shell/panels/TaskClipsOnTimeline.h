#pragma once

#include "timeline/TimelineRecords.h"

#include <vector>

class ISliderControl;

// A batch task's clips read against the files on the editor's timeline, as the engine cuts them:
// a clip that leaves its file's start or end open takes the file's times there. GUI thread.

namespace shell {

// The kept clips of a task's first track as markers on the control's timeline: each clip's start
// and stop on its source placed within the file on the timeline that holds them, as kept
// fragments in time order.
std::vector<KVN_TimeLineMarker> clipsAsKeptMarkers(ISliderControl &control, const KVN_TimeLine &task);

// Whether the task the edit builds is the listed task as the edit reads it: the listed clips'
// open times closed on the control's timeline (none without a control), and both tasks' tracks
// completed as a read one is (each clip with the streams, flags and accuracy it takes from its
// track).
bool isListedTaskAsBuilt(ISliderControl *control, KVN_TimeLine listed, KVN_TimeLine built);

} // namespace shell
