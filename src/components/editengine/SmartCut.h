#pragma once

#include "components/editengine/MediaIo.h"
#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QString>

namespace editengine {

// True when every output of the task asks for frame accuracy and can have it: an AVI source with
// MPEG-4 Part 2 (with or without B-frames, packed or not), MS MPEG-4 v2/v3 or H.263 video, or an ASF
// source with WMV1 or WMV2 video, written into its own container.
// The files the check opens are kept in `opened`, in clip order, for the cut to read on; their reads
// fail where `faults` says.
bool isSmartCutTask(const KVN_TimeLine &task, OpenedSources *opened = nullptr, const FaultPlan *faults = nullptr);

// Frame-accurate cutting: for each clip the pictures from its start to the next key frame are
// decoded (from the key frame before the start) and encoded again to fit the stream's header, the
// rest is copied, all in one pass; audio is copied by overlap. With B-frames the work follows the
// order pictures are shown in: the B-frames after the first copied key frame that refer back are
// part of the head, and the B-frames before the end whose later reference lies past it are encoded
// again too; the output is written with one picture per chunk (packed B-frames unpacked). Each seam
// of the output is decoded and checked afterwards: every picture must decode, and the first copied
// ones as the source shows them. A fragment whose head or tail can't be encoded, or whose seam
// fails, is cut again at key-frame accuracy (from the key frame at or before its start, with the
// reference its last B-frames need), the others staying frame-accurate; each such fallback is
// logged with its reason. Reading and writing failures end the task. Worker thread.
[[nodiscard]] HRESULT runSmartCutTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &job,
                                      RunContext &context, QString &errorText, OpenedSources *opened = nullptr);

} // namespace editengine
