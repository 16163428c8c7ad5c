#pragma once

#include "components/editengine/ByteCut.h"
#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QString>

#include <functional>

// A cut of a Matroska or WebM file into the same container that writes the file itself: the
// source's EBML header, tracks, attachments and tags (less the streams' statistics), head and tail clusters built from
// the kept blocks, the whole clusters between them copied by the kernel with their times rewritten in place, and new
// cues. The pictures and sound kept, and the times (from 0), are the packet copy's. Internal to the
// engine; worker thread.
namespace editengine {

// Answers S_FALSE, having written nothing, when the file holds what this copy does not carry
// (chapters, clusters of unknown size, laces split by the cut, no cues, tags it can't read...): the packet
// copy then does the cut.
[[nodiscard]] HRESULT cutMatroska(const ByteCutRequest &request, RunContext &context,
                                  const std::function<void(int)> &progress, ByteCutResult &result, QString &errorText);

} // namespace editengine
