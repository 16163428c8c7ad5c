/*
 * Plays a timeline of clips as one continuous stream for each output pin. load turns the clips
 * into segments laid end to end, derives the pins from the first file and makes a track for each;
 * setConnected and seek then prepare the tracks, and read delivers from the one that is furthest
 * behind. A track walks its segments with one reader at a time while the next clip opens in the
 * background. Video tracks fit pictures into the pin's fixed size, and audio tracks resample to
 * 16-bit PCM and fill holes with silence. Pins, tracks and connection flags share one index, so
 * they have to stay in step.
 */
#include "TimelinePlayback.h"

#include "ClipStreamReader.h"
#include "FfmpegError.h"
#include "StreamMediaType.h"

#include "platform/av/AvPointers.h"
#include "platform/av/PictureTurn.h"
#include "platform/graph/SamplePool.h"
#include "timeline/TimelineRecords.h"

#include "platform/base/AvTime.h"
#include "platform/base/SaturatingMath.h"
#include "platform/base/Time.h"

#include <QFileInfo>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>

namespace filters {

using namespace platform::graph;
using platform::ComPtr;
using platform::av::AvFramePtr;
using platform::av::SwrContextPtr;
using platform::av::SwsContextPtr;

namespace {

constexpr REFERENCE_TIME kOneSecond = platform::kUnitsPerSecond;
// Silence is delivered in blocks of this length.
constexpr REFERENCE_TIME kSilenceBlock = kOneSecond / 10;
// A sound frame that starts later than the running position by more than this leaves a gap of silence.
constexpr REFERENCE_TIME kSoundGap = kOneSecond / 50;

// Where the segment ends on the timeline, itself no longer part of it: a clip cut from 20 s to 50
// s and placed at 100 s ends at 130 s. The saturated sum keeps damaged lengths from wrapping.
REFERENCE_TIME segmentEnd(const TimelineSegment &s)
{
    return platform::addSaturated(s.offset, s.stop - s.start);
}

// An RGB32 type with a fixed sample size of width * height * 4, so 1920x1080 makes 8,294,400
// bytes. The negative bitmap height marks the rows as running from top to bottom, the order in
// which picture() writes them.
MediaType pictureType(int width, int height, std::uint32_t aspectX, std::uint32_t aspectY, REFERENCE_TIME frameTime)
{
    VIDEOINFOHEADER2 vih;
    vih.rcSource.right = width;
    vih.rcSource.bottom = height;
    vih.rcTarget = vih.rcSource;
    vih.AvgTimePerFrame = frameTime;
    vih.dwPictAspectRatioX = aspectX;
    vih.dwPictAspectRatioY = aspectY;
    vih.bmiHeader = makeBitmapInfoHeader(width, -height, BI_RGB, 32);
    vih.bmiHeader.biSizeImage = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4;
    MediaType mt = makeVideoInfo2(MEDIASUBTYPE_RGB32, vih);
    mt.majortype = MEDIATYPE_Video;
    mt.bFixedSizeSamples = 1;
    mt.lSampleSize = vih.bmiHeader.biSizeImage;
    return mt;
}

// 16-bit interleaved PCM. Two channels at 48,000 Hz give a block of 4 bytes and 192,000 bytes a
// second.
MediaType soundType(int channels, int rate)
{
    WAVEFORMATEX wfx;
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = static_cast<std::uint16_t>(channels);
    wfx.nSamplesPerSec = static_cast<std::uint32_t>(rate);
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = static_cast<std::uint16_t>(channels * 2);
    wfx.nAvgBytesPerSec = wfx.nBlockAlign * wfx.nSamplesPerSec;
    MediaType mt = makeWaveFormatEx(wfx, {}, MEDIASUBTYPE_PCM);
    mt.majortype = MEDIATYPE_Audio;
    mt.bFixedSizeSamples = 1;
    mt.lSampleSize = wfx.nBlockAlign;
    return mt;
}

// The picture format of a file's video stream, upright: size, display aspect and frame time. None
// for a size no picture could have (a damaged header that no decoder has read).
MediaType videoPinType(const AVFormatContext &format, int index)
{
    const AVStream *s = format.streams[index];
    const AVCodecParameters *par = s->codecpar;
    if ((par->width != 0 || par->height != 0) && av_image_check_size(par->width, par->height, 0, nullptr) < 0)
        return {};
    AVRational sar = av_guess_sample_aspect_ratio(const_cast<AVFormatContext *>(&format), const_cast<AVStream *>(s),
                                                  nullptr);
    if (sar.num <= 0 || sar.den <= 0)
        sar = {1, 1};
    // The display aspect is the stored size times the shape of a pixel: 720x576 with 16:15 pixels
    // gives 11520:8640, reduced to 4:3. The bound of 2^20 keeps both terms small enough for the
    // format's fields.
    int x = 1, y = 1;
    av_reduce(&x, &y, std::int64_t(par->width) * sar.num, std::int64_t(par->height) * sar.den, 1 << 20);
    const AVRational rate = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    // The length of a frame in 100-ns units: 30000/1001 frames a second give 333,667. A stream
    // without a usable rate is taken as 25 a second, 400,000 units.
    const REFERENCE_TIME frameTime =
        rate.num > 0 && rate.den > 0 ? av_rescale(kOneSecond, rate.den, rate.num) : 400'000;
    // A quarter turn exchanges the sides, and the aspect with them: 1920x1080 stored on its side
    // makes a 1080x1920 pin of 9:16.
    if (platform::av::swapsSides(platform::av::quarterTurnsOf(*s)))
        return pictureType(par->height, par->width, static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(x),
                           frameTime);
    return pictureType(par->width, par->height, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
                       frameTime);
}

} // namespace

QString otherCameraFileName(const QString &path)
{
    // Both tests look at the original path, so the second does not undo the first one's
    // replacement. Matching is case-sensitive and covers the folders too. A path with neither mark
    // comes back unchanged, which load takes as having no other camera.
    QString other = path;
    if (path.contains(QLatin1String("CAM1")))
        other.replace(QLatin1String("CAM1"), QLatin1String("CAM2"));
    if (path.contains(QLatin1String("CAM2")))
        other.replace(QLatin1String("CAM2"), QLatin1String("CAM1"));
    return other;
}

// One pin's timeline: the segments in order, the reader of the current one (the next one opened
// ahead on a thread of its own) and the running position.
class TimelinePlayback::Track
{
public:
    Track(AVMediaType kind, int k, std::vector<TimelineSegment> segments, const MediaType &type,
          const DecoderRefusals &refused)
        : m_kind(kind), m_k(k), m_segments(std::move(segments)), m_type(type), m_refused(refused),
          m_frame(av_frame_alloc())
    {}
    virtual ~Track()
    {
        // The opening thread works on copies of its own, but it is waited for so that none
        // outlives the track.
        if (m_ahead.valid())
            m_ahead.wait();
    }

