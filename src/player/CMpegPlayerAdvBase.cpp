#include "CMpegPlayerAdvBase.h"

#include "PlayerLog.h"
#include "SeekRules.h"

#include "GraphLookups.h"
#include "PinPredicates.h"
#include "StreamInfo.h"

#include "components/filters/FilterIds.h"
#include "core/ComponentLoader.h"
#include "core/ComponentLogPath.h"
#include "core/FilterModuleInfo.h"
#include "core/Globals.h"
#include "core/ProfileParser.h"
#include "media/CDSGraph.h"
#include "media/CMPAIndexer.h"
#include "media/CMpegPlayer.h"
#include "media/MediaFileInfo.h"
#include "media/MediaSubtypes.h"
#include "platform/base/Variant.h"
#include "platform/graph/MediaGuids.h"
#include "platform/ui/MessageBox.h"

#include <optional>

using namespace platform::graph;
using platform::ComPtr;
using player::logLine;

namespace {

const GUID kMpeg2IndexParameter = GUID::fromString("{B64E15C7-57AB-40D9-BD91-5A7FD029F071}");
const GUID kSubtypeMss1 = GUID::fromString("{3153534D-0000-0010-8000-00AA00389B71}");
const GUID kSubtypeMss2 = GUID::fromString("{3253534D-0000-0010-8000-00AA00389B71}");
constexpr MediaFileType kFileAvi = 1;
constexpr MediaFileType kFileAsf = 2;

std::unique_ptr<MediaType> copyOf(const std::unique_ptr<MediaType> &type)
{
    return type ? std::make_unique<MediaType>(*type) : nullptr;
}

} // namespace

template <class T>
CMpegPlayerAdvBase<T>::CMpegPlayerAdvBase(IPlayerView *view)
    : m_pView(view), m_pGraphBuilderCallback(platform::ComPtr<CGraphBuilderCallback>::attach(new CGraphBuilderCallback))
{
    for (int stream = 0; stream < kVideoWindowSlots; ++stream)
        m_mapVideoWindows.emplace(stream, nullptr);
}

template <class T>
CMpegPlayerAdvBase<T>::~CMpegPlayerAdvBase()
{
    m_pVideoMediaType.reset();
    m_pAudioMediaType.reset();
    CMpegPlayerAdvBase::Reset();
    logLine(u"CMpegPlayerAdv::~CMpegPlayerAdv");
}

template <class T>
void CMpegPlayerAdvBase<T>::RemoveWrapper(DSUtils::CDSFilter &wrapper)
{
    if (!wrapper)
        return;
    wrapper.RemoveFromGraph();
    wrapper = nullptr;
}

template <class T>
void CMpegPlayerAdvBase<T>::ClearDemuxIndex()
{
    ComPtr<IModuleConfig> config;
    if (this->m_fMPEG2Dmx && SUCCEEDED(this->m_fMPEG2Dmx->QueryInterface(IID_IModuleConfig, config.putVoid())) && config) {
        const platform::Variant none(QStringLiteral(":"));
        (void)config->SetValue(&kMpeg2IndexParameter, &none);
    }
}

template <class T>
void CMpegPlayerAdvBase<T>::Reset()
{
    logLine(u"CMpegPlayerAdv::Reset");
    m_pSplitter = nullptr;
    if (this->m_fAVISplitterFilter) {
        logLine(u"CMpegPlayerAdv::Reset m_fAVISplitterFilter");
        RemoveWrapper(this->m_fAVISplitterFilter);
        logLine(u"CMpegPlayerAdv::Reset m_fAVISplitterFilter end");
    }
    if (this->m_fFileSourceFilter) {
        logLine(u"CMpegPlayerAdv::Reset m_fFileSourceFilter");
        RemoveWrapper(this->m_fFileSourceFilter);
        logLine(u"CMpegPlayerAdv::Reset m_fFileSourceFilter end");
    }
    if (this->m_fMPEG2Dmx) {
        logLine(u"CMpegPlayerAdv::Reset m_fMPEG2Dmx");
        ClearDemuxIndex();
        RemoveWrapper(this->m_fMPEG2Dmx);
        logLine(u"CMpegPlayerAdv::Reset m_fMPEG2Dmx End");
    }
    if (this->m_fMKVSplitterFilter) {
        logLine(u"CMpegPlayerAdv::Reset m_fMKVSplitterFilter");
        RemoveWrapper(this->m_fMKVSplitterFilter);
        logLine(u"CMpegPlayerAdv::Reset m_fMKVSplitterFilter End");
    }
    for (DSUtils::CDSFilter *wrapper : {&this->m_fMP4Dmx, &this->m_fFLVDmx}) {
        if (*wrapper) {
            logLine(u"CMpegPlayerAdv::Reset m_fMP4Dmx ");
            RemoveWrapper(*wrapper);
            logLine(u"CMpegPlayerAdv::Reset m_fMP4Dmx End");
        }
    }
    m_pIndexReader = nullptr;
    m_pVideoMediaType.reset();
    m_pVideoWindow = nullptr;
    m_pBasicAudio = nullptr;
    if (this->get())
        (void)this->RemoveUnconnectedFilters();
    logLine(u"CMpegPlayerAdv::Reset CMpegPlayer::Reset");
    try {
        this->ResetGraph();
    } catch (...) {
        logLine(u"CMpegPlayerAdv::Reset exception ");
    }
    logLine(u"CMpegPlayerAdv::Reset complete");
}

