#pragma once

#include <memory>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
}

// Owners of the FFmpeg objects the engine holds. Internal to the engine.
namespace editengine {

struct AvPacketDeleter
{
    void operator()(AVPacket *p) const { av_packet_free(&p); }
};
using AvPacketPtr = std::unique_ptr<AVPacket, AvPacketDeleter>;

struct AvFrameDeleter
{
    void operator()(AVFrame *f) const { av_frame_free(&f); }
};
using AvFramePtr = std::unique_ptr<AVFrame, AvFrameDeleter>;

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

// A new reference to a packet's data, with its properties. Throws std::bad_alloc when none can be
// made, so that no null packet ever takes a place among those kept (the engine reports the throw
// at its boundary).
inline AvPacketPtr clonePacket(const AVPacket *p)
{
    AvPacketPtr copy(av_packet_clone(p));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

// A new reference to a frame's data, with its properties; throws std::bad_alloc as clonePacket.
inline AvFramePtr cloneFrame(const AVFrame *f)
{
    AvFramePtr copy(av_frame_clone(f));
    if (!copy)
        throw std::bad_alloc();
    return copy;
}

} // namespace editengine
