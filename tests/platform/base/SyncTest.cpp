/*
 * Checks events and the reentrant lock, on one thread and across several. An auto-reset event is
 * consumed by the wait it satisfies, while a manual-reset one stays signalled until it is reset.
 * The threaded tests lean on that: a signal set before the other thread starts to wait is not
 * lost, so they need no exact timing.
 */
#include "platform/base/Sync.h"

#include "common/Wait.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

using platform::Event;

namespace {
std::uint32_t waitAny(std::initializer_list<Event *> events, std::uint32_t ms)
{
    // The list's backing array lives until the caller's full expression ends, so the span stays
    // valid for the whole wait.
    return Event::waitForAny(std::span<Event *const>(events.begin(), events.size()), ms);
}
} // namespace

TEST(Event, WaitForAnyPicksTheLowestSignalledIndex)
{
    Event a, b(Event::Reset::Manual), c;
    c.set();
    b.set();
    EXPECT_EQ(waitAny({&a, &b, &c}, 0), 1u); // b is lower than c
    EXPECT_EQ(waitAny({&a, &b, &c}, 0), 1u); // manual reset: b stays set
    b.reset();
    EXPECT_EQ(waitAny({&a, &b, &c}, 0), 2u); // auto reset: c consumed by this wait
    EXPECT_EQ(waitAny({&a, &b, &c}, 0), platform::kWaitTimeout);
}

TEST(Event, TimesOutAndWakesAcrossThreads)
{
    Event e;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(e.wait(30));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));

    Event a, b;
    std::atomic<bool> waiting{false};
    // Needs no atomic, as it is read only after the join.
    std::uint32_t woken = platform::kWaitTimeout;
    std::thread waiter([&] {
        // Raised just before the wait, so b may be set before or after the thread blocks; index 1
        // is right either way.
        waiting = true;
        woken = waitAny({&a, &b}, 60'000);
    });
    EXPECT_TRUE(
        clipwright::test::waitFor([&] { return waiting.load(); }, clipwright::test::kWaitBound, "the waiter to start"));
    b.set();
    waiter.join();
    EXPECT_EQ(woken, 1u);
    EXPECT_FALSE(b.isSet()); // consumed
}

TEST(Event, AutoResetReleasesOneWaiterManualReleasesAll)
{
    // Each set of an auto-reset event lets exactly one waiter through and is consumed by it.
    Event autoEvent;
    std::atomic<int> woken{0};
    std::array<std::thread, 3> waiters;
    for (auto &t : waiters)
        t = std::thread([&] {
            if (autoEvent.wait(60'000))
                ++woken;
        });
    for (int sets = 1; sets <= 3; ++sets) {
        autoEvent.set();
        EXPECT_TRUE(clipwright::test::waitFor([&] { return woken.load() >= sets; }, clipwright::test::kWaitBound,
                                              "a waiter to pass"));
        // The wait above stops at "at least", so this exact check catches a set that let two
        // waiters through.
        EXPECT_EQ(woken.load(), sets);
        EXPECT_FALSE(autoEvent.isSet()) << "consumed by the one waiter it let through";
    }
    for (auto &t : waiters)
        t.join();

    Event manual(Event::Reset::Manual);
    // All earlier waiters are joined by now, so none can still add to the count.
    woken = 0;
    for (auto &t : waiters)
        t = std::thread([&] {
            if (manual.wait(2000))
                ++woken;
        });
    // Threads that reach their wait after this call pass too, because the event stays signalled.
    manual.set();
    for (auto &t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 3);
}

TEST(CriticalSection, IsReentrant)
{
    platform::CriticalSection cs;
    platform::ScopedLock outer(cs);
    platform::ScopedLock inner(cs);
    bool otherGotIt = true;
    // Must be tried from another thread, since the owning thread would simply get the lock again.
    std::thread other([&] { otherGotIt = cs.tryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
}
