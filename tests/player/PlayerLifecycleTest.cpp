/*
 * Drives the player through its life on the scripted fake graph: before Init, after a failed Init,
 * running, torn down for a while, restored and destroyed. Tests queue graph events or set
 * positions on the fake, then watch what the player's worker thread reports through the callback
 * and the view. As the worker runs on its own schedule, results are awaited with a bound, and the
 * fake's poll counter serves as a clock where the point is that nothing happens. Init is left to
 * the tests, since some need a player without a graph.
 */
#include "PlayerDoubles.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace playertest;
using DSUtils::CDSPlayer;

namespace {

class PlayerLifecycleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        player = std::make_unique<FakeGraphPlayer>(graph.get(), &view);
        ASSERT_EQ(player->SetCallback(&callback), S_OK);
    }

    // The player works with plain pointers to the graph, the view and the callback. Members are
    // destroyed in reverse order, so the player, declared last, goes while the other three still
    // exist.
    ComPtr<FakeGraph> graph = platform::makeCom<FakeGraph>();
    ViewDouble view;
    CallbackDouble callback;
    std::unique_ptr<FakeGraphPlayer> player;
};

TEST_F(PlayerLifecycleTest, PlayerWithoutGraphIsHarmless)
{
    EXPECT_EQ(player->IsInitialized(), 0);
    EXPECT_EQ(player->GetState(0), CDSPlayer::kStateNoGraph);
    EXPECT_EQ(player->GetPosition(), 0);
    EXPECT_EQ(player->SetPosition(10'000'000, 0), E_FAIL);
    EXPECT_EQ(player->SetPositionDirect(10'000'000, 0), E_FAIL);
    EXPECT_EQ(player->TemporaryDestroy(), S_FALSE);
    EXPECT_FALSE(player->IsTemporarilyDestroyed()); // nothing was built, so nothing is torn down
    EXPECT_EQ(player->RestoreGraph(), S_FALSE);
    // A null callback is refused and the one set earlier stays in place.
    EXPECT_EQ(player->SetCallback(nullptr), E_POINTER);
    EXPECT_EQ(player->GetCallback(), &callback);
    EXPECT_EQ(player->SetFilterParameter(nullptr, GUID_NULL, 1), E_INVALIDARG);
    // The map holds its 20 slots, keys 0 to 19, before a window has been set.
    ASSERT_EQ(player->GetVideoWindowMap().size(), 20u);
    EXPECT_EQ(player->GetVideoWindowMap().begin()->first, 0);
    EXPECT_EQ(player->GetVideoWindowMap().rbegin()->first, 19);
}

TEST_F(PlayerLifecycleTest, FailedInitKeepsThePlayerUninitialised)
{
    player->failBuild = true;
    EXPECT_EQ(player->Init(), E_FAIL);
    EXPECT_EQ(player->IsInitialized(), 0);
    EXPECT_EQ(player->SetPosition(0, 0), E_FAIL);
    player.reset(); // releases what Init made, without stopping
}

TEST_F(PlayerLifecycleTest, TicksWhileRunningAndTheEndOnlyReported)
{
    ASSERT_EQ(player->Init(), S_OK);
    EXPECT_EQ(player->IsInitialized(), 1);
    ASSERT_EQ(player->Pause(false), S_OK);
    EXPECT_EQ(player->GetState(0), CDSPlayer::kStatePaused);
    ASSERT_EQ(player->Run(false), S_OK);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] { return callback.count(IMpegPlayerAdvCB::kEventTick) >= 5; }, kWaitBound,
                        "callback.count(IMpegPlayerAdvCB::kEventTick) >= 5"));
    // Four periods of 50 ms make 200 ms. The bound of 150 ms leaves slack, yet still catches a
    // worker that ticks without waiting; a slow machine cannot fail it, since there is no upper
    // limit.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Five ticks take about four poll periods (the 50 ms event poll plus the worker's wait).
    EXPECT_GE(elapsed, std::chrono::milliseconds(150));

    graph->queueEvent(EC_COMPLETE);
    ASSERT_TRUE(
        waitFor([&] { return callback.count(IMpegPlayerAdvCB::kEventComplete) == 1; }, kWaitBound, "the end reported"));
    // Two more passes of the worker, each of which would report a repeated end.
    const int polls = graph->eventPolls();
    // The count is taken while a pass may already be under way, so waiting for two more polls
    // guarantees one full pass after it.
    ASSERT_TRUE(waitFor([&] { return graph->eventPolls() >= polls + 2; }, kWaitBound, "two more worker passes"));
    EXPECT_EQ(callback.count(IMpegPlayerAdvCB::kEventComplete), 1);
    EXPECT_EQ(player->GetState(0), CDSPlayer::kStateRunning); // the end does not stop the graph
    // The last call the fake recorded is still the Run, so the player issued no stop of its own at
    // the end.
    EXPECT_EQ(graph->calls().back(), "Run");
}

TEST_F(PlayerLifecycleTest, PausedGraphSendsNoTick)
{
    ASSERT_EQ(player->Init(), S_OK);
    ASSERT_EQ(player->Pause(false), S_OK);
    // Each worker pass would tick before it polls the graph's events.
    const int polls = graph->eventPolls();
    ASSERT_TRUE(waitFor([&] { return graph->eventPolls() >= polls + 2; }, kWaitBound, "two worker passes"));
    EXPECT_TRUE(callback.events().empty());
}

