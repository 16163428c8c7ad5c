#pragma once

#include <QString>

namespace editengine {

// The engine's log ("KVN_EditEngine.log" in a log folder) and FFmpeg's messages routed into it.
// Any thread.

// Appends one line (CR LF ended) to the log in `folder`; nothing when `folder` is empty.
void appendLogLine(const QString &folder, const QString &line);

// Sends FFmpeg's messages to the engine's log from now on: a line sent on a thread working for an
// engine (see FfmpegLogScope) goes to that engine's log, or, when its log is off, to standard error
// if it is an error. A line from any other thread (FFmpeg's own) goes to the log of every folder an
// engine set; while none is set, only errors go to standard error.
// Called for every engine made: FFmpeg has one log callback per process, and each copy of this code
// (an engine module, another module or program linking the engine) routes only to its own engines'
// logs, so the copy that made the last engine takes the callback over.
void installFfmpegLog();

// Where FFmpeg's libraries are loaded after the engine's code (its module loads them at its first
// FFmpeg call), `defer` takes the one call to make once they are loaded, before the other calls go
// through (the same call given again while it waits is taken), and answers false when it can't (the
// call is then made at once, loading them). Set before any engine is made.
using AvLoadDeferral = bool (*)(void (*call)());
void setAvLoadDeferral(AvLoadDeferral defer);

// The log folder of the engine `owner` (empty: its log is off); cleared when the engine goes.
void setFfmpegLogFolder(const void *owner, const QString &folder);

// Marks the current thread as working for the engine `owner` while the object lives.
class FfmpegLogScope
{
public:
    explicit FfmpegLogScope(const void *owner);
    ~FfmpegLogScope();
    FfmpegLogScope(const FfmpegLogScope &) = delete;
    FfmpegLogScope &operator=(const FfmpegLogScope &) = delete;

private:
    const void *m_previous;
};

// While one lives, the current thread's messages leave out what a demuxer's own stream parser says
// of the parameter sets it has not met. The parser starts anew at every seek, and a stream that
// carries its sets only before its key frames (a transport stream's H.264, read without its
// stream parameters) has one such line for each picture read before the next key frame.
class UnseenParameterSetsScope
{
public:
    UnseenParameterSetsScope();
    ~UnseenParameterSetsScope();
    UnseenParameterSetsScope(const UnseenParameterSetsScope &) = delete;
    UnseenParameterSetsScope &operator=(const UnseenParameterSetsScope &) = delete;
};

// While one lives, the current thread's messages leave out a decoder's refusal to open for not
// being on the list of codecs its opener allows, and the stream probe's warning that follows it:
// an input's probe keeps a decoder shut that way on purpose.
class ShutDecoderScope
{
public:
    ShutDecoderScope();
    ~ShutDecoderScope();
    ShutDecoderScope(const ShutDecoderScope &) = delete;
    ShutDecoderScope &operator=(const ShutDecoderScope &) = delete;
};

} // namespace editengine
