#pragma once

#include "MediaCheck.h"

#include "components/editengine/ByteCut.h"

#include <QString>

#include <cstdint>
#include <functional>

struct AVFormatContext;

// What the tests of the byte-copy cuts share: the ranges they cut, trims by a job with and without
// the byte copy, a byte copy run on its own, and the comparisons of what they wrote.
namespace enginetest {

struct CutRange
{
    const char *name;
    std::int64_t start;
    std::int64_t stop; // 0: to the end
};

// The callbacks' sequence of a job trimming [start, stop) of the source into the output (removed
// first); `audio` and `text` choose streams as trimTask does; what goes wrong as `faults` says.
QString trimByJob(const QString &source, const QString &output, std::int64_t start, std::int64_t stop, int audio = -1,
                  int text = 0, const editengine::FaultPlan *faults = nullptr);
// The same with a byte copy switched off: `road` is its switch in the fault plan (FaultPlan::mp4Cut...).
QString trimByPackets(bool editengine::FaultPlan::*road, const QString &source, const QString &output,
                      std::int64_t start, std::int64_t stop, int audio = -1, int text = 0);

// A byte copy's entry.
using ByteCutEntry = std::function<HRESULT(const editengine::ByteCutRequest &, editengine::RunContext &,
                                           const std::function<void(int)> &, editengine::ByteCutResult &, QString &)>;
// [start, stop) (stop 0: to the end) of the source into the output by `cut` alone, every stream
// kept, the source opened in `mode` as the stream copy opens it for that copy; `arrange` sets up the
// fault plan of the cut's context.
HRESULT cutByBytes(const ByteCutEntry &cut, const QString &source, const QString &output, std::int64_t start,
                   std::int64_t stop, editengine::InputMode mode,
                   const std::function<void(editengine::FaultPlan &)> &arrange = {});

// The pictures of `out` are those of `reference` and, with `sameTimes`, at the same times.
void expectSamePictures(const Decoded &out, const Decoded &reference, bool sameTimes = true);
// Two outputs hold the same pictures at the same times and the same sound.
void expectSameContent(const Decoded &out, const Decoded &reference);

// How far the sound of `out` may lie from its pictures: one audio frame, and a millisecond.
std::int64_t soundTolerance(const Decoded &out);
// The sound of `out` has the streams of its source's (`in`), and begins and ends within
// soundTolerance of its pictures.
void expectSoundAlongPictures(const Decoded &out, const Decoded &in);
// A container's `duration` (100-ns) is that of what `out` holds, within soundTolerance.
void expectContentDuration(std::int64_t duration, const Decoded &out);

// Opens `path` with FFmpeg's reader and gives `look` the context, its duration (100-ns) and its best
// video stream (-1 when none); false when the file can't be read.
bool lookIntoContainer(const QString &path,
                       const std::function<void(AVFormatContext *ctx, std::int64_t duration, int video)> &look);

} // namespace enginetest
