/*
 * Runs a CMpegPlayer against a fake filter graph and checks its commands, states, seeking, rate
 * changes, buffering and sequence header parsing. TestPlayer replaces the building of the graph
 * and records what the player reports through its hooks. Most tests call Init, issue commands and
 * then compare the graph's call log and state with the expected ones. Commands are carried out by
 * a worker thread, so results that may arrive late are polled with waitFor, and the recorded data
 * is shared under a mutex or in atomics.
 */
#include "media/CMpegPlayer.h"

#include "FakePlayerGraph.h"

#include "common/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>

using namespace playertest;
using clipwright::test::kWaitBound;
using clipwright::test::waitFor;
using DSUtils::CDSPlayer;

namespace {

// A player whose graph is the fake: Init installs it, with an optional demultiplexer and decoder.
class TestPlayer final : public CMpegPlayer
{
public:
    // The pointers are kept raw, so the caller's ComPtrs must outlive the player. The tests get
    // this by declaring the filters and graphs before it, or in the fixture. A null filter means
    // the player works without one.
    explicit TestPlayer(FakeGraph *graph, FakeFilter *demux = nullptr, FakeFilter *decoder = nullptr)
        : m_graph(graph), m_demux(demux), m_decoder(decoder)
    {}
    // The worker can call the overrides below, which use members of this class. It therefore has
    // to end here, before those members are destroyed; a base class destructor would run too late.
    ~TestPlayer() override { ShutdownWorker(); }

    HRESULT Init() override
    {
        // Held over the whole sequence, so that a thread taking the same lock cannot meet a
        // half-built graph.
        SdkUtils::CW32AutoLock lock(m_Lock);
        // Must precede the installation of the graph, since a Reset leaves the player in the
        // no-graph state and would throw the new one away.
        Reset();
        *static_cast<ComPtr<IGraphBuilder> *>(this) = ComPtr<IGraphBuilder>(m_graph);
        // The first failure is returned as it is, and OnGraphBuilt runs only when both steps
        // before it have succeeded.
        HRESULT hr = CreateFilters();
        if (SUCCEEDED(hr))
            hr = QueryInterfaces();
        return SUCCEEDED(hr) ? OnGraphBuilt() : hr;
    }
    HRESULT CreateFilters() override
    {
        m_fDemux = m_demux;
        m_fDecoder = m_decoder;
        return S_OK;
    }
    HRESULT OnStateChanged(std::int32_t stored, std::int32_t state) override
    {
        std::lock_guard lock(m_mutex);
        m_changes.emplace_back(stored, state);
        return 0;
    }
    HRESULT OnError(const SdkUtils::CExc &error) override
    {
        std::lock_guard lock(m_mutex);
        // The text may be null, which becomes an empty string. fromUtf16 copies the characters, so
        // the recorded text does not depend on the lifetime of the error object.
        m_errorText = error.GetText() ? QString::fromUtf16(error.GetText()) : QString();
        return 0;
    }
    HRESULT OnComplete() override
    {
        // What the base does on the worker: a stop that must not wait for the worker itself.
        m_completeStop = Stop(false);
        // Set after the stop result, so a test that sees true here can rely on m_completeStop
        // being stored already.
        m_completed = true;
        return 0;
    }

    std::vector<std::pair<int, int>> changes()
    {
        // The copy is made under the lock, so the caller can compare it while the worker goes on
        // recording.
        std::lock_guard lock(m_mutex);
        return m_changes;
    }
    QString errorText()
    {
        std::lock_guard lock(m_mutex);
        return m_errorText;
    }
    // Counted in units of 100 ns, so 400'000 is 40 ms.
    void setFrameDuration(REFERENCE_TIME duration) { m_rtFrameDuration = duration; }
    void setScanDirection(int direction) { m_nScanDirection = direction; }

