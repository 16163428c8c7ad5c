/*
 * Works out which packets of a media file make up a fragment when streams are copied packet by
 * packet, with times in 100-ns units. findCleanStart seeks to before the wanted time and gathers
 * packets from a usable key frame on, while PictureEnd takes pictures in decode order and settles
 * where the kept video ends. otherStreamRule sorts the packets of the remaining streams against
 * that start and end. The checks on the data's end compare what was read with what was asked for,
 * so they have an answer only once the input has reached its end.
 */
#include "components/editengine/CutPoints.h"

#include "platform/base/AvTime.h"
#include "platform/base/SaturatingMath.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
}

namespace editengine {

namespace {

// Streams the demuxer finds after `copied` was made (a program that gains one midway) are not copied.
bool isCopied(const std::vector<int> &copied, int stream)
{
    return stream >= 0 && stream < static_cast<int>(copied.size()) && copied[stream] >= 0;
}

} // namespace

// Gives the share of the span that has passed, as 0 to 100. It rounds down, so 100 appears only
// when the whole span is behind: with from 0 and span 3, a time of 2 gives 66.
int percentPassed(std::int64_t at, std::int64_t from, std::int64_t span)
{
    if (at <= from)
        return 0;
    // Exact: the difference lies in (0, 2^64).
    const std::uint64_t passed = static_cast<std::uint64_t>(at) - static_cast<std::uint64_t>(from);
    // This also catches a span of 0, which would otherwise be a divisor below. Past this test the
    // difference is smaller than a non-negative span, so it fits a signed 64-bit value again.
    if (passed >= static_cast<std::uint64_t>(span))
        return 100;
    // av_rescale_rnd multiplies with a wider intermediate, so a long span times 100 does not
    // overflow.
    return static_cast<int>(av_rescale_rnd(static_cast<std::int64_t>(passed), 100, span, AV_ROUND_DOWN));
}

// Presentation time, or the decode time where a packet has none. Callers must still test for
// AV_NOPTS_VALUE, since both may be absent.
std::int64_t packetTime(const AVPacket *p, AVRational tb)
{
    return platform::avToUnits(p->pts != AV_NOPTS_VALUE ? p->pts : p->dts, tb);
}

// The mirror of packetTime: the decode time is preferred, because it grows in file order while
// presentation times jump about around B-pictures.
std::int64_t decodeTime(const AVPacket *p, AVRational tb)
{
    return platform::avToUnits(p->dts != AV_NOPTS_VALUE ? p->dts : p->pts, tb);
}

std::int64_t packetEnd(const AVPacket *p, AVRational tb, std::int64_t t)
{
    const std::int64_t duration = platform::avToUnits(p->duration, tb);
    // A positive duration too long to convert counts as lasting to the very end; otherwise the
    // packet is treated as having no length.
    if (duration == AV_NOPTS_VALUE) // it does not fit in 100-ns units
        return p->duration > 0 ? kEnd : t;
    return platform::addSaturated(t, duration);
}

// Returns 0 to leave the packet out, 1 to keep it and 2 when it is too near the stop to decide
// yet. The video may end a little off the requested stop, so a packet answered with 2 needs a
// second call with final set, which measures against videoEnd. With a stop at 10 s, a packet at
// 7.9 s gives 1 and one at 8.5 s gives 2; in the final call with videoEnd at 9.92 s the latter
// gives 1.
int otherStreamRule(const AVPacket *p, AVRational tb, std::int64_t origin, std::int64_t stop, std::int64_t videoEnd,
                    bool final)
{
    const std::int64_t t = packetTime(p, tb);
    if (t == AV_NOPTS_VALUE)
        return 0;
    const std::int64_t end = packetEnd(p, tb, t);
    // A packet that starts before the origin but reaches past it is kept. One without a length has
    // end equal to t, so the exception keeps it when it sits exactly on the origin.
    if (end <= origin && !(end == t && t == origin))
        return 0;
    if (!final && stop != kEnd && t >= stop - 2 * kSecond)
        return 2;
    return t < (final ? videoEnd : stop) ? 1 : 0;
}

// Length of one picture: the packet's own duration if it has one, else one period of the average
// or the nominal frame rate, else 0. At 25 frames a second the rate gives 400000 units, or 40 ms.
std::int64_t frameDuration100(const AVStream *st, const AVPacket *p)
{
    if (p && p->duration > 0)
        return platform::avToUnits(p->duration, st->time_base);
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    return rate.num > 0 ? platform::avToUnits(1, av_inv_q(rate)) : 0;
}

// A key frame slightly after the wanted time still counts, within less than half a frame, to
// absorb rounding of time stamps. At 25 frames a second one 19 ms late is accepted and one 20 ms
// late is not. The frameDuration argument serves only when the stream states no rate; if that is 0
// too, the key frame must not be late at all.
bool startsFragmentAt(const AVStream *st, std::int64_t keyTime, std::int64_t wanted, std::int64_t frameDuration)
{
    if (keyTime == AV_NOPTS_VALUE)
        return false;
    const std::int64_t frame = frameDuration100(st, nullptr);
    return keyTime <= wanted || keyTime - wanted < (frame > 0 ? frame : frameDuration) / 2;
}

// Positions the input at or before the given time and has the demuxer drop streams that are not
// copied. An input that counts time is read from its start, since its times depend on what has
// been read before.
HRESULT seekBefore(InputFile &in, const std::vector<int> &copied, std::int64_t time, QString &errorText)
{
    HRESULT hr = time <= 0 || in.countsTime() ? in.rewind(errorText) : S_OK;
    if (FAILED(hr))
        return hr;
    // Fetched only after the rewind above, which may open the file again and so replace the
    // context and its streams.
    AVFormatContext *ctx = in.context();
    for (unsigned i = 0; i < ctx->nb_streams; ++i)
        ctx->streams[i]->discard = isCopied(copied, static_cast<int>(i)) ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    if (time <= 0 || in.countsTime())
        return S_OK;
    const std::int64_t ts = platform::unitsToAv(time, AV_TIME_BASE_Q);
    // Stream -1 means the time is in AV_TIME_BASE units, and the backward flag asks for a position
    // no later than it. If the seek fails, reading from the start still passes everything wanted,
    // only more slowly.
    if (in.seek(-1, ts, AVSEEK_FLAG_BACKWARD) >= 0) {
        in.markRead();
        return S_OK;
    }
    return in.rewind(errorText);
}

// Composes the message and always returns the failure code; the caller has already found that the
// fragment is out of reach. Times are shown relative to the file's start, and the end in
// parentheses is left out when no copied stream has a known one.
HRESULT fragmentPastEnd(const InputFile &in, const std::vector<int> &copied, std::int64_t start, std::int64_t stop,
                        QString &errorText)
{
    const AVFormatContext *ctx = in.context();
    const std::int64_t fileStart =
        ctx && ctx->start_time != AV_NOPTS_VALUE ? platform::avToUnits(ctx->start_time, AV_TIME_BASE_Q) : 0;
    std::int64_t end = INT64_MIN;
    for (int i = 0; i < static_cast<int>(copied.size()); ++i)
        if (copied[i] >= 0)
            end = std::max(end, in.streamEnd(i));
    const auto seconds = [&](std::int64_t t) {
        return QString::number(static_cast<double>(t - fileStart) / kSecond, 'f', 3) + QStringLiteral(" s");
    };
    errorText = QStringLiteral("The fragment from %1 to %2 lies past the end of \"%3\"%4")
                    .arg(seconds(start), stop == kEnd ? QStringLiteral("the end") : seconds(stop), in.path(),
                         end == INT64_MIN ? QString() : QStringLiteral(" (%1)").arg(seconds(end)));
    return VFW_E_START_TIME_AFTER_END;
}

// Tells whether the data read ran out noticeably before the time asked for, which is the earlier
// of the stop and the announced length. Only copied video and audio streams that delivered data
// are judged.
HRESULT checkDataReaches(const InputFile &in, const std::vector<int> &copied, std::int64_t fileStart,
                         std::int64_t start, std::int64_t stop, QString &errorText)
{
    // Muxers round the lengths they state, and streams end a frame apart.
    constexpr std::int64_t kSlack = kSecond / 2;
    if (!in.endReached() || in.countsTime() || in.numbersPictures())
        return S_OK;
    const AVFormatContext *ctx = in.context();
    const bool rateGuess = ctx->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    std::int64_t dataEnd = INT64_MIN; // of the streams chosen, the latest
    std::int64_t asked = INT64_MIN;   // of the streams without a length of their own, the time asked
    std::int64_t shortOf = INT64_MIN; // the time asked of a stream whose data ends before it
    for (int i = 0; i < static_cast<int>(copied.size()) && i < static_cast<int>(ctx->nb_streams); ++i) {
        const AVStream *st = ctx->streams[i];
        const Kind kind = kindOf(st);
        if (copied[i] < 0 || (kind != Kind::Video && kind != Kind::Audio) || in.streamEnd(i) == INT64_MIN)
            continue;
        // A length guessed from the bit rate holds only for samples of a fixed size.
        if (rateGuess && av_get_exact_bits_per_sample(st->codecpar->codec_id) <= 0)
            return S_OK;
        dataEnd = std::max(dataEnd, in.streamEnd(i));
        const std::int64_t announced = in.announcedEnd(i);
        // A stream with a length of its own is judged alone. With a stop at 20 s and an announced
        // end at 30 s, data ending at 19.4 s is short, being below 19.5 s, and data ending at 19.6
        // s is not.
        if (announced != INT64_MIN && st->duration > 0) {
            if (in.streamEnd(i) < std::min(stop, announced) - kSlack)
                shortOf = std::max(shortOf, std::min(stop, announced));
        } else if (stop != kEnd || announced != INT64_MIN) {
            asked = std::max(asked, std::min(stop, announced == INT64_MIN ? kEnd : announced));
        }
    }
    // Streams without their own length are judged together by the latest end of all, so one that
    // falls silent early is no shortage while another reaches the time asked.
    if (asked != INT64_MIN && dataEnd < asked - kSlack)
        shortOf = std::max(shortOf, asked);
    // Data that ends at or before the start is not reported here, as there is then no partly
    // filled fragment to speak of.
    if (shortOf == INT64_MIN || dataEnd <= start)
        return S_OK;
    const auto seconds = [&](std::int64_t t) {
        return QString::number(static_cast<double>(t - fileStart) / kSecond, 'f', 3) + QStringLiteral(" s");
    };
    errorText = QStringLiteral("The data of \"%1\" ends at %2, short of %3 that the fragment from %4 to %5 asks for")
                    .arg(in.path(), seconds(dataEnd), seconds(shortOf), seconds(start),
                         stop == kEnd ? QStringLiteral("the end") : seconds(stop));
    return VFW_E_START_TIME_AFTER_END;
}

// Same check, but with acceptShort a shortage becomes a note and a log line of the run and the
// call succeeds. The message is built in a local string, so the caller's errorText stays untouched
// in that case.
HRESULT checkDataReaches(const InputFile &in, const std::vector<int> &copied, std::int64_t fileStart,
                         std::int64_t start, std::int64_t stop, bool acceptShort, RunContext &context,
                         QString &errorText)
{
    QString text;
    const HRESULT hr = checkDataReaches(in, copied, fileStart, start, stop, text);
    if (SUCCEEDED(hr))
        return hr;
    if (!acceptShort) {
        errorText = text;
        return hr;
    }
    context.noteShortOutput(text);
    context.log(text);
    return S_OK;
}

// True when no copied stream has data after the start. Before the end of the input is reached the
// answer is false, because more data may still come.
bool endsBefore(const InputFile &in, const std::vector<int> &copied, std::int64_t start)
{
    if (!in.endReached())
        return false;
    for (int i = 0; i < static_cast<int>(copied.size()); ++i)
        if (copied[i] >= 0 && in.streamEnd(i) > start)
            return false;
    return true;
}

// Leaves in start.video the reference stream's packets from the last suitable key frame on, and in
// start.others the packets of the other copied streams read on the way. With key frames at 6, 8
// and 10 s and 9 s wanted, the video begins at 8 s. If even the file's first key frame comes later
// than wanted, the fragment starts there.
HRESULT findCleanStart(InputFile &in, const std::vector<int> &copied, int reference, std::int64_t wanted,
                       RunContext &context, CleanStart &start, QString &errorText, std::int64_t stop)
{
    AvPacketPtr packet(av_packet_alloc());
    if (!packet)
        return E_OUTOFMEMORY;
    // Other streams may lead the video in the file; start reading early enough for them.
    std::int64_t back = 2 * kSecond;
    for (;;) {
        const std::int64_t from = wanted > 0 ? std::max<std::int64_t>(0, wanted - back) : 0;
        HRESULT hr = seekBefore(in, copied, from, errorText);
        if (FAILED(hr))
            return hr;
        AVFormatContext *ctx = in.context(); // a rewind may have opened the file again
        // Each attempt begins empty; otherwise packets read again from an earlier position would
        // be held twice.
        start = CleanStart();
        bool retry = false;
        for (;;) {
            if (context.stopRequested())
                return E_ABORT;
            const int r = in.read(packet.get());
            if (r < 0 && in.atEnd(r)) {
                start.endOfFile = true;
                break;
            }
            if (r < 0) {
                errorText = QStringLiteral("Can't read \"%1\" (%2)").arg(in.path(), avErrorText(r));
                return hresultFromAv(r);
            }
            in.markRead();
            const int si = packet->stream_index;
            if (!isCopied(copied, si)) {
                av_packet_unref(packet.get());
                continue;
            }
            if (si != reference) {
                start.others.push_back(clonePacket(packet.get()));
                av_packet_unref(packet.get());
                continue;
            }
            const AVStream *st = ctx->streams[si];
            const std::int64_t t = packetTime(packet.get(), st->time_base);
            const std::int64_t d = decodeTime(packet.get(), st->time_base);
            // A key frame flagged for discard is decoded but not shown, so it can't open the
            // fragment.
            const bool key = (packet->flags & AV_PKT_FLAG_KEY) && !(packet->flags & AV_PKT_FLAG_DISCARD);
            // A later key frame that still qualifies replaces the earlier one along with
            // everything gathered since it, which leaves the fewest pictures ahead of the wanted
            // time.
            if (key && startsFragmentAt(st, t, wanted)) {
                start.video.clear();
                start.time = t;
                start.video.push_back(clonePacket(packet.get()));
            } else if (start.time != AV_NOPTS_VALUE) {
                start.video.push_back(clonePacket(packet.get()));
            } else if (key) {
                // The first key frame read is already after the start.
                if (from > 0) {
                    // With 10 s wanted, the first attempt reads from 8 s; if its first key frame
                    // is at 11 s, the next ones read from 6 s, 2 s and then 0, where the first key
                    // frame is accepted and the loop ends.
                    retry = true;
                } else {
                    start.time = t;
                    start.video.push_back(clonePacket(packet.get()));
                }
            }
            av_packet_unref(packet.get());
            if (retry)
                break;
            // Decode times only grow, so once one is clearly past the wanted time no better key
            // frame can follow. The packet that ends the search is already stored, so reading can
            // go on from here without a gap.
            if (start.time != AV_NOPTS_VALUE &&
                ((d != AV_NOPTS_VALUE && d > wanted && !startsFragmentAt(st, d, wanted)) || (key && t > wanted)))
                break;
        }
        if (!retry)
            break;
        // Reading from earlier finds the same key frame; twice as far is seldom needed twice. A file
        // that starts near the largest time is read from its start at last.
        back = platform::multiplySaturated(back, 2);
    }
    if (start.endOfFile && in.streamEnd(reference) <= wanted) {
        // A mask with only the reference stream set makes the message state that stream's end, not
        // that of a longer audio stream.
        std::vector<int> video(std::max(copied.size(), static_cast<std::size_t>(reference) + 1), -1);
        video[reference] = 0;
        return fragmentPastEnd(in, video, wanted, stop, errorText);
    }
    if (start.time == AV_NOPTS_VALUE) {
        errorText = QStringLiteral("\"%1\" has no key frame to start the fragment at").arg(in.path());
        return VFW_E_NOT_FOUND;
    }
    return S_OK;
}

// The stream is held by pointer and must stay valid as long as this object is used. The fallback
// duration applies when neither the packet nor the stream tells how long a picture lasts.
PictureEnd::PictureEnd(const AVStream *stream, std::int64_t origin, std::int64_t stop, bool countsTime, Keep keep,
                       std::int64_t fallbackDuration)
    : m_stream(stream), m_origin(origin), m_stop(stop), m_countsTime(countsTime), m_keep(std::move(keep)),
      m_fallbackDuration(fallbackDuration)
{}

// Remembers the latest presentation time kept, not the last packet's, since B-pictures arrive
// after pictures shown later. m_keptStep holds the smallest advance of that latest time and stands
// in for an implausible duration.
HRESULT PictureEnd::keepPicture(const AVPacket *p)
{
    const std::int64_t t = packetTime(p, m_stream->time_base);
    if (m_maxKept == AV_NOPTS_VALUE || t >= m_maxKept) {
        if (m_maxKept != AV_NOPTS_VALUE && t != AV_NOPTS_VALUE && t > m_maxKept)
            m_keptStep = m_keptStep > 0 ? std::min(m_keptStep, t - m_maxKept) : t - m_maxKept;
        m_maxKept = t;
        m_maxKeptDuration = frameDuration100(m_stream, p);
        if (m_maxKeptDuration <= 0)
            m_maxKeptDuration = m_fallbackDuration;
    }
    return m_keep(p);
}

// A stated duration of a single tick or less is doubted when pictures were seen further apart. In
// a 1/1000 time base, a duration of 1 ms with pictures 40 ms apart yields 40 ms; in a 1/25 time
// base one tick is already 40 ms and stands.
std::int64_t PictureEnd::lastKeptDuration() const
{
    const std::int64_t tick = platform::avToUnits(1, m_stream->time_base);
    return m_maxKeptDuration <= tick && m_keptStep > m_maxKeptDuration ? m_keptStep : m_maxKeptDuration;
}

// With no picture kept this is the origin, so the kept video has zero length.
std::int64_t PictureEnd::keptEnd() const
{
    // A damaged file's last kept picture may end past the largest time.
    return m_maxKept == AV_NOPTS_VALUE ? m_origin : platform::addSaturated(m_maxKept, lastKeptDuration());
}

// Takes packets of the video stream in decode order and passes on those to keep, until one of them
// ends the fragment. Everything pushed after that is dropped without an error.
HRESULT PictureEnd::push(AvPacketPtr p)
{
    if (m_phase == Phase::Done)
        return S_OK;
    const std::int64_t t = packetTime(p.get(), m_stream->time_base);
    const std::int64_t d = decodeTime(p.get(), m_stream->time_base);
    if (m_countsTime) {
        // Without presentation times the order of pictures is unknown: whole groups are kept, up
        // to the first key frame at or after the stop.
        const bool key = p->flags & AV_PKT_FLAG_KEY;
        // The key frame must also lie after the origin, so that the one opening the fragment can't
        // end it at once.
        if (key && t >= m_stop && t > m_origin) {
            m_phase = Phase::Done;
            m_end = t;
            return S_OK;
        }
        return m_keep(p.get());
    }
    if (t != AV_NOPTS_VALUE && t < m_origin)
        return S_OK; // a leading picture of the first group: it needs frames before the cut
    // The first picture shown at or after the stop ends the kept pictures: it belongs to what
    // follows, and a picture decoded after it may need it (a B-picture before the stop), so none
    // after it in decode order is kept either.
    if ((t != AV_NOPTS_VALUE && t >= m_stop) || (t == AV_NOPTS_VALUE && d != AV_NOPTS_VALUE && d >= m_stop)) {
        m_phase = Phase::Done;
        // The end follows the pictures really kept, not the stop. At 25 frames a second with a
        // stop at 10 s, a picture at 10 s decoded right after one at 9.88 s closes the video at
        // 9.92 s, although pictures in between would still have followed.
        m_end = keptEnd();
        return S_OK;
    }
    return keepPicture(p.get());
}

// Call this when the data runs out: if no picture reached the stop, the end is set here from the
// last one kept. After an end found by push it changes nothing.
HRESULT PictureEnd::finish()
{
    if (m_phase == Phase::Done)
        return S_OK;
    m_phase = Phase::Done;
    m_end = keptEnd();
    return S_OK;
}

} // namespace editengine
