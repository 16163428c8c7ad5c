#pragma once

#include "components/editengine/CutPoints.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/MiddleCopy.h"
#include "components/editengine/TaskRunner.h"
#include "components/editengine/TransportStreamCutRequest.h"
#include "components/editengine/TransportStreamPackets.h"
#include "platform/av/AvPointers.h"

#include "platform/base/HResult.h"

#include <QString>

extern "C" {
#include <libavutil/mathematics.h>
}

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// The transport stream cut's run: its plan from the tables, the first picture and the end, the
// guess its middle's copy starts from, and the writing. Internal to the transport stream cut.
namespace editengine {

// A cut this long chooses its end while its middle is being copied (100-ns).
inline constexpr std::int64_t kOverlapFrom = 20 * kSecond;
// Bytes of a picture compared with the start of the packet that must begin it.
inline constexpr int kHeadBytes = 16;

struct TsVideoPacket
{
    std::int64_t pos = -1;
    std::int64_t pts = AV_NOPTS_VALUE;
    bool kept = false;
    std::array<std::uint8_t, kHeadBytes> head{};
    int headSize = 0;
};

struct TsAudioFrame
{
    std::int64_t pos = -1; // the PES's first packet for its first frame, else -1
    std::int64_t pts = 0;  // stream time base
    std::int64_t t = 0;    // 100-ns
    std::int64_t end = 0;  // 100-ns
    int size = 0;
    std::array<std::uint8_t, 4> sync{};
};

// The frames of one audio stream as read, with their times, grouped by the PES that carries them.
struct TsAudioTrack
{
    int stream = -1;
    int pid = -1;
    AVCodecID codec = AV_CODEC_ID_NONE;
    AVRational timeBase{1, 90000};
    std::vector<TsAudioFrame> frames;
    bool untimed = false;

    // A frame as the demuxer gives it: the PES's first packet and time with its first frame only.
    struct Read
    {
        std::int64_t pos = -1;
        std::int64_t pts = AV_NOPTS_VALUE;
        std::int64_t duration = 0;
        const std::uint8_t *data = nullptr;
        int size = 0;
    };

    void clear() { frames.clear(); }
    void add(const AVPacket *p) { add(Read{p->pos, p->pts, p->duration, p->data, p->size}); }
    void add(const Read &p)
    {
        TsAudioFrame f;
        f.pos = p.pos;
        f.size = p.size;
        std::copy_n(p.data, std::min(4, p.size), f.sync.begin());
        std::int64_t duration = p.duration;
        int samples = 0, rate = 0;
        const bool known = audioFrameSamples(codec, p.data, p.size, samples, rate);
        if (duration <= 0 && known)
            duration = av_rescale(samples, timeBase.den, static_cast<std::int64_t>(rate) * timeBase.num);
        if (p.pts != AV_NOPTS_VALUE) {
            f.pts = p.pts;
            m_pesPts = p.pts;
            m_pesSamples = 0;
        } else if (!frames.empty() && known && m_pesPts != AV_NOPTS_VALUE) {
            // A frame after the first of its PES: counted in samples from the PES's time.
            f.pts = m_pesPts + av_rescale(m_pesSamples, timeBase.den, static_cast<std::int64_t>(rate) * timeBase.num);
        } else if (frames.empty()) {
            return; // the rest of a PES whose start was not read
        } else {
            untimed = true;
            return;
        }
        if (known)
            m_pesSamples += samples;
        if (duration <= 0)
            untimed = true;
        f.t = platform::avToUnits(f.pts, timeBase);
        f.end = f.t + platform::avToUnits(duration, timeBase);
        frames.push_back(f);
    }
    // The first frame of the PES that carries frame i.
    std::size_t groupStart(std::size_t i) const
    {
        while (i > 0 && frames[i].pos < 0)
            --i;
        return i;
    }
    // One past the last frame of the PES that starts at frame i; frames.size() when the PES may go on.
    std::size_t groupEnd(std::size_t i) const
    {
        for (++i; i < frames.size(); ++i)
            if (frames[i].pos >= 0)
                return i;
        return frames.size();
    }

private:
    std::int64_t m_pesPts = AV_NOPTS_VALUE;
    std::int64_t m_pesSamples = 0;
};

// A PES of an audio stream written with fewer frames than the source's.
struct TsPesEdit
{
    std::size_t first = 0; // frames of the PES kept: [first, last)
    std::size_t last = 0;
    std::vector<std::int64_t> sizes; // every frame of the PES
    std::vector<std::array<std::uint8_t, 4>> syncs;
    std::int64_t firstPts = 0;                                  // of the first kept frame, stream time base
    bool head = false;                                          // the first PES of the stream in the output
    std::vector<std::array<std::uint8_t, kPacketSize>> packets; // what replaces the source's packets
};

// What one audio stream keeps: whole PES from `firstPes` to `lastPes`, some edited.
struct TsAudioPlan
{
    int pid = -1;
    std::int64_t firstPes = -1;
    std::int64_t lastPes = -1;
    std::int64_t afterFirst = -1; // the next PES after firstPes; -1 at the end of the file
    std::int64_t afterLast = -1;  // the next PES after lastPes; -1 at the end of the file
    std::map<std::int64_t, TsPesEdit> edits;
    // The first kept frame's start and the last one's end (100-ns); INT64_MIN: the last was not read.
    std::int64_t firstTime = 0, lastEnd = INT64_MIN;
};

// One cut: planned from the tables, a search for the first picture and one for the end, then
// written. Worker thread, with a thread of its own for the middle's copy.
class TransportStreamCutRun
{
public:
    TransportStreamCutRun(const TransportStreamCutRequest &request, RunContext &context, QString &errorText)
        : m_request(request), m_in(*request.input), m_context(context), m_errorText(errorText), m_file(context.faults())
    {}