    // Starts at 1 so that an S_OK read by a test must have come from OnComplete.
    std::atomic<HRESULT> m_completeStop{1};
    std::atomic<bool> m_completed{false};

private:
    FakeGraph *m_graph;
    FakeFilter *m_demux;
    FakeFilter *m_decoder;
    std::mutex m_mutex;
    std::vector<std::pair<int, int>> m_changes;
    QString m_errorText;
};

class PlayerTest : public ::testing::Test
{
protected:
    ComPtr<FakeGraph> graph = platform::makeCom<FakeGraph>();
};

TEST_F(PlayerTest, CommandsReachTheGraphInOrderAndAnnounceTheirStates)
{
    TestPlayer player(graph.get());
    ASSERT_EQ(player.Init(), S_OK);
    // Init alone starts no thread; the first command does.
    EXPECT_FALSE(player.HasWorker());

    ASSERT_EQ(player.Run(), S_OK);
    EXPECT_TRUE(player.HasWorker());
    EXPECT_EQ(graph->state(), State_Running);
    ASSERT_EQ(player.Pause(), S_OK);
    // The next command waits until the paused state is stored, which keeps the order of the
    // recorded changes fixed.
    ASSERT_TRUE(waitFor([&] { return player.GetStoredState() == CDSPlayer::kStatePaused; }, kWaitBound,
                        "player.GetStoredState() == CDSPlayer::kStatePaused"));
    ASSERT_EQ(player.Stop(), S_OK);
    ASSERT_TRUE(waitFor([&] { return player.GetStoredState() == CDSPlayer::kStateStopped; }, kWaitBound,
                        "player.GetStoredState() == CDSPlayer::kStateStopped"));

    EXPECT_EQ(graph->calls(), (std::vector<std::string>{"Run", "Pause", "Stop"}));
    // Pairs of old and new state. They form a chain, 48 to 2 to 32 to 1 to 0, where each pair
    // begins with the state the previous one ended in, so a lost or repeated notification breaks
    // the comparison.
    const std::vector<std::pair<int, int>> expected{{48, 2}, {2, 32}, {32, 1}, {1, 0}};
    EXPECT_EQ(player.changes(), expected);
}

TEST_F(PlayerTest, AsynchronousStopReturnsAtOnceAndTheWorkerEndsWhenTheGraphIsReset)
{
    TestPlayer player(graph.get());
    ASSERT_EQ(player.Init(), S_OK);
    // With true the call returns once the command is queued, so S_OK says nothing yet about the
    // graph, and the test has to wait for the state before it sends the stop.
    EXPECT_EQ(player.Run(true), S_OK);
    ASSERT_TRUE(
        waitFor([&] { return graph->state() == State_Running; }, kWaitBound, "graph->state() == State_Running"));
    EXPECT_EQ(player.Stop(true), S_OK);
    ASSERT_TRUE(
        waitFor([&] { return graph->state() == State_Stopped; }, kWaitBound, "graph->state() == State_Stopped"));
    EXPECT_EQ(graph->calls(), (std::vector<std::string>{"Run", "Stop"}));

    // Taking the graph away is what ends the worker; the stop before it does not.
    player.Reset();
    EXPECT_TRUE(waitFor([&] { return !player.HasWorker(); }, kWaitBound, "!player.HasWorker()"));
    EXPECT_EQ(player.GetState(0), CDSPlayer::kStateNoGraph);
    EXPECT_EQ(player.GetStoredState(), CDSPlayer::kStateNoGraph);
}

TEST_F(PlayerTest, SynchronousRunThatTimesOutReportsTheError)
{
    struct Case
    {
        const char *name;
        HRESULT runResult;
        // Has to be longer than the player waits for a synchronous command. Otherwise the hanging
        // case would return the graph's own S_OK instead of E_FAIL.
        int runDelayMs;
        HRESULT expected;
    };
    // A graph that refuses: its failure; one that hangs: the holder's initial E_FAIL.
    const Case cases[] = {{"refused", VFW_E_NOT_CONNECTED, 0, VFW_E_NOT_CONNECTED}, {"hangs", S_OK, 1500, E_FAIL}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<FakeGraph> g = platform::makeCom<FakeGraph>();
        g->runResult = c.runResult;
        g->runDelayMs = c.runDelayMs;
        TestPlayer player(g.get());
        ASSERT_EQ(player.Init(), S_OK);
        EXPECT_EQ(player.Run(), c.expected);
        // Only a refusal leaves an error behind. The hanging graph does succeed in the end, so
        // there is no failed state to look for.
        if (FAILED(c.runResult)) {
            EXPECT_TRUE(waitFor([&] { return !player.HasWorker(); }, kWaitBound, "!player.HasWorker()"));
            EXPECT_EQ(player.GetStoredState(), CDSPlayer::kStateError);
            EXPECT_EQ(player.GetLastError(), c.runResult);
            EXPECT_EQ(player.errorText(), QStringLiteral("CDSPlayer::OnStart()"));
        }
    }
}

TEST_F(PlayerTest, RunWithoutGraphFailsAndEndsTheWorker)
{
    TestPlayer player(graph.get());
    // There was no Init, hence no graph. Queuing still succeeds, and the failure can be read from
    // GetLastError only after the worker has ended.
    EXPECT_EQ(player.Run(true), S_OK);
    EXPECT_TRUE(waitFor([&] { return !player.HasWorker(); }, kWaitBound, "!player.HasWorker()"));
    EXPECT_EQ(player.GetLastError(), E_FAIL);
}

TEST_F(PlayerTest, EndOfStreamStopsWithoutTheWorkerWaitingForItself)
{
    TestPlayer player(graph.get());
    ASSERT_EQ(player.Init(), S_OK);
    ASSERT_EQ(player.Run(), S_OK);
    graph->queueEvent(EC_COMPLETE);
    ASSERT_TRUE(waitFor([&] { return player.m_completed.load(); }, kWaitBound, "player.m_completed.load()"));
    // On the worker the stop is queued, never awaited: S_OK, not a time-out.
    EXPECT_EQ(player.m_completeStop.load(), S_OK);
    EXPECT_TRUE(
        waitFor([&] { return graph->state() == State_Stopped; }, kWaitBound, "graph->state() == State_Stopped"));
    // A stop at the end of the stream keeps the worker for later commands, unlike a Reset or a
    // failed Run.
    EXPECT_TRUE(player.HasWorker());
}

TEST_F(PlayerTest, WaitForOperationCompletedWaitsOutTheTransition)
{
    TestPlayer player(graph.get());
    ASSERT_EQ(player.Init(), S_OK);
    // Two pending transitions: the wait has to go on until the count is down to 0, which the last
    // check confirms.
    graph->transitions = 2;
    EXPECT_TRUE(player.WaitForOperationCompleted());
    EXPECT_EQ(graph->transitions.load(), 0);
}

TEST_F(PlayerTest, StepFramesStaysInsideTheAvailableRange)
{
    struct Case
    {
        const char *name;
        REFERENCE_TIME current;
        std::int32_t count;
        REFERENCE_TIME expected;
    };
    constexpr REFERENCE_TIME kSecond = 10'000'000;
    // With 400'000 per frame, three frames back from 10 s is 100'000'000 - 1'200'000 = 98'800'000.
    // From 10'400'000 the same step would give 9'200'000, below the earliest position, so it ends
    // at 10'000'000. Five frames on from 199'600'000 would give 201'600'000 and ends at the latest
    // position, 200'000'000.
    const Case cases[] = {
        {"three back", 10 * kSecond, -3, 10 * kSecond - 1'200'000},
        {"before the earliest", kSecond + 400'000, -3, kSecond},
        {"one forward", 5 * kSecond, 1, 5 * kSecond + 400'000},
        {"beyond the latest", 20 * kSecond - 400'000, 5, 20 * kSecond},
    };
    TestPlayer player(graph.get());
    ASSERT_EQ(player.Init(), S_OK);
    player.setFrameDuration(400'000); // 25 frames per second
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The duration of 30 s lies beyond the latest available position of 20 s, so the last case
        // shows that the available range sets the limit, not the duration.
        graph->setPositions(c.current, 30 * kSecond, kSecond, 20 * kSecond);
        // Set to a non-zero value before each step, so that the 0 checked below proves StepFrames
        // cleared it.
        player.setScanDirection(1);
        EXPECT_EQ(player.StepFrames(c.count), S_OK);
        EXPECT_EQ(graph->current(), c.expected);
        EXPECT_EQ(player.GetScanDirection(), 0);
    }
}

TEST_F(PlayerTest, PositionsNeedAnInitialisedGraph)
{
    TestPlayer player(graph.get());
    // The graph has positions from the start, so the zeros read before Init come from the player
    // having no graph yet, and the 5 read afterwards from the graph itself.
    graph->setPositions(5, 100, 0, 100);
    EXPECT_EQ(player.SetPosition(1, 0), E_FAIL);
    EXPECT_EQ(player.GetCurrentPosition(), 0);
    EXPECT_EQ(player.GetDuration(), 0);
    ASSERT_EQ(player.Init(), S_OK);
    EXPECT_EQ(player.GetCurrentPosition(), 5);
    EXPECT_EQ(player.GetBufferedPercent(), 100);
}

// A demultiplexer with a connected input, video and audio outputs.
struct DemuxFixture
{
    // Members are initialised in the order of declaration. The three filters must stay above the
    // pins, whose initialisers call addPin on them.
    ComPtr<FakeFilter> demux = platform::makeCom<FakeFilter>();
    ComPtr<FakeFilter> upstream = platform::makeCom<FakeFilter>();
    ComPtr<FakeFilter> renderers = platform::makeCom<FakeFilter>();
    FakePin *input = demux->addPin(PINDIR_INPUT, MEDIATYPE_Stream);
    FakePin *video = demux->addPin(PINDIR_OUTPUT, MEDIATYPE_Video);
    FakePin *audio = demux->addPin(PINDIR_OUTPUT, MEDIATYPE_Audio);
    FakePin *source = upstream->addPin(PINDIR_OUTPUT, MEDIATYPE_Stream);
    FakePin *videoSink = renderers->addPin(PINDIR_INPUT, MEDIATYPE_Video);
    FakePin *audioSink = renderers->addPin(PINDIR_INPUT, MEDIATYPE_Audio);

    DemuxFixture()
    {
        FakePin::link(source, input);
        FakePin::link(video, videoSink);
        FakePin::link(audio, audioSink);
    }
};

TEST_F(PlayerTest, SetRateUnplugsAudioAndRestoresItAndTheScanDirection)
{
    DemuxFixture f;
    TestPlayer player(graph.get(), f.demux.get());
    ASSERT_EQ(player.Init(), S_OK);
    // Sets the scan direction to -1, which both rate changes below must preserve.
    ASSERT_EQ(player.PauseBackward(), S_OK);
    ASSERT_TRUE(waitFor([&] { return graph->state() == State_Paused; }, kWaitBound, "graph->state() == State_Paused"));

    // A rate other than 1.0 takes the audio link apart at both ends and leaves video connected;
    // going back to 1.0 joins it again.
    EXPECT_EQ(player.SetRate(2.0), S_OK);
    EXPECT_EQ(graph->rate(), 2.0);
    EXPECT_FALSE(f.audio->connected());
    EXPECT_FALSE(f.audioSink->connected());
    EXPECT_TRUE(f.video->connected());
    EXPECT_EQ(player.GetScanDirection(), -1);
    EXPECT_EQ(graph->state(), State_Paused);

    EXPECT_EQ(player.SetRate(1.0), S_OK);
    EXPECT_TRUE(f.audio->connected());
    EXPECT_EQ(player.GetScanDirection(), -1);
    const auto calls = graph->calls();
    // One Render rebuilds the audio link, and the two Disconnect calls are the two ends of that
    // link. Higher counts would mean that another link was touched or that the work was done
    // twice.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Render"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Disconnect"), 2);
}

TEST_F(PlayerTest, SetRateWithoutDemultiplexerOnlySetsTheRate)
{
    TestPlayer player(graph.get());
    ASSERT_EQ(player.Init(), S_OK);
    EXPECT_EQ(player.SetRate(0.5), S_OK);
    // With no demultiplexer there is no audio pin to unplug, so the log must show no stop,
    // disconnect or render around the rate change.
    EXPECT_EQ(graph->calls(), std::vector<std::string>{"SetRate"});
    double rate = 0;
    EXPECT_EQ(player.GetRate(&rate), S_OK);
    EXPECT_EQ(rate, 0.5);
    EXPECT_EQ(player.GetRate(nullptr), E_POINTER);
}

TEST_F(PlayerTest, BufferingPausesWhenDataRunShortAndResumesWhenTwoSecondsLieAhead)
{
    constexpr REFERENCE_TIME kSecond = 10'000'000;
    // Playback stands at 10 s and data reaches 11 s. One second ahead is too little, so the player
    // pauses the graph by itself.
    graph->setPositions(10 * kSecond, 60 * kSecond, 0, 11 * kSecond);
    TestPlayer player(graph.get());
    ASSERT_EQ(player.Init(), S_OK);
    ASSERT_EQ(player.Run(true), S_OK);
    ASSERT_TRUE(waitFor([&] { return player.IsBuffering() && graph->state() == State_Paused; }, kWaitBound,
                        "player.IsBuffering() && graph->state() == State_Paused"));

    // Data now reaches 13 s, three seconds ahead of the unchanged position and past the two
    // seconds needed to resume.
    graph->setPositions(10 * kSecond, 60 * kSecond, 0, 13 * kSecond);
    EXPECT_TRUE(waitFor([&] { return !player.IsBuffering() && graph->state() == State_Running; }, kWaitBound,
                        "!player.IsBuffering() && graph->state() == State_Running"));
}

// An MPEG-2 decoder whose input carries a sequence header.
std::vector<std::uint8_t> sequenceHeader(int width, int height, int aspect, int rate, int bitRateValue)
{
    // Packs 12-bit width and height, 4-bit aspect and rate codes and an 18-bit bit rate behind the
    // start code. For 720 x 576 (0x2D0, 0x240) the size bytes are 2D 02 40, and codes 3 and 3
    // share the byte 33. A bit rate value of 15000 becomes 0E A6 00, its lowest two bits heading
    // the last byte. A height above 4095 would spill into the width bits.
    return {0x00,
            0x00,
            0x01,
            0xB3,
            static_cast<std::uint8_t>(width >> 4),
            static_cast<std::uint8_t>(((width & 0x0F) << 4) | (height >> 8)),
            static_cast<std::uint8_t>(height & 0xFF),
            static_cast<std::uint8_t>((aspect << 4) | rate),
            static_cast<std::uint8_t>(bitRateValue >> 10),
            static_cast<std::uint8_t>((bitRateValue >> 2) & 0xFF),
            static_cast<std::uint8_t>((bitRateValue & 0x03) << 6)};
}

TEST_F(PlayerTest, VideoHeaderOfTheDecoderSetsFrameDurationAndWindowWidth)
{
    ComPtr<FakeFilter> decoder = platform::makeCom<FakeFilter>();
    ComPtr<FakeFilter> other = platform::makeCom<FakeFilter>();
    FakePin *in = decoder->addPin(PINDIR_INPUT, MEDIATYPE_Video);
    FakePin *out = decoder->addPin(PINDIR_OUTPUT, MEDIATYPE_Video);
    // These bytes take the place of the MPEG2VIDEOINFO fields in front of dwSequenceHeader, which
    // lies at offset 132. They are all zero, the header length field included, so the player has
    // to find the header without it.
    std::vector<std::uint8_t> format(132, 0);
    const auto header = sequenceHeader(720, 576, 3, 3, 15000);
    format.insert(format.end(), header.begin(), header.end());
    in->setFormat(FORMAT_MPEG2Video, format);
    FakePin::link(in, other->addPin(PINDIR_OUTPUT, MEDIATYPE_Video));
    FakePin::link(out, other->addPin(PINDIR_INPUT, MEDIATYPE_Video));

    TestPlayer player(graph.get(), nullptr, decoder.get());
    ASSERT_EQ(player.Init(), S_OK);
    EXPECT_TRUE(player.GetSequenceHeader().m_bValid);
    // Rate code 3 means 25 frames per second, that is 10'000'000 / 25.
    EXPECT_EQ(player.GetFrameDuration(), 400'000);
    // The aspect value is height divided by width, so the window width follows from the height and
    // the coded width of 720 plays no part.
    EXPECT_EQ(graph->windowWidth, 1024); // 576 / 0.5625, no border
    EXPECT_EQ(graph->windowVisible, OATRUE);

    // Without a decoder there is no header to read, and the default duration remains.
    TestPlayer plain(graph.get());
    ASSERT_EQ(plain.Init(), S_OK);
    EXPECT_EQ(plain.GetFrameDuration(), CMpegPlayer::kDefaultFrameDuration);
}

TEST(MpegSeqHdrTest, FrameRateAndAspectTables)
{
    struct Case
    {
        int aspect, rate;
        bool valid;
        std::uint32_t frameDuration;
        double aspectRatio;
    };
    // The durations do not follow one rounding rule: 24 frames per second (code 2) is cut to
    // 416666, while 29.97 (code 4) is rounded up from 333666.67 to 333667. Aspect codes 5 and 14
    // count as valid with ratio 1.0; aspect codes 0 and 15 and rate codes 0 and 9 are refused.
    const Case cases[] = {
        {1, 1, true, 417083, 1.0},      {2, 2, true, 416666, 0.75}, {3, 3, true, 400000, 0.5625},
        {4, 4, true, 333667, 1 / 2.21}, {5, 5, true, 333333, 1.0},  {14, 6, true, 200000, 1.0},
        {2, 7, true, 166833, 0.75},     {2, 8, true, 166666, 0.75}, {0, 3, false, 0, 0},
        {15, 3, false, 0, 0},           {2, 0, false, 0, 0},        {2, 9, false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "aspect " << c.aspect << " rate " << c.rate);
        CMpegSeqHdr h;
        // 0x3FFFF sets all 18 bits of the bit rate field, so a bit lost between its three bytes
        // would show. In units of 400 bits per second it gives 104'857'200, which still fits 32
        // bits.
        const auto bytes = sequenceHeader(1920, 1080, c.aspect, c.rate, 0x3FFFF);
        EXPECT_EQ(h.Parse(bytes), c.valid);
        EXPECT_EQ(h.m_bValid, c.valid);
        if (!c.valid)
            continue;
        EXPECT_EQ(h.m_nFrameDuration, c.frameDuration);
        EXPECT_DOUBLE_EQ(h.m_dAspectRatio, c.aspectRatio);
        EXPECT_EQ(h.m_nWidth, 1920);
        EXPECT_EQ(h.m_nHeight, 1080);
        EXPECT_EQ(h.m_nBitRateValue, 0x3FFFFu);
        EXPECT_EQ(h.m_nBitRate, 0x3FFFFu * 400);
    }
}

TEST(MpegSeqHdrTest, RefusesOtherStartCodesAndShortInput)
{
    CMpegSeqHdr h;
    auto bytes = sequenceHeader(720, 576, 2, 3, 1000);
    // Ten bytes are one short of a full header; only the lowest two bits of the bit rate are
    // missing, and that is enough to refuse it.
    EXPECT_FALSE(h.Parse(std::span(bytes).first(10)));
    // Changed after the short case, so the refusal that follows has the start code as its only
    // cause.
    bytes[3] = 0xB5;
    EXPECT_FALSE(h.Parse(bytes));
    EXPECT_FALSE(h.Parse({}));
}

} // namespace
