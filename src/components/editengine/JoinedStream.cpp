/*
 * Decides whether a later source's packets can join the output stream shaped by the first source,
 * and rewrites them when only their packing differs. check() turns away differences that no
 * repacking can bridge. make() then compares the two packings and gives either null or an object
 * holding what the rewrite needs. repack() reads that object without changing it, so one object
 * serves the source's packets one after another, whatever their order.
 */
#include "components/editengine/JoinedStream.h"

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace editengine {

namespace {

// AAC packed without a configuration record carries an ADTS header in each packet.
bool isAdts(const AVCodecParameters *par)
{
    return par->codec_id == AV_CODEC_ID_AAC && par->extradata_size == 0;
}

QString codecName(AVCodecID codec)
{
    return QString::fromLatin1(avcodec_get_name(codec));
}

} // namespace

HRESULT JoinedStream::check(const AVCodecParameters *source, const AVCodecParameters *first, QString &why)
{
    // The tests below look at the source's codec alone, which holds for both sides only because
    // differing codecs have left here.
    if (source->codec_id != first->codec_id) {
        why = QStringLiteral("its %1 can't follow %2 in one stream")
                  .arg(codecName(source->codec_id), codecName(first->codec_id));
        return VFW_E_INVALIDMEDIATYPE;
    }
    if (source->codec_type == AVMEDIA_TYPE_VIDEO) {
        // A width of 0 means the size isn't known, and an unknown on either side passes. With both
        // widths known, 1920x1080 against 1920x1088 is refused on height alone.
        if (source->width > 0 && first->width > 0 &&
            (source->width != first->width || source->height != first->height)) {
            why = QStringLiteral("its pictures are %1x%2, the output's %3x%4")
                      .arg(source->width)
                      .arg(source->height)
                      .arg(first->width)
                      .arg(first->height);
            return VFW_E_INVALIDMEDIATYPE;
        }
        // A negative format is FFmpeg's mark for none known, so it passes too.
        if (source->format >= 0 && first->format >= 0 && source->format != first->format) {
            const char *a = av_get_pix_fmt_name(static_cast<AVPixelFormat>(source->format));
            const char *b = av_get_pix_fmt_name(static_cast<AVPixelFormat>(first->format));
            why = QStringLiteral("its pictures are stored as %1, the output's as %2")
                      .arg(QString::fromLatin1(a ? a : "?"), QString::fromLatin1(b ? b : "?"));
            return VFW_E_INVALIDMEDIATYPE;
        }
        return S_OK;
    }
    if (source->codec_type != AVMEDIA_TYPE_AUDIO)
        return S_OK;
    const int channels = source->ch_layout.nb_channels;
    const int firstChannels = first->ch_layout.nb_channels;
    // Rate and channel count are each compared only when known on both sides. The message gives
    // both pairs whichever differs, so an unknown one shows as 0.
    if ((source->sample_rate > 0 && first->sample_rate > 0 && source->sample_rate != first->sample_rate) ||
        (channels > 0 && firstChannels > 0 && channels != firstChannels)) {
        why = QStringLiteral("its sound is %1 Hz in %2 channels, the output's %3 Hz in %4")
                  .arg(source->sample_rate)
                  .arg(channels)
                  .arg(first->sample_rate)
                  .arg(firstChannels);
        return VFW_E_INVALIDMEDIATYPE;
    }
    if (source->codec_id == AV_CODEC_ID_AAC) {
        if (source->profile != FF_PROFILE_UNKNOWN && first->profile != FF_PROFILE_UNKNOWN &&
            source->profile != first->profile) {
            why = QStringLiteral("its AAC profile differs from the output's");
            return VFW_E_INVALIDMEDIATYPE;
        }
        AacConfig config;
        // Adding headers needs the source's configuration, so only this direction can fail here;
        // taking headers off needs none.
        if (isAdts(first) && !isAdts(source) && !aacConfigOf(source, config)) {
            why = QStringLiteral("its AAC configuration can't be written in the output's frame headers");
            return VFW_E_INVALIDMEDIATYPE;
        }
    }
    return S_OK;
}

std::shared_ptr<const JoinedStream> JoinedStream::make(const AVCodecParameters *source, const AVCodecParameters *first)
{
    if (isNalCodec(source->codec_id) && source->codec_id == first->codec_id) {
        auto joined = std::make_shared<JoinedStream>();
        joined->m_codec = source->codec_id;
        joined->m_from = nalPackingOf(source);
        joined->m_to = nalPackingOf(first);
        const std::vector<QByteArray> sets = parameterSets(source);
        // With lengths on both sides, differing sets alone call for an object: two streams with
        // 4-byte lengths then keep their packing but gain the source's sets at key frames.
        const bool sameSets = sets == parameterSets(first);
        if (joined->m_from.annexB == joined->m_to.annexB &&
            (joined->m_from.annexB || (joined->m_from.lengthSize == joined->m_to.lengthSize && sameSets)))
            return nullptr;
        // Start codes carry the parameter sets in the stream; lengths take the first source's from
        // the container, unless this source's differ.
        if (joined->m_to.annexB || !sameSets)
            joined->m_parameterSets = sets;
        return joined;
    }
    if (source->codec_id == AV_CODEC_ID_AAC && first->codec_id == AV_CODEC_ID_AAC && isAdts(source) != isAdts(first)) {
        auto joined = std::make_shared<JoinedStream>();
        joined->m_codec = AV_CODEC_ID_AAC;
        joined->m_toAdts = isAdts(first);
        // Null here would read as "no repacking needed", which is why check() has to refuse this
        // case first.
        if (joined->m_toAdts && !aacConfigOf(source, joined->m_aac))
            return nullptr;
        return joined;
    }
    return nullptr;
}

HRESULT JoinedStream::repack(const AVPacket *in, AVPacket *out) const
{
    // Frees what `out` held from an earlier call, since av_new_packet() overwrites the fields
    // without releasing them. `in` and `out` must be different packets, or the input would be lost
    // here.
    av_packet_unref(out);
    const HRESULT hr = m_codec == AV_CODEC_ID_AAC ? repackAac(in, out) : repackUnits(in, out);
    if (FAILED(hr))
        return hr;
    // Has to follow the repacking, because av_new_packet() resets times and flags to their
    // defaults.
    return av_packet_copy_props(out, in) < 0 ? E_OUTOFMEMORY : S_OK;
}

HRESULT JoinedStream::repackUnits(const AVPacket *in, AVPacket *out) const
{
    // Points at bytes owned by the input packet or by m_parameterSets; nothing is copied until the
    // output is filled.
    struct Unit
    {
        const std::uint8_t *data;
        int size;
    };
    std::vector<Unit> units;
    bool carriesSets = false;
    if (!forEachNal(in->data, in->size, m_from, [&](const std::uint8_t *p, int n) {
            units.push_back({p, n});
            carriesSets = carriesSets || isParameterSet(m_codec, p, n);
        }))
        return VFW_E_INVALID_FILE_FORMAT;
    std::vector<Unit> all;
    // A single parameter set found in the packet holds back all the stored ones.
    if ((in->flags & AV_PKT_FLAG_KEY) && !carriesSets)
        for (const QByteArray &set : m_parameterSets)
            all.push_back({reinterpret_cast<const std::uint8_t *>(set.constData()), static_cast<int>(set.size())});
    all.insert(all.end(), units.begin(), units.end());
    const int prefix = m_to.annexB ? 4 : m_to.lengthSize;
    // Summed in 64 bits so that many large units can't overflow before the limit is tested.
    std::int64_t size = 0;
    for (const Unit &u : all) {
        // A 2-byte length takes units up to 65535 bytes, as 1 << 16 is 65536. Four bytes hold any
        // int, and 1 << 32 would overflow, so that size skips the test.
        if (!m_to.annexB && m_to.lengthSize < 4 && u.size >= (1 << (8 * m_to.lengthSize)))
            return VFW_E_INVALID_FILE_FORMAT; // too long for the output's unit lengths
        size += prefix + u.size;
    }
    // The margin below INT32_MAX leaves room for the padding av_new_packet() adds.
    if (size > INT32_MAX / 2 || av_new_packet(out, static_cast<int>(size)) < 0)
        return E_OUTOFMEMORY;
    std::uint8_t *at = out->data;
    for (const Unit &u : all) {
        if (m_to.annexB) {
            static const std::uint8_t startCode[4] = {0, 0, 0, 1};
            std::memcpy(at, startCode, 4);
        } else {
            // Lengths go highest byte first: with a 2-byte prefix, 0x1234 is written as 0x12,
            // 0x34.
            for (int i = 0; i < prefix; ++i)
                at[i] = static_cast<std::uint8_t>(u.size >> (8 * (prefix - 1 - i)));
        }
        std::memcpy(at + prefix, u.data, static_cast<std::size_t>(u.size));
        at += prefix + u.size;
    }
    return S_OK;
}

HRESULT JoinedStream::repackAac(const AVPacket *in, AVPacket *out) const
{
    if (m_toAdts) {
        // The header's 13-bit length counts its own 7 bytes, so the payload may reach 8184.
        if (in->size > 8191 - 7)
            return VFW_E_INVALID_FILE_FORMAT; // longer than a header can tell
        if (av_new_packet(out, in->size + 7) < 0)
            return E_OUTOFMEMORY;
        writeAdtsHeader(m_aac, in->size, out->data);
        std::memcpy(out->data + 7, in->data, static_cast<std::size_t>(in->size));
        return S_OK;
    }
    const int header = adtsHeaderSize(in->data, in->size);
    // Tells two meanings of a zero header size apart: a packet opening with the 12 set bits of the
    // ADTS sync word is refused, while any other is taken as bare AAC and copied whole.
    if (header == 0 && in->size >= 2 && in->data[0] == 0xFF && (in->data[1] & 0xF0) == 0xF0)
        return VFW_E_INVALID_FILE_FORMAT; // a frame of several blocks, which one packet can't hold
    if (av_new_packet(out, in->size - header) < 0)
        return E_OUTOFMEMORY;
    std::memcpy(out->data, in->data + header, static_cast<std::size_t>(in->size - header));
    return S_OK;
}

} // namespace editengine
