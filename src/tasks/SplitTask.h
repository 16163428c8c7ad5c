#pragma once

#include "tasks/SplitSettings.h"

#include "timeline/TimelineRecords.h"

#include <QStringList>

// The split task record (kind 6: split by duration, by size or into parts) and the settings it
// maps to. Free functions without state; any thread.
namespace tasks {

// Task mode: a split task (kind 6) as its first task gives the type and value; the sources of the
// clips of the first track of the first group come back for listing. False for another record.
bool LoadSplitTask(const KVN_TimeLine &task, SplitSettings &settings, QStringList &sources);
// Copies `stored` into `out` and makes the first task of its first group the settings' split task.
void FillSplitTask(const KVN_TimeLine &stored, const SplitSettings &settings, KVN_TimeLine &out);
// The split task of the settings' type: kind 6, value and unit.
KVN_TimeLineTask MakeSplitTask(const SplitSettings &settings);

} // namespace tasks
