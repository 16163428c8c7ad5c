// Source and demultiplexer creation of the player template: the CreateFilters step. Included by
// CMpegPlayerAdvBase.cpp, where the template is instantiated.

namespace advfilters {

using namespace platform::graph;
using platform::ComPtr;
using player::hexResult;
using player::logText;


// Container types of the codec profile's demultiplexer entries.
constexpr int kProfileMpeg2 = 0;
constexpr int kProfileMp4 = 1;
constexpr int kProfileAvi = 3;
constexpr int kProfileFlv = 4;

inline QString vendorTag(int vendor)
{
    switch (vendor) {
    case ProfileParser::Elecard:
        return QStringLiteral("EL");
    case ProfileParser::MainConcept:
        return QStringLiteral("MC");
    case ProfileParser::Maker:
        return QStringLiteral("KV");
    case ProfileParser::Microsoft:
        return QStringLiteral("MS");
    default:
        return QString();
    }
}

// The three demultiplexers whose failure the user is told about.
inline void tellCreationFailure(const QString &text)
{
    (void)platform::ui::MessageBox(nullptr, text, QStringLiteral("Clipwright"), MB_OK);
}

inline HRESULT createInto(const ComponentRequest &request, DSUtils::CDSFilter &target)
{
    IBaseFilter *filter = nullptr;
    ComponentLoadResult loaded(reinterpret_cast<void **>(&filter));
    const HRESULT hr = CreateComponentInstance(request, loaded);
    if (filter) {
        target = filter; // the wrapper takes a reference of its own
        filter->Release();
    }
    return hr;
}

inline const CLSID kNoClass{};

} // namespace advfilters

