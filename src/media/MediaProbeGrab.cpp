// The probe's measurements that need samples to flow: ASF stream ends, first video bytes, MPEG
// audio frames in AVI files and AVI text subtitles.
#include "CMediaTypeChecker.h"

#include "CAviTextSubtitle.h"
#include "CCustomDmp.h"
#include "CParseFrame.h"

#include "core/Globals.h"

#include "platform/graph/FilterRegistry.h"
#include "platform/graph/SampleGrabber.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

namespace {

using namespace platform::graph;
using platform::ComPtr;

// The runs of the probe graph: the stream grabs wait this long at most, the first video bytes (a
// whole 30-second run when the stream is short of 1 MiB) and the ASF end a little longer. The run
// over an ASF file's last five seconds ends within a tenth of a second on an idle machine; cut off
// on a busy one, it would measure a shorter file.
constexpr std::int32_t kGrabWaitMs = 1000;
constexpr std::int32_t kFirstBytesWaitMs = 10'000;
constexpr std::int32_t kAsfEndWaitMs = 10'000;
constexpr std::int64_t kGrabSpan = 300'000'000;   // 30 s in 100-ns units
constexpr std::int64_t kAsfEndSpan = 50'000'000;  // 5 s
constexpr std::size_t kGrabBlockSize = 1'048'576; // 1 MiB

// Callbacks live on the stack or heap of the step that sets them; the grabber keeps no reference.
class GrabCallbackBase : public ISampleGrabberCB
{
public:
    // The pointer is given out without being counted, because AddRef and Release keep no count
    // here. An unknown interface sets the out-pointer to null before the call fails.
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        if (iid == platform::IID_IUnknown || iid == IID_ISampleGrabberCB) {
            *object = static_cast<ISampleGrabberCB *>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOTIMPL;
    }
    // The counts are fixed, so Release never deletes the object: it lives as long as the variable
    // or unique_ptr that holds it. The grab methods therefore take the callback off the grabber
    // before the object goes away.
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 0; }
    // The grabs register with method 1, which makes the grabber call BufferCB, so this one has
    // nothing to do.
    HRESULT SampleCB(double, IMediaSample *) override { return E_NOTIMPL; }
};

// Collects up to 1 MiB of one stream; a full block aborts the run. Written on the one streaming
// thread of the grabbed stream, read after the graph stopped.
class SampleGrabberCB final : public GrabCallbackBase
{
public:
    // The block has its full size from the start, filled with zeros. BufferCB therefore never
    // reallocates on the streaming thread, and m_filled alone tells how much of the block is
    // stream data.
    explicit SampleGrabberCB(IGraphBuilder *graph) : m_block(kGrabBlockSize), m_graph(graph) {}

    HRESULT BufferCB(double, std::uint8_t *buffer, std::int32_t length) override
    {
        // Buffers may still arrive between the full block and the stop of the graph; they are
        // dropped here.
        if (m_done || !buffer || length <= 0)
            return S_OK;
        // Only what fits is taken. With 1,000,000 bytes held and a buffer of 100,000, room is
        // 48,576: that much is copied, the other 51,424 bytes are dropped and the block is exactly
        // full.
        const std::size_t room = m_block.size() - m_filled;
        const std::size_t copied = std::min(room, static_cast<std::size_t>(length));
        std::memcpy(m_block.data() + m_filled, buffer, copied);
        m_filled += copied;
        if (m_filled == m_block.size()) {
            // The abort event wakes WaitForCompletion in runFor, which then stops the graph from
            // the waiting thread. A stop from here would have the streaming thread wait for
            // itself. Without an event sink the run lasts until its own end or its time limit.
            if (auto sink = ComPtr<IGraphBuilder>(m_graph).as<IMediaEventSink>(IID_IMediaEventSink))
                (void)sink->Notify(EC_ERRORABORT, VFW_E_BUFFER_OVERFLOW, 0);
            m_done = 1;
        }
        return S_OK;
    }

    const std::vector<std::uint8_t> &block() const { return m_block; }
    // Only this many bytes at the front of block() come from the stream; the rest are still the
    // initial zeros.
    std::size_t filled() const { return m_filled; }

private:
    std::vector<std::uint8_t> m_block;
    std::size_t m_filled = 0;
    IGraphBuilder *m_graph; // not referenced: the probe holds the graph
    std::atomic<int> m_done{0};
};

