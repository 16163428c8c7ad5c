#pragma once

#include "components/editengine/TaskRunner.h"
#include "components/editengine/TransportStreamCutRequest.h"

#include "platform/base/HResult.h"

#include <QString>

#include <functional>

// A cut of an MPEG transport stream into a transport stream that copies the source's own packets:
// the program tables, a short filtered head from the clean key frame at or before the start, the
// middle copied by the kernel, and a short filtered tail that ends where the packet copy would end.
// Times stay the source's. Internal to the engine; worker thread.
namespace editengine {

// Answers S_FALSE, leaving nothing under the output's name, when the file is laid out in a way this
// copy does not handle (several programs, streams without a known frame layout, cut points inside a
// packet of the container...): the packet copy then does the cut. A long cut's middle may have been
// copied from a guess by then; it goes with the temporary file.
[[nodiscard]] HRESULT cutTransportStream(const TransportStreamCutRequest &request, RunContext &context,
                                         const std::function<void(int)> &progress, TransportStreamCutResult &result,
                                         QString &errorText);

} // namespace editengine
