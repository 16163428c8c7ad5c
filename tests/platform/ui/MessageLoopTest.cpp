/*
 * Drives the message loop and the window class by posting, sending and timing messages to a widget
 * that records them, then compares the record with the expected one. Posts and timer ticks arrive
 * only when the loop runs, so a test waits with waitFor or WaitPumping before it checks them,
 * while a send on the GUI thread has its answer on return. Pre-translators and the pending-post
 * count belong to the loop rather than to one window, so a test that adds a pre-translator removes
 * it again by its token.
 */
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Window.h"

#include "common/Wait.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace platform::ui;
using clipwright::test::kWaitBound;
using clipwright::test::waitFor;

namespace {

// A window that records what reaches its window procedure and its pre-translation.
class RecordingWindow : public QWidget, public Window
{
public:
    // Attaching here gives the object a live handle at once, so tests can post to GetSafeHwnd()
    // without showing the widget.
    explicit RecordingWindow(QWidget *parent = nullptr) : QWidget(parent) { Attach(this); }

    struct Seen
    {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Filled before onMessage runs, so a message counts as seen whatever its handler answers.
    std::vector<Seen> seen;
    std::vector<UINT> preTranslated;
    // When set, it replaces Window::WindowProc for every message, including those not recorded, so
    // a handler must return something sensible for messages it does not know.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;
    // True consumes the message: it then reaches neither the outer windows nor the window
    // procedure.
    std::function<bool(Msg &)> onPreTranslate;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Other messages below WM_USER, such as those for creation or showing, are left out so
        // that tests can compare exact counts.
        if (message >= WM_USER || message == WM_TIMER || message == WM_COMMAND)
            seen.push_back({message, wParam, lParam});
        if (onMessage)
            return onMessage(message, wParam, lParam);
        return Window::WindowProc(message, wParam, lParam);
    }
    bool PreTranslateMessage(Msg &msg) override
    {
        // Recorded before the callback decides, so a consumed message is listed too.
        preTranslated.push_back(msg.message);
        return onPreTranslate ? onPreTranslate(msg) : false;
    }
    std::vector<WPARAM> paramsOf(UINT message) const
    {
        std::vector<WPARAM> out;
        for (const Seen &s : seen)
            if (s.message == message)
                out.push_back(s.wParam);
        return out;
    }
};

} // namespace

TEST(MessageLoop, PostsKeepOrderPerReceiverAndInterleaveAcrossReceivers)
{
    RecordingWindow a, b;
    for (WPARAM i = 0; i < 20; ++i) {
        // The 100 added for b tells the receivers' values apart: a.seen[3] must carry 3 and
        // b.seen[3] must carry 103.
        ASSERT_TRUE(PostMessage(a.GetSafeHwnd(), WM_USER + 1, i));
        ASSERT_TRUE(PostMessage(b.GetSafeHwnd(), WM_USER + 2, 100 + i));
    }
    ASSERT_TRUE(
        waitFor([&] { return a.seen.size() == 20 && b.seen.size() == 20; }, kWaitBound, "every post delivered"));
    for (WPARAM i = 0; i < 20; ++i) {
        EXPECT_EQ(a.seen[i].wParam, i);
        EXPECT_EQ(b.seen[i].wParam, 100 + i);
    }
}

TEST(MessageLoop, PostToDestroyedWindowIsDroppedAndHandleReportsIt)
{
    auto doomed = std::make_unique<RecordingWindow>();
    const WindowHandle h = doomed->GetSafeHwnd();
    // The witness is posted to after the doomed window, so once its message arrives the loop has
    // already passed the earlier post.
    RecordingWindow witness;
    ASSERT_TRUE(PostMessage(h, WM_USER + 5));
    ASSERT_TRUE(PostMessage(witness.GetSafeHwnd(), WM_USER + 6));
    EXPECT_TRUE(h.isAlive());
    // The window dies before the loop has run, with its post still queued.
    doomed.reset();
    EXPECT_FALSE(h.isAlive());
    EXPECT_EQ(h.window(), nullptr);
    ASSERT_TRUE(waitFor([&] { return !witness.seen.empty(); }, kWaitBound, "the witness post"));
    // A dropped post must leave the count as well, or code waiting for zero would wait forever.
    EXPECT_EQ(MessageLoop::PendingPostCount(), 0);
    EXPECT_EQ(SendMessage(h, WM_USER + 7), 0); // a send to it answers 0 without a call
    // An empty handle is refused at the call, unlike the post above, which was accepted because
    // its window was still alive.
    EXPECT_FALSE(PostMessage(WindowHandle(), WM_USER));
}

