/*
 * Converts between program time units, milliseconds and seconds with stateless inline functions.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace platform {

// Program time is a signed count of 100-nanosecond units (REFERENCE_TIME).
using RefTime = std::int64_t;

constexpr RefTime kUnitsPerSecond = 10'000'000;
constexpr RefTime kUnitsPerMs = 10'000;

constexpr RefTime msToUnits(std::int64_t ms)
{
    return ms * kUnitsPerMs;
}
constexpr std::int64_t unitsToMs(RefTime units)
{
    // Truncates toward zero, so 19,999 units give 1 ms and -19,999 give -1.
    return units / kUnitsPerMs;
}
inline RefTime secondsToUnits(double seconds)
{
    // Rounds to the nearest unit, where a plain cast would drop the fraction.
    return static_cast<RefTime>(std::llround(seconds * kUnitsPerSecond));
}
constexpr double unitsToSeconds(RefTime units)
{
    return static_cast<double>(units) / kUnitsPerSecond;
}

} // namespace platform
