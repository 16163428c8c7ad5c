#include "core/CTimingProfiler.h"

#include <gtest/gtest.h>

#include <regex>
#include <thread>
#include <vector>

namespace {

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
    CTimingProfiler profiler;
    EXPECT_EQ(profiler.Report(), "");

    profiler.End("never");
    EXPECT_EQ(profiler.Report(), ""); // End without Begin adds nothing

    profiler.Begin("outer");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    profiler.Begin("outer"); // a nested Begin neither restarts nor counts
    profiler.End("outer");
    profiler.End("outer"); // a second End finds nothing running
    const Line outer = lineOf(profiler.Report(), "outer");
    EXPECT_EQ(outer.count, 1);
    EXPECT_GE(outer.total, 20'000); // measured from the first Begin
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

TEST(CTimingProfiler, ManyThreads)
{
    CTimingProfiler profiler;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&profiler, t] {
            const std::string own = "own" + std::to_string(t);
            for (int i = 0; i < 200; ++i) {
                profiler.Begin(own);
                profiler.End(own);
                profiler.Begin("shared");
                profiler.End("shared");
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const std::string report = profiler.Report();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(lineOf(report, "own" + std::to_string(t)).count, 200);
    const Line shared = lineOf(report, "shared");
    EXPECT_GE(shared.count, 200);
    EXPECT_LE(shared.count, 1600);
    EXPECT_GE(shared.total, 0);
}

} // namespace
