// Rendering of the player template: the chosen video, audio and subtitle streams, the "Null"
// renderers of the pins that must not stay open, the timeline source's list of streams it could
// not render, the stream-selection check and the switch of the rendered video stream. Included by
// CMpegPlayerAdvBase.cpp.

namespace advrender {

using namespace platform::graph;
using platform::ComPtr;

const QString kAc3DecoderToAvoid = QStringLiteral("{E1F1A0B8-BEEE-490D-BA7C-066C40B5E2B9}");
const GUID kSubtypeAc3Wave = GUID::fromString("{00002000-0000-0010-8000-00AA00389B71}");
const CLSID kSubtitleOverlay = GUID::fromString("{D8823A39-72A4-4F98-9EA3-B977BB983138}");
const CLSID kNullRenderer = GUID::fromString("{C1F400A4-3F08-11D3-9F0B-006008039E37}");
const CLSID kNoClass{};
constexpr std::size_t kAvgTimePerFrameOffset = 40;

inline bool isVideoPin(IPin *pin)
{
    return IsVideoOutputPin(pin);
}
inline bool isAudioPin(IPin *pin)
{
    return IsAudioOutputPin(pin);
}

// The first media type's major type, GUID_NULL when the pin offers none.
inline GUID firstMajorType(IPin *pin)
{
    const std::unique_ptr<MediaType> type = GetPinFirstMediaType(pin);
    return type ? type->majortype : GUID_NULL;
}

inline HRESULT createFilter(const CLSID &classId, ComPtr<IBaseFilter> *out)
{
    IBaseFilter *filter = nullptr;
    ComponentLoadResult loaded(reinterpret_cast<void **>(&filter));
    const HRESULT hr = CreateComponentInstance(ComponentRequest(kNoClass, classId, IID_IBaseFilter), loaded);
    *out = ComPtr<IBaseFilter>::attach(filter);
    return SUCCEEDED(hr) && !*out ? E_FAIL : hr;
}

} // namespace advrender

