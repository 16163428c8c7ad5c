#pragma once

#include <deque>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace editengine {

// Buffers for the pictures a frame-accurate cut decodes, kept for the whole cut: each decoder of
// the cut (the heads', the seams' checks) takes its pictures' buffers from here, so that a buffer
// one decoder is done with serves the next instead of fresh memory, which the system zeroes and
// maps page by page. Any thread; a decoder's frame threads too.
class PicturePool
{
public:
    PicturePool() = default;
    // The buffers still held by pictures are freed when the last of them is unreferenced.
    ~PicturePool();
    PicturePool(const PicturePool &) = delete;
    PicturePool &operator=(const PicturePool &) = delete;

    // Has `decoder`, not yet opened, take its pictures' buffers from the pool (unless it decodes
    // with frame threads). The pool must outlive the decoder (not its pictures).
    void serve(AVCodecContext *decoder);

private:
    // The decoder's get_buffer2.
    static int getBuffer(AVCodecContext *decoder, AVFrame *frame, int flags);
    // The planes of pictures of one format and size, laid out as FFmpeg's own buffers are.
    struct Shape
    {
        int format = -1;
        int width = 0;
        int height = 0;
        int linesize[4] = {};
        AVBufferPool *planes[4] = {};
    };
    // The shape of `frame` as `decoder` lays it out; null when it can't be had.
    const Shape *shapeFor(AVCodecContext *decoder, const AVFrame *frame);

    std::mutex m_lock;
    // Guarded by m_lock; a shape stays in its place (its pools are used unlocked) until the
    // destructor.
    std::deque<Shape> m_shapes;
};

} // namespace editengine
