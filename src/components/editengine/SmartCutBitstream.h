#pragma once

#include "platform/av/AvPointers.h"
#include "platform/base/BitCursor.h"
#include "platform/base/HResult.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
}

namespace editengine {

// Packed B-frames (a predicted picture and the next bidirectional one in one chunk, an empty
// picture in the chunk after) are split into one picture per chunk, the order FFmpeg's own AVI
// files use; the stream's "DivX...p" marker loses its "p". Every output of a stream with B-frames
// is written that way, so no file mixes the two.
class Unpacker
{
public:
    Unpacker() = default;
    Unpacker(const Unpacker &) = delete;
    Unpacker &operator=(const Unpacker &) = delete;

    // Sets up the filter for a stream; false when it cannot be.
    bool open(const AVStream *st)
    {
        const AVBitStreamFilter *filter = av_bsf_get_by_name("mpeg4_unpack_bframes");
        AVBSFContext *bsf = nullptr;
        const int allocated = filter ? av_bsf_alloc(filter, &bsf) : AVERROR_BSF_NOT_FOUND;
        m_bsf.reset(bsf);
        if (allocated < 0 || avcodec_parameters_copy(m_bsf->par_in, st->codecpar) < 0)
            return false;
        m_bsf->time_base_in = st->time_base;
        return av_bsf_init(m_bsf.get()) >= 0;
    }
    const AVCodecParameters *parameters() const { return m_bsf->par_out; }
    // One packet in, one out (a packed chunk gives its first picture now, the second in place of
    // the chunk after it).
    int filter(AVPacket *packet)
    {
        int r = av_bsf_send_packet(m_bsf.get(), packet);
        return r < 0 ? r : av_bsf_receive_packet(m_bsf.get(), packet);
    }
    void reset() { av_bsf_flush(m_bsf.get()); }

private:
    platform::av::AvBsfPtr m_bsf;
};

// The coding options of an MPEG-4 Part 2 stream that its pictures depend on, from its video object
// layer header: pictures encoded again must use the same, or the copied ones decode wrongly.
struct VolOptions
{
    bool found = false;
    bool supported = true; // false for sprites (GMC) and custom quantiser matrices
    int timeResolution = 0;
    bool interlaced = false;
    bool mpegQuant = false;
    bool quarterPel = false;
    bool divx = false; // the stream's user data names that encoder
};


bool startsDecoding(AVCodecID codec, const AVPacket *p);
int vopType(const AVPacket *p);
bool hasVolHeader(const AVPacket *p);
bool containsText(const std::uint8_t *data, int size, QByteArrayView text);
VolOptions parseVol(const std::uint8_t *data, std::size_t size);
HRESULT streamVol(const AVStream *st, const AVPacket *key, VolOptions &vol, QString &errorText);
bool sameWmv2Options(const AVCodecParameters *stream, const AVCodecContext *encoder);

} // namespace editengine
