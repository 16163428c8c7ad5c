/*
 * Drives a filter graph through its COM interfaces with fake sources, transforms and sinks, and
 * checks how it connects, names, removes, pauses, seeks and completes. A typical test adds filters
 * to the fixture's graph or one from newGraph(), links pins with Connect or ConnectDirect, then
 * fetches the control, seeking or event interface through query(). Tests of automatic connection
 * first register candidate filters in scoped objects that must stay alive while the graph
 * searches. Streaming runs beside the test thread, so the tests fix the order of events with the
 * source's gate or wait with a time limit before they read what a sink received.
 */
#include "FakeFilters.h"

#include "platform/graph/FilterRegistry.h"

#include "common/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <utility>

using namespace graphtest;

namespace {

// ASSERT_EQ returns without a value, which a function returning a pointer can't do. A failed
// creation is therefore recorded with EXPECT_EQ and the function still returns.
ComPtr<IGraphBuilder> newGraph()
{
    ComPtr<IGraphBuilder> graph;
    EXPECT_EQ(createInstance(CLSID_FilterGraph, IID_IGraphBuilder, graph.putVoid()), S_OK);
    return graph;
}

// QueryInterface hands over a reference of its own, which the ComPtr takes, so callers need no
// Release. T and iid must name the same interface: the result travels as a void pointer, and the
// compiler can't catch a mismatch.
template <class T>
ComPtr<T> query(const ComPtr<IGraphBuilder> &graph, const IID &iid)
{
    ComPtr<T> out;
    EXPECT_EQ(graph->QueryInterface(iid, out.putVoid()), S_OK);
    return out;
}

// The index is the filter's own numbering: 0 is a source's first output and a sink's input, while
// a transform has its input at 0 and its output at 1. Callers often use the result as a temporary,
// which lives until the end of the full expression and so covers the graph call it's passed to.
ComPtr<IPin> pinOf(BaseFilter *filter, int index)
{
    return ComPtr<IPin>(filter->pin(index)->pinInterface());
}

// Filter: a fake, whose pin() returns its pin class.
template <class Filter>
bool connected(Filter *filter, int index)
{
    return filter->pin(index)->isConnected();
}

// Returns the names in the order the enumerator gives them. Callers compare the whole vector, so
// they check the order of the filters as well as which ones are present.
std::vector<QString> filterNames(const ComPtr<IGraphBuilder> &graph)
{
    std::vector<QString> names;
    ComPtr<IEnumFilters> e;
    graph->EnumFilters(e.put());
    IBaseFilter *f = nullptr;
    std::uint32_t n = 0;
    // Next gives S_OK when it delivers the full count asked for, here one filter, so any other
    // result ends the loop. The filter arrives with a reference, given back at the end of the
    // pass.
    while (e->Next(1, &f, &n) == S_OK) {
        FILTER_INFO info;
        f->QueryFilterInfo(&info);
        names.push_back(nameText(info.achName));
        // QueryFilterInfo adds a reference to the graph it reports. Without this release, each
        // listed filter would leave one behind and the graph would outlive its test.
        if (info.pGraph)
            info.pGraph->Release();
        f->Release();
    }
    return names;
}

// Site for the graph that vetoes class ids and records what it was offered.
class VetoCallback final : public platform::RefCounted<IAMGraphBuilderCallback>
{
public:
    // SetSite receives this object as a plain IUnknown, so the callback interface has to be in
    // this table for the graph to reach the two methods below.
    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return platform::queryInterfaceTable(
            this, iid, object, {{IID_IAMGraphBuilderCallback, static_cast<IAMGraphBuilderCallback *>(this)}});
    }
    // The class id is recorded before the veto is decided, so offered includes refused candidates.
    // With High vetoed, the list grows to two entries, High and then Low. A failure code turns the
    // candidate down, S_OK lets it through.
    HRESULT SelectedFilter(IMoniker *moniker) override
    {
        ComPtr<IPropertyBag> bag;
        moniker->BindToStorage(IID_IPropertyBag, bag.putVoid());
        platform::Variant clsid;
        bag->Read(u"CLSID", &clsid);
        offered.push_back(clsid.toText());
        return vetoed.contains(clsid.toText()) ? E_FAIL : S_OK;
    }
    HRESULT CreatedFilter(IBaseFilter *) override
    {
        ++created;
        return S_OK;
    }