TEST(MessageLoop, HandleRoundTripsThroughWParam)
{
    RecordingWindow w;
    const WindowHandle h = w.GetSafeHwnd();
    const WindowHandle back = WindowHandle::fromValue(static_cast<WPARAM>(h.value()));
    EXPECT_EQ(back, h);
    // RecordingWindow has two bases, so the cast picks the address of its Window part, which need
    // not equal that of the widget.
    EXPECT_EQ(back.window(), static_cast<Window *>(&w));
    EXPECT_EQ(WindowHandle::of(&w), h);
}

TEST(MessageLoop, SendOnGuiThreadIsDirectAndReentrant)
{
    RecordingWindow w;
    int depth = 0, maxDepth = 0;
    w.onMessage = [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        if (message != WM_USER + 10)
            return 0;
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        // Sending 3 nests through 2 and 1 down to 0, which answers 100; each outer level adds 1,
        // giving 103 at a depth of 4.
        const LRESULT r = wParam > 0 ? SendMessage(w.GetSafeHwnd(), WM_USER + 10, wParam - 1) + 1 : 100;
        --depth;
        return r;
    };
    EXPECT_EQ(SendMessage(w.GetSafeHwnd(), WM_USER + 10, 3), 103);
    EXPECT_EQ(maxDepth, 4);
    EXPECT_EQ(MessageLoop::PendingPostCount(), 0);
}

TEST(MessageLoop, PostedMessagesPassPreTranslationInnermostFirstAndMayBeConsumed)
{
    RecordingWindow frame;
    // The frame is the view's Qt parent: it deletes the view, and it is the next window asked
    // after the view in pre-translation.
    auto *view = new RecordingWindow(&frame);
    std::vector<std::string> order;
    const int token = MessageLoop::AddPreTranslator([&](Msg &msg) {
        order.push_back("app");
        return msg.message == WM_USER + 99; // the application eats this one
    });
    view->onPreTranslate = [&](Msg &) {
        order.push_back("view");
        return false;
    };
    frame.onPreTranslate = [&](Msg &msg) {
        order.push_back("frame");
        return msg.message == WM_USER + 21;
    };
    PostMessage(view->GetSafeHwnd(), WM_USER + 20);
    PostMessage(view->GetSafeHwnd(), WM_USER + 21);
    PostMessage(view->GetSafeHwnd(), WM_USER + 99);
    // Seven entries are 3 + 3 + 1: the first post passes all three stages, the second is consumed
    // by the frame at the third, and the last is consumed by the application at the first.
    ASSERT_TRUE(waitFor([&] { return MessageLoop::PendingPostCount() == 0 && order.size() == 7; }, kWaitBound,
                        "every post delivered in order"));
    // The callback holds a reference to the local order, so it must be gone before the test
    // returns.
    MessageLoop::RemovePreTranslator(token);
    EXPECT_EQ(order, (std::vector<std::string>{"app", "view", "frame", "app", "view", "frame", "app"}));
    EXPECT_EQ(view->paramsOf(WM_USER + 20).size(), 1u);
    EXPECT_TRUE(view->paramsOf(WM_USER + 21).empty());
    EXPECT_TRUE(view->paramsOf(WM_USER + 99).empty());
    // A send bypasses pre-translation.
    const auto before = view->preTranslated.size();
    SendMessage(view->GetSafeHwnd(), WM_USER + 22);
    EXPECT_EQ(view->preTranslated.size(), before);
}

