/*
 * Translates between FFmpeg codec parameters and DirectShow media types, in both directions.
 * mediaTypeFromCodec dispatches on the stream kind and builds a format block from the stream's
 * parameters, extradata and container hints; codecFromMediaType takes such a block apart to set up
 * a decoder. Both directions share the codec tables, and the H.264 and Vorbis helpers repack codec
 * headers between the layouts each side expects. A null major type is the internal sign that no
 * type could be built. Separate helpers attach a picture rotation to a type through its pUnk and
 * read DV format fields out of a frame.
 */
#include "StreamMediaType.h"

#include "platform/base/Guid.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace filters {

namespace {

using platform::graph::MediaType;

// How a video codec's format block is laid out.
enum class VideoLayout { VideoInfo, Mpeg1, Mpeg2, Avc };

// Rows are searched by codec when a type is built and by FourCC when one is read, so for a FourCC
// listed twice the first row decides. A null FourCC marks codecs whose subtype is a named GUID
// instead.
struct VideoRow
{
    AVCodecID codec;
    const char *fourCC; // the FourCC of the subtype and of biCompression
    VideoLayout layout;
};

// One row per video codec a demultiplexer of ours offers. Codecs not listed take the FourCC the
// container stores or FFmpeg's RIFF tag, in a VideoInfo block.
constexpr VideoRow kVideoRows[] = {
    {AV_CODEC_ID_H264, "H264", VideoLayout::Avc},
    {AV_CODEC_ID_MPEG2VIDEO, nullptr, VideoLayout::Mpeg2},
    {AV_CODEC_ID_MPEG1VIDEO, nullptr, VideoLayout::Mpeg1},
    {AV_CODEC_ID_MPEG4, "MP4V", VideoLayout::VideoInfo},
    {AV_CODEC_ID_HEVC, "HEVC", VideoLayout::VideoInfo},
    {AV_CODEC_ID_VP8, "VP80", VideoLayout::VideoInfo},
    {AV_CODEC_ID_VP9, "VP90", VideoLayout::VideoInfo},
    {AV_CODEC_ID_AV1, "AV01", VideoLayout::VideoInfo},
    {AV_CODEC_ID_WMV1, "WMV1", VideoLayout::VideoInfo},
    {AV_CODEC_ID_WMV2, "WMV2", VideoLayout::VideoInfo},
    {AV_CODEC_ID_WMV3, "WMV3", VideoLayout::VideoInfo},
    {AV_CODEC_ID_VC1, "WVC1", VideoLayout::VideoInfo},
    {AV_CODEC_ID_MSMPEG4V2, "MP42", VideoLayout::VideoInfo},
    {AV_CODEC_ID_MSMPEG4V3, "MP43", VideoLayout::VideoInfo},
    {AV_CODEC_ID_FLV1, "FLV1", VideoLayout::VideoInfo},
    {AV_CODEC_ID_VP6F, "FLV4", VideoLayout::VideoInfo},
    {AV_CODEC_ID_FLASHSV, "FSV1", VideoLayout::VideoInfo},
    {AV_CODEC_ID_H263, "H263", VideoLayout::VideoInfo},
    {AV_CODEC_ID_MJPEG, "MJPG", VideoLayout::VideoInfo},
    {AV_CODEC_ID_DVVIDEO, "dvsd", VideoLayout::VideoInfo},
    {AV_CODEC_ID_THEORA, "THEO", VideoLayout::VideoInfo},
    {AV_CODEC_ID_CINEPAK, "cvid", VideoLayout::VideoInfo},
    {AV_CODEC_ID_MSVIDEO1, "CRAM", VideoLayout::VideoInfo},
};

// How an audio format block continues after its WAVEFORMATEX.
enum class AudioExtra { CodecData, Mp3, Mpeg1, None };

// A row with a FourCC subtype has format tag 0, which the search by tag skips; such rows are found
// through their subtype.
struct AudioRow
{
    AVCodecID codec;
    std::uint16_t formatTag;
    const char *fourCCSubtype; // a FourCC subtype instead of the tag's subtype
    AudioExtra extra;
};

// Several codecs may share a tag, and a search by tag returns the first. PCM and MPEG audio tags
// are therefore resolved in audioCodecFromType before this table is consulted.
constexpr AudioRow kAudioRows[] = {
    {AV_CODEC_ID_PCM_U8, WAVE_FORMAT_PCM, nullptr, AudioExtra::None},
    {AV_CODEC_ID_PCM_S16LE, WAVE_FORMAT_PCM, nullptr, AudioExtra::None},
    {AV_CODEC_ID_PCM_S24LE, WAVE_FORMAT_PCM, nullptr, AudioExtra::None},
    {AV_CODEC_ID_PCM_S32LE, WAVE_FORMAT_PCM, nullptr, AudioExtra::None},
    {AV_CODEC_ID_PCM_F32LE, 0x0003, nullptr, AudioExtra::None},
    {AV_CODEC_ID_PCM_ALAW, 0x0006, nullptr, AudioExtra::None},
    {AV_CODEC_ID_PCM_MULAW, 0x0007, nullptr, AudioExtra::None},
    {AV_CODEC_ID_ADPCM_MS, 0x0002, nullptr, AudioExtra::CodecData},
    {AV_CODEC_ID_ADPCM_IMA_WAV, 0x0011, nullptr, AudioExtra::CodecData},
    {AV_CODEC_ID_MP3, WAVE_FORMAT_MPEGLAYER3, nullptr, AudioExtra::Mp3},
    {AV_CODEC_ID_MP2, WAVE_FORMAT_MPEG, nullptr, AudioExtra::Mpeg1},
    {AV_CODEC_ID_MP1, WAVE_FORMAT_MPEG, nullptr, AudioExtra::Mpeg1},
    {AV_CODEC_ID_AAC, WAVE_FORMAT_RAW_AAC1, nullptr, AudioExtra::CodecData},
    {AV_CODEC_ID_AC3, 0x2000, nullptr, AudioExtra::None},
    {AV_CODEC_ID_DTS, 0x2001, nullptr, AudioExtra::None},
    {AV_CODEC_ID_WMAV1, 0x0160, nullptr, AudioExtra::CodecData},
    {AV_CODEC_ID_WMAV2, WAVE_FORMAT_WMAUDIO2, nullptr, AudioExtra::CodecData},
    {AV_CODEC_ID_WMAPRO, 0x0162, nullptr, AudioExtra::CodecData},
    {AV_CODEC_ID_WMALOSSLESS, 0x0163, nullptr, AudioExtra::CodecData},
    {AV_CODEC_ID_WMAVOICE, 0x000A, nullptr, AudioExtra::CodecData},
    {AV_CODEC_ID_FLAC, 0xF1AC, nullptr, AudioExtra::CodecData},
    {AV_CODEC_ID_OPUS, 0x704F, nullptr, AudioExtra::CodecData},
    {AV_CODEC_ID_ADPCM_SWF, 0, "ASWF", AudioExtra::None},
    {AV_CODEC_ID_NELLYMOSER, 0, "NELL", AudioExtra::None},
    {AV_CODEC_ID_AMR_NB, 0, "samr", AudioExtra::CodecData},
};

// Null means the codec is not listed; videoType then falls back to the container's tag or FFmpeg's
// RIFF table.
const VideoRow *videoRow(AVCodecID codec)
{
    for (const VideoRow &row : kVideoRows) {
        if (row.codec == codec)
            return &row;
    }
    return nullptr;
}

// Null makes audioType look the tag up in FFmpeg's RIFF table and keep the extradata.
const AudioRow *audioRow(AVCodecID codec)
{
    for (const AudioRow &row : kAudioRows) {
        if (row.codec == codec)
            return &row;
    }
    return nullptr;
}

// Reads exactly four characters, so the text must have at least that many.
std::uint32_t fourCCOf(const char *code)
{
    return platform::makeFourCC(code[0], code[1], code[2], code[3]);
}

// Checks all four bytes for printable ASCII, so a small numeric tag such as 0x00000001 does not
// become a subtype.
bool isPrintableFourCC(std::uint32_t tag)
{
    for (int i = 0; i < 4; ++i) {
        const unsigned c = (tag >> (8 * i)) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// The result is a view into par, valid as long as its extradata is neither freed nor replaced.
std::span<const std::uint8_t> extradataOf(const AVCodecParameters &par)
{
    if (!par.extradata || par.extradata_size <= 0)
        return {};
    return {par.extradata, static_cast<std::size_t>(par.extradata_size)};
}

// The caller sizes the vector to hold offset plus the value. Copying bytes matters because these
// packed structures put 32-bit fields at offsets such as 2, where a direct store would be
// misaligned.
template <class T>
void putAt(std::vector<std::uint8_t> &bytes, std::size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

RECT frameRect(const AVCodecParameters &par)
{
    RECT r;
    r.right = par.width;
    r.bottom = par.height;
    return r;
}

VIDEOINFOHEADER videoInfoHeader(const AVCodecParameters &par, const StreamTypeHints &hints, std::uint32_t fourCC,
                                std::uint16_t bitCount)
{
    VIDEOINFOHEADER vih;
    vih.rcSource = frameRect(par);
    vih.rcTarget = vih.rcSource;
    // A negative rate becomes 0 and one beyond 32 bits becomes the largest value, where a plain
    // cast would wrap to an unrelated number.
    vih.dwBitRate = static_cast<std::uint32_t>(std::clamp<std::int64_t>(par.bit_rate, 0, UINT32_MAX));
    vih.AvgTimePerFrame = hints.avgTimePerFrame;
    vih.bmiHeader = platform::graph::makeBitmapInfoHeader(par.width, par.height, fourCC, bitCount);
    return vih;
}

// Takes the shared fields from the version 1 header so both layouts agree, then adds aspect ratio
// and interlacing.
VIDEOINFOHEADER2 videoInfoHeader2(const AVCodecParameters &par, const StreamTypeHints &hints, std::uint32_t fourCC)
{
    const VIDEOINFOHEADER v1 = videoInfoHeader(par, hints, fourCC, 24);
    VIDEOINFOHEADER2 vih;
    vih.rcSource = v1.rcSource;
    vih.rcTarget = v1.rcTarget;
    vih.dwBitRate = v1.dwBitRate;
    vih.AvgTimePerFrame = v1.AvgTimePerFrame;
    vih.bmiHeader = v1.bmiHeader;
    // Picture aspect ratio: the frame size scaled by the sample aspect ratio, reduced.
    std::int64_t x = par.width;
    std::int64_t y = par.height;
    if (par.sample_aspect_ratio.num > 0 && par.sample_aspect_ratio.den > 0) {
        x *= par.sample_aspect_ratio.num;
        y *= par.sample_aspect_ratio.den;
    }
    if (x > 0 && y > 0) {
        int num = 0;
        int den = 0;
        // For 720x576 with sample aspect 16:15 the products are 11520 and 8640, which reduce to
        // 4:3. The products are 64-bit to avoid int overflow, and av_reduce approximates a ratio
        // whose reduced terms would exceed the limit.
        av_reduce(&num, &den, x, y, 1 << 20);
        vih.dwPictAspectRatioX = static_cast<std::uint32_t>(num);
        vih.dwPictAspectRatioY = static_cast<std::uint32_t>(den);
    }
    // Interlaced frames hold both fields: AMINTERLACE_IsInterlaced, plus Field1First when the
    // top field comes first.
    if (par.field_order != AV_FIELD_UNKNOWN && par.field_order != AV_FIELD_PROGRESSIVE) {
        const bool topFirst = par.field_order == AV_FIELD_TT || par.field_order == AV_FIELD_TB;
        vih.dwInterlaceFlags = 0x01u | (topFirst ? 0x04u : 0u);
    }
    return vih;
}

// Windows profile and level codes of MPEG2VIDEOINFO from FFmpeg's MPEG-2 codes.
std::uint32_t mpeg2Profile(int profile)
{
    switch (profile) {
    case 5:
        return 1; // simple
    case 4:
        return 2; // main
    case 3:
        return 3; // SNR scalable
    case 2:
        return 4; // spatially scalable
    case 1:
        return 5; // high
    // Codes without a counterpart here, including FFmpeg's negative value for unknown, become 0.
    default:
        return 0;
    }
}

// The two numberings run in opposite directions: FFmpeg's 10 is the lowest level and maps to 1,
// while 4 is the highest and maps to 4.
std::uint32_t mpeg2Level(int level)
{
    switch (level) {
    case 10:
        return 1; // low
    case 8:
        return 2; // main
    case 6:
        return 3; // high 1440
    case 4:
        return 4; // high
    default:
        return 0;
    }
}

// Parameter sets of an avcC record as MPEG2VIDEOINFO carries them: each with a two-byte length.
// Empty when the record is not avcC (Annex B extradata).
bool avcParameterSets(std::span<const std::uint8_t> avcc, std::vector<std::uint8_t> &out, std::uint32_t &nalSize)
{
    // An avcC record starts with version 1, whereas Annex B data starts with a zero byte of its
    // start code. Seven bytes cover the fixed fields and both set counts.
    if (avcc.size() < 7 || avcc[0] != 1)
        return false;
    // The low two bits store the size minus one: 0xFF gives 3 + 1 = 4 bytes.
    nalSize = (avcc[4] & 3u) + 1u;
    std::size_t pos = 5;
    for (int table = 0; table < 2; ++table) {
        // A record that ends after the sequence parameter sets still counts as valid; one that
        // ends before them does not.
        if (pos >= avcc.size())
            return table == 1;
        // The first table's count occupies five bits, the second's a whole byte: 0xE1 in the first
        // means one set.
        const unsigned count = table == 0 ? (avcc[pos] & 0x1Fu) : avcc[pos];
        ++pos;
        for (unsigned i = 0; i < count; ++i) {
            if (pos + 2 > avcc.size())
                return false;
            const std::size_t len = (std::size_t(avcc[pos]) << 8) | avcc[pos + 1];
            if (pos + 2 + len > avcc.size())
                return false;
            // The two length bytes are copied along with the set, since the target layout wants
            // the same prefix. A later failure leaves earlier sets in out, so callers must ignore
            // out on false.
            out.insert(out.end(), avcc.begin() + pos, avcc.begin() + pos + 2 + len);
            pos += 2 + len;
        }
    }
    return true;
}

// Gives an empty type when no FourCC can be found, which mediaTypeFromCodec reports as failure.
MediaType videoType(const AVCodecParameters &par, const StreamTypeHints &hints, const VideoRow *row)
{
    using namespace platform::graph;
    const auto extradata = extradataOf(par);
    const VideoLayout layout = row ? row->layout : VideoLayout::VideoInfo;
    switch (layout) {
    case VideoLayout::Mpeg2: {
        MediaType mt = makeMpeg2VideoInfo(MEDIASUBTYPE_MPEG2_VIDEO, videoInfoHeader2(par, hints, 0),
                                          mpeg2Profile(par.profile), mpeg2Level(par.level), extradata);
        mt.majortype = MEDIATYPE_Video;
        return mt;
    }
    case VideoLayout::Mpeg1: {
        MediaType mt = makeMpeg1VideoInfo(MEDIASUBTYPE_MPEG1Payload, videoInfoHeader(par, hints, 0, 24), extradata);
        mt.majortype = MEDIATYPE_Video;
        return mt;
    }
    case VideoLayout::Avc: {
        std::vector<std::uint8_t> sets;
        std::uint32_t nalSize = 0;
        // This one test decides how the stream is announced: AVC1 with length-prefixed sets when
        // the extradata is an avcC record, H264 with the extradata unchanged otherwise.
        const bool avcc = avcParameterSets(extradata, sets, nalSize);
        const std::uint32_t fourCC = fourCCOf(avcc ? "AVC1" : "H264");
        const GUID subtype = GUID::fromFourCC(fourCC);
        // In the record, byte 1 is the profile and byte 3 the level: 01 64 00 28 gives profile 100
        // and level 40. Without a record FFmpeg's values are used, with its negative unknown
        // raised to 0.
        const std::uint32_t profile = avcc ? extradata[1] : static_cast<std::uint32_t>(std::max(par.profile, 0));
        const std::uint32_t level = avcc ? extradata[3] : static_cast<std::uint32_t>(std::max(par.level, 0));
        MediaType mt = makeMpeg2VideoInfo(subtype, videoInfoHeader2(par, hints, fourCC), profile, level,
                                          avcc ? std::span<const std::uint8_t>(sets) : extradata);
        mt.majortype = MEDIATYPE_Video;
        // videoCodecFromType reads this field back: a value from 1 to 4 tells it that samples are
        // length-prefixed and that an avcC record has to be rebuilt.
        if (avcc) {
            // dwFlags: the length of the NAL unit size field of each sample.
            std::memcpy(mt.pbFormat + offsetof(MPEG2VIDEOINFO, dwFlags), &nalSize, sizeof nalSize);
        }
        return mt;
    }
    case VideoLayout::VideoInfo:
        break;
    }
    std::uint32_t fourCC = 0;
    // The order decides which name wins. An MPEG-4 stream tagged XVID keeps XVID when the
    // container uses RIFF tags, but becomes MP4V otherwise; the container's tag is used there just
    // for codecs that the table gives no FourCC.
    if (hints.riffTags && par.codec_tag != 0 && isPrintableFourCC(par.codec_tag))
        fourCC = par.codec_tag;
    else if (row && row->fourCC)
        fourCC = fourCCOf(row->fourCC);
    else if (par.codec_tag != 0 && isPrintableFourCC(par.codec_tag))
        fourCC = par.codec_tag;
    else {
        const AVCodecTag *tables[] = {avformat_get_riff_video_tags(), nullptr};
        fourCC = av_codec_get_tag(tables, par.codec_id);
    }
    if (fourCC == 0)
        return {};
    MediaType mt = makeVideoInfo(GUID::fromFourCC(fourCC), videoInfoHeader(par, hints, fourCC, 24), extradata);
    mt.majortype = MEDIATYPE_Video;
    mt.bTemporalCompression = 1;
    return mt;
}

// MPEG-1 audio header fields of MPEG1WAVEFORMAT after the WAVEFORMATEX.
std::vector<std::uint8_t> mpeg1Extra(const AVCodecParameters &par, int channels)
{
    // The 22 bytes are what MPEG1WAVEFORMAT adds to the 18 of WAVEFORMATEX. Fields not written
    // below, such as the mode extension and the time stamp, stay zero.
    std::vector<std::uint8_t> extra(22, 0);
    // The layer is a bit flag, not a number: layers 1, 2 and 3 are 1, 2 and 4. audioCodecFromType
    // decodes it the same way.
    const std::uint16_t layer = par.codec_id == AV_CODEC_ID_MP1 ? 1 : par.codec_id == AV_CODEC_ID_MP2 ? 2 : 4;
    putAt<std::uint16_t>(extra, 0, layer);
    putAt<std::uint32_t>(extra, 2, static_cast<std::uint32_t>(std::max<std::int64_t>(par.bit_rate, 0)));
    putAt<std::uint16_t>(extra, 6, channels == 1 ? 8 : 1); // single channel / stereo
    putAt<std::uint16_t>(extra, 10, 1);                    // no emphasis
    putAt<std::uint16_t>(extra, 12, 0x10);                 // MPEG-1 id
    return extra;
}

// MPEGLAYER3WAVEFORMAT's fields after the WAVEFORMATEX.
std::vector<std::uint8_t> mp3Extra(const AVCodecParameters &par)
{
    // These 12 bytes follow the WAVEFORMATEX; the block size sits at offset 6, after a 16-bit id
    // and 32-bit flags.
    std::vector<std::uint8_t> extra(12, 0);
    putAt<std::uint16_t>(extra, 0, 1); // MPEGLAYER3_ID_MPEG
    putAt<std::uint32_t>(extra, 2, 2); // padding off
    // At 128000 bit/s and 44100 Hz this is 417 bytes, rounded down. An unknown sample rate gives 0
    // instead of a division by zero.
    const std::int64_t blockSize =
        par.sample_rate > 0 ? 144 * std::max<std::int64_t>(par.bit_rate, 0) / par.sample_rate : 0;
    putAt<std::uint16_t>(extra, 6, static_cast<std::uint16_t>(std::clamp<std::int64_t>(blockSize, 0, 0xFFFF)));
    putAt<std::uint16_t>(extra, 8, 1);     // frames per block
    putAt<std::uint16_t>(extra, 10, 1393); // codec delay
    return extra;
}

// The three Vorbis headers out of Xiph-laced extradata.
bool vorbisHeaders(std::span<const std::uint8_t> data, std::array<std::span<const std::uint8_t>, 3> &headers)
{
    // The Vorbis identification header is 30 bytes long, so a leading two-byte length of 0, 30
    // marks this layout. The Xiph layout starts with 2 and cannot be confused with it.
    if (data.size() >= 6 && data[0] == 0 && data[1] == 30) {
        // Each header with a two-byte length.
        std::size_t pos = 0;
        for (auto &h : headers) {
            if (pos + 2 > data.size())
                return false;
            const std::size_t len = (std::size_t(data[pos]) << 8) | data[pos + 1];
            if (pos + 2 + len > data.size())
                return false;
            h = data.subspan(pos + 2, len);
            pos += 2 + len;
        }
        return true;
    }
    // The leading 2 is the number of packets minus one, so three headers follow.
    if (data.empty() || data[0] != 2)
        return false;
    std::size_t pos = 1;
    std::size_t sizes[2] = {0, 0};
    for (std::size_t &size : sizes) {
        // A size is the sum of its bytes up to and including the first below 255: FF FF 5A is 255
        // + 255 + 90 = 600. Running out of data inside a size is a failure.
        while (pos < data.size() && data[pos] == 0xFF) {
            size += 0xFF;
            ++pos;
        }
        if (pos >= data.size())
            return false;
        size += data[pos++];
    }
    // The sizes of the first two headers are stored; the third takes whatever remains, possibly
    // nothing. All three are views into data.
    if (pos + sizes[0] + sizes[1] > data.size())
        return false;
    headers[0] = data.subspan(pos, sizes[0]);
    headers[1] = data.subspan(pos + sizes[0], sizes[1]);
    headers[2] = data.subspan(pos + sizes[0] + sizes[1]);
    return true;
}

// Vorbis takes its own path with its own format block. Other codecs get a WAVEFORMATEX, with the
// row or FFmpeg's table supplying the tag. An empty type means that no tag or no usable Vorbis
// headers were found.
MediaType audioType(const AVCodecParameters &par, const AudioRow *row)
{
    using namespace platform::graph;
    const int channels = par.ch_layout.nb_channels;
    const auto extradata = extradataOf(par);
    if (par.codec_id == AV_CODEC_ID_VORBIS) {
        std::array<std::span<const std::uint8_t>, 3> headers;
        if (!vorbisHeaders(extradata, headers))
            return {};
        VORBISFORMAT2 vf;
        vf.Channels = static_cast<std::uint32_t>(channels);
        vf.SamplesPerSec = static_cast<std::uint32_t>(par.sample_rate);
        vf.BitsPerSample = 16;
        // The headers are stored back to back without separators, so HeaderSize is what lets a
        // reader split them again.
        std::vector<std::uint8_t> joined;
        for (int i = 0; i < 3; ++i) {
            vf.HeaderSize[i] = static_cast<std::uint32_t>(headers[i].size());
            joined.insert(joined.end(), headers[i].begin(), headers[i].end());
        }
        MediaType mt = makeVorbisFormat2(vf, joined);
        mt.majortype = MEDIATYPE_Audio;
        mt.subtype = MEDIASUBTYPE_Vorbis2;
        return mt;
    }
    std::uint16_t tag = 0;
    if (row) {
        tag = row->formatTag;
    } else {
        const AVCodecTag *tables[] = {avformat_get_riff_audio_tags(), nullptr};
        tag = static_cast<std::uint16_t>(av_codec_get_tag(tables, par.codec_id));
        if (tag == 0)
            return {};
    }
    WAVEFORMATEX wfx;
    wfx.wFormatTag = tag;
    wfx.nChannels = static_cast<std::uint16_t>(channels);
    wfx.nSamplesPerSec = static_cast<std::uint32_t>(par.sample_rate);
    // The container's sample size takes precedence; FFmpeg's figure for the codec fills in when
    // the container gives none.
    const int bits = par.bits_per_coded_sample > 0 ? par.bits_per_coded_sample : av_get_bits_per_sample(par.codec_id);
    wfx.wBitsPerSample = static_cast<std::uint16_t>(bits);
    if (tag == WAVE_FORMAT_PCM || tag == 0x0003 || tag == 0x0006 || tag == 0x0007) {
        // Channels and sample size of a damaged header can both be 16-bit maxima: no int product.
        wfx.nBlockAlign =
            static_cast<std::uint16_t>(std::clamp<std::int64_t>(std::int64_t(channels) * bits / 8, 0, 0xFFFF));
        // For these formats the byte rate follows from the block: 16-bit stereo at 48000 Hz has
        // 4-byte blocks and 192000 bytes per second.
        wfx.nAvgBytesPerSec = wfx.nBlockAlign * wfx.nSamplesPerSec;
    } else {
        // Compressed audio without a stated block size is given blocks of one byte, so the
        // alignment is not zero.
        wfx.nBlockAlign = static_cast<std::uint16_t>(par.block_align > 0 ? par.block_align : 1);
        wfx.nAvgBytesPerSec = static_cast<std::uint32_t>(std::max<std::int64_t>(par.bit_rate, 0) / 8);
    }
    std::vector<std::uint8_t> extra;
    // An unlisted codec keeps its extradata, because a decoder may need it.
    switch (row ? row->extra : AudioExtra::CodecData) {
    case AudioExtra::CodecData:
        extra.assign(extradata.begin(), extradata.end());
        break;
    case AudioExtra::Mp3:
        extra = mp3Extra(par);
        break;
    case AudioExtra::Mpeg1:
        extra = mpeg1Extra(par, channels);
        break;
    case AudioExtra::None:
        break;
    }
    // The usual subtype carries the format tag as its first field. Rows with a FourCC, AC-3 and
    // DTS replace it with their own.
    GUID subtype = GUID::fromFourCC(tag);
    if (row && row->fourCCSubtype)
        subtype = GUID::fromFourCC(fourCCOf(row->fourCCSubtype));
    else if (par.codec_id == AV_CODEC_ID_AC3)
        subtype = MEDIASUBTYPE_DOLBY_AC3;
    else if (par.codec_id == AV_CODEC_ID_DTS)
        subtype = MEDIASUBTYPE_DTS;
    // ADTS AAC carries no AudioSpecificConfig: the tag of AAC with headers in the stream.
    if (par.codec_id == AV_CODEC_ID_AAC && extradata.empty()) {
        wfx.wFormatTag = WAVE_FORMAT_MPEG_HEAAC;
        subtype = GUID::fromFourCC(WAVE_FORMAT_MPEG_HEAAC);
    }
    MediaType mt = makeWaveFormatEx(wfx, extra, subtype);
    mt.majortype = MEDIATYPE_Audio;
    // PCM samples have a constant size, one block each; other formats are declared variable, with
    // a sample size of 0.
    mt.bFixedSizeSamples = wfx.wFormatTag == WAVE_FORMAT_PCM ? 1 : 0;
    mt.lSampleSize = mt.bFixedSizeSamples ? wfx.nBlockAlign : 0;
    return mt;
}

// Plain text forms share the UTF-8 subtype. A subtitle codec not listed here gives an empty type,
// so no media type is offered for it.
MediaType subtitleType(const AVCodecParameters &par, const StreamTypeHints &hints)
{
    using namespace platform::graph;
    GUID subtype;
    switch (par.codec_id) {
    case AV_CODEC_ID_SUBRIP:
    case AV_CODEC_ID_TEXT:
    case AV_CODEC_ID_MOV_TEXT:
        subtype = MEDIASUBTYPE_UTF8;
        break;
    case AV_CODEC_ID_ASS:
        subtype = MEDIASUBTYPE_ASS;
        break;
    case AV_CODEC_ID_SSA:
        subtype = MEDIASUBTYPE_SSA;
        break;
    case AV_CODEC_ID_DVD_SUBTITLE:
        subtype = MEDIASUBTYPE_VOBSUB;
        break;
    default:
        return {};
    }
    MediaType mt = makeSubtitleInfo(subtype, hints.language, hints.trackName, extradataOf(par));
    mt.majortype = MEDIATYPE_Subtitle;
    return mt;
}

} // namespace

namespace {

// quarterTurnsOf asks for this id to tell a rotation object from any other object that a type may
// carry.
inline const IID kIidPictureTurn = GUID::fromString("{5C3E0B7A-9D41-4F2E-8B6A-2E7D1C94A3F0}");

// The turn a video type carries in its pUnk.
class IPictureTurn : public platform::IUnknown
{
public:
    virtual int quarterTurns() const = 0;
};

// The value is constant after construction, so media types sharing one object cannot change each
// other's rotation.
class PictureTurn final : public platform::RefCounted<IPictureTurn>
{
public:
    explicit PictureTurn(int quarterTurns) : m_quarterTurns(quarterTurns) {}

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {{kIidPictureTurn, static_cast<IPictureTurn *>(this)}});
    }
    int quarterTurns() const override { return m_quarterTurns; }

private:
    const int m_quarterTurns;
};

} // namespace

// A missing pUnk, or one that does not know the private interface, means no rotation.
int quarterTurnsOf(const AM_MEDIA_TYPE &mt)
{
    platform::ComPtr<IPictureTurn> turn;
    if (!mt.pUnk || mt.pUnk->QueryInterface(kIidPictureTurn, turn.putVoid()) != S_OK || !turn)
        return 0;
    return turn->quarterTurns();
}

void setQuarterTurns(MediaType &mt, int quarterTurns)
{
    // The old object is released whatever it is, so setting 0 turns also removes an earlier
    // rotation.
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
    // Brings any count into 0 to 3: -1 becomes 3 and 5 becomes 1. The double modulo is needed
    // because the remainder of a negative number is negative in C++. Zero attaches no object.
    const int turns = ((quarterTurns % 4) + 4) % 4;
    if (turns != 0)
        mt.pUnk = platform::makeCom<PictureTurn>(turns).detach();
}

bool mediaTypeFromCodec(const AVCodecParameters &par, const StreamTypeHints &hints, MediaType &out)
{
    MediaType mt;
    switch (par.codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        // Interleaved DV gets its own major type and a format block read from the first frame,
        // since one DV frame carries picture and sound together.
        if (par.codec_id == AV_CODEC_ID_DVVIDEO && hints.interleavedDv) {
            mt = platform::graph::makeDvInfo(MEDIATYPE_Interleaved, MEDIASUBTYPE_dvsd,
                                             dvInfoFromFrame(hints.firstDvFrame));
            mt.bFixedSizeSamples = 1;
            // A DV frame has a fixed size: 12 sequences of 150 blocks of 80 bytes make 144000 for
            // 576 lines, and 10 sequences make 120000 for fewer.
            mt.lSampleSize = par.height >= 576 ? 144000 : 120000;
        } else {
            mt = videoType(par, hints, videoRow(par.codec_id));
        }
        break;
    case AVMEDIA_TYPE_AUDIO:
        mt = audioType(par, audioRow(par.codec_id));
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        mt = subtitleType(par, hints);
        break;
    default:
        break;
    }
    // On failure out keeps its previous value.
    if (mt.majortype.isNull())
        return false;
    out = std::move(mt);
    return true;
}

namespace {

inline const GUID kH264Bitstream = GUID::fromString("{8D2D71CB-243F-45E3-B2D8-5FD7967EC09B}");

// Replaces the extradata of par. The old buffer is freed first, so bytes must not point into it.
// The new one comes from FFmpeg's allocator, because FFmpeg frees it with the parameters, and has
// the zeroed padding its bit readers need. An empty input succeeds and leaves none.
bool setExtradata(AVCodecParameters &par, std::span<const std::uint8_t> bytes)
{
    av_freep(&par.extradata);
    par.extradata_size = 0;
    if (bytes.empty())
        return true;
    par.extradata = static_cast<std::uint8_t *>(av_mallocz(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par.extradata)
        return false;
    std::memcpy(par.extradata, bytes.data(), bytes.size());
    par.extradata_size = static_cast<int>(bytes.size());
    return true;
}

// An avcC record rebuilt from the two-byte-length parameter sets of an MPEG2VIDEOINFO block.
std::vector<std::uint8_t> avcRecord(std::span<const std::uint8_t> sets, std::uint32_t nalSize)
{
    std::vector<std::span<const std::uint8_t>> sps, pps;
    for (std::size_t pos = 0; pos + 2 <= sets.size();) {
        const std::size_t len = (std::size_t(sets[pos]) << 8) | sets[pos + 1];
        // A zero or overlong length ends the walk but keeps the sets found so far. Start-code data
        // begins with two zero bytes, reads as length 0 and so yields no record.
        if (len == 0 || pos + 2 + len > sets.size())
            break;
        const auto unit = sets.subspan(pos + 2, len);
        // The low five bits of the first byte are the NAL unit type: 0x67 gives 7, a sequence set,
        // and 0x68 gives 8, a picture set. Other types are left out.
        if ((unit[0] & 0x1F) == 7)
            sps.push_back(unit);
        else if ((unit[0] & 0x1F) == 8)
            pps.push_back(unit);
        pos += 2 + len;
    }
    // The record's profile, compatibility and level bytes are copied from bytes 1 to 3 of the
    // first sequence set, so it must have at least four.
    if (sps.empty() || sps[0].size() < 4)
        return {};
    // The upper bits of the last two bytes are reserved and set to ones. A prefix size of 4 gives
    // 0xFC | 3 = 0xFF, and one sequence set gives 0xE0 | 1 = 0xE1.
    std::vector<std::uint8_t> out = {1, sps[0][1], sps[0][2], sps[0][3],
                                     static_cast<std::uint8_t>(0xFC | ((nalSize ? nalSize : 4) - 1)),
                                     static_cast<std::uint8_t>(0xE0 | std::min<std::size_t>(sps.size(), 31))};
    auto put = [&out](std::span<const std::uint8_t> unit) {
        out.push_back(static_cast<std::uint8_t>(unit.size() >> 8));
        out.push_back(static_cast<std::uint8_t>(unit.size()));
        out.insert(out.end(), unit.begin(), unit.end());
    };
    // The loop limit matches the count written above, which has five bits; the picture sets below
    // are limited to 255 by their one-byte count.
    for (std::size_t i = 0; i < sps.size() && i < 31; ++i)
        put(sps[i]);
    out.push_back(static_cast<std::uint8_t>(std::min<std::size_t>(pps.size(), 255)));
    for (std::size_t i = 0; i < pps.size() && i < 255; ++i)
        put(pps[i]);
    return out;
}

// The FourCC sits in the first field of such a GUID, so comparing that field is enough once
// isFourCC has confirmed the rest.
bool isH264Subtype(const GUID &subtype)
{
    if (subtype == kH264Bitstream)
        return true;
    if (!subtype.isFourCC())
        return false;
    for (const char *code : {"AVC1", "avc1", "H264", "h264", "X264", "x264", "VSSH", "DAVC"}) {
        if (subtype.data1 == fourCCOf(code))
            return true;
    }
    return false;
}

// The FourCC's codec: our own table first (either letter case), then FFmpeg's RIFF table.
AVCodecID videoCodecOfFourCC(std::uint32_t fourCC)
{
    // Raises the ASCII letters byte by byte, so that DVSD matches the table's dvsd.
    auto upper = [](std::uint32_t tag) {
        std::uint32_t out = 0;
        for (int i = 0; i < 4; ++i) {
            unsigned c = (tag >> (8 * i)) & 0xFF;
            if (c >= 'a' && c <= 'z')
                c -= 32;
            out |= std::uint32_t(c) << (8 * i);
        }
        return out;
    };
    for (const VideoRow &row : kVideoRows) {
        if (row.fourCC && (fourCCOf(row.fourCC) == fourCC || upper(fourCCOf(row.fourCC)) == upper(fourCC)))
            return row.codec;
    }
    // The RIFF tags are searched before the MOV tags, so a FourCC known to both takes its RIFF
    // meaning. No match gives AV_CODEC_ID_NONE.
    const AVCodecTag *tables[] = {avformat_get_riff_video_tags(), avformat_get_mov_video_tags(), nullptr};
    return av_codec_get_id(tables, fourCC);
}

// Picture size comes from the bitmap header, codec and extradata from the subtype and format
// block. par is filled step by step, so after false its contents must not be used.
bool videoCodecFromType(const AM_MEDIA_TYPE &mt, AVCodecParameters &par)
{
    using namespace platform::graph;
    BITMAPINFOHEADER bih;
    if (!readBitmapInfoHeader(mt, bih))
        return false;
    par.codec_type = AVMEDIA_TYPE_VIDEO;
    par.width = bih.biWidth;
    // A negative height marks a top-down bitmap; the decoder needs the plain number of lines.
    par.height = std::abs(bih.biHeight);
    std::span<const std::uint8_t> extra;
    if (mt.subtype == MEDIASUBTYPE_MPEG2_VIDEO || mt.subtype == MEDIASUBTYPE_MPEG2_PROGRAM ||
        mt.subtype == MEDIASUBTYPE_MPEG2_TRANSPORT) {
        par.codec_id = AV_CODEC_ID_MPEG2VIDEO;
        extra = sequenceHeader(mt);
    } else if (mt.subtype == MEDIASUBTYPE_MPEG1Payload || mt.subtype == MEDIASUBTYPE_MPEG1Video ||
               mt.subtype == MEDIASUBTYPE_MPEG1Packet) {
        par.codec_id = AV_CODEC_ID_MPEG1VIDEO;
        extra = sequenceHeader(mt);
    } else if (isH264Subtype(mt.subtype)) {
        par.codec_id = AV_CODEC_ID_H264;
        if (mt.formattype == FORMAT_MPEG2Video) {
            MPEG2VIDEOINFO info;
            const auto sets = sequenceHeader(mt);
            // Length-prefixed samples (AVC1): dwFlags holds the prefix size; the parameter sets
            // become an avcC record. Otherwise the sets are already start-code prefixed.
            if (readFormat(mt, info) && info.dwFlags >= 1 && info.dwFlags <= 4) {
                const auto record = avcRecord(sets, info.dwFlags);
                // Length-prefixed samples cannot be split without the record, so a block that
                // yields none is refused.
                return !record.empty() && setExtradata(par, record);
            }
            extra = sets;
        } else if (mt.formattype == FORMAT_VideoInfo) {
            extra = formatBytes(mt, sizeof(VIDEOINFOHEADER), mt.cbFormat - sizeof(VIDEOINFOHEADER));
        }
    } else if (mt.subtype.isFourCC()) {
        const std::uint32_t fourCC = mt.subtype.data1;
        // Uncompressed pictures need no decoder, so these types are refused.
        if (fourCC == BI_RGB || fourCC == BI_BITFIELDS || mt.subtype == MEDIASUBTYPE_RGB32)
            return false;
        par.codec_id = videoCodecOfFourCC(fourCC);
        // The original FourCC is kept because some decoders tell variants of a codec apart by it.
        par.codec_tag = fourCC;
        if (mt.formattype == FORMAT_VideoInfo && mt.cbFormat > sizeof(VIDEOINFOHEADER))
            extra = formatBytes(mt, sizeof(VIDEOINFOHEADER), mt.cbFormat - sizeof(VIDEOINFOHEADER));
        else if (mt.formattype == FORMAT_VideoInfo2 && mt.cbFormat > sizeof(VIDEOINFOHEADER2))
            extra = formatBytes(mt, sizeof(VIDEOINFOHEADER2), mt.cbFormat - sizeof(VIDEOINFOHEADER2));
    } else {
        return false;
    }
    if (par.codec_id == AV_CODEC_ID_NONE)
        return false;
    return setExtradata(par, extra);
}

// Xiph lacing of the three Vorbis headers, as FFmpeg's decoder reads them.
std::vector<std::uint8_t> vorbisExtradata(const AM_MEDIA_TYPE &mt)
{
    VORBISFORMAT2 vf;
    if (!platform::graph::readFormat(mt, vf))
        return {};
    // The sum uses std::size_t, so on 64-bit builds three large 32-bit sizes do not wrap around.
    std::size_t total = 0;
    for (const std::uint32_t size : vf.HeaderSize)
        total += size;
    const auto headers = platform::graph::formatBytes(mt, sizeof(VORBISFORMAT2), total);
    if (headers.empty() || total == 0)
        return {};
    // This is the reverse of vorbisHeaders: 2 for three packets, the laced sizes of the first two,
    // then all the headers.
    std::vector<std::uint8_t> out = {2};
    for (int i = 0; i < 2; ++i) {
        std::size_t size = vf.HeaderSize[i];
        // A size that is a multiple of 255 still needs a closing byte below 255: 255 is written as
        // FF 00, and 600 as FF FF 5A.
        for (; size >= 0xFF; size -= 0xFF)
            out.push_back(0xFF);
        out.push_back(static_cast<std::uint8_t>(size));
    }
    out.insert(out.end(), headers.begin(), headers.end());
    return out;
}

// Float data is 32-bit unless 64 bits are stated. Integer data is unsigned at 8 bits and signed
// little-endian above that; other widths give no codec.
AVCodecID pcmCodec(std::uint16_t tag, int bits)
{
    if (tag == 0x0003)
        return bits == 64 ? AV_CODEC_ID_PCM_F64LE : AV_CODEC_ID_PCM_F32LE;
    switch (bits) {
    case 8:
        return AV_CODEC_ID_PCM_U8;
    case 16:
        return AV_CODEC_ID_PCM_S16LE;
    case 24:
        return AV_CODEC_ID_PCM_S24LE;
    case 32:
        return AV_CODEC_ID_PCM_S32LE;
    default:
        return AV_CODEC_ID_NONE;
    }
}

// Expects par as FFmpeg allocates it, with no codec set, because the table search below takes
// AV_CODEC_ID_NONE to mean not found yet.
bool audioCodecFromType(const AM_MEDIA_TYPE &mt, AVCodecParameters &par)
{
    using namespace platform::graph;
    par.codec_type = AVMEDIA_TYPE_AUDIO;
    if (mt.subtype == MEDIASUBTYPE_Vorbis2) {
        VORBISFORMAT2 vf;
        if (!readFormat(mt, vf))
            return false;
        par.codec_id = AV_CODEC_ID_VORBIS;
        par.sample_rate = static_cast<int>(vf.SamplesPerSec);
        av_channel_layout_default(&par.ch_layout, static_cast<int>(vf.Channels));
        const auto extra = vorbisExtradata(mt);
        return !extra.empty() && setExtradata(par, extra);
    }
    WAVEFORMATEX wfx;
    // Zero channels are refused here, since no channel layout can be made for them.
    if (mt.formattype != FORMAT_WaveFormatEx || !readFormat(mt, wfx) || wfx.nChannels == 0)
        return false;
    par.sample_rate = static_cast<int>(wfx.nSamplesPerSec);
    par.block_align = wfx.nBlockAlign;
    par.bits_per_coded_sample = wfx.wBitsPerSample;
    par.bit_rate = std::int64_t(wfx.nAvgBytesPerSec) * 8;
    av_channel_layout_default(&par.ch_layout, wfx.nChannels);
    std::uint16_t tag = wfx.wFormatTag;
    if (tag == WAVE_FORMAT_EXTENSIBLE) {
        // The subformat GUID's first field is the tag.
        const auto sub = formatBytes(mt, sizeof(WAVEFORMATEX) + 6, 16);
        // The subformat follows the 2 bytes of valid bits and 4 of channel mask. Its low two bytes
        // 01 00 give tag 1, PCM. Just the local tag changes; wfx keeps the extensible tag for the
        // extradata test further down.
        if (sub.size() == 16)
            tag = static_cast<std::uint16_t>(sub[0] | (sub[1] << 8));
    }
    // The first match decides, so a specific subtype counts even when the format tag says
    // something else.
    if (mt.subtype == MEDIASUBTYPE_DOLBY_AC3 || tag == 0x2000) {
        par.codec_id = AV_CODEC_ID_AC3;
    } else if (mt.subtype == MEDIASUBTYPE_DTS || tag == 0x2001) {
        par.codec_id = AV_CODEC_ID_DTS;
    } else if (mt.subtype == MEDIASUBTYPE_DVD_LPCM_AUDIO) {
        par.codec_id = AV_CODEC_ID_PCM_DVD;
    } else if (mt.subtype == MEDIASUBTYPE_MPEG2_AUDIO || mt.subtype == MEDIASUBTYPE_MPEG1Audio ||
               mt.subtype == MEDIASUBTYPE_MPEG1Payload || tag == WAVE_FORMAT_MPEG) {
        // The layer from MPEG1WAVEFORMAT when present; layer 2 otherwise.
        const auto layer = formatBytes(mt, sizeof(WAVEFORMATEX), 2);
        const int l = layer.size() == 2 ? layer[0] : 2;
        par.codec_id = l == 1 ? AV_CODEC_ID_MP1 : l == 4 ? AV_CODEC_ID_MP3 : AV_CODEC_ID_MP2;
    } else if (tag == WAVE_FORMAT_MPEGLAYER3) {
        par.codec_id = AV_CODEC_ID_MP3;
    } else if (tag == WAVE_FORMAT_MPEG_HEAAC || tag == WAVE_FORMAT_RAW_AAC1 || tag == 0x706D) {
        par.codec_id = AV_CODEC_ID_AAC;
    } else if (tag == WAVE_FORMAT_PCM || tag == 0x0003) {
        // PCM has to be resolved by sample size here: the table's first PCM row is the 8-bit codec
        // and would match every width.
        par.codec_id = pcmCodec(tag, wfx.wBitsPerSample);
    } else {
        for (const AudioRow &row : kAudioRows) {
            const bool bySubtype = row.fourCCSubtype && mt.subtype == GUID::fromFourCC(fourCCOf(row.fourCCSubtype));
            if (bySubtype || (row.formatTag != 0 && row.formatTag == tag)) {
                par.codec_id = row.codec;
                break;
            }
        }
        // FFmpeg's RIFF table covers tags that the local table does not list.
        if (par.codec_id == AV_CODEC_ID_NONE) {
            const AVCodecTag *tables[] = {avformat_get_riff_audio_tags(), nullptr};
            par.codec_id = av_codec_get_id(tables, tag);
        }
    }
    if (par.codec_id == AV_CODEC_ID_NONE)
        return false;
    // For MPEG audio the bytes after the WAVEFORMATEX are descriptive fields, and for the
    // extensible format they are the mask and subformat. Neither is codec set-up data, so the
    // decoder gets no extradata in these cases.
    const bool codecData = par.codec_id != AV_CODEC_ID_MP3 && par.codec_id != AV_CODEC_ID_MP2 &&
                           par.codec_id != AV_CODEC_ID_MP1 && wfx.wFormatTag != WAVE_FORMAT_EXTENSIBLE;
    return setExtradata(par, codecData ? waveFormatExtra(mt) : std::span<const std::uint8_t>());
}

} // namespace

// Interleaved DV gets the codec but no picture size. Subtitle types and other major types return
// false.
bool codecFromMediaType(const AM_MEDIA_TYPE &mt, AVCodecParameters &par)
{
    if (mt.majortype == MEDIATYPE_Video)
        return videoCodecFromType(mt, par);
    if (mt.majortype == MEDIATYPE_Interleaved && mt.subtype == MEDIASUBTYPE_dvsd) {
        par.codec_type = AVMEDIA_TYPE_VIDEO;
        par.codec_id = AV_CODEC_ID_DVVIDEO;
        return true;
    }
    if (mt.majortype == MEDIATYPE_Audio)
        return audioCodecFromType(mt, par);
    return false;
}

// An interleaved DV type counts as Other here, since its major type is neither video nor audio.
StreamKind streamKindOf(const AM_MEDIA_TYPE &mt)
{
    if (mt.majortype == MEDIATYPE_Video)
        return StreamKind::Video;
    if (mt.majortype == MEDIATYPE_Audio)
        return StreamKind::Audio;
    if (mt.majortype == MEDIATYPE_Text || mt.majortype == MEDIATYPE_Subtitle)
        return StreamKind::Subtitle;
    return StreamKind::Other;
}

DVINFO dvInfoFromFrame(std::span<const std::uint8_t> frame)
{
    // A DV frame is a run of 80-byte DIF blocks; the top three bits of a block's first byte give
    // its section: 2 VAUX (15 packs of 5 bytes from byte 3), 3 audio (one AAUX pack at byte 3).
    // Each DVINFO field is the four data bytes of one pack, the first byte lowest. The second
    // audio channel's packs sit in the second half of the frame.
    DVINFO info;
    constexpr std::size_t kBlock = 80;
    // The first byte of a pack is its id and is skipped: 50 01 02 03 04 becomes 0x04030201.
    auto packData = [](const std::uint8_t *pack) {
        return std::uint32_t(pack[1]) | (std::uint32_t(pack[2]) << 8) | (std::uint32_t(pack[3]) << 16) |
               (std::uint32_t(pack[4]) << 24);
    };
    // Slots 0 and 1 are the source and control packs of the first audio channel, 2 and 3 those of
    // the second, 4 and 5 those of the video.
    bool seen[6] = {};
    auto take = [&](int slot, std::uint32_t &field, const std::uint8_t *pack) {
        // Packs repeat throughout a frame; the first one of each slot is taken and later copies
        // are ignored.
        if (!seen[slot]) {
            field = packData(pack);
            seen[slot] = true;
        }
    };
    // A trailing partial block is ignored, and an empty frame returns info as constructed.
    const std::size_t blocks = frame.size() / kBlock;
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::uint8_t *block = frame.data() + b * kBlock;
        const int section = block[0] >> 5;
        // A 120000-byte frame has 1500 blocks, so blocks from 750 on belong to the second audio
        // channel.
        const bool secondHalf = b >= blocks / 2;
        if (section == 3) {
            const std::uint8_t *pack = block + 3;
            if (pack[0] == 0x50)
                take(secondHalf ? 2 : 0, secondHalf ? info.dwDVAAuxSrc1 : info.dwDVAAuxSrc, pack);
            else if (pack[0] == 0x51)
                take(secondHalf ? 3 : 1, secondHalf ? info.dwDVAAuxCtl1 : info.dwDVAAuxCtl, pack);
        } else if (section == 2) {
            // The last pack starts at byte 3 + 5 * 14 = 73 and ends at 77, inside the 80-byte
            // block.
            for (int p = 0; p < 15; ++p) {
                const std::uint8_t *pack = block + 3 + 5 * p;
                if (pack[0] == 0x60)
                    take(4, info.dwDVVAuxSrc, pack);
                else if (pack[0] == 0x61)
                    take(5, info.dwDVVAuxCtl, pack);
            }
        }
    }
    return info;
}

} // namespace filters
