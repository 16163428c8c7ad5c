#pragma once

#include "contracts/EditEngineApi.h"
#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QString>

namespace editengine {

// True when a task writes an animated GIF (a group of output type 18).
bool isGifTask(const KVN_TimeLine &task);

// Checks the GIF settings before any work: mode 0 needs a frame count and a delay above 0, mode 1
// a rate above 0. E_INVALIDARG with a text for the user otherwise.
[[nodiscard]] HRESULT checkGifSettings(const EditEngineGifSettings &gif, QString &errorText);

// Decodes the clips' video, picks the frames the settings ask for (equidistant frames, a given
// rate or the source's own) and writes them as one animated GIF per group with a palette made
// from those frames. Worker thread.
[[nodiscard]] HRESULT runGifTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &job,
                                 RunContext &context, QString &errorText);

} // namespace editengine
