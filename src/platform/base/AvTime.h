#pragma once

#include "platform/base/Time.h"

#include <cstdint>
#include <limits>

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

// Program time at the FFmpeg edge: the one place where an FFmpeg time in a stream's time base
// becomes 100-ns units (RefTime) and back. FFmpeg's "no time" (AV_NOPTS_VALUE) passes through both
// ways unchanged. Header-only; for the libraries that link FFmpeg.
namespace platform {

// 100-ns units as an FFmpeg time base.
inline constexpr AVRational kAvUnitTimeBase{1, static_cast<int>(kUnitsPerSecond)};

// "To the end": a stop later than any time a file holds.
inline constexpr RefTime kEndOfTime = std::numeric_limits<RefTime>::max();

// `ts` in `tb` as 100-ns units, rounded to the nearest.
inline RefTime avToUnits(std::int64_t ts, AVRational tb)
{
    return ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(ts, tb, kAvUnitTimeBase);
}

// 100-ns units as a time in `tb`, rounded to the nearest, or as `rounding` says.
inline std::int64_t unitsToAv(RefTime t, AVRational tb)
{
    return t == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(t, kAvUnitTimeBase, tb);
}
inline std::int64_t unitsToAv(RefTime t, AVRational tb, AVRounding rounding)
{
    return t == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q_rnd(t, kAvUnitTimeBase, tb, rounding);
}

} // namespace platform
