#include "core/CTimingProfiler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <thread>
#include <vector>

namespace {

// A clock that moves only when told to, from any thread.
class TestClock
{
public:
    CTimingProfiler::Now now()
    {
        return [this] { return CTimingProfiler::Clock::time_point(std::chrono::microseconds(m_us.load())); };
    }
    void advance(std::chrono::microseconds by) { m_us += by.count(); }
    long long us() const { return m_us.load(); }

private:
    std::atomic<long long> m_us{1'000'000};
};

// The figures of one name's line, or -1s when the line is missing.
struct Line
{
    long long count = -1, total = -1, average = -1;
};

Line lineOf(const std::string &report, const std::string &name)
{
    const std::regex pattern("(^|\n)" + name + ": counts=(\\d+) time=(\\d+) mks avgtime=(\\d+) mks\n");
    std::smatch match;
    if (!std::regex_search(report, match, pattern))
        return {};
    return {std::stoll(match[2]), std::stoll(match[3]), std::stoll(match[4])};
}

TEST(CTimingProfiler, NestingAndUnmatchedCalls)
{
    TestClock clock;
    CTimingProfiler profiler(clock.now());
    EXPECT_EQ(profiler.Report(), "");

    profiler.End("never");
    EXPECT_EQ(profiler.Report(), ""); // End without Begin adds nothing

    profiler.Begin("outer");
    clock.advance(std::chrono::milliseconds(20));
    profiler.Begin("outer"); // a nested Begin neither restarts nor counts
    clock.advance(std::chrono::milliseconds(5));
    profiler.End("outer");
    clock.advance(std::chrono::milliseconds(7));
    profiler.End("outer"); // a second End finds nothing running
    const Line outer = lineOf(profiler.Report(), "outer");
    EXPECT_EQ(outer.count, 1);
    EXPECT_EQ(outer.total, 25'000); // measured from the first Begin to the first End
    EXPECT_EQ(outer.average, outer.total);

    profiler.Begin("running"); // never ended: counted, no time
    const Line running = lineOf(profiler.Report(), "running");
    EXPECT_EQ(running.count, 1);
    EXPECT_EQ(running.total, 0);
}

TEST(CTimingProfiler, ReportOrderAndAverage)
{
    CTimingProfiler profiler;
    for (const char *name : {"ReloadFile_InitMap", "ReLoadFile", "ReLoadFile_", "ReLoadFile", "ReLoadFile", "A"}) {
        profiler.Begin(name);
        profiler.End(name);
    }
    const std::string report = profiler.Report();
    // Byte order: upper case before lower case, a prefix before its extensions.
    const std::regex order("^A: .*\nReLoadFile: counts=3 .*\nReLoadFile_: .*\nReloadFile_InitMap: .*\n$");
    EXPECT_TRUE(std::regex_match(report, order)) << report;
    const Line line = lineOf(report, "ReLoadFile");
    EXPECT_EQ(line.average, line.total / 3);
    EXPECT_EQ(profiler.Report(), report); // reporting clears nothing
}

// Each thread's own name adds up at least the time it moved the clock on; timings of the shared
// name never overlap, since a second Begin is ignored, so their sum stays within the time the
// threads ran.
TEST(CTimingProfiler, ManyThreads)
{
    TestClock clock;
    CTimingProfiler profiler(clock.now());
    constexpr int kThreads = 8;
    constexpr int kRounds = 50;
    constexpr auto kStep = std::chrono::milliseconds(1);
    std::vector<std::thread> threads;
    const long long started = clock.us();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&profiler, &clock, t, kStep] {
            const std::string own = "own" + std::to_string(t);
            for (int i = 0; i < kRounds; ++i) {
                profiler.Begin(own);
                clock.advance(kStep);
                profiler.End(own);
                profiler.Begin("shared");
                clock.advance(kStep);
                profiler.End("shared");
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const long long spanUs = clock.us() - started;
    ASSERT_EQ(spanUs, 2LL * kThreads * kRounds * 1000);
    const std::string report = profiler.Report();
    for (int t = 0; t < kThreads; ++t) {
        const Line own = lineOf(report, "own" + std::to_string(t));
        EXPECT_EQ(own.count, kRounds);
        EXPECT_GE(own.total, kRounds * 1000LL);
        EXPECT_LE(own.total, spanUs);
    }
    const Line shared = lineOf(report, "shared");
    EXPECT_GE(shared.count, kRounds);
    EXPECT_LE(shared.count, kThreads * kRounds);
    EXPECT_LE(shared.total, spanUs);
    EXPECT_EQ(shared.average, shared.total / shared.count);
}

} // namespace
