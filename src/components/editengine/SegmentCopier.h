#pragma once

#include "components/editengine/StreamCopyInternal.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/JoinedStream.h"
#include "components/editengine/MediaIo.h"
#include "platform/av/AvPointers.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace editengine {

using platform::av::AvCodecParametersPtr;

// --- Copying one segment ---

// Where each input stream goes: the output stream index, -1 when not copied.
struct Route
{
    std::vector<int> output;
    int reference = -1; // the input video stream that decides where cuts fall
    // Per input stream of a source joined after the first, the repacking its packets need.
    std::vector<std::shared_ptr<const JoinedStream>> repack;

    // The output stream of an input stream, -1 when it is not copied; streams the demuxer finds
    // after the route was built (a program that gains one midway) are not.
    int outputOf(int stream) const
    {
        return stream >= 0 && stream < static_cast<int>(output.size()) ? output[stream] : -1;
    }
    const JoinedStream *repackOf(int stream) const
    {
        return stream >= 0 && stream < static_cast<int>(repack.size()) ? repack[stream].get() : nullptr;
    }
};

// The output's streams as the first source of a join made them, which later sources must fit.
struct JoinTarget
{
    struct Stream
    {
        Kind kind = Kind::Other;
        AvCodecParametersPtr parameters;
        QByteArray displayMatrix; // the first source's, empty when none
    };
    std::vector<Stream> streams;
};

JoinTarget joinTargetOf(const std::vector<const AVStream *> &templates);

struct SegmentRequest
{
    Range range;
    std::int64_t offset = 0;
    // Companion segments take the main output's window exactly instead of searching key frames.
    bool forced = false;
    std::int64_t forcedOrigin = 0;
    std::int64_t forcedEnd = kEnd;
    // The fragment's sound is replaced by silence of the same length.
    bool silent = false;
    // A source whose data ends before the time its header tells is cut as far as it goes.
    bool acceptShort = false;
};

class SegmentCopier
{
public:
    SegmentCopier(InputFile &in, const Route &route, Muxer &mux, RunContext &context)
        : m_in(in), m_route(route), m_mux(mux), m_context(context)
    {}

    // Progress of the segment, 0..100, reported through this.
    std::function<void(int)> onProgress;

    HRESULT run(const SegmentRequest &request, SegmentResult &result, QString &errorText);

private:
    HRESULT send(const AVPacket *p);
    HRESULT emitOther(const AVPacket *p, bool final);
    HRESULT flushPending(bool final);
    // The steps of run, in order.
    HRESULT findStart(std::int64_t wanted, CleanStart &start, QString &errorText);
    HRESULT openSilence();
    HRESULT replayStart(CleanStart &start);
    HRESULT copyPackets(QString &errorText);
    HRESULT finishStreams();
    void endFragment(std::int64_t wanted, std::int64_t askedStop);
    HRESULT pushVideo(PacketPtr p);

    InputFile &m_in;
    const Route &m_route;
    Muxer &m_mux;
    RunContext &m_context;

    // The input video stream that decides where cuts fall; -1 for a forced segment.
    int m_ref = -1;
    std::int64_t m_origin = 0;
    std::int64_t m_shift = 0;
    std::int64_t m_stop = kEnd;
    // The reference video's end, while it is being chosen; then m_videoEnd holds it.
    std::unique_ptr<PictureEnd> m_picture;
    bool videoDone() const { return !m_picture || m_picture->done(); }
    std::int64_t m_videoEnd = kEnd;
    // Other streams' packets near the stop, kept until the video's end is known.
    std::vector<PacketPtr> m_pending;
    std::int64_t m_otherEnd = 0;
    // Muted fragment: the audio outputs get silence instead of the source's sound.
    bool m_silent = false;
    std::int64_t m_offset = 0;
    std::vector<std::pair<int, std::unique_ptr<SilenceEncoder>>> m_silence;
    HRESULT fillSilence(std::int64_t until, bool last);
    // A joined source's packet as the output takes it.
    PacketPtr m_repacked;
    QString *m_errorText = nullptr;
};

} // namespace editengine