    REFERENCE_TIME nextTime() const { return m_next; }
    bool done() const { return m_done; }

    virtual void seek(REFERENCE_TIME position)
    {
        // Finds the first segment that ends after the position; a position right on a border
        // belongs to the later clip. The reader is only dropped here, and reader() opens and
        // positions a new one on the next read. A clip opened ahead is kept, as it may turn out to
        // be the one needed.
        m_next = position;
        m_done = false;
        m_segment = 0;
        while (m_segment < m_segments.size() && segmentEnd(m_segments[m_segment]) <= position)
            ++m_segment;
        m_reader.reset();
        m_readerReady = false;
    }

    // The next sample of this pin; S_FALSE at the end of the timeline. A wait for room gives up
    // once `stop` turns true.
    virtual HRESULT read(ComPtr<IMediaSample> &sample, const std::function<bool()> &stop) = 0;

protected:
    // The reader of the current segment, opened (or taken from the one opened ahead) and positioned
    // at the running position on first use; null when the clip has no such stream.
    ClipStreamReader *reader()
    {
        // A null reader is a valid answer, so the flag and not the pointer tells whether the
        // segment was tried. It is set before opening, so a clip that fails is not opened again at
        // each read. Callers must have checked atEnd first, as m_segment has to name a segment.
        if (m_readerReady)
            return m_reader.get();
        m_readerReady = true;
        const TimelineSegment &seg = m_segments[m_segment];
        // Taking the result waits for the thread if it is still opening, and empties the future.
        if (m_ahead.valid() && m_aheadIndex == m_segment)
            m_reader = m_ahead.get();
        else
            m_reader = openSegment(m_segment);
        // After a seek the clip opened ahead may be the wrong one. It is let finish here, and its
        // reader is discarded when the future is replaced.
        if (m_ahead.valid())
            m_ahead.wait();
        if (m_reader)
            m_reader->seek(seg.start + (m_next - seg.offset));
        else if (!seg.path.isEmpty() && !seg.silent)
            qCWarning(lcFilters, "a clip of the project cannot be played: %s", qUtf8Printable(seg.path));
        // The next clip is opened while this one plays.
        if (m_segment + 1 < m_segments.size()) {
            // The segment, kind and refusals go to the thread by value, so it shares nothing with
            // the track. Its test for clips to leave unopened has to match the one in openSegment,
            // or the same clip would behave differently depending on who opened it.
            m_aheadIndex = m_segment + 1;
            const TimelineSegment next = m_segments[m_aheadIndex];
            const AVMediaType kind = m_kind;
            const int k = m_k;
            m_ahead = std::async(std::launch::async, [next, kind, k, refused = m_refused] {
                return next.path.isEmpty() || (next.silent && kind == AVMEDIA_TYPE_AUDIO)
                           ? nullptr
                           : ClipStreamReader::open(next.path, kind, k, refused);
            });
        }
        return m_reader.get();
    }

