#pragma once

#include "components/editengine/MediaIo.h"
#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>
#include <functional>

// A cut of an MP4 or MOV file into the same container that writes the file itself: the source's
// file type, its movie header with every track's sample tables cut to the kept samples and their
// edit lists set for the kept span, then one media data box whose body is the source's bytes from
// the first kept sample (or a little before) to the end of the last, copied by the kernel; a long
// cut begins that copy from a guess while it plans. The pictures and sound kept,
// and their times (from 0), are the packet copy's. Internal to the engine; worker thread.
namespace editengine {

struct Mp4CutRequest
{
    QString source;
    std::int64_t start = 0; // 100-ns from the file's start
    std::int64_t stop = 0;  // 100-ns from the file's start; kEnd for the end of the file
    QString output;
    bool measureOnly = false;
    // A source whose data ends before the time its header tells is cut as far as it goes.
    bool acceptShort = false;
    // Opens the source's streams as the packet copy opens them and tells whether the cut is this
    // copy's: S_OK with the input and its one video stream (which decides where the cut falls),
    // S_FALSE when the packet copy must do it.
    std::function<HRESULT(InputFile *&input, int &video)> open;
};

struct Mp4CutResult
{
    std::int64_t origin = 0;   // the first picture's time from the file's start (100-ns)
    std::int64_t duration = 0; // from the first picture to the end of the last (100-ns)
};

// Answers S_FALSE, having written nothing, when the file holds what this copy does not carry
// (fragments, tracks other than pictures and sound, sample tables or edit lists it can't read, data
// that ends before its tables say): the packet copy then does the cut.
[[nodiscard]] HRESULT cutMp4(const Mp4CutRequest &request, RunContext &context,
                             const std::function<void(int)> &progress, Mp4CutResult &result, QString &errorText);

// Test seams: while false, every cut is left to the packet copy; while wide, chunk offsets are
// written in 64 bits even where 32 would hold them; while spoiled, the middle a long cut copies from
// a guess is taken not to fit the plan, and copied again.
void setMp4CutForTesting(bool enabled);
void setMp4WideOffsetsForTesting(bool wide);
void setMp4GuessSpoiledForTesting(bool spoiled);
// The cuts this copy made (not left to the packet copy) since the program started.
int mp4CutsForTesting();

} // namespace editengine
