/*
 * Decodes subtitles with FFmpeg and paints them onto 32-bit pictures. openStream and loadSideFile
 * build a fresh State aside and swap it in once its decoder has opened, so a failed attempt leaves
 * the former subtitles in place. Packets go through State::decode, which hands text lines to a
 * libass track and keeps pictures as ARGB rectangles with their times. render collects what shows
 * at the given moment from both, shifts it if a placement is set, and blends it in. State counts
 * time in milliseconds, and the mutex covers the use of the current State.
 */
#include "SubtitleRenderer.h"

#include "FfmpegError.h"

#include "platform/av/AvPointers.h"
#include "platform/graph/MediaType.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

extern "C" {
#include <ass/ass.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

namespace filters {

using platform::av::AvCodecContextPtr;
using platform::av::AvPacketPtr;

using namespace platform::graph;

namespace {

struct AssLibraryDeleter
{
    void operator()(ASS_Library *p) const { ass_library_done(p); }
};
struct AssRendererDeleter
{
    void operator()(ASS_Renderer *p) const { ass_renderer_done(p); }
};
struct AssTrackDeleter
{
    void operator()(ASS_Track *p) const { ass_free_track(p); }
};

// Marks a picture whose end is not known yet; decode replaces it when a later picture starts.
constexpr std::int64_t kOpenEnd = INT64_MAX;
// Text without an end of its own stays this long.
constexpr std::int64_t kDefaultDurationMs = 5000;

std::int64_t toMs(REFERENCE_TIME t)
{
    return t / 10'000;
}

// One decoded VobSub picture: ARGB pixels on the stream's canvas.
struct BitmapRect
{
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<std::uint32_t> argb;
};

struct BitmapSubtitle
{
    std::int64_t startMs = 0;
    std::int64_t endMs = kOpenEnd;
    std::vector<BitmapRect> rects;
};

// Mixes one colour into a pixel stored blue first, rounding down. Alpha must lie in 0 to 255, or
// 255 - alpha would wrap. White at alpha 128 over black gives 255 * 128 / 255 = 128. The fourth
// byte stays as it was.
void blendPixel(std::uint8_t *dst, std::uint32_t rgb, unsigned alpha)
{
    const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    dst[0] = static_cast<std::uint8_t>((b * alpha + dst[0] * (255 - alpha)) / 255);
    dst[1] = static_cast<std::uint8_t>((g * alpha + dst[1] * (255 - alpha)) / 255);
    dst[2] = static_cast<std::uint8_t>((r * alpha + dst[2] * (255 - alpha)) / 255);
}

bool isUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes); // the decoding runs when the result is taken
    return !decoder.hasError();
}

} // namespace

// What belongs to one set of subtitles, so that changing stream or file is the swap of one
// pointer. Members are destroyed in reverse order, which frees the track and the renderer before
// the library they came from; library has to stay first.
struct SubtitleRenderer::State
{
    std::unique_ptr<ASS_Library, AssLibraryDeleter> library{ass_library_init()};
    std::unique_ptr<ASS_Renderer, AssRendererDeleter> renderer;
    std::unique_ptr<ASS_Track, AssTrackDeleter> track;
    AvCodecContextPtr decoder;
    bool sideFile = false;
    std::vector<BitmapSubtitle> bitmaps;
    int canvasWidth = 0;
    int canvasHeight = 0;
    SubtitleLook look;
    std::string fontName;
    std::string styleName = "Default";
    int styledHeight = 0; // the picture height the font override was computed for

