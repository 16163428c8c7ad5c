#include "platform/base/Sync.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

using platform::Event;

namespace {
std::uint32_t waitAny(std::initializer_list<Event *> events, std::uint32_t ms)
{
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
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        b.set();
    });
    EXPECT_EQ(waitAny({&a, &b}, 5000), 1u);
    setter.join();
    EXPECT_FALSE(b.isSet()); // consumed
}

TEST(Event, AutoResetReleasesOneWaiterManualReleasesAll)
{
    Event autoEvent;
    std::atomic<int> woken{0};
    std::array<std::thread, 3> waiters;
    for (auto &t : waiters)
        t = std::thread([&] {
            if (autoEvent.wait(300))
                ++woken;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    autoEvent.set();
    for (auto &t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 1);

    Event manual(Event::Reset::Manual);
    woken = 0;
    for (auto &t : waiters)
        t = std::thread([&] {
            if (manual.wait(2000))
                ++woken;
        });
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
    std::thread other([&] { otherGotIt = cs.tryLock(); });
    other.join();
    EXPECT_FALSE(otherGotIt);
}
