/*
 * Holds what the preview player and the second camera's player share: the filter wrappers'
 * release, the video windows, zoom and pan, the choice of renderer, and volume. Much of it starts
 * from a video stream index, which is limited to the demultiplexer's video pins and followed
 * downstream to the last filter, the renderer. An enhanced video renderer is then placed through
 * its display control, and others through their video window. The stream-to-window map outlives a
 * teardown, so TemporaryDestroyGraph can hide the windows and RestoreGraphWindows can bind them to
 * the new graph.
 */
#include "CMpegPlayerAdvBase.h"

#include "CTwinGraph.h"
#include "GraphLookups.h"
#include "PinPredicates.h"
#include "PlayerLog.h"
#include "RenderRules.h"
#include "SeekRules.h"
#include "StreamInfo.h"
#include "VideoRendererChoice.h"

#include "components/filters/FilterIds.h"
#include "core/ComponentLoader.h"
#include "core/ComponentLogPath.h"
#include "core/FilterModuleInfo.h"
#include "core/Globals.h"
#include "core/ProfileParser.h"
#include "media/CDSGraph.h"
#include "media/CMPAIndexer.h"
#include "media/CMpegPlayer.h"
#include "media/MediaSubtypes.h"
#include "media/ProbeIds.h"
#include "mediaindex/MediaFileInfo.h"
#include "platform/base/Variant.h"
#include "platform/graph/MediaGuids.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowHandle.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace platform::graph;
using platform::ComPtr;
using player::logLine;

namespace {

// The timeline source answers, and the thumbnails are told, a container by the probe's file type
// codes: the filters' names for them hold the same values.
namespace filterFileType = filters::FileType;
namespace probeFileType = media::FileType;
static_assert(filterFileType::Unknown == probeFileType::Unknown && filterFileType::Avi == probeFileType::Avi &&
              filterFileType::Asf == probeFileType::Asf && filterFileType::MpegAudio == probeFileType::MpegAudio);
static_assert(filterFileType::Mpeg2Program == probeFileType::Mpeg2Program &&
              filterFileType::Mpeg2Transport == probeFileType::Mpeg2Transport &&
              filterFileType::Mpeg2Video == probeFileType::Mpeg2Video);
static_assert(filterFileType::Mpeg1System == probeFileType::Mpeg1System &&
              filterFileType::Mpeg1Video == probeFileType::Mpeg1Video && filterFileType::Wav == probeFileType::Wav);
static_assert(filterFileType::H264 == probeFileType::H264 && filterFileType::Matroska == probeFileType::Matroska &&
              filterFileType::Mp4 == probeFileType::Mp4 && filterFileType::Flv == probeFileType::Flv);

const GUID kMpeg2IndexParameter = GUID::fromString("{B64E15C7-57AB-40D9-BD91-5A7FD029F071}");
const GUID kSubtypeMss1 = GUID::fromString("{3153534D-0000-0010-8000-00AA00389B71}");
const GUID kSubtypeMss2 = GUID::fromString("{3253534D-0000-0010-8000-00AA00389B71}");

// Gives the caller an object of its own, which stays valid after Reset has freed the member; an
// unset type gives null.
std::unique_ptr<MediaType> copyOf(const std::unique_ptr<MediaType> &type)
{
    return type ? std::make_unique<MediaType>(*type) : nullptr;
}

} // namespace

// The callback is attached, not assigned, so the pointer takes over the reference the new object
// starts with. The window slots are created empty, one for each stream number below
// kVideoWindowSlots.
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
    // Named with its class because a destructor no longer reaches a derived override; what the
    // derived class adds to Reset must have been done in its own destructor.
    CMpegPlayerAdvBase::Reset();
    logLine(u"CMpegPlayerAdv::~CMpegPlayerAdv");
}

// The filter leaves the graph while the wrapper still points to it; once the wrapper is null there
// is nothing left to remove it by. An empty wrapper is left alone, so a second call does no harm.
template <class T>
void CMpegPlayerAdvBase<T>::RemoveWrapper(DSUtils::CDSFilter &wrapper)
{
    if (!wrapper)
        return;
    wrapper.RemoveFromGraph();
    wrapper = nullptr;
}

