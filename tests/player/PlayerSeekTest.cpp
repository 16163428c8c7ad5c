/*
 * Checks where a seek lands and what the view and callback are told, mainly around the video
 * length, which can be shorter than the graph's duration. The fixture starts each test with a
 * paused player on the fake graph, whose position can be set and read back directly. Several tests
 * hook the view's position notice, which runs inside the seek, to look at the player while the
 * seek is still going on. The last test covers the branch for file types that seek directly.
 */
#include "PlayerDoubles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace playertest;
using DSUtils::CDSPlayer;

namespace {

constexpr REFERENCE_TIME kDuration = 100'000'000;
// At 8 s against a duration of 10 s, this leaves a range, say 9 s, that the graph would accept but
// that lies past the video length.
constexpr REFERENCE_TIME kLength = 80'000'000;

class PlayerSeekTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        player = std::make_unique<FakeGraphPlayer>(graph.get(), &view);
        ASSERT_EQ(player->SetCallback(&callback), S_OK);
        ASSERT_EQ(player->Init(), S_OK);
        ASSERT_EQ(player->Pause(false), S_OK);
        // Set after Pause, so each test starts at 1 s with no stop nearer than the full duration.
        graph->setPositions(10'000'000, kDuration, 0, kDuration);
    }
    void TearDown() override { player.reset(); }

    ComPtr<FakeGraph> graph = platform::makeCom<FakeGraph>();
    ViewDouble view;
    CallbackDouble callback;
    std::unique_ptr<FakeGraphPlayer> player;
};

TEST_F(PlayerSeekTest, SetPositionKeepsWithinTheVideoLength)
{
    struct Row
    {
        const char *name;
        REFERENCE_TIME length, current, position, stop;
        REFERENCE_TIME expectedCurrent;
        REFERENCE_TIME expectedGps; // what the view is told last
    };
    // Row three, traced: 90'000'000 lies past the length of 80'000'000, so the graph goes to
    // 80'000'000 while the view is told 100'000'000. In row four the graph already stands at the
    // length, and the view is told the length instead. In row five the stop reaches the length,
    // which changes what the view is told but not where the graph goes.
    const Row rows[] = {
        {"length unset: no limit", 0, 10'000'000, 95'000'000, 0, 95'000'000, 95'000'000},
        {"before the length", kLength, 10'000'000, 50'000'000, 0, 50'000'000, 50'000'000},
        {"past the length: last frame, told the duration", kLength, 10'000'000, 90'000'000, 0, kLength, kDuration},
        {"already at the length", kLength, kLength, 90'000'000, 0, kLength, kLength},
        {"stop past the length keeps the position", kLength, 10'000'000, 30'000'000, kLength, 30'000'000, kDuration},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        player->setLength(row.length);
        // Both the length and the position are set anew, so that no row depends on where the one
        // before it ended.
        graph->setPositions(row.current, kDuration, 0, kDuration);
        EXPECT_EQ(player->SetPosition(row.position, row.stop), S_OK);
        EXPECT_EQ(graph->current(), row.expectedCurrent);
        ASSERT_FALSE(view.gps().empty());
        EXPECT_EQ(view.gps().back(), row.expectedGps);
        EXPECT_FALSE(player->commandLocked());
        EXPECT_EQ(player->GetState(0), CDSPlayer::kStatePaused);
    }
}

TEST_F(PlayerSeekTest, StoppedGraphIsPausedBySeek)
{
    ASSERT_EQ(player->Stop(false), S_OK);
    ASSERT_EQ(player->GetState(0), CDSPlayer::kStateStopped);
    EXPECT_EQ(player->SetPosition(20'000'000, 0), S_OK);
    EXPECT_EQ(player->GetState(0), CDSPlayer::kStatePaused);
}

TEST_F(PlayerSeekTest, RunningGraphReportsTheEndBeforeTheLastFrameSeek)
{
    player->setLength(kLength);
    ASSERT_EQ(player->Run(false), S_OK);
    std::vector<std::int32_t> before;
    // Events are copied inside the notice. Checked after SetPosition returned, they would show
    // that the end was reported, but not that it came before the notice.
    view.onGpsUpdate = [&](REFERENCE_TIME) { before = callback.events(); };
    EXPECT_EQ(player->SetPosition(90'000'000, 0), S_OK);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.back(), IMpegPlayerAdvCB::kEventComplete);
    EXPECT_EQ(graph->current(), kLength);
}