TEST(MessageLoop, WorkerSendIsServedWhileGuiThreadWaitsPumpingWithFilter)
{
    RecordingWindow view;
    const WindowHandle h = view.GetSafeHwnd();
    std::int64_t seenTime = 0;
    view.onMessage = [&](UINT message, WPARAM wParam, LPARAM) -> LRESULT {
        // The pointer is valid here because the sender stays blocked in SendMessage, keeping its
        // stack variable alive, until this handler has answered.
        if (message == 0xA145)
            seenTime = *reinterpret_cast<const std::int64_t *>(wParam);
        return message == 0xA145 ? 42 : 0;
    };
    PostMessage(h, WM_USER + 1); // not let through by the filter
    std::atomic<bool> finished{false};
    LRESULT answer = 0;
    std::thread worker([&] {
        std::int64_t position = 1234567; // lives on the worker's stack, as the callers' values do
        answer = SendMessage(h, 0xA145, reinterpret_cast<WPARAM>(&position));
        // Set after answer is written, so the wait below cannot end before the reply is in place.
        finished = true;
    });
    // The worker's send is served inside this wait. Joining straight away would deadlock, since
    // the worker waits for the GUI thread and the GUI thread would wait for the worker.
    const bool done = MessageLoop::WaitPumping([&] { return finished.load(); }, 5000, MessageFilter::only(h, 0xA145));
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(seenTime, 1234567);
    EXPECT_TRUE(view.paramsOf(WM_USER + 1).empty()); // the filter held the post back
    // A filtered post is delayed, not lost: it arrives once the loop runs without the filter.
    ASSERT_TRUE(waitFor([&] { return !view.paramsOf(WM_USER + 1).empty(); }, kWaitBound, "the held-back post"));
}

TEST(MessageLoop, BothSidesTimeOutWhenTheOtherNeverAnswers)
{
    RecordingWindow view;
    const WindowHandle h = view.GetSafeHwnd();
    // The GUI thread waits for something that never happens: bounded.
    EXPECT_FALSE(MessageLoop::WaitPumping([] { return false; }, 50, MessageFilter::only(h, 0xA145)));
    // A worker sends while the GUI thread is busy and never pumps: the worker gives up, and the
    // withdrawn request is never delivered later.
    LRESULT result = -1;
    // Starts as true so that the false expected below can only come from the call.
    bool served = true;
    std::thread worker([&] { served = MessageLoop::SendTimeout(h, WM_USER + 30, 0, 0, 50, &result); });
    // Joining blocks the GUI thread without pumping, which is what makes the send run out of time.
    worker.join();
    EXPECT_FALSE(served);
    // Waiting requests are served before posts: once a later post arrives, none is left.
    PostMessage(h, WM_USER + 31);
    ASSERT_TRUE(waitFor([&] { return !view.paramsOf(WM_USER + 31).empty(); }, kWaitBound, "a later post"));
    EXPECT_TRUE(view.paramsOf(WM_USER + 30).empty());
}

TEST(MessageLoop, RegisteredMessagesAreStablePerNameAndAboveC000)
{
    const UINT a = RegisterWindowMessage(QStringLiteral("WM_TASKLIST_CMD"));
    const UINT b = RegisterWindowMessage(QStringLiteral("WM_JOINER_CMD"));
    EXPECT_GE(a, 0xC000u);
    EXPECT_GE(b, 0xC000u);
    EXPECT_LE(a, 0xFFFFu);
    EXPECT_NE(a, b);
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("WM_TASKLIST_CMD")), a);
    // Names are matched without regard to case, so both spellings share one id.
    EXPECT_EQ(RegisterWindowMessage(QStringLiteral("wm_tasklist_cmd")), a);
    // Zero lies outside the registered range and means that no id was given.
    EXPECT_EQ(RegisterWindowMessage(QString()), 0u);
    UINT fromWorker = 0;
    // Ids are shared by all threads of the process; the join makes the result readable here.
    std::thread([&] { fromWorker = RegisterWindowMessage(QStringLiteral("WM_JOINER_CMD")); }).join();
    EXPECT_EQ(fromWorker, b);
}

