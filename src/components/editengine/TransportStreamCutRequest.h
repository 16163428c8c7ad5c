#pragma once

#include "components/editengine/ByteCut.h"
#include "components/editengine/MediaIo.h"

#include <cstdint>
#include <vector>

// What a transport stream cut is asked and what it answers, shared by its entry and its run.
// Internal to the engine; worker thread.
namespace editengine {

// The cut's times, output and options are those of the other byte copies (`open` and `source` are
// not used: the input comes opened).
struct TransportStreamCutRequest : ByteCutRequest
{
    InputFile *input = nullptr; // opened without the decoded stream parameters
    std::vector<int> copied;    // per input stream: >= 0 when copied (every stream must be)
    int video = -1;             // the one video stream, which decides where the cut falls
};

struct TransportStreamCutResult
{
    std::int64_t origin = 0;   // the first picture's time from the file's start (100-ns)
    std::int64_t duration = 0; // from the first picture to the end of the last (100-ns)
    bool middleGuessed = false; // the middle was copied where a guess placed it, while the start was planned
};

} // namespace editengine