// The largest sample time of one stream.
class SampleGrabberForWMVGetMaxTime final : public GrabCallbackBase
{
public:
    explicit SampleGrabberForWMVGetMaxTime(const AM_MEDIA_TYPE &mt) : m_mediaType(mt) {}

    HRESULT BufferCB(double sampleTime, std::uint8_t *, std::int32_t) override
    {
        // The grabber gives seconds and the probe counts in 100-ns units: 4.96 s becomes
        // 49,600,000. Taking the maximum keeps the result right when samples come out of time
        // order, and the initial 0 means that a negative time never counts.
        const double time = std::max(sampleTime * 10'000'000.0, static_cast<double>(m_largest.load()));
        m_largest = static_cast<std::int64_t>(time);
        return S_OK;
    }

    std::int64_t largest() const { return m_largest; }
    const MediaType &mediaType() const { return m_mediaType; }

private:
    std::atomic<std::int64_t> m_largest{0};
    // The type the grabber was set up with; its major type later tells which measurements belong
    // to video.
    MediaType m_mediaType;
};

// The four control interfaces of one graph, queried together. Callers check complete() before
// anything else, because runFor uses the pointers without testing them.
struct GrabGraphControls
{
    ComPtr<IMediaEvent> event;
    ComPtr<IMediaSeeking> seeking;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaFilter> filter;

    explicit GrabGraphControls(IGraphBuilder *graph)
    {
        const ComPtr<IGraphBuilder> g(graph);
        event = g.as<IMediaEvent>(IID_IMediaEvent);
        seeking = g.as<IMediaSeeking>(IID_IMediaSeeking);
        control = g.as<IMediaControl>(IID_IMediaControl);
        filter = g.as<IMediaFilter>(IID_IMediaFilter);
    }
    bool complete() const { return event && seeking && control && filter; }

    // Runs without a clock until the run completes or the wait ends, then stops. The completion of
    // an earlier run may still wait in the event queue: it is read off first.
    void runFor(std::int32_t waitMs) const
    {
        (void)filter->SetSyncSource(nullptr);
        // With a timeout of 0, GetEvent fails at once when the queue is empty, which ends the
        // loop. The limit of 1024 keeps a graph that goes on posting events from holding the probe
        // here.
        std::int32_t pending = 0;
        for (int i = 0; i < 1024 && event->GetEvent(&pending, nullptr, nullptr, 0) == S_OK; ++i)
            (void)event->FreeEventParams(pending, 0, 0);
        if (SUCCEEDED(control->Run())) {
            // The code is not looked at: a finished stream, an abort from a full block and a
            // timeout all lead to the same stop. Callers judge the run by what their callback
            // collected.
            std::int32_t code = 0;
            (void)event->WaitForCompletion(waitMs, &code);
        }
        (void)control->Stop();
    }
};

// The first pin of the wanted direction, or an empty pointer when the filter has none. That is
// enough for the grabber and the dump, of which the probe uses one pin per direction.
ComPtr<IPin> pinOf(IBaseFilter *filter, PIN_DIRECTION wanted)
{
    std::vector<ComPtr<IPin>> pins;
    (void)CollectFilterPins(filter, nullptr, pins);
    for (ComPtr<IPin> &pin : pins) {
        PIN_DIRECTION direction;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == wanted)
            return pin;
    }
    return {};
}

// Empty for a null pin as well as for an unconnected one, so callers can pass on the result of
// another lookup without testing it first.
ComPtr<IPin> peerOf(IPin *pin)
{
    ComPtr<IPin> peer;
    if (pin)
        (void)pin->ConnectedTo(peer.put());
    return peer;
}

// A plain function, so that CollectFilterPins can take it as its predicate.
bool isConnectedOutputPin(IPin *pin)
{
    PIN_DIRECTION direction;
    return pin && SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT && peerOf(pin);
}