    std::unique_ptr<ClipStreamReader> openSegment(std::size_t index)
    {
        // A silenced segment has no reader for sound but still has one for pictures.
        const TimelineSegment &seg = m_segments[index];
        if (seg.path.isEmpty() || (seg.silent && m_kind == AVMEDIA_TYPE_AUDIO))
            return nullptr;
        return ClipStreamReader::open(seg.path, m_kind, m_k, m_refused);
    }

    // Moves on to the segment after the current one.
    void advance()
    {
        // The position jumps to the segment's end even if its file stopped earlier, so the next
        // clip starts at its own offset. The max keeps it from moving backwards.
        m_next = std::max(m_next, segmentEnd(m_segments[m_segment]));
        ++m_segment;
        m_reader.reset();
        m_readerReady = false;
    }

    bool atEnd()
    {
        // The loop also steps over segments of no length, whose end is already reached when they
        // begin. m_done is what takes the track out of the choice in TimelinePlayback::read.
        while (m_segment < m_segments.size() && m_next >= segmentEnd(m_segments[m_segment]))
            advance();
        if (m_segment >= m_segments.size()) {
            m_done = true;
            return true;
        }
        return false;
    }

    // Fixed for the life of the track; load makes new tracks rather than changing these.
    const AVMediaType m_kind;
    const int m_k;
    const std::vector<TimelineSegment> m_segments;
    const MediaType m_type;
    const DecoderRefusals m_refused;
    AvFramePtr m_frame;
    std::size_t m_segment = 0;
    std::unique_ptr<ClipStreamReader> m_reader;
    bool m_readerReady = false;
    std::future<std::unique_ptr<ClipStreamReader>> m_ahead;
    std::size_t m_aheadIndex = 0;
    // Timeline time in 100-ns units up to which this track has delivered; TimelinePlayback::read
    // compares the tracks by it.
    REFERENCE_TIME m_next = 0;
    bool m_done = false;
};

namespace {

// Delivers pictures in the pin's size, cutting their times so that they follow the running
// position and stay inside their clip. A seek to the very end is special: it goes back a little
// and shows the last picture, where otherwise there would be nothing to show.
class VideoTrack final : public TimelinePlayback::Track
{
public:
    VideoTrack(int k, std::vector<TimelineSegment> segments, const MediaType &type, const DecoderRefusals &refused)
        : Track(AVMEDIA_TYPE_VIDEO, k, std::move(segments), type, refused)
    {
        BITMAPINFOHEADER bih;
        readBitmapInfoHeader(type, bih);
        m_width = bih.biWidth;
        // The type's height is negative for rows from top to bottom, so only its size is kept. The
        // frame time is held at 1 ms or more, because picturesOut divides by it and black pictures
        // advance by it.
        m_height = std::abs(bih.biHeight);
        m_frameTime = std::max<REFERENCE_TIME>(averageTimePerFrame(type), 10'000);
    }

    HRESULT read(ComPtr<IMediaSample> &sample, const std::function<bool()> &stop) override
    {
        if (!m_holdLast)
            return readNext(sample, stop);
        // A seek to the end: the pictures of the last stretch are read, and the last one is shown.
        m_holdLast = false;
        ComPtr<IMediaSample> last;
        HRESULT hr = S_OK;
        // Each picture replaces the one before and so returns it to the pool; only one is held
        // while the next is made. The loop ends with the track marked done, so nothing follows
        // this picture until another seek.
        while ((hr = readNext(sample, stop)) == S_OK)
            last = std::move(sample);
        if (FAILED(hr))
            return hr;
        if (!last)
            return S_FALSE;
        sample = std::move(last);
        return S_OK;
    }

    void seek(REFERENCE_TIME position) override
    {
        // With a timeline of 30 s, a seek to 30 s or beyond starts reading at 29 s and sets
        // m_holdLast. An empty timeline has no last picture, so it is left out.
        const REFERENCE_TIME end = m_segments.empty() ? 0 : segmentEnd(m_segments.back());
        m_holdLast = end > 0 && position >= end;
        Track::seek(m_holdLast ? std::max<REFERENCE_TIME>(0, end - kLastStretch) : position);
        m_ended = false;
    }

private:
    // How far before the timeline's end a seek to the end starts reading, for its last picture.
    static constexpr REFERENCE_TIME kLastStretch = 10'000'000;

    HRESULT readNext(ComPtr<IMediaSample> &sample, const std::function<bool()> &stop)
    {
        // Goes round until a frame overlaps both the running position and its clip. Frames before
        // the position are dropped, and a frame past the clip's end moves on to the next segment.
        for (;;) {
            if (atEnd())
                return S_FALSE;
            const TimelineSegment &seg = m_segments[m_segment];
            const REFERENCE_TIME end = segmentEnd(seg);
            ClipStreamReader *r = reader();
            if (!r || m_ended) {
                // A clip without this stream shows black for its length.
                const REFERENCE_TIME until = std::min(m_next + m_frameTime, end);
                // Black comes one frame time at a time, the last one cut at the clip's end: at
                // 9.98 s of a clip ending at 10 s, a 40 ms frame lasts 20 ms.
                sample = picture(nullptr, 0, m_next, until, stop);
                if (!sample)
                    return VFW_E_WRONG_STATE;
                m_next = until;
                return S_OK;
            }
            REFERENCE_TIME at = 0, length = 0;
            const auto result = r->next(m_frame.get(), &at, &length);
            if (result != ClipStreamReader::Result::Frame) {
                // The file ended early: the last picture stays until the clip's end.
                advance();
                continue;
            }
            // A damaged file's times run to either end of the range.
            const REFERENCE_TIME t = platform::subtractSaturated(platform::addSaturated(seg.offset, at), seg.start);
            // A length of at least 1 keeps a frame without a duration from counting as over at the
            // moment it starts.
            const REFERENCE_TIME tEnd = platform::addSaturated(t, std::max<REFERENCE_TIME>(length, 1));
            // A reader may start before the position asked for, so frames that are already over
            // are decoded and thrown away.
            if (tEnd <= m_next) {
                av_frame_unref(m_frame.get());
                continue;
            }
            if (t >= end) {
                av_frame_unref(m_frame.get());
                advance();
                continue;
            }
            // A frame under way at the position is cut to fit: after a seek to 5.01 s, the frame
            // from 5.00 to 5.04 s is sent as 5.01 to 5.04 s.
            const REFERENCE_TIME start = std::max(t, m_next);
            const REFERENCE_TIME until = std::min(tEnd, end);
            sample = picture(m_frame.get(), r->quarterTurns(), start, until, stop);
            av_frame_unref(m_frame.get());
            // No picture here means the wait for a free buffer was given up; the decoded frame is
            // gone, and the position has not moved.
            if (!sample)
                return VFW_E_WRONG_STATE;
            m_next = until;
            return S_OK;
        }
    }

    // The frame turned upright by `quarterTurns` and scaled into the pin's size with its aspect
    // kept, black around it; all black without a frame. Null when `halt` turned true while every
    // picture of the pool was held downstream.
    ComPtr<IMediaSample> picture(const AVFrame *frame, int quarterTurns, REFERENCE_TIME start, REFERENCE_TIME stop,
                                 const std::function<bool()> &halt)
    {
        const std::size_t stride = static_cast<std::size_t>(m_width) * 4;
        // An empty `halt` is replaced by one that stays false, so the wait then lasts until a
        // buffer comes back.
        if (!m_pictures)
            m_pictures = std::make_unique<SamplePool>(stride * static_cast<std::size_t>(m_height), picturesOut());
        ComPtr<MediaSample> out = m_pictures->take(halt ? halt : [] { return false; });
        if (!out)
            return nullptr;
        std::uint8_t *target = nullptr;
        out->GetPointer(&target);
        // Pool buffers are used again, so the whole area is painted opaque black; otherwise an
        // older picture would show in the bars.
        for (int y = 0; y < m_height; ++y) {
            auto *row = reinterpret_cast<std::uint32_t *>(target + stride * static_cast<std::size_t>(y));
            std::fill(row, row + m_width, 0xFF000000u);
        }
        if (frame && frame->width > 0 && frame->height > 0) {
            AVRational sar = frame->sample_aspect_ratio;
            if (sar.num <= 0 || sar.den <= 0)
                sar = {1, 1};
            const bool swapped = platform::av::swapsSides(quarterTurns);
            double aspect = double(frame->width) * sar.num / (double(frame->height) * sar.den);
            if (swapped)
                aspect = 1.0 / aspect;
            // Fills one side and derives the other: a 4:3 picture in a 1920x1080 pin keeps the
            // height and gets 1080 * 4 / 3 = 1440 columns, which leaves bars of 240. Very narrow
            // shapes keep at least 2 pixels, and the min stops rounding from passing the pin's
            // size.
            int w = m_width, h = m_height;
            if (double(m_width) / m_height > aspect)
                w = std::max(2, static_cast<int>(m_height * aspect + 0.5));
            else
                h = std::max(2, static_cast<int>(m_width / aspect + 0.5));
            w = std::min(w, m_width);
            h = std::min(h, m_height);
            // The picture as stored is scaled first, then turned into place.
            const int sw = swapped ? h : w, sh = swapped ? w : h;
            // The call takes over the old context and returns it if the sizes and format are
            // unchanged, else frees it and makes a new one. That is why the pointer is released
            // first. If it fails, the picture stays black.
            m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame->width, frame->height,
                                                static_cast<AVPixelFormat>(frame->format), sw, sh, AV_PIX_FMT_BGRA,
                                                SWS_BILINEAR, nullptr, nullptr, nullptr));
            if (m_scaler) {
                const int x0 = (m_width - w) / 2, y0 = (m_height - h) / 2;
                std::uint8_t *placed = target + stride * static_cast<std::size_t>(y0) + std::size_t(x0) * 4;
                // An upright picture is scaled straight into its place, using the pin's stride to
                // skip over the bars. One to be turned goes into a packed buffer first, since
                // turning cannot be done during scaling.
                const std::size_t scaledStride = quarterTurns != 0 ? static_cast<std::size_t>(sw) * 4 : stride;
                if (quarterTurns != 0)
                    m_turnBuffer.resize(scaledStride * static_cast<std::size_t>(sh));
                std::uint8_t *planes[4] = {quarterTurns != 0 ? m_turnBuffer.data() : placed, nullptr, nullptr, nullptr};
                const int strides[4] = {static_cast<int>(scaledStride), 0, 0, 0};
                sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
                if (quarterTurns != 0) {
                    platform::av::turnPicture32(m_turnBuffer.data(), static_cast<std::ptrdiff_t>(scaledStride), sw, sh,
                                                quarterTurns, placed, static_cast<std::ptrdiff_t>(stride));
                }
            }
        }
        out->SetActualDataLength(static_cast<std::int32_t>(stride * static_cast<std::size_t>(m_height)));
        out->SetTime(&start, &stop);
        out->SetSyncPoint(true);
        // The returned pointer holds its own reference, which keeps the sample alive after `out`
        // is gone.
        return ComPtr<IMediaSample>(out.get());
    }

