#include "platform/graph/SamplePool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <thread>

using platform::ComPtr;
using platform::graph::MediaSample;
using platform::graph::REFERENCE_TIME;
using platform::graph::SamplePool;

namespace {

constexpr std::size_t kBytes = 4096;

bool filledWith(MediaSample &sample, std::uint8_t value)
{
    std::uint8_t *data = nullptr;
    sample.GetPointer(&data);
    return std::all_of(data, data + sample.GetSize(), [value](std::uint8_t b) { return b == value; });
}

void fill(MediaSample &sample, std::uint8_t value)
{
    std::uint8_t *data = nullptr;
    sample.GetPointer(&data);
    std::fill(data, data + sample.GetSize(), value);
}

} // namespace

// A buffer is handed out again only once the sample holding it is freed (by another thread here),
// in a fresh sample of the pool's size; the samples still held keep their bytes.
TEST(SamplePoolTest, HandsOutABufferAgainOnlyOnceItsSampleIsFreed)
{
    SamplePool pool(kBytes, 2);
    const auto never = [] { return false; };
    ComPtr<MediaSample> kept = pool.take(never);
    ComPtr<MediaSample> passed = pool.take(never);
    ASSERT_TRUE(kept && passed);
    fill(*kept, 0xAA);
    fill(*passed, 0xBB);
    const REFERENCE_TIME start = 10, stop = 20;
    passed->SetTime(&start, &stop);
    passed->SetActualDataLength(100);

    EXPECT_FALSE(pool.take([] { return true; })) << "a buffer was handed out while every one is held";

    std::thread downstream([&] {
        passed = nullptr;
    });
    ComPtr<MediaSample> again = pool.take(never);
    downstream.join();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetSize(), static_cast<std::int32_t>(kBytes));
    EXPECT_EQ(again->GetActualDataLength(), 0);
    REFERENCE_TIME t0 = 0, t1 = 0;
    EXPECT_EQ(again->GetTime(&t0, &t1), VFW_E_SAMPLE_TIME_NOT_SET);
    fill(*again, 0xCC);
    EXPECT_TRUE(filledWith(*kept, 0xAA)) << "the buffer of a held sample was handed out";
}

// Samples may outlive their pool: their buffers stay usable and are freed with them.
TEST(SamplePoolTest, SamplesOutliveThePool)
{
    ComPtr<MediaSample> sample;
    {
        SamplePool pool(kBytes, 1);
        sample = pool.take([] { return false; });
        ASSERT_TRUE(sample);
    }
    fill(*sample, 0x5A);
    EXPECT_TRUE(filledWith(*sample, 0x5A));
}
