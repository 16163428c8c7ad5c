/*
 * Decodes the pictures around a seam twice, first the copied ones with the source's stream header,
 * then the whole run with the output's, and compares what comes out. check() drives both passes
 * through decode(), which hands over one picture at a time, and digest() reduces each to 64 bits,
 * so no source picture has to be kept. The verdict is left in m_what, where empty text means the
 * seam passed.
 */
#include "components/editengine/SeamCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

namespace editengine {

SeamCheck::ParametersPtr SeamCheck::copyParameters(const AVCodecParameters *from)
{
    // Null parameters give an allocated but unset copy, which names no codec, so decode() then
    // fails at finding a decoder.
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
    // Comes after the thread settings, since the pool does not serve a decoder with frame threads,
    // and before the decoder is opened.
    if (m_pictures)
        m_pictures->serve(decoder.get());
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;
    bool clean = true;
    const auto receive = [&] {
        for (;;) {
            const int r = avcodec_receive_frame(decoder.get(), frame.get());
            if (r < 0) {
                // EAGAIN (more input wanted) and end of file are the normal ways out of the loop;
                // other codes mark the run as bad.
                clean = clean && (r == AVERROR(EAGAIN) || r == AVERROR_EOF);
                return;
            }
            clean = clean && frame->decode_error_flags == 0 && !(frame->flags & AV_FRAME_FLAG_CORRUPT);
            // The frame is unreferenced right after the call, so the callback must take what it
            // needs from it at once.
            each(frame.get(), pictures++);
            av_frame_unref(frame.get());
        }
    };
    for (const AVPacket *p : packets) {
        // A null packet would start draining, so it counts as an error instead. After the first
        // error no more packets are sent, which also leaves the picture count short.
        clean = clean && p && avcodec_send_packet(decoder.get(), p) >= 0;
        receive();
    }
    (void)avcodec_send_packet(decoder.get(), nullptr);
    // Pictures held back for reordering or by frame threads come out only now, after the null
    // packet.
    receive();
    return clean;
}

std::uint64_t SeamCheck::digest(const AVFrame *frame)
{
    // Four lanes of multiply-and-rotate over the visible bytes of each line, eight at a time, mixed
    // with the picture's format and size: pictures that differ in any byte get the same digest
    // only by a chance too small to matter.
    constexpr std::uint64_t kPrime = 0x9E3779B97F4A7C15ull;
    std::uint64_t lanes[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                              0x082EFA98EC4E6C89ull};
    const auto mix = [&](std::uint64_t &lane, std::uint64_t word) {
        lane = ((lane ^ word) * kPrime);
        // A multiplication carries changes only upwards; the rotation brings the high bits down
        // for the next round.
        lane = (lane << 31) | (lane >> 33);
    };
    mix(lanes[0], static_cast<std::uint64_t>(frame->format));
    mix(lanes[1], static_cast<std::uint64_t>(frame->width));
    mix(lanes[2], static_cast<std::uint64_t>(frame->height));
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (!format)
        return 0;
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        // Rounded up: 1081 lines at half height have 541 chroma lines.
        const int height = chroma ? AV_CEIL_RSHIFT(frame->height, format->log2_chroma_h) : frame->height;
        // The visible bytes of a line, not the frame's linesize, whose padding may differ between
        // two decoders.
        const int bytes = av_image_get_linesize(static_cast<AVPixelFormat>(frame->format), frame->width, plane);
        if (bytes <= 0)
            return 0;
        mix(lanes[3], static_cast<std::uint64_t>(plane) << 32 | static_cast<std::uint32_t>(bytes));
        for (int y = 0; y < height; ++y) {
            const std::uint8_t *line = frame->data[plane] + static_cast<std::ptrdiff_t>(y) * frame->linesize[plane];
            int x = 0;
            for (; x + 32 <= bytes; x += 32)
                for (int k = 0; k < 4; ++k) {
                    std::uint64_t word;
                    std::memcpy(&word, line + x + 8 * k, sizeof word);
                    mix(lanes[k], word);
                }
            // The bytes left over, with a marker bit above each for its place: of 720 bytes, 704
            // go in blocks, then byte 705 enters lane 1 with 0x200 set.
            for (; x < bytes; ++x)
                mix(lanes[x & 3], line[x] | std::uint64_t{0x100} << (x & 31));
        }
    }
    std::uint64_t h = 0;
    for (const std::uint64_t lane : lanes) {
        h = (h ^ lane) * kPrime;
        h ^= h >> 29;
    }
    return h;
}

void SeamCheck::check()
{
    try {
        std::vector<const AVPacket *> all;
        for (const PacketPtr &p : m_packets)
            all.push_back(p.get());
        // The encoded pictures come first: of 5 packets with 3 copied, places 0 and 1 are encoded
        // and 2 to 4 are compared.
        const std::size_t encoded = m_packets.size() - static_cast<std::size_t>(m_copied);
        // The copied pictures as the source shows them.
        const std::vector<const AVPacket *> copied(all.begin() + static_cast<std::ptrdiff_t>(encoded), all.end());
        // The source's pictures are kept as digests: its decoder's buffers go back to the pool for
        // the output's.
        std::vector<std::uint64_t> original;
        int seen = 0;
        (void)decode(m_source.get(), copied, seen,
                     [&](const AVFrame *frame, int) { original.push_back(digest(frame)); });
        // The output's, the copied ones compared as they come.
        seen = 0;
        std::size_t compared = 0;
        bool same = true;
        const bool clean = decode(m_output.get(), all, seen, [&](const AVFrame *frame, int place) {
            if (static_cast<std::size_t>(place) < encoded)
                return;
            // The size test guards the index and also fails the check when the source gave fewer
            // pictures; the count after the run catches the opposite case.
            same = same && compared < original.size() && digest(frame) == original[compared];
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
        // An exception leaving the thread's function would end the program, so running out of
        // memory is reported as a failed check.
        m_what = QStringLiteral("could not be checked (out of memory)");
    }
}

} // namespace editengine
