/*
 * Decides whether a video format can be decoded and encoded again for a frame-accurate cut, and
 * whether an audio stream can be replaced by silence. A fixed codec table, filtered by what the
 * linked FFmpeg offers, is behind the video answers; a FourCC or a source's first video stream
 * leads to a row in it. The checker component collects settings through SetValue, runs the check
 * on command and hands out the result through GetValue, while the silence component answers within
 * SetValue itself. The factory at the end creates these objects by class id.
 */
#include "components/editengine/SmartComponents.h"

#include "mediaindex/CMIxReader.h"
#include "contracts/EditEngineApi.h"
#include "components/editengine/MediaIo.h"
#include "components/editengine/VariantText.h"

#include "platform/graph/BaseFilter.h"
#include "platform/graph/MediaType.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

using platform::ByteRef;
using platform::Variant;

namespace editengine {

namespace {

namespace P = CapabilityParam;

// Row order matters: without a matching preference, choose takes the first available row for the
// codec and role. The class id and display name are what preferences are matched against; the last
// column is the name FFmpeg is asked for. WMV3, VC1, MSS1 and MSS2 have decoder rows only, so a
// check on them can't get past the encoder step.
const SmartCodec kCodecs[] = {
    {"MPEG-4 Part 2 Video Decoder", "{D38D2AA9-5FD8-4212-BBB6-29BDF256A594}", kRoleDecoder,
     AV_CODEC_ID_MPEG4, "mpeg4"},
    {"MPEG-4 Part 2 Video Encoder", "{78F8C52E-3B4D-436F-9204-F7F62E718698}", kRoleEncoder,
     AV_CODEC_ID_MPEG4, "mpeg4"},
    {"MS MPEG-4 v2 Video Decoder", "{C5992436-B99C-4470-9E14-A3A143D9D665}", kRoleDecoder,
     AV_CODEC_ID_MSMPEG4V2, "msmpeg4v2"},
    {"MS MPEG-4 v2 Video Encoder", "{ADB21FF4-DD30-4BA8-8AFF-E96A56D87F6A}", kRoleEncoder,
     AV_CODEC_ID_MSMPEG4V2, "msmpeg4v2"},
    {"MS MPEG-4 v3 Video Decoder", "{CDB17199-FCA5-40FA-AE24-381D7C1C31FA}", kRoleDecoder,
     AV_CODEC_ID_MSMPEG4V3, "msmpeg4"},
    {"MS MPEG-4 v3 Video Encoder", "{D1077D6F-506D-4CC0-BEDA-31B257F730E6}", kRoleEncoder,
     AV_CODEC_ID_MSMPEG4V3, "msmpeg4"},
    {"H.263 Video Decoder", "{833CFFE8-D81D-449B-BA05-5D7191E8D3B9}", kRoleDecoder, AV_CODEC_ID_H263,
     "h263"},
    {"H.263 Video Encoder", "{F47E44C0-4997-4D9A-B1C6-4E876F575B47}", kRoleEncoder, AV_CODEC_ID_H263,
     "h263"},
    {"Windows Media Video 7 Decoder", "{F7E98975-26A1-4798-B071-6DCFAE22A551}", kRoleDecoder,
     AV_CODEC_ID_WMV1, "wmv1"},
    {"Windows Media Video 7 Encoder", "{FDD5DA94-D4A7-4500-8204-DD75934E59F6}", kRoleEncoder,
     AV_CODEC_ID_WMV1, "wmv1"},
    {"Windows Media Video 8 Decoder", "{5AFF2239-0650-4D81-8301-7BE46EF8C576}", kRoleDecoder,
     AV_CODEC_ID_WMV2, "wmv2"},
    {"Windows Media Video 8 Encoder", "{79C14E07-8ED3-4752-A590-5E1129786CAF}", kRoleEncoder,
     AV_CODEC_ID_WMV2, "wmv2"},
    {"Windows Media Video 9 Decoder", "{FFB328D2-5AA0-43FF-891C-7B454B83D2DE}", kRoleDecoder,
     AV_CODEC_ID_WMV3, "wmv3"},
    {"Windows Media Video 9 Advanced Profile Decoder", "{0C7F0626-738A-4BEA-B056-08AAD3FB1C9A}",
     kRoleDecoder, AV_CODEC_ID_VC1, "vc1"},
    {"Windows Media Screen 7 Decoder", "{D58B72D1-F417-4B62-8FB2-19D664E3D897}", kRoleDecoder,
     AV_CODEC_ID_MSS1, "mss1"},
    {"Windows Media Screen 9 Decoder", "{4E041403-736A-4039-BE53-0EF079B2716A}", kRoleDecoder,
     AV_CODEC_ID_MSS2, "mss2"},
};

// The codec of a table row, when this FFmpeg build has it.
bool available(const SmartCodec &c)
{
    // The lookup goes by name because a codec id alone could find a different FFmpeg
    // implementation than the one the row names.
    return c.role == kRoleDecoder ? avcodec_find_decoder_by_name(c.ffmpegName) != nullptr
                                              : avcodec_find_encoder_by_name(c.ffmpegName) != nullptr;
}

// These are the five standard H.263 picture sizes. The match is exact, in width and height:
// 352x288 passes, 720x576 and 288x352 don't.
bool fixedH263Size(int width, int height)
{
    static const int sizes[][2] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
    return std::any_of(std::begin(sizes), std::end(sizes),
                       [&](const int *s) { return s[0] == width && s[1] == height; });
}

// The first codec of a role for a format, the preferred ones first.
const SmartCodec *choose(std::int32_t codecId, std::int32_t role, const QString &preference)
{
    // Only rows that FFmpeg can really serve become candidates, so a preference can't bring back a
    // codec that is absent.
    std::vector<const SmartCodec *> fitting;
    for (const SmartCodec &c : kCodecs)
        if (c.codecId == codecId && c.role == role && available(c))
            fitting.push_back(&c);
    // Preferences are separated by '|' and tried from left to right, so their order outranks the
    // table's. An entry may be a class id in either case or an exact display name; one that fits
    // no candidate is passed over.
    for (const QString &wanted : preference.split(u'|', Qt::SkipEmptyParts))
        for (const SmartCodec *c : fitting)
            if (wanted.trimmed().compare(QLatin1String(c->classId), Qt::CaseInsensitive) == 0 ||
                wanted.trimmed() == QLatin1String(c->name))
                return c;
    return fitting.empty() ? nullptr : fitting.front();
}

// A component reached through IModuleConfig alone.
class SmartConfigComponent : public platform::RefCounted<IModuleConfig>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(static_cast<IModuleConfig *>(this), iid, object,
                                             {{IID_IModuleConfig, static_cast<IModuleConfig *>(this)}});
    }
    // SetValue applies a setting at once, so there is nothing left to commit.
    HRESULT CommitChanges(Variant *) override { return S_OK; }
};