    // Pictures out at once: one shown or held by a paused renderer, one queued, one being made.
    // The reader waits for one of them to come back, so a paused player holds no more. The sound is
    // read on the same thread: at higher frame rates more pictures keep its lead at that of 25 a
    // second, 120 ms (the output queue's byte bound still caps them).
    int picturesOut() const
    {
        constexpr REFERENCE_TIME kLead = 1'200'000;
        // The lead divided by the frame time, rounded up: 400,000 units give 3 pictures and
        // 200,000 give 6. The limits keep slow rates at 3 and very fast ones at 8.
        return static_cast<int>(std::clamp<REFERENCE_TIME>((kLead + m_frameTime - 1) / m_frameTime, 3, 8));
    }

    int m_width = 0;
    int m_height = 0;
    std::unique_ptr<SamplePool> m_pictures; // made with the first picture, in the pin's size
    REFERENCE_TIME m_frameTime = 400'000;
    bool m_ended = false;
    // The next read shows the timeline's last picture.
    bool m_holdLast = false;
    // Kept from picture to picture, as frames of one clip usually share a size and format.
    SwsContextPtr m_scaler;
    std::vector<std::uint8_t> m_turnBuffer; // a turned picture before its turn
};

// Delivers sound in the pin's channels and rate. The position is counted in samples rather than in
// time, so rounding does not add up from block to block. Decoded sound waits in m_pending, with
// its own start, until read has fitted it to that position.
class AudioTrack final : public TimelinePlayback::Track
{
public:
    AudioTrack(int k, std::vector<TimelineSegment> segments, const MediaType &type, const DecoderRefusals &refused)
        : Track(AVMEDIA_TYPE_AUDIO, k, std::move(segments), type, refused)
    {
        WAVEFORMATEX wfx;
        readFormat(type, wfx);
        m_channels = wfx.nChannels;
        m_rate = static_cast<int>(wfx.nSamplesPerSec);
    }
    ~AudioTrack() override { av_channel_layout_uninit(&m_inLayout); }

