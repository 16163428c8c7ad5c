#include "components/editengine/SmartGroup.h"

#include "components/editengine/CutPoints.h"
#include "components/editengine/SmartCutHeadPipeline.h"
#include "components/editengine/SmartCutRooms.h"
#include "components/editengine/SmartComponents.h"

#include <algorithm>

namespace editengine {

// Frame-accurate cut of a stream without B-frames: the pictures from the start up to the first key
// frame at or after it are decoded from the key frame before the start and encoded again on other
// threads (see HeadPipeline) while the packets after them are read and copied.
class SmartGroup::ClipCut : public FragmentCut
{
public:
    using FragmentCut::FragmentCut;

    // Seeks to the key frame at or before the start and starts the head there, when the seek lands
    // on it (else the reading comes to it); writes nothing.
    HRESULT start();
    HRESULT run(std::int64_t &length);
    // The head is left to encode into the room written for it: finishHead() comes once the
    // output is complete.
    bool headLeft() const { return m_pipeline != nullptr; }
    // Ends the head: its packets go to the muxer first, or into the room kept for them.
    HRESULT finishHead();

private:
    std::int64_t timeOf(const AVPacket *p) const override;
    HRESULT video(const AVPacket *p, std::int64_t t) override;
    bool videoDone() const override { return m_videoDone; }

    // Positions the file at the key frame at or before the start, by the container's index; reading
    // from the file's start is the fallback when the seek lands after it.
    HRESULT seekStart();
    // Starts the head's work at the key frame before the start.
    HRESULT startHead(const AVPacket *key);
    // The room, written where the head would be: packets of the pictures' times and sizes, marked
    // to be found again. (Written after the audio read before it, as the head would be, so that the
    // muxer moves every video packet alike when that audio starts before the fragment.)
    HRESULT writeRoom();
    // The pictures kept in the room were checked alone as they were encoded; the seam is
    // checked by decoding the copied pictures after the first of them (each sets the decoder up
    // alike). The check is made once the first copied pictures are read and starts once the head
    // is complete, while the copy may go on: it then takes no core from the head's encoding, and
    // its decoders take the buffers the head's decoder is done with.
    void makeCheck();