// Writes a bare colon into the demultiplexer's index parameter. Reset and ReleaseSourceFilters
// call this while the wrapper still holds the filter, since without the wrapper the parameter can
// no longer be reached; with an empty wrapper it does nothing.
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
    // Goes first because it points to a wrapper, and the wrappers are emptied below.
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
        // Has to come before RemoveWrapper, which drops the pointer that the call works through.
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
    // These references into the graph are given up before the graph itself is reset, so that they
    // do not keep its filters alive.
    m_pIndexReader = nullptr;
    m_pVideoMediaType.reset();
    m_pVideoWindow = nullptr;
    m_pBasicAudio = nullptr;
    if (this->get())
        (void)this->RemoveUnconnectedFilters();
    logLine(u"CMpegPlayerAdv::Reset CMpegPlayer::Reset");
    // Reset also runs from the destructor, where an escaping exception would end the program, so
    // it is logged and goes no further.
    try {
        this->ResetGraph();
    } catch (...) {
        logLine(u"CMpegPlayerAdv::Reset exception ");
    }
    logLine(u"CMpegPlayerAdv::Reset complete");
}

// Differs from Reset in that the graph lives on: the splitter and the source are taken out of it,
// while the demultiplexers stay inside and merely lose their wrappers.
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
    // With a two-camera item the window of stream 0 replaces the preview stream's, provided that
    // it exists and is a different one.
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
        // AutoShow is switched off too, because a video window with it set shows itself as soon as
        // the graph pauses or runs.
        m_pVideoWindow->put_Visible(OAFALSE);
        m_pVideoWindow->put_AutoShow(OAFALSE);
        // The other streams have renderers with windows of their own; a stream without one is
        // skipped.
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
                                    const std::vector<const CMediaTypeChecker *> *sourceProbes)
{
    m_strSourceFile = path;
    m_strIndexFileName = indexPath;
    // The list is copied but the probes are not, so they must live as long as this player may use
    // them.
    if (sourceProbes)
        this->m_vecSourceProbes = *sourceProbes;
    else
        this->m_vecSourceProbes.clear();
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::SetCallback(IMpegPlayerAdvCB *callback)
{
    // Null is refused and leaves the earlier callback in place, so a callback cannot be taken away
    // through this method.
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
    // The result is that of the commit; whether the value itself was accepted is not reported.
    return config->CommitChanges(nullptr);
}

template <class T>
bool CMpegPlayerAdvBase<T>::IsMpegFile() const
{
    return media::FileType::IsMpegFamily(this->GetFileType());
}

template <class T>
bool CMpegPlayerAdvBase<T>::IsScreenCaptureAsf() const
{
    return this->GetFileType() == media::FileType::Asf && m_pVideoMediaType &&
           (m_pVideoMediaType->subtype == kSubtypeMss1 || m_pVideoMediaType->subtype == kSubtypeMss2);
}

// The limited value becomes the video length, the point from which seeks count as being at the
// end. The file type, the presence of video and the last sample times all take part in the limit.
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
    if (this->GetFileType() != media::FileType::Avi || !time)
        return 0;
    const std::uint32_t scale = this->GetAviVideoScale();
    const std::uint32_t rate = this->GetAviVideoRate();
    // An AVI frame rate is rate over scale: 25 over 1 makes a frame of 400,000 units of 100 ns. A
    // zero in either gives no usable frame length, so the time stays as it is.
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
    // With two video pins an index of 3 becomes 1. With none it becomes -1, which is why callers
    // test for a negative stream before they use it.
    const int pins = m_pSplitter->GetPinCount([](IPin *pin) { return IsVideoOutputPin(pin) ? 1 : 0; });
    if (*index >= pins)
        *index = pins - 1;
}

