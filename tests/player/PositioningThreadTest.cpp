/*
 * Checks the thread that seeks on behalf of a caller who asks faster than the player can follow.
 * The fixture hooks the view's notice, which runs on the seeking thread, and can hold it there, so
 * a test decides how long one seek lasts. The targets the view recorded then show which requests
 * were served and which were dropped. The last test replaces the hook with one that waits for the
 * GUI thread, the case in which stopping could deadlock.
 */
#include "PlayerDoubles.h"

#include "player/CPositioningThread.h"

#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <condition_variable>

using namespace playertest;

namespace {

// A target asked for after the others; seeing it seeked shows the thread has served them all.
constexpr REFERENCE_TIME kLastTarget = 500'000'000;

// Holds the seeks in the view's notice until released; records the targets seeked.
class PositioningThreadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(player.Init(), S_OK);
        ASSERT_EQ(player.Pause(false), S_OK);
        graph->setPositions(0, 1'000'000'000, 0, 1'000'000'000);
        // Announces the arrival before it blocks, so the test can wait until a seek is truly in
        // progress. One condition variable serves both directions, hence notify_all.
        view.onGpsUpdate = [this](REFERENCE_TIME) {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return !m_hold; });
        };
    }
    void TearDown() override { release(); }

    void release()
    {
        std::lock_guard lock(m_mutex);
        m_hold = false;
        m_changed.notify_all();
    }
    bool waitEntered(int count)
    {
        std::unique_lock lock(m_mutex);
        // The predicate also covers a seek that arrived before the wait began. False means that
        // five seconds passed without it.
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_entered >= count; });
    }

    ComPtr<FakeGraph> graph = platform::makeCom<FakeGraph>();
    ViewDouble view;
    FakeGraphPlayer player{graph.get(), &view};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_entered = 0;
    bool m_hold = true;
};

TEST_F(PositioningThreadTest, OnlyTheSeekInProgressAndTheNewestTargetRun)
{
    CPositioningThread thread(&view);
    thread.Start(&player);
    thread.SetPosition(-1); // no target: ignored
    thread.SetPosition(1'000'000);
    // The first seek must be in progress before more targets come, or a later one could replace it
    // unserved.
    ASSERT_TRUE(waitEntered(1));
    // While the first seek is held, each request from 2'000'000 on replaces the pending one, so
    // just 101'000'000 is left when the hold ends.
    for (int i = 2; i <= 101; ++i)
        thread.SetPosition(i * 1'000'000);
    release();
    // Waits for that second seek to begin; asked for sooner, the last target would displace
    // 101'000'000.
    ASSERT_TRUE(waitFor([&] { return view.gps().size() >= 2; }, kWaitBound, "a second seek"));
    thread.SetPosition(kLastTarget);
    ASSERT_TRUE(waitFor([&] { return view.gps().back() == kLastTarget; }, kWaitBound, "the last target"));
    // Stopped before the comparison, so the list and the graph's position can no longer change.
    thread.Stop();
    EXPECT_EQ(view.gps(), (std::vector<REFERENCE_TIME>{1'000'000, 101'000'000, kLastTarget}));
    EXPECT_EQ(graph->current(), kLastTarget);
    EXPECT_FALSE(thread.IsRunning());
    thread.Stop(); // not running: nothing
}

TEST_F(PositioningThreadTest, StartTwiceLeavesOneThread)
{
    release();
    CPositioningThread thread(&view);
    thread.Start(&player);
    thread.Start(&player);
    EXPECT_TRUE(thread.IsRunning());
    thread.SetPosition(7'000'000);
    ASSERT_TRUE(waitFor([&] { return !view.gps().empty(); }, kWaitBound, "the first seek"));
    thread.SetPosition(kLastTarget);
    ASSERT_TRUE(waitFor([&] { return view.gps().back() == kLastTarget; }, kWaitBound, "the last target"));
    // A second thread from the repeated Start could serve a target again; each target appears
    // once.
    EXPECT_EQ(view.gps(), (std::vector<REFERENCE_TIME>{7'000'000, kLastTarget}));
    thread.Stop();
    // Started again after a stop.
    thread.Start(&player);
    thread.SetPosition(8'000'000);
    ASSERT_TRUE(waitFor([&] { return view.gps().size() == 3; }, kWaitBound, "a seek after the restart"));
}

// A window of the GUI thread that counts the GPS notices it handles.
class NoticeWindow final : public QWidget, public platform::ui::Window
{
public:
    NoticeWindow() { Attach(this); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == CPositioningThread::kGpsPanelUpdateMessage)
            ++notices;
        // The message is counted and then still passed on to the base handling.
        return Window::WindowProc(message, wParam, lParam);
    }
    std::atomic<int> notices{0};
};

TEST_F(PositioningThreadTest, StopServesTheNoticeASeekWaitsIn)
{
    release();
    NoticeWindow window;
    view.window = window.GetSafeHwnd();
    // The view sends its notice from the seeking thread and waits for the GUI thread.
    view.onGpsUpdate = [&](REFERENCE_TIME position) {
        platform::ui::MessageLoop::Send(view.window, CPositioningThread::kGpsPanelUpdateMessage, 0,
                                        static_cast<LPARAM>(position));
    };
    CPositioningThread thread(&view);
    thread.Start(&player);
    thread.SetPosition(5'000'000);
    // The view records the position before it calls the hook, so this returns when the seeking
    // thread is about to send its notice or is already waiting in it. Stop then has to handle
    // messages on this thread while it waits for the other.
    ASSERT_TRUE(waitFor([&] { return !view.gps().empty(); }, kWaitBound, "the seek's notice"));
    const auto start = std::chrono::steady_clock::now();
    thread.Stop(); // would wait forever if the notice were not served
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // One seek, one notice: serving it during the stop neither loses nor repeats it.
    EXPECT_EQ(window.notices.load(), 1);
    EXPECT_EQ(graph->current(), 5'000'000);
}

} // namespace