// The checker: keeps what it is told, checks on command. Any thread; one lock guards the state.
class CFACapabilityChecker : public SmartConfigComponent
{
public:
    HRESULT SetValue(const GUID *parameter, const Variant *value) override
    {
        if (!parameter || !value)
            return E_POINTER;
        const GUID &id = *parameter;
        // The lock stays held through a whole check, including opening the source file, so other
        // callers wait until it ends. The private helpers count on this and must not lock again,
        // as the mutex isn't recursive.
        std::lock_guard lock(m_lock);
        QString text;
        if (id == P::Command) {
            bool ok = false;
            const std::int32_t command = value->toInt32(&ok);
            if (!ok)
                return E_INVALIDARG;
            // The check's verdict is the return value of SetValue; the names of the codecs found
            // are read afterwards through Description.
            if (command == CapabilityCommand::Check)
                return check();
            // Finish drops only the description. The source, type and preferences stay for another
            // check.
            if (command == CapabilityCommand::Finish) {
                m_description.clear();
                return S_OK;
            }
            return E_INVALIDARG;
        }
        if (id == P::VideoType) {
            const ByteRef block = value->toBytes();
            // The size test comes before the cast, so a block too short for a whole media type is
            // never read.
            if (value->type() != Variant::Type::Bytes || !block.data || block.size < sizeof(AM_MEDIA_TYPE))
                return E_INVALIDARG;
            m_type = *static_cast<const AM_MEDIA_TYPE *>(block.data); // deep copy of the caller's type
            // Nothing in this class resets the flag: once a type has been given, formatCodec uses
            // it even if a source is set later.
            m_hasType = true;
            return S_OK;
        }
        // The remaining parameters all take text. The log folder, components key and profile are
        // accepted but not stored, so a caller can send every component the same common settings.
        if (!readVariantText(*value, text))
            return E_INVALIDARG;
        if (id == P::Source)
            m_source = text;
        else if (id == Param::SmartCodecMode1)
            m_decoderPreference = text;
        else if (id == Param::SmartCodecMode0)
            m_encoderPreference = text;
        else if (id != Param::LogFolder && id != Param::ComponentsKey && id != Param::ComponentProfile)
            return E_INVALIDARG;
        return S_OK;
    }

