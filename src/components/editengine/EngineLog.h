#pragma once

#include <QString>

namespace editengine {

// The engine's log ("KVN_EditEngine.log" in a log folder) and FFmpeg's messages routed into it.
// Any thread.

// Appends one line (CR LF ended) to the log in `folder`; nothing when `folder` is empty.
void appendLogLine(const QString &folder, const QString &line);

// Sends FFmpeg's messages to the engine's log from now on (installed once per process): each line
// goes to the log of every folder an engine set (see setFfmpegLogFolder); while none is set, only
// errors go to standard error.
void installFfmpegLog();

// The log folder of the engine `owner` (empty: its log is off); cleared when the engine goes.
void setFfmpegLogFolder(const void *owner, const QString &folder);

} // namespace editengine
