#pragma once

#include "ByteStream.h"
#include "ContainerKind.h"
#include "StreamMediaType.h"

#include "platform/base/HResult.h"
#include "platform/base/Time.h"
#include "platform/graph/MediaType.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct AVCodecParameters;

namespace mediaindex {
struct MediaIndexFile;
}

namespace filters {

// One stream a demultiplexer offers as an output pin.
struct DemuxStream
{
    StreamKind kind = StreamKind::Other;
    platform::graph::MediaType mediaType;
    // "Video 1", "Audio 2 (Prog# 1) lang:deu": the kind, its number, the program, the language.
    QString pinName;
    QString language;       // ISO 639-2 code, empty when the file names none
    int programNumber = -1; // -1 outside programs
    platform::RefTime duration = 0;
    bool interlaced = false;
    int quarterTurns = 0; // clockwise turns that show the pictures upright (the media type carries them too)
};

// One compressed sample of a stream, times relative to the start of the file (100-ns units).
struct DemuxPacket
{
    int stream = -1; // index into MediaDemuxer::streams()
    std::vector<std::uint8_t> data;
    bool hasTime = false;
    platform::RefTime start = 0;
    platform::RefTime stop = 0; // start when the duration is unknown
    bool keyFrame = false;
    bool discontinuity = false; // first sample after open or a seek
};

// Demultiplexes a byte stream with libavformat for one container identity. Opens refuse content
// of another container. One thread at a time (the owning filter serialises calls).
class MediaDemuxer
{
public:
    MediaDemuxer();
    ~MediaDemuxer();
    MediaDemuxer(const MediaDemuxer &) = delete;
    MediaDemuxer &operator=(const MediaDemuxer &) = delete;
    MediaDemuxer(MediaDemuxer &&) noexcept;
    MediaDemuxer &operator=(MediaDemuxer &&) noexcept;

    // Probes the content and opens it when it is a container this identity reads; otherwise
    // VFW_E_UNSUPPORTED_STREAM (another container) or VFW_E_INVALID_FILE_FORMAT (unreadable).
    [[nodiscard]] HRESULT open(std::shared_ptr<ByteStream> bytes, ContainerKind kind);
    void close();
    bool isOpen() const;

    ContainerKind kind() const;
    // The streams offered as pins, in the container's stream order.
    const std::vector<DemuxStream> &streams() const;
    platform::RefTime duration() const;
    // The MPEG-2 demultiplexer's stream type; None for other identities.
    MpegStreamType mpegStreamType() const;

    // The next packet of an offered stream: S_OK, S_FALSE at the end, or a failure.
    [[nodiscard]] HRESULT readPacket(DemuxPacket &packet);
    // Repositions so that the next packets start at the key frame at or before `target` of the
    // first video stream (of the first stream when there is no video).
    [[nodiscard]] HRESULT seek(platform::RefTime target);

    // Seek points of an index file made for this content (null: none). A seek then starts reading
    // at the indexed key frame at or before the target instead of searching for it; an index whose
    // media size is not this content's is not used.
    void setSeekIndex(std::shared_ptr<const mediaindex::MediaIndexFile> index);

    // Times of the key frames the container indexes for a stream, as the index holds them (decode
    // times where the container stores those), all of them from the open on: a Matroska file's cues
    // are read for it.
    std::vector<platform::RefTime> keyFrameTimes(int stream) const;

    // The decoder set-up of an offered stream (codec, picture size, extra data), copied into
    // parameters the caller allocated; false for a stream out of range or a failed copy.
    bool copyCodecParameters(int stream, AVCodecParameters *parameters) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace filters
