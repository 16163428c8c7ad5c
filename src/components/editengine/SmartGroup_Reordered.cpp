#include "components/editengine/SmartGroup.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/SmartCutHeadEncoder.h"
#include "components/editengine/SmartCutHeadPipeline.h"
#include "components/editengine/SmartComponents.h"

#include <algorithm>

namespace editengine {

// Frame-accurate cut of a stream with B-frames (MPEG-4 Part 2), worked in groups: an I or P picture
// with the B-frames that follow it in decode order and are shown before it. Decoders show a B-frame
// at its own chunk's time and hold an I or P picture until the next one arrives, so that picture is
// shown at the next I or P chunk's time. The head is the pictures from the start up to the first key
// frame shown at or after it, including the B-frames after that key frame which refer back to the
// group before it (they are dropped from the copy); the tail is the B-frames shown before the end
// whose later reference is shown after it. Both are decoded and encoded again as I and P pictures,
// the rest is copied. Output chunks are numbered anew, one per picture, so the reorder delay carries
// across every seam.
class SmartGroup::ReorderedCut : public FragmentCut
{
public:
    ReorderedCut(SmartGroup &group, InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset);

    HRESULT run(std::int64_t &length);

private:
    enum class Phase { Head, Copy, Done };

    // The next packet, video unpacked (read on while the filter keeps a video packet back).
    int read(AVPacket *p) override;
    // Decode time, the order groups are resolved in.
    std::int64_t timeOf(const AVPacket *p) const override;
    HRESULT video(const AVPacket *p, std::int64_t t) override;
    bool videoDone() const override { return m_phase == Phase::Done; }

    // The key frame shown at or before the start: the container's index finds one at or before it
    // in decode order, which is shown later; the one before it is taken while it is shown after
    // the start. Reading from the file's start is the fallback.
    HRESULT seekStart();
    HRESULT rewind();
    // At key-frame accuracy the fragment starts at the key frame shown at or before the start: the
    // one the seek found, else the last one read from the file's start.
    HRESULT keyFrameStart(bool fromStart);
    HRESULT openDecoder(CodecPtr &decoder);
    // Feeds a packet (null drains) and keeps the pictures shown in [from, until).
    HRESULT decode(AVCodecContext *dec, const AVPacket *p, std::int64_t from, std::int64_t until);
    HRESULT writeChunk(const AVPacket *p, bool copied);
    // Encodes the pictures kept; the rate from `bytes` over `span` (100-ns) of the source.
    HRESULT encode(std::int64_t bytes, std::int64_t span, const VolOptions &vol);
    // The head: decoded and encoded on other threads (see HeadPipeline), written when complete.
    HRESULT startHead(const AVPacket *key);
    HRESULT finishHead(std::int64_t until);
    // The B-frames shown before the end whose later reference is cut off: decoded from the last
    // copied key frame and encoded again.
    HRESULT encodeTail();
    HRESULT copyKey(std::int64_t shown);
    // Handles the group once the time its I or P picture is shown is known.
    HRESULT resolve(std::int64_t shown);

