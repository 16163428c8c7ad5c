#include "components/editengine/SegmentCopier.h"

#include "components/editengine/StreamCopyInternal.h"
#include "platform/base/HResult.h"
#include "platform/base/SaturatingMath.h"

#include <algorithm>

namespace editengine {

JoinTarget joinTargetOf(const std::vector<const AVStream *> &templates)
{
    JoinTarget target;
    for (const AVStream *st : templates) {
        JoinTarget::Stream s;
        s.kind = kindOf(st);
        s.parameters.reset(avcodec_parameters_alloc());
        if (s.parameters)
            avcodec_parameters_copy(s.parameters.get(), st->codecpar);
        s.displayMatrix = displayMatrixOf(st);
        target.streams.push_back(std::move(s));
    }
    return target;
}

HRESULT SegmentCopier::fillSilence(std::int64_t until, bool last)
{
    if (until > kLongestFill && !m_silence.empty()) {
        *m_errorText = QStringLiteral("The muted fragment of \"%1\" asks for %2 hours of silence, more than the "
                                      "engine makes (%3 hours)")
                           .arg(m_in.path())
                           .arg(until / (3600 * kSecond))
                           .arg(kLongestFill / (3600 * kSecond));
        return VFW_E_INVALID_FILE_FORMAT;
    }
    for (auto &[output, encoder] : m_silence) {
        const HRESULT hr =
            last ? encoder->finish(until, m_mux, output, m_offset) : encoder->fill(until, m_mux, output, m_offset);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT SegmentCopier::send(const AVPacket *p)
{
    const AVStream *st = m_in.context()->streams[p->stream_index];
    HRESULT hr = S_OK;
    if (const JoinedStream *repack = m_route.repackOf(p->stream_index)) {
        if (!m_repacked)
            m_repacked.reset(av_packet_alloc());
        hr = m_repacked ? repack->repack(p, m_repacked.get()) : E_OUTOFMEMORY;
        if (FAILED(hr)) {
            *m_errorText =
                QStringLiteral("A packet of \"%1\" can't be repacked as the output's stream needs it").arg(m_in.path());
            return hr;
        }
        p = m_repacked.get();
    }
    hr = m_mux.write(p, m_route.output[p->stream_index], st->time_base, m_shift);
    // The output file's own failure has its text; else the container refused the source's packet
    // (a damaged file's time or duration it can't hold).
    if (FAILED(hr) && m_errorText->isEmpty())
        *m_errorText = QStringLiteral("A packet of \"%1\" can't be written to \"%2\" (%3)")
                           .arg(m_in.path(), m_mux.path(), platform::hresultText(hr));
    if (FAILED(hr) || !m_silent || p->stream_index != m_route.reference)
        return hr;
    // Silence follows the video half a second ahead, so the muxer can interleave.
    const std::int64_t t = packetTime(p, st->time_base);
    if (t == AV_NOPTS_VALUE)
        return S_OK;
    // A damaged file's times may lie at either end of the 64-bit range.
    const std::int64_t ahead = platform::addSaturated(platform::subtractSaturated(t, m_origin), kSecond / 2);
    return fillSilence(m_stop == kEnd ? ahead : std::min(ahead, platform::subtractSaturated(m_stop, m_origin)), false);
}

// Packets of the non-reference streams are taken when they overlap [origin, end).
HRESULT SegmentCopier::emitOther(const AVPacket *p, bool final)
{
    const AVStream *st = m_in.context()->streams[p->stream_index];
    if (m_silent && kindOf(st) == Kind::Audio)
        return S_OK;
    const std::int64_t t = packetTime(p, st->time_base);
    if (t == AV_NOPTS_VALUE)
        return S_OK;
    const std::int64_t end = packetEnd(p, st->time_base, t);
    if (end <= m_origin && !(end == t && t == m_origin))
        return S_OK;
    // Near the stop, what goes depends on the video's end, which may lie past the stop.
    if (!final && m_stop != kEnd && m_route.reference >= 0 && t >= m_stop - 2 * kSecond) {
        m_pending.push_back(clonePacket(p));
        return S_OK;
    }
    if (t >= (final ? m_videoEnd : m_stop))
        return S_OK;
    m_otherEnd = std::max(m_otherEnd, end);
    return send(p);
}

HRESULT SegmentCopier::flushPending(bool final)
{
    std::vector<PacketPtr> pending = std::move(m_pending);
    m_pending.clear();
    for (const PacketPtr &p : pending) {
        const HRESULT hr = emitOther(p.get(), final);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Seeks to where the copy starts: a clean key frame of the reference video, or for a forced
// segment the key frame before the wanted time. Sets m_origin.
HRESULT SegmentCopier::findStart(std::int64_t wanted, CleanStart &start, QString &errorText)
{
    if (m_ref < 0) {
        const HRESULT hr = seekBefore(m_in, m_route.output, wanted - kInterleaveSlack, errorText);
        if (FAILED(hr))
            return hr;
        m_origin = wanted;
        return S_OK;
    }
    const HRESULT hr = findCleanStart(m_in, m_route.output, m_ref, wanted, m_context, start, errorText, m_stop);
    if (FAILED(hr))
        return hr;
    m_origin = start.time;
    return S_OK;
}

// A silence encoder per copied audio output of a muted fragment.
HRESULT SegmentCopier::openSilence()
{
    const AVFormatContext *ctx = m_in.context();
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const int output = m_route.outputOf(static_cast<int>(i));
        if (output < 0 || kindOf(ctx->streams[i]) != Kind::Audio)
            continue;
        auto encoder = std::make_unique<SilenceEncoder>();
        const HRESULT hr = encoder->open(m_mux.streamParameters(output));
        if (FAILED(hr))
            return hr;
        if (hr == S_OK)
            m_silence.emplace_back(output, std::move(encoder));
    }
    return S_OK;
}

// The reference video's next packet; the end once it is known.
HRESULT SegmentCopier::pushVideo(PacketPtr p)
{
    const HRESULT hr = m_picture->push(std::move(p));
    if (SUCCEEDED(hr) && m_picture->done())
        m_videoEnd = m_picture->end();
    return hr;
}

// What was read while looking for the start, in file order.
HRESULT SegmentCopier::replayStart(CleanStart &start)
{
    for (PacketPtr &p : start.video) {
        const HRESULT hr = pushVideo(std::move(p));
        if (FAILED(hr))
            return hr;
    }
    // The video may have ended among the packets read already: the others then go by its end.
    for (PacketPtr &p : start.others) {
        const HRESULT hr = emitOther(p.get(), videoDone());
        if (FAILED(hr))
            return hr;
    }
    start = CleanStart();
    return S_OK;
}

// Reads on until every copied stream has passed the segment's end (or the file ends).
HRESULT SegmentCopier::copyPackets(QString &errorText)
{
    const AVFormatContext *ctx = m_in.context();
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return E_OUTOFMEMORY;
    const std::int64_t span = m_stop == kEnd
                                  ? (ctx->duration > 0 ? platform::avToUnits(ctx->duration, AV_TIME_BASE_Q) : 0)
                                  : m_stop - m_origin;
    const std::int64_t startByte = m_in.position();
    int lastPercent = -1;
    for (;;) {
        if (m_context.stopRequested())
            return E_ABORT;
        const int r = m_in.read(packet.get());
        if (r < 0) {
            if (m_in.atEnd(r))
                return S_OK;
            errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(m_in.path(), avErrorText(r));
            return hresultFromAv(r);
        }
        m_in.markRead();
        const int si = packet->stream_index;
        if (m_route.outputOf(si) < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        const AVStream *st = ctx->streams[si];
        const std::int64_t d = decodeTime(packet.get(), st->time_base);
        HRESULT hr = S_OK;
        if (si == m_ref) {
            if (!videoDone()) {
                hr = pushVideo(clonePacket(packet.get()));
                // The video's end is known now: what waited for it goes first.
                if (SUCCEEDED(hr) && videoDone())
                    hr = flushPending(true);
            }
        } else {
            hr = emitOther(packet.get(), videoDone());
        }
        av_packet_unref(packet.get());
        if (FAILED(hr))
            return hr;
        if (onProgress) {
            int percent = 0;
            if (span > 0 && d != AV_NOPTS_VALUE)
                percent = percentPassed(d, m_origin, span);
            else if (m_in.fileSize() > startByte)
                percent = percentPassed(m_in.position(), startByte, m_in.fileSize() - startByte);
            if (percent != lastPercent)
                onProgress(lastPercent = percent);
        }
        const std::int64_t bound = videoDone() ? m_videoEnd : m_stop;
        if (bound != kEnd && d != AV_NOPTS_VALUE && d > bound + kInterleaveSlack && videoDone())
            return S_OK;
    }
}

// The end of the read: the video ends where it is, what waited for its end goes, and a muted
// fragment's silence is filled up to the segment's end.
HRESULT SegmentCopier::finishStreams()
{
    if (!videoDone()) {
        const HRESULT hr = m_picture->finish();
        if (FAILED(hr))
            return hr;
        m_videoEnd = m_picture->end();
    }
    HRESULT hr = flushPending(true);
    if (FAILED(hr))
        return hr;
    if (m_silent) {
        const std::int64_t end = m_ref >= 0 ? m_videoEnd : m_stop;
        hr = fillSilence(end == kEnd ? 0 : platform::subtractSaturated(end, m_origin), true);
    }
    return hr;
}

// What each output stream should hold of the fragment, as far as the source's data covers it:
// from the clean key frame the copy starts at (the start when none lies before the stop) to the
// stop; the streams beside the video end with it.
void SegmentCopier::endFragment(std::int64_t wanted, std::int64_t askedStop)
{
    const AVFormatContext *ctx = m_in.context();
    std::vector<std::int64_t> planned(static_cast<std::size_t>(m_mux.streamCount()), 0);
    const std::int64_t from = plannedStart(m_origin, wanted, askedStop);
    const std::int64_t to = m_ref >= 0 ? std::min(askedStop, m_videoEnd) : askedStop;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const int output = m_route.outputOf(static_cast<int>(i));
        const Kind kind = kindOf(ctx->streams[i]);
        if (output < 0 || (kind != Kind::Video && kind != Kind::Audio) || (m_silent && kind == Kind::Audio))
            continue;
        planned[output] =
            m_in.coveredLength(static_cast<int>(i), from, static_cast<int>(i) == m_ref ? askedStop : to);
    }
    for (const auto &silence : m_silence)
        planned[silence.first] = to == kEnd ? 0 : std::max<std::int64_t>(0, to - m_origin);
    m_mux.endFragment(planned);
}

HRESULT SegmentCopier::run(const SegmentRequest &request, SegmentResult &result, QString &errorText)
{
    m_errorText = &errorText;
    m_ref = request.forced ? -1 : m_route.reference;
    // Clip times count from the start of the file, packet times from the container's zero.
    const AVFormatContext *ctx = m_in.context();
    const std::int64_t fileStart =
        ctx->start_time != AV_NOPTS_VALUE ? platform::avToUnits(ctx->start_time, AV_TIME_BASE_Q) : 0;
    const Range range = request.range;
    m_stop = request.forced ? request.forcedEnd + fileStart : (range.stop == kEnd ? kEnd : range.stop + fileStart);
    const std::int64_t wanted = (request.forced ? request.forcedOrigin : range.start) + fileStart;
    const std::int64_t askedStop = m_stop; // before a fragment within its first picture takes that picture

    CleanStart start;
    HRESULT hr = findStart(wanted, start, errorText);
    if (FAILED(hr))
        return hr;
    ctx = m_in.context(); // a rewind may have opened the file again
    const bool eof = start.endOfFile;

    m_shift = request.offset - m_origin;
    m_offset = request.offset;
    m_silent = request.silent;
    if (m_silent && FAILED(hr = openSilence()))
        return hr;
    if (m_stop != kEnd && m_stop <= m_origin)
        m_stop = m_origin + 1;
    m_videoEnd = m_ref >= 0 ? kEnd : m_stop;
    if (m_ref >= 0)
        m_picture = std::make_unique<PictureEnd>(ctx->streams[m_ref], m_origin, m_stop,
                                                 m_in.countsTime() && !m_in.numbersPictures(),
                                                 [this](const AVPacket *p) { return send(p); });
    if (FAILED(hr = replayStart(start)))
        return hr;
    if (!eof && FAILED(hr = copyPackets(errorText)))
        return hr;
    if (m_ref < 0 && endsBefore(m_in, m_route.output, wanted))
        return fragmentPastEnd(m_in, m_route.output, wanted, m_stop, errorText);
    if (!request.forced && FAILED(hr = checkDataReaches(m_in, m_route.output, fileStart, wanted, askedStop,
                                                        request.acceptShort, m_context, errorText)))
        return hr;
    if (FAILED(hr = finishStreams()))
        return hr;
    endFragment(wanted, askedStop);

    result.origin = m_origin - fileStart;
    result.offset = request.offset;
    if (m_ref >= 0)
        result.duration = m_videoEnd - m_origin;
    else if (m_stop != kEnd)
        result.duration = m_stop - m_origin;
    else
        result.duration = std::max<std::int64_t>(0, m_otherEnd - m_origin);
    if (onProgress)
        onProgress(100);
    return S_OK;
}

} // namespace editengine