    void seek(REFERENCE_TIME position) override
    {
        // Sound still in m_pending or inside the resampler belongs to the old position, so both
        // are dropped.
        Track::seek(position);
        m_pos = toSamples(position);
        m_pending.clear();
        m_ended = false;
        m_resampler.reset();
    }

    HRESULT read(ComPtr<IMediaSample> &sample, const std::function<bool()> &) override
    {
        for (;;) {
            // atEnd works on time, so the position in samples is converted before it is asked.
            m_next = toTime(m_pos);
            const std::size_t before = m_segment;
            if (atEnd())
                return S_FALSE;
            if (m_segment != before) {
                m_pending.clear();
                m_ended = false;
                m_resampler.reset();
            }
            const TimelineSegment &seg = m_segments[m_segment];
            const std::int64_t end = toSamples(segmentEnd(seg));
            if (m_pos >= end) {
                advance();
                continue;
            }
            ClipStreamReader *r = reader();
            // Silence for up to 100 ms, 4800 frames at 48,000 Hz, or less at the clip's end. Short
            // blocks let the other pins have their turn in between.
            if (!r || m_ended)
                return silence(std::min(end, m_pos + toSamples(kSilenceBlock)), sample);
            if (!m_pending.empty()) {
                // At 48,000 Hz a hole of more than 960 frames is filled with silence, and the
                // pending sound waits for the next read. A smaller one is ignored and the sound is
                // joined on directly, so slightly uneven times do not cause clicks.
                if (m_pendingStart > m_pos + toSamples(kSoundGap))
                    return silence(std::min(end, m_pendingStart), sample);
                // Sound that lies before the position is cut off: with the position at 48,000 and
                // 1024 frames pending from 47,000, the first 1000 go and 24 remain.
                const std::int64_t drop = std::clamp<std::int64_t>(m_pos - m_pendingStart, 0, pendingFrames());
                m_pending.erase(m_pending.begin(), m_pending.begin() + drop * m_channels);
                m_pendingStart += drop;
                // Nothing is taken past the clip's end. When the cut above has used up the pending
                // sound, the loop goes on to decode the next frame.
                const std::int64_t take = std::min<std::int64_t>(pendingFrames(), end - m_pos);
                if (take <= 0) {
                    m_pending.clear();
                    continue;
                }
                sample = block(m_pending.data(), take);
                m_pending.erase(m_pending.begin(), m_pending.begin() + take * m_channels);
                m_pendingStart += take;
                return sample ? S_OK : E_OUTOFMEMORY;
            }
            REFERENCE_TIME at = 0, length = 0;
            if (r->next(m_frame.get(), &at, &length) != ClipStreamReader::Result::Frame) {
                // The file ended before the clip: silence fills the rest.
                m_ended = true;
                continue;
            }
            // A frame may give no samples at all; m_pending then stays empty and the loop reads
            // on.
            convert(m_frame.get());
            // A damaged file's times run to either end of the range.
            m_pendingStart = toSamples(platform::subtractSaturated(platform::addSaturated(seg.offset, at), seg.start));
            av_frame_unref(m_frame.get());
        }
    }

private:
    // av_rescale rounds to the nearest sample and does not overflow on the product in between.
    std::int64_t toSamples(REFERENCE_TIME t) const { return av_rescale(t, m_rate, kOneSecond); }
    REFERENCE_TIME toTime(std::int64_t samples) const { return av_rescale(samples, kOneSecond, m_rate); }
    // A frame here is one sample of each channel, which is why moves within m_pending multiply by
    // m_channels.
    std::int64_t pendingFrames() const { return static_cast<std::int64_t>(m_pending.size()) / m_channels; }