template <class T>
HRESULT CMpegPlayerAdvBase<T>::RenderPinsAndGetStreamInfo(DSUtils::CDSFilter &demultiplexer)
{
    logLine(u"RenderPinsAndGetStreamInfoVideo begin");
    (void)RenderPinsAndGetStreamInfoVideo(demultiplexer);
    logLine(u"RenderPinsAndGetStreamInfoVideo end");
    logLine(u"RenderPinsAndGetStreamInfoAudio begin");
    (void)RenderPinsAndGetStreamInfoAudio(demultiplexer);
    logLine(u"RenderPinsAndGetStreamInfoAudio end");
    logLine(u"RenderPinsAndGetStreamInfoSubtitles begin");
    (void)RenderPinsAndGetStreamInfoSubtitles(demultiplexer);
    logLine(u"RenderPinsAndGetStreamInfoSubtitles end");
    const HRESULT hr = UnconnectedPinsToNullRenderer(demultiplexer);
    logLine(u"UnconnectedPinsToNullRenderer end");
    CheckRenderedStreams(this->m_fFileSourceFilter);
    return hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::RenderVPin(int index, IPin *pin)
{
    (void)index; // every stream gets a renderer of its own
    logLine(u"RenderVPin AddVideoRenderer begin");
    const HRESULT added = AddVideoRenderer();
    logLine(u"RenderVPin AddVideoRenderer end");
    if (FAILED(added))
        logLine(u"CMpegPlayerAdv::RenderVPin failed AddVideoRenderer");
    logLine(u"RenderVPin Render begin");
    const HRESULT hr = this->get() ? this->get()->Render(pin) : E_POINTER;
    logLine(u"RenderVPin Render end");
    return hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::RenderPinsAndGetStreamInfoVideo(DSUtils::CDSFilter &demultiplexer)
{
    using namespace advrender;
    m_nAvgTimePerFrame = 0;
    m_pVideoMediaType.reset();
    if (m_nVideoPins <= 0 || !demultiplexer)
        return S_OK;
    int index = m_pView ? m_pView->GetPreviewStreamIndex() : 0;
    int second = -1;
    if (m_pView && m_pView->HasTwoCameraItem()) {
        index = std::max(m_pView->GetCameraTabIndex(), 0);
        if (demultiplexer.GetPinCount([](IPin *p) { return isVideoPin(p) ? 1 : 0; }) >= 2)
            second = index != 1 ? 1 : 0; // the other camera
    }
    DSUtils::CDSPin pin = demultiplexer.GetPin(index, [](IPin *p) { return isVideoPin(p) ? 1 : 0; });
    if (!pin && index > 0) {
        pin = demultiplexer.GetPin(0, [](IPin *p) { return isVideoPin(p) ? 1 : 0; });
        index = 0;
    }
    if (!pin)
        return E_FAIL;
    if (pin.IsConnected()) {
        logLine(u"RenderPinsAndGetStreamInfoVideo FAILED pin already connected");
        return E_FAIL;
    }
    const HRESULT result = RenderVPin(index, pin.get());
    if (FAILED(result)) {
        if (index >= 0 && index < m_arrVideoInfo.size())
            ShowCantRender(true, m_arrVideoInfo[index]);
    } else {
        m_pVideoMediaType = GetPinMediaTypeOfKind(pin.get(), true);
        m_nAvgTimePerFrame = player::RenderedFrameDuration(m_pVideoMediaType.get(), this->GetFileType(),
                                                           this->GetAviVideoRate(), this->GetAviVideoScale());
        if (this->GetFileType() == media::FileType::Asf && m_pVideoMediaType &&
            (m_pVideoMediaType->formattype == FORMAT_VideoInfo || m_pVideoMediaType->formattype == FORMAT_VideoInfo2) &&
            m_pVideoMediaType->cbFormat >= kAvgTimePerFrameOffset + sizeof(std::int64_t)) {
            const std::int64_t frame = m_nAvgTimePerFrame; // the high half becomes 0
            std::memcpy(m_pVideoMediaType->pbFormat + kAvgTimePerFrameOffset, &frame, sizeof frame);
        }
        m_bHasVideo = 1;
        if (m_pView)
            m_pView->SetVideoRenderState(index);
    }
    if (second != -1) {
        const DSUtils::CDSPin other = demultiplexer.GetPin(second, [](IPin *p) { return isVideoPin(p) ? 1 : 0; });
        return other ? RenderVPin(second, other.get()) : E_FAIL;
    }
    return result;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::RenderPinsAndGetStreamInfoAudio(DSUtils::CDSFilter &demultiplexer)
{
    using namespace advrender;
    if (m_bVideoOnly)
        return S_OK;
    m_pAudioMediaType.reset();
    const int chosen = m_pView ? m_pView->GetPreviewAudioStreamIndex() : 0;
    if (m_nAudioPins <= 0 || chosen < 0 || !demultiplexer || !this->get())
        return S_OK;
    // The chosen stream, as the decoder was chosen for it; the first when it has no pin.
    int index = chosen;
    DSUtils::CDSPin pin = demultiplexer.GetPin(index, [](IPin *p) { return isAudioPin(p) ? 1 : 0; });
    if (!pin && index > 0) {
        pin = demultiplexer.GetPin(0, [](IPin *p) { return isAudioPin(p) ? 1 : 0; });
        index = 0;
    }
    if (!pin)
        return E_FAIL;
    if (pin.IsConnected()) {
        logLine(u"RenderPinsAndGetStreamInfoAudio FAILED pin is already Connected");
        return E_FAIL;
    }
    const HRESULT added =
        this->AddFilterByCLSID(filters::CLSID_DSoundRender, QStringLiteral("Direct Sound Audio Renderer"));
    if (FAILED(added))
        player::logLine(QStringLiteral("CMpegPlayerAdv::RenderPinsAndGetStreamInfoAudio failed add CLSID_DSoundRender hr = ") +
                        player::hexResult(added));
    m_pAudioMediaType = GetPinMediaTypeOfKind(pin.get(), false);
    if (m_pAudioMediaType) {
        // The probe's sample sink takes only PCM from that decoder: AC-3 must go elsewhere.
        const bool ac3 = m_pAudioMediaType->subtype == kSubtypeAc3Wave || m_pAudioMediaType->subtype == MEDIASUBTYPE_DOLBY_AC3;
        RemoveFromBlackList(kAc3DecoderToAvoid);
        if (ac3)
            AddToBlackList(kAc3DecoderToAvoid);
    }
    logLine(u"RenderPinsAndGetStreamInfoAudio Render begin");
    const HRESULT hr = this->get()->Render(pin.get());
    logLine(u"RenderPinsAndGetStreamInfoAudio Render end");
    if (FAILED(hr)) {
        m_pAudioMediaType.reset();
        if (index < m_arrAudioInfo.size())
            ShowCantRender(false, m_arrAudioInfo[index]);
    } else {
        m_bHasAudio = 1;
        if (m_pView)
            m_pView->SetAudioRenderState(index);
    }
    return added;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::RenderPinsAndGetStreamInfoSubtitles(DSUtils::CDSFilter &demultiplexer)
{
    using namespace advrender;
    const int index = m_pView ? m_pView->GetPreviewSubtitleStreamIndex() : -1;
    if (index < 0 || !this->get())
        return S_OK;
    const bool side = m_pView->IsSideFileStream(2, index) && !m_pView->IsGpsDataStream(2, index);

    DSUtils::CDSPin subtitlePin;
    if (!side) {
        if (!demultiplexer)
            return S_OK;
        std::deque<DSUtils::CDSPin> outputs;
        demultiplexer.GetPins(outputs, [](IPin *p) { return IsOutputPin(p) ? 1 : 0; });
        std::vector<DSUtils::CDSPin> texts;
        for (DSUtils::CDSPin &p : outputs) {
            const GUID major = firstMajorType(p.get());
            if (major == MEDIATYPE_Subtitle || major == MEDIATYPE_Text)
                texts.push_back(p);
        }
        if (texts.empty())
            return S_OK;
        subtitlePin = texts[std::min<std::size_t>(static_cast<std::size_t>(index), texts.size() - 1)];
        if (m_nVideoPins <= 0 && m_nAudioPins <= 0 && m_nSubtitlePins > 0) {
            // A subtitle-only file: the stream only needs to run.
            DSUtils::CDSFilter null;
            HRESULT hr = this->AddFilterByCLSID(kNullRenderer, QStringLiteral("Null"), &null);
            if (SUCCEEDED(hr))
                hr = this->ConnectPinToFilter(subtitlePin, null, false);
            else if (null)
                null.RemoveFromGraph();
            return S_OK;
        }
        const std::unique_ptr<MediaType> type = GetPinFirstMediaType(subtitlePin.get());
        if (type && IsGpsDataSubtype(type->subtype))
            return S_OK;
    }

    IBaseFilter *renderer = FindVideoRenderer();
    if (!renderer)
        return S_OK;
    ComPtr<IPin> rendererInput;
    {
        std::deque<DSUtils::CDSPin> pins;
        DSUtils::CDSFilter(renderer).GetPins(pins);
        for (DSUtils::CDSPin &p : pins) {
            AM_MEDIA_TYPE connection{};
            if (SUCCEEDED(p->ConnectionMediaType(&connection))) {
                const bool video = connection.majortype == MEDIATYPE_Video;
                FreeMediaType(connection);
                if (video) {
                    rendererInput = ComPtr<IPin>(p.get());
                    break;
                }
            }
        }
    }
    if (!rendererInput) {
        logLine(u"CMpegPlayerAdvBase<T>::RenderPinsAndGetStreamInfoSubtitles no connected video renderer pins found");
        return S_OK;
    }
    ComPtr<IPin> decoderOutput;
    if (FAILED(rendererInput->ConnectedTo(decoderOutput.put())) || !decoderOutput)
        return S_OK;

    ComPtr<IBaseFilter> overlay;
    if (FAILED(createFilter(kSubtitleOverlay, &overlay)) ||
        FAILED(this->AddFilter(overlay.get(), QStringLiteral("Subtitle overlay")))) {
        logLine(u"CMpegPlayerAdv::RenderPinsAndGetStreamInfoSubtitles failed add CLSID_KVN_SubtitleOverlayFilter");
        return S_OK;
    }
    if (side) {
        const ComPtr<IModuleConfig> config = GetModuleConfig(overlay.get());
        if (!config) {
            // It stays unconnected; the end of the build removes it.
            logLine(u"CMpegPlayerAdv::RenderPinsAndGetStreamInfoSubtitles failed get MC from CLSID_KVN_SubtitleOverlayFilter");
            return S_OK;
        }
        const platform::Variant path(m_pView->GetStreamFilePath(2, index));
        (void)config->SetValue(&filters::kSubtitleSideFile, &path);
    }
    DSUtils::CDSFilter overlayWrapper(overlay.get());
    const DSUtils::CDSPin videoIn = overlayWrapper.GetPin(0);
    const DSUtils::CDSPin videoOut = overlayWrapper.GetPin(1);
    const DSUtils::CDSPin textIn = overlayWrapper.GetPin(2);
    IGraphBuilder *graph = this->get();
    (void)graph->Disconnect(decoderOutput.get());
    (void)graph->Disconnect(rendererInput.get());
    HRESULT hr = videoIn && videoOut ? ConnectPins(decoderOutput.get(), videoIn.get()) : E_FAIL;
    if (SUCCEEDED(hr))
        hr = ConnectPins(videoOut.get(), rendererInput.get());
    if (SUCCEEDED(hr) && subtitlePin)
        hr = textIn ? ConnectPins(subtitlePin.get(), textIn.get()) : E_FAIL;
    if (FAILED(hr)) {
        // The video plays on without subtitles rather than not at all.
        player::logLine(QStringLiteral("CMpegPlayerAdv::RenderPinsAndGetStreamInfoSubtitles failed connect "
                                       "CLSID_KVN_SubtitleOverlayFilter hr = ") + player::hexResult(hr));
        (void)graph->RemoveFilter(overlay.get());
        (void)graph->Connect(decoderOutput.get(), rendererInput.get());
        return S_OK;
    }
    m_bHasSubtitles = 1;
    m_pView->ApplySubtitleSettingsToPlayer(false);
    return S_OK;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::ConnectPins(IPin *output, IPin *input)
{
    return this->get() ? this->get()->Connect(output, input) : E_POINTER;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::UnconnectedPinsToNullRenderer(DSUtils::CDSFilter &demultiplexer)
{
    using namespace advrender;
    if (!demultiplexer)
        return E_POINTER;
    const int video = m_pView ? m_pView->GetPreviewStreamIndex() : 0;
    const int audio = m_pView ? m_pView->GetPreviewAudioStreamIndex() : 0;
    if ((video >= 0 || audio >= 0) && player::KeepsUnchosenPinsOpen(this->GetFileType()))
        return S_OK;
    if (!m_pSplitter || !*m_pSplitter)
        return S_OK;
    const int count = m_pSplitter->GetPinCount([](IPin *p) { return IsUnconnectedOutputPin(p) ? 1 : 0; });
    HRESULT hr = S_OK;
    // From the last: pins connected on the way do not shift the numbers of those still to see.
    for (int i = count - 1; i >= 0; --i) {
        const DSUtils::CDSPin pin = demultiplexer.GetPin(i, [](IPin *p) { return IsUnconnectedOutputPin(p) ? 1 : 0; });
        if (!pin)
            continue;
        if (!player::TakesNullRenderer(firstMajorType(pin.get()), audio >= 0))
            continue;
        DSUtils::CDSFilter null;
        hr = this->AddFilterByCLSID(kNullRenderer, QStringLiteral("Null"), &null);
        if (SUCCEEDED(hr))
            hr = this->ConnectPinToFilter(pin, null, false);
        else if (null)
            null.RemoveFromGraph();
    }
    return hr;
}

template <class T>
void CMpegPlayerAdvBase<T>::CheckRenderedStreams(DSUtils::CDSFilter &source)
{
    using namespace advrender;
    CLSID classId{};
    if (!source || FAILED(source->GetClassID(&classId)) || classId != filters::CLSID_TimelinePreviewSource)
        return;
    const ComPtr<IModuleConfig> config = GetModuleConfig(source.get());
    if (!config)
        return;
    platform::Variant count(std::int32_t{0});
    if (FAILED(config->GetValue(&filters::kTimelineUndecodableStreams, &count)) || count.toInt32() <= 0)
        return;
    const auto streams = static_cast<std::size_t>(count.toInt32());
    platform::Variant list(std::int32_t{1});
    if (FAILED(config->GetValue(&filters::kTimelineUndecodableStreams, &list)))
        return;
    const platform::ByteRef block = list.toBytes();
    const auto *records = static_cast<const AM_MEDIA_TYPE *>(block.data);
    if (!records || block.size < streams * sizeof(AM_MEDIA_TYPE))
        return;
    // Copied before any dialog runs: the source owns the records.
    std::vector<MediaType> copies(records, records + streams);
    for (const MediaType &type : copies) {
        if (type.majortype == MEDIATYPE_Audio)
            ShowCantRender(false, MakeAudioStreamInfo(type.subtype));
        else if (type.majortype == MEDIATYPE_Video)
            ShowCantRender(true, MakeVideoStreamInfo(type));
    }
}

template <class T>
void CMpegPlayerAdvBase<T>::ValidateStreamSelection()
{
    if (!m_pView)
        return;
    if (m_pView->GetPreviewStreamIndex() >= m_nVideoPins)
        m_pView->SetVideoRenderState(std::max(m_nVideoPins - 1, 0));
    if (m_pView->GetPreviewAudioStreamIndex() >= m_nAudioPins)
        m_pView->SetAudioRenderState(std::max(m_nAudioPins - 1, 0));
}

template <class T>
void CMpegPlayerAdvBase<T>::SwitchVideoStream(int oldIndex, int newIndex, bool subtitles)
{
    using namespace advrender;
    if (!m_pSplitter || !*m_pSplitter)
        return;
    m_bHasVideo = 0;
    m_pVideoWindow = nullptr;
    if (oldIndex >= 0) {
        if (const DSUtils::CDSPin old = m_pSplitter->GetPin(oldIndex, [](IPin *p) { return isVideoPin(p) ? 1 : 0; }))
            (void)RemoveDownstreamFilters(old.get());
    }
    if (m_pView)
        m_pView->SetVideoRenderState(newIndex);
    if (newIndex >= 0) {
        if (const DSUtils::CDSPin pin = m_pSplitter->GetPin(newIndex, [](IPin *p) { return isVideoPin(p) ? 1 : 0; })) {
            (void)RemoveDownstreamFilters(pin.get());
            (void)AddVideoDecoder(*m_pSplitter);
            if (SUCCEEDED(RenderPinsAndGetStreamInfoVideo(*m_pSplitter)) && subtitles)
                (void)RenderPinsAndGetStreamInfoSubtitles(*m_pSplitter);
        }
    }
    (void)UnconnectedPinsToNullRenderer(*m_pSplitter);
}
