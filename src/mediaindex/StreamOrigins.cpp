/*
 * Finds the earliest known first time, then moves each stream over kFarOrigin later back onto it.
 */
#include "mediaindex/StreamOrigins.h"

#include <algorithm>
#include <climits>

namespace mediaindex {

std::vector<std::int64_t> farOriginShifts(const std::vector<std::int64_t> &first)
{
    std::int64_t base = INT64_MAX;
    for (std::int64_t t : first)
        if (t != INT64_MIN)
            base = std::min(base, t);
    std::vector<std::int64_t> shifts;
    for (std::size_t i = 0; i < first.size(); ++i) {
        // INT64_MIN must be skipped before the subtraction, which could overflow with it.
        if (first[i] == INT64_MIN || first[i] - base <= kFarOrigin)
            continue;
        shifts.resize(first.size(), 0);
        shifts[i] = first[i] - base;
    }
    return shifts;
}

} // namespace mediaindex
