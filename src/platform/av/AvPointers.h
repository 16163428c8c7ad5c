#pragma once

#include <cstdint>
#include <memory>
#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

// Owners of every FFmpeg object the program holds, one deleter per kind, for the libraries at the
// FFmpeg edge (engine, filters, thumbnails). Each library links the FFmpeg libraries it calls; a
// deleter it never uses costs it nothing.
namespace platform::av {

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

struct AvCodecContextDeleter
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
using AvCodecContextPtr = std::unique_ptr<AVCodecContext, AvCodecContextDeleter>;

struct AvCodecParametersDeleter
{
    void operator()(AVCodecParameters *p) const { avcodec_parameters_free(&p); }
};
using AvCodecParametersPtr = std::unique_ptr<AVCodecParameters, AvCodecParametersDeleter>;

struct AvParserDeleter
{
    void operator()(AVCodecParserContext *p) const { av_parser_close(p); }
};
using AvParserPtr = std::unique_ptr<AVCodecParserContext, AvParserDeleter>;

struct AvBsfDeleter
{
    void operator()(AVBSFContext *b) const { av_bsf_free(&b); }
};
using AvBsfPtr = std::unique_ptr<AVBSFContext, AvBsfDeleter>;

// An input context from avformat_open_input. avformat_open_input frees the context it is given
// when it fails, so the context is handed to it raw and owned here only once it succeeded. A
// context opened over an AVIO context of our own (AVFMT_FLAG_CUSTOM_IO) leaves that to its owner,
// which must be declared before this one, so that it is freed after it.
struct AvFormatInputDeleter
{
    void operator()(AVFormatContext *c) const { avformat_close_input(&c); }
};
using AvFormatInputPtr = std::unique_ptr<AVFormatContext, AvFormatInputDeleter>;

// An output context from avformat_alloc_output_context2. Its AVIO context is not its own: one
// opened by avio_open belongs to an AvIoPtr (avio_closep), one of our own to an AvIoContextPtr.
struct AvFormatOutputDeleter
{
    void operator()(AVFormatContext *c) const { avformat_free_context(c); }
};
using AvFormatOutputPtr = std::unique_ptr<AVFormatContext, AvFormatOutputDeleter>;

// An AVIO context of our own from avio_alloc_context, with the av_malloc'd buffer it works in
// (which may have been replaced by FFmpeg meanwhile).
struct AvIoContextDeleter
{
    void operator()(AVIOContext *io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
using AvIoContextPtr = std::unique_ptr<AVIOContext, AvIoContextDeleter>;

// An AVIO context of our own over a new buffer of `bufferSize` bytes; null when either can't be had.
inline AvIoContextPtr makeIoContext(int bufferSize, bool writable, void *opaque,
                                    int (*read)(void *, std::uint8_t *, int),
                                    int (*write)(void *, std::uint8_t *, int),
                                    std::int64_t (*seek)(void *, std::int64_t, int))
{
    auto *buffer = static_cast<std::uint8_t *>(av_malloc(static_cast<std::size_t>(bufferSize)));
    if (!buffer)
        return nullptr;
    AVIOContext *io = avio_alloc_context(buffer, bufferSize, writable ? 1 : 0, opaque, read, write, seek);
    if (!io)
        av_free(buffer);
    return AvIoContextPtr(io);
}

// An AVIO context from avio_open: closing it flushes it and closes its file.
struct AvIoDeleter
{
    void operator()(AVIOContext *io) const { avio_closep(&io); }
};
using AvIoPtr = std::unique_ptr<AVIOContext, AvIoDeleter>;

struct SwsContextDeleter
{
    void operator()(SwsContext *c) const { sws_freeContext(c); }
};
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;

struct SwrContextDeleter
{
    void operator()(SwrContext *c) const { swr_free(&c); }
};
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;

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

} // namespace platform::av