    // The frame resampled into the pin's format, appended to m_pending.
    void convert(AVFrame *frame)
    {
        // A file may change its rate, sample format or channels midway, and a resampler is bound
        // to the input it was made for, so a change calls for a new one.
        if (!m_resampler || frame->sample_rate != m_inRate || frame->format != m_inFormat ||
            av_channel_layout_compare(&frame->ch_layout, &m_inLayout) != 0) {
            AVChannelLayout outLayout;
            av_channel_layout_default(&outLayout, m_channels);
            SwrContext *created = nullptr;
            const int allocated = swr_alloc_set_opts2(&created, &outLayout, AV_SAMPLE_FMT_S16, m_rate, &frame->ch_layout,
                                                      static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                                      nullptr);
            // Owned before the result is checked, so that a failed setup frees it too.
            SwrContextPtr swr(created);
            if (allocated < 0 || swr_init(swr.get()) < 0)
                return;
            // The input format is noted only after success, so after a failure the next frame of
            // the new format tries again.
            m_resampler = std::move(swr);
            m_inRate = frame->sample_rate;
            m_inFormat = frame->format;
            av_channel_layout_uninit(&m_inLayout);
            av_channel_layout_copy(&m_inLayout, &frame->ch_layout);
        }
        const int capacity = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
        if (capacity <= 0)
            return;
        // The count is an upper bound that includes samples held back inside the resampler. The
        // buffer is overwritten, so it must have been used up, as it has when read calls this;
        // below it is cut to what was really written, a negative error count giving none.
        m_pending.assign(static_cast<std::size_t>(capacity) * m_channels, 0);
        auto *target = reinterpret_cast<std::uint8_t *>(m_pending.data());
        const int count = swr_convert(m_resampler.get(), &target, capacity,
                                      const_cast<const std::uint8_t **>(frame->extended_data), frame->nb_samples);
        m_pending.resize(static_cast<std::size_t>(std::max(count, 0)) * m_channels);
    }

    HRESULT silence(std::int64_t until, ComPtr<IMediaSample> &sample)
    {
        // `until` must lie after m_pos, since the difference becomes a size; both callers see to
        // that.
        const std::vector<std::int16_t> zeros(static_cast<std::size_t>(until - m_pos) * m_channels, 0);
        sample = block(zeros.data(), until - m_pos);
        return sample ? S_OK : E_OUTOFMEMORY;
    }

    // `frames` frames at the running position, which moves past them.
    ComPtr<IMediaSample> block(const std::int16_t *data, std::int64_t frames)
    {
        const std::size_t bytes = static_cast<std::size_t>(frames) * m_channels * 2;
        ComPtr<MediaSample> out = MediaSample::create(bytes);
        if (!out)
            return nullptr;
        std::uint8_t *target = nullptr;
        out->GetPointer(&target);
        std::memcpy(target, data, bytes);
        out->SetActualDataLength(static_cast<std::int32_t>(bytes));
        // Both times come from the sample count, so one block's stop equals the next one's start.
        // At 48,000 Hz, 1024 frames from 0 end at 213,333 units.
        const REFERENCE_TIME start = toTime(m_pos);
        m_pos += frames;
        const REFERENCE_TIME stop = toTime(m_pos);
        m_next = stop;
        out->SetTime(&start, &stop);
        out->SetSyncPoint(true);
        return ComPtr<IMediaSample>(out.get());
    }

