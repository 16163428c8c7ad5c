#pragma once

#include "MediaSample.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::graph {

// The buffers of a SamplePool that no sample holds; shared with the samples, so that a buffer freed
// after its pool comes back to a live place (and is freed with it). Any thread.
class SampleShelf final : public SampleHome
{
public:
    SampleShelf(std::size_t bytes, int count) : m_bytes(std::min<std::size_t>(bytes, 0x7FFFFFFF)), m_count(count) {}

    // A sample on a buffer no other sample holds; waits while all are held, null once `cancelled`.
    ComPtr<MediaSample> take(const std::shared_ptr<SampleShelf> &self, const std::function<bool()> &cancelled);
    void giveBack(std::unique_ptr<std::uint8_t[]> buffer) override;

private:
    const std::size_t m_bytes;
    const int m_count;
    std::mutex m_mutex; // guards the two below; m_returned signals a buffer given back
    std::condition_variable m_returned;
    std::vector<std::unique_ptr<std::uint8_t[]>> m_free;
    int m_made = 0;
};

// A fixed number of sample buffers of one size, handed out again once the samples holding them
// are freed: a source of large samples (decoded pictures) reuses their memory instead of taking
// fresh memory for each, and has at most `count` of them out at once. Any thread.
class SamplePool
{
public:
    SamplePool(std::size_t bytes, int count) : m_shelf(std::make_shared<SampleShelf>(bytes, count)) {}

    // A sample of `bytes` whose buffer (not cleared) no other sample holds, waiting while all are
    // out; null once `cancelled` turns true.
    ComPtr<MediaSample> take(const std::function<bool()> &cancelled) { return m_shelf->take(m_shelf, cancelled); }

private:
    std::shared_ptr<SampleShelf> m_shelf;
};

} // namespace platform::graph