// A grabber between `pin` and `downstream`: connected with the type, or failing that with any type
// the two pins agree on.
HRESULT insertBetween(IGraphBuilder *graph, IPin *pin, IPin *grabberIn, IPin *grabberOut, IPin *downstream,
                      const AM_MEDIA_TYPE *mt)
{
    // The upstream half is connected first, and if it fails the downstream half is not tried. If
    // only the second half fails, the first stays connected and the caller has to take the grabber
    // out again.
    HRESULT hr = graph->ConnectDirect(pin, grabberIn, mt);
    if (FAILED(hr))
        hr = graph->ConnectDirect(pin, grabberIn, nullptr);
    if (FAILED(hr))
        return hr;
    hr = graph->ConnectDirect(grabberOut, downstream, mt);
    if (FAILED(hr))
        hr = graph->ConnectDirect(grabberOut, downstream, nullptr);
    return hr;
}

} // namespace

// Puts a grabber behind each connected output of the demultiplexer, plays the end of the file
// once, takes the largest sample time of each stream and then joins the pins again. The early
// returns leave both results as the caller had them.
void CMediaTypeChecker::CalcLastSampleStartTimeForAllStreams(std::int64_t *all, std::int64_t *video)
{
    if (!all || !video || !m_pGraphBuilder || !m_demultiplexer)
        return;
    IGraphBuilder *graph = m_pGraphBuilder.get();
    const GrabGraphControls controls(graph);
    if (!controls.complete())
        return;

    // What one stream needs to be measured and afterwards restored.
    struct Grab
    {
        ComPtr<IPin> pin;
        ComPtr<IBaseFilter> grabber;
        // On the heap because the grabber is given the bare address: the vector may move its
        // elements as it grows, but the callback must stay where it is.
        std::unique_ptr<SampleGrabberForWMVGetMaxTime> measure;
    };
    // The pins are collected before the graph is changed. Unconnected outputs are left out, since
    // a grabber can only go between a pin and its present peer.
    std::vector<ComPtr<IPin>> pins;
    (void)CollectFilterPins(m_demultiplexer.get(), isConnectedOutputPin, pins);
    std::vector<Grab> grabs;
    for (const ComPtr<IPin> &pin : pins) {
        ComPtr<IBaseFilter> grabber;
        // The connection has not been touched yet, so this stream is merely left unmeasured.
        if (FAILED(createInstance(CLSID_SampleGrabber, IID_IBaseFilter, grabber.putVoid())))
            continue;
        (void)graph->AddFilter(grabber.get(), u"GrabberFilter");
        ComPtr<ISampleGrabber> control = grabber.as<ISampleGrabber>(IID_ISampleGrabber);
        // The peer has to be read before the disconnects; afterwards the pin no longer knows it.
        const ComPtr<IPin> downstream = peerOf(pin.get());
        (void)graph->Disconnect(pin.get());
        (void)graph->Disconnect(downstream.get());
        const ComPtr<IPin> grabberIn = pinOf(grabber.get(), PINDIR_INPUT);
        const ComPtr<IPin> grabberOut = pinOf(grabber.get(), PINDIR_OUTPUT);
        // That pin stays unconnected.
        auto dropGrabber = [&](const char16_t *step, HRESULT failure) {
            g_Logger.WriteText(u"CMediaTypeChecker::CalcLastSampleStartTimeForAllStreams failed ")
                .WriteText(step)
                .WriteText(u" hr=")
                .WriteHex(static_cast<std::uint32_t>(failure))
                .WriteText(u"\r\n");
            (void)graph->RemoveFilter(grabber.get());
        };

        // Takes the first type the pin offers that is not FORMAT_VideoInfo2, a format the
        // DirectShow sample grabber does not connect with.
        ComPtr<IEnumMediaTypes> types;
        HRESULT hr = pin->EnumMediaTypes(types.put());
        MediaType chosen;
        bool found = false;
        if (SUCCEEDED(hr) && types) {
            AM_MEDIA_TYPE *mt = nullptr;
            std::uint32_t fetched = 0;
            while ((hr = types->Next(1, &mt, &fetched)) == S_OK && mt) {
                const bool usable = mt->formattype != FORMAT_VideoInfo2;
                // The type is copied before DeleteMediaType frees it. Each type the enumerator
                // hands out is freed, whether it is usable or not.
                if (usable)
                    chosen = *mt;
                DeleteMediaType(mt);
                mt = nullptr;
                if (usable) {
                    found = true;
                    break;
                }
            }
        }
        // When the list simply ran out, hr is the enumerator's last answer, so the logged value
        // can be a success code.
        if (!found || !control || !grabberIn || !grabberOut) {
            dropGrabber(u"pSplitterOutputPin->EnumMediaTypes", hr);
            continue;
        }
        (void)control->SetMediaType(&chosen);
        hr = insertBetween(graph, pin.get(), grabberIn.get(), grabberOut.get(), downstream.get(), &chosen);
        if (FAILED(hr)) {
            dropGrabber(u"connect pSplitterOutputPin, pGrabberInputPin", hr);
            continue;
        }
        // A separate callback for each stream, so the largest time of one stream does not mix with
        // that of another.
        auto measure = std::make_unique<SampleGrabberForWMVGetMaxTime>(chosen);
        (void)control->SetCallback(measure.get(), 1);
        (void)control->SetOneShot(false);
        grabs.push_back({pin, grabber, std::move(measure)});
    }

    // Stays 0 when the graph cannot tell its duration; the range below then starts at 0 too.
    REFERENCE_TIME duration = 0;
    (void)controls.seeking->GetDuration(&duration);
    // A file of 60 s (600,000,000) is played from 550,000,000. For a file shorter than five
    // seconds the difference is negative and the run starts at 0.
    REFERENCE_TIME start = std::max<REFERENCE_TIME>(duration - kAsfEndSpan, 0);
    // Passed with the no-positioning flag, so it does not change the graph's stop position.
    REFERENCE_TIME stop = duration;
    (void)controls.seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_NoPositioning);
    controls.runFor(kAsfEndWaitMs);

    // Undoes the insertion stream by stream. The peer is now found through the grabber's output,
    // and again it must be read before the disconnects.
    for (Grab &grab : grabs) {
        const ComPtr<IPin> grabberOut = pinOf(grab.grabber.get(), PINDIR_OUTPUT);
        const ComPtr<IPin> grabberIn = pinOf(grab.grabber.get(), PINDIR_INPUT);
        const ComPtr<IPin> downstream = peerOf(grabberOut.get());
        (void)graph->Disconnect(grab.pin.get());
        (void)graph->Disconnect(grabberIn.get());
        (void)graph->Disconnect(grabberOut.get());
        (void)graph->Disconnect(downstream.get());
        (void)graph->RemoveFilter(grab.grabber.get());
        // The measure still lives in grabs at this point, so the grabber never holds an address
        // that has ended.
        if (auto control = grab.grabber.as<ISampleGrabber>(IID_ISampleGrabber))
            (void)control->SetCallback(nullptr, 1);
        // Connect, unlike ConnectDirect, lets the graph put in further filters if the two pins do
        // not agree directly.
        if (downstream)
            (void)graph->Connect(grab.pin.get(), downstream.get());
    }

    // Samples are stamped from the start of the run: the start makes them positions in the file.
    *all = 0;
    *video = 0;
    bool sawVideo = false;
    for (const Grab &grab : grabs) {
        // With a start of 550,000,000 and a largest time of 49,600,000, the last sample begins at
        // 599,600,000, or 59.96 s. A stream that delivered nothing counts as the start itself.
        const std::int64_t time = grab.measure->largest() + start;
        *all = std::max(*all, time);
        if (grab.measure->mediaType().majortype == MEDIATYPE_Video) {
            sawVideo = true;
            *video = std::max(*video, time);
        }
    }
    // -1 tells "no video stream was measured" from a video time of 0. CollectStreamInfo extends
    // the duration only for values above 0.
    if (!sawVideo)
        *video = -1;
}