    bool m_head = true;
    bool m_videoDone = false;
    std::int64_t m_gopStart = AV_NOPTS_VALUE;
    std::unique_ptr<HeadPipeline> m_pipeline;
    std::int64_t m_videoEnd = 0;
    std::int64_t m_frameDuration = 0;
    // MPEG-4 Part 2 in AVI keeps room for the head (see roomForHead): the copy goes on while the
    // head is encoded, and its packets are written into the room once the file is complete.
    bool m_keepRoom = false;
    int m_budget = 0;                   // bytes of each picture's room, 0 when none is kept
    std::vector<std::int64_t> m_places; // the times of the pictures the room is kept for
    std::size_t m_room = 0;             // into m_group.m_rooms
    std::vector<PacketPtr> m_firstCopied;
    SeamCheck *m_check = nullptr; // the seam's, held by the group
    bool m_roomWritten = false;
    bool m_keyInHead = false; // the fault plan's faulty head took the key frame
};

SmartGroup::~SmartGroup() = default;

void SmartGroup::ClipCutDeleter::operator()(ClipCut *cut) const
{
    delete cut;
}

HRESULT SmartGroup::startClip(InputFile &in, const KVN_TimeLineClip &clip, int clipIndex, std::int64_t offset,
                              ClipCutPtr &cut)
{
    cut.reset(new ClipCut(*this, in, clip, clipIndex, offset));
    return cut->start();
}

HRESULT SmartGroup::cutClip(ClipCut &cut, std::int64_t &length)
{
    return cut.run(length);
}

HRESULT SmartGroup::keepHead(std::unique_ptr<InputFile> &source, ClipCutPtr &cut, int clipIndex)
{
    if (!cut->headLeft())
        return S_OK;
    m_keptHeads.push_back({std::move(source), std::move(cut), clipIndex});
    // Each kept head holds its source, decoder, encoders and thread: past a few, the oldest is
    // finished now, so a job of many fragments keeps only that few open.
    constexpr std::size_t kKeptHeadsAtMost = 2;
    if (m_keptHeads.size() <= kKeptHeadsAtMost)
        return S_OK;
    KeptHead oldest = std::move(m_keptHeads.front());
    m_keptHeads.erase(m_keptHeads.begin());
    const int current = m_clip;
    m_clip = oldest.clip;
    const HRESULT hr = oldest.cut->finishHead();
    if (SUCCEEDED(hr))
        m_clip = current;
    return hr;
}

HRESULT SmartGroup::finishKeptHeads()
{
    HRESULT hr = S_OK;
    for (KeptHead &kept : m_keptHeads) {
        m_clip = kept.clip;
        if (SUCCEEDED(hr))
            hr = kept.cut->finishHead();
    }
    m_keptHeads.clear();
    return hr;
}

HRESULT SmartGroup::ClipCut::start()
{
    if (m_group.m_keyFrameOnly[m_clipIndex] && m_start > m_fileStart) {
        // From the key frame at or before the start on, all copied.
        const HRESULT hr = m_group.keyFrameAtOrBefore(m_in, m_video, m_start, m_start);
        if (FAILED(hr))
            return hr;
    }
    m_shift = m_offset - m_start;
    chooseStreams();
    if (!m_packet)
        return E_OUTOFMEMORY;
    HRESULT hr = seekStart();
    if (FAILED(hr))
        return hr;

    const AVStream *st = stream();
    m_videoEnd = m_start;
    // A rate that states no picture duration (a zero denominator, or more than a picture per 100 ns,
    // which the group refuses first) is no rate: as without one, 25 pictures a second.
    const std::int64_t stated =
        st->avg_frame_rate.num > 0 && st->avg_frame_rate.den > 0 ? platform::avToUnits(1, av_inv_q(st->avg_frame_rate)) : 0;
    m_frameDuration = stated > 0 ? stated : 400'000;
    m_keepRoom = st->codecpar->codec_id == AV_CODEC_ID_MPEG4 && QByteArray(m_in.context()->iformat->name) == "avi";
    // The seek's last packet is the first of the video: a key frame before the start begins the head.
    const AVPacket *first = m_early.empty() ? nullptr : m_early.back().get();
    if (first && first->stream_index == m_video && !m_group.m_keyFrameOnly[m_clipIndex] &&
        startsDecoding(st->codecpar->codec_id, first) && timeOf(first) < std::min(m_start, m_stop)) {
        m_firstVideoDone = true;
        hr = video(first, timeOf(first));
    }
    return hr;
}

HRESULT SmartGroup::ClipCut::run(std::int64_t &length)
{
    HRESULT hr = readAll();
    if (FAILED(hr))
        return hr;
    // The packets of a head left to encode into its room go there once the output is complete.
    const bool left = !m_head && m_roomWritten && m_pipeline && !m_group.m_context.measureOnly();
    if (!left && (m_head || m_pipeline)) {
        hr = finishHead();
        if (FAILED(hr))
            return hr;
    }
    m_group.closeCheck();
    length = (m_stop == kEnd ? m_videoEnd : std::min(m_stop, m_videoEnd)) - m_start;
    return S_OK;
}

std::int64_t SmartGroup::ClipCut::timeOf(const AVPacket *p) const
{
    const AVStream *ps = m_in.context()->streams[p->stream_index];
    return packetTime(p, ps->time_base);
}

HRESULT SmartGroup::ClipCut::seekStart()
{
    bool fromStart = m_start <= m_fileStart;
    // Rounded down: a start just before a key frame seeks to the key frame before it, not to that
    // one, past the start, which would have the file read from its start.
    if (!fromStart &&
        m_in.seek(m_video, platform::unitsToAv(m_start, stream()->time_base, AV_ROUND_DOWN), AVSEEK_FLAG_BACKWARD) < 0)
        fromStart = true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (fromStart) {
            HRESULT hr = m_in.rewind(m_group.m_errorText);
            if (FAILED(hr))
                return hr;
            chooseStreams(); // a new context when the file was opened again
            m_early.clear();
            break;
        }
        for (;;) {
            const int r = m_in.read(m_packet.get());
            if (r < 0) {
                fromStart = true;
                break;
            }
            m_early.emplace_back(clonePacket(m_packet.get()));
            av_packet_unref(m_packet.get());
            const AVPacket *p = m_early.back().get();
            if (p->stream_index != m_video)
                continue;
            const AVStream *st = stream();
            const std::int64_t t = packetTime(p, st->time_base);
            if (!startsDecoding(st->codecpar->codec_id, p) || t > m_start)
                fromStart = true;
            break;
        }
        if (!fromStart)
            break;
    }
    return S_OK;
}