    const AVRational m_tb;
    const AVCodecID m_codecId;
    // One chunk (AVI gives each its own tick); a picture is shown one chunk after its own, and the
    // audio moves with it.
    const std::int64_t m_frame;
    const bool m_keyFrameOnly;
    Unpacker m_unpacker;
    PacketPtr m_chunk{av_packet_alloc()};
    FramePtr m_frameBuffer{av_frame_alloc()};
    const AVCodec *m_codec = nullptr;
    std::int64_t m_keyShown = AV_NOPTS_VALUE; // when the key frame the seek found is shown
    std::vector<FramePtr> m_pictures;
    std::int64_t m_lastShown = AV_NOPTS_VALUE; // m_tb
    std::int64_t m_chunks = 0;                 // written to the output
    Phase m_phase = Phase::Head;
    bool m_gopStarted = false;
    VolOptions m_headerVol;
    std::unique_ptr<HeadPipeline> m_pipeline;
    std::vector<PacketPtr> m_groupPackets; // decode order: an I or P picture, then its B-frames
    std::vector<PacketPtr> m_sinceKey;     // copied from the last key frame on, for the tail
    std::int64_t m_sinceKeyBytes = 0;
    std::int64_t m_lastCopiedShown = 0;
    std::int64_t m_lastVideo = 0;
};

template <typename Sink>
HRESULT SmartGroup::encodePictures(const AVStream *st, std::vector<FramePtr> &pictures, std::int64_t bitRate,
                                   const VolOptions &headerVol, Sink &&sink)
{
    if (pictures.empty())
        return S_OK;
    const AVCodecParameters *par = st->codecpar;
    VolOptions vol;
    bool divx = false;
    if (par->codec_id == AV_CODEC_ID_MPEG4) {
        vol = parseVol(par->extradata, static_cast<std::size_t>(par->extradata_size));
        if (!vol.found)
            vol = headerVol;
        if (!vol.supported) {
            m_errorText = QStringLiteral("The MPEG-4 stream uses options its pictures cannot be encoded with");
            return kNoEncoder;
        }
        divx = vol.divx || headerVol.divx;
    }
    // Decoders apply their workarounds for the source's encoder to the pictures encoded here too;
    // intra pictures alone are immune to them.
    EncoderOptions options;
    options.name = smartEncoderName(par->codec_id, m_context.smartEncoderPreference());
    options.bitRate = bitRate;
    options.vol = vol;
    options.reordered = par->video_delay > 0;
    options.intraOnly = divx;
    HeadEncoder encoder;
    HRESULT hr = encoder.open(st, pictures.front().get(), options, m_errorText);
    const auto write = [&](AVPacket *p) { return sink(p, encoder.timeBase()); };
    for (FramePtr &picture : pictures)
        if (SUCCEEDED(hr))
            hr = encoder.encode(picture.get(), st, m_errorText, write);
    if (SUCCEEDED(hr))
        hr = encoder.encode(nullptr, st, m_errorText, write);
    pictures.clear();
    return hr;
}

HRESULT SmartGroup::cutReordered(InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset,
                                 std::int64_t &length)
{
    ReorderedCut cut(*this, in, clip, clipIndex, offset);
    return cut.run(length);
}

SmartGroup::ReorderedCut::ReorderedCut(SmartGroup &group, InputFile &in, const KVN_TimeLineClip &clip, int clipIndex,
                                       std::int64_t offset)
    : FragmentCut(group, in, clip, clipIndex, offset), m_tb(stream()->time_base),
      m_codecId(stream()->codecpar->codec_id), m_frame(std::max<std::int64_t>(1, platform::avToUnits(1, m_tb))),
      m_keyFrameOnly(group.m_keyFrameOnly[clipIndex])
{}

HRESULT SmartGroup::ReorderedCut::run(std::int64_t &length)
{
    m_shift = m_offset + m_frame - m_start;
    chooseStreams();
    if (!m_packet || !m_chunk || !m_frameBuffer)
        return E_OUTOFMEMORY;
    if (!m_unpacker.open(stream())) {
        m_group.m_errorText = QStringLiteral("Can't read the B-frames of \"%1\"").arg(m_clip.src);
        return E_FAIL;
    }
    HRESULT hr = seekStart();
    if (FAILED(hr))
        return hr;
    m_codec = avcodec_find_decoder(m_codecId);
    if (!m_codec)
        return kNoDecoder;

    m_lastVideo = m_start - m_frame;
    hr = readAll();
    if (FAILED(hr))
        return hr;
    // At the end of the file the last I or P picture is shown one chunk after the last chunk.
    if (m_phase != Phase::Done)
        hr = resolve(m_lastVideo + m_frame);
    if (SUCCEEDED(hr) && m_phase == Phase::Head && m_pipeline)
        hr = finishHead(m_stop);
    m_group.closeCheck();
    length = m_chunks * m_frame;
    return hr;
}

int SmartGroup::ReorderedCut::read(AVPacket *p)
{
    for (;;) {
        int r = m_in.read(p);
        if (r >= 0 && p->stream_index == m_video)
            r = m_unpacker.filter(p);
        if (r != AVERROR(EAGAIN))
            return r;
    }
}

std::int64_t SmartGroup::ReorderedCut::timeOf(const AVPacket *p) const
{
    return decodeTime(p, m_in.context()->streams[p->stream_index]->time_base);
}

HRESULT SmartGroup::ReorderedCut::seekStart()
{
    bool fromStart = m_start <= m_fileStart;
    std::int64_t target = platform::unitsToAv(m_start, m_tb);
    for (int attempt = 0; !fromStart; ++attempt) {
        if (attempt == 4 || m_in.seek(m_video, target, AVSEEK_FLAG_BACKWARD) < 0) {
            fromStart = true;
            break;
        }
        m_unpacker.reset();
        m_early.clear();
        std::int64_t keyDts = AV_NOPTS_VALUE;
        std::int64_t shown = AV_NOPTS_VALUE;
        for (;;) {
            const int r = read(m_packet.get());
            if (r < 0) {
                if (keyDts != AV_NOPTS_VALUE)
                    shown = timeOf(m_early.back().get()) + m_frame;
                break;
            }
            m_early.emplace_back(clonePacket(m_packet.get()));
            av_packet_unref(m_packet.get());
            const AVPacket *p = m_early.back().get();
            if (p->stream_index != m_video)
                continue;
            if (keyDts == AV_NOPTS_VALUE) {
                if (!startsDecoding(m_codecId, p))
                    break;
                keyDts = p->dts;
            } else if (vopType(p) != 2) {
                shown = timeOf(p);
                break;
            }
        }
        if (shown == AV_NOPTS_VALUE || keyDts == AV_NOPTS_VALUE) {
            fromStart = true;
        } else if (shown > m_start) {
            if (platform::avToUnits(keyDts, m_tb) <= m_fileStart)
                fromStart = true;
            target = keyDts - 1;
        } else {
            m_keyShown = shown;
            break;
        }
    }
    if (fromStart) {
        HRESULT hr = rewind();
        if (FAILED(hr))
            return hr;
    }
    return m_keyFrameOnly && m_start > m_fileStart ? keyFrameStart(fromStart) : S_OK;
}

HRESULT SmartGroup::ReorderedCut::rewind()
{
    HRESULT hr = m_in.rewind(m_group.m_errorText);
    if (FAILED(hr))
        return hr;
    chooseStreams();
    m_unpacker.reset();
    m_early.clear();
    return S_OK;
}

HRESULT SmartGroup::ReorderedCut::keyFrameStart(bool fromStart)
{
    if (fromStart) {
        bool key = false; // the last I or P picture read is a key frame
        for (bool done = false; !done;) {
            const int r = read(m_packet.get());
            if (r < 0) {
                if (m_in.atEnd(r))
                    break;
                m_group.m_errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(m_in.path(), avErrorText(r));
                return hresultFromAv(r);
            }
            if (m_packet->stream_index == m_video && vopType(m_packet.get()) != 2) {
                const std::int64_t t = timeOf(m_packet.get());
                if (key && t <= m_start)
                    m_keyShown = t;
                done = t > m_start;
                key = startsDecoding(m_codecId, m_packet.get());
            }
            av_packet_unref(m_packet.get());
        }
        HRESULT hr = rewind();
        if (FAILED(hr))
            return hr;
    }
    if (m_keyShown != AV_NOPTS_VALUE) {
        m_start = m_keyShown;
        m_shift = m_offset + m_frame - m_start;
    }
    return S_OK;
}

HRESULT SmartGroup::ReorderedCut::openDecoder(CodecPtr &decoder)
{
    decoder.reset(avcodec_alloc_context3(m_codec));
    if (!decoder)
        return E_OUTOFMEMORY;
    int r = avcodec_parameters_to_context(decoder.get(), stream()->codecpar);
    if (r >= 0) {
        decoder->pkt_timebase = m_tb;
        decoder->thread_count = 1; // one group of pictures at most
        m_group.m_pictures->serve(decoder.get());
        r = avcodec_open2(decoder.get(), m_codec, nullptr);
    }
    if (r < 0) {
        m_group.m_errorText = QStringLiteral("Can't decode the video of \"%1\" (%2)").arg(m_clip.src, avErrorText(r));
        return hresultFromAv(r);
    }
    return S_OK;
}

HRESULT SmartGroup::ReorderedCut::decode(AVCodecContext *dec, const AVPacket *p, std::int64_t from, std::int64_t until)
{
    int r = avcodec_send_packet(dec, p);
    if (r < 0 && r != AVERROR_INVALIDDATA && r != AVERROR_EOF)
        return hresultFromAv(r);
    for (;;) {
        r = avcodec_receive_frame(dec, m_frameBuffer.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return S_OK;
        if (r < 0)
            return hresultFromAv(r);
        // A picture drained at the end has no time of its own: the chunk after the last.
        std::int64_t shown = m_frameBuffer->best_effort_timestamp;
        if (shown == AV_NOPTS_VALUE && m_lastShown != AV_NOPTS_VALUE)
            shown = m_lastShown + 1;
        m_lastShown = shown;
        const std::int64_t t = platform::avToUnits(shown, m_tb);
        if (shown != AV_NOPTS_VALUE && t >= from && t < until) {
            m_frameBuffer->pts = shown;
            m_pictures.emplace_back(cloneFrame(m_frameBuffer.get()));
        }
        av_frame_unref(m_frameBuffer.get());
    }
}

HRESULT SmartGroup::ReorderedCut::writeChunk(const AVPacket *p, bool copied)
{
    av_packet_unref(m_chunk.get());
    const int r = av_packet_ref(m_chunk.get(), p);
    if (r < 0)
        return hresultFromAv(r);
    m_chunk->pts = m_chunk->dts = m_offset + m_chunks * m_frame;
    m_chunk->duration = m_frame;
    ++m_chunks;
    return m_group.writeVideo(m_chunk.get(), platform::kAvUnitTimeBase, 0, copied);
}

HRESULT SmartGroup::ReorderedCut::encode(std::int64_t bytes, std::int64_t span, const VolOptions &vol)
{
    if (!m_pictures.empty())
        m_group.openCheck();
    bool written = true; // a failure of the muxer is not one of the encoding
    const HRESULT result = m_group.encodePictures(stream(), m_pictures, bytes * 8 * kSecond / std::max(span, m_frame),
                                                  vol, [&](AVPacket *p, AVRational) {
                                                      const HRESULT hr = writeChunk(p, false);
                                                      written = SUCCEEDED(hr);
                                                      return hr;
                                                  });
    return written ? m_group.encodingFailed(result) : result;
}

HRESULT SmartGroup::ReorderedCut::startHead(const AVPacket *key)
{
    if (m_clipIndex == m_group.failedHead()) {
        m_group.m_errorText = QStringLiteral("The fragment's first pictures were made to fail");
        return E_FAIL;
    }
    AVFormatContext *ctx = m_in.context();
    AVStream *vs = ctx->streams[m_video];
    EncoderOptions options;
    HRESULT result = streamVol(vs, key, options.vol, m_group.m_errorText);
    if (FAILED(result))
        return result;
    m_headerVol = options.vol;
    options.name = smartEncoderName(m_codecId, m_group.m_context.smartEncoderPreference());
    options.reordered = true;
    options.intraOnly = options.vol.divx;
    options.bitRate = indexedBitRate(ctx, vs, platform::unitsToAv(m_start, m_tb));
    m_pipeline = std::make_unique<HeadPipeline>();
    return m_pipeline->start(vs, m_start, m_stop, headRunLength(vs, m_start, m_frame), std::move(options), 0,
                             m_group.m_pictures, m_group.m_errorText);
}

HRESULT SmartGroup::ReorderedCut::finishHead(std::int64_t until)
{
    std::vector<PacketPtr> encoded;
    AVRational timeBase{1, 1};
    m_pipeline->limit(until);
    HRESULT result = m_group.encodingFailed(m_pipeline->wait(encoded, timeBase, m_group.m_errorText));
    m_pipeline.reset();
    if (SUCCEEDED(result) && !encoded.empty())
        m_group.openCheck();
    for (const PacketPtr &p : encoded)
        if (SUCCEEDED(result))
            result = writeChunk(p.get(), false);
    return result;
}

HRESULT SmartGroup::ReorderedCut::encodeTail()
{
    bool needed = false;
    for (std::size_t i = 1; i < m_groupPackets.size(); ++i)
        needed = needed || timeOf(m_groupPackets[i].get()) < m_stop;
    if (!needed)
        return S_OK;
    HRESULT result = S_OK;
    if (m_keyFrameOnly) {
        // At key-frame accuracy they are copied with the reference they need.
        for (const PacketPtr &p : m_groupPackets)
            if (SUCCEEDED(result))
                result = writeChunk(p.get(), true);
        return result;
    }
    CodecPtr tailDecoder;
    result = openDecoder(tailDecoder);
    m_lastShown = AV_NOPTS_VALUE;
    for (const std::vector<PacketPtr> *packets : {&m_sinceKey, &m_groupPackets})
        for (const PacketPtr &p : *packets)
            if (SUCCEEDED(result))
                result = decode(tailDecoder.get(), p.get(), m_lastCopiedShown + 1, m_stop);
    if (FAILED(result))
        return m_group.encodingFailed(result);
    result = encode(m_sinceKeyBytes, static_cast<std::int64_t>(m_sinceKey.size()) * m_frame, m_headerVol);
    m_group.closeCheck();
    return result;
}

HRESULT SmartGroup::ReorderedCut::copyKey(std::int64_t shown)
{
    m_phase = Phase::Copy;
    m_lastCopiedShown = shown;
    m_sinceKey.clear();
    m_sinceKey.emplace_back(clonePacket(m_groupPackets.front().get()));
    m_sinceKeyBytes = m_groupPackets.front()->size;
    return writeChunk(m_groupPackets.front().get(), true);
}

HRESULT SmartGroup::ReorderedCut::resolve(std::int64_t shown)
{
    if (m_groupPackets.empty())
        return S_OK;
    const AVPacket *anchor = m_groupPackets.front().get();
    const bool key = startsDecoding(m_codecId, anchor);
    HRESULT result = S_OK;
    if (m_phase == Phase::Head && !m_gopStarted && key && shown < m_stop && (shown >= m_start || !m_keyFrameOnly)) {
        if (shown >= m_start) {
            result = copyKey(shown); // the fragment starts on this key frame
            m_groupPackets.clear();
            return result;
        }
        m_gopStarted = true;
        result = m_group.encodingFailed(startHead(anchor));
        if (FAILED(result))
            return result;
    }
    if (m_phase == Phase::Head && !m_gopStarted) {
        m_phase = shown >= m_stop ? Phase::Done : m_phase; // nothing decodable yet
    } else if (m_phase == Phase::Head) {
        const bool copyFrom = key && shown >= m_start && shown < m_stop;
        for (const PacketPtr &p : m_groupPackets)
            m_pipeline->push(p.get());
        // Once the key frame that is copied (and the B-frames after it shown before it) or
        // the end is in, every picture of the head has been decoded: the key frame is held.
        if (copyFrom || shown >= m_stop) {
            // The fault plan's faulty head: it stops before the B-frames after the key frame,
            // which are copied and refer to the head's last picture.
            const bool wrongReference =
                copyFrom && m_clipIndex == m_group.wrongReference() && m_groupPackets.size() > 1;
            result = finishHead(wrongReference ? timeOf(m_groupPackets[1].get()) : std::min(shown, m_stop));
            if (SUCCEEDED(result) && copyFrom)
                result = copyKey(shown);
            else
                m_phase = Phase::Done;
            for (std::size_t i = 1; wrongReference && i < m_groupPackets.size(); ++i)
                if (SUCCEEDED(result))
                    result = writeChunk(m_groupPackets[i].get(), true);
        }
    } else if (m_phase == Phase::Copy && shown < m_stop) {
        if (key) {
            m_sinceKey.clear();
            m_sinceKeyBytes = 0;
        }
        for (const PacketPtr &p : m_groupPackets) {
            if (SUCCEEDED(result))
                result = writeChunk(p.get(), true);
            // The B-frames after a key frame refer to the group before it: never needed.
            if (!key || p.get() == anchor) {
                m_sinceKey.emplace_back(clonePacket(p.get()));
                m_sinceKeyBytes += p->size;
            }
        }
        m_lastCopiedShown = shown;
    } else if (m_phase == Phase::Copy) {
        result = encodeTail();
        m_phase = Phase::Done;
    }
    m_groupPackets.clear();
    return result;
}

HRESULT SmartGroup::ReorderedCut::video(const AVPacket *p, std::int64_t t)
{
    HRESULT hr = S_OK;
    if (vopType(p) != 2)
        hr = resolve(t);
    if (SUCCEEDED(hr) && m_phase != Phase::Done)
        m_groupPackets.emplace_back(clonePacket(p));
    m_lastVideo = t;
    return hr;
}

} // namespace editengine