    int m_channels = 1;
    int m_rate = 44100;
    std::int64_t m_pos = 0; // the running position in samples of the pin's rate
    std::vector<std::int16_t> m_pending;
    // Timeline position of the first pending frame, in samples of the pin's rate.
    std::int64_t m_pendingStart = 0;
    bool m_ended = false;
    SwrContextPtr m_resampler;
    int m_inRate = 0;
    int m_inFormat = -1;
    // A copy that may own memory for unusual layouts, hence the uninit in the destructor and
    // before it is replaced.
    AVChannelLayout m_inLayout{};
};

} // namespace

TimelinePlayback::TimelinePlayback(DecoderRefusals refused) : m_refused(std::move(refused)) {}
TimelinePlayback::~TimelinePlayback() = default;

HRESULT TimelinePlayback::load(const KVN_TimeLine &timeline, const QHash<QString, QString> &secondCameras)
{
    // Only the first track of the first group is played, so without a clip there nothing can be
    // loaded. The failures before the pins are cleared leave the former timeline in place.
    if (timeline.groups.empty() || timeline.groups[0].tracks.empty() || timeline.groups[0].tracks[0].clips.empty())
        return VFW_E_INVALID_FILE_FORMAT;
    const KVN_TimeLineTrack &track = timeline.groups[0].tracks[0];
    auto segmentsOf = [](const KVN_TimeLineTrack &t) {
        std::vector<TimelineSegment> out;
        REFERENCE_TIME offset = 0;
        // Clips are laid end to end in list order, whatever their cuts: lengths of 30 s and 10 s
        // get the offsets 0 and 30 s.
        for (const KVN_TimeLineClip &clip : t.clips) {
            TimelineSegment seg;
            seg.path = clip.src;
            seg.start = std::max<std::int64_t>(clip.start, 0);
            seg.stop = clip.stop;
            if (seg.stop <= seg.start) {
                // An open end: the clip runs to the end of its file. A length past the range of 100-ns
                // units (its conversion gives no time) is damage, taken as none.
                const AvFormatInputPtr f = openMediaFile(seg.path);
                const REFERENCE_TIME length =
                    f && f->duration > 0 ? platform::avToUnits(f->duration, AV_TIME_BASE_Q) : 0;
                seg.stop = length > 0 ? length : seg.start;
            }
            seg.offset = offset;
            // Bit 0x1000 silences a clip whether it is set on the clip or on its track; the
            // pictures still play.
            seg.silent = ((clip.flags | t.flags) & 0x1000u) != 0;
            // Files of damaged lengths may add up past the range.
            offset = platform::addSaturated(offset, seg.stop - seg.start);
            out.push_back(seg);
        }
        return out;
    };
    const std::vector<TimelineSegment> segments = segmentsOf(track);
    if (!QFileInfo::exists(segments.front().path))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // This first file decides the number, size and format of the main pins. Later clips are fitted
    // to them, and a stream they lack becomes black or silence.
    const AvFormatInputPtr first = openMediaFile(segments.front().path);
    if (!first)
        return VFW_E_INVALID_FILE_FORMAT;

    // The second camera: group 1's clips, else each clip's other camera file where one exists.
    std::vector<TimelineSegment> camera;
    if (timeline.groups.size() > 1 && !timeline.groups[1].tracks.empty() &&
        !timeline.groups[1].tracks[0].clips.empty()) {
        camera = segmentsOf(timeline.groups[1].tracks[0]);
    } else {
        bool any = false;
        // Each entry is a copy that keeps the times and changes just the path, so both cameras
        // stay aligned. A known pair wins over the guess by name. A clip without a partner keeps
        // an empty path and shows as black.
        for (TimelineSegment seg : segments) {
            QString other = secondCameras.value(seg.path);
            if (other.isEmpty()) {
                const QString guess = otherCameraFileName(seg.path);
                if (guess != seg.path && QFileInfo::exists(guess))
                    other = guess;
            }
            any = any || !other.isEmpty();
            seg.path = other;
            camera.push_back(seg);
        }
        // With no partner for any clip there would be a pin that is black throughout, so none is
        // made.
        if (!any)
            camera.clear();
    }

    m_pins.clear();
    m_tracks.clear();
    int videos = 0;
    for (int k = 0;; ++k) {
        const int index = nthStream(*first, AVMEDIA_TYPE_VIDEO, k);
        if (index < 0)
            break;
        MediaType type = videoPinType(*first, index);
        if (type.majortype != MEDIATYPE_Video)
            continue;
        m_pins.push_back({QStringLiteral("Video %1").arg(k + 1), type});
        // The track gets k, the stream's number among those of its kind, and looks for the same
        // number in each clip.
        m_tracks.push_back(std::make_unique<VideoTrack>(k, segments, type, m_refused));
        ++videos;
    }
    if (!camera.empty()) {
        // The first camera file that has video sets the size. If none can be read, the first pin's
        // type is used, so the camera pin still exists and shows black.
        MediaType type = videos > 0 ? m_pins.front().type : MediaType();
        for (const TimelineSegment &seg : camera) {
            const AvFormatInputPtr f = seg.path.isEmpty() ? nullptr : openMediaFile(seg.path);
            const int index = f ? nthStream(*f, AVMEDIA_TYPE_VIDEO, 0) : -1;
            if (index >= 0) {
                type = videoPinType(*f, index);
                break;
            }
        }
        if (type.majortype == MEDIATYPE_Video) {
            m_pins.push_back({QStringLiteral("Video %1").arg(videos + 1), type});
            m_tracks.push_back(std::make_unique<VideoTrack>(0, camera, type, m_refused));
        }
    }
    int audios = 0;
    for (int k = 0;; ++k) {
        const int index = nthStream(*first, AVMEDIA_TYPE_AUDIO, k);
        if (index < 0)
            break;
        const AVCodecParameters *par = first->streams[index]->codecpar;
        if (par->ch_layout.nb_channels <= 0 || par->sample_rate <= 0)
            continue;
        // The pin has at most 8 channels; the resampler mixes larger layouts down to that.
        MediaType type = soundType(std::min(par->ch_layout.nb_channels, 8), par->sample_rate);
        m_pins.push_back({QStringLiteral("Audio %1").arg(k + 1), type});
        m_tracks.push_back(std::make_unique<AudioTrack>(k, segments, type, m_refused));
        ++audios;
    }
    if (m_pins.empty())
        return VFW_E_CANNOT_RENDER;

    // The streams the pins would play that no decoder takes, each type once.
    m_undecodable.clear();
    QStringList seen;
    // Opens a file once, however many clips use it, and looks only at the streams that the pins
    // ask for.
    auto check = [&](const QString &path, int videoCount, int audioCount) {
        if (path.isEmpty() || seen.contains(path))
            return;
        seen.push_back(path);
        const AvFormatInputPtr f = openMediaFile(path);
        if (!f)
            return;
        for (const auto &[kind, count] : {std::pair{AVMEDIA_TYPE_VIDEO, videoCount}, std::pair{AVMEDIA_TYPE_AUDIO, audioCount}}) {
            for (int k = 0; k < count; ++k) {
                const int index = nthStream(*f, kind, k);
                if (index < 0 || streamDecodes(*f->streams[index]->codecpar, m_refused))
                    continue;
                MediaType type;
                if (!mediaTypeFromCodec(*f->streams[index]->codecpar, StreamTypeHints(), type))
                    continue;
                // Types count as the same by major type and subtype alone, so one codec in several
                // sizes is listed once.
                const bool known = std::any_of(m_undecodable.begin(), m_undecodable.end(), [&](const MediaType &t) {
                    return t.majortype == type.majortype && t.subtype == type.subtype;
                });
                if (!known) {
                    qCWarning(lcFilters, "a stream of %s cannot be decoded", qUtf8Printable(path));
                    m_undecodable.push_back(type);
                }
            }
        }
    };
    for (const TimelineSegment &seg : segments)
        check(seg.path, videos, audios);
    // A file may serve in both lists, and here it is looked at for its camera picture.
    seen.clear();
    for (const TimelineSegment &seg : camera)
        check(seg.path, 1, 0);

    // The main clips alone set the length; the second camera's do not extend it.
    m_duration = segmentEnd(segments.back());
    m_connected.assign(m_pins.size(), true);
    return S_OK;
}

