#pragma once

#include "dialogs/StreamSelectionTypes.h"

#include <array>
#include <vector>

class CMediaTypeChecker;
struct KVN_TimeLine;

namespace editing {

// Stream choices taken from the previous file to restore on the next one: the preview stream
// and the kept streams of each kind (within-kind indexes, -1 for no preview).
struct CapturedStreamChoices
{
    PreviewStreamIndexes preview{-1, -1, -1};
    std::array<std::vector<int>, 3> editing;
};

// Where earlier choices come from while a stream selection is built: captured settings and up to
// two timelines being applied; each may be absent.
struct StreamMarkSources
{
    const CapturedStreamChoices *captured = nullptr;
    std::array<const KVN_TimeLine *, 2> timelines{};
};

// Appends the entry of video or audio stream `index` (kind 0 or 1) of the probed file with its
// texts (localised) and the marks restored from `marks`; kind 2 appends nothing.
void DescribeStream(const CMediaTypeChecker &probe, int index, int kind, std::vector<StreamMenuItem> &entries,
                    const StreamMarkSources &marks = {});

// The linked files of a two-camera recording: the first camera's and the second camera's probe,
// both set.
struct CameraProbes
{
    const CMediaTypeChecker *first = nullptr;
    const CMediaTypeChecker *second = nullptr;
};

// Every entry of a probed item: its video streams (for a two-camera file, its first video stream,
// or, when the pair is linked, the first camera's and then the second camera's), its audio
// streams, then its subtitle streams and side files.
std::vector<StreamMenuItem> BuildStreamEntries(const CMediaTypeChecker &probe, const CameraProbes *cameras,
                                               const StreamMarkSources &marks = {});

} // namespace editing
