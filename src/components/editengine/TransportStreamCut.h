#pragma once

#include "components/editengine/ByteCut.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A cut of an MPEG transport stream into a transport stream that copies the source's own packets:
// the program tables, a short filtered head from the clean key frame at or before the start, the
// middle copied by the kernel, and a short filtered tail that ends where the packet copy would end.
// Times stay the source's. Internal to the engine; worker thread.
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

// Answers S_FALSE, leaving nothing under the output's name, when the file is laid out in a way this
// copy does not handle (several programs, streams without a known frame layout, cut points inside a
// packet of the container...): the packet copy then does the cut. A long cut's middle may have been
// copied from a guess by then; it goes with the temporary file.
[[nodiscard]] HRESULT cutTransportStream(const TransportStreamCutRequest &request, RunContext &context,
                                         const std::function<void(int)> &progress, TransportStreamCutResult &result,
                                         QString &errorText);

} // namespace editengine