// While the end-of-video seek runs (held in the view's notice), every command is refused and no
// event arrives.
TEST_F(PlayerSeekTest, CommandLockRefusesCommandsAndSilencesEvents)
{
    player->setLength(kLength);
    ASSERT_EQ(player->Run(false), S_OK);
    ASSERT_TRUE(waitFor([&] { return callback.count(IMpegPlayerAdvCB::kEventTick) >= 1; }, kWaitBound,
                        "callback.count(IMpegPlayerAdvCB::kEventTick) >= 1"));
    std::vector<HRESULT> inside;
    std::size_t eventsAtEntry = 0, eventsAtExit = 0;
    view.onGpsUpdate = [&](REFERENCE_TIME) {
        // Acts just while the lock is held, as the notice also comes for seeks that do not take
        // it.
        if (!player->commandLocked())
            return;
        eventsAtEntry = callback.events().size();
        // Gives the worker an end to report, so that silence below means suppression and not a
        // lack of events.
        graph->queueEvent(EC_COMPLETE);
        // The nested SetPosition must be refused as well; if it went through, it could call this
        // notice again from within itself.
        inside = {player->Run(false), player->Pause(false), player->Stop(false), player->SetPosition(0, 0)};
        // Two passes of the worker, which would tick and report the end.
        const int polls = graph->eventPolls();
        EXPECT_TRUE(waitFor([&] { return graph->eventPolls() >= polls + 2; }, kWaitBound, "two worker passes"));
        eventsAtExit = callback.events().size();
    };
    EXPECT_EQ(player->SetPosition(90'000'000, 0), S_OK);
    EXPECT_EQ(inside, (std::vector<HRESULT>{S_FALSE, S_FALSE, S_FALSE, S_FALSE}));
    EXPECT_EQ(eventsAtExit, eventsAtEntry);
    // The refused Pause and Stop left no trace: the graph is running again, as before the seek.
    EXPECT_EQ(player->GetState(0), CDSPlayer::kStateRunning);
    EXPECT_FALSE(player->commandLocked());
}

TEST_F(PlayerSeekTest, DirectSeekSkipsRepeatsOnlyWhenNotRunning)
{
    player->setLength(kLength);
    EXPECT_EQ(player->SetPositionDirect(20'000'000, 0), S_OK);
    EXPECT_EQ(graph->current(), 20'000'000);

    // Moves the graph behind the player's back. The player still remembers 20'000'000 as its last
    // target, so a position that stays at 0 proves the repeat was skipped.
    graph->setPositions(0, kDuration, 0, kDuration);
    EXPECT_EQ(player->SetPositionDirect(20'000'000, 0), S_OK); // paused repeat: skipped
    EXPECT_EQ(graph->current(), 0);
    EXPECT_EQ(player->SetPositionDirect(20'000'000, 1), S_OK); // forced
    EXPECT_EQ(graph->current(), 20'000'000);

    ASSERT_EQ(player->Run(false), S_OK);
    graph->setPositions(0, kDuration, 0, kDuration);
    EXPECT_EQ(player->SetPositionDirect(20'000'000, 0), S_OK); // running: seeked again
    EXPECT_EQ(graph->current(), 20'000'000);

    EXPECT_EQ(player->SetPositionDirect(95'000'000, 0), S_OK); // past the length
    EXPECT_EQ(graph->current(), kLength);
}

TEST(PlayerDirectBranchTest, WavSeekFailureIsReturned)
{
    // The direct branch (WAV here) with no graph: both the seek and its retry fail, and so does the call.
    ViewDouble view;
    ComPtr<FakeGraph> graph = platform::makeCom<FakeGraph>();
    FakeGraphPlayer player(graph.get(), &view);
    HRESULT probed = E_FAIL;
    // The path need not exist: the type is passed in, and the test wants nothing but that type,
    // which selects the direct branch.
    player.ProbeFile(QStringLiteral("/nowhere/sound.wav"), nullptr, 9, &probed, 0); // the type only
    ASSERT_EQ(player.GetFileType(), 9);
    player.setFrameTime(400'000);
    EXPECT_EQ(player.SetPosition(5'000'000, 0), E_FAIL);

    ASSERT_EQ(player.Init(), S_OK);
    // The length of 1'000'000 is below the target of 5'000'000; an ordinary seek would stop at the
    // length, while this branch goes all the way.
    player.setLength(1'000'000);
    EXPECT_EQ(player.SetPosition(5'000'000, 0), S_OK); // the length does not apply here
    EXPECT_EQ(graph->current(), 5'000'000);
}

} // namespace
