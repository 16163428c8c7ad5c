#pragma once

#include "platform/base/Sync.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Adds up how often and how long named steps run, to find slow spots in the field; the table goes
// to the log. Any thread: every call takes the one lock for its whole work. A timing is known only
// by its name, so two threads timing the same name share one start.
class CTimingProfiler
{
public:
    using Clock = std::chrono::steady_clock;
    // The time source; tests give one they advance themselves. Called under the lock.
    using Now = std::function<Clock::time_point()>;

    explicit CTimingProfiler(Now now = [] { return Clock::now(); }) : m_now(std::move(now)) {}

    // Starts a timing of the name; nothing changes while one of that name runs already.
    void Begin(std::string_view name);
    // Ends the running timing of the name; nothing happens when none runs.
    void End(std::string_view name);
    // One line per name in byte order: "<name>: counts=<n> time=<us> mks avgtime=<us> mks\n".
    std::string Report();

private:
    struct Entry
    {
        std::int64_t count = 0;
        std::int64_t totalUs = 0;               // completed timings only
        std::optional<Clock::time_point> start; // set while a timing runs
    };

    const Now m_now;
    platform::CriticalSection m_lock;
    std::map<std::string, Entry, std::less<>> m_entries; // guarded by m_lock
};
