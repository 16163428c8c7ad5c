/*
 * Lends out at most m_count buffers, preferring returned ones, and blocks when none is free until
 * a dying sample gives one back.
 */
#include "SamplePool.h"

#include <chrono>
#include <utility>

namespace platform::graph {

ComPtr<MediaSample> SampleShelf::take(const std::shared_ptr<SampleShelf> &self, const std::function<bool()> &cancelled)
{
    std::unique_ptr<std::uint8_t[]> buffer;
    {
        std::unique_lock lock(m_mutex);
        // cancelled runs with m_mutex held, so it must not free a pooled sample.
        while (m_free.empty() && m_made >= m_count) {
            if (cancelled())
                return nullptr;
            // The timeout rechecks cancelled every 20 ms, since cancelling signals nothing.
            m_returned.wait_for(lock, std::chrono::milliseconds(20));
        }
        if (!m_free.empty()) {
            buffer = std::move(m_free.back());
            m_free.pop_back();
        } else {
            ++m_made;
        }
    }
    if (!buffer)
        buffer = std::make_unique_for_overwrite<std::uint8_t[]>(m_bytes);
    return ComPtr<MediaSample>::attach(new MediaSample(std::move(buffer), m_bytes, self));
}

void SampleShelf::giveBack(std::unique_ptr<std::uint8_t[]> buffer)
{
    {
        std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(buffer));
    }
    m_returned.notify_one();
}

} // namespace platform::graph