    HRESULT GetValue(const GUID *parameter, Variant *value) override
    {
        if (!parameter || !value)
            return E_POINTER;
        std::lock_guard lock(m_lock);
        if (*parameter == P::Description) {
            *value = Variant(m_description);
            return S_OK;
        }
        if (*parameter != P::Codecs)
            return E_INVALIDARG;
        std::vector<const SmartCodec *> list;
        // With neither type nor source the list covers every available codec. Otherwise it is
        // limited to one format, and an unsupported one, codec 0, matches no row and gives an
        // empty list.
        const bool anyFormat = !m_hasType && m_source.isEmpty();
        const std::int32_t format = anyFormat ? 0 : formatCodec();
        for (const SmartCodec &c : kCodecs)
            if (available(c) && (anyFormat || c.codecId == format))
                list.push_back(&c);
        // Reading the list takes two calls: a value that isn't a byte block is replaced by the
        // number of records, and the caller then passes a block of that size to be filled.
        if (value->type() != Variant::Type::Bytes) {
            *value = Variant(static_cast<std::int32_t>(list.size()));
            return S_OK;
        }
        const ByteRef block = value->toBytes();
        // A missing block is fine only when there is nothing to write.
        if (!block.data)
            return list.empty() ? S_OK : E_POINTER;
        // The caller's array: as many whole records as its block holds.
        auto *records = static_cast<CodecDescriptorRecord *>(const_cast<void *>(block.data));
        // With five codecs and room for two and a half records, two are written and the call still
        // succeeds.
        const std::size_t n = std::min(list.size(), block.size / sizeof(CodecDescriptorRecord));
        for (std::size_t i = 0; i < n; ++i) {
            CodecDescriptorRecord r;
            r.kind = kKindClassId;
            r.classId = GUID::fromString(list[i]->classId);
            r.role = list[i]->role;
            const QString name = QLatin1String(list[i]->name);
            std::memcpy(r.name, name.utf16(), std::min<std::size_t>(name.size(), 199) * sizeof(char16_t));
            std::memcpy(&records[i], &r, sizeof r);
        }
        return S_OK;
    }

private:
    // The FFmpeg codec of the video to check (0 when unsupported), with its picture size.
    std::int32_t formatCodec(int *width = nullptr, int *height = nullptr) const
    {
        // A given media type wins over the source, so no file is opened then. If its header can't
        // be read, width and height keep the caller's values, which check sets to 0.
        if (m_hasType) {
            BITMAPINFOHEADER bih;
            if (platform::graph::readBitmapInfoHeader(m_type, bih)) {
                if (width)
                    *width = bih.biWidth;
                // A negative height in this header marks a top-down picture, not a different size.
                if (height)
                    *height = std::abs(bih.biHeight);
            }
            return m_type.subtype.isFourCC() ? smartCodecIdForFourCC(m_type.subtype.fourCC()) : 0;
        }
        InputFile in;
        QString errorText;
        if (FAILED(in.open(m_source, errorText)))
            return 0;
        const std::vector<int> videos = in.streamsOf(Kind::Video);
        if (videos.empty())
            return 0;
        // Only the first video stream counts; further ones don't affect the answer.
        const AVCodecParameters *par = in.context()->streams[videos.front()]->codecpar;
        if (width)
            *width = par->width;
        if (height)
            *height = par->height;
        // The container's tag is tried before the codec id that FFmpeg found. A tag missing from
        // the FourCC list isn't a refusal: a stream tagged mp4v still passes below through its
        // MPEG-4 codec id.
        const std::int32_t byTag = par->codec_tag ? smartCodecIdForFourCC(par->codec_tag) : 0;
        if (byTag)
            return byTag;
        // An id is returned only if the table has a row for it, so H.264, for instance, comes out
        // as 0.
        for (const SmartCodec &c : kCodecs)
            if (c.codecId == par->codec_id)
                return par->codec_id;
        return 0;
    }

