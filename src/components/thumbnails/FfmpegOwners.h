/*
 * Gives each FFmpeg object a std::unique_ptr whose deleter calls the matching FFmpeg release
 * function, so resetting the owner or leaving its scope frees the object.
 */
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

// Owners of the FFmpeg objects the thumbnail library holds. Internal to the library.
namespace thumbnails {

struct AvFrameDeleter
{
    // FFmpeg takes the pointer's address and clears it; only this local copy is cleared.
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;

struct AvPacketDeleter
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketDeleter>;

struct AvCodecDeleter
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
using AvCodecPtr = std::unique_ptr<AVCodecContext, AvCodecDeleter>;

struct AvCodecParametersDeleter
{
    void operator()(AVCodecParameters *p) const { avcodec_parameters_free(&p); }
};
using AvCodecParametersPtr = std::unique_ptr<AVCodecParameters, AvCodecParametersDeleter>;

struct SwsDeleter
{
    // Unlike the others, this function takes the pointer itself.
    void operator()(SwsContext *s) const { sws_freeContext(s); }
};
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;

} // namespace thumbnails
