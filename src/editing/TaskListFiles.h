#pragma once

#include "timeline/TimelineRecords.h"

#include <QString>

#include <vector>

namespace editing {

// Files dropped on the batch manager: which are task lists, the tasks a task list or a media file
// gives. Free functions without state; GUI thread (they read files).

// A task list: the name ends in ".xtl" (any case) and the file is under 1 MiB or cannot be read.
bool IsTaskListFile(const QString &path);

// The output a dropped media file gets: "_Trimmed" before the extension of the file name (never in a
// folder's name); a name without extension gets it at the end.
QString TrimmedOutputName(const QString &path);

// Appends the tasks of a dropped task list: one per "timeline" element of a timelines document, up
// to the first that is missing or cannot be read; else one per group of an older-format file.
// False, with nothing appended, when the file is neither.
bool ReadDroppedTaskList(const QString &path, std::vector<KVN_TimeLine> &tasks);

// The task of one whole media file of the given length: one group, one track (first video and
// audio streams), one clip; the output TrimmedOutputName; a view whose two file lists name it.
void MakeMediaFileTask(const QString &path, double lengthSeconds, KVN_TimeLine &task);

} // namespace editing
