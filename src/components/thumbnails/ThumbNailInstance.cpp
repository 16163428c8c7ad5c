/*
 * Produces still pictures from a media file or a timelines project and keeps track of the buffers
 * it gives out. The setters only store values, and those that change what is read also close the
 * reader; opening is left to the next shot or to restoreGraph. A shot opens the media if needed,
 * maps a project time to a clip and its source time, fetches the decoded frame, then turns, scales
 * and letterboxes it into BGRA and optionally encodes a JPEG. Public calls take m_lock themselves,
 * while the private helpers expect it to be held already, since the mutex is not recursive.
 */
#include "ThumbNailInstance.h"

#include "MediaOpening.h"

#include "platform/av/AvPointers.h"
#include "platform/av/PictureTurn.h"
#include "platform/base/SaturatingMath.h"
#include "timeline/CTimelinesXml.h"
#include "timeline/TimelineCodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace thumbnails {

using platform::av::AvCodecContextPtr;
using platform::av::AvFramePtr;
using platform::av::AvPacketPtr;
using platform::av::SwsContextPtr;

using platform::RefTime;

namespace {

// Pictures are shown at most this large on either side: a larger one is scaled down rather than
// allocated at its size.
constexpr std::int32_t kMaxSide = 16384;
// Quantiser of the JPEG pictures (2 is near the best the format gives).
constexpr int kJpegQuantiser = 2;

// The picture's display size: its width stretched by the sample aspect ratio, each side within
// [1, kMaxSide] whatever size the file states.
void displaySize(const AVFrame &frame, std::int32_t &width, std::int32_t &height)
{
    width = frame.width;
    const AVRational sar = frame.sample_aspect_ratio;
    // Only a stated, non-square ratio changes the width: 720 x 576 with a ratio of 16:15 gives 720
    // * 16 / 15 = 768, so the picture is shown at 768 x 576. An unset ratio has a zero term and
    // leaves the width alone.
    if (sar.num > 0 && sar.den > 0 && sar.num != sar.den)
        width = static_cast<std::int32_t>(std::lround(static_cast<double>(frame.width) * sar.num / sar.den));
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(frame.height, 1, kMaxSide);
}

// Encodes one opaque BGRA picture with tightly packed rows as a complete JPEG. On false, jpeg is
// left as it was, and the smart pointers release whatever had been made up to then.
bool encodeJpeg(const std::vector<std::uint8_t> &bgra, int width, int height, std::vector<std::uint8_t> &jpeg)
{
    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    AvCodecContextPtr ctx(encoder ? avcodec_alloc_context3(encoder) : nullptr);
    if (!ctx)
        return false;
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
    // The encoder wants a time base before it opens; for a single still its value has no bearing
    // on the picture.
    ctx->time_base = AVRational{1, 25};
    // Selects a fixed quantiser instead of a target bit rate. The quality is given in lambda
    // units, hence the FF_QP2LAMBDA factor, and is repeated on the frame below because the encoder
    // reads it per picture.
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * kJpegQuantiser;
    if (avcodec_open2(ctx.get(), encoder, nullptr) < 0)
        return false;
    AvFramePtr frame(av_frame_alloc());
    if (!frame)
        return false;
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUVJ420P;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return false;
    SwsContextPtr sws(sws_getContext(width, height, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_YUVJ420P, SWS_BICUBIC,
                              nullptr, nullptr, nullptr));
    if (!sws)
        return false;
    const std::uint8_t *src[4] = {bgra.data(), nullptr, nullptr, nullptr};
    const int srcStride[4] = {width * 4, 0, 0, 0};
    sws_scale(sws.get(), src, srcStride, 0, height, frame->data, frame->linesize);
    frame->quality = ctx->global_quality;
    frame->pts = 0;
    // The null frame after the picture tells the encoder that no more input follows, so it must
    // give up the packet now even if it would otherwise hold it back.
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0 || avcodec_send_frame(ctx.get(), nullptr) < 0)
        return false;
    AvPacketPtr packet(av_packet_alloc());
    if (!packet || avcodec_receive_packet(ctx.get(), packet.get()) < 0)
        return false;
    jpeg.assign(packet->data, packet->data + packet->size);
    return true;
}

} // namespace

ThumbNailInstance::ThumbNailInstance() = default;

// Frees pictures the caller never returned, so such pointers are dead once the instance is gone.
ThumbNailInstance::~ThumbNailInstance()
{
    for (std::uint8_t *buffer : m_buffers)
        std::free(buffer);
}

void ThumbNailInstance::setSilentPathVars(const QString &profile, std::uint32_t flag)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_profile = profile;
    m_silentFlag = flag;
}

