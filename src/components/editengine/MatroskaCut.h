#pragma once

#include "components/editengine/MediaIo.h"
#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>
#include <functional>

// A cut of a Matroska or WebM file into the same container that writes the file itself: the
// source's EBML header, tracks, attachments and tags (less the streams' statistics), head and tail clusters built from
// the kept blocks, the whole clusters between them copied by the kernel with their times rewritten in place, and new
// cues. The pictures and sound kept, and the times (from 0), are the packet copy's. Internal to the
// engine; worker thread.
namespace editengine {

struct MatroskaCutRequest
{
    QString source;
    std::int64_t start = 0; // 100-ns from the file's start
    std::int64_t stop = 0;  // 100-ns from the file's start; kEnd for the end of the file
    QString output;
    bool measureOnly = false;
    // A source whose data ends before the time its header tells is cut as far as it goes.
    bool acceptShort = false;
    // Opens the source's streams as the packet copy opens them, while the copy begins, and tells
    // whether the cut is this copy's: S_OK with the input and its one video stream (which decides
    // where the cut falls), S_FALSE when the packet copy must do it.
    std::function<HRESULT(InputFile *&input, int &video)> open;
};

struct MatroskaCutResult
{
    std::int64_t origin = 0;   // the first picture's time from the file's start (100-ns)
    std::int64_t duration = 0; // from the first picture to the end of the last (100-ns)
};

// Answers S_FALSE, having written nothing, when the file holds what this copy does not carry
// (chapters, clusters of unknown size, laces split by the cut, no cues, tags it can't read...): the packet
// copy then does the cut.
[[nodiscard]] HRESULT cutMatroska(const MatroskaCutRequest &request, RunContext &context,
                                  const std::function<void(int)> &progress, MatroskaCutResult &result,
                                  QString &errorText);

// Test seams: while false, every cut is left to the packet copy; while spoiled, the guessed middle
// of a long cut leaves no room for what goes before it, so the cut is planned again without it.
void setMatroskaCutForTesting(bool enabled);
void setMatroskaGuessSpoiledForTesting(bool spoiled);
// The cuts this copy made (not left to the packet copy) since the program started.
int matroskaCutsForTesting();

} // namespace editengine