// Collects up to 1 MiB of the first connected stream of the kind, beginning at `start`, and
// returns the number of bytes. The buffer is cleared first, so a failure leaves it empty and
// returns 0. The graph is joined again at the end, which lets the method be called repeatedly.
std::int32_t CMediaTypeChecker::GrabStreamData(int kind, std::vector<std::uint8_t> &buffer, std::int64_t start)
{
    buffer.clear();
    if (!m_pGraphBuilder || !m_demultiplexer)
        return 0;
    IGraphBuilder *graph = m_pGraphBuilder.get();
    const GrabGraphControls controls(graph);
    if (!controls.complete())
        return 0;
    // The run ends at whichever comes first: 30 seconds of stream, a full block or the one-second
    // wait.
    REFERENCE_TIME from = start;
    REFERENCE_TIME to = start + kGrabSpan;
    (void)controls.seeking->SetPositions(&from, AM_SEEKING_AbsolutePositioning, &to, AM_SEEKING_AbsolutePositioning);

    ComPtr<IBaseFilter> grabber;
    if (FAILED(createInstance(CLSID_SampleGrabber, IID_IBaseFilter, grabber.putVoid())))
        return 0;
    (void)graph->AddFilter(grabber.get(), u"GrabberFilter");
    ComPtr<ISampleGrabber> control = grabber.as<ISampleGrabber>(IID_ISampleGrabber);
    // Only the major type is given, so any audio or video format will do. Data streams come with
    // one of two major types, text or subtitle, and therefore leave it open with GUID_NULL.
    MediaType wanted;
    wanted.majortype = kind == kStreamAudio ? MEDIATYPE_Audio : kind == kStreamVideo ? MEDIATYPE_Video : GUID_NULL;
    if (control)
        (void)control->SetMediaType(&wanted);

    const ComPtr<IPin> pin = FindStreamPin(nullptr, m_demultiplexer.get(), 1, kind, PINDIR_OUTPUT, 1);
    const ComPtr<IPin> grabberIn = pinOf(grabber.get(), PINDIR_INPUT);
    const ComPtr<IPin> grabberOut = pinOf(grabber.get(), PINDIR_OUTPUT);
    // Checked before the first disconnect, so taking the grabber out is all there is to undo.
    if (!pin || !control || !grabberIn || !grabberOut) {
        // The probe graph stays as it was.
        (void)graph->RemoveFilter(grabber.get());
        return 0;
    }
    const ComPtr<IPin> downstream = peerOf(pin.get());
    (void)graph->Disconnect(pin.get());
    (void)graph->Disconnect(downstream.get());
    (void)insertBetween(graph, pin.get(), grabberIn.get(), grabberOut.get(), downstream.get(), &wanted);

    // The callback is on the stack: it has to be taken off the grabber before the method returns.
    SampleGrabberCB callback(graph);
    (void)control->SetCallback(&callback, 1);
    (void)control->SetOneShot(false);
    (void)control->SetBufferSamples(true);
    controls.runFor(kGrabWaitMs);
    // Read after runFor has stopped the graph, when the streaming thread no longer writes. Only
    // the filled part is copied, not the zeros behind it.
    buffer.assign(callback.block().begin(), callback.block().begin() + static_cast<std::ptrdiff_t>(callback.filled()));
    (void)control->SetCallback(nullptr, 1);

    (void)graph->Disconnect(pin.get());
    (void)graph->Disconnect(grabberIn.get());
    (void)graph->Disconnect(grabberOut.get());
    (void)graph->Disconnect(downstream.get());
    (void)graph->RemoveFilter(grabber.get());
    // FindStreamPin looks for a connected pin, so the next grab finds this stream only if it is
    // joined again.
    if (downstream)
        (void)graph->Connect(pin.get(), downstream.get());
    // The block size limits the value to 1,048,576, so it fits the return type.
    return static_cast<std::int32_t>(buffer.size());
}