// Closes the media even when the same path is set again, unlike the stream and index setters, so a
// file that was replaced on disk is read afresh.
void ThumbNailInstance::setFileName(const QString &path, std::int32_t fileType)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_path = path;
    m_fileType = fileType;
    m_open = false;
    m_reader.close();
}

// The stream is chosen while the reader opens, so a change needs a reopen; an unchanged number
// keeps the open media and spares that cost.
void ThumbNailInstance::setActiveVideoStream(std::int32_t stream)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (stream == m_videoStream)
        return;
    m_videoStream = stream;
    m_open = false;
    m_reader.close();
}

void ThumbNailInstance::setOpenWithShareWriteMode(bool on)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_shareWrite = on;
}

void ThumbNailInstance::setIndexFileName(const QString &path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (path == m_indexPath)
        return;
    m_indexPath = path;
    m_open = false;
    m_reader.close();
}

// The media stays open, because the box is read only when a picture is rendered and so applies
// from the next shot.
void ThumbNailInstance::useInternalResize(bool on, std::int32_t width, std::int32_t height, bool keepAspect)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_resize = on;
    m_width = width;
    m_height = height;
    m_keepAspect = keepAspect;
}

HRESULT ThumbNailInstance::setMode(std::int32_t mode)
{
    if (mode != kTNModeBitmap && mode != kTNModeJpeg)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_lock);
    m_mode = mode;
    return S_OK;
}

void ThumbNailInstance::setNavigateToInterlacedFields(bool on)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_interlacedFields = on;
}

HRESULT ThumbNailInstance::restoreGraph()
{
    std::lock_guard<std::mutex> lock(m_lock);
    const HRESULT hr = openLocked();
    // A success code other than S_OK, such as S_FALSE for media without video, is reported to the
    // caller as S_OK.
    return FAILED(hr) ? hr : S_OK;
}

// Drops the reader and the clip list but keeps the path, the settings and the pictures already
// handed out, which is what lets the next shot reopen by itself.
void ThumbNailInstance::destroyGraph()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_open = false;
    m_reader.close();
    m_clips.clear();
    m_openClip = -1;
}

HRESULT ThumbNailInstance::openLocked()
{
    if (m_open)
        return S_OK;
    // The setters close the reader without touching the clip list, so leftovers of the previous
    // media are cleared here before anything new is loaded.
    m_reader.close();
    m_clips.clear();
    m_openClip = -1;
    m_isProject = m_fileType == kProjectFileType;
    if (m_path.isEmpty())
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    if (m_isProject) {
        // Each clip's file opens when a time falls into it: a clip whose file is gone fails only
        // its own times.
        hr = loadProject();
    } else {
        hr = m_reader.open(m_path, m_fileType, m_indexPath, m_videoStream);
    }
    if (FAILED(hr))
        return hr;
    // Set only after success, so a failed open is tried again at the next shot. S_FALSE passes the
    // check above and counts as open.
    m_open = true;
    return hr;
}

// Builds the clip list from the first track of the first group only. Clips without a positive
// length are left out, and a project with no clip left is refused, so after success m_clips is
// never empty and each length is at least 1.
HRESULT ThumbNailInstance::loadProject()
{
    CTimelinesXml document;
    if (document.LoadFile(m_path) != S_OK)
        return VFW_E_INVALID_FILE_FORMAT;
    KVN_TimeLine timeline;
    if (FAILED(document.ReadTimeline(timeline)) || timeline.groups.empty() || timeline.groups[0].tracks.empty())
        return VFW_E_INVALID_FILE_FORMAT;
    for (const KVN_TimeLineClip &clip : timeline.groups[0].tracks[0].clips) {
        ProjectClip c;
        c.path = clip.src;
        c.index = clip.index;
        RefTime start = clip.start;
        RefTime stop = clip.stop;
        if (clip.timeFormat == timeline::TimeUnit::Position) {
            // Begin and End name the file's own edges; the end needs the file's length.
            start = 0;
            stop = 0;
            if (clip.stop == timeline::Position::End) {
                filters::MediaDemuxer probe;
                // A file that cannot be opened here leaves the end at 0, which gives the clip no
                // length and drops it from the list below.
                if (SUCCEEDED(openMedia(clip.src, 0, QString(), probe)))
                    stop = probe.duration();
            }
        }
        // The start is limited first and the length is measured from the limited value: a start of
        // -10 with a stop of 40 gives start 0 and length 40. A stop before the start gives length
        // 0.
        c.start = std::max<RefTime>(start, 0);
        c.length = std::max<RefTime>(platform::subtractSaturated(stop, c.start), 0);
        if (c.length > 0)
            m_clips.push_back(std::move(c));
    }
    return m_clips.empty() ? VFW_E_INVALID_FILE_FORMAT : S_OK;
}