    HRESULT check()
    {
        // Cleared first, so a check that doesn't succeed can't leave the names of an earlier one
        // behind.
        m_description.clear();
        int width = 0, height = 0;
        const std::int32_t codec = formatCodec(&width, &height);
        QString decoder, encoder;
        const HRESULT verdict =
            checkSmartCapability(codec, width, height, m_decoderPreference, m_encoderPreference, &decoder, &encoder);
        // The form is decoder, '|', encoder, as in "H.263 Video Decoder|H.263 Video Encoder".
        if (SUCCEEDED(verdict))
            m_description = decoder + u'|' + encoder;
        return verdict;
    }

    // Guards all the fields below; SetValue and GetValue take it, check and formatCodec expect it
    // to be held.
    std::mutex m_lock;
    QString m_source;
    platform::graph::MediaType m_type;
    bool m_hasType = false;
    QString m_decoderPreference;
    QString m_encoderPreference;
    QString m_description;
};

// The silence component answers one request.
class CAudioSilence : public SmartConfigComponent
{
public:
    HRESULT SetValue(const GUID *parameter, const Variant *value) override
    {
        if (!parameter || !value)
            return E_POINTER;
        // The common settings are accepted without effect, so sending them here isn't an error.
        if (*parameter == Param::LogFolder || *parameter == Param::ComponentsKey ||
            *parameter == Param::ComponentProfile)
            return S_OK;
        if (*parameter != SilenceRequestParam)
            return E_INVALIDARG;
        const ByteRef block = value->toBytes();
        if (value->type() != Variant::Type::Bytes || !block.data || block.size < sizeof(SilenceRequest))
            return E_INVALIDARG;
        SilenceRequest request;
        // Copying the request out avoids relying on the alignment of the caller's block. The path
        // pointer inside still belongs to the caller and must stay valid, and end in a zero,
        // during this call.
        std::memcpy(&request, block.data, sizeof request);
        if (!request.sourcePath)
            return E_POINTER;
        return checkSilenceCapability(QString::fromUtf16(request.sourcePath), request.audioStream);
    }
    HRESULT GetValue(const GUID *parameter, Variant *value) override
    {
        // The answer was already the result of SetValue, so no parameter can be read back.
        return !parameter || !value ? E_POINTER : E_INVALIDARG;
    }
};

// The key-frame manager: a filter without pins; the program only checks that it can be made.
class CKeyFrameManager : public platform::graph::BaseFilter
{
public:
    CKeyFrameManager() : BaseFilter(CLSID_KeyFrameManager, QStringLiteral("Korvane Key Frame Manager Filter")) {}
    int pinCount() override { return 0; }
    platform::graph::FilterPin *pin(int) override { return nullptr; }
};

} // namespace

std::int32_t smartCodecIdForFourCC(std::uint32_t fourCC)
{
    // The tags of the codecs a frame-accurate cut may encode again, in capitals.
    static constexpr struct
    {
        std::string_view tag;
        AVCodecID codec;
    } kTags[] = {
        {"MP42", AV_CODEC_ID_MSMPEG4V2}, {"MP43", AV_CODEC_ID_MSMPEG4V3}, {"DIV3", AV_CODEC_ID_MSMPEG4V3},
        {"DX50", AV_CODEC_ID_MPEG4},     {"XVID", AV_CODEC_ID_MPEG4},     {"DIVX", AV_CODEC_ID_MPEG4},
        {"H263", AV_CODEC_ID_H263},      {"WMV1", AV_CODEC_ID_WMV1},      {"WMV2", AV_CODEC_ID_WMV2},
        {"WMV3", AV_CODEC_ID_WMV3},      {"WVC1", AV_CODEC_ID_VC1},       {"MSS1", AV_CODEC_ID_MSS1},
        {"MSS2", AV_CODEC_ID_MSS2},
    };
    char code[5] = {};
    // The lowest byte is the first character, and capitals make the match ignore case: 0x78766964
    // reads "divx", becomes "DIVX" and gives MPEG-4. The fifth byte of the array stays zero and
    // ends the text.
    for (int i = 0; i < 4; ++i)
        code[i] = static_cast<char>(std::toupper(static_cast<unsigned char>((fourCC >> (8 * i)) & 0xff)));
    const std::string_view c(code); // up to a zero byte, as the tag reads
    for (const auto &entry : kTags)
        if (entry.tag == c)
            return entry.codec;
    return 0;
}