// Copies the first `length` bytes of the first video stream. The stream's downstream filter is
// swapped for a dump filter during the run, so the bytes arrive as the demultiplexer delivers
// them. A run that brings fewer than four bytes fails; where `length` exceeds what came in, the
// rest is zeros.
HRESULT CMediaTypeChecker::GrabFirstVideoBytes(std::uint8_t *buffer, std::int32_t length)
{
    if (!buffer)
        return E_POINTER;
    if (!m_pGraphBuilder || !m_demultiplexer || length < 0)
        return E_FAIL;
    IGraphBuilder *graph = m_pGraphBuilder.get();
    const GrabGraphControls controls(graph);
    if (!controls.complete())
        return E_FAIL;
    (void)controls.filter->SetSyncSource(nullptr);

    // The constructor reports its own failure through hr, so hr is tested before the filter joins
    // the graph.
    HRESULT hr = S_OK;
    auto dump = ComPtr<IBaseFilter>::attach(new DShowUtilsLib::CCustomDmp(nullptr, &hr));
    if (FAILED(hr))
        return hr;
    (void)graph->AddFilter(dump.get(), u"GrabberFilter");
    ComPtr<ISampleGrabber> control = dump.as<ISampleGrabber>(IID_ISampleGrabber);
    SampleGrabberCB callback(graph);
    if (control)
        (void)control->SetCallback(&callback, 1);

    const ComPtr<IPin> pin = FindStreamPin(nullptr, m_demultiplexer.get(), 1, kStreamVideo, PINDIR_OUTPUT, 1);
    const ComPtr<IPin> dumpPin = pinOf(dump.get(), PINDIR_INPUT);
    // As in GrabStreamData, this comes before the first disconnect. The callback is on the stack
    // and is taken off on this way out too.
    if (!pin || !dumpPin || !control) {
        if (control)
            (void)control->SetCallback(nullptr, 1);
        (void)graph->RemoveFilter(dump.get());
        return E_FAIL;
    }
    const ComPtr<IPin> downstream = peerOf(pin.get());
    ComPtr<IBaseFilter> downstreamFilter;
    if (downstream) {
        // QueryPinInfo returns the filter with a reference added. attach takes that reference
        // over, and it keeps the filter alive while it is out of the graph.
        PIN_INFO info;
        if (SUCCEEDED(downstream->QueryPinInfo(&info)))
            downstreamFilter = ComPtr<IBaseFilter>::attach(info.pFilter);
    }
    (void)graph->Disconnect(pin.get());
    (void)graph->Disconnect(downstream.get());
    if (downstreamFilter)
        (void)graph->RemoveFilter(downstreamFilter.get());
    (void)graph->ConnectDirect(pin.get(), dumpPin.get(), nullptr);

    // The dump gets the start of the file, whatever position an earlier grab left.
    REFERENCE_TIME from = 0;
    REFERENCE_TIME to = kGrabSpan;
    (void)controls.seeking->SetPositions(&from, AM_SEEKING_AbsolutePositioning, &to, AM_SEEKING_AbsolutePositioning);
    controls.runFor(kFirstBytesWaitMs);

    HRESULT result = S_OK;
    if (callback.filled() > 3)
        std::memcpy(buffer, callback.block().data(),
                    std::min<std::size_t>(static_cast<std::size_t>(length), kGrabBlockSize));
    else
        result = E_FAIL;
    // A failure to clear the callback counts only if the grab itself worked; it does not replace
    // an earlier error.
    const HRESULT cleared = control->SetCallback(nullptr, 1);
    if (SUCCEEDED(result) && FAILED(cleared))
        result = cleared;

    (void)graph->Disconnect(pin.get());
    (void)graph->Disconnect(dumpPin.get());
    HRESULT restored = graph->RemoveFilter(dump.get());
    if (downstreamFilter) {
        // Counted up before use, so the name is new in the graph: after RenderFreePins has used
        // Helper Dump0 to Helper Dump2 the counter is 3, and this filter comes back as Helper
        // Dump4.
        ++m_addedRenderers;
        const std::u16string name = QStringLiteral("Helper Dump%1").arg(m_addedRenderers).toStdU16String();
        (void)graph->AddFilter(downstreamFilter.get(), name.c_str());
        restored = graph->Connect(pin.get(), downstream.get());
    }
    // The grab's own error goes first; otherwise the result tells whether the graph could be
    // joined again.
    return FAILED(result) ? result : restored;
}

