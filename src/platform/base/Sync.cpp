/*
 * Implements waitable events on one process-wide mutex and condition variable, so that a single
 * wait can cover several events. Setting an event wakes every waiter, and each rescans its own
 * list under the lock; the lowest index that is set wins.
 */
#include "Sync.h"

namespace platform {

struct Event::Shared
{
    std::mutex mutex;
    std::condition_variable changed;
};

Event::Shared &Event::shared()
{
    static Shared state;
    return state;
}

Event::Event(Reset reset, bool initiallySet) : m_reset(reset), m_set(initiallySet) {}

Event::~Event() = default;

void Event::set()
{
    {
        std::lock_guard lock(shared().mutex);
        m_set = true;
    }
    shared().changed.notify_all();
}

void Event::reset()
{
    std::lock_guard lock(shared().mutex);
    m_set = false;
}

bool Event::isSet() const
{
    std::lock_guard lock(shared().mutex);
    return m_set;
}

// The caller must hold the shared mutex, which makes test and clear one step: an auto-reset event
// then releases one waiter per set.
bool Event::tryConsumeLocked()
{
    if (!m_set)
        return false;
    if (m_reset == Reset::Auto)
        m_set = false;
    return true;
}

bool Event::wait(std::uint32_t timeoutMs)
{
    Event *self = this;
    return waitForAny(std::span<Event *const>(&self, 1), timeoutMs) == kWaitObject0;
}

std::uint32_t Event::waitForAny(std::span<Event *const> events, std::uint32_t timeoutMs)
{
    Shared &state = shared();
    std::unique_lock lock(state.mutex);
    // Fixed once, so wake-ups meant for other events do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (events[i] && events[i]->tryConsumeLocked())
                return kWaitObject0 + static_cast<std::uint32_t>(i);
        }
        if (timeoutMs == kInfinite) {
            state.changed.wait(lock);
        } else if (state.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            // An event may have been set before the lock was retaken, so look once more.
            for (std::size_t i = 0; i < events.size(); ++i) {
                if (events[i] && events[i]->tryConsumeLocked())
                    return kWaitObject0 + static_cast<std::uint32_t>(i);
            }
            return kWaitTimeout;
        }
    }
}

} // namespace platform
