#pragma once

#include "components/editengine/MediaIo.h"
#include "components/editengine/PicturePool.h"
#include "components/editengine/SeamCheck.h"
#include "components/editengine/SmartCutBitstream.h"
#include "components/editengine/SmartCutInternal.h"
#include "components/editengine/TaskRunner.h"

#include "platform/base/HResult.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

// One output of a frame-accurate cut: its fragments cut one after the other into one muxer, the
// pictures before each first copied key frame encoded again. Worker thread.
namespace editengine {

// Copied pictures decoded after each stretch of pictures encoded again.
inline constexpr int kCopiedChecked = 3;

// The video stream a frame-accurate cut works on, or -1 when the file does not qualify.
int smartVideoStream(const InputFile &in);

// A clip's fragment in its file's times (100-ns): from `start` to `stop` (kEnd: to the end).
struct FragmentRange
{
    std::int64_t fileStart = 0;
    std::int64_t start = 0;
    std::int64_t stop = 0;
};
FragmentRange fragmentRange(const InputFile &in, const KVN_TimeLineClip &clip);

class SmartGroup
{
public:
    // `groupIndex` of `groups` in the task, for its progress.
    SmartGroup(const KVN_TimeLineGroup &group, int groupIndex, int groups, int firstInput, int outputIndex,
               JobState &job, RunContext &context, QString &errorText, OpenedSources *opened);
    ~SmartGroup();
    SmartGroup(const SmartGroup &) = delete;
    SmartGroup &operator=(const SmartGroup &) = delete;

    // Cuts the group's output. A fragment whose head or tail can't be encoded again, or whose seam
    // fails its check, is cut again at key-frame accuracy, the others staying frame-accurate; the
    // reasons are logged.
    HRESULT run();

private:
    // A fragment's cut: its packets are read by readAll, the video handed to video() and the audio
    // written by overlap with the fragment.
    class FragmentCut
    {
    public:
        FragmentCut(SmartGroup &group, InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset);
        virtual ~FragmentCut() = default;
        FragmentCut(const FragmentCut &) = delete;
        FragmentCut &operator=(const FragmentCut &) = delete;

    protected:
        // The packets read while checking the seek, then the file's, to its end or until the video is
        // done and the file's times are well past the stop.
        HRESULT readAll();
        // The next packet of the file.
        virtual int read(AVPacket *p);
        // A packet's time for the progress and the end of the reading (100-ns).
        virtual std::int64_t timeOf(const AVPacket *p) const = 0;
        virtual HRESULT video(const AVPacket *p, std::int64_t t) = 0;
        virtual bool videoDone() const = 0;
        // Only the fragment's video and chosen audio are read.
        void chooseStreams();
        // Audio by overlap with the fragment, never cut at the seam.
        HRESULT writeAudio(const AVPacket *p);
        const AVStream *stream() const { return m_in.context()->streams[m_video]; }

        SmartGroup &m_group;
        InputFile &m_in;
        const KVN_TimeLineClip &m_clip;
        const int m_clipIndex;
        const std::int64_t m_offset; // where the fragment starts in the output (100-ns)
        const int m_video;
        const std::int64_t m_fileStart;
        std::int64_t m_start;
        const std::int64_t m_stop;
        std::int64_t m_shift = 0;       // from the file's times to the output's (100-ns)
        std::vector<PacketPtr> m_early; // packets read while checking the seek
        bool m_firstVideoDone = false;  // the first of them that is video was handed to video() already
        PacketPtr m_packet{av_packet_alloc()};
    };
    class ClipCut;
    class ReorderedCut;
    struct ClipCutDeleter
    {
        void operator()(ClipCut *cut) const;
    };
    using ClipCutPtr = std::unique_ptr<ClipCut, ClipCutDeleter>;