HRESULT ThumbNailInstance::openClip(int clip)
{
    // The index alone is not enough; the reader must also still hold video for the file to be
    // reused.
    if (clip == m_openClip && m_reader.hasVideo())
        return S_OK;
    // Forgotten before the open, so that after a failure the reader is not taken for the clip it
    // held earlier. Only S_OK records the new clip, which means a file without video is opened
    // again at its next shot.
    m_openClip = -1;
    const ProjectClip &c = m_clips[static_cast<std::size_t>(clip)];
    const HRESULT hr = m_reader.open(c.path, 0, c.index, m_videoStream);
    if (hr == S_OK)
        m_openClip = clip;
    return hr;
}

// Gives the decoded frame for a time, or null when opening or reading fails. The frame is not the
// caller's to free, and it is used under the same lock that covers this call.
const AVFrame *ThumbNailInstance::pictureAt(RefTime time)
{
    if (FAILED(openLocked()))
        return nullptr;
    RefTime sourceTime = time;
    if (m_isProject) {
        // The clips follow each other: find the one holding the time; before the first its start,
        // past the last its last picture. The project states the lengths: their sum saturates
        // rather than overflowing, which leaves the clips after it out of reach.
        int clip = 0;
        RefTime offset = 0;
        for (int i = 0; i < static_cast<int>(m_clips.size()); ++i) {
            const ProjectClip &c = m_clips[static_cast<std::size_t>(i)];
            clip = i;
            const RefTime end = platform::addSaturated(offset, c.length);
            if (time < end || i + 1 == static_cast<int>(m_clips.size())) {
                // With clips of length 50 and 30, time 60 passes the first (end 50) and lands 10
                // into the second; time 200 is limited to 29, its last unit. The upper limit is
                // never below 0 because loadProject keeps only positive lengths. The subtraction
                // cannot overflow, since offset rises above 0 only past clips that end at or
                // before the time.
                const RefTime within = std::clamp<RefTime>(time - offset, 0, c.length - 1);
                sourceTime = c.start + within;
                break;
            }
            offset = end;
        }
        if (openClip(clip) != S_OK)
            return nullptr;
    }
    const AVFrame *frame = nullptr;
    if (m_reader.frameAt(sourceTime, frame) != S_OK)
        return nullptr;
    return frame;
}

std::uint8_t *ThumbNailInstance::screenShot(RefTime time, BITMAPINFOHEADER *header, std::uint32_t *size)
{
    if (size)
        *size = 0;
    std::lock_guard<std::mutex> lock(m_lock);
    const AVFrame *frame = pictureAt(time);
    if (!frame || frame->width <= 0 || frame->height <= 0)
        return nullptr;
    // Filled locally and copied out only once a buffer exists, so a failed shot leaves the
    // caller's header untouched.
    BITMAPINFOHEADER record;
    std::uint32_t bytes = 0;
    std::uint8_t *buffer = render(*frame, record, bytes);
    if (!buffer)
        return nullptr;
    if (header)
        *header = record;
    if (size)
        *size = bytes;
    return buffer;
}

