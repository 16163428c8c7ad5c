#pragma once

#include "components/editengine/ByteCut.h"
#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QString>

#include <functional>
#include <memory>

// A cut of an MP4 or MOV file into the same container that writes the file itself: the source's
// file type, its movie header with every track's sample tables cut to the kept samples and their
// edit lists set for the kept span, then one media data box whose body is the source's bytes from
// the first kept sample (or a little before) to the end of the last, copied by the kernel; a long
// cut begins that copy from a guess while it plans. The pictures and sound kept,
// and their times (from 0), are the packet copy's. Internal to the engine; worker thread.
namespace editengine {

class Mp4CutBegun;
struct Mp4CutBegunDelete
{
    void operator()(Mp4CutBegun *begun) const;
};
// A cut begun before the source's streams are opened (see beginMp4Cut).
using BegunMp4Cut = std::unique_ptr<Mp4CutBegun, Mp4CutBegunDelete>;

// Begins the cut `request` asks for as far as it goes without FFmpeg, whose libraries may still be
// loading: the source's tables read, the output's temporary file opened and a long cut's middle
// copy begun, while the caller chooses the road. A beginning that fails leaves nothing, and cutMp4
// answers as it did; dropping the cut leaves nothing either. Empty while the context's fault plan
// switches the copy off.
// `request.open` is not used.
[[nodiscard]] BegunMp4Cut beginMp4Cut(const ByteCutRequest &request, RunContext &context);

// Answers S_FALSE, leaving nothing, when the file holds what this copy does not carry
// (fragments, tracks other than pictures and sound, sound read in packets other than its samples,
// sample tables or edit lists it can't read, edits that end before the media, data that ends
// before its tables say, a header it can't write): the packet copy then does the cut. Goes on with
// `begun` where it was begun for the same request and context.
[[nodiscard]] HRESULT cutMp4(const ByteCutRequest &request, RunContext &context,
                             const std::function<void(int)> &progress, ByteCutResult &result, QString &errorText,
                             BegunMp4Cut begun = {});

} // namespace editengine
