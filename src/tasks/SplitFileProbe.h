#pragma once

#include "tasks/SplitFileAdder.h"

namespace tasks {

// The split list's probe: the media type from the file itself (no graph is built), refusing what
// is not a media file; an MPEG audio file gets its index path when `indexMpegAudio` is on and its
// index is current. Any thread, one call at a time per returned function.
ProbeSplitFile MakeSplitFileProbe(bool indexMpegAudio);

// The item's duration in 100-ns units from a full probe with its known type; 0 when it cannot be
// read. Any thread.
std::int64_t MeasureSplitFileDuration(const SplitFileItem &item);

} // namespace tasks