    // One attempt at the whole output, the fragments in m_keyFrameOnly cut at key-frame accuracy:
    // `path` is the output's; `reason` tells why a seam failed its check.
    HRESULT cutAll(QString &path, QString &reason);
    // Marks a failure of the pictures encoded again (not of reading or writing) in the fragment
    // being cut; it may be cut at key-frame accuracy instead.
    HRESULT encodingFailed(HRESULT hr);
    // The start of a fragment cut at key-frame accuracy: the time of the key frame at or before
    // `start` (100-ns); `start` when there is none. The file is left anywhere: the caller seeks.
    HRESULT keyFrameAtOrBefore(InputFile &in, int v, std::int64_t start, std::int64_t &keyTime);
    // The fragment of a stream without B-frames: its head is started first, before the output is
    // created, for its decoding is the longest part of the cut; `cut` must be dropped before `in`.
    HRESULT startClip(InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset, ClipCutPtr &cut);
    HRESULT cutClip(ClipCut &cut, std::int64_t &length);
    // A fragment whose head is left to encode into its room is kept, with its source, until the
    // output is complete, so that the rest of the output is cut and finished meanwhile; past two
    // kept, the oldest is finished at once.
    HRESULT keepHead(std::unique_ptr<InputFile> &source, ClipCutPtr &cut, int clipIndex);
    // Waits for the heads kept, in order, and hands their packets to their rooms.
    HRESULT finishKeptHeads();
    // The fragment of a stream with B-frames.
    HRESULT cutReordered(InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset,
                         std::int64_t &length);
    // Encodes `pictures` (display order, emptied) to fit the stream's header; `sink` takes each
    // packet with its time base.
    template <typename Sink>
    HRESULT encodePictures(const AVStream *st, std::vector<FramePtr> &pictures, std::int64_t bitRate,
                           const VolOptions &headerVol, Sink &&sink);
    // Checks that the clip's fragment lies within the source's data and tells the muxer what the
    // output's streams should hold of it.
    HRESULT planFragment(const InputFile &in, const KVN_TimeLineClip &clip, int video, const std::vector<int> &audio);
    // Hands a video packet to the muxer and to the seam check being collected.
    HRESULT writeVideo(const AVPacket *p, AVRational timeBase, std::int64_t shift, bool copied);
    // Progress at `t` (100-ns) of the clip `clipIndex`, cut from `start` to `stop`: the clip's share
    // of the output and the output's of the task.
    void reportProgress(int clipIndex, std::int64_t t, std::int64_t start, std::int64_t stop);
    // Starts collecting a seam's packets; the check starts when its first copied ones are in.
    void openCheck();
    void closeCheck();
    // The fragments the run's fault plan spoils (its failedHead and wrongReference), -1 for none.
    int failedHead() const { return m_context.faults() ? m_context.faults()->failedHead : -1; }
    int wrongReference() const { return m_context.faults() ? m_context.faults()->wrongReference : -1; }

    const KVN_TimeLineGroup &m_group;
    const int m_groupIndex;
    const int m_groups;
    const int m_firstInput;
    const int m_outputIndex;
    JobState &m_job;
    RunContext &m_context;
    QString &m_errorText;
    OpenedSources *m_opened;
    // The buffers of the pictures the cut decodes, shared by its heads and seam checks; declared
    // before them, as they hold it too.
    const std::shared_ptr<PicturePool> m_pictures = std::make_shared<PicturePool>();
    Muxer m_mux;
    std::vector<int> m_audioOutput; // by input stream: output stream of an audio stream, else -1
    std::vector<std::unique_ptr<SeamCheck>> m_checks;
    SeamCheck *m_collecting = nullptr;
    std::vector<std::vector<PacketPtr>> m_rooms; // by room: the packets written into it at the end
    // The fragments whose heads are still encoded into their rooms, each with the source its head
    // reads (the cut is dropped first).
    struct KeptHead
    {
        std::unique_ptr<InputFile> source;
        ClipCutPtr cut;
        int clip = -1;
    };
    std::vector<KeptHead> m_keptHeads;
    std::vector<bool> m_keyFrameOnly;                    // by fragment: cut at key-frame accuracy
    int m_clip = -1;                                     // the fragment being cut
    const AVCodecParameters *m_clipParameters = nullptr; // its source's video stream header
    int m_failedClip = -1;                               // the fragment whose encoding failed
    // The stream header of a file joined after the first (MPEG-4 Part 2), due before its first
    // copied picture when no picture encoded again, which carries its own, comes first: the
    // output's header is the first file's, and the copied pictures need their own options.
    QByteArray m_clipHeader;
    bool m_headerDue = false;
    const std::uint64_t m_roomToken = QRandomGenerator::system()->generate64();
};

} // namespace editengine
