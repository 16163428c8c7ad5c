// Decoder choice of the player template: which decoder each chosen stream is to use, added to the
// graph before its pin is rendered. Included by CMpegPlayerAdvBase.cpp.

namespace advdecoders {

using namespace platform::graph;
using platform::ComPtr;

const GUID kDecoderMode = GUID::fromString("{D4A86DC5-DB02-4319-A434-430F0A3ABB50}");
const GUID kAvcErrorRecovery = GUID::fromString("{BB8F00E9-655B-47C4-966A-A4B4BBF8D2D2}");
const GUID MEDIASUBTYPE_VP80 = GUID::fromFourCC("VP80");

constexpr int kProfileFormatMpeg2 = 0;
constexpr int kProfileFormatAvc = 1;

// The interlaced-fields question of the MP4 demultiplexer: the answer, then the stream index.
struct InterlacedQuery
{
    std::int32_t answer = 0;
    std::int32_t stream = 0;
};

inline bool isMpegVideoSubtype(const GUID &subtype)
{
    return subtype == MEDIASUBTYPE_MPEG2_VIDEO || subtype == MEDIASUBTYPE_MPEG2_PROGRAM ||
           subtype == MEDIASUBTYPE_MPEG2_TRANSPORT || subtype == MEDIASUBTYPE_MPEG1Video ||
           subtype == MEDIASUBTYPE_MPEG1Payload;
}

// The decoder object named for a FourCC subtype (exact GUID equality, so letter case counts);
// empty when none is.
inline QString decoderObjectFor(const GUID &subtype)
{
    static const struct
    {
        GUID subtype;
        const char *name;
    } rows[] = {
        {GUID::fromFourCC("WVC1"), "WMVideo Decoder DMO"}, {GUID::fromFourCC("WMV2"), "WMVideo Decoder DMO"},
        {GUID::fromFourCC("WMV3"), "WMVideo Decoder DMO"}, {GUID::fromFourCC("WMV1"), "WMVideo Decoder DMO"},
        {GUID::fromFourCC("DX50"), "Mpeg4s Decoder DMO"},  {GUID::fromFourCC("dx50"), "Mpeg4s Decoder DMO"},
        {GUID::fromFourCC("MP43"), "Mpeg43 Decoder DMO"},  {GUID::fromFourCC("mp43"), "Mpeg43 Decoder DMO"},
    };
    for (const auto &row : rows) {
        if (subtype == row.subtype)
            return QString::fromLatin1(row.name);
    }
    return QString();
}

inline QString wrapperNumber(const void *wrapper)
{
    return QString::number(reinterpret_cast<std::uintptr_t>(wrapper));
}

} // namespace advdecoders

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AddDecoder(DSUtils::CDSFilter &demultiplexer)
{
    logLine(u"CMpegPlayerAdv::AddDecoder-IN");
    HRESULT hr = AddVideoDecoder(demultiplexer);
    if (FAILED(hr))
        return hr;
    hr = AddAudioDecoder(demultiplexer);
    if (FAILED(hr))
        return hr;
    logLine(u"CMpegPlayerAdv::AddDecoder-OUT");
    return S_OK;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AddVideoDecoder(DSUtils::CDSFilter &demultiplexer)
{
    m_bInterlacedFields = 0;
    logLine(u"CMpegPlayerAdv::AddVideoDecoder-IN");
    logLine(u"{");
    int first = m_pView ? m_pView->GetPreviewStreamIndex() : 0;
    int second = -1;
    if (m_pView && m_pView->HasTwoCameraItem()) {
        first = 0;
        if (m_nVideoPins >= 2)
            second = 1;
    }
    if (m_nVideoPins == 0 || first == -1)
        return S_FALSE;
    HRESULT hr;
    {
        DSUtils::CDSFilter decoder;
        hr = AddVideoDecoderForPin(first, &demultiplexer, &decoder);
    }
    if (second != -1) {
        DSUtils::CDSFilter decoder;
        hr = AddVideoDecoderForPin(second, &demultiplexer, &decoder);
    }
    logLine(u"}");
    logLine(u"CMpegPlayerAdv::AddVideoDecoder-OUT#");
    return hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AddVideoDecoderForPin(int index, DSUtils::CDSFilter *demultiplexer,
                                                     DSUtils::CDSFilter *out)
{
    if (!demultiplexer || !*demultiplexer || !out)
        return E_POINTER;
    const DSUtils::PinPredicate isVideo = [](IPin *pin) { return IsVideoOutputPin(pin) ? 1 : 0; };
    DSUtils::CDSPin pin = demultiplexer->GetPin(index, isVideo);
    if (!pin && index > 0)
        pin = demultiplexer->GetPin(0, isVideo);
    if (!pin)
        return E_FAIL;
    if (pin.IsConnected()) {
        logLine(u"AddVideoDecoder FAILED pin already connected");
        return E_FAIL;
    }
    const std::unique_ptr<MediaType> type = GetPinMediaTypeOfKind(pin.get(), true);
    return AddVideoDecoderBySubtype(type.get(), out);
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AddVideoDecoderBySubtype(const AM_MEDIA_TYPE *mediaType, DSUtils::CDSFilter *out)
{
    using namespace advdecoders;
    if (!mediaType || !out)
        return E_POINTER;
    const GUID &subtype = mediaType->subtype;
    if (IsH264Subtype(subtype)) {
        if (this->GetFileType() == media::FileType::Mp4 && this->m_fMP4Dmx) {
            if (const ComPtr<IModuleConfig> config = GetModuleConfig(this->m_fMP4Dmx.get())) {
                InterlacedQuery query;
                query.stream = m_pView ? m_pView->GetPreviewStreamIndex() : 0;
                platform::Variant value(platform::ByteRef{sizeof query, &query});
                if (SUCCEEDED(config->GetValue(&filters::kMp4InterlacedAnswer, &value)) && query.answer != 0)
                    m_bInterlacedFields = 1;
            }
        }
        if (IsVideoWiderThan1920(*mediaType)) {
            HRESULT hr = S_OK;
            if (this->m_fMP4Dmx) {
                if (const ComPtr<IModuleConfig> config = GetModuleConfig(this->m_fMP4Dmx.get())) {
                    const platform::Variant off(false);
                    hr = config->SetValue(&filters::kKvnCreationOption, &off);
                    if (FAILED(hr))
                        return hr;
                }
            }
            if (FAILED(AddMicrosoftAvcDecoder(out)))
                (void)AddFfdshowDecoder(out);
            return hr;
        }
        if (FAILED(AddAvcDecoder(out)) && FAILED(AddMicrosoftAvcDecoder(out)))
            (void)AddFfdshowDecoder(out);
        return S_OK;
    }
    if (isMpegVideoSubtype(subtype)) {
        HRESULT hr = CreateProfileDecoder(kProfileFormatMpeg2, out);
        if (*out) {
            hr = this->AddFilter(*out, QStringLiteral("MPEG2 Decoder"));
            if (const ComPtr<IModuleConfig> config = GetModuleConfig(out->get())) {
                const platform::Variant zero(std::int32_t{0});
                (void)config->SetValue(&kDecoderMode, &zero);
                (void)config->CommitChanges(nullptr);
            }
        }
        player::logLine(QStringLiteral("MPEG2 Decoder Added ") + wrapperNumber(out));
        return hr;
    }
    if (subtype == MEDIASUBTYPE_VP80) {
        IBaseFilter *filter = nullptr;
        ComponentLoadResult loaded(reinterpret_cast<void **>(&filter));
        HRESULT hr =
            CreateComponentInstance(ComponentRequest(CLSID{}, filters::CLSID_KvnVp8Decoder, IID_IBaseFilter), loaded);
        if (filter) {
            *out = filter;
            filter->Release();
            hr = this->AddFilter(*out, QStringLiteral("Korvane VP8 Decoder"));
        }
        return hr;
    }
    const QString decoderObject = decoderObjectFor(subtype);
    if (!decoderObject.isEmpty())
        (void)this->AddFilterByFriendlyName(DMOCATEGORY_VIDEO_DECODER, decoderObject, decoderObject, nullptr);
    return S_OK;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::CreateProfileDecoder(int format, DSUtils::CDSFilter *out)
{
    ProfileParser parser(this->GetProfile());
    const CLSID classId = parser.GetComponentCLSID(ProfileParser::Decoder, ProfileParser::Codec, format);
    const QString modulePath = GetComponentPathFromKey(this->GetComponentsLocation(), classId);
    IBaseFilter *filter = nullptr;
    ComponentLoadResult loaded(reinterpret_cast<void **>(&filter));
    const HRESULT hr =
        CreateComponentInstance(ComponentRequest::WithModulePath(modulePath, classId, IID_IBaseFilter), loaded);
    if (filter) {
        *out = filter;
        filter->Release();
    }
    return hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AddAvcDecoder(DSUtils::CDSFilter *out)
{
    using namespace advdecoders;
    if (!out)
        return E_POINTER;
    const HRESULT created = CreateProfileDecoder(kProfileFormatAvc, out);
    if (!*out)
        return FAILED(created) ? created : E_FAIL;
    const HRESULT hr = this->AddFilter(*out, QStringLiteral("Elecard AVC Decoder"));
    if (const ComPtr<IModuleConfig> config = GetModuleConfig(out->get())) {
        const platform::Variant zero(std::int32_t{0});
        (void)config->SetValue(&kDecoderMode, &zero);
        (void)config->CommitChanges(nullptr);
    }
    (void)SetFilterParameter(out->get(), kDecoderMode, 0);
    if (this->GetFileType() == media::FileType::Mp4 && m_bInterlacedFields && m_pView && m_pView->IsNavigateToInterlacedFields())
        (void)SetFilterParameter(out->get(), kDecoderMode, 3);
    const bool restore = m_pView && m_pView->IsRestoreFramesWithErrorAVC();
    (void)SetFilterParameter(out->get(), kAvcErrorRecovery, restore ? 5 : 1);
    player::logLine(QStringLiteral("Elecard AVC Decoder Added ") + wrapperNumber(out));
    return hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AddMicrosoftAvcDecoder(DSUtils::CDSFilter *out)
{
    if (!out)
        return E_POINTER;
    const HRESULT hr = this->AddFilterByCLSID(filters::CLSID_MsDtvDvdVideoDecoder,
                                              QStringLiteral("Microsoft DTV-DVD Video Decoder"), out);
    if (SUCCEEDED(hr))
        player::logLine(u"Microsoft AVC Decoder Added ");
    return hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AddFfdshowDecoder(DSUtils::CDSFilter *out)
{
    if (!out)
        return E_POINTER;
    const QString name = QStringLiteral("ffdshow Video Decoder");
    HRESULT hr = this->AddFilterByCLSID(filters::CLSID_FfdshowVideoDecoder, name, out);
    if (SUCCEEDED(hr)) {
        player::logLine(u"registered ffdshow Video Decoder Added ");
        return S_OK;
    }
    const QString modulePath =
        GetComponentPathFromKey(this->GetComponentsLocation(), filters::CLSID_FfdshowVideoDecoder);
    IBaseFilter *filter = nullptr;
    ComponentLoadResult loaded(reinterpret_cast<void **>(&filter));
    hr = CreateComponentInstance(
        ComponentRequest::WithModulePath(modulePath, filters::CLSID_FfdshowVideoDecoder, IID_IBaseFilter), loaded);
    if (filter) {
        *out = filter;
        filter->Release();
        hr = this->AddFilter(*out, name);
        player::logLine(u"Silent ffdshow Video Decoder Added ");
    }
    return hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AddAudioDecoder(DSUtils::CDSFilter &demultiplexer)
{
    if (m_bVideoOnly)
        return S_OK;
    logLine(u"CMpegPlayerAdv::AddAudioDecoder-IN");
    logLine(u"{");
    int chosen = m_pView ? m_pView->GetPreviewAudioStreamIndex() : 0;
    if (m_nAudioPins == 0 || chosen < 0)
        return S_FALSE;
    // The decision is made on the stream chosen for the preview, kept within the pins there are.
    const DSUtils::PinPredicate isAudio = [](IPin *pin) { return IsAudioOutputPin(pin) ? 1 : 0; };
    const int pins = demultiplexer.GetPinCount(isAudio);
    if (chosen >= pins)
        chosen = pins - 1;
    const DSUtils::CDSPin pin = chosen >= 0 ? demultiplexer.GetPin(chosen, isAudio) : DSUtils::CDSPin();
    if (!pin)
        return E_FAIL;
    if (pin.IsConnected()) {
        logLine(u"AddAudioDecoder FAILED pin is already Connected");
        return E_FAIL;
    }
    HRESULT hr = S_OK;
    const std::unique_ptr<MediaType> type = GetPinMediaTypeOfKind(pin.get(), false);
    if (type && type->subtype == MEDIASUBTYPE_Vorbis2) {
        DSUtils::CDSFilter decoder;
        IBaseFilter *filter = nullptr;
        ComponentLoadResult loaded(reinterpret_cast<void **>(&filter));
        hr = CreateComponentInstance(ComponentRequest(CLSID{}, filters::CLSID_KvnVorbisDecoder, IID_IBaseFilter),
                                     loaded);
        if (FAILED(hr))
            player::logResult(u"CreateCOMInstance CLSID_KVN_Vorbis_Decoder failed hr =", hr);
        if (filter) {
            decoder = filter;
            filter->Release();
            hr = this->AddFilter(decoder, QStringLiteral("Korvane Vorbis Decoder"));
            if (FAILED(hr))
                player::logResult(u"AddFilter CLSID_KVN_Vorbis_Decoder failed hr =", hr);
        }
    }
    logLine(u"}");
    logLine(u"CMpegPlayerAdv::AddAudioDecoder-OUT#");
    return hr;
}
