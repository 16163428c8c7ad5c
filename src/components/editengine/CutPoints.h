#pragma once

#include "components/editengine/MediaIo.h"
#include "components/editengine/TaskRunner.h"
#include "platform/av/AvPointers.h"

#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <vector>

// Where a stream-copy cut starts and ends: the clean key frame at or before its start, and the
// pictures of the reference video it keeps around its stop. The packet copy and the transport
// stream byte copy both decide here, so they keep the same pictures. Worker thread.
namespace editengine {

using platform::av::AvPacketPtr;
using platform::av::clonePacket;

inline constexpr std::int64_t kEnd = platform::kEndOfTime;
inline constexpr std::int64_t kSecond = platform::kUnitsPerSecond;
// Packets of other streams may trail the video in file order by this much.
inline constexpr std::int64_t kInterleaveSlack = 3 * kSecond;
// The longest span the engine fills with what the source does not hold (a muted fragment's silence,
// a GIF's pictures at a fixed rate): a month, past any recording, so that only a damaged file's
// times (a frame of 68 years) or a stop far past its end reach it.
inline constexpr std::int64_t kLongestFill = 31 * 24 * 3600 * kSecond;

// How far `at` has gone from `from` into `span` (> 0): 0..100, rounded down. A damaged file's times
// reach either end of the 64-bit range, where neither the difference nor its hundredfold fits.
int percentPassed(std::int64_t at, std::int64_t from, std::int64_t span);

// Presentation time of a packet in 100-ns units (decode time when it has none).
std::int64_t packetTime(const AVPacket *p, AVRational tb);
std::int64_t decodeTime(const AVPacket *p, AVRational tb);
// The end of a packet shown at `t` (100-ns, not AV_NOPTS_VALUE): `t` plus its duration. A damaged
// file's times and durations reach past the 64-bit range: the end then saturates at its ends, and a
// duration too long for it lasts to the end.
std::int64_t packetEnd(const AVPacket *p, AVRational tb, std::int64_t t);
// A video packet's duration (100-ns): its own, else one frame at the stream's rate, else 0.
std::int64_t frameDuration100(const AVStream *st, const AVPacket *p);
// Whether a key frame shown at `keyTime` starts a fragment asked from `wanted` (100-ns): at or
// before it, or less than half a frame of the stream after it. Markers stand on a frame grid,
// which a picture's own time may pass by a little (a container's whole milliseconds, a stream
// that starts off the grid): the key frame the user saw there starts the fragment.
// `frameDuration` (100-ns) stands in where the stream tells no rate.
bool startsFragmentAt(const AVStream *st, std::int64_t keyTime, std::int64_t wanted, std::int64_t frameDuration = 0);
// The byte copies' rule, the packet copy's, for a packet of a stream other than the reference
// video: 1 kept, 0 left out, 2 decided once the video's end is known (asked again with `final`).
// `origin`, `stop` (kEnd for the end of the file) and `videoEnd` in 100-ns container time.
int otherStreamRule(const AVPacket *p, AVRational tb, std::int64_t origin, std::int64_t stop, std::int64_t videoEnd,
                    bool final);

// Positions the input before `time` (100-ns container time; the first packet for 0 or less).
// Streams whose `copied` entry is negative are not even read.
[[nodiscard]] HRESULT seekBefore(InputFile &in, const std::vector<int> &copied, std::int64_t time, QString &errorText);

// The packets read while looking for a cut's start.
struct CleanStart
{
    std::int64_t time = AV_NOPTS_VALUE; // presentation time of the key frame (100-ns container time)
    std::vector<AvPacketPtr> video;     // the reference video from the key frame on, in read order
    std::deque<AvPacketPtr> others;     // packets of the other copied streams read meanwhile
    bool endOfFile = false;
};

// Finds the clean key frame of the `reference` stream at or before `wanted` from the packets
// themselves: seeks earlier and earlier until one is read, since a seek may land anywhere. A
// fragment [wanted, stop) whose start the stream's data does not reach fails (fragmentPastEnd).
[[nodiscard]] HRESULT findCleanStart(InputFile &in, const std::vector<int> &copied, int reference, std::int64_t wanted,
                                     RunContext &context, CleanStart &start, QString &errorText,
                                     std::int64_t stop = kEnd);

// The failure of a fragment [start, stop) (100-ns container time; stop kEnd for the end of the
// file) that lies past the end of the data of the streams chosen (`copied` entries >= 0):
// VFW_E_START_TIME_AFTER_END, with a text that names the file, the fragment and where the data ends.
[[nodiscard]] HRESULT fragmentPastEnd(const InputFile &in, const std::vector<int> &copied, std::int64_t start,
                                      std::int64_t stop, QString &errorText);
// The failure of a fragment [start, stop) (100-ns container time; stop kEnd for the end of the
// file) whose source ended, once read to its end, before the time its header says the streams
// chosen (`copied` entries >= 0) reach, or the stop where that is earlier: the file is shorter than
// its header. VFW_E_START_TIME_AFTER_END, with a text that names the file, where its data ends and
// the time asked (from `fileStart`, the container time of the file's start); S_OK while the end of
// the file was not met.
[[nodiscard]] HRESULT checkDataReaches(const InputFile &in, const std::vector<int> &copied, std::int64_t fileStart,
                                       std::int64_t start, std::int64_t stop, QString &errorText);
// checkDataReaches, except that with `acceptShort` the shortfall is noted on `context` and the
// fragment goes on with what there is.
[[nodiscard]] HRESULT checkDataReaches(const InputFile &in, const std::vector<int> &copied, std::int64_t fileStart,
                                       std::int64_t start, std::int64_t stop, bool acceptShort, RunContext &context,
                                       QString &errorText);
// Where a cut's plan begins (100-ns container time): at the clean key frame the copy starts from,
// before the start or, when none lies there, after it; at the start itself when that key frame
// lies past the stop, since the fragment then holds no picture that can be shown.
inline std::int64_t plannedStart(std::int64_t origin, std::int64_t start, std::int64_t stop)
{
    return origin < stop ? origin : start;
}
// True when the end of the file was met and no packet read of the streams chosen (`copied`
// entries >= 0) reaches past `start` (100-ns container time).
bool endsBefore(const InputFile &in, const std::vector<int> &copied, std::int64_t start);

// Chooses the reference video pictures a cut keeps near its stop: those decoded before the first
// picture shown at or after the stop, which is never kept. A B-picture shown before the stop but
// stored after that picture needs it, and is left out with it, so the output ends without a gap
// and without a picture past the stop. Pictures before `origin` (leading pictures of the first
// group) need frames before the cut and are left out. `fallbackDuration` (100-ns) times a picture
// whose packet and stream give no duration.
class PictureEnd
{
public:
    using Keep = std::function<HRESULT(const AVPacket *)>;

