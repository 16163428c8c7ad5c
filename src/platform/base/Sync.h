#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <span>

namespace platform {

// A re-entrant lock (the owning thread may enter again), with a scoped guard.
class CriticalSection
{
public:
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    bool tryLock() { return m_mutex.try_lock(); }

private:
    std::recursive_mutex m_mutex;
};

class ScopedLock
{
public:
    explicit ScopedLock(CriticalSection &cs) : m_cs(cs) { m_cs.lock(); }
    ~ScopedLock() { m_cs.unlock(); }
    ScopedLock(const ScopedLock &) = delete;
    ScopedLock &operator=(const ScopedLock &) = delete;

private:
    CriticalSection &m_cs;
};

constexpr std::uint32_t kInfinite = 0xFFFFFFFFu;
constexpr std::uint32_t kWaitTimeout = 258; // WAIT_TIMEOUT
constexpr std::uint32_t kWaitObject0 = 0;   // WAIT_OBJECT_0

// An event with auto-reset (a successful wait clears it, releasing one waiter) or manual-reset
// (stays set until reset, releasing every waiter) semantics. Any thread.
class Event
{
public:
    enum class Reset { Auto, Manual };

    explicit Event(Reset reset = Reset::Auto, bool initiallySet = false);
    ~Event();
    Event(const Event &) = delete;
    Event &operator=(const Event &) = delete;

    void set();
    void reset();
    bool isSet() const;

    // True when signalled within the time-out (kInfinite waits without bound; only for code
    // that has another way to be woken).
    bool wait(std::uint32_t timeoutMs);

    // WaitForMultipleObjects with bWaitAll false: returns kWaitObject0 + the lowest index that is
    // signalled (consuming it when auto-reset), or kWaitTimeout.
    static std::uint32_t waitForAny(std::span<Event *const> events, std::uint32_t timeoutMs);

private:
    struct Shared;
    // Every event shares one mutex and condition so that waitForAny can sleep on several events;
    // m_set is guarded by that mutex.
    static Shared &shared();
    bool tryConsumeLocked();

    const Reset m_reset;
    bool m_set;
};

} // namespace platform