// Starts at the video output pin of that index and goes from peer pin to owning filter to that
// filter's output pin, until a filter has no output. That filter, normally the renderer, is
// returned with a reference which the caller must release. On failure the result stays null.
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
        // An unconnected pin fails here, so a stream that is not rendered to its end gives an
        // error and not a filter from the middle of the chain.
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
        // No output pin means that the stream ends here; detach hands the reference on to the
        // caller.
        if (!onward) {
            *filter = next.detach();
            return S_OK;
        }
        output = onward;
    }
}

// Succeeds when the stream's last filter offers a video window; otherwise the query's own error is
// the answer. The caller owns the reference it receives.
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
    // Before Init has finished there is no renderer to bind, and the window is not remembered
    // either.
    if (!window || !static_cast<const CPlayerAdvBase *>(this)->IsInitialized())
        return;
    ClampVideoPinIndex(&stream);
    m_mapVideoWindows[stream] = window;
    const std::uintptr_t handle = platform::ui::WindowHandle::of(window).value();

    // The window-less renderer draws straight into the window.
    m_bEvrWindowless = 0;
    ComPtr<IMFVideoDisplayControl> display;
    if (stream >= 0 && SUCCEEDED(GetStreamDisplayControl(stream, display.put())) &&
        SUCCEEDED(display->SetVideoWindow(handle)))
        m_bEvrWindowless = 1;

    ComPtr<IVideoWindow> video;
    if (!m_bEvrWindowless && stream >= 0 && SUCCEEDED(GetStreamVideoWindow(stream, video.put())) && video) {
        constexpr std::int32_t kHide = 0;     // SW_HIDE
        constexpr std::int32_t kShowNa = 8;   // SW_SHOWNA
        constexpr std::int32_t kChild = 0x40000000; // WS_CHILD
        // The window is hidden before it becomes a child of its new owner and is shown again only
        // after AttachVideoWindow has placed it. In another order it could flash up as a separate
        // window or in its old place.
        video->put_AutoShow(OAFALSE);
        video->put_WindowState(kHide);
        video->put_Visible(OAFALSE);
        video->put_WindowStyle(kChild);
        video->put_Owner(handle);
        // Mouse and keyboard messages of the video window go to the widget, which would otherwise
        // not see input over the picture.
        video->put_MessageDrain(handle);
        ComPtr<IBaseFilter> renderer;
        if (SUCCEEDED(FindLastDownstreamFilter(stream, renderer.put()))) {
            // The two mixing renderers have separate interfaces for this. Both are called through
            // one type, which relies on their having the same methods in the same order.
            // Letterboxing keeps the picture's proportions inside the window.
            for (const IID *iid : {&IID_IVMRAspectRatioControl, &IID_IVMRAspectRatioControl9}) {
                ComPtr<IVMRAspectRatioControl> aspect;
                if (SUCCEEDED(renderer->QueryInterface(*iid, aspect.putVoid())) && aspect)
                    aspect->SetAspectRatioMode(VMR_ARMODE_LETTER_BOX);
            }
        }
        (void)AttachVideoWindow(stream, window);
        // Shows the window without activating it, so the keyboard focus stays where it was.
        video->put_WindowState(kShowNa);
        video->put_AutoShow(OATRUE);
        window->repaint();
        return;
    }
    (void)AttachVideoWindow(stream, window);
    if (m_bEvrWindowless)
        this->CheckPlayEnd();
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::GetStreamDisplayControl(int stream, IMFVideoDisplayControl **control)
{
    *control = nullptr;
    ComPtr<IBaseFilter> renderer;
    HRESULT hr = FindLastDownstreamFilter(stream, renderer.put());
    if (FAILED(hr))
        return hr;
    // Other renderers end here with an error, which SetVideoWindow takes as the sign to use the
    // video window instead.
    if (!IsEnhancedVideoRenderer(renderer.get()))
        return E_FAIL;
    ComPtr<IMFGetService> service;
    // A query that succeeds but gives no pointer is turned into a failure, so the call below has
    // an object to work on.
    if (FAILED(hr = renderer->QueryInterface(IID_IMFGetService, service.putVoid())) || !service)
        return FAILED(hr) ? hr : E_FAIL;
    return service->GetService(MR_VIDEO_RENDER_SERVICE, IID_IMFVideoDisplayControl, reinterpret_cast<void **>(control));
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AttachVideoWindow(int stream, QWidget *window)
{
    if (!window)
        return E_FAIL;
    ComPtr<IBaseFilter> renderer;
    const HRESULT hr = FindLastDownstreamFilter(stream, renderer.put());
    if (FAILED(hr))
        return hr;
    const QRect zoomed = GetZoomedVideoRect(window);
    if (IsEnhancedVideoRenderer(renderer.get())) {
        ComPtr<IMFVideoDisplayControl> display;
        std::uintptr_t current = 0;
        if (SUCCEEDED(GetStreamDisplayControl(stream, display.put())) && SUCCEEDED(display->GetVideoWindow(&current)) &&
            current != 0) {
            // The right and bottom edges of a RECT lie just outside the area, while QRect::right()
            // is the last pixel inside. Left -100 and width 800 must give 700, where right() would
            // give 699, hence the sums. The picture is placed only when the renderer already has a
            // window.
            const RECT destination{zoomed.left(), zoomed.top(), zoomed.left() + zoomed.width(),
                                   zoomed.top() + zoomed.height()};
            display->SetVideoPosition(nullptr, &destination);
            display->RepaintVideo();
        }
        return S_OK;
    }
    ComPtr<IVideoWindow> video;
    if (SUCCEEDED(GetStreamVideoWindow(stream, video.put())) && video)
        video->SetWindowPosition(zoomed.left(), zoomed.top(), zoomed.width(), zoomed.height());
    return S_OK;
}

template <class T>
QRect CMpegPlayerAdvBase<T>::GetZoomedVideoRect(QWidget *window) const
{
    if (!window)
        return {};
    // Truncated to whole pixels, as the renderer's window position takes them.
    const int width = static_cast<int>(window->width() * m_dZoom);
    // A height of 641 at zoom 1.5 gives 961.5 and so 961.
    const int height = static_cast<int>(window->height() * m_dZoom);
    // The pan is the picture's top left corner in window coordinates: -100 means that 100 pixels
    // are cut off at the left.
    return QRect(m_nPanX, m_nPanY, width, height);
}

template <class T>
int CMpegPlayerAdvBase<T>::PreviewVideoStream()
{
    int stream = m_pView ? m_pView->GetPreviewStreamIndex() : 0;
    ClampVideoPinIndex(&stream);
    return stream;
}

template <class T>
void CMpegPlayerAdvBase<T>::ApplyZoomToVideoWindow()
{
    const int stream = PreviewVideoStream();
    const auto slot = m_mapVideoWindows.find(stream);
    if (slot == m_mapVideoWindows.end() || !slot->second)
        return;
    QWidget *window = slot->second.data();
    ComPtr<IMFVideoDisplayControl> display;
    // Asks the display control directly; when the stream has none, AttachVideoWindow below moves
    // the video window instead.
    if (SUCCEEDED(GetStreamDisplayControl(stream, display.put())) && display) {
        const QRect zoomed = GetZoomedVideoRect(window);
        const RECT destination{zoomed.left(), zoomed.top(), zoomed.left() + zoomed.width(),
                               zoomed.top() + zoomed.height()};
        display->SetVideoPosition(nullptr, &destination);
        display->RepaintVideo();
        return;
    }
    (void)AttachVideoWindow(stream, window);
}

template <class T>
std::uint8_t CMpegPlayerAdvBase<T>::SetZoom(double zoom, int anchorX, int anchorY)
{
    zoom = std::clamp(zoom, 1.0, 8.0);
    // Compared after the limits are applied, so a request for 10 while the zoom is already 8
    // counts as no change and causes no redraw.
    if (zoom == m_dZoom)
        return 0;
    const double old = m_dZoom;
    // Finds the anchor's place in the picture at the new zoom, so that the pan below can put it
    // back under the anchor. From zoom 1 to 2 with anchor 100 and no pan: 100 / 1 * 2 = 200, and
    // the pan becomes 100 - 200 = -100. Going on to 4 gives (100 + 100) / 2 * 4 = 400 and a pan of
    // -300.
    const int nx = static_cast<int>((std::abs(m_nPanX) + anchorX) / old * zoom);
    const int ny = static_cast<int>((std::abs(m_nPanY) + anchorY) / old * zoom);
    m_dZoom = zoom;
    // At zoom 1 the picture is exactly as large as the window, so an offset would leave a gap.
    if (zoom == 1.0) {
        m_nPanX = m_nPanY = 0;
    } else {
        m_nPanX = anchorX - nx;
        m_nPanY = anchorY - ny;
    }
    ApplyZoomToVideoWindow();
    return 1;
}

template <class T>
void CMpegPlayerAdvBase<T>::Pan(int dx, int dy)
{
    const int stream = PreviewVideoStream();
    const auto slot = m_mapVideoWindows.find(stream);
    if (slot == m_mapVideoWindows.end() || !slot->second)
        return;
    // Capped at 0 first, so that no gap opens at the left or top; the lower limit follows once the
    // zoomed size is known. A window 800 wide at zoom 2 allows -800 to 0, and at zoom 1 just 0, so
    // panning then has no effect.
    m_nPanX = std::min(m_nPanX + dx, 0);
    m_nPanY = std::min(m_nPanY + dy, 0);
    // The zoomed picture may not leave a gap at the right or bottom edge.
    const QRect zoomed = GetZoomedVideoRect(slot->second.data());
    const QSize client = slot->second->size();
    m_nPanX = std::max(m_nPanX, client.width() - zoomed.width());
    m_nPanY = std::max(m_nPanY, client.height() - zoomed.height());
    ApplyZoomToVideoWindow();
}

template <class T>
IBaseFilter *CMpegPlayerAdvBase<T>::FindVideoRenderer()
{
    if (!this->get())
        return nullptr;
    // The newest renderer is looked for first. The pointer is lent without a reference: the caller
    // must not release it, nor use it after the filter has left the graph.
    for (const CLSID *classId : {&player::CLSID_EnhancedVideoRenderer, &player::CLSID_VideoMixingRenderer9,
                                 &player::CLSID_VideoMixingRenderer}) {
        // The graph holds a reference as long as the filter stays in it.
        if (ComPtr<IBaseFilter> found = FindFilterByCLSID(this->get(), *classId))
            return found.get();
    }
    return nullptr;
}

template <class T>
bool CMpegPlayerAdvBase<T>::IsEnhancedVideoRenderer(IBaseFilter *filter)
{
    CLSID classId;
    return filter && SUCCEEDED(filter->GetClassID(&classId)) && classId == player::CLSID_EnhancedVideoRenderer;
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::AddVideoRenderer()
{
    const CLSID chosen = m_pView ? m_pView->GetVideoRendererClsid() : CLSID();
    const player::RendererChoice choice =
        player::ChooseVideoRenderer(chosen, player::kOsMajorVersion, platform::ui::MonitorCount());
    HRESULT hr = this->AddFilterByCLSID(choice.classId, choice.graphName);
    // A renderer chosen by the view is taken as it is, and its failure is the result. The fallback
    // below applies just to the automatic choice, where the view gives a null class id.
    if (!chosen.isNull()) {
        if (FAILED(hr))
            logLine(QStringLiteral("CMpegPlayerAdv::AddVideoRenderer failed add  ") + choice.graphName);
        return hr;
    }
    // If the enhanced renderer cannot be added, the mixing renderer is tried before giving up.
    if (choice.classId == player::CLSID_EnhancedVideoRenderer) {
        if (SUCCEEDED(hr))
            return S_OK;
        logLine(u"CMpegPlayerAdv::RenderPinsAndGetStreamInfo failed add CLSID_EnhancedVideoRenderer");
        hr = this->AddFilterByCLSID(player::CLSID_VideoMixingRenderer, QStringLiteral("VMR"));
    }
    if (FAILED(hr)) {
        logLine(u"CMpegPlayerAdv::RenderPinsAndGetStreamInfo failed add CLSID_VideoMixingRenderer");
        return hr;
    }
    return S_OK;
}

template <class T>
void CMpegPlayerAdvBase<T>::RepaintVideo()
{
    if (const ComPtr<IBaseFilter> evr = FindFilterByCLSID(this->get(), player::CLSID_EnhancedVideoRenderer)) {
        ComPtr<IMFGetService> service;
        ComPtr<IMFVideoDisplayControl> display;
        if (SUCCEEDED(evr->QueryInterface(IID_IMFGetService, service.putVoid())) && service &&
            SUCCEEDED(service->GetService(MR_VIDEO_RENDER_SERVICE, IID_IMFVideoDisplayControl, display.putVoid())) &&
            display)
            display->RepaintVideo();
        // Ends here even when the renderer gave no display control; the height change below is
        // meant for renderers with a window.
        return;
    }
    if (m_pVideoWindow) {
        // A height change makes the windowed renderer draw again.
        std::int32_t height = 0;
        m_pVideoWindow->get_Height(&height);
        m_pVideoWindow->put_Height(height - 1);
        m_pVideoWindow->put_Height(height);
    }
}

template <class T>
HRESULT CMpegPlayerAdvBase<T>::SetVolume(int volume)
{
    // A graph without sound is not an error, so the answer is a success code.
    if (!m_pBasicAudio)
        return S_FALSE;
    // Zero needs its own case: the formula below would give -3000, 30 dB down and still audible,
    // while -10000 is DirectShow's silence.
    if (volume == 0)
        return m_pBasicAudio->put_Volume(-10000);
    volume = std::clamp(volume, 0, 100);
    // Single precision, truncated toward zero: 54, 60 and 66 give -1379, -1199 and -1019.
    const float share = static_cast<float>(volume) / 100.0f;
    // The scale is linear in hundredths of a decibel: 100 gives 0, 50 gives -1500 and 1 gives
    // -2970.
    const float product = share * -3000.0f;
    const float level = -3000.0f - product;
    return m_pBasicAudio->put_Volume(static_cast<std::int32_t>(level));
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
    // A virtual call, so the derived player's Reset runs, which stops the graph before releasing
    // it. As that also clears the initialised flag, the test above has to come first.
    Reset();
    // Set only when there was a graph to release; a player that was never built is therefore not
    // built by RestoreGraph.
    m_bTemporarilyDestroyed = 1;
    ShowVideoWindows(false);
}

template <class T>
void CMpegPlayerAdvBase<T>::RestoreGraphWindows()
{
    int stream = m_pView ? m_pView->GetPreviewStreamIndex() : 0;
    ClampVideoPinIndex(&stream);
    // With two cameras and two streams the view binds the windows itself, since the single preview
    // stream would cover just one of them.
    if (m_pView && m_pView->HasTwoCameraItem() && m_pView->GetVideoStreamCount() == 2) {
        m_pView->AttachVideoWindows();
    } else if (stream >= 0) {
        const auto slot = m_mapVideoWindows.find(stream);
        if (slot != m_mapVideoWindows.end() && slot->second)
            SetVideoWindow(slot->second.data(), stream);
    }
    // Without a video pin the index is negative, and the windows hidden by the teardown stay
    // hidden.
    if (stream >= 0)
        ShowVideoWindows(true);
}

#include "CMpegPlayerAdvDecoders.ipp"
#include "CMpegPlayerAdvFilters.ipp"
#include "CMpegPlayerAdvGraph.ipp"
#include "CMpegPlayerAdvRender.ipp"

// The member bodies are in this source and the .ipp sources included above, so other code can link
// only against the two instantiations made here. A further graph type needs its own line, placed
// after the includes so that the definitions are known.
template class CMpegPlayerAdvBase<CGraphBase<CMpegPlayer>>;
template class CMpegPlayerAdvBase<CGraphBase<CTwinGraph>>;