// Takes the decoder's private data from the bytes behind the format header, or for three older
// codecs from the start of the stream itself. For any other video, and when the grab fails,
// m_codecPrivateData stays as it was.
void CMediaTypeChecker::ReadCodecPrivateData(const AM_MEDIA_TYPE &videoType)
{
    BITMAPINFOHEADER bih;
    std::uint32_t fourCC = 0;
    std::size_t tail = 0;
    if (videoType.formattype == FORMAT_VideoInfo && readBitmapInfoHeader(videoType, bih)) {
        fourCC = bih.biCompression;
        // The bytes behind the fixed header: a block of 92 bytes with the 88-byte VIDEOINFOHEADER
        // has a tail of 4. A block no longer than the header gives 0 instead of wrapping round.
        tail = videoType.cbFormat > sizeof(VIDEOINFOHEADER) ? videoType.cbFormat - sizeof(VIDEOINFOHEADER) : 0;
    } else if (videoType.formattype == FORMAT_VideoInfo2 && readBitmapInfoHeader(videoType, bih)) {
        fourCC = bih.biCompression;
        tail = videoType.cbFormat > sizeof(VIDEOINFOHEADER2) ? videoType.cbFormat - sizeof(VIDEOINFOHEADER2) : 0;
    }
    if ((fourCC == platform::makeFourCC('W', 'M', 'V', '2') || fourCC == platform::makeFourCC('W', 'M', 'V', '3')) &&
        tail != 0) {
        const std::uint8_t *end = videoType.pbFormat + videoType.cbFormat;
        m_codecPrivateData.assign(end - tail, end);
        return;
    }
    const bool wmv1 = fourCC == platform::makeFourCC('W', 'M', 'V', '1');
    if (wmv1 || fourCC == platform::makeFourCC('M', 'P', '4', '2') ||
        fourCC == platform::makeFourCC('M', 'P', '4', '3')) {
        // These codecs are described by the first four bytes of their stream, which costs a run of
        // the graph. For WMV1 only the upper half of the fourth byte is kept: 0x3F becomes 0x30.
        std::uint8_t bytes[4] = {};
        if (SUCCEEDED(GrabFirstVideoBytes(bytes, 4))) {
            if (wmv1)
                bytes[3] &= 0xF0;
            m_codecPrivateData.assign(bytes, bytes + 4);
        }
    }
}