    // Holds class ids in the text form of toString(). The lookup compares strings, case included,
    // so an entry takes effect when it's spelled exactly like the moniker's CLSID value.
    QStringList vetoed;
    QStringList offered;
    int created = 0;
};

// The factory is the same for any class id, so two registrations made here differ in id, name and
// merit but create identical transforms. The input type limits them to raw video of kRawSubtype.
FilterRegistration transformRegistration(const CLSID &clsid, std::uint32_t merit, const QString &name)
{
    FilterRegistration r;
    r.clsid = clsid;
    r.name = name;
    r.merit = merit;
    r.inputTypes = {{MEDIATYPE_Video, kRawSubtype}};
    r.create = inProcessFactory<FakeTransform>();
    return r;
}

// gtest builds a new fixture object for each test, so no test sees filters another one added to
// graph. Tests that need several graphs call newGraph() for the extra ones.
class GraphTest : public ::testing::Test
{
protected:
    ComPtr<IGraphBuilder> graph = newGraph();
};

} // namespace

TEST_F(GraphTest, IntelligentConnectPrefersTheGraphThenMeritAndHonoursTheVeto)
{
    const CLSID high = GUID::fromString("{22222222-0000-0000-0000-000000000001}");
    const CLSID low = GUID::fromString("{22222222-0000-0000-0000-000000000002}");
    // Low is registered before High on purpose of the check: if registration order decided, Low
    // would win the second row. High is expected there, which leaves merit as the deciding factor.
    ScopedFilterRegistration lowReg(transformRegistration(low, MERIT_NORMAL, QStringLiteral("Low")));
    ScopedFilterRegistration highReg(transformRegistration(high, MERIT_PREFERRED, QStringLiteral("High")));

    // offered is the number of candidates put to the callback: 0 when a filter already in the
    // graph bridges the gap, 1 when the first candidate is accepted, and 2 when High is vetoed,
    // whether Low is then accepted or vetoed too.
    struct Row
    {
        const char *name;
        bool transformInGraph;
        QStringList vetoed;
        HRESULT result;
        std::vector<QString> filters;
        int offered;
    };
    const Row rows[] = {
        {"in-graph transform first", true, {}, S_OK, {"Source", "Sink", "Mine"}, 0},
        {"highest merit", false, {}, S_OK, {"Source", "Sink", "High"}, 1},
        {"veto skips to the next", false, {high.toString()}, S_OK, {"Source", "Sink", "Low"}, 2},
        {"no candidate left", false, {high.toString(), low.toString()}, VFW_E_CANNOT_CONNECT, {"Source", "Sink"}, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ComPtr<IGraphBuilder> g = newGraph();
        auto callback = platform::makeCom<VetoCallback>();
        callback->vetoed = row.vetoed;
        // The site has to be in place before Connect, because the callback is consulted while
        // candidates are being tried. The local pointer keeps the callback alive for reading its
        // records afterwards.
        query<IObjectWithSite>(g, IID_IObjectWithSite)->SetSite(callback.get());
        auto source = platform::makeCom<FakeSource>();
        auto sink = platform::makeCom<FakeSink>();
        g->AddFilter(source.get(), u"Source");
        g->AddFilter(sink.get(), u"Sink");
        // The temporary gives up its reference when the statement ends, so from then on the
        // graph's own reference keeps this transform alive.
        if (row.transformInGraph)
            g->AddFilter(platform::makeCom<FakeTransform>().get(), u"Mine");
        // Proves the premise of every row: source and sink share no type, so a later success of
        // Connect can come only through a transform between them.
        EXPECT_EQ(g->ConnectDirect(pinOf(source.get(), 0).get(), pinOf(sink.get(), 0).get(), nullptr),
                  VFW_E_NO_ACCEPTABLE_TYPES);
        EXPECT_EQ(g->Connect(pinOf(source.get(), 0).get(), pinOf(sink.get(), 0).get()), row.result);
        std::vector<QString> expected;
        for (const QString &n : row.filters)
            expected.push_back(n);
        // In the last row this also checks the clean-up after a failed Connect: the graph must
        // hold just Source and Sink, with no rejected candidate left behind.
        EXPECT_EQ(filterNames(g), expected);
        EXPECT_EQ(callback->offered.size(), row.offered);
        EXPECT_EQ(connected(sink.get(), 0), SUCCEEDED(row.result));
    }
}

TEST_F(GraphTest, RenderReachesARegisteredRendererAndRenderFileUsesTheSource)
{
    FilterRegistration sinkReg;
    sinkReg.clsid = kSinkClsid;
    sinkReg.name = QStringLiteral("Fake Sink");
    sinkReg.merit = MERIT_NORMAL;
    // GUID_NULL as the subtype stands for any video subtype, so the registration makes the sink a
    // candidate for the raw output too. The sink itself still refuses that type, which is why the
    // expected chain has T between source and sink.
    sinkReg.inputTypes = {{MEDIATYPE_Video, GUID_NULL}};
    sinkReg.create = inProcessFactory<FakeSink>();
    ScopedFilterRegistration sinkScope(sinkReg);
    ScopedFilterRegistration transformScope(transformRegistration(kTransformClsid, MERIT_NORMAL, QStringLiteral("T")));

    // The source has two outputs, but Render is given pin 0 alone, so one transform and one sink
    // are expected in the list.
    auto source = platform::makeCom<FakeSource>(2);
    graph->AddFilter(source.get(), u"Source");
    EXPECT_EQ(graph->Render(pinOf(source.get(), 0).get()), S_OK);
    EXPECT_EQ(filterNames(graph), (std::vector<QString>{"Source", "T", "Fake Sink"}));
    // The first Render left this pin connected, and a repeated call must report that instead of
    // building a second chain.
    EXPECT_EQ(graph->Render(pinOf(source.get(), 0).get()), VFW_E_ALREADY_CONNECTED);

    // RenderFile: the source that claims the extension, every output rendered.
    FilterRegistration fileSource;
    fileSource.clsid = GUID::fromString("{22222222-0000-0000-0000-000000000010}");
    fileSource.name = QStringLiteral("Fake File Source");
    fileSource.sourceExtensions = {QStringLiteral("fake")};
    fileSource.create = inProcessFactory<FakeFileSource>();
    ScopedFilterRegistration fileScope(fileSource);
    ComPtr<IGraphBuilder> g = newGraph();
    // The three calls separate the stages of loading: no registered source claims "other"; "fake"
    // is claimed but the file can't be found; the last file loads. The empty list in between shows
    // that neither failure leaves a source in the graph.
    EXPECT_EQ(g->RenderFile(u"/tmp/clip.other", nullptr), VFW_E_CANNOT_LOAD_SOURCE_FILTER);
    EXPECT_EQ(g->RenderFile(u"/tmp/missing.fake", nullptr), VFW_E_NOT_FOUND);
    EXPECT_TRUE(filterNames(g).empty());
    EXPECT_EQ(g->RenderFile(u"/tmp/clip.fake", nullptr), S_OK);
    // RenderFile was given no filter name, so the source is listed under the file path itself.
    EXPECT_EQ(filterNames(g), (std::vector<QString>{"/tmp/clip.fake", "T", "Fake Sink"}));
}

TEST_F(GraphTest, RemoveFilterDisconnectsItsPeersAndNamesStayUnique)
{
    auto source = platform::makeCom<FakeSource>();
    auto transform = platform::makeCom<FakeTransform>();
    auto sink = platform::makeCom<FakeSink>();
    EXPECT_EQ(graph->AddFilter(source.get(), u"Same"), S_OK);
    // This is a success code: the filter is added, but under an altered name, read back below as
    // "Same 0001". A test for S_OK alone would mistake it for a failure.
    EXPECT_EQ(graph->AddFilter(transform.get(), u"Same"), VFW_S_DUPLICATE_NAME);
    // 200 characters don't fit in the name field of FILTER_INFO, which holds 128 including the
    // terminator. The name is therefore expected back with 127.
    const QString longName(200, QLatin1Char('x'));
    EXPECT_EQ(graph->AddFilter(sink.get(), reinterpret_cast<const char16_t *>(longName.utf16())), S_OK);
    const auto names = filterNames(graph);
    EXPECT_EQ(names[1], QStringLiteral("Same 0001"));
    EXPECT_EQ(names[2].size(), 127);
    // Here the filter object itself is already in the graph. The unused name "Again" doesn't help,
    // and the call fails instead of renaming.
    EXPECT_EQ(graph->AddFilter(source.get(), u"Again"), VFW_E_DUPLICATE_NAME);

    ASSERT_EQ(graph->ConnectDirect(pinOf(source.get(), 0).get(), pinOf(transform.get(), 0).get(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(pinOf(transform.get(), 1).get(), pinOf(sink.get(), 0).get(), nullptr), S_OK);
    // The transform sits in the middle, so its removal has to break two connections, one on each
    // side. The test's own reference keeps the object alive, which allows graph() to be read after
    // the graph has let go of it.
    EXPECT_EQ(graph->RemoveFilter(transform.get()), S_OK);
    EXPECT_FALSE(connected(source.get(), 0));
    EXPECT_FALSE(connected(sink.get(), 0));
    EXPECT_EQ(transform->graph(), nullptr);
    EXPECT_EQ(graph->RemoveFilter(transform.get()), VFW_E_NOT_FOUND);
    ComPtr<IVideoWindow> window;
    EXPECT_EQ(graph->QueryInterface(IID_IVideoWindow, window.putVoid()), E_NOINTERFACE);
}

TEST_F(GraphTest, PausedGraphIsIntermediateUntilTheRendererPrerolls)
{
    auto source = platform::makeCom<FakeSource>();
    // With kRawSubtype the sink takes the source's own type, so the two connect directly and no
    // transform has to be registered.
    auto sink = platform::makeCom<FakeSink>(kRawSubtype);
    graph->AddFilter(source.get(), u"Source");
    graph->AddFilter(sink.get(), u"Sink");
    ASSERT_EQ(graph->Connect(pinOf(source.get(), 0).get(), pinOf(sink.get(), 0).get()), S_OK);
    auto control = query<IMediaControl>(graph, IID_IMediaControl);

    // The closed gate holds back the source's samples, so the renderer can't have its first one
    // when Pause returns. Without it, S_FALSE or S_OK would depend on thread timing.
    source->closeGate();
    EXPECT_EQ(control->Pause(), S_FALSE);
    // Starts at -1, which is no filter state, so a call that failed to write its result would show
    // up. A timeout of 0 asks without waiting: the return code says the change is still under way,
    // while the value already names the target state.
    OAFilterState state = -1;
    EXPECT_EQ(control->GetState(0, &state), VFW_S_STATE_INTERMEDIATE);
    EXPECT_EQ(state, State_Paused);
    source->openGate();
    EXPECT_EQ(control->GetState(5000, &state), S_OK);
    // The preroll sample is held, not presented, until the graph runs.
    EXPECT_TRUE(sink->times().empty());
    EXPECT_EQ(control->Stop(), S_OK);
    EXPECT_EQ(control->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);
}

// A sample whose delivery a flush overtakes: the flush begins and ends while the sample is between
// the renderer's pin checks and the renderer.
class OvertakenSample final : public platform::RefCounted<IMediaSample>
{
public:
    OvertakenSample(ComPtr<MediaSample> inner, IPin &pin) : m_inner(std::move(inner)), m_pin(pin) {}

    // A caller that asks for another interface gets the inner sample and leaves this wrapper
    // behind. The flush in GetMediaType therefore fires just for calls made through the pointer
    // given to Receive.
    HRESULT QueryInterface(const IID &iid, void **object) override { return m_inner->QueryInterface(iid, object); }
    HRESULT GetPointer(std::uint8_t **buffer) override { return m_inner->GetPointer(buffer); }
    std::int32_t GetSize() override { return m_inner->GetSize(); }
    HRESULT GetTime(REFERENCE_TIME *start, REFERENCE_TIME *stop) override { return m_inner->GetTime(start, stop); }
    HRESULT SetTime(const REFERENCE_TIME *start, const REFERENCE_TIME *stop) override
    {
        return m_inner->SetTime(start, stop);
    }
    HRESULT IsSyncPoint() override { return m_inner->IsSyncPoint(); }
    HRESULT SetSyncPoint(bool sync) override { return m_inner->SetSyncPoint(sync); }
    HRESULT IsPreroll() override { return m_inner->IsPreroll(); }
    HRESULT SetPreroll(bool preroll) override { return m_inner->SetPreroll(preroll); }
    std::int32_t GetActualDataLength() override { return m_inner->GetActualDataLength(); }
    HRESULT SetActualDataLength(std::int32_t length) override { return m_inner->SetActualDataLength(length); }
    // The flush runs on the thread that is inside Receive, so the overlap happens the same way on
    // each run. By the time this returns, the pin is no longer flushing, so a second look at a
    // flushing flag alone couldn't tell that the sample is out of date.
    HRESULT GetMediaType(AM_MEDIA_TYPE **type) override
    {
        // Read by the pin after its flushing check.
        m_pin.BeginFlush();
        m_pin.EndFlush();
        return m_inner->GetMediaType(type);
    }
    HRESULT SetMediaType(const AM_MEDIA_TYPE *type) override { return m_inner->SetMediaType(type); }
    HRESULT IsDiscontinuity() override { return m_inner->IsDiscontinuity(); }
    HRESULT SetDiscontinuity(bool discontinuity) override { return m_inner->SetDiscontinuity(discontinuity); }

private:
    ComPtr<MediaSample> m_inner;
    // A plain reference that adds no count, so the sink owning the pin must outlive this sample.
    // The test declares its sink first, and locals are destroyed in reverse order.
    IPin &m_pin;
};

// A paused renderer drops a sample sent before a flush, however late it comes: the still of the
// pause is the first sample sent after it.
TEST_F(GraphTest, APausedRendererNeverShowsASampleAFlushOvertook)
{
    auto source = platform::makeCom<FakeSource>();
    auto sink = platform::makeCom<FakeSink>(kRawSubtype);
    graph->AddFilter(source.get(), u"Source");
    graph->AddFilter(sink.get(), u"Sink");
    ASSERT_EQ(graph->Connect(pinOf(source.get(), 0).get(), pinOf(sink.get(), 0).get()), S_OK);
    auto control = query<IMediaControl>(graph, IID_IMediaControl);
    // Keeps the source's own samples away, so the stale sample is the one that could end the pause
    // until the gate opens.
    source->closeGate();
    EXPECT_EQ(control->Pause(), S_FALSE);

    ComPtr<MediaSample> inner = MediaSample::create(16);
    // In units of 100 ns the sample starts at 123 ms. Source frames start at multiples of 40 ms,
    // so this time can't belong to one of them and identifies the stale sample later.
    const REFERENCE_TIME start = 1'230'000, stop = 1'630'000;
    inner->SetTime(&start, &stop);
    const auto stale = platform::makeCom<OvertakenSample>(inner, sink->inputPin());
    // returned is atomic because it's polled while the thread runs. hr can be a plain variable,
    // since the test reads it after the join, which makes the thread's write visible.
    std::atomic<bool> returned{false};
    HRESULT hr = E_FAIL;
    // Receive needs its own thread: a renderer that kept the sample as its still would block
    // inside the call, and the test couldn't go on to report that.
    std::thread streaming([&] {
        hr = sink->inputPin().Receive(stale.get());
        returned = true;
    });
    const bool dropped = static_cast<bool>(clipwright::test::waitFor(
        [&] { return returned.load(); }, std::chrono::seconds(10), "the overtaken sample to be dropped"));
    EXPECT_TRUE(dropped) << "the overtaken sample is held as the still";
    // If the renderer did keep the sample, Receive returns once the graph stops. Without this call
    // the join below would hang instead of letting the test fail.
    if (!dropped)
        (void)control->Stop(); // lets it go
    streaming.join();
    EXPECT_EQ(hr, dropped ? S_FALSE : VFW_E_WRONG_STATE);
    EXPECT_TRUE(sink->prerolls().empty());
    OAFilterState state = -1;
    // A dropped sample must not count as preroll, so the pause is still incomplete at this point.
    // It completes below, after the open gate lets a current sample through.
    EXPECT_EQ(control->GetState(0, &state), dropped ? VFW_S_STATE_INTERMEDIATE : S_OK) << "the pause waits on";

    source->openGate();
    if (dropped) {
        EXPECT_EQ(control->GetState(5000, &state), S_OK);
        ASSERT_EQ(sink->prerolls().size(), 1u);
        EXPECT_NE(sink->prerolls().front(), start);
    }
    EXPECT_EQ(control->Stop(), S_OK);
}

TEST_F(GraphTest, CompletesAtTheStopPositionWithoutAClock)
{
    auto source = platform::makeCom<FakeSource>();
    auto transform = platform::makeCom<FakeTransform>();
    auto sink = platform::makeCom<FakeSink>();
    graph->AddFilter(source.get(), u"Source");
    graph->AddFilter(transform.get(), u"Transform");
    graph->AddFilter(sink.get(), u"Sink");
    ASSERT_EQ(graph->Connect(pinOf(source.get(), 0).get(), pinOf(sink.get(), 0).get()), S_OK);
    ComPtr<IMediaFilter> mediaFilter = query<IMediaFilter>(graph, IID_IMediaFilter);
    // With no clock the sinks don't wait for presentation times, so the run ends as fast as
    // samples can be delivered.
    ASSERT_EQ(mediaFilter->SetSyncSource(nullptr), S_OK);

    auto seeking = query<IMediaSeeking>(graph, IID_IMediaSeeking);
    REFERENCE_TIME duration = 0;
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 2 * platform::kUnitsPerSecond);
    // The range runs from 4 x 40 ms = 160 ms to 1 s in a source lasting 2 s. Completion must
    // therefore come from the stop position, not from the source running out.
    REFERENCE_TIME start = 4 * FakeSource::kFrameTime, stop = platform::kUnitsPerSecond;
    ASSERT_EQ(seeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning, &stop, AM_SEEKING_AbsolutePositioning),
              S_OK);

    auto control = query<IMediaControl>(graph, IID_IMediaControl);
    auto events = query<IMediaEventEx>(graph, IID_IMediaEventEx);
    std::int32_t code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Shows that the queue is empty before the run, so the event read afterwards belongs to it.
    // E_ABORT is the result of a wait that timed out, here after 20 ms.
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 20), E_ABORT);
    ASSERT_EQ(control->Run(), S_OK);
    ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 5000), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 0), E_ABORT) << "one EC_COMPLETE for the graph";

    // Frames 4 to 24 (the one starting at the stop position is not sent), times from the segment.
    const std::vector<REFERENCE_TIME> times = sink->times();
    // Frames 4 to 24 make 24 - 4 + 1 = 21 samples. Times count from the seek position: frame 4
    // arrives as 0 and frame 24 as 20 frame times, or 800 ms.
    ASSERT_EQ(times.size(), 21u);
    EXPECT_EQ(times.front(), 0);
    EXPECT_EQ(times.back(), 20 * FakeSource::kFrameTime);
    REFERENCE_TIME position = 0;
    EXPECT_EQ(seeking->GetCurrentPosition(&position), S_OK);
    // The finished graph reports the stop position of 1 s, not the 960 ms at which the last frame
    // starts.
    EXPECT_EQ(position, stop);
    EXPECT_EQ(control->Stop(), S_OK);
}

