#pragma once

// Helpers shared by the stream copy's units: the group runner, the segment copier, the output
// naming and the GPS text cut.

#include "components/editengine/CutPoints.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/TaskRunner.h"
#include "platform/av/AvPointers.h"

#include "platform/base/HResult.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace editengine {

using platform::av::AvPacketPtr;

using PacketPtr = AvPacketPtr;

// A clip's range in 100-ns units; kEnd for "to the end".
struct Range
{
    std::int64_t start = 0;
    std::int64_t stop = kEnd;
};

Range clipRange(const KVN_TimeLineClip &clip);

// What a finished segment took from its source, for the companion groups that follow it.
struct SegmentResult
{
    std::int64_t origin = 0;   // source time from the file's start that became `offset`
    std::int64_t offset = 0;   // output time of the segment's start
    std::int64_t duration = 0; // output length of the segment
};

// The stream numbers chosen of each kind: 1-based, -1 all, 0 none, -2 not set (all).
struct Selection
{
    std::int32_t number[3] = {-1, -1, -1};
    const std::vector<std::int32_t> *extra[3] = {nullptr, nullptr, nullptr};
};

Selection selectionOf(const KVN_TimeLineTrack &track, const KVN_TimeLineClip *clip);
bool selectsNothing(const Selection &s);
// Input streams chosen of one kind, in the order their output streams take.
std::vector<int> pickStreams(const InputFile &in, Kind kind, const Selection &s);

// --- Output naming (StreamCopy_OutputNaming.cpp) ---

QString firstExtension(const AVOutputFormat *format);
const AVOutputFormat *guessByName(const QString &path);
// The container of an output: the out_type's, else the source's own.
HRESULT chooseMuxer(std::int32_t outType, const QString &output, const InputFile &in, const AVOutputFormat *&format,
                    QString &errorText);
// The first number of a mask's counter: its n_start, the job's running number for
// "prev_increment", 1 without either.
std::int32_t maskFirstNumber(const QString &mask, const JobState &job);
QString maskedName(const QString &folder, const QString &mask, const QString &source, std::int32_t number,
                   const QString &extension);
bool samePath(const QString &a, const QString &b);

// --- GPS text (StreamCopy_GpsText.cpp) ---

// The lines of a GPS text file whose records fall in [start, stop) of the file's own time, which
// begins at its first record; lines before the first record go with it.
QByteArray cutGpsLines(const QByteArray &text, std::int64_t start, std::int64_t stop);
bool isGpsTextGroup(const KVN_TimeLineGroup &group);

} // namespace editengine
