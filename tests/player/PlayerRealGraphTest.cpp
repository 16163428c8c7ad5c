/*
 * Plays small fixture files through a real graph of the in-process filters, to check what the fake
 * graph cannot show: a decoded picture, the end of a stream and a teardown with live filter
 * threads. The fixture opens a file by giving the player its path and calling Init, which builds
 * the graph through the overrides of the test's player class. Tests then pause, seek and run, and
 * await the events, positions or frames that the worker and the filters produce on their own
 * threads.
 */
#include "PlayerDoubles.h"

#include "common/TestEnv.h"

#include "components/filters/AudioRenderer.h"
#include "components/filters/FilterIds.h"
#include "components/filters/FiltersModule.h"
#include "components/filters/VideoRenderer.h"

#include "platform/base/Variant.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace playertest;
using DSUtils::CDSPlayer;

namespace {

// The player over a real graph of the in-process filters: a file source, the container's
// demultiplexer and whatever intelligent connect renders its pins with (the player's own builder
// comes later).
class FixturePlayer final : public CMpegPlayerAdv
{
public:
    explicit FixturePlayer(IPlayerView *view) : CMpegPlayerAdv(view) {}
    // The worker must end here: once the base destructor runs, virtual calls no longer reach this
    // class.
    ~FixturePlayer() override { ShutdownWorker(); }

    // Builds the chain up to the demultiplexer, and each step needs the one before: the source is
    // added, given its file, then connected. A failure returns at once with its own code. A name
    // that does not end in .wav is handled as MP4.
    HRESULT CreateFilters() override
    {
        const bool wav = GetSourceFileName().endsWith(QStringLiteral(".wav"));
        // A reference, so that the filter lands in the player's own member. The address stored in
        // m_pSplitter below then stays valid after this method returns.
        DSUtils::CDSFilter &demux = wav ? m_fAVISplitterFilter : m_fMP4Dmx;
        HRESULT hr = AddFilterByCLSID(CLSID_AsyncReader, QStringLiteral("Source"), &m_fFileSourceFilter);
        if (FAILED(hr))
            return hr;
        ComPtr<IFileSourceFilter> load;
        if (FAILED(hr = m_fFileSourceFilter->QueryInterface(IID_IFileSourceFilter, load.putVoid())))
            return hr;
        if (FAILED(hr = load->Load(reinterpret_cast<const char16_t *>(GetSourceFileName().utf16()), nullptr)))
            return hr;
        hr = AddFilterByCLSID(wav ? filters::CLSID_WAVEParser : filters::CLSID_KvnMp4Demuxer, QStringLiteral("Demux"),
                              &demux);
        if (FAILED(hr) || FAILED(hr = ConnectFilters(m_fFileSourceFilter, demux, false)))
            return hr;
        m_pSplitter = &demux;
        m_nVideoPins = demux.GetPinCount([](IPin *pin) { return IsVideoOutputPin(pin) ? 1 : 0; });
        return S_OK;
    }
    // Needs m_pSplitter, so it has to run after CreateFilters. The pins are listed before any is
    // rendered, and the loop skips inputs. Render's result is dropped on purpose: a stream that
    // finds no renderer must not fail the whole Init.
    HRESULT BuildGraph() override
    {
        std::deque<DSUtils::CDSPin> pins;
        m_pSplitter->GetPins(pins);
        for (DSUtils::CDSPin &pin : pins) {
            PIN_DIRECTION direction = PINDIR_INPUT;
            if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT)
                (void)get()->Render(pin.get());
        }
        return S_OK;
    }
    // The MP4 demultiplexer's answer to the frame-alignment option the player sets for H.264.
    HRESULT setFrameAlignment(bool disable)
    {
        ComPtr<IModuleConfig> config;
        // For a WAV file the MP4 member stays empty, and the call ends here with E_NOINTERFACE.
        if (!m_fMP4Dmx || FAILED(m_fMP4Dmx->QueryInterface(IID_IModuleConfig, config.putVoid())))
            return E_NOINTERFACE;
        const GUID option = GUID::fromString("{B7A37E68-4127-4C0E-AB81-ECD77DAD0677}");
        const platform::Variant value(disable);
        return config->SetValue(&option, &value);
    }
};