HRESULT checkSmartCapability(std::int32_t codecId, int width, int height, const QString &decoderPreference,
                             const QString &encoderPreference, QString *decoder, QString *encoder)
{
    // The decoder is tested first, so a format lacking both is reported as kNoDecoder. Codec 0,
    // the mark for an unsupported format, ends here too.
    const SmartCodec *dec = codecId ? choose(codecId, kRoleDecoder, decoderPreference) : nullptr;
    if (!dec)
        return kNoDecoder;
    const SmartCodec *enc = choose(codecId, kRoleEncoder, encoderPreference);
    // H.263 needs one of the fixed sizes as well as an encoder. An unknown size of 0x0 therefore
    // also gives kNoEncoder.
    if (!enc || (codecId == AV_CODEC_ID_H263 && !fixedH263Size(width, height)))
        return kNoEncoder;
    // The names are written only on success, and either pointer may be null.
    if (decoder)
        *decoder = QLatin1String(dec->name);
    if (encoder)
        *encoder = QLatin1String(enc->name);
    return S_OK;
}

QString smartEncoderName(std::int32_t codecId, const QString &encoderPreference)
{
    // This gives FFmpeg's own encoder name, not the display name that checkSmartCapability
    // returns. It is empty when no encoder fits, and the H.263 size rule isn't applied here.
    const SmartCodec *enc = choose(codecId, kRoleEncoder, encoderPreference);
    return enc ? QLatin1String(enc->ffmpegName) : QString();
}

HRESULT checkSilenceCapability(const QString &path, std::int32_t audioStream)
{
    InputFile in;
    QString errorText;
    HRESULT hr = in.open(path, errorText);
    if (FAILED(hr))
        return hr;
    const std::vector<int> audio = in.streamsOf(Kind::Audio);
    // Audio streams are counted from 1 among the audio streams alone. If the audio sits at input
    // streams 1 and 3, a request for 2 reads audio[1] and so opens input stream 3; 0 or 3 is
    // refused.
    if (audioStream < 1 || audioStream > static_cast<int>(audio.size()))
        return E_INVALIDARG;
    // The same test the cut makes before it writes a muted fragment.
    SilenceEncoder encoder;
    hr = encoder.open(in.context()->streams[audio[audioStream - 1]]->codecpar);
    // SUCCEEDED would be wrong here, since the encoder reports an unsuitable codec as S_FALSE.
    // Every result but S_OK becomes the same refusal.
    return hr == S_OK ? S_OK : VFW_E_NO_ACCEPTABLE_TYPES;
}

HRESULT createEngineComponent(const CLSID &clsid, const IID &iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Exceptions must not cross the COM boundary, so they are turned into result codes here.
    try {
        if (clsid == CLSID_FACapabilityChecker)
            return platform::makeCom<CFACapabilityChecker>()->QueryInterface(iid, object);
        if (clsid == CLSID_AudioSilence)
            return platform::makeCom<CAudioSilence>()->QueryInterface(iid, object);
        if (clsid == CLSID_MIxReader)
            return platform::makeCom<CMIxReader>()->QueryInterface(iid, object);
        if (clsid == CLSID_KeyFrameManager) {
            // A filter starts with one reference, released once the asked interface holds its own.
            auto *filter = new CKeyFrameManager();
            // The result is kept because Release may destroy the filter: if the interface isn't
            // supported, the starting reference is the only one.
            const HRESULT hr = filter->QueryInterface(iid, object);
            filter->Release();
            return hr;
        }
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

} // namespace editengine