    State()
    {
        if (library) {
            ass_set_message_cb(library.get(), [](int, const char *, va_list, void *) {}, nullptr);
            renderer.reset(ass_renderer_init(library.get()));
        }
        if (renderer)
            ass_set_fonts(renderer.get(), nullptr, "sans-serif", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    }

    // Makes the decoder and, for anything but VobSub, the libass track for its lines.
    // `privateData` is the codec's header and may be empty; a non-null `charset` has the text
    // recoded to UTF-8. After false the State is unfit for use, and the callers discard it.
    bool openDecoder(AVCodecID id, std::span<const std::uint8_t> privateData, const char *charset)
    {
        const AVCodec *codec = avcodec_find_decoder(id);
        if (!codec)
            return false;
        decoder.reset(avcodec_alloc_context3(codec));
        if (!decoder)
            return false;
        if (!privateData.empty()) {
            // FFmpeg may read past the end of the data, so the buffer has zeroed padding that
            // extradata_size does not count. The context frees it, hence FFmpeg's own allocator.
            decoder->extradata = static_cast<std::uint8_t *>(av_mallocz(privateData.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!decoder->extradata)
                return false;
            std::memcpy(decoder->extradata, privateData.data(), privateData.size());
            decoder->extradata_size = static_cast<int>(privateData.size());
        }
        decoder->pkt_timebase = AVRational{1, 1000};
        if (charset) {
            decoder->sub_charenc = av_strdup(charset);
            decoder->sub_charenc_mode = FF_SUB_CHARENC_MODE_AUTOMATIC;
        }
        if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
            decoder.reset();
            return false;
        }
        // Zero here, when the header names no canvas, makes render take the picture's own size.
        canvasWidth = decoder->width;
        canvasHeight = decoder->height;
        // FFmpeg's text decoders turn their input into ASS lines and supply a script header to
        // match, for SubRip too. The track needs that header first, because the lines refer to its
        // styles by name.
        if (id != AV_CODEC_ID_DVD_SUBTITLE && library) {
            track.reset(ass_new_track(library.get()));
            if (track && decoder->subtitle_header && decoder->subtitle_header_size > 0)
                ass_process_codec_private(track.get(), reinterpret_cast<char *>(decoder->subtitle_header),
                                          decoder->subtitle_header_size);
        }
        return true;
    }

    // Decodes one packet into the track or the picture list. `startMs` places the result on the
    // time line; a `durationMs` of 0 means the length is unknown.
    void decode(AVPacket *packet, std::int64_t startMs, std::int64_t durationMs)
    {
        AVSubtitle sub{};
        int got = 0;
        const int used = avcodec_decode_subtitle2(decoder.get(), &sub, &got, packet);
        if (used < 0) {
            qCWarning(lcFilters, "a damaged subtitle packet was dropped");
            return;
        }
        if (!got)
            return;
        const std::int64_t begin = startMs + sub.start_display_time;
        std::int64_t length = durationMs;
        // An end given by the decoder wins over the packet's duration; UINT32_MAX stands for an
        // open end.
        if (sub.end_display_time > sub.start_display_time && sub.end_display_time != UINT32_MAX)
            length = sub.end_display_time - sub.start_display_time;
        BitmapSubtitle bitmap;
        bitmap.startMs = begin;
        bitmap.endMs = length > 0 ? begin + length : kOpenEnd;
        for (unsigned i = 0; i < sub.num_rects; ++i) {
            const AVSubtitleRect *rect = sub.rects[i];
            if (rect->type == SUBTITLE_ASS && rect->ass && track) {
                // The line comes without its times, the form ass_process_chunk takes, so they are
                // passed separately. Text of unknown length gets the default, since no later line
                // would end it.
                ass_process_chunk(track.get(), rect->ass, static_cast<int>(std::strlen(rect->ass)), begin,
                                  length > 0 ? length : kDefaultDurationMs);
            } else if (rect->type == SUBTITLE_BITMAP && rect->w > 0 && rect->h > 0 && rect->data[0] && rect->data[1]) {
                // The decoder's rectangle is freed below, so its pixels are copied with the
                // palette already applied. An index outside the palette becomes 0, which is fully
                // transparent.
                BitmapRect out;
                out.x = rect->x;
                out.y = rect->y;
                out.w = rect->w;
                out.h = rect->h;
                out.argb.resize(static_cast<std::size_t>(rect->w) * rect->h);
                const auto *palette = reinterpret_cast<const std::uint32_t *>(rect->data[1]);
                for (int y = 0; y < rect->h; ++y) {
                    for (int x = 0; x < rect->w; ++x) {
                        const std::uint8_t index = rect->data[0][y * rect->linesize[0] + x];
                        out.argb[static_cast<std::size_t>(y) * rect->w + x] =
                            index < rect->nb_colors ? palette[index] : 0u;
                    }
                }
                bitmap.rects.push_back(std::move(out));
            }
        }
        if (!bitmap.rects.empty()) {
            // A picture without an end lasts until the next one.
            for (BitmapSubtitle &earlier : bitmaps) {
                // An open picture from 1000 ends at 4000 when the next one starts there; render
                // treats the end as exclusive, so the two do not overlap.
                if (earlier.endMs == kOpenEnd && earlier.startMs <= begin)
                    earlier.endMs = begin;
            }
            bitmaps.push_back(std::move(bitmap));
        }
        avsubtitle_free(&sub);
    }

    // Hands the player's font and colour to libass as a selective override: `bits` names the style
    // fields that win over the script's, and with none set the stream's look stands. The font size
    // depends on the picture height, so a new height needs a new call; 0 means no picture is known
    // yet.
    void applyLook(int height)
    {
        if (!renderer)
            return;
        int bits = 0;
        ASS_Style style{};
        style.Name = styleName.data();
        style.FontName = fontName.data();
        style.ScaleX = 1.0;
        style.ScaleY = 1.0;
        style.BorderStyle = 1;
        style.Outline = 2.0;
        style.Shadow = 0.0;
        style.Alignment = 2;
        style.OutlineColour = 0;
        if (look.font) {
            std::int32_t lfHeight = 0, lfWeight = 0;
            // LOGFONTW fields at their fixed offsets: height at 0, weight at 16, italic at 20,
            // face name at 28. The name holds up to 32 UTF-16 units, and the 33rd here keeps it
            // terminated.
            std::memcpy(&lfHeight, look.logFont.data(), 4);
            std::memcpy(&lfWeight, look.logFont.data() + 16, 4);
            char16_t face[33] = {};
            std::memcpy(face, look.logFont.data() + 28, 64);
            fontName = QString::fromUtf16(face).toStdString();
            style.FontName = fontName.data();
            // The font's height in picture pixels, in the script's units.
            const int playResY = track && track->PlayResY > 0 ? track->PlayResY : 288;
            // A negative height is as valid as a positive one, so the magnitude counts. 40 pixels
            // on a 720-line picture, in a script 288 units high, make 40 * 288 / 720 = 16 units.
            const int pixels = lfHeight < 0 ? -lfHeight : lfHeight;
            style.FontSize = pixels > 0 && height > 0 ? double(pixels) * playResY / height : 18.0;
            style.Bold = lfWeight >= 600 ? 1 : 0;
            style.Italic = look.logFont[20] ? 1 : 0;
            bits |= ASS_OVERRIDE_BIT_FONT_NAME | ASS_OVERRIDE_BIT_FONT_SIZE_FIELDS | ASS_OVERRIDE_BIT_ATTRIBUTES;
        }
        if (look.color != 0xFFFFFFFFu) {
            // A COLORREF has red in its lowest byte; libass wants red in the highest and
            // transparency in the lowest, 0 being opaque. So 0x000000FF becomes 0xFF000000. The
            // colour bit replaces the outline and back colours too, so these are set as well.
            const std::uint32_t r = look.color & 0xFF, g = (look.color >> 8) & 0xFF, b = (look.color >> 16) & 0xFF;
            style.PrimaryColour = (r << 24) | (g << 16) | (b << 8);
            style.SecondaryColour = style.PrimaryColour;
            style.OutlineColour = 0x00000000u;
            style.BackColour = 0x00000080u;
            bits |= ASS_OVERRIDE_BIT_COLORS;
        }
        ass_set_selective_style_override_enabled(renderer.get(), bits);
        ass_set_selective_style_override(renderer.get(), &style);
        styledHeight = height;
    }
};

SubtitleRenderer::SubtitleRenderer() : m_state(std::make_unique<State>()) {}

SubtitleRenderer::~SubtitleRenderer() = default;

// Picks the decoder by subtype, or by major type for text, which goes to the SubRip decoder. The
// look is the player's, not the stream's, and is carried over to the new State.
bool SubtitleRenderer::openStream(const AM_MEDIA_TYPE &type)
{
    AVCodecID id = AV_CODEC_ID_NONE;
    if (type.subtype == MEDIASUBTYPE_UTF8 || type.majortype == MEDIATYPE_Text)
        id = AV_CODEC_ID_SUBRIP;
    else if (type.subtype == MEDIASUBTYPE_SSA || type.subtype == MEDIASUBTYPE_ASS || type.subtype == MEDIASUBTYPE_ASS2)
        id = AV_CODEC_ID_ASS;
    else if (type.subtype == MEDIASUBTYPE_VOBSUB)
        id = AV_CODEC_ID_DVD_SUBTITLE;
    else
        return false;
    std::span<const std::uint8_t> privateData;
    SUBTITLEINFO info;
    // The codec's header starts at dwOffset and fills the rest of the format block. A larger
    // offset is refused because the subtraction would wrap.
    if (type.formattype == FORMAT_SubtitleInfo && readFormat(type, info) && info.dwOffset <= type.cbFormat)
        privateData = formatBytes(type, info.dwOffset, type.cbFormat - info.dwOffset);
    std::lock_guard lock(m_mutex);
    auto state = std::make_unique<State>();
    state->look = m_state->look;
    if (!state->openDecoder(id, privateData, nullptr))
        return false;
    state->applyLook(0);
    m_state = std::move(state);
    return true;
}

HRESULT SubtitleRenderer::loadSideFile(const QString &path)
{
    // FFmpeg would accept more than files, so the path must name an existing one first. The whole
    // file is read once just to judge its encoding.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return E_INVALIDARG;
    const bool utf8 = isUtf8(file.readAll());
    file.close();
    AVFormatContext *raw = nullptr;
    if (avformat_open_input(&raw, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return E_INVALIDARG;
    platform::av::AvFormatInputPtr format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return E_INVALIDARG;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    if (index < 0)
        return E_INVALIDARG;
    const AVStream *stream = format->streams[index];
    auto state = std::make_unique<State>();
    {
        std::lock_guard lock(m_mutex);
        state->look = m_state->look;
    }
    const auto *par = stream->codecpar;
    if (!state->openDecoder(par->codec_id,
                            par->extradata ? std::span<const std::uint8_t>(par->extradata, static_cast<std::size_t>(par->extradata_size))
                                           : std::span<const std::uint8_t>(),
                            utf8 ? nullptr : "CP1252"))
        return E_INVALIDARG;
    state->sideFile = true;
    AvPacketPtr packet(av_packet_alloc());
    while (packet && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && packet->pts != AV_NOPTS_VALUE) {
            // A side file's times are the video's own: its first line is no origin.
            const std::int64_t startMs = av_rescale_q(packet->pts, stream->time_base, AVRational{1, 1000});
            const std::int64_t durationMs = av_rescale_q(packet->duration, stream->time_base, AVRational{1, 1000});
            state->decode(packet.get(), startMs, durationMs);
        }
        av_packet_unref(packet.get());
    }
    state->applyLook(0);
    std::lock_guard lock(m_mutex);
    m_state = std::move(state);
    return S_OK;
}

void SubtitleRenderer::close()
{
    // A State without a decoder makes active false and render return at once; only the look is
    // kept.
    std::lock_guard lock(m_mutex);
    auto state = std::make_unique<State>();
    state->look = m_state->look;
    m_state = std::move(state);
}

bool SubtitleRenderer::active()
{
    std::lock_guard lock(m_mutex);
    return m_state->decoder != nullptr;
}

void SubtitleRenderer::addPacket(const std::uint8_t *data, std::size_t size, REFERENCE_TIME start, REFERENCE_TIME stop)
{
    // The bytes are copied, so the caller keeps its buffer. Packets are ignored while nothing is
    // open or a side file is shown, and a stop not after the start counts as an unknown duration.
    std::lock_guard lock(m_mutex);
    State &s = *m_state;
    if (!s.decoder || s.sideFile || !data || size == 0)
        return;
    // MP4 text samples start with the text's 16-bit length.
    if (s.decoder->codec_id == AV_CODEC_ID_SUBRIP && size >= 2) {
        // The bytes 00 05 followed by Hello make 7: 5 + 2 fits, so the prefix goes. Anything after
        // the text must begin with a zero byte, as the size of a small trailing box does. Plain
        // text starting with H (0x48) would claim at least 18432 bytes and so normally stays
        // whole.
        const std::size_t length = (std::size_t(data[0]) << 8) | data[1];
        if (length + 2 <= size && (length + 2 == size || data[2 + length] == 0 || length == 0)) {
            data += 2;
            size = length;
            if (size == 0)
                return;
        }
    }
    AvPacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), static_cast<int>(size)) < 0)
        return;
    std::memcpy(packet->data, data, size);
    packet->pts = toMs(start);
    packet->duration = stop > start ? toMs(stop - start) : 0;
    s.decode(packet.get(), toMs(start), stop > start ? toMs(stop - start) : 0);
}

