/*
 * Pairs each FFmpeg object with a deleter that calls the library's matching free function, so a
 * unique_ptr releases it on every exit path. The pointers are move-only, and a null one never
 * reaches its deleter.
 */
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Owners of the FFmpeg objects the decoding filters hold. Internal to the filters library.
namespace filters {

struct AvCodecContextDeleter
{
    // The function takes the pointer's address in order to null it; here that is just the local
    // parameter.
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextDeleter>;

struct AvFrameDeleter
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;

struct AvPacketDeleter
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketDeleter>;

struct AvCodecParametersDeleter
{
    void operator()(AVCodecParameters *p) const { avcodec_parameters_free(&p); }
};
using AvCodecParametersPtr = std::unique_ptr<AVCodecParameters, AvCodecParametersDeleter>;

struct SwsContextDeleter
{
    // Unlike the other free functions used here, this one takes the pointer itself, not its
    // address.
    void operator()(SwsContext *c) const { sws_freeContext(c); }
};
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;

struct SwrContextDeleter
{
    void operator()(SwrContext *c) const { swr_free(&c); }
};
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;

} // namespace filters
