// Graph building of the player template: rendering per container, the MPEG-2 index, the decoders'
// settings, the clean-up of unused filters and the graph-builder callback's black list. Included by
// CMpegPlayerAdvBase.cpp.

namespace advgraph {

using namespace platform::graph;
using platform::ComPtr;

const GUID kHardwareAcceleration = GUID::fromString("{BA6DDF74-5F8A-4BDC-88BB-A2563314BC3E}");

} // namespace advgraph

template <class T>
void CMpegPlayerAdvBase<T>::AddToBlackList(const QString &classIdText)
{
    if (m_pGraphBuilderCallback)
        m_pGraphBuilderCallback->Add(classIdText);
}

template <class T>
void CMpegPlayerAdvBase<T>::RemoveFromBlackList(const QString &classIdText)
{
    if (m_pGraphBuilderCallback)
        m_pGraphBuilderCallback->Remove(classIdText);
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::BuildPlayerGraph()
{
    using namespace advgraph;
    // The second camera builds in the main player's graph, whose callback stays its site.
    if (this->get() && OwnsGraphSite()) {
        ComPtr<IObjectWithSite> site;
        if (SUCCEEDED(this->get()->QueryInterface(IID_IObjectWithSite, site.putVoid())) && site)
            (void)site->SetSite(m_pGraphBuilderCallback.get());
    }
    logLine(u"CMpegPlayerAdv::BuildGraph-IN");
    m_bHasVideo = m_bHasAudio = m_bHasSubtitles = 0;
    const MediaFileType type = this->GetFileType();
    HRESULT hr = S_OK;
    switch (type) {
    case media::FileType::TimelineProject:
    case media::FileType::Asf:
        logLine(u"\tBuildGraph: Build1");
        hr = RenderPinsAndGetStreamInfo(this->m_fFileSourceFilter);
        break;
    case media::FileType::MpegAudio:
        logLine(u"\tBuildGraph: Build2");
        hr = BuildMPEGAudioGraph();
        break;
    case media::FileType::Avi:
    case media::FileType::Wav:
        logLine(u"\tBuildGraph: Build3");
        hr = RenderPinsAndGetStreamInfo(this->m_fDVSplitterFilter ? this->m_fDVSplitterFilter
                                                                  : this->m_fAVISplitterFilter);
        break;
    case media::FileType::Mpeg2Program:
    case media::FileType::Mpeg2Transport:
    case media::FileType::Mpeg2Video:
    case media::FileType::Mpeg1System:
    case media::FileType::Mpeg1Video:
    case media::FileType::H264:
        logLine(u"CMpegPlayerAdvBase<T>::BuildGraph BuildMPEG2Graph begin");
        hr = BuildMPEG2Graph();
        logLine(u"\r\nCMpegPlayerAdvBase<T>::BuildGraph BuildMPEG2Graph end\r\n");
        if (FAILED(hr))
            return hr;
        DisableDecoderHardwareAcceleration();
        break;
    case media::FileType::Matroska:
        logLine(u"\tBuildGraph: Build8");
        hr = RenderPinsAndGetStreamInfo(this->m_fMKVSplitterFilter);
        if (FAILED(hr))
            return hr;
        break;
    case media::FileType::Mp4:
        logLine(u"\tBuildGraph: Build6");
        hr = RenderPinsAndGetStreamInfo(this->m_fMP4Dmx);
        if (FAILED(hr))
            return hr;
        break;
    case media::FileType::Flv:
        logLine(u"\tBuildGraph: Build7");
        hr = RenderPinsAndGetStreamInfo(this->m_fFLVDmx);
        if (FAILED(hr))
            return hr;
        break;
    default:
        break;
    }
    if (FAILED(hr)) {
        logLine(u"CMpegPlayerAdv::BuildGraph-OUT");
        return hr;
    }
    (void)this->RemoveUnconnectedFilters();
    const QString key = m_pView ? m_pView->GetComponentsRegistryPath() : QString();
    player::logText(QStringLiteral("CMpegPlayerAdv::BuildGraph filters in preview:\r\n") +
                    DescribeGraphFilters(this->get(), key));
    logLine(u"CMpegPlayerAdv::BuildGraph-OUT#regular");
    return S_OK;
}

template <class T>
void CMpegPlayerAdvBase<T>::DisableDecoderHardwareAcceleration()
{
    using namespace advgraph;
    logLine(u"CMpegPlayerAdvBase<T>::BuildGraph disable hardware accell begin");
    ComPtr<IEnumFilters> filters;
    if (this->get() && SUCCEEDED(this->get()->EnumFilters(filters.put())) && filters) {
        for (;;) {
            ComPtr<IBaseFilter> filter;
            std::uint32_t fetched = 0;
            if (filters->Next(1, filter.put(), &fetched) != S_OK || fetched != 1 || !filter)
                break;
            CLSID classId{};
            if (FAILED(filter->GetClassID(&classId)) ||
                (classId != filters::CLSID_ElecardMpeg2Decoder && classId != filters::CLSID_ElecardAvcDecoderHd))
                continue;
            if (const ComPtr<IModuleConfig> config = GetModuleConfig(filter.get())) {
                platform::Variant off(std::uint32_t{0});
                (void)config->SetValue(&kHardwareAcceleration, &off);
                (void)config->CommitChanges(&off);
            }
        }
    }
    logLine(u"CMpegPlayerAdvBase<T>::BuildGraph disable hardware accell end");
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::BuildMPEGAudioGraph()
{
    DSUtils::CDSFilter &wrapper = this->m_fMPADmx ? this->m_fMPADmx : this->m_fFileSourceFilter;
    const DSUtils::CDSPin pin =
        wrapper ? wrapper.GetPin(0, [](IPin *p) { return IsUnconnectedOutputPin(p) ? 1 : 0; }) : DSUtils::CDSPin();
    m_pAudioMediaType.reset();
    if (!pin || !this->get())
        return E_FAIL;
    // Described before rendering, so that a failure names the codec.
    tagVIDEOAUDIOINFO info;
    std::unique_ptr<MediaType> type = GetPinFirstMediaType(pin.get());
    if (type)
        info = MakeAudioStreamInfo(type->subtype);
    const HRESULT hr = this->get()->Render(pin.get());
    if (FAILED(hr)) {
        ShowCantRender(false, info);
        return hr;
    }
    m_pAudioMediaType = std::move(type);
    m_bHasAudio = 1;
    m_arrAudioInfo.append(info);
    return hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::SetMPEG2IdxToDmx(const QString &indexPath)
{
    const ComPtr<IModuleConfig> config = GetModuleConfig(this->m_fMPEG2Dmx.get());
    if (!config)
        return S_OK;
    const platform::Variant path(indexPath);
    const HRESULT hr = config->SetValue(&filters::kMpeg2IndexPath, &path);
    if (FAILED(hr))
        player::logLine(QStringLiteral("CMpegPlayerAdvBase<T>::SetMPEG2IdxToDmx FAILED to load index ") + indexPath +
                        QStringLiteral(" hr= ") + player::hexResult(hr));
    return config->CommitChanges(nullptr);
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::BuildMPEG2Graph()
{
    const HRESULT rendered = RenderPinsAndGetStreamInfo(this->m_fMPEG2Dmx);
    const bool indexing = m_pView ? m_pView->IsIndexMPEGEnabled() : true;
    if (m_nVideoPins <= 0 || !indexing)
        return rendered;
    if (m_strIndexFileName.isEmpty()) {
        logLine(u"CMpegPlayerAdv::BuildMPEG2Graph handle indexing begin");
        HelperClasses::ObserverEvent event;
        event.code = HelperClasses::ObserverEvent::kIndexRequest;
        event.path = m_strSourceFile;
        HelperClasses::CObserved::Notify(&event);
        logLine(u"CMpegPlayerAdv::BuildMPEG2Graph handle indexing end");
    }
    if (m_strIndexFileName.isEmpty())
        return rendered;
    const QString path = m_strIndexFileName;
    logLine(QStringLiteral("CMpegPlayerAdv::BuildMPEG2Graph SetMPEG2IdxToDmx begin ") + path);
    const HRESULT hr = SetMPEG2IdxToDmx(path);
    if (FAILED(hr)) {
        player::logLine(QStringLiteral("CMpegPlayerAdv::BuildMPEG2Graph FAILED to load index ") + path +
                        QStringLiteral(" hr= ") + player::hexResult(hr));
        // An index that can no longer be read costs only the indexed seeking: the file plays.
        ClearDemuxIndex();
    }
    logLine(u"CMpegPlayerAdv::BuildMPEG2Graph SetMPEG2IdxToDmx end");
    return FAILED(hr) ? rendered : hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::RemoveDownstreamFilters(IPin *output)
{
    if (!output || !this->get())
        return E_POINTER;
    ComPtr<IPin> peer;
    const HRESULT connected = output->ConnectedTo(peer.put());
    if (connected == VFW_E_NOT_CONNECTED || (SUCCEEDED(connected) && !peer))
        return S_OK;
    if (FAILED(connected))
        return connected;
    PIN_INFO info{};
    HRESULT hr = peer->QueryPinInfo(&info);
    if (FAILED(hr))
        return hr;
    const ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::attach(info.pFilter);
    if (!filter)
        return E_FAIL;
    HRESULT found = S_OK;
    if (const ComPtr<IPin> onward = ComPtr<IPin>::attach(DSUtils::FindPin(&found, filter.get(), 1, PINDIR_OUTPUT, 1)))
        (void)RemoveDownstreamFilters(onward.get());
    (void)this->get()->Disconnect(output);
    (void)this->get()->Disconnect(peer.get());
    peer = nullptr;
    return this->get()->RemoveFilter(filter.get());
}

template <class T>
void CMpegPlayerAdvBase<T>::ShowCantRender(bool video, const tagVIDEOAUDIOINFO &info)
{
    if (!m_pView)
        return;
    const QString what = video ? m_pView->GetLocalizedString(QStringLiteral("spl_err_cant_render_video_stream"),
                                                             QStringLiteral("Can't render a video"))
                               : m_pView->GetLocalizedString(QStringLiteral("spl_err_cant_render_audio_stream"),
                                                             QStringLiteral("Can't render an audio"));
    const QString codecs = m_pView->GetLocalizedString(QStringLiteral("spl_err_no_codecs"),
                                                       QStringLiteral("The necessary codecs are not found"));
    m_pView->ShowCantRenderDialog(what + QStringLiteral(" (") + info.codecName + QStringLiteral(")."),
                                  codecs + QStringLiteral("."), info.codecCode);
}