TEST(MessageLoop, TimersDeliverTheirIdsAndRestartReplaces)
{
    RecordingWindow w;
    EXPECT_EQ(w.SetTimer(2, 10), 2u);
    EXPECT_EQ(w.SetTimer(5, 15), 5u);
    EXPECT_EQ(w.SetTimer(5, 15), 5u); // replaces, does not add a second timer 5
    ASSERT_TRUE(waitFor([&] { return w.paramsOf(WM_TIMER).size() >= 8; }, kWaitBound, "eight timer ticks"));
    EXPECT_TRUE(w.KillTimer(2));
    EXPECT_TRUE(w.KillTimer(5));
    // The second kill finds no timer 5. Had the repeated SetTimer added another one, this would
    // return true.
    EXPECT_FALSE(w.KillTimer(5));
    for (WPARAM id : w.paramsOf(WM_TIMER))
        EXPECT_TRUE(id == 2 || id == 5) << id;
    // Everything from this index on arrived after both kills and must belong to timer 9.
    const auto count = w.seen.size();
    // A timer started now with a longer period ticks after any tick the killed ones still had due.
    ASSERT_EQ(w.SetTimer(9, 40), 9u);
    ASSERT_TRUE(waitFor([&] { return w.seen.size() > count; }, kWaitBound, "the later timer's tick"));
    EXPECT_TRUE(w.KillTimer(9));
    for (std::size_t i = count; i < w.seen.size(); ++i)
        EXPECT_TRUE(w.seen[i].message == WM_TIMER && w.seen[i].wParam == 9)
            << w.seen[i].message << " " << w.seen[i].wParam;
}

TEST(MessageLoop, TimersStopWithTheirWindow)
{
    // Every timer message passes the application's pre-translators, the dead window's included.
    int ticks = 0;
    // Counted here rather than in the window, because the window's own record disappears with it.
    const int token = MessageLoop::AddPreTranslator([&](Msg &msg) {
        if (msg.message == WM_TIMER && msg.wParam == 7)
            ++ticks;
        return false;
    });
    auto w = std::make_unique<RecordingWindow>();
    ASSERT_EQ(w->SetTimer(7, 5), 7u);
    ASSERT_TRUE(waitFor([&] { return ticks >= 2; }, kWaitBound, "two timer ticks"));
    w.reset();
    // The loop does not run between the reset and this line, so any later increase is a tick
    // delivered after the window's death.
    const int ticksAtDeath = ticks;
    // A timer started now with a longer period ticks after any tick the dead window's timer still
    // had due (ASan: which must not touch the dead window).
    RecordingWindow later;
    ASSERT_EQ(later.SetTimer(8, 20), 8u);
    EXPECT_TRUE(waitFor([&] { return !later.paramsOf(WM_TIMER).empty(); }, kWaitBound, "the later timer's tick"));
    // The callback refers to the local ticks and must not outlive it.
    MessageLoop::RemovePreTranslator(token);
    EXPECT_EQ(ticks, ticksAtDeath);
}

TEST(Window, ObjectLivesBeforeAndAfterItsWindowAndCanBeShownAgain)
{
    // Derives from Window alone, so there is no widget until Create makes one, and the object
    // outlasts each window it creates.
    struct Progress : Window
    {
        std::vector<UINT> life;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
        {
            if (message == WM_CREATE || message == WM_DESTROY || message == WM_SHOWWINDOW)
                life.push_back(message);
            return Window::WindowProc(message, wParam, lParam);
        }
    } progress; // built like the global progress window: no widget yet
    EXPECT_FALSE(progress.IsWindow());
    // Without a window the calls fail quietly: a timer gets id 0 and a post returns false.
    EXPECT_EQ(progress.SetTimer(1, 100), 0u);
    EXPECT_FALSE(progress.PostMessage(WM_USER));
    ASSERT_TRUE(progress.Create(nullptr, QRect(10, 10, 463, 174), true));
    const WindowHandle first = progress.GetSafeHwnd();
    // Each call changes the visibility, so each one adds a WM_SHOWWINDOW to the record.
    progress.ShowWindow(true);
    progress.ShowWindow(false);
    progress.ShowWindow(true);
    EXPECT_TRUE(progress.IsWindowVisible());
    progress.DestroyWindow();
    EXPECT_FALSE(progress.IsWindow());
    EXPECT_FALSE(first.isAlive());
    ASSERT_TRUE(progress.Create(nullptr, QRect(10, 10, 463, 174), true));
    EXPECT_NE(progress.GetSafeHwnd(), first); // a new window gets a new handle
    // The list ends with the second WM_CREATE because that window is still open when it is
    // compared.
    EXPECT_EQ(progress.life,
              (std::vector<UINT>{WM_CREATE, WM_SHOWWINDOW, WM_SHOWWINDOW, WM_SHOWWINDOW, WM_DESTROY, WM_CREATE}));
}