template <class T>
void CMpegPlayerAdvBase<T>::ReleaseSourceFilters()
{
    RemoveWrapper(this->m_fAVISplitterFilter);
    RemoveWrapper(this->m_fFileSourceFilter);
    ClearDemuxIndex();
    // The graph keeps these; only the wrappers let go.
    for (DSUtils::CDSFilter *wrapper :
         {&this->m_fMPEG2Dmx, &this->m_fMKVSplitterFilter, &this->m_fMP4Dmx, &this->m_fFLVDmx})
        *wrapper = nullptr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::QueryInterfaces()
{
    // The graph base throws when a control interface is missing; that leaves Init. What it may
    // still answer is the graph's video window, which exists only with a video renderer: a graph
    // that renders only sound is complete without one.
    HRESULT hr = T::QueryInterfaces();
    if (hr == E_NOINTERFACE)
        hr = S_OK;
    m_pBasicAudio = nullptr;
    if (this->get())
        (void)this->get()->QueryInterface(IID_IBasicAudio, m_pBasicAudio.putVoid());
    m_pVideoWindow = nullptr;
    const int preview = m_pView ? m_pView->GetPreviewStreamIndex() : 0;
    ComPtr<IVideoWindow> window;
    if (SUCCEEDED(GetStreamVideoWindow(preview, window.put())))
        m_pVideoWindow = window;
    if (m_pView && m_pView->HasTwoCameraItem()) {
        ComPtr<IVideoWindow> first;
        if (SUCCEEDED(GetStreamVideoWindow(0, first.put())) && first && first.get() != m_pVideoWindow.get())
            m_pVideoWindow = first;
    }
    return hr;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::OnGraphBuilt()
{
    // Parked outside the view until SetVideoWindow attaches it.
    if (m_pVideoWindow) {
        m_pVideoWindow->put_Left(-200);
        m_pVideoWindow->put_Width(0);
        m_pVideoWindow->put_Height(0);
    }
    const HRESULT hr = T::OnGraphBuilt();
    if (m_pVideoWindow) {
        m_pVideoWindow->put_Visible(OAFALSE);
        m_pVideoWindow->put_AutoShow(OAFALSE);
        for (int stream = 0; stream < m_nVideoPins; ++stream) {
            ComPtr<IVideoWindow> window;
            if (SUCCEEDED(GetStreamVideoWindow(stream, window.put())) && window) {
                window->put_Visible(OAFALSE);
                window->put_AutoShow(OAFALSE);
            }
        }
    }
    return hr;
}

template <class T>
void CMpegPlayerAdvBase<T>::SetPath(const QString &path, const QString &indexPath,
                                    const std::vector<CMediaTypeChecker *> *sourceProbes)
{
    m_strSourceFile = path;
    m_strIndexFileName = indexPath;
    if (sourceProbes)
        this->m_vecSourceProbes = *sourceProbes;
    else
        this->m_vecSourceProbes.clear();
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::SetCallback(IMpegPlayerAdvCB *callback)
{
    if (!callback)
        return E_POINTER;
    m_pCallback = callback;
    return S_OK;
}

template <class T>
void CMpegPlayerAdvBase<T>::SetIndexReader(platform::IUnknown *indexReader)
{
    if (indexReader == m_pIndexReader.get())
        return;
    m_pIndexReader = ComPtr<platform::IUnknown>(indexReader);
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::SetFilterParameter(IBaseFilter *filter, const GUID &parameter, std::uint32_t value)
{
    if (!filter)
        return E_INVALIDARG;
    const ComPtr<IModuleConfig> config = GetModuleConfig(filter);
    if (!config)
        return E_NOINTERFACE;
    const platform::Variant setting(value);
    (void)config->SetValue(&parameter, &setting);
    return config->CommitChanges(nullptr);
}

template <class T>
bool CMpegPlayerAdvBase<T>::IsMpegFile() const
{
    switch (this->GetFileType()) {
    case 4: case 5: case 6: case 7: case 8: case 10:
        return true;
    default:
        return false;
    }
}

template <class T>
bool CMpegPlayerAdvBase<T>::IsScreenCaptureAsf() const
{
    return this->GetFileType() == kFileAsf && m_pVideoMediaType &&
           (m_pVideoMediaType->subtype == kSubtypeMss1 || m_pVideoMediaType->subtype == kSubtypeMss2);
}

template <class T>
void CMpegPlayerAdvBase<T>::ClampStopPosition(REFERENCE_TIME requested)
{
    m_rtVideoLength = player::clampVideoLength(requested, this->GetFileType(), IsScreenCaptureAsf(),
                                               m_pVideoMediaType != nullptr, this->GetLastSampleTime(),
                                               this->GetLastVideoSampleTime());
}

template <class T>
std::int32_t CMpegPlayerAdvBase<T>::AlignTimeToAviFrame(REFERENCE_TIME *time)
{
    if (this->GetFileType() != kFileAvi || !time)
        return 0;
    const std::uint32_t scale = this->GetAviVideoScale();
    const std::uint32_t rate = this->GetAviVideoRate();
    if (scale == 0 || rate == 0) {
        logLine(u"CMpegPlayerAdv:: 0 == iSc || 0 == iFR - zero devision ");
        return 0;
    }
    return player::alignToFrameStart(time, scale, rate) ? 1 : 0;
}

template <class T>
void CMpegPlayerAdvBase<T>::ClampVideoPinIndex(int *index)
{
    if (!index || !m_pSplitter || !*m_pSplitter)
        return;
    const int pins = m_pSplitter->GetPinCount([](IPin *pin) { return IsVideoOutputPin(pin) ? 1 : 0; });
    if (*index >= pins)
        *index = pins - 1;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::FindLastDownstreamFilter(int index, IBaseFilter **filter)
{
    if (!filter)
        return E_POINTER;
    *filter = nullptr;
    if (!m_pSplitter || !*m_pSplitter)
        return E_FAIL;
    DSUtils::CDSPin pin = m_pSplitter->GetPin(index, [](IPin *p) { return IsVideoOutputPin(p) ? 1 : 0; });
    if (!pin)
        return E_FAIL;
    ComPtr<IPin> output(pin.get());
    // Each step goes downstream, so a graph (acyclic by construction) ends the walk.
    for (;;) {
        ComPtr<IPin> peer;
        HRESULT hr = output->ConnectedTo(peer.put());
        if (FAILED(hr))
            return hr;
        PIN_INFO info{};
        hr = peer->QueryPinInfo(&info);
        if (FAILED(hr))
            return hr;
        ComPtr<IBaseFilter> next = ComPtr<IBaseFilter>::attach(info.pFilter); // QueryPinInfo's reference
        if (!next)
            return E_FAIL;
        HRESULT found = S_OK;
        ComPtr<IPin> onward = ComPtr<IPin>::attach(DSUtils::FindPin(&found, next.get(), 1, PINDIR_OUTPUT, 1));
        if (!onward) {
            *filter = next.detach();
            return S_OK;
        }
        output = onward;
    }
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::GetStreamVideoWindow(int index, IVideoWindow **window)
{
    if (!window)
        return E_POINTER;
    *window = nullptr;
    ComPtr<IBaseFilter> renderer;
    const HRESULT hr = FindLastDownstreamFilter(index, renderer.put());
    if (FAILED(hr))
        return hr;
    return renderer->QueryInterface(IID_IVideoWindow, reinterpret_cast<void **>(window));
}

template <class T>
void CMpegPlayerAdvBase<T>::SetVideoWindow(QWidget *window, int stream)
{
    if (!window || !static_cast<const CPlayerAdvBase *>(this)->IsInitialized())
        return;
    ClampVideoPinIndex(&stream);
    m_mapVideoWindows[stream] = window;
}

template <class T>
std::unique_ptr<MediaType> CMpegPlayerAdvBase<T>::GetVideoMediaType() const
{
    return copyOf(m_pVideoMediaType);
}

template <class T>
std::unique_ptr<MediaType> CMpegPlayerAdvBase<T>::GetAudioMediaType() const
{
    return copyOf(m_pAudioMediaType);
}

template <class T>
void CMpegPlayerAdvBase<T>::ShowVideoWindows(bool show)
{
    for (auto &[stream, window] : m_mapVideoWindows) {
        if (window)
            window->setVisible(show);
    }
}

template <class T>
void CMpegPlayerAdvBase<T>::TemporaryDestroyGraph()
{
    if (!static_cast<const CPlayerAdvBase *>(this)->IsInitialized())
        return;
    Reset();
    m_bTemporarilyDestroyed = 1;
    ShowVideoWindows(false);
}

template <class T>
void CMpegPlayerAdvBase<T>::RestoreGraphWindows()
{
    int stream = m_pView ? m_pView->GetPreviewStreamIndex() : 0;
    ClampVideoPinIndex(&stream);
    if (m_pView && m_pView->HasTwoCameraItem() && m_pView->GetVideoStreamCount() == 2) {
        m_pView->AttachVideoWindows();
    } else if (stream >= 0) {
        const auto slot = m_mapVideoWindows.find(stream);
        if (slot != m_mapVideoWindows.end() && slot->second)
            SetVideoWindow(slot->second.data(), stream);
    }
    if (stream >= 0)
        ShowVideoWindows(true);
}

#include "CMpegPlayerAdvDecoders.ipp"
#include "CMpegPlayerAdvFilters.ipp"
#include "CMpegPlayerAdvGraph.ipp"

template class CMpegPlayerAdvBase<CGraphBase<CMpegPlayer>>;
