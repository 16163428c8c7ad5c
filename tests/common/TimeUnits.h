#pragma once

#include <cstdint>

// Lengths of time in the program's unit, 100 ns.
namespace clipwright::test {

inline constexpr std::int64_t kMs = 10'000;
inline constexpr std::int64_t kSecond = 1000 * kMs;
// One picture of the media fixtures, which run at 25 pictures a second.
inline constexpr std::int64_t kFrame = kSecond / 25;

} // namespace clipwright::test
