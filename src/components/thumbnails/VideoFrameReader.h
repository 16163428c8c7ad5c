#pragma once

#include "components/filters/MediaDemuxer.h"

#include "platform/base/HResult.h"
#include "platform/base/Time.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

struct AVFrame;

namespace thumbnails {

// Decodes the pictures of one video stream of a media file: the picture shown at a time, decoded
// from the key frame before it, or decoded on from the last answer when the time lies later in the
// same group of pictures. One thread at a time.
class VideoFrameReader
{
public:
    VideoFrameReader();
    ~VideoFrameReader();
    VideoFrameReader(const VideoFrameReader &) = delete;
    VideoFrameReader &operator=(const VideoFrameReader &) = delete;

    // S_OK with a video stream ready to decode, S_FALSE when the media has none, a failure when it
    // cannot be read or its video cannot be decoded.
    [[nodiscard]] HRESULT open(const QString &path, std::int32_t fileType, const QString &indexPath,
                               int videoNumber);
    void close();
    bool hasVideo() const;
    platform::RefTime duration() const;

    // The last picture starting at or before `time` (the first before it starts, the last past the
    // end): S_OK with `frame` pointing at a picture the reader keeps until its next call; S_FALSE
    // without video or picture.
    [[nodiscard]] HRESULT frameAt(platform::RefTime time, const AVFrame *&frame);
    // Clockwise quarter turns that show the stream's pictures upright.
    int quarterTurns() const;
    // Pictures decoded since the open: what an answer cost.
    std::int64_t picturesDecoded() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace thumbnails