    PictureEnd(const AVStream *stream, std::int64_t origin, std::int64_t stop, bool countsTime, Keep keep,
               std::int64_t fallbackDuration = 0);

    // Takes the next packet of the stream in decode order; `keep` gets each kept packet, in order.
    [[nodiscard]] HRESULT push(AvPacketPtr packet);
    // The end of the file ends the video where it is.
    [[nodiscard]] HRESULT finish();
    bool done() const { return m_phase == Phase::Done; }
    // The end of the last kept picture (100-ns container time); meaningful once done.
    std::int64_t end() const { return m_end; }

private:
    HRESULT keepPicture(const AVPacket *p);
    // The last kept picture's duration: its packet's, or where a container gives no more than its own
    // unit there (ASF gives 1 ms), the shortest step between the kept pictures.
    std::int64_t lastKeptDuration() const;
    // Where the kept pictures end: the last one's end, else the origin.
    std::int64_t keptEnd() const;

    const AVStream *m_stream;
    std::int64_t m_origin;
    std::int64_t m_stop;
    bool m_countsTime;
    Keep m_keep;
    std::int64_t m_fallbackDuration;
    enum class Phase { Keeping, Done } m_phase = Phase::Keeping;
    std::int64_t m_maxKept = AV_NOPTS_VALUE;
    std::int64_t m_maxKeptDuration = 0;
    std::int64_t m_keptStep = 0; // the shortest rise of the latest kept time, 0 before a second picture
    std::int64_t m_end = kEnd;
};

} // namespace editengine
