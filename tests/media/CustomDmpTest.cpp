/*
 * Exercises CCustomDmp, a filter that passes incoming samples to a callback, at three levels.
 * Connections through a real graph show which media types it takes, direct calls to its input pin
 * show when it refuses samples, and a full run from a fake source shows how the end of the stream
 * is reported. The helpers supply the neighbours it needs: an upstream filter with one type, a
 * recording callback and a sink that counts end notices.
 */
#include "media/CCustomDmp.h"

#include "platform/graph/FakeFilters.h"
#include "platform/graph/FilterRegistry.h"

#include <gtest/gtest.h>

using namespace graphtest;
using namespace DShowUtilsLib;

namespace {

// Tells the two callback kinds apart by what grows: SampleCB adds only a time, BufferCB adds a
// time and a copy of the bytes. The copy lets a test check the contents after the sample has been
// released.
class RecordingCallback final : public platform::RefCounted<ISampleGrabberCB>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object,
                                             {{IID_ISampleGrabberCB, static_cast<ISampleGrabberCB *>(this)}});
    }
    HRESULT SampleCB(double time, IMediaSample *) override
    {
        times.push_back(time);
        return S_OK;
    }
    HRESULT BufferCB(double time, std::uint8_t *buffer, std::int32_t length) override
    {
        times.push_back(time);
        bytes.emplace_back(buffer, buffer + length);
        return S_OK;
    }
    std::vector<double> times;
    std::vector<std::vector<std::uint8_t>> bytes;
};

class EndSink final : public platform::RefCounted<IEndOfStreamSink>
{
public:
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(this, iid, object, {});
    }
    HRESULT OnEndOfStream() override
    {
        ++calls;
        return S_OK;
    }
    int calls = 0;
};

// An output-only filter offering one type under a chosen class id.
class Upstream final : public BaseFilter
{
public:
    // The class id is a parameter because the dump judges compressed audio by the filter it comes
    // from, not just by its type.
    Upstream(const CLSID &clsid, MediaType type)
        : BaseFilter(clsid), m_pin(*this, QStringLiteral("Out"), std::vector<MediaType>{std::move(type)})
    {}
    int pinCount() override { return 1; }
    BasePin *pin(int) override { return &m_pin; }

private:
    FixedTypeOutputPin m_pin;
};

// hr starts as E_FAIL so that a constructor that never sets it fails the check. attach takes over
// the reference made by new without adding another. EXPECT is used because ASSERT needs a function
// returning void.
platform::ComPtr<CCustomDmp> newDump()
{
    HRESULT hr = E_FAIL;
    auto dump = platform::ComPtr<CCustomDmp>::attach(new CCustomDmp(nullptr, &hr));
    EXPECT_EQ(hr, S_OK);
    return dump;
}

MediaType audio(std::uint16_t tag, std::uint16_t channels, std::uint16_t bits)
{
    WAVEFORMATEX wfx;
    wfx.wFormatTag = tag;
    wfx.nChannels = channels;
    wfx.wBitsPerSample = bits;
    return makeWaveFormatEx(wfx);
}

// One byte lasting one time unit; the byte value identifies the sample in the recorded data.
platform::ComPtr<IMediaSample> sampleAt(REFERENCE_TIME start, std::uint8_t byte)
{
    auto s = MediaSample::fromBytes(std::span(&byte, 1));
    REFERENCE_TIME stop = start + 1;
    s->SetTime(&start, &stop);
    return s;
}

} // namespace

TEST(CustomDmp, AcceptedTypes)
{
    const CLSID plainSource = GUID::fromString("{44444444-0000-0000-0000-000000000001}");
    const CLSID refusedSource = GUID::fromString("{E1F1A0B8-BEEE-490D-BA7C-066C40B5E2B9}");
    // Zero tag, zero sample size and a null subtype act as wildcards, while the channel count of 2
    // must match: the 0x55 stereo row connects and the 0x55 mono row does not.
    MediaType stereoAnyTag = audio(0, 2, 0);
    stereoAnyTag.subtype = GUID_NULL;
    const MediaType videoOnly(MEDIATYPE_Video, GUID_NULL);
    struct Row
    {
        const char *name;
        CLSID source;
        MediaType offered;
        const AM_MEDIA_TYPE *accepted; // null: no list
        bool connects;
    };
    const Row rows[] = {
        {"empty list takes anything", plainSource, videoOf(kRawSubtype), nullptr, true},
        {"stereo of any tag and size", plainSource, audio(0x55, 2, 16), &stereoAnyTag, true},
        {"mono refused", plainSource, audio(0x55, 1, 16), &stereoAnyTag, false},
        {"other major type refused", plainSource, audio(1, 2, 16), &videoOnly, false},
        {"compressed audio from the refused source", refusedSource, audio(0x2000, 2, 16), nullptr, false},
        {"PCM from the refused source", refusedSource, audio(1, 2, 16), nullptr, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Graph and filters are new for each row, so no connection or type list carries over.
        platform::ComPtr<IGraphBuilder> graph;
        ASSERT_EQ(createInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph.putVoid()), S_OK);
        auto up = platform::makeCom<Upstream>(row.source, row.offered);
        auto dump = newDump();
        if (row.accepted)
            dump->SetAcceptedMediaTypes(&row.accepted, 1);
        graph->AddFilter(up.get(), u"Up");
        graph->AddFilter(dump.get(), u"GrabberFilter");
        // No type is given, so the pins have to agree on one. Only success or failure is compared,
        // because the rows do not fix a particular error code.
        const HRESULT hr = graph->ConnectDirect(up->pin(0), dump->pin(0), nullptr);
        EXPECT_EQ(SUCCEEDED(hr), row.connects) << std::hex << hr;
    }
}

