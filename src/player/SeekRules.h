#pragma once

#include <cstdint>

// The arithmetic of the player's seek limits, apart from the player so that it can be checked alone.
namespace player {

// The playable length for a requested length R. ASF screen captures end 1 ms before the last sample
// of any stream (lastSampleAll), other ASF videos at the last video sample when earlier; a time
// that was never measured (0 or less) keeps R, as does a last sample too early to leave a length.
std::int64_t clampVideoLength(std::int64_t requested, std::int32_t fileType, bool screenCaptureAsf,
                              bool hasVideoType, std::int64_t lastSampleAll, std::int64_t lastVideoSample);

// Moves *time to the start of the AVI frame it falls in (frames last scale/rate seconds); true
// when it moved. Scale and rate must not be 0.
bool alignToFrameStart(std::int64_t *time, std::uint32_t scale, std::uint32_t rate);

} // namespace player
