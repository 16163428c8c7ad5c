/*
 * Draws subtitles onto 32-bit RGB pictures as they pass through a filter with a video input, a
 * video output and a subtitle input. Subtitle packets go into a shared renderer stamped with media
 * time; each picture then waits for pending packets, is copied, drawn on at its own media time and
 * delivered. Pictures that cannot be drawn on, or that arrive while the renderer is inactive, go
 * downstream as the original sample. Segment, end-of-stream and flush calls on the video input are
 * forwarded to the output. Settings arrive through SetValue, where a side file loads at once but
 * placement, colour and font reach the renderer only with CommitChanges.
 */
#include "SubtitleOverlay.h"

#include "FfmpegError.h"
#include "FilterIds.h"
#include "SubtitleRenderer.h"

#include "platform/graph/MediaSample.h"
#include "platform/graph/SourceFilter.h"

#include <cstring>

namespace filters {

using namespace platform::graph;
using platform::ComPtr;
using platform::Variant;

namespace {

// Both signs of biHeight pass, positive for bottom-up rows and negative for top-down. The 32-bit
// test matters because receivePicture computes rows as width * 4 bytes.
bool isPicture(const AM_MEDIA_TYPE &type)
{
    BITMAPINFOHEADER bih;
    return type.majortype == MEDIATYPE_Video && type.subtype == MEDIASUBTYPE_RGB32 &&
           readBitmapInfoHeader(type, bih) && bih.biWidth > 0 && bih.biHeight != 0 && bih.biBitCount == 32;
}

} // namespace

OverlayVideoInput::OverlayVideoInput(SubtitleOverlay &overlay)
    : BaseInputPin(overlay, QStringLiteral("Video Input")), m_overlay(overlay)
{}

HRESULT OverlayVideoInput::checkMediaType(const AM_MEDIA_TYPE &type)
{
    return isPicture(type) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT OverlayVideoInput::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    BaseInputPin::NewSegment(start, stop, rate);
    // With no output connected, this and the other forwarding calls report success, so a missing
    // downstream pin is not an error for the upstream filter.
    return m_overlay.m_videoOut->isConnected() ? m_overlay.m_videoOut->deliverNewSegment(start, stop, rate) : S_OK;
}

HRESULT OverlayVideoInput::receive(IMediaSample *sample)
{
    return m_overlay.receivePicture(sample);
}

HRESULT OverlayVideoInput::endOfStream()
{
    return m_overlay.m_videoOut->isConnected() ? m_overlay.m_videoOut->deliverEndOfStream() : S_OK;
}

HRESULT OverlayVideoInput::beginFlush()
{
    return m_overlay.m_videoOut->isConnected() ? m_overlay.m_videoOut->deliverBeginFlush() : S_OK;
}

HRESULT OverlayVideoInput::endFlush()
{
    return m_overlay.m_videoOut->isConnected() ? m_overlay.m_videoOut->deliverEndFlush() : S_OK;
}

OverlayVideoOutput::OverlayVideoOutput(SubtitleOverlay &overlay)
    : BaseOutputPin(overlay, QStringLiteral("Video Output")), m_overlay(overlay)
{}

HRESULT OverlayVideoOutput::checkMediaType(const AM_MEDIA_TYPE &type)
{
    if (!m_overlay.m_videoIn->isConnected())
        return VFW_E_NOT_CONNECTED;
    // Pictures leave with the same size and layout they came in with, so the output can only carry
    // the exact type of the input connection.
    return sameMediaType(type, m_overlay.m_videoIn->connectionType()) ? S_OK : S_FALSE;
}

HRESULT OverlayVideoOutput::mediaTypeAt(int index, MediaType &type)
{
    if (index != 0 || !m_overlay.m_videoIn->isConnected())
        return VFW_S_NO_MORE_ITEMS;
    type = m_overlay.m_videoIn->connectionType();
    return S_OK;
}

HRESULT OverlayVideoOutput::queryPinInterface(const IID &iid, void **object)
{
    // Seeking is answered by the pin that feeds the video input, as this filter has no position of
    // its own. Without such a peer the request falls through to the base class.
    if (iid == IID_IMediaSeeking) {
        const ComPtr<IPin> upstream = m_overlay.m_videoIn->peer();
        if (upstream)
            return upstream->QueryInterface(iid, object);
    }
    return BaseOutputPin::queryPinInterface(iid, object);
}

OverlaySubtitleInput::OverlaySubtitleInput(SubtitleOverlay &overlay)
    : BaseInputPin(overlay, QStringLiteral("Subtitle Input")), m_overlay(overlay)
{}

HRESULT OverlaySubtitleInput::checkMediaType(const AM_MEDIA_TYPE &type)
{
    if (type.majortype != MEDIATYPE_Subtitle && type.majortype != MEDIATYPE_Text)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // A MEDIATYPE_Text type passes with any subtype, while MEDIATYPE_Subtitle needs one of the
    // listed ones. This is only a first check: completeConnect still refuses the type if the
    // renderer cannot open the stream.
    const bool known = type.majortype == MEDIATYPE_Text || type.subtype == MEDIASUBTYPE_UTF8 ||
                       type.subtype == MEDIASUBTYPE_SSA || type.subtype == MEDIASUBTYPE_ASS ||
                       type.subtype == MEDIASUBTYPE_ASS2 || type.subtype == MEDIASUBTYPE_VOBSUB;
    return known ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT OverlaySubtitleInput::completeConnect(platform::graph::IPin *peer)
{
    const HRESULT hr = BaseInputPin::completeConnect(peer);
    if (FAILED(hr))
        return hr;
    return m_overlay.m_renderer->openStream(connectionType()) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

void OverlaySubtitleInput::breakConnect()
{
    // The renderer is shared by the connected stream and the side file, so closing it here while a
    // side file is set would take that file's subtitles away too.
    if (m_overlay.m_sideFile.isEmpty())
        m_overlay.m_renderer->close();
    BaseInputPin::breakConnect();
}

HRESULT OverlaySubtitleInput::receive(IMediaSample *sample)
{
    std::uint8_t *data = nullptr;
    // A packet without data or times is dropped with S_OK, so one bad packet does not end the
    // subtitle stream.
    if (FAILED(sample->GetPointer(&data)))
        return S_OK;
    REFERENCE_TIME start = 0, stop = 0;
    if (FAILED(sample->GetTime(&start, &stop)))
        return S_OK;
    // A stop before the start becomes an empty interval at the start, so the renderer never
    // receives a negative duration.
    if (stop < start)
        stop = start;
    // Sample times are relative to the segment; the subtitles keep media time.
    m_overlay.m_renderer->addPacket(data, static_cast<std::size_t>(std::max(sample->GetActualDataLength(), 0)),
                                    m_segmentStart + start, m_segmentStart + stop);
    return S_OK;
}

HRESULT OverlaySubtitleInput::endFlush()
{
    m_overlay.m_renderer->flush();
    return S_OK;
}

// The pins receive a reference to a filter still under construction. Their constructors here only
// pass it on and keep it, because sibling pins and the renderer may not exist yet.
SubtitleOverlay::SubtitleOverlay()
    : BaseFilter(CLSID_KvnSubtitleOverlay), m_videoIn(std::make_unique<OverlayVideoInput>(*this)),
      m_videoOut(std::make_unique<OverlayVideoOutput>(*this)),
      m_subtitleIn(std::make_unique<OverlaySubtitleInput>(*this)), m_renderer(std::make_unique<SubtitleRenderer>())
{}

SubtitleOverlay::~SubtitleOverlay() = default;

BasePin *SubtitleOverlay::pin(int index)
{
    switch (index) {
    case 0:
        return m_videoIn.get();
    case 1:
        return m_videoOut.get();
    case 2:
        return m_subtitleIn.get();
    default:
        return nullptr;
    }
}

HRESULT SubtitleOverlay::receivePicture(IMediaSample *sample)
{
    if (!m_videoOut->isConnected())
        return S_OK;
    BITMAPINFOHEADER bih;
    std::uint8_t *data = nullptr;
    const std::int32_t length = sample->GetActualDataLength();
    if (!readBitmapInfoHeader(m_videoIn->connectionType(), bih) || FAILED(sample->GetPointer(&data)))
        return m_videoOut->deliver(sample);
    const int width = bih.biWidth, height = std::abs(bih.biHeight);
    const std::size_t bytes = std::size_t(width) * std::size_t(height) * 4;
    REFERENCE_TIME start = 0, stop = 0;
    // The wait comes before active() and render(), so packets that arrive during it count for this
    // picture.
    waitForSubtitles();
    if (length < static_cast<std::int32_t>(bytes) || FAILED(sample->GetTime(&start, &stop)) ||
        !m_renderer->active())
        return m_videoOut->deliver(sample);
    // The picture is drawn on in a copy: the upstream sample may be held by others.
    ComPtr<MediaSample> out = MediaSample::create(bytes);
    if (!out)
        return E_OUTOFMEMORY;
    std::uint8_t *target = nullptr;
    out->GetPointer(&target);
    std::memcpy(target, data, bytes);
    // Bottom-up pictures are drawn on through a negative stride from their last row.
    const int stride = bih.biHeight > 0 ? -width * 4 : width * 4;
    // For a 640x480 bottom-up picture, bytes is 1228800 and the stride -2560. The top row then
    // starts at offset 1226240, and 479 steps back lead to offset 0, the bottom row.
    std::uint8_t *top = bih.biHeight > 0 ? target + bytes - std::size_t(width) * 4 : target;
    // Rendering uses media time, matching the times given to addPacket. With a segment start of
    // 600000000 (60 s) and a sample start of 20000000 (2 s), subtitles for 62 s are drawn.
    m_renderer->render(top, width, height, stride, m_videoIn->segmentStart() + start);
    out->SetActualDataLength(static_cast<std::int32_t>(bytes));
    // The copy keeps the segment-relative times of the original, not the media time used for
    // drawing, along with its sync and discontinuity flags.
    out->SetTime(&start, &stop);
    out->SetSyncPoint(sample->IsSyncPoint() == S_OK);
    out->SetDiscontinuity(sample->IsDiscontinuity() == S_OK);
    return m_videoOut->deliver(out.get());
}

void SubtitleOverlay::waitForSubtitles()
{
    // A source delivers each stream on a thread of its own: the subtitles read before this picture
    // may still be on their way, and drawing without them would miss the line of the moment.
    const ComPtr<IPin> peer = m_subtitleIn->peer();
    // Only a SourceOutputPin offers the queue count and the wait. With any other peer, or none,
    // the picture is drawn with whatever the renderer already holds.
    auto *source = dynamic_cast<SourceOutputPin *>(peer.get());
    if (!source)
        return;
    // The count is read once, before waiting. The predicate turns true on a video flush or a stop,
    // so that the streaming thread is not held back by subtitles then.
    source->waitDelivered(source->queuedCount(),
                          [this] { return m_videoIn->isFlushing() || state() == State_Stopped; });
}

HRESULT SubtitleOverlay::queryFilterInterface(const IID &iid, void **object)
{
    if (iid == IID_IModuleConfig) {
        *object = static_cast<IModuleConfig *>(this);
        // The caller receives a counted reference, as COM requires of QueryInterface, and must
        // release it.
        AddRef();
        return S_OK;
    }
    return BaseFilter::queryFilterInterface(iid, object);
}

HRESULT SubtitleOverlay::SetValue(const GUID *parameter, const Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    platform::ScopedLock lock(filterLock());
    if (*parameter == kSubtitleSideFile) {
        const QString path = value->toText();
        // The file is loaded right away, not at CommitChanges. The path is stored only after
        // success, so a failed load leaves the previous m_sideFile, which breakConnect and
        // GetValue read.
        const HRESULT hr = m_renderer->loadSideFile(path);
        if (FAILED(hr)) {
            qCWarning(lcFilters, "the subtitle side file cannot be read: %s", qUtf8Printable(path));
            return hr;
        }
        m_sideFile = path;
        return S_OK;
    }
    if (*parameter == kSubtitlePlacement) {
        const platform::ByteRef ref = value->toBytes();
        // A value without bytes switches the custom placement off. Otherwise the first 8 bytes
        // hold x and then y, 4 bytes each, stored as given and clamped in CommitChanges.
        if (!ref.data) {
            m_placementSet = false;
            return S_OK;
        }
        if (ref.size < 8)
            return E_INVALIDARG;
        std::memcpy(&m_placementX, ref.data, 4);
        std::memcpy(&m_placementY, static_cast<const std::uint8_t *>(ref.data) + 4, 4);
        m_placementSet = true;
        return S_OK;
    }
    if (*parameter == kSubtitleColor) {
        bool ok = false;
        const std::uint32_t color = value->toUInt32(&ok);
        if (!ok)
            return E_INVALIDARG;
        m_color = color;
        return S_OK;
    }
    if (*parameter == kSubtitleFont) {
        const platform::ByteRef ref = value->toBytes();
        if (!ref.data) {
            m_fontSet = false;
            return S_OK;
        }
        // A longer block is accepted, but only the first m_font.size() bytes are kept; a shorter
        // one is refused before the stored font changes.
        if (ref.size < m_font.size())
            return E_INVALIDARG;
        std::memcpy(m_font.data(), ref.data, m_font.size());
        m_fontSet = true;
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT SubtitleOverlay::GetValue(const GUID *parameter, Variant *value)
{
    if (!parameter || !value)
        return E_POINTER;
    platform::ScopedLock lock(filterLock());
    if (*parameter == kSubtitleSideFile) {
        *value = Variant(m_sideFile);
        return S_OK;
    }
    if (*parameter == kSubtitleColor) {
        *value = Variant(m_color);
        return S_OK;
    }
    // Placement and font can be set but not read back, so asking for them ends here like an
    // unknown parameter.
    return E_INVALIDARG;
}

// Hands the stored settings to the renderer as one look, so several SetValue calls take effect
// together. The argument is ignored.
HRESULT SubtitleOverlay::CommitChanges(Variant *)
{
    platform::ScopedLock lock(filterLock());
    SubtitleLook look;
    look.placement = m_placementSet;
    // Positions are limited to 0 to 100: a stored x of 120 reaches the renderer as 100, while
    // m_placementX itself stays 120.
    look.x = std::clamp(m_placementX, 0, 100);
    look.y = std::clamp(m_placementY, 0, 100);
    look.color = m_color;
    look.font = m_fontSet;
    look.logFont = m_font;
    m_renderer->setLook(look);
    return S_OK;
}

} // namespace filters