    HRESULT run(const std::function<void(int)> &progress);
    TransportStreamCutResult result() const { return {m_origin - m_fileStart, m_videoEnd - m_origin, m_middleGuessed}; }

private:
    // The regions filtered and copied; a long cut's tail is planned during the middle's copy.
    HRESULT planRegions(bool overlapped);
    // The program tables and the head, then null packets that put the middle at its place in a
    // page: what goes before the middle in the output.
    std::vector<std::uint8_t> headBytes(bool overlapped) const;
    std::int64_t headSize(bool overlapped) const;
    // The null packets (stuffing every reader skips) that put a long middle at the same place in a
    // page as it is read from, where the kernel copies it fastest, after `written` bytes.
    int nullsAfter(std::int64_t written, bool overlapped) const;
    // How far the middle is copied before its end is known.
    std::int64_t middleReach(bool overlapped) const;
    // A long cut's middle copied from a guess of its place while the start is planned; `out` is
    // opened when it is.
    HRESULT startGuessedMiddle(OutputFile &out, std::optional<MiddleCopy> &copy);
    // The guess, made by a run of its own: the key frame and the sound about it found from the
    // packets' own headers instead of the demuxer's reading. S_FALSE when it can't be made.
    HRESULT planGuess(const TransportStreamCutRun &main, std::int64_t &from, std::int64_t &reach, std::int64_t &at);
    // The file opened anew, its tables and times taken from `main`.
    HRESULT adoptSource(const TransportStreamCutRun &main);
    HRESULT guessStart();
    HRESULT guessAudio(bool &eof);
    bool readAudioFrom(std::int64_t from, bool &eof);
    MiddleCopy::Step copyStep(OutputFile &out);
    // The middle's copy (the guessed one when it lands where planned), with a long cut's tail
    // planned meanwhile and the progress reported.
    HRESULT copyMiddle(OutputFile &out, std::optional<MiddleCopy> &copy, bool overlapped, std::int64_t middleAt,
                       const std::function<void(int)> &progress);
    // Whether the output's video and audio hold what was planned.
    HRESULT checkOutput();
    HRESULT openSource();
    HRESULT headRegion();
    HRESULT tailRegion();
    bool onGrid(std::int64_t offset) const;
    HRESULT readTables();
    HRESULT findFileStart();
    HRESULT findStart(bool &eof);
    HRESULT planHead();
    // Whether the frames read of the track reach past the PES that carries the first one kept.
    bool headKnown(const TsAudioTrack &a) const;
    // Each audio stream's first PES, from the frames read about the first picture.
    HRESULT planAudioHeads(bool eof);
    HRESULT planTail();
    HRESULT readTail(std::int64_t from, bool &valid);
    // The tail's video ends before its first picture left out, which must begin its own PES
    // (m_videoStop); S_FALSE when the pictures kept are not the first ones read.
    HRESULT chooseVideoStop(const std::vector<TsVideoPacket> &packets);
    // Each audio stream's last PES from the frames read after the video's end; `valid` once every
    // stream's end was read.
    HRESULT chooseAudioEnds(bool eof, bool &valid);
    HRESULT nextVideoPacket(bool &eof);
    HRESULT readFailed(int r);
    bool checkPesStart(int pid, std::int64_t pos, const std::uint8_t *head, int size);
    bool buildEdit(const TsAudioPlan &plan, std::int64_t pos, TsPesEdit &edit);
    // Filters [from, to) into `out`; `midway` when the region starts inside the kept range.
    bool filter(std::int64_t from, std::int64_t to, bool midway, std::vector<std::uint8_t> &out, std::int64_t &end);

    const TransportStreamCutRequest &m_request;
    InputFile &m_in;
    RunContext &m_context;
    QString &m_errorText;
    PacketFile m_file;
    platform::av::AvPacketPtr m_packet{av_packet_alloc()};

    std::int64_t m_firstPacket = 0;
    bool m_streamsAdded = false;      // the program gained a stream after the tables read: nobody chose it
    bool m_headFromFileStart = false; // the key frame's search read from the first packet
    Section m_pat, m_pmt;
    // Their packets as read, written again at the output's start.
    std::vector<std::array<std::uint8_t, kPacketSize>> m_patPackets, m_pmtPackets;
    int m_pmtPid = -1;
    int m_videoPid = -1;
    std::vector<TsAudioTrack> m_audio;
    std::vector<TsAudioPlan> m_audioPlans;

    std::int64_t m_fileStart = 0;
    std::int64_t m_wanted = 0;
    std::int64_t m_stop = kEnd;
    std::int64_t m_origin = 0;
    std::int64_t m_videoEnd = 0;
    std::int64_t m_videoStart = -1; // the packet that begins the first picture
    std::int64_t m_videoStop = -1;  // the packet that begins the first picture left out; -1: none
    std::int64_t m_frameDuration = 0;

    // The regions of the source: [m_headFrom, m_headTo) filtered, [m_headTo, m_tailFrom) copied,
    // [m_tailFrom, m_tailTo) filtered; one filtered region when they meet.
    std::int64_t m_headFrom = 0, m_headTo = 0, m_tailFrom = 0, m_tailTo = 0;
    std::vector<std::uint8_t> m_head, m_tail;
    std::map<int, int> m_firstCounter; // the first counter each table PID has in the output
    bool m_middleGuessed = false;      // the guess's copy was kept
};

} // namespace editengine
