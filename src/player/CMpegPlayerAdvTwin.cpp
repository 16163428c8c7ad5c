/*
 * Builds and tears down a video-only filter chain inside a graph that another player owns. Init
 * clears the old chain, creates and connects the new one and hides its windows; it needs a graph
 * shared beforehand. Reset takes the chain out of a living graph, while DropGraph forgets it once
 * that graph is gone.
 */
#include "CMpegPlayerAdvTwin.h"

#include "PinPredicates.h"
#include "PlayerLog.h"

#include <deque>

using namespace platform::graph;
using platform::ComPtr;
using player::logLine;

CMpegPlayerAdvTwin::CMpegPlayerAdvTwin(IPlayerView *view) : Base(view)
{
    m_bVideoOnly = 1;
}

CMpegPlayerAdvTwin::~CMpegPlayerAdvTwin()
{
    CMpegPlayerAdvTwin::Reset();
}

void CMpegPlayerAdvTwin::SetPath(const QString &path, const QString &indexPath,
                                 const std::vector<const CMediaTypeChecker *> *sourceProbes)
{
    Base::SetPath(path, indexPath, sourceProbes);
}

void CMpegPlayerAdvTwin::Reset()
{
    // The branches are reached through the splitter's pins, so they are removed before Base::Reset
    // runs. Pins are gathered first, so that removing filters cannot disturb the enumeration.
    if (m_pSplitter && *m_pSplitter && get()) {
        std::deque<DSUtils::CDSPin> pins;
        m_pSplitter->GetPins(pins);
        for (DSUtils::CDSPin &pin : pins) {
            if (IsConnectedOutputPin(pin.get()))
                (void)RemoveDownstreamFilters(pin.get());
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
    // From here HasGraph is false, and Init fails with E_POINTER until a graph is shared again.
    ShareGraph(nullptr);
}

HRESULT CMpegPlayerAdvTwin::CreateFilters()
{
    if (!get())
        return E_POINTER;
    return CreatePlayerFilters();
}

HRESULT CMpegPlayerAdvTwin::BuildGraph()
{
    if (!get())
        return E_POINTER;
    return BuildPlayerGraph();
}

HRESULT CMpegPlayerAdvTwin::Init()
{
    logLine(u"CMpegPlayerAdvTwin::Init");
    // Cleared before the teardown, so a failure at any later step leaves the twin reading as
    // uninitialized.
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
        // A stream whose window lookup fails is skipped; it does not fail Init.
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
