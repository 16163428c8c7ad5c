#pragma once

#include "DecoderRefusals.h"

#include "platform/av/AvPointers.h"
#include "platform/graph/Interfaces.h"

#include <QString>

extern "C" {
#include <libavformat/avformat.h>
}

#include <memory>

namespace filters {

using platform::av::AvCodecContextPtr;
using platform::av::AvFormatInputPtr;
using platform::av::AvPacketPtr;

// Decodes the k-th video or audio stream of one media file from a media time on: frames come in
// display order with their times in 100-ns units of the file. One thread at a time. Internal to the
// timeline playback.
class ClipStreamReader
{
public:
    enum class Result { Frame, End, Failed };

    // Opens the file and the stream's decoder; null (and a logged reason) when either fails, the
    // decoder is refused or the file has no such stream.
    static std::unique_ptr<ClipStreamReader> open(const QString &path, AVMediaType kind, int k,
                                                  const DecoderRefusals &refused = {});

    // Positions at the key frame at or before `mediaTime`.
    void seek(platform::graph::REFERENCE_TIME mediaTime);
    // The next decoded frame into `frame` with its start (and duration, 0 when unknown).
    Result next(AVFrame *frame, platform::graph::REFERENCE_TIME *start, platform::graph::REFERENCE_TIME *duration);

    const AVCodecParameters &parameters() const;
    // Clockwise quarter turns that show the stream's pictures upright.
    int quarterTurns() const;
    // The duration of one picture by the stream's frame rate.
    platform::graph::REFERENCE_TIME frameTime() const { return m_frameTime; }

private:
    ClipStreamReader() = default;
    // Reads the stream's first timed packet, kept for the first decode, and takes its time as the
    // origin when the header's start lies an hour or more away from it.
    void findOrigin();
    void discardOthers();
    // Reads on to the stream's next packet, kept for the decode, and answers its time (AV_NOPTS_VALUE
    // when it has none or the file ends).
    std::int64_t peekTime();
    // Opens the file anew, to be read from its first packet; false when it no longer opens.
    bool reopen();

    QString m_path;
    AvFormatInputPtr m_format;
    AvCodecContextPtr m_codec;
    AvPacketPtr m_packet;
    int m_stream = -1;
    bool m_draining = false;
    // The first packet, read at the open and not yet decoded.
    bool m_packetPending = false;
    // The stream time that is media time 0.
    std::int64_t m_origin = 0;
    // The stream time of its first packet (AV_NOPTS_VALUE when none was found).
    std::int64_t m_first = AV_NOPTS_VALUE;
    platform::graph::REFERENCE_TIME m_frameTime = 400'000;
    platform::graph::REFERENCE_TIME m_next = AV_NOPTS_VALUE;
};

// The k-th stream of a kind in a file's streams (attached pictures do not count), or -1.
int nthStream(const AVFormatContext &format, AVMediaType kind, int k);
// Opens a file for reading its stream list; null when it cannot be opened.
AvFormatInputPtr openMediaFile(const QString &path);
// Whether a decoder for the stream exists, is not refused and opens.
bool streamDecodes(const AVCodecParameters &par, const DecoderRefusals &refused = {});

} // namespace filters