HRESULT SmartGroup::ClipCut::startHead(const AVPacket *key)
{
    if (m_clipIndex == m_group.failedHead()) {
        m_group.m_errorText = QStringLiteral("The fragment's first pictures were made to fail");
        return E_FAIL;
    }
    AVFormatContext *ctx = m_in.context();
    AVStream *vs = ctx->streams[m_video];
    const std::int64_t from = platform::unitsToAv(m_start, vs->time_base, AV_ROUND_UP);
    const int next = av_index_search_timestamp(vs, from, 0);
    const AVIndexEntry *nextKey = next >= 0 ? avformat_index_get_entry(vs, next) : nullptr;
    // The first picture from the start on is a key frame: nothing to encode, the pictures before it
    // are left out.
    if (nextKey && nextKey->timestamp == from)
        return S_OK;
    EncoderOptions options;
    if (vs->codecpar->codec_id == AV_CODEC_ID_MPEG4) {
        HRESULT hr = streamVol(vs, key, options.vol, m_group.m_errorText);
        if (FAILED(hr))
            return hr;
        options.intraOnly = options.vol.divx;
    }
    options.name = smartEncoderName(vs->codecpar->codec_id, m_group.m_context.smartEncoderPreference());
    options.bitRate = indexedBitRate(ctx, vs, platform::unitsToAv(m_start, vs->time_base));
    if (m_keepRoom && nextKey && platform::avToUnits(nextKey->timestamp, vs->time_base) < m_stop)
        m_budget = roomForHead(vs, key->size, from, next, m_places);
    m_pipeline = std::make_unique<HeadPipeline>();
    // Pictures kept in rooms are taken by one encoder, which keeps up with the decoder (an intra
    // picture takes no longer to encode than one to decode, and the decoder decodes the pictures
    // before the start too), while each encoder more would first have to map the memory of three
    // pictures of its own; runs of an intra picture and predicted ones are shared by all cores.
    const int runLength = m_budget > 0 ? 1 : headRunLength(vs, m_start, m_frameDuration);
    return m_pipeline->start(vs, m_start, m_stop, runLength, std::move(options), m_budget, m_group.m_pictures,
                             m_group.m_errorText);
}

HRESULT SmartGroup::ClipCut::writeRoom()
{
    AVStream *vs = m_in.context()->streams[m_video];
    m_room = m_group.m_rooms.size();
    m_group.m_rooms.emplace_back();
    const std::uint32_t room = static_cast<std::uint32_t>(m_room);
    HRESULT hr = S_OK;
    m_roomWritten = true;
    m_group.m_headerDue = false; // the pictures in the room carry the header
    for (std::size_t k = 0; SUCCEEDED(hr) && k < m_places.size(); ++k) {
        PacketPtr placeholder(av_packet_alloc());
        if (!placeholder || av_new_packet(placeholder.get(), m_budget) < 0)
            return E_OUTOFMEMORY;
        std::fill(placeholder->data, placeholder->data + m_budget, std::uint8_t{0});
        writeRoomMark(placeholder->data, m_group.m_roomToken, room, static_cast<std::uint32_t>(k));
        placeholder->pts = placeholder->dts = m_places[k];
        placeholder->duration = platform::unitsToAv(m_frameDuration, vs->time_base);
        placeholder->flags = AV_PKT_FLAG_KEY;
        hr = m_group.m_mux.write(placeholder.get(), 0, vs->time_base, m_shift);
        m_videoEnd = std::max(m_videoEnd, platform::avToUnits(m_places[k], vs->time_base) + m_frameDuration);
    }
    return hr;
}

