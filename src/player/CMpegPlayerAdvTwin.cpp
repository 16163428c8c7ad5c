#include "CMpegPlayerAdvTwin.h"

#include "PinPredicates.h"
#include "PlayerLog.h"

#include <deque>

using namespace platform::graph;
using platform::ComPtr;
using player::logLine;

namespace {

// Takes every filter downstream of an output pin out of the graph, furthest first.
void removeDownstream(IFilterGraph *graph, IPin *output)
{
    ComPtr<IPin> peer;
    if (!graph || !output || FAILED(output->ConnectedTo(peer.put())) || !peer)
        return;
    PIN_INFO info{};
    if (FAILED(peer->QueryPinInfo(&info)))
        return;
    const ComPtr<IBaseFilter> next = ComPtr<IBaseFilter>::attach(info.pFilter);
    if (!next)
        return;
    std::deque<DSUtils::CDSPin> pins;
    DSUtils::CDSFilter(next.get()).GetPins(pins);
    for (DSUtils::CDSPin &pin : pins) {
        if (IsConnectedOutputPin(pin.get()))
            removeDownstream(graph, pin.get());
    }
    graph->RemoveFilter(next.get());
}

} // namespace

CMpegPlayerAdvTwin::CMpegPlayerAdvTwin(IPlayerView *view) : Base(view)
{
    m_bVideoOnly = 1;
}

CMpegPlayerAdvTwin::~CMpegPlayerAdvTwin()
{
    CMpegPlayerAdvTwin::Reset();
}

void CMpegPlayerAdvTwin::SetPath(const QString &path, const QString &indexPath,
                                 const std::vector<CMediaTypeChecker *> *sourceProbes)
{
    Base::SetPath(path, indexPath, sourceProbes);
}

void CMpegPlayerAdvTwin::Reset()
{
    if (m_pSplitter && *m_pSplitter && get()) {
        std::deque<DSUtils::CDSPin> pins;
        m_pSplitter->GetPins(pins);
        for (DSUtils::CDSPin &pin : pins) {
            if (IsConnectedOutputPin(pin.get()))
                removeDownstream(get(), pin.get());
        }
    }
    Base::Reset();
    m_bHasVideo = m_bHasAudio = m_bHasSubtitles = 0;
    m_bInitialized = 0;
}

void CMpegPlayerAdvTwin::DropGraph()
{
    // The filters went with the graph they stood in; only the wrappers and the reference are left.
    m_pSplitter = nullptr;
    ReleaseSourceFilters();
    m_pVideoWindow = nullptr;
    m_pBasicAudio = nullptr;
    m_bHasVideo = m_bHasAudio = m_bHasSubtitles = 0;
    m_bInitialized = 0;
    ShareGraph(nullptr);
}

HRESULT CMpegPlayerAdvTwin::CreateFilters()
{
    // Stand-in until the container-specific builder serves the twin: the registry's source for the
    // file, and the demultiplexer intelligent connect puts behind it.
    if (!get())
        return E_POINTER;
    ComPtr<IBaseFilter> source;
    HRESULT hr = get()->AddSourceFilter(reinterpret_cast<const char16_t *>(m_strSourceFile.utf16()),
                                        u"Second camera source", source.put());
    if (FAILED(hr))
        return hr;
    m_fFileSourceFilter = source.get();
    if (m_fFileSourceFilter.GetPinCount([](IPin *pin) { return IsVideoOutputPin(pin) ? 1 : 0; }) > 0) {
        m_pSplitter = &m_fFileSourceFilter;
    } else {
        DSUtils::CDSPin stream = m_fFileSourceFilter.GetPin(0, [](IPin *pin) { return IsOutputPin(pin) ? 1 : 0; });
        if (!stream)
            return E_FAIL;
        if (FAILED(hr = get()->Render(stream.get())))
            return hr;
        ComPtr<IPin> peer;
        PIN_INFO info{};
        if (FAILED(hr = stream->ConnectedTo(peer.put())) || FAILED(hr = peer->QueryPinInfo(&info)))
            return hr;
        m_fMP4Dmx = DSUtils::CDSFilter(ComPtr<IBaseFilter>::attach(info.pFilter).get());
        m_pSplitter = &m_fMP4Dmx;
        // Video only: whatever was rendered from the other outputs goes again.
        std::deque<DSUtils::CDSPin> pins;
        m_pSplitter->GetPins(pins);
        for (DSUtils::CDSPin &pin : pins) {
            if (IsConnectedOutputPin(pin.get()) && !IsVideoOutputPin(pin.get()))
                removeDownstream(get(), pin.get());
        }
    }
    m_nVideoPins = m_pSplitter->GetPinCount([](IPin *pin) { return IsVideoOutputPin(pin) ? 1 : 0; });
    return m_nVideoPins > 0 ? S_OK : VFW_E_CANNOT_RENDER;
}

HRESULT CMpegPlayerAdvTwin::BuildGraph()
{
    if (!m_pSplitter)
        return E_POINTER;
    HRESULT hr = S_OK;
    std::deque<DSUtils::CDSPin> pins;
    m_pSplitter->GetPins(pins);
    for (DSUtils::CDSPin &pin : pins) {
        if (IsVideoOutputPin(pin.get()) && !IsConnectedOutputPin(pin.get()))
            hr = get()->Render(pin.get());
    }
    if (SUCCEEDED(hr))
        m_bHasVideo = 1;
    return hr;
}

HRESULT CMpegPlayerAdvTwin::Init()
{
    logLine(u"CMpegPlayerAdvTwin::Init");
    m_bInitialized = 0;
    Reset();
    HRESULT hr = CreateFilters();
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = BuildGraph()))
        return hr;
    if (FAILED(hr = QueryInterfaces()))
        return hr;
    if (m_pVideoWindow) {
        // Parked outside the view until SetVideoWindow attaches it.
        m_pVideoWindow->put_Left(-200);
        m_pVideoWindow->put_Width(0);
        m_pVideoWindow->put_Height(0);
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
    m_bInitialized = 1;
    return hr;
}