// Looks for a change of bit rate in two samples of the first audio stream, one from the start and
// one from the middle. m_variableBitRate is only ever set to 1 here; finding no change leaves it
// alone.
void CMediaTypeChecker::ScanMpegAudioFrames(const QString &)
{
    // Shared by both scans: a first sample that is 128 throughout and a second that is 160
    // throughout still count as a change.
    std::int32_t previousBitRate = 0;
    // True when a change of bit rate was found.
    auto scan = [this, &previousBitRate](const std::vector<std::uint8_t> &buffer) {
        CParseFrame parser;
        const MpaFrameInfo any;
        const auto size = static_cast<std::int32_t>(buffer.size());
        std::int32_t offset = 0;
        while (offset < size - 1) {
            MpaFrameInfo frame;
            parser.FindFrame(frame, buffer.data(), size, offset, any);
            // A negative offset means that the rest of the buffer holds no frame.
            if (frame.offset < 0)
                break;
            // Goes on behind the frame, and by at least one byte, so a frame length of 0 cannot
            // keep the loop in place.
            offset = frame.offset + std::max(frame.frameLength, 1);
            // A previous rate of 0 means that no valid frame has been seen, so the first one is
            // never taken for a change.
            if (frame.bitRate != previousBitRate && previousBitRate != 0 && parser.IsValidHeader()) {
                m_variableBitRate = 1;
                return true;
            }
            if (parser.IsValidHeader()) {
                // Bits 6 and 7 of the header value, giving 0 to 3: a low byte of 0x64 gives 1.
                // Each valid frame overwrites the last, except the one that ends the scan with a
                // change.
                m_reserved[24] = static_cast<std::uint8_t>((parser.header() >> 6) & 3);
                previousBitRate = frame.bitRate;
            }
        }
        return false;
    };
    std::vector<std::uint8_t> buffer;
    (void)GrabStreamData(kStreamAudio, buffer, 0);
    // A change in the first sample saves the second run. That one starts at half of m_duration,
    // which ReadFirstStreamFormat must have set before.
    if (scan(buffer))
        return;
    (void)GrabStreamData(kStreamAudio, buffer, m_duration / 2);
    (void)scan(buffer);
}

// Reads the start of the first data stream and lets CAviTextSubtitle parse it. Having no data is
// not an error: the result is S_OK either way, and m_aviTextSubtitles shows whether subtitles were
// found.
HRESULT CMediaTypeChecker::ReadAviTextSubtitles()
{
    std::vector<std::uint8_t> buffer;
    if (GrabStreamData(kStreamData, buffer, 0) == 0)
        return S_OK;
    CAviTextSubtitle reader;
    m_aviTextSubtitles = reader.Parse(buffer.data(), buffer.size());
    // Type and name are taken only after a successful parse; otherwise both members keep their
    // values.
    if (m_aviTextSubtitles) {
        (void)reader.GetMediaType(m_aviTextSubtitleType);
        m_aviTextSubtitleName = reader.GetName();
    }
    return S_OK;
}
