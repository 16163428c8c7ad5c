#include "SeekRules.h"

#include "media/ProbeIds.h"
#include "platform/base/Time.h"

#include <algorithm>

namespace player {

namespace {

constexpr std::int64_t kOneMillisecond = 10'000;
using platform::kUnitsPerSecond;

using Wide = __int128;

Wide floorDiv(Wide a, Wide b)
{
    const Wide q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

Wide ceilDiv(Wide a, Wide b)
{
    return -floorDiv(-a, b);
}

} // namespace

std::int64_t clampVideoLength(std::int64_t requested, std::int32_t fileType, bool screenCaptureAsf,
                              bool hasVideoType, std::int64_t lastSampleAll, std::int64_t lastVideoSample)
{
    if (fileType != media::FileType::Asf)
        return requested;
    if (screenCaptureAsf) {
        // A last sample within the first millisecond would leave no length at all.
        if (lastSampleAll > kOneMillisecond)
            return std::min(requested, lastSampleAll - kOneMillisecond);
        return requested;
    }
    // -1 (no video stream) is as unmeasured as 0: a negative length would cut every seek.
    if (hasVideoType && lastVideoSample > 0)
        return std::min(requested, lastVideoSample);
    return requested;
}

bool alignToFrameStart(std::int64_t *time, std::uint32_t scale, std::uint32_t rate)
{
    if (!time || scale == 0 || rate == 0)
        return false;
    const Wide t = *time;
    const Wide frameUnits = Wide(scale) * kUnitsPerSecond; // one frame lasts frameUnits / rate
    const Wide frame = floorDiv(t * rate, frameUnits);
    const auto start = static_cast<std::int64_t>(ceilDiv(frame * frameUnits, rate));
    if (start == *time)
        return false;
    *time = start;
    return true;
}

} // namespace player
