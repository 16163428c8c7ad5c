#pragma once

#include "mediaindex/MediaIndex.h"
#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QString>

#include <functional>

namespace editengine {

// Reads the whole media file and collects the seek points of its video and audio streams (the
// MPEG audio kind for a file of MPEG audio only). `progress` gets percents 0..100; `stop` ends the
// scan with E_ABORT. Worker thread.
[[nodiscard]] HRESULT scanMediaIndex(const QString &mediaPath, mediaindex::MediaIndexFile &index,
                                     const std::function<void(int)> &progress, const std::function<bool()> &stop,
                                     QString &errorText);

// An indexation task: each group writes the index file named by its output for the source of its
// first clip.
[[nodiscard]] HRESULT runIndexTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &job,
                                   RunContext &context, QString &errorText);

// The engine's task runner: indexation and GIF tasks here, every other task by stream copy.
[[nodiscard]] HRESULT runEngineTask(const KVN_TimeLine &task, int firstInput, int firstOutput, JobState &job,
                                    RunContext &context, QString &errorText);

// True when a task is an indexation task (a group with a task of type 5).
bool isIndexTask(const KVN_TimeLine &task);

} // namespace editengine
