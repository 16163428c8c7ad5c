#include "components/editengine/SeamCheck.h"

#include <algorithm>
#include <cstddef>
#include <new>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace editengine {

SeamCheck::ParametersPtr SeamCheck::copyParameters(const AVCodecParameters *from)
{
    ParametersPtr copy(avcodec_parameters_alloc());
    if (copy && from && avcodec_parameters_copy(copy.get(), from) < 0)
        copy.reset();
    return copy;
}

bool SeamCheck::decode(const AVCodecParameters *parameters, const std::vector<const AVPacket *> &packets, int &pictures,
                       const std::function<void(const AVFrame *, int)> &each) const
{
    const AVCodec *codec = parameters ? avcodec_find_decoder(parameters->codec_id) : nullptr;
    CodecPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    FramePtr frame(av_frame_alloc());
    if (!decoder || !frame || avcodec_parameters_to_context(decoder.get(), parameters) < 0)
        return false;
    // A head of many pictures decodes with frame threads, a few pictures without.
    decoder->thread_count = packets.size() > 4 ? 4 : 1;
    decoder->thread_type = FF_THREAD_FRAME;
    if (m_pictures)
        m_pictures->serve(decoder.get());
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    bool clean = true;
    const auto receive = [&] {
        for (;;) {
            const int r = avcodec_receive_frame(decoder.get(), frame.get());
            if (r < 0) {
                clean = clean && (r == AVERROR(EAGAIN) || r == AVERROR_EOF);
                return;
            }
            clean = clean && frame->decode_error_flags == 0 && !(frame->flags & AV_FRAME_FLAG_CORRUPT);
            each(frame.get(), pictures++);
            av_frame_unref(frame.get());
        }
    };
    for (const AVPacket *p : packets) {
        clean = clean && p && avcodec_send_packet(decoder.get(), p) >= 0;
        receive();
    }
    (void)avcodec_send_packet(decoder.get(), nullptr);
    receive();
    return clean;
}

bool SeamCheck::samePicture(const AVFrame *a, const AVFrame *b)
{
    if (a->format != b->format || a->width != b->width || a->height != b->height)
        return false;
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(a->format));
    if (!format)
        return false;
    for (int plane = 0; plane < 4 && a->data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int height = chroma ? AV_CEIL_RSHIFT(a->height, format->log2_chroma_h) : a->height;
        const int bytes = av_image_get_linesize(static_cast<AVPixelFormat>(a->format), a->width, plane);
        if (!b->data[plane] || bytes <= 0)
            return false;
        for (int y = 0; y < height; ++y)
            if (!std::equal(a->data[plane] + y * a->linesize[plane],
                            a->data[plane] + y * a->linesize[plane] + bytes, b->data[plane] + y * b->linesize[plane]))
                return false;
    }
    return true;
}

void SeamCheck::check()
{
    try {
        std::vector<const AVPacket *> all;
        for (const PacketPtr &p : m_packets)
            all.push_back(p.get());
        const std::size_t encoded = m_packets.size() - static_cast<std::size_t>(m_copied);
        // The copied pictures as the source shows them.
        const std::vector<const AVPacket *> copied(all.begin() + static_cast<std::ptrdiff_t>(encoded), all.end());
        std::vector<FramePtr> original;
        int seen = 0;
        (void)decode(m_source.get(), copied, seen,
                     [&](const AVFrame *frame, int) { original.push_back(cloneFrame(frame)); });
        // The output's, the copied ones compared as they come.
        seen = 0;
        std::size_t compared = 0;
        bool same = true;
        const bool clean = decode(m_output.get(), all, seen, [&](const AVFrame *frame, int place) {
            if (static_cast<std::size_t>(place) < encoded)
                return;
            same = same && compared < original.size() && samePicture(frame, original[compared].get());
            ++compared;
        });
        if (!clean || seen != static_cast<int>(all.size()))
            m_what = QStringLiteral("decodes %1 of %2 pictures%3")
                         .arg(seen)
                         .arg(all.size())
                         .arg(clean ? QString() : QStringLiteral(" with errors"));
        else if (!same || compared != original.size())
            m_what = QStringLiteral("shows the %1 pictures copied after it otherwise than the source").arg(m_copied);
    } catch (const std::bad_alloc &) {
        m_what = QStringLiteral("could not be checked (out of memory)");
    }
}

} // namespace editengine