void TimelinePlayback::setConnected(const std::vector<bool> &connected)
{
    // A list shorter than the pins leaves the rest unconnected, and a longer one is cut, so the
    // index stays valid for each track.
    m_connected = connected;
    m_connected.resize(m_pins.size(), false);
}

HRESULT TimelinePlayback::seek(REFERENCE_TIME position)
{
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        // A track without a connection keeps its old position, so a pin connected later needs
        // another seek before it is read.
        if (m_connected[i])
            m_tracks[i]->seek(position);
    }
    return S_OK;
}

HRESULT TimelinePlayback::read(int *pin, ComPtr<IMediaSample> &sample, const std::function<bool()> &stop)
{
    // Picks the connected track with the earliest position, the lower index on a tie, which keeps
    // the pins interleaved in time. A track that has ended is marked done, so the next round
    // passes it over and the loop finishes once none is left.
    for (;;) {
        int best = -1;
        for (std::size_t i = 0; i < m_tracks.size(); ++i) {
            if (!m_connected[i] || m_tracks[i]->done())
                continue;
            if (best < 0 || m_tracks[i]->nextTime() < m_tracks[static_cast<std::size_t>(best)]->nextTime())
                best = static_cast<int>(i);
        }
        if (best < 0)
            return S_FALSE;
        const HRESULT hr = m_tracks[static_cast<std::size_t>(best)]->read(sample, stop);
        if (hr == S_FALSE)
            continue;
        *pin = best;
        return hr;
    }
}

} // namespace filters
