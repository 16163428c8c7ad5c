/*
 * Keeps a count and a total time for each name: Begin stamps the start, End adds the elapsed
 * microseconds and clears it, and Report formats the table.
 */
#include "core/CTimingProfiler.h"

void CTimingProfiler::Begin(std::string_view name)
{
    platform::ScopedLock lock(m_lock);
    auto it = m_entries.find(name);
    if (it == m_entries.end())
        it = m_entries.emplace(std::string(name), Entry{}).first;
    if (it->second.start)
        return;
    it->second.start = m_now();
    // Counted at the start while End adds the time, so a timing still running during Report is in
    // the count but not in the total.
    ++it->second.count;
}

void CTimingProfiler::End(std::string_view name)
{
    platform::ScopedLock lock(m_lock);
    const auto it = m_entries.find(name);
    if (it == m_entries.end() || !it->second.start)
        return;
    // Read under the lock: another thread may restart a shared name just before.
    const Clock::duration elapsed = m_now() - *it->second.start;
    it->second.totalUs += std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
    it->second.start.reset();
}

std::string CTimingProfiler::Report()
{
    platform::ScopedLock lock(m_lock);
    std::string report;
    for (const auto &[name, entry] : m_entries) {
        // Whole microseconds: 200 over 3 timings gives 66.
        const std::int64_t average = entry.count > 0 ? entry.totalUs / entry.count : 0;
        report += name + ": counts=" + std::to_string(entry.count) + " time=" + std::to_string(entry.totalUs) +
                  " mks avgtime=" + std::to_string(average) + " mks\n";
    }
    return report;
}