TEST_F(PlayerLifecycleTest, TemporaryDestroyAndRestoreKeepPositionAndWindows)
{
    QWidget window;
    window.show();
    ASSERT_EQ(player->Init(), S_OK);
    player->SetVideoWindow(&window, 0);
    ASSERT_EQ(player->Pause(false), S_OK);
    // Positions are in units of 100 ns, so the graph stands at 7 s of 10 s. The length set next is
    // 9 s, apart from the duration, so the later check can tell the two.
    graph->setPositions(70'000'000, 100'000'000, 0, 100'000'000);
    player->setLength(90'000'000);

    // S_FALSE is the answer here as well as for a player that was never built, so the result
    // cannot tell whether a teardown took place; the flag can.
    EXPECT_EQ(player->TemporaryDestroy(), S_FALSE);
    EXPECT_TRUE(player->IsTemporarilyDestroyed());
    EXPECT_EQ(player->IsInitialized(), 0);
    EXPECT_EQ(player->GetState(0), CDSPlayer::kStateNoGraph);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(player->TemporaryDestroy(), S_FALSE); // twice: nothing more
    EXPECT_TRUE(player->IsTemporarilyDestroyed());
    // A torn-down player ignores the direct seek.
    EXPECT_EQ(player->SetPositionDirect(10'000'000, 1), S_OK);

    // The fake outlives the teardown and would still stand at 70'000'000. Moving it to 0 first
    // means that the position found after the restore must come from the player's own seek.
    graph->setPositions(0, 100'000'000, 0, 100'000'000);
    EXPECT_EQ(player->RestoreGraph(), S_OK);
    EXPECT_FALSE(player->IsTemporarilyDestroyed());
    EXPECT_EQ(player->IsInitialized(), 1);
    EXPECT_EQ(player->GetState(0), CDSPlayer::kStatePaused);
    EXPECT_EQ(graph->current(), 70'000'000);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(player->GetVideoLength(), 90'000'000); // survives
    EXPECT_EQ(player->GetCallback(), &callback);
    EXPECT_EQ(player->RestoreGraph(), S_FALSE); // not torn down: nothing
}

// A failed restore must not leave the player half torn down: the flag is cleared and the hidden
// window comes back, although there is no graph behind it.
TEST_F(PlayerLifecycleTest, RestoreWhoseInitFailsClearsTheFlagAndShowsTheWindows)
{
    QWidget window;
    window.show();
    ASSERT_EQ(player->Init(), S_OK);
    player->SetVideoWindow(&window, 0);
    EXPECT_EQ(player->TemporaryDestroy(), S_FALSE);
    ASSERT_FALSE(window.isVisible());
    player->failBuild = true;
    EXPECT_EQ(player->RestoreGraph(), E_FAIL);
    EXPECT_FALSE(player->IsTemporarilyDestroyed());
    EXPECT_EQ(player->IsInitialized(), 0);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(PlayerLifecycleTest, SetPositionRestoresATornDownGraph)
{
    ASSERT_EQ(player->Init(), S_OK);
    ASSERT_EQ(player->Pause(false), S_OK);
    EXPECT_EQ(player->TemporaryDestroy(), S_FALSE);
    // Unlike the direct seek, which leaves a torn-down player as it is, this call rebuilds the
    // graph first and then seeks to the target.
    EXPECT_EQ(player->SetPosition(30'000'000, 0), S_OK);
    EXPECT_FALSE(player->IsTemporarilyDestroyed());
    EXPECT_EQ(graph->current(), 30'000'000);
}

TEST_F(PlayerLifecycleTest, VideoWindowGoneReadsAsNone)
{
    ASSERT_EQ(player->Init(), S_OK);
    auto window = std::make_unique<QWidget>();
    player->SetVideoWindow(window.get(), 3);
    EXPECT_EQ(player->GetVideoWindowMap().at(3).data(), window.get());
    window.reset();
    EXPECT_TRUE(player->GetVideoWindowMap().at(3).isNull());
    // Teardown hides the windows and restore shows them again, so both have to cope with a slot
    // whose window has been deleted.
    EXPECT_EQ(player->TemporaryDestroy(), S_FALSE);
    EXPECT_EQ(player->RestoreGraph(), S_OK);
}

TEST_F(PlayerLifecycleTest, FullScreenLostReachesTheViewOnTheGuiThread)
{
    ASSERT_EQ(player->Init(), S_OK);
    ASSERT_EQ(player->Pause(false), S_OK);
    graph->queueEvent(EC_FULLSCREEN_LOST);
    // The counter is a plain int read on this thread, so the worker must hand the call over to
    // this thread and not make it itself.
    ASSERT_TRUE(waitFor([&] { return view.leftFullScreen == 1; }, kWaitBound, "the view to leave full screen"));
}

TEST_F(PlayerLifecycleTest, DestroyedWhileRunningCallsNothingAfterwards)
{
    ASSERT_EQ(player->Init(), S_OK);
    ASSERT_EQ(player->Run(false), S_OK);
    ASSERT_TRUE(waitFor([&] { return callback.count(IMpegPlayerAdvCB::kEventTick) >= 1; }, kWaitBound,
                        "callback.count(IMpegPlayerAdvCB::kEventTick) >= 1"));
    player.reset();
    const std::size_t seen = callback.events().size();
    // Once the player has let go of the graph, no worker of its is left to call back.
    EXPECT_TRUE(waitFor(
        [&] {
            graph->AddRef();
            // Release returns the references left. One means that just the fixture's own pointer
            // remains, so the worker holds the graph no longer.
            return graph->Release() == 1;
        },
        kWaitBound, "the player to let go of the graph"));
    EXPECT_EQ(callback.events().size(), seen);
    EXPECT_EQ(graph->state(), State_Stopped);
}

} // namespace