class RealGraphTest : public ::testing::Test
{
protected:
    // Runs once before the first test, since the player adds its filters by CLSID and needs them
    // registered by then. The null sink setting also holds for the whole suite.
    static void SetUpTestSuite()
    {
        filters::registerFilters();
        filters::AudioRenderer::useNullSinkAlways(true);
    }

    HRESULT open(const QString &fixture)
    {
        player = std::make_unique<FixturePlayer>(&view);
        // The path must be set before Init, because CreateFilters reads the file name to choose
        // the demultiplexer. The callback is set after a successful Init, and the caller gets
        // Init's result, not the callback's.
        player->SetPath(clipwright::test::TestEnv::fixture(fixture), QString(), nullptr);
        const HRESULT hr = player->Init();
        if (SUCCEEDED(hr))
            (void)player->SetCallback(&callback);
        return hr;
    }
    // The picture the video renderer holds, with its start time; false before one.
    bool shown(REFERENCE_TIME *start)
    {
        std::deque<DSUtils::CDSFilter> all;
        player->GetFilters(all);
        for (DSUtils::CDSFilter &filter : all) {
            // The graph is searched by concrete type, as the player offers no direct way here to
            // the picture. The first video renderer found decides the answer; a graph without one,
            // such as that of a sound file, gives false.
            if (auto *renderer = dynamic_cast<filters::VideoRenderer *>(filter.get())) {
                QImage image;
                return renderer->lastFrame(&image, start);
            }
        }
        return false;
    }

    ViewDouble view;
    CallbackDouble callback;
    // Declared last and so destroyed first, while the view and callback it calls still exist.
    std::unique_ptr<CMpegPlayerAdv> player;
};

TEST_F(RealGraphTest, VideoPausesOnItsFirstFrameTicksAndReportsTheEnd)
{
    ASSERT_EQ(open(QStringLiteral("mp4_h264_aac.mp4")), S_OK);
    ASSERT_EQ(player->Pause(false), S_OK);
    EXPECT_EQ(player->GetState(0), CDSPlayer::kStatePaused);
    EXPECT_NE(player->GetVideoWindow(), nullptr); // the renderer's window, found through the demultiplexer
    // The cast holds because open makes no other kind of player.
    EXPECT_EQ(static_cast<FixturePlayer *>(player.get())->setFrameAlignment(true), S_OK);
    // Starting at -1 keeps an untouched value from passing for the first frame, whose time is 0.
    REFERENCE_TIME start = -1;
    ASSERT_TRUE(waitFor([&] { return shown(&start); }, kWaitBound, "shown(&start)"));
    EXPECT_EQ(start, 0);

    // From 1.5 s the two-second file ends within half a second.
    ASSERT_EQ(player->SetPosition(15'000'000, 0), S_OK);
    ASSERT_EQ(player->Run(false), S_OK);
    ASSERT_TRUE(waitFor([&] { return callback.count(IMpegPlayerAdvCB::kEventComplete) == 1; }, kWaitBound,
                        "callback.count(IMpegPlayerAdvCB::kEventComplete) == 1"));
    // Half a second of play at roughly 50 ms a tick gives about ten ticks, so asking for two
    // leaves wide room for a slow machine.
    EXPECT_GE(callback.count(IMpegPlayerAdvCB::kEventTick), 2);
    EXPECT_EQ(player->GetState(0), CDSPlayer::kStateRunning);
    // Two more passes of the worker (each ticks while running), each of which would report a
    // repeated end.
    const int ticks = callback.count(IMpegPlayerAdvCB::kEventTick);
    ASSERT_TRUE(waitFor([&] { return callback.count(IMpegPlayerAdvCB::kEventTick) >= ticks + 2; }, kWaitBound,
                        "two more ticks"));
    EXPECT_EQ(callback.count(IMpegPlayerAdvCB::kEventComplete), 1);
}

