#include "components/editengine/PicturePool.h"

#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace editengine {

namespace {

// Room past each plane's end, as FFmpeg's own buffers keep for readers that run over by a few
// bytes: 16 and the widest stride alignment less one.
constexpr std::size_t kPlaneSlack = 16 + 64 - 1;

} // namespace

PicturePool::~PicturePool()
{
    for (Shape &shape : m_shapes)
        for (AVBufferPool *&planes : shape.planes)
            av_buffer_pool_uninit(&planes);
}

void PicturePool::serve(AVCodecContext *decoder)
{
    // A decoder with frame threads keeps FFmpeg's own buffers: this FFmpeg warns of any other
    // under them, for want of a mark it no longer has.
    const bool frameThreads = decoder && decoder->thread_count != 1 && (decoder->thread_type & FF_THREAD_FRAME);
    if (!decoder || frameThreads || !decoder->codec || !(decoder->codec->capabilities & AV_CODEC_CAP_DR1))
        return;
    decoder->opaque = this;
    decoder->get_buffer2 = &PicturePool::getBuffer;
}

int PicturePool::getBuffer(AVCodecContext *decoder, AVFrame *frame, int flags)
{
    const Shape *shape = decoder->codec_type == AVMEDIA_TYPE_VIDEO && !decoder->hw_frames_ctx
                             ? static_cast<PicturePool *>(decoder->opaque)->shapeFor(decoder, frame)
                             : nullptr;
    if (!shape)
        return avcodec_default_get_buffer2(decoder, frame, flags);
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        frame->data[i] = nullptr;
        frame->linesize[i] = 0;
    }
    frame->extended_data = frame->data;
    for (int i = 0; i < 4 && shape->planes[i]; ++i) {
        frame->buf[i] = av_buffer_pool_get(shape->planes[i]);
        if (!frame->buf[i]) {
            av_frame_unref(frame);
            return AVERROR(ENOMEM);
        }
        frame->data[i] = frame->buf[i]->data;
        frame->linesize[i] = shape->linesize[i];
    }
    return 0;
}

const PicturePool::Shape *PicturePool::shapeFor(AVCodecContext *decoder, const AVFrame *frame)
{
    const AVPixFmtDescriptor *desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    // Only the planar and packed layouts without a palette, of the decoder's own format (which
    // its alignment is worked out for).
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)) ||
        frame->format != decoder->pix_fmt || frame->width <= 0 || frame->height <= 0)
        return nullptr;
    std::lock_guard lock(m_lock);
    for (const Shape &shape : m_shapes)
        if (shape.format == frame->format && shape.width == frame->width && shape.height == frame->height)
            return &shape;
    // The layout of avcodec_default_get_buffer2: dimensions aligned for the codec, then the width
    // widened until every line meets its alignment.
    Shape shape;
    shape.format = frame->format;
    shape.width = frame->width;
    shape.height = frame->height;
    int w = frame->width;
    int h = frame->height;
    int align[AV_NUM_DATA_POINTERS] = {};
    avcodec_align_dimensions2(decoder, &w, &h, align);
    for (bool aligned = false; !aligned;) {
        if (av_image_fill_linesizes(shape.linesize, decoder->pix_fmt, w) < 0)
            return nullptr;
        aligned = true;
        for (int i = 0; i < 4; ++i)
            aligned = aligned && (align[i] <= 0 || shape.linesize[i] % align[i] == 0);
        w += w & ~(w - 1); // the lowest bit set in w
    }
    std::size_t sizes[4] = {};
    const std::ptrdiff_t linesizes[4] = {shape.linesize[0], shape.linesize[1], shape.linesize[2], shape.linesize[3]};
    if (av_image_fill_plane_sizes(sizes, decoder->pix_fmt, h, linesizes) < 0)
        return nullptr;
    for (int i = 0; i < 4 && sizes[i]; ++i) {
        if (sizes[i] > static_cast<std::size_t>(INT_MAX) - kPlaneSlack)
            return nullptr;
        // Zeroed when first made, as FFmpeg's own are; taken again as they come back.
        shape.planes[i] = av_buffer_pool_init(sizes[i] + kPlaneSlack, av_buffer_allocz);
        if (!shape.planes[i]) {
            for (AVBufferPool *&planes : shape.planes)
                av_buffer_pool_uninit(&planes);
            return nullptr;
        }
    }
    m_shapes.push_back(shape);
    return &m_shapes.back();
}

} // namespace editengine