TEST(CustomDmp, OneShotAndStoppedRefusals)
{
    auto dump = newDump();
    auto callback = platform::makeCom<RecordingCallback>();
    dump->SetCallback(callback.get(), 1);
    dump->SetOneShot(true);
    // Two casts, because BasePin is not itself an IMemInputPin: first down to BaseInputPin, then
    // to the interface it implements. Samples can then be delivered without a graph or a
    // connection.
    auto *input = static_cast<IMemInputPin *>(static_cast<BaseInputPin *>(dump->pin(0)));

    EXPECT_EQ(input->Receive(sampleAt(100, 1).get()), S_FALSE) << "stopped";
    EXPECT_TRUE(callback->times.empty());

    ASSERT_EQ(dump->Pause(), S_OK);
    // The first sample reaches the callback yet still returns S_FALSE, telling the sender to stop;
    // the second gets the same answer but is not delivered.
    EXPECT_EQ(input->Receive(sampleAt(200, 2).get()), S_FALSE);
    EXPECT_EQ(input->Receive(sampleAt(300, 3).get()), S_FALSE);
    ASSERT_EQ(callback->times.size(), 1u);
    // The callback gets the start time in reference time units, not converted to seconds.
    EXPECT_EQ(callback->times[0], 200.0);
    EXPECT_EQ(callback->bytes[0], std::vector<std::uint8_t>{2});

    dump->pin(0)->BeginFlush();
    // Refused because of the flush, so it does not use up the one shot that the sample at 400
    // takes after EndFlush.
    EXPECT_EQ(input->Receive(sampleAt(350, 3).get()), S_FALSE);
    dump->pin(0)->EndFlush();
    EXPECT_EQ(input->Receive(sampleAt(400, 4).get()), S_FALSE);
    EXPECT_EQ(callback->times.size(), 2u) << "a flush starts the count again";

    dump->Stop();
    dump->Pause();
    dump->SetOneShot(false);
    dump->SetCallback(callback.get(), 0);
    EXPECT_EQ(input->Receive(sampleAt(500, 5).get()), S_OK);
    EXPECT_EQ(input->Receive(sampleAt(600, 6).get()), S_OK);
    EXPECT_EQ(callback->times.size(), 4u);
    EXPECT_EQ(callback->bytes.size(), 2u) << "SampleCB for kind 0";
    // Locals are released in reverse order, callback before dump, so the callback is detached
    // while both still exist.
    dump->SetCallback(nullptr, 0);
    dump->Stop();
}

TEST(CustomDmp, EndOfStreamNotifiesThenCompletesTheGraph)
{
    platform::ComPtr<IGraphBuilder> graph;
    ASSERT_EQ(createInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph.putVoid()), S_OK);
    auto source = platform::makeCom<FakeSource>(1, 10 * FakeSource::kFrameTime);
    auto dump = newDump();
    auto callback = platform::makeCom<RecordingCallback>();
    auto end = platform::makeCom<EndSink>();
    dump->SetCallback(callback.get(), 1);
    dump->SetEndOfStreamSink(end.get());
    graph->AddFilter(source.get(), u"Source");
    graph->AddFilter(dump.get(), u"GrabberFilter");
    ASSERT_EQ(graph->ConnectDirect(source->pin(0), dump->pin(0), nullptr), S_OK);
    platform::ComPtr<IMediaFilter> mediaFilter;
    graph->QueryInterface(IID_IMediaFilter, mediaFilter.putVoid());
    // Without a clock the graph runs as fast as the data flows, so the test need not wait for ten
    // frames of real time.
    mediaFilter->SetSyncSource(nullptr);

    platform::ComPtr<IMediaSeeking> seeking;
    // The dump has no length of its own to report; the duration expected here is that of the
    // connected source.
    ASSERT_EQ(dump->QueryInterface(IID_IMediaSeeking, seeking.putVoid()), S_OK);
    REFERENCE_TIME duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 10 * FakeSource::kFrameTime);

    platform::ComPtr<IMediaControl> control;
    platform::ComPtr<IMediaEventEx> events;
    graph->QueryInterface(IID_IMediaControl, control.putVoid());
    graph->QueryInterface(IID_IMediaEventEx, events.putVoid());
    ASSERT_EQ(control->Run(), S_OK);
    std::int32_t code = 0;
    ASSERT_EQ(events->WaitForCompletion(5000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // Checked once completion has been seen, so the sink must have been told by then, and exactly
    // once.
    EXPECT_EQ(end->calls, 1);
    EXPECT_EQ(callback->times.size(), 10u);
    // Stop first, so that no sample is still on its way when the callback and the sink are
    // detached.
    control->Stop();
    dump->SetCallback(nullptr, 0);
    dump->SetEndOfStreamSink(nullptr);
}