TEST_F(RealGraphTest, RestoredGraphIsPausedAtTheSavedFrame)
{
    ASSERT_EQ(open(QStringLiteral("mp4_h264_aac.mp4")), S_OK);
    ASSERT_EQ(player->Pause(false), S_OK);
    ASSERT_EQ(player->SetPosition(10'000'000, 0), S_OK);
    // The seek may take effect after the call returns. Waiting until the player reports 1 s makes
    // sure that this is the position the teardown saves.
    ASSERT_TRUE(waitFor([&] { return player->GetPosition() == 10'000'000; }, kWaitBound,
                        "player->GetPosition() == 10'000'000"));
    EXPECT_EQ(player->TemporaryDestroy(), S_FALSE);
    // The second teardown finds no graph and must not overwrite the saved position; the check for
    // 10'000'000 at the end would show it.
    EXPECT_EQ(player->TemporaryDestroy(), S_FALSE);
    EXPECT_EQ(player->GetState(0), CDSPlayer::kStateNoGraph);
    EXPECT_EQ(player->RestoreGraph(), S_OK);
    // Paused at the kept position, its picture shown (times restart at the seek's segment).
    REFERENCE_TIME start = -1;
    ASSERT_TRUE(waitFor([&] { return player->GetState(0) == CDSPlayer::kStatePaused && shown(&start); }, kWaitBound,
                        "player->GetState(0) == CDSPlayer::kStatePaused && shown(&start)"));
    EXPECT_EQ(player->GetPosition(), 10'000'000);
}

TEST_F(RealGraphTest, SoundPlaysToItsEnd)
{
    ASSERT_EQ(open(QStringLiteral("audio_pcm.wav")), S_OK);
    ASSERT_EQ(player->Pause(false), S_OK);
    // Starts at 1.7 s so that just the tail is played. This is the test that takes the WAV branch
    // of CreateFilters, with no video stream involved.
    ASSERT_EQ(player->SetPosition(17'000'000, 0), S_OK);
    ASSERT_EQ(player->Run(false), S_OK);
    ASSERT_TRUE(waitFor([&] { return callback.count(IMpegPlayerAdvCB::kEventComplete) == 1; }, kWaitBound,
                        "callback.count(IMpegPlayerAdvCB::kEventComplete) == 1"));
}

TEST_F(RealGraphTest, DestroyedWhileRunning)
{
    ASSERT_EQ(open(QStringLiteral("mp4_h264_aac.mp4")), S_OK);
    ASSERT_EQ(player->Run(false), S_OK);
    ASSERT_TRUE(waitFor([&] { return callback.count(IMpegPlayerAdvCB::kEventTick) >= 1; }, kWaitBound,
                        "callback.count(IMpegPlayerAdvCB::kEventTick) >= 1"));
    // The list takes its own reference to each filter, which keeps them alive after the player is
    // gone so that their counts can be read.
    std::deque<DSUtils::CDSFilter> filters;
    player->GetFilters(filters);
    // all_of is true for an empty list, so without this check the wait below could pass without
    // testing anything.
    ASSERT_FALSE(filters.empty());
    player.reset();
    const std::size_t seen = callback.events().size();
    // Once the player has let go of every filter, neither its worker nor a thread of the graph is
    // left to call back.
    EXPECT_TRUE(waitFor(
        [&] {
            return std::all_of(filters.begin(), filters.end(), [](DSUtils::CDSFilter &filter) {
                filter->AddRef();
                return filter->Release() == 1;
            });
        },
        kWaitBound, "the player to let go of its filters"));
    EXPECT_EQ(callback.events().size(), seen);
}

} // namespace