void SubtitleRenderer::flush()
{
    std::lock_guard lock(m_mutex);
    State &s = *m_state;
    // A side file was read whole when loaded, and no seek would bring its lines back.
    if (s.sideFile)
        return;
    // libass drops a line whose read order it already holds, so lines delivered again after a seek
    // would be lost if the old events stayed.
    if (s.track)
        ass_flush_events(s.track.get());
    s.bitmaps.clear();
    if (s.decoder)
        avcodec_flush_buffers(s.decoder.get());
}

void SubtitleRenderer::setLook(const SubtitleLook &look)
{
    std::lock_guard lock(m_mutex);
    m_state->look = look;
    // No picture has this height, so the next render applies the new look before drawing.
    m_state->styledHeight = -1;
}

void SubtitleRenderer::render(std::uint8_t *bgra, int width, int height, int stride, REFERENCE_TIME mediaTime)
{
    std::lock_guard lock(m_mutex);
    State &s = *m_state;
    if (!s.decoder || width <= 0 || height <= 0)
        return;
    const std::int64_t ms = toMs(mediaTime);
    if (s.styledHeight != height)
        s.applyLook(height);

    // What to draw, on the picture's pixels: libass images, then VobSub pictures scaled.
    struct Piece
    {
        int x, y, w, h;
        const std::uint8_t *alpha = nullptr; // libass: coverage with one colour
        int alphaStride = 0;
        std::uint32_t rgb = 0;
        unsigned opacity = 255;
        const BitmapRect *bitmap = nullptr; // VobSub: ARGB scaled by sx, sy
        double sx = 1.0, sy = 1.0;
    };
    // Pieces point into libass's image list, valid until the next ass_render_frame, and into
    // s.bitmaps, so they must not outlive this locked call. They are drawn in list order, which
    // puts outlines beneath their letters.
    std::vector<Piece> pieces;
    if (s.track && s.renderer) {
        ass_set_frame_size(s.renderer.get(), width, height);
        int changed = 0;
        for (ASS_Image *image = ass_render_frame(s.renderer.get(), s.track.get(), ms, &changed); image;
             image = image->next) {
            if (image->w <= 0 || image->h <= 0)
                continue;
            Piece p{image->dst_x, image->dst_y, image->w, image->h};
            p.alpha = image->bitmap;
            p.alphaStride = image->stride;
            // The colour holds red, green, blue and transparency: 0xFF000080 gives rgb 0xFF0000
            // and opacity 255 - 128 = 127.
            p.rgb = image->color >> 8;
            p.opacity = 255 - (image->color & 0xFF);
            pieces.push_back(p);
        }
    }
    const int canvasW = s.canvasWidth > 0 ? s.canvasWidth : width;
    const int canvasH = s.canvasHeight > 0 ? s.canvasHeight : height;
    for (const BitmapSubtitle &sub : s.bitmaps) {
        if (ms < sub.startMs || ms >= sub.endMs)
            continue;
        for (const BitmapRect &rect : sub.rects) {
            Piece p;
            // A 720x480 canvas on a 1440x960 picture scales by 2, so a rectangle at x 100, 50
            // wide, covers 200 to 299. A sliver that would shrink to nothing keeps one pixel.
            p.sx = double(width) / canvasW;
            p.sy = double(height) / canvasH;
            p.x = static_cast<int>(rect.x * p.sx);
            p.y = static_cast<int>(rect.y * p.sy);
            p.w = std::max(1, static_cast<int>(rect.w * p.sx));
            p.h = std::max(1, static_cast<int>(rect.h * p.sy));
            p.bitmap = &rect;
            pieces.push_back(p);
        }
    }
    if (pieces.empty())
        return;
    // A placement of its own moves the whole text so that its bottom centre lands on the point.
    int dx = 0, dy = 0;
    if (s.look.placement) {
        int left = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        for (const Piece &p : pieces) {
            left = std::min(left, p.x);
            right = std::max(right, p.x + p.w);
            bottom = std::max(bottom, p.y + p.h);
        }
        // On a 1280x720 picture at 50 and 90 per cent, pieces from 400 to 600 with their bottom at
        // 700 move by 640 - 500 = 140 and 648 - 700 = -52. One shift for the whole group keeps
        // letters and outlines together.
        dx = static_cast<int>(std::int64_t(width) * s.look.x / 100) - (left + right) / 2;
        dy = static_cast<int>(std::int64_t(height) * s.look.y / 100) - bottom;
    }
    for (const Piece &p : pieces) {
        for (int y = 0; y < p.h; ++y) {
            const int ty = p.y + y + dy;
            // A placement may push text over an edge, so rows and columns outside the picture are
            // skipped.
            if (ty < 0 || ty >= height)
                continue;
            std::uint8_t *row = bgra + static_cast<std::ptrdiff_t>(ty) * stride;
            for (int x = 0; x < p.w; ++x) {
                const int tx = p.x + x + dx;
                if (tx < 0 || tx >= width)
                    continue;
                if (p.alpha) {
                    const unsigned a = p.alpha[y * p.alphaStride + x] * p.opacity / 255;
                    if (a)
                        blendPixel(row + tx * 4, p.rgb, a);
                } else {
                    // Nearest source pixel, found by undoing the scale: at scale 2, column 99
                    // reads 49. The min stops rounding from stepping past the last pixel.
                    const int sxi = std::min(p.bitmap->w - 1, static_cast<int>(x / p.sx));
                    const int syi = std::min(p.bitmap->h - 1, static_cast<int>(y / p.sy));
                    const std::uint32_t argb = p.bitmap->argb[static_cast<std::size_t>(syi) * p.bitmap->w + sxi];
                    const unsigned a = argb >> 24;
                    if (a)
                        blendPixel(row + tx * 4, argb & 0xFFFFFF, a);
                }
            }
        }
    }
}

} // namespace filters