template <class T>
ComPtr<IModuleConfig> CMpegPlayerAdvBase<T>::GetModuleConfig(IBaseFilter *filter)
{
    ComPtr<IModuleConfig> config;
    if (!filter || FAILED(filter->QueryInterface(IID_IModuleConfig, config.putVoid())))
        return nullptr;
    return config;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::SetOption(IBaseFilter *filter, const GUID &option, const platform::Variant &value)
{
    const ComPtr<IModuleConfig> config = GetModuleConfig(filter);
    if (!config)
        return E_NOINTERFACE;
    return config->SetValue(&option, &value);
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::CreatePlayerFilters()
{
    using namespace advfilters;
    logText(u"\r\nCMpegPlayerAdv::CreateFilters-IN\r\n{\r\n");
    m_arrVideoInfo.clear();
    m_arrAudioInfo.clear();
    m_arrSubtitleInfo.clear();
    this->SetComponentsLocation(GetComponentsKey(g_ApplicationId, false));
    logText(u"\tCreateFilters: SetPath Success\r\n");
    m_pSplitter = nullptr;
    this->SetProfile(g_ComponentProfile);
    logText(u"\tCreateFilters: SetProfile Success\r\n");

    // The view's probe spares a second detection, but only for the file it describes: the preview
    // of a library item while another file is edited is detected here.
    MediaFileType known = media::FileType::Unknown;
    if (m_pView && !m_strSourceFile.isEmpty() && m_pView->GetProbeFilePath() == m_strSourceFile)
        known = m_pView->GetProbeFileType();
    HRESULT hr = S_OK;
    this->ProbeFile(m_strSourceFile, nullptr, known, &hr, 0);
    if (FAILED(hr)) {
        logText(QStringLiteral("\tDetectFileType failed HRESULT=") + hexResult(hr) + QStringLiteral("\r\n"));
        return hr;
    }
    this->ReleaseGraph();
    const MediaFileType type = this->GetFileType();
    logText(QStringLiteral("\tDetectFileType OK GetFileType()=") + QString::number(type) + QStringLiteral("\r\n"));

    hr = CreateSourceSplitterFilters(m_strSourceFile, type);
    logText(QStringLiteral("\tCreateFilters: CreateFilters res = ") + QString::number(static_cast<qint64>(hr)) +
            QStringLiteral("\r\n"));
    if (FAILED(hr))
        return hr;

    m_nVideoPins = m_nAudioPins = m_nSubtitlePins = 0;
    if (type == media::FileType::Avi) {
        bool dv = false;
        (void)HasDvOutput(this->m_fAVISplitterFilter.get(), &dv);
        HRESULT dvResult = S_OK;
        if (dv) {
            dvResult = this->AddFilterByCLSID(filters::CLSID_DVSplitter, QStringLiteral("DV Splitter"),
                                              &this->m_fDVSplitterFilter);
            if (FAILED(dvResult))
                return dvResult;
            dvResult = this->ConnectFilters(this->m_fAVISplitterFilter, this->m_fDVSplitterFilter, false);
            if (FAILED(dvResult))
                return dvResult;
        }
        hr = dvResult;
    }
    logText(QStringLiteral("\tCreateFilters: Type = ") + QString::number(static_cast<qint64>(type)) +
            QStringLiteral("\r\n"));

    if (media::FileType::IsMpegFamily(type)) {
        m_pSplitter = &this->m_fMPEG2Dmx;
        ListStreams(true, true, false, true);
        ValidateStreamSelection();
        hr = AddDecoder(*m_pSplitter);
    } else if (type == media::FileType::Flv || type == media::FileType::Mp4 || type == media::FileType::Matroska || type == media::FileType::Avi || type == media::FileType::Asf || type == media::FileType::TimelineProject) {
        bool subtitles = false;
        bool languages = false;
        if (type == media::FileType::Flv) {
            m_pSplitter = &this->m_fFLVDmx;
            (void)SetOption(m_pSplitter->get(), filters::kKvnCreationOption, platform::Variant(false));
        } else if (type == media::FileType::Mp4) {
            m_pSplitter = &this->m_fMP4Dmx;
            (void)SetOption(m_pSplitter->get(), filters::kKvnCreationOption, platform::Variant(false));
            subtitles = true;
        } else if (type == media::FileType::Matroska) {
            m_pSplitter = &this->m_fMKVSplitterFilter;
            (void)SetOption(m_pSplitter->get(), filters::kMkvPlayerSetup, platform::Variant(false));
            subtitles = languages = true;
        } else if (type == media::FileType::Avi) {
            m_pSplitter = this->m_fDVSplitterFilter ? &this->m_fDVSplitterFilter : &this->m_fAVISplitterFilter;
        } else {
            m_pSplitter = &this->m_fFileSourceFilter;
            if (type == media::FileType::TimelineProject) {
                if (const ComPtr<IModuleConfig> config = GetModuleConfig(m_pSplitter->get()))
                    (void)SetComponentLogPath(config.get(), g_Logger.m_logging.load() != 0);
            }
        }
        ListStreams(true, true, subtitles, languages);
        ValidateStreamSelection();
        (void)AddDecoder(*m_pSplitter);
    } else if (type == media::FileType::Wav) {
        m_pSplitter = &this->m_fAVISplitterFilter;
        m_nVideoPins = 0;
        ListStreams(false, true, false, false);
        ValidateStreamSelection();
    } else if (type == media::FileType::MpegAudio) {
        HandOverMpaIndex();
    }

    if (type == media::FileType::Mp4 && this->m_fMP4Dmx) {
        const bool fields = m_pView && m_pView->IsNavigateToInterlacedFields();
        (void)SetOption(this->m_fMP4Dmx.get(), filters::kMp4InterlacedNavigation, platform::Variant(fields));
    }
    logText(u"\r\n}\r\nCMpegPlayerAdv::CreateFilters-OUT#regular\r\n\r\n");
    return hr;
}

template <class T>
void CMpegPlayerAdvBase<T>::ListStreams(bool video, bool audio, bool subtitles, bool languages)
{
    if (!m_pSplitter || !*m_pSplitter)
        return;
    DSUtils::CDSFilter &splitter = *m_pSplitter;
    const auto language = [languages](IPin *pin, tagVIDEOAUDIOINFO &info) {
        PIN_INFO pinInfo{};
        if (!languages || FAILED(pin->QueryPinInfo(&pinInfo)))
            return;
        if (pinInfo.pFilter)
            pinInfo.pFilter->Release();
        if (const std::optional<QString> name = LanguageFromPinName(nameText(pinInfo.achName)))
            info.language = *name;
    };
    if (video) {
        const DSUtils::PinPredicate isVideo = [](IPin *pin) { return IsUnconnectedVideoOutputPin(pin) ? 1 : 0; };
        m_nVideoPins = splitter.GetPinCount(isVideo);
        for (int i = 0; i < m_nVideoPins; ++i) {
            const DSUtils::CDSPin pin = splitter.GetPin(i, isVideo);
            if (const std::unique_ptr<MediaType> type = pin ? GetPinMediaTypeOfKind(pin.get(), true) : nullptr)
                m_arrVideoInfo.append(MakeVideoStreamInfo(*type));
        }
    }
    if (audio) {
        const DSUtils::PinPredicate isAudio = [](IPin *pin) { return IsUnconnectedAudioOutputPin(pin) ? 1 : 0; };
        m_nAudioPins = splitter.GetPinCount(isAudio);
        for (int i = 0; i < m_nAudioPins; ++i) {
            const DSUtils::CDSPin pin = splitter.GetPin(i, isAudio);
            if (const std::unique_ptr<MediaType> type = pin ? GetPinMediaTypeOfKind(pin.get(), false) : nullptr) {
                tagVIDEOAUDIOINFO info = MakeAudioStreamInfo(type->subtype);
                language(pin.get(), info);
                m_arrAudioInfo.append(info);
            }
        }
    }
    if (subtitles) {
        const DSUtils::PinPredicate isText = [](IPin *pin) { return IsUnconnectedTextOutputPin(pin) ? 1 : 0; };
        m_nSubtitlePins = splitter.GetPinCount(isText);
        for (int i = 0; i < m_nSubtitlePins; ++i) {
            const DSUtils::CDSPin pin = splitter.GetPin(i, isText);
            if (const std::unique_ptr<MediaType> type = pin ? GetPinFirstMediaType(pin.get()) : nullptr) {
                tagVIDEOAUDIOINFO info = MakeSubtitleStreamInfo(*type);
                language(pin.get(), info);
                m_arrSubtitleInfo.append(info);
            }
        }
    }
}

template <class T>
void CMpegPlayerAdvBase<T>::HandOverMpaIndex()
{
    DSUtils::CDSFilter *demultiplexer = nullptr;
    (void)GetFirstFilterSlot(&demultiplexer);
    CLSID classId{};
    if (!demultiplexer || !*demultiplexer || FAILED((*demultiplexer)->GetClassID(&classId)) ||
        classId != filters::CLSID_KvnMpaDemuxer)
        return;
    CMPAIndexer indexer;
    const bool indexing = m_pView ? m_pView->IsIndexMPAEnabled() : true;
    if (!indexer.IsIndexed(m_strSourceFile) || !indexing)
        return;
    m_strIndexFileName = indexer.GetIndexFileName(m_strSourceFile);
    (void)SetOption(demultiplexer->get(), filters::kMpaIndexPath, platform::Variant(m_strIndexFileName));
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::GetFirstFilterSlot(DSUtils::CDSFilter **wrapper)
{
    if (!wrapper)
        return E_POINTER;
    for (DSUtils::CDSFilter *slot :
         {&this->m_fMPADmx, &this->m_fMPEG2Dmx, &this->m_fDVSplitterFilter, &this->m_fAVISplitterFilter,
          &this->m_fMKVSplitterFilter, &this->m_fMP4Dmx, &this->m_fFLVDmx}) {
        if (*slot) {
            *wrapper = slot;
            return S_OK;
        }
    }
    *wrapper = &this->m_fFileSourceFilter;
    return S_OK;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AddSourceFilter(const CLSID &classId, const QString &name, const QString &fileName,
                                               DSUtils::CDSFilter *out, const AM_MEDIA_TYPE *mediaType)
{
    if (fileName.isEmpty() || !out)
        return E_POINTER;
    HRESULT hr = this->AddFilterByCLSID(classId, name, out);
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSourceFilter> source;
    hr = (*out)->QueryInterface(IID_IFileSourceFilter, source.putVoid());
    if (FAILED(hr))
        return hr;
    return source->Load(reinterpret_cast<const char16_t *>(fileName.utf16()), mediaType);
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::CreateSourceSplitterFilters(const QString &path, MediaFileType type)
{
    using namespace advfilters;
    if (path.isEmpty())
        return E_POINTER;
    if (type == media::FileType::Unknown) {
        const HRESULT hr = this->DetectFileType(path, &type);
        logText(QStringLiteral("DetectFileType hr=") + hexResult(hr) + QStringLiteral("\n"));
        if (FAILED(hr))
            return hr;
    }
    logText(QStringLiteral("FileTypeDetected ft=") + QString::number(type) + QStringLiteral("\n"));
    MediaType mediaType; // all zero
    for (DSUtils::CDSFilter *wrapper :
         {&this->m_fAVISplitterFilter, &this->m_fDVSplitterFilter, &this->m_fMPADmx, &this->m_fMP4Dmx, &this->m_fFLVDmx,
          &this->m_fMKVSplitterFilter, &this->m_fMPEG2Dmx}) {
        *wrapper = nullptr;
        wrapper->RefreshFilterInfo();
    }

    HRESULT hr = S_OK;
    switch (type) {
    case media::FileType::TimelineProject:
        return CreateTimelineSource(path);
    case media::FileType::Asf:
        return AddSourceFilter(filters::CLSID_WMAsfReader, QStringLiteral("WM/ASF Reader"), path,
                               &this->m_fFileSourceFilter, &mediaType);
    case media::FileType::MpegAudio: {
        hr = AddSourceFilter(CLSID_AsyncReader, QStringLiteral("AsyncReader"), path, &this->m_fFileSourceFilter,
                             &mediaType);
        if (FAILED(hr))
            return hr;
        hr = createInto(ComponentRequest(kNoClass, filters::CLSID_KvnMpaDemuxer, IID_IBaseFilter), this->m_fMPADmx);
        if (!this->m_fMPADmx)
            return hr;
        (void)this->AddFilter(this->m_fMPADmx, QStringLiteral("KVN MPA Demuxer"));
        return this->ConnectFilters(this->m_fFileSourceFilter, this->m_fMPADmx, false);
    }
    case media::FileType::Avi:
        hr = CreateAviDemuxer();
        if (FAILED(hr))
            return hr;
        mediaType.majortype = MEDIATYPE_Stream;
        mediaType.subtype = MEDIASUBTYPE_Avi;
        break;
    case media::FileType::Wav:
        hr = this->AddFilterByCLSID(filters::CLSID_WAVEParser, QStringLiteral("Wav parser"),
                                    &this->m_fAVISplitterFilter);
        if (FAILED(hr))
            return hr;
        mediaType.majortype = MEDIATYPE_Stream;
        mediaType.subtype = MEDIASUBTYPE_WAVE;
        break;
    case media::FileType::Matroska:
        hr = CreateMkvSplitter();
        if (FAILED(hr))
            return hr;
        mediaType.majortype = MEDIATYPE_Stream;
        mediaType.subtype = filters::MEDIASUBTYPE_Matroska;
        break;
    case media::FileType::Mp4:
        hr = CreateMp4Demuxer();
        if (FAILED(hr)) {
            tellCreationFailure(QStringLiteral("Can't create MP4 Demuxer"));
            return hr;
        }
        mediaType.majortype = MEDIATYPE_Stream;
        break;
    case media::FileType::Flv:
        hr = CreateFlvDemuxer();
        if (FAILED(hr)) {
            tellCreationFailure(QStringLiteral("Can't create FLV Demuxer"));
            return hr;
        }
        mediaType.majortype = MEDIATYPE_Stream;
        break;
    default:
        if (media::FileType::IsMpegFamily(type))
            return CreateMpeg2Demuxer(path);
        break;
    }
    // The common tail: the file source, connected to the demultiplexer.
    (void)AddSourceFilter(CLSID_AsyncReader, QStringLiteral("AsyncReader"), path, &this->m_fFileSourceFilter,
                          &mediaType);
    DSUtils::CDSFilter *demultiplexer = nullptr;
    (void)GetFirstFilterSlot(&demultiplexer);
    return this->ConnectFilters(this->m_fFileSourceFilter, *demultiplexer, false);
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::CreateMpeg2Demuxer(const QString &path)
{
    using namespace advfilters;
    CLSID classId{};
    QString modulePath;
    if (!this->GetProfile().isEmpty()) {
        ProfileParser parser(this->GetProfile());
        classId = parser.GetComponentCLSID(ProfileParser::Demultiplexer, ProfileParser::Container, kProfileMpeg2);
        modulePath = GetComponentPathFromKey(this->GetComponentsLocation(), classId);
    }
    logText(QStringLiteral("DemuxerPath=(") + modulePath + QStringLiteral(")\n"));
    HRESULT hr = createInto(ComponentRequest::WithModulePath(modulePath, classId, IID_IBaseFilter), this->m_fMPEG2Dmx);
    if (this->m_fMPEG2Dmx)
        hr = this->AddFilter(this->m_fMPEG2Dmx, QStringLiteral("MPEG2 Demuxer"));
    if (FAILED(hr)) {
        tellCreationFailure(QStringLiteral("Can't create MPEG2 Demuxer"));
        return hr;
    }
    const CLSID &source = this->UsesAsyncSource() ? filters::CLSID_KvnAsyncFileSource : CLSID_AsyncReader;
    MediaType mediaType;
    (void)AddSourceFilter(source, QStringLiteral("AsyncReader"), path, &this->m_fFileSourceFilter, &mediaType);
    DSUtils::CDSFilter *demultiplexer = nullptr;
    (void)GetFirstFilterSlot(&demultiplexer);
    return this->ConnectFilters(this->m_fFileSourceFilter, *demultiplexer, false);
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::CreateAviDemuxer()
{
    using namespace advfilters;
    CLSID classId{};
    QString modulePath;
    if (!this->GetProfile().isEmpty()) {
        ProfileParser parser(this->GetProfile());
        classId = parser.GetComponentCLSID(ProfileParser::Demultiplexer, ProfileParser::Container, kProfileAvi);
        if (classId.isNull())
            classId = filters::CLSID_AviSplitter;
        modulePath = GetComponentPathFromKey(this->GetComponentsLocation(), classId);
    }
    const HRESULT hr =
        createInto(ComponentRequest::WithModulePath(modulePath, classId, IID_IBaseFilter), this->m_fAVISplitterFilter);
    if (!this->m_fAVISplitterFilter)
        return FAILED(hr) ? hr : E_FAIL;
    return this->AddFilter(this->m_fAVISplitterFilter, QStringLiteral("AVI Demuxer"));
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::CreateTimelineSource(const QString &path)
{
    using namespace advfilters;
    HRESULT hr = createInto(ComponentRequest(kNoClass, filters::CLSID_TimelinePreviewSource, IID_IBaseFilter),
                            this->m_fFileSourceFilter);
    if (!this->m_fFileSourceFilter)
        return FAILED(hr) ? hr : E_FAIL;
    (void)this->AddFilter(this->m_fFileSourceFilter, QStringLiteral("TimeLineSource"));
    ComPtr<IFileSourceFilter> source;
    const HRESULT queried = this->m_fFileSourceFilter->QueryInterface(IID_IFileSourceFilter, source.putVoid());
    const ComPtr<IModuleConfig> config = GetModuleConfig(this->m_fFileSourceFilter.get());
    if (g_Logger.m_logging.load() != 0 && config) {
        const platform::Variant folder(g_Logger.GetLogFilePath());
        (void)config->SetValue(&filters::kComponentLogPath, &folder);
    }
    if (SUCCEEDED(queried) && !this->m_vecSourceProbes.empty() && config) {
        // The source copies what it keeps: records and their blocks live only during the call.
        std::vector<tagMEDIAFILEINFO> records(this->m_vecSourceProbes.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            ClearMediaFileInfo(&records[i]);
            if (this->m_vecSourceProbes[i])
                this->m_vecSourceProbes[i]->ExportInfo(&records[i]);
        }
        const platform::Variant block(platform::ByteRef{records.size() * sizeof(tagMEDIAFILEINFO), records.data()});
        (void)config->SetValue(&filters::kTimelineSourceRecords, &block);
        for (tagMEDIAFILEINFO &record : records)
            FreeMediaFileInfo(&record);
    }
    if (FAILED(queried))
        return queried;
    return source->Load(reinterpret_cast<const char16_t *>(path.utf16()), nullptr);
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::CreateMkvSplitter()
{
    using namespace advfilters;
    HRESULT hr = createInto(ComponentRequest(kNoClass, filters::CLSID_KvnMkvSplitter, IID_IBaseFilter),
                            this->m_fMKVSplitterFilter);
    if (!this->m_fMKVSplitterFilter)
        return FAILED(hr) ? hr : E_FAIL;
    if (const ComPtr<IModuleConfig> config = GetModuleConfig(this->m_fMKVSplitterFilter.get())) {
        const platform::Variant on(true);
        hr = config->SetValue(&filters::kMkvPlayerSetup, &on);
        if (FAILED(hr))
            return hr;
        (void)config->SetValue(&filters::kMkvProbeSetup, &on);
    }
    return this->AddFilter(this->m_fMKVSplitterFilter, QStringLiteral("KVN MKV Splitter"));
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::CreateMp4Demuxer()
{
    using namespace advfilters;
    ProfileParser parser(this->GetProfile());
    const QString vendor =
        vendorTag(parser.GetComponentVendor(ProfileParser::Demultiplexer, ProfileParser::Container, kProfileMp4));
    HRESULT hr = AddFilter(ProfileParser::Demultiplexer, ProfileParser::Container, kProfileMp4, this->m_fMP4Dmx);
    if (FAILED(hr))
        return hr;
    const ComPtr<IModuleConfig> config = GetModuleConfig(this->m_fMP4Dmx.get());
    if (!config)
        return hr;
    if (vendor == QLatin1String("EL")) {
        const platform::Variant off(false);
        const platform::Variant on(true); // VARIANT_TRUE for this vendor's filter
        (void)config->SetValue(&filters::kElecardMp4OptionA, &off);
        (void)config->SetValue(&filters::kElecardMp4OptionB, &on);
        return config->CommitChanges(nullptr);
    }
    if (vendor == QLatin1String("KV")) {
        const platform::Variant on(true);
        hr = config->SetValue(&filters::kKvnCreationOption, &on);
    }
    return hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::CreateFlvDemuxer()
{
    using namespace advfilters;
    ProfileParser parser(this->GetProfile());
    const QString vendor =
        vendorTag(parser.GetComponentVendor(ProfileParser::Demultiplexer, ProfileParser::Container, kProfileFlv));
    HRESULT hr = AddFilter(ProfileParser::Demultiplexer, ProfileParser::Container, kProfileFlv, this->m_fFLVDmx);
    if (SUCCEEDED(hr) && vendor == QLatin1String("KV")) {
        if (const ComPtr<IModuleConfig> config = GetModuleConfig(this->m_fFLVDmx.get())) {
            const platform::Variant on(true);
            hr = config->SetValue(&filters::kFlvCreationOption, &on);
        }
    }
    return hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AddFilter(int role, int kind, int type, DSUtils::CDSFilter &target)
{
    using namespace advfilters;
    const QString profile = this->GetProfile();
    if (profile.isEmpty())
        return E_INVALIDARG;
    logText(u"CGraph::AddFilter(Silent).\r\n");
    ProfileParser parser(profile);
    const CLSID classId = parser.GetComponentCLSID(role, kind, type);
    logText(QStringLiteral("\t Codec Profile: ") + profile + QStringLiteral("\r\n"));
    logText(QStringLiteral("\t Filter GUID: ") + classId.toString() + QStringLiteral("\r\n"));
    logText(QStringLiteral("\t Filter RegPath: ") + this->GetComponentsLocation() + QStringLiteral("\r\n"));
    const QString modulePath = GetComponentPathFromKey(this->GetComponentsLocation(), classId);
    HRESULT hr = createInto(ComponentRequest::WithModulePath(modulePath, classId, IID_IBaseFilter), target);
    const QString name = parser.GetComponentName(classId);
    logText(QStringLiteral("\t Filter path: ") + modulePath + QStringLiteral("\r\n"));
    logText(QStringLiteral("\t Filter name: ") + name + QStringLiteral("\r\n"));
    if (target && SUCCEEDED(hr)) {
        hr = this->AddFilter(target, name);
        logText(QStringLiteral("\t Result Add(hr): ") + hexResult(hr) + QStringLiteral("\r\n"));
    } else {
        logText(QStringLiteral("\t Result Get(hr): ") + hexResult(hr) + QStringLiteral("\r\n"));
        if (SUCCEEDED(hr))
            hr = E_FAIL; // a success that made nothing is no demultiplexer
    }
    return hr;
}