std::uint8_t *ThumbNailInstance::render(const AVFrame &frame, BITMAPINFOHEADER &header, std::uint32_t &size)
{
    std::int32_t shownWidth = 0;
    std::int32_t shownHeight = 0;
    displaySize(frame, shownWidth, shownHeight);
    // The picture is shown upright: the sizes below are the turned ones.
    const int turns = m_reader.quarterTurns();
    // A quarter turn to either side exchanges width and height, so the box below is fitted to the
    // shape the viewer sees rather than the one stored.
    const bool swapped = platform::av::swapsSides(turns);
    if (swapped)
        std::swap(shownWidth, shownHeight);
    std::int32_t width = shownWidth;
    std::int32_t height = shownHeight;
    std::int32_t scaledWidth = shownWidth;
    std::int32_t scaledHeight = shownHeight;
    if (m_resize && m_width > 0 && m_height > 0) {
        width = std::min(m_width, kMaxSide);
        height = std::min(m_height, kMaxSide);
        scaledWidth = width;
        scaledHeight = height;
        if (m_keepAspect) {
            // Fit the display shape inside the box; the bars stay black.
            scaledHeight = static_cast<std::int32_t>(
                std::lround(static_cast<double>(width) * shownHeight / shownWidth));
            // A 1920 x 1080 picture in a 320 x 240 box gets height 180 and fits. A 1080 x 1920 one
            // would need 569, so the height becomes 240 and the width 135.
            if (scaledHeight > height) {
                scaledHeight = height;
                scaledWidth = static_cast<std::int32_t>(
                    std::lround(static_cast<double>(height) * shownWidth / shownHeight));
            }
            // Rounding can take the short side of a very elongated picture to 0, which the scaler
            // would refuse, so each side keeps at least one pixel.
            scaledWidth = std::clamp(scaledWidth, 1, width);
            scaledHeight = std::clamp(scaledHeight, 1, height);
        }
    }
    // With both sides at most 16384 the buffer reaches 1,073,741,824 bytes at the largest, which
    // still fits the 32-bit size fields. The vector starts zeroed, which is what makes the bars
    // black.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(height));
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    // A turned picture is scaled as stored into a buffer of its own, then turned into place.
    const std::int32_t storedWidth = swapped ? scaledHeight : scaledWidth;
    // Scaling happens before turning, so the target sides are exchanged back: a 135 x 240 result
    // with a quarter turn is first scaled to 240 x 135.
    const std::int32_t storedHeight = swapped ? scaledWidth : scaledHeight;
    // The source is the frame's coded size and the target its display shape, so this one pass both
    // resizes and applies the sample aspect ratio.
    SwsContextPtr sws(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), storedWidth,
                                     storedHeight, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!sws)
        return nullptr;
    // Centres the picture: 320 x 180 in a 320 x 240 box starts at row 30. An odd remainder puts
    // the extra pixel on the right or at the bottom.
    const std::size_t left = static_cast<std::size_t>((width - scaledWidth) / 2);
    const std::size_t top = static_cast<std::size_t>((height - scaledHeight) / 2);
    std::uint8_t *placed = pixels.data() + top * stride + left * 4;
    std::vector<std::uint8_t> stored;
    if (turns != 0)
        stored.resize(static_cast<std::size_t>(storedWidth) * 4 * static_cast<std::size_t>(storedHeight));
    std::uint8_t *dst[4] = {turns != 0 ? stored.data() : placed, nullptr, nullptr, nullptr};
    // An unturned picture is written straight into the final buffer, so its row step is that of
    // the whole box and skips over the side bars.
    const int dstStride[4] = {turns != 0 ? storedWidth * 4 : static_cast<int>(stride), 0, 0, 0};
    if (sws_scale(sws.get(), frame.data, frame.linesize, 0, frame.height, dst, dstStride) <= 0)
        return nullptr;
    if (turns != 0)
        platform::av::turnPicture32(stored.data(), storedWidth * 4, storedWidth, storedHeight, turns, placed,
                                    static_cast<std::ptrdiff_t>(stride));
    // Scaling and turning write whole four-byte pixels, alpha included, so opacity is set once
    // more over the finished picture.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;

    header = BITMAPINFOHEADER{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biSizeImage = static_cast<std::uint32_t>(pixels.size());
    // The header describes the bitmap in both modes; for a JPEG only size tells how many bytes the
    // buffer holds.
    if (m_mode == kTNModeJpeg) {
        std::vector<std::uint8_t> jpeg;
        if (!encodeJpeg(pixels, width, height, jpeg))
            return nullptr;
        size = static_cast<std::uint32_t>(jpeg.size());
        return handOut(std::move(jpeg));
    }
    size = static_cast<std::uint32_t>(pixels.size());
    return handOut(std::move(pixels));
}

// Copies the bytes into malloc memory, the counterpart of the free in freeImage and the
// destructor, and records the address so that the instance can recognise it later.
std::uint8_t *ThumbNailInstance::handOut(std::vector<std::uint8_t> &&bytes)
{
    // At least one byte is requested, because malloc may answer a request for 0 with null, which
    // would look like a failure.
    auto *buffer = static_cast<std::uint8_t *>(std::malloc(std::max<std::size_t>(bytes.size(), 1)));
    if (!buffer)
        return nullptr;
    std::memcpy(buffer, bytes.data(), bytes.size());
    m_buffers.insert(buffer);
    return buffer;
}

HRESULT ThumbNailInstance::freeImage(std::uint8_t *buffer)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Only addresses in the set are freed, so null or a foreign pointer gets E_INVALIDARG and no
    // memory is touched.
    const auto it = m_buffers.find(buffer);
    if (it == m_buffers.end())
        return E_INVALIDARG;
    std::free(buffer);
    m_buffers.erase(it);
    return S_OK;
}

} // namespace thumbnails