TEST_F(GraphTest, ClockPacesTheRunAndASeekWhileRunningRestartsTheStream)
{
    auto source = platform::makeCom<FakeSource>();
    auto sink = platform::makeCom<FakeSink>(kRawSubtype);
    graph->AddFilter(source.get(), u"Source");
    graph->AddFilter(sink.get(), u"Sink");
    ASSERT_EQ(graph->Connect(pinOf(source.get(), 0).get(), pinOf(sink.get(), 0).get()), S_OK);
    auto control = query<IMediaControl>(graph, IID_IMediaControl);
    auto seeking = query<IMediaSeeking>(graph, IID_IMediaSeeking);
    ASSERT_EQ(control->Run(), S_OK);
    // Paced by the clock: no sample arrives before the stream time reaches it.
    ASSERT_TRUE(clipwright::test::waitFor([&] { return sink->times().size() >= 3; }, clipwright::test::kWaitBound,
                                          "three samples"));
    // The arrivals are copied before the position is read. In this order a delay of the test
    // thread can only make now larger, so the comparison below holds on a slow machine. One frame
    // time is allowed as slack.
    const std::vector<REFERENCE_TIME> arrived = sink->times();
    REFERENCE_TIME now = 0;
    ASSERT_EQ(seeking->GetCurrentPosition(&now), S_OK);
    EXPECT_LE(arrived.back(), now + FakeSource::kFrameTime) << arrived.size() << " samples by " << now;
    REFERENCE_TIME target = 3 * FakeSource::kFrameTime * 10; // 1.2 s
    ASSERT_EQ(seeking->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    REFERENCE_TIME position = 0;
    seeking->GetCurrentPosition(&position);
    // The stream keeps running after the seek, so the position is checked against a range, from
    // 1.2 s up to 1.7 s, instead of one value.
    EXPECT_GE(position, target);
    EXPECT_LT(position, target + platform::kUnitsPerSecond / 2);
    auto events = query<IMediaEventEx>(graph, IID_IMediaEventEx);
    std::int32_t code = 0;
    ASSERT_EQ(events->WaitForCompletion(5000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(control->Stop(), S_OK);
}

TEST_F(GraphTest, OneCompletionOnceEveryRendererReported)
{
    // Two outputs and a length of ten frames, so each sink receives ten samples per run.
    auto source = platform::makeCom<FakeSource>(2, 10 * FakeSource::kFrameTime);
    auto first = platform::makeCom<FakeSink>(kRawSubtype);
    auto second = platform::makeCom<FakeSink>(kRawSubtype);
    graph->AddFilter(source.get(), u"Source");
    graph->AddFilter(first.get(), u"First");
    graph->AddFilter(second.get(), u"Second");
    ASSERT_EQ(graph->ConnectDirect(pinOf(source.get(), 0).get(), pinOf(first.get(), 0).get(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(pinOf(source.get(), 1).get(), pinOf(second.get(), 0).get(), nullptr), S_OK);
    query<IMediaFilter>(graph, IID_IMediaFilter)->SetSyncSource(nullptr);
    auto control = query<IMediaControl>(graph, IID_IMediaControl);
    auto events = query<IMediaEventEx>(graph, IID_IMediaEventEx);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 1) {
            // A second run after a rewind completes again.
            REFERENCE_TIME zero = 0;
            ASSERT_EQ(query<IMediaSeeking>(graph, IID_IMediaSeeking)
                          ->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                      S_OK);
        }
        ASSERT_EQ(control->Run(), S_OK);
        std::int32_t code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        // Both sinks reach their end, yet one event is expected. The second call waits 50 ms to
        // give a surplus completion time to appear.
        ASSERT_EQ(events->GetEvent(&code, &p1, &p2, 5000), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        EXPECT_EQ(events->GetEvent(&code, &p1, &p2, 50), E_ABORT);
        // A sink's list isn't emptied between runs, so the counts add up: 10 after the first run
        // and 20 after the second.
        EXPECT_EQ(first->times().size(), 10u * (run + 1));
        EXPECT_EQ(second->times().size(), 10u * (run + 1));
        EXPECT_EQ(control->Stop(), S_OK);
    }
}

TEST_F(GraphTest, EveryRendererOfOneSourcePrerollsWhilePaused)
{
    // Two streams of one source: the renderer holding its preroll sample must not starve the other.
    auto source = platform::makeCom<FakeSource>(2);
    auto first = platform::makeCom<FakeSink>(kRawSubtype);
    auto second = platform::makeCom<FakeSink>(kRawSubtype);
    graph->AddFilter(source.get(), u"Source");
    graph->AddFilter(first.get(), u"First");
    graph->AddFilter(second.get(), u"Second");
    ASSERT_EQ(graph->ConnectDirect(pinOf(source.get(), 0).get(), pinOf(first.get(), 0).get(), nullptr), S_OK);
    ASSERT_EQ(graph->ConnectDirect(pinOf(source.get(), 1).get(), pinOf(second.get(), 0).get(), nullptr), S_OK);
    auto control = query<IMediaControl>(graph, IID_IMediaControl);
    // The result is left unchecked because it depends on whether both sinks already have a sample
    // when Pause returns. GetState below waits for that and gives the firm answer.
    control->Pause();
    OAFilterState state = -1;
    EXPECT_EQ(control->GetState(5000, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    // A seek while paused prerolls both again.
    REFERENCE_TIME target = platform::kUnitsPerSecond;
    ASSERT_EQ(query<IMediaSeeking>(graph, IID_IMediaSeeking)
                  ->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
              S_OK);
    EXPECT_EQ(control->GetState(5000, &state), S_OK);
    EXPECT_EQ(control->Stop(), S_OK);
}

// An end of stream that meets the filter's change from paused to running is reported exactly once,
// whichever of the two sees the other first.
TEST_F(GraphTest, EndOfStreamDuringRunIsReportedOnce)
{
    // The sink has no source here. The test calls its state methods and its pin directly, which
    // leaves two calls racing, Run and EndOfStream.
    auto sink = platform::makeCom<FakeSink>();
    graph->AddFilter(sink.get(), u"Sink");
    auto events = query<IMediaEventEx>(graph, IID_IMediaEventEx);
    // With the default handling cancelled, the graph passes on what each renderer reports instead
    // of merging it, so a duplicate from this sink can be counted.
    events->CancelDefaultHandling(EC_COMPLETE); // every renderer's own report
    for (int round = 0; round < 1000; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(sink->Pause(), S_OK);
        // Starting a thread takes far longer than Run. The flag lets the thread get ready first,
        // so that the two calls begin close together and may fall in either order over the rounds.
        std::atomic<bool> go{false};
        std::thread streaming([&] {
            while (!go)
                std::this_thread::yield();
            sink->inputPin().EndOfStream();
        });
        go = true;
        ASSERT_EQ(sink->Run(0), S_OK);
        // Both calls have returned after the join, so the queue can be emptied without waiting. It
        // must be drained in each round, or leftovers would be counted in the next.
        streaming.join();
        int completions = 0;
        std::int32_t code = 0;
        LONG_PTR p1 = 0, p2 = 0;
        while (events->GetEvent(&code, &p1, &p2, 0) == S_OK)
            completions += code == EC_COMPLETE ? 1 : 0;
        ASSERT_EQ(completions, 1);
        ASSERT_EQ(sink->Stop(), S_OK);
    }
}

// How many samples of one size a source's pin holds back: packets by the hundred, decoded pictures
// by the few, and always a few whatever their size.
TEST(SourceQueueBoundTest, HoldsPacketsByTheHundredAndPicturesByTheFew)
{
    // The rows cover three limits: the count stops small samples at 100, even empty ones that use
    // no bytes; the byte budget stops larger ones earlier; and three are accepted even when a
    // single sample exceeds kMaxBytes.
    const struct
    {
        const char *name;
        std::size_t sampleBytes;
        std::size_t held;
    } rows[] = {
        {"empty samples", 0, 100},
        {"packets", 1500, 100},
        {"1080p RGB32 pictures", std::size_t(1920) * 1080 * 4, 6},
        {"2160p RGB32 pictures", std::size_t(3840) * 2160 * 4, 3},
        {"a sample over the whole budget", OutputQueueBound::kMaxBytes + 1, 3},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        std::size_t samples = 0;
        // Asks before each addition, as a filling queue would, with the count held, the bytes held
        // and the next size. The cap of 1000 ends the loop at 1001 if the bound never refuses,
        // which fails the check instead of hanging.
        while (samples <= 1000 && OutputQueueBound::hasRoom(samples, samples * row.sampleBytes, row.sampleBytes))
            ++samples;
        EXPECT_EQ(samples, row.held);
    }
}

// Samples large enough for the byte budget to hold the reader back, while the renderer holds its
// paused picture and then while it runs: every one arrives, in order.
TEST_F(GraphTest, LargeSamplesHeldBackByTheBudgetAllArrive)
{
    // Ten samples, twice what the budget lets the queue hold.
    const std::size_t sampleBytes = OutputQueueBound::kMaxBytes / 5;
    constexpr int kSamples = 10;
    auto source = platform::makeCom<FakeSource>(1, kSamples * FakeSource::kFrameTime, kRawSubtype, sampleBytes);
    auto sink = platform::makeCom<FakeSink>(kRawSubtype);
    graph->AddFilter(source.get(), u"Source");
    graph->AddFilter(sink.get(), u"Sink");
    ASSERT_EQ(graph->ConnectDirect(pinOf(source.get(), 0).get(), pinOf(sink.get(), 0).get(), nullptr), S_OK);
    ASSERT_EQ(query<IMediaFilter>(graph, IID_IMediaFilter)->SetSyncSource(nullptr), S_OK);
    auto control = query<IMediaControl>(graph, IID_IMediaControl);
    control->Pause();
    OAFilterState state = -1;
    ASSERT_EQ(control->GetState(5000, &state), S_OK);
    ASSERT_EQ(state, State_Paused);
    ASSERT_EQ(control->Run(), S_OK);
    std::int32_t code = 0;
    // Two minutes is a ceiling for slow machines, not a delay: the wait ends as soon as the graph
    // completes.
    ASSERT_EQ(query<IMediaEventEx>(graph, IID_IMediaEventEx)->WaitForCompletion(120000, &code), S_OK)
        << "the samples did not all arrive";
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(control->Stop(), S_OK);
    std::vector<REFERENCE_TIME> expected;
    for (int i = 0; i < kSamples; ++i)
        expected.push_back(i * FakeSource::kFrameTime);
    // Comparing the complete list catches a lost, repeated or reordered sample. The expected times
    // go from 0 to 9 x 40 ms = 360 ms.
    EXPECT_EQ(sink->times(), expected);
}
