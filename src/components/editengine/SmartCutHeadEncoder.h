#pragma once

#include "components/editengine/MediaIo.h"
#include "components/editengine/SmartCutBitstream.h"
#include "components/editengine/SmartCutInternal.h"

#include "platform/base/HResult.h"

#include <QString>

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace editengine {

// How pictures encoded again are made.
struct EncoderOptions
{
    QString name;
    std::int64_t bitRate = 0;
    VolOptions vol;
    // The stream has B-frames: the pictures are coded as if they could have them too (a decoder
    // keeps one reorder delay across the seam) though only I and P pictures are made.
    bool reordered = false;
    bool intraOnly = false;
    int threads = 0;   // slice threads, 0 as many as there are cores
    int quantizer = 0; // a fixed quantiser (see HeadEncoder::setQuantizer), 0 for the rate
};

// Encodes the pictures before the first copied key frame so that they fit the stream's header.
class HeadEncoder
{
public:
    // Opens the encoder for the stream's pictures, the first of which is `first`.
    HRESULT open(const AVStream *st, const AVFrame *first, const EncoderOptions &options, QString &errorText);

    // A frame (null drains); each packet goes to `sink` in the encoder's time base, in display order.
    template <typename Sink>
    HRESULT encode(AVFrame *frame, const AVStream *st, QString &errorText, Sink &&sink)
    {
        if (frame) {
            frame->pict_type = m_reordered ? AV_PICTURE_TYPE_P : AV_PICTURE_TYPE_NONE;
            frame->quality = m_quality;
            frame->pts = av_rescale_q(frame->pts, st->time_base, m_timeBase);
            // A picture taken again (at another quantiser) goes in a whole number of days later:
            // the encoder takes only rising times, and the time its pictures carry is the time
            // of day, which stays the same.
            if (m_lastPts != AV_NOPTS_VALUE && frame->pts + m_shift <= m_lastPts)
                m_shift += std::int64_t{86400} * m_timeBase.den;
            frame->pts += m_shift;
            m_lastPts = frame->pts;
        }
        int r = avcodec_send_frame(m_ctx.get(), frame);
        if (r < 0 && r != AVERROR_EOF) {
            errorText = QStringLiteral("Can't encode the fragment's first pictures (%1)").arg(avErrorText(r));
            return hresultFromAv(r);
        }
        PacketPtr packet(av_packet_alloc());
        if (!packet)
            return E_OUTOFMEMORY;
        for (;;) {
            r = avcodec_receive_packet(m_ctx.get(), packet.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return S_OK;
            if (r < 0)
                return hresultFromAv(r);
            if (packet->pts != AV_NOPTS_VALUE)
                packet->pts -= m_shift;
            packet->dts = packet->pts;
            const HRESULT hr = sink(packet.get());
            av_packet_unref(packet.get());
            if (FAILED(hr))
                return hr;
        }
    }

    // The pictures from the next one on are coded at `quantizer`; for an encoder opened with a
    // fixed quantiser. A picture may be encoded again after it, at another quantiser.
    void setQuantizer(int quantizer) { m_quality = quantizer * FF_QP2LAMBDA; }

private:
    CodecPtr m_ctx;
    AVRational m_timeBase{1, 1};
    bool m_reordered = false;
    int m_quality = 0;
    std::int64_t m_lastPts = AV_NOPTS_VALUE; // the encoder's time of the last picture taken
    std::int64_t m_shift = 0;                // added to the pictures' times, taken off the packets'

public:
    AVRational timeBase() const { return m_timeBase; }
};

// The bit rate of the group of pictures around `from` (stream time base), from the container's
// index: the bytes from the key frame at or before it to the next key frame after it. The
// stream's or file's rate when the index tells nothing.
std::int64_t indexedBitRate(const AVFormatContext *ctx, AVStream *st, std::int64_t from);

// How many pictures each encoder of a head takes, so that every core has some: the head runs from
// `start` (100-ns) to the next key frame by the index, a second's worth without it.
int headRunLength(AVStream *vs, std::int64_t start, std::int64_t frameDuration);

} // namespace editengine