void SmartGroup::ClipCut::makeCheck()
{
    auto check = std::make_unique<SeamCheck>(m_clipIndex, m_group.m_mux.streamParameters(0), stream()->codecpar,
                                             m_group.m_pictures);
    for (const PacketPtr &p : m_firstCopied)
        check->add(p.get(), true);
    m_check = check.get();
    m_group.m_checks.push_back(std::move(check));
    if (m_pipeline)
        m_pipeline->checkWhenDone(m_check);
}

HRESULT SmartGroup::ClipCut::finishHead()
{
    m_head = false;
    if (!m_pipeline)
        return S_OK;
    std::vector<PacketPtr> encoded;
    AVRational timeBase{1, 1};
    HRESULT hr = m_pipeline->wait(encoded, timeBase, m_group.m_errorText);
    m_pipeline.reset();
    if (FAILED(hr))
        return m_group.encodingFailed(hr);
    if (m_budget > 0) {
        const AVRational tb = stream()->time_base;
        bool fits = m_roomWritten && encoded.size() == m_places.size();
        for (std::size_t k = 0; fits && k < encoded.size(); ++k)
            fits = fitsRoom(encoded[k]->size, m_budget) && av_rescale_q(encoded[k]->pts, timeBase, tb) == m_places[k];
        if (!fits) {
            m_group.m_errorText = QStringLiteral("The pictures encoded again do not match the room kept for them");
            return m_group.encodingFailed(E_FAIL);
        }
        if (!m_check)
            makeCheck();
        m_check->start(stuffedForRoom(encoded.front().get(), m_budget));
        m_group.m_rooms[m_room] = std::move(encoded);
        return S_OK;
    }
    if (encoded.empty())
        return hr;
    m_group.openCheck();
    for (const PacketPtr &p : encoded) {
        m_videoEnd = std::max(m_videoEnd, platform::avToUnits(p->pts, timeBase) + m_frameDuration);
        if (SUCCEEDED(hr))
            hr = m_group.writeVideo(p.get(), timeBase, m_shift, false);
    }
    return hr;
}

HRESULT SmartGroup::ClipCut::video(const AVPacket *p, std::int64_t t)
{
    const AVStream *st = stream();
    HRESULT hr = S_OK;
    const bool key = startsDecoding(st->codecpar->codec_id, p);
    const bool headEnds = t >= m_stop || (key && t >= m_start && m_gopStart != AV_NOPTS_VALUE);
    // The fault plan's faulty head takes the key frame it ends at too: the picture after it is
    // copied with the head's last picture for its reference.
    const bool keyToHead = m_head && headEnds && key && t < m_stop && !m_keyInHead && m_budget == 0 && m_pipeline &&
                           m_clipIndex == m_group.wrongReference();
    if (keyToHead) {
        m_keyInHead = true;
        m_pipeline->push(p);
    } else if (m_head && (headEnds || m_keyInHead)) {
        if (m_budget > 0) {
            m_head = false; // the head is finished at the clip's end
            m_pipeline->finish();
            hr = writeRoom();
        } else {
            hr = finishHead();
        }
    } else if (m_head && key && t >= m_start && m_gopStart == AV_NOPTS_VALUE) {
        m_head = false; // the fragment starts on a key frame: nothing to encode
    }
    if (SUCCEEDED(hr) && m_head && !keyToHead) {
        // At key-frame accuracy the fragment starts at its first key frame: no head.
        if (key && m_gopStart == AV_NOPTS_VALUE && !m_group.m_keyFrameOnly[m_clipIndex]) {
            m_gopStart = t;
            hr = m_group.encodingFailed(startHead(p));
        }
        if (SUCCEEDED(hr) && m_pipeline)
            m_pipeline->push(p);
    } else if (SUCCEEDED(hr) && !keyToHead) {
        if (t >= m_stop) {
            m_videoDone = true;
        } else {
            hr = m_group.writeVideo(p, m_in.context()->streams[p->stream_index]->time_base, m_shift, true);
            m_videoEnd = std::max(m_videoEnd, t + m_frameDuration);
            if (m_budget > 0 && static_cast<int>(m_firstCopied.size()) < kCopiedChecked) {
                m_firstCopied.emplace_back(clonePacket(p));
                if (static_cast<int>(m_firstCopied.size()) == kCopiedChecked)
                    makeCheck();
            }
        }
    }
    return hr;
}

} // namespace editengine
