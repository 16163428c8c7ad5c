#pragma once

#include <cstdint>
#include <vector>

// ASF files whose streams are stamped on different clocks (the headers say every stream starts at
// 0, the packets of one are stamped hours after the others') are read as players read them: each
// such stream starts with the others. The rule both the engine and the player's demultiplexer use.
namespace mediaindex {

// The first packet of every stream is looked for within this many packets and bytes of the start.
inline constexpr int kOriginScanPackets = 4096;
inline constexpr std::int64_t kOriginScanBytes = std::int64_t{64} << 20;
// Streams whose first times lie closer than this (100-ns units, an hour) start as stamped.
inline constexpr std::int64_t kFarOrigin = std::int64_t{3600} * 10'000'000;

// Per stream, how far (100-ns) its times move back, from each stream's first time (100-ns,
// INT64_MIN when none was found): a stream more than an hour from the earliest starts with it.
// Empty when no stream moves.
std::vector<std::int64_t> farOriginShifts(const std::vector<std::int64_t> &first);

} // namespace mediaindex
