/*
 * Holds the rules for choosing a frame duration and for treating pins while rendering.
 * RenderedFrameDuration asks FormatFrameDuration first, turns to the AVI rate when that gives 0,
 * and ends with a default, so its result is never 0. The other two functions decide from the file
 * type or major type alone, apart from the audio flag for video pins.
 */
#include "player/RenderRules.h"

#include "media/ProbeIds.h"
#include "platform/base/Time.h"
#include "platform/graph/MediaGuids.h"

#include <algorithm>
#include <cstring>
#include <limits>

using namespace platform::graph;

namespace player {

namespace {

constexpr std::uint32_t kNtscDefault = 333333;
constexpr std::uint32_t kPalDefault = 400000;
constexpr auto kRenderUnitsPerSecond = static_cast<std::uint64_t>(platform::kUnitsPerSecond);
// AvgTimePerFrame follows the two rectangles and the two rates in every video format block.
constexpr std::size_t kAvgTimePerFrameOffset = 40;

std::uint32_t avgTimePerFrame(const AM_MEDIA_TYPE &type, std::uint32_t minimumSize, std::uint32_t fallback)
{
    // The minimum sizes passed in all exceed the 44 bytes that the copy below reaches. A block
    // that is long enough but stores 0 returns 0, not the fallback.
    if (type.cbFormat < minimumSize || !type.pbFormat)
        return fallback;
    std::uint32_t low = 0; // little-endian: the low half comes first
    std::memcpy(&low, type.pbFormat + kAvgTimePerFrameOffset, sizeof low);
    return low;
}

} // namespace

std::uint32_t FormatFrameDuration(const AM_MEDIA_TYPE *type)
{
    if (!type || (type->majortype != MEDIATYPE_Video && type->majortype != MEDIATYPE_Interleaved))
        return 0;
    if (type->formattype == FORMAT_VideoInfo)
        return avgTimePerFrame(*type, 88, kNtscDefault);
    if (type->formattype == FORMAT_VideoInfo2)
        return avgTimePerFrame(*type, 112, kNtscDefault);
    if (type->formattype == FORMAT_MPEG2Video)
        return avgTimePerFrame(*type, 136, kPalDefault);
    if (type->formattype == FORMAT_MPEGVideo)
        return avgTimePerFrame(*type, 104, kPalDefault);
    if (type->formattype == FORMAT_DvInfo)
        return kPalDefault;
    return 0;
}

std::uint32_t RenderedFrameDuration(const AM_MEDIA_TYPE *type, std::int32_t fileType, std::uint32_t aviRate,
                                    std::uint32_t aviScale)
{
    std::uint32_t duration = FormatFrameDuration(type);
    if (duration == 0 && fileType == media::FileType::Avi) {
        // From the exact rate: whole frames per second would make 29.97 fps 29.
        if (aviRate == 0 || aviScale == 0) {
            duration = kPalDefault;
        } else {
            // Adding half the rate rounds to nearest. With 10,000,000 units per second, rate 30000
            // and scale 1001 give 10,010,015,000 / 30000 = 333667.
            const std::uint64_t units = (kRenderUnitsPerSecond * aviScale + aviRate / 2) / aviRate;
            // A very slow rate is capped instead of wrapping: rate 1 with scale 1000 would need
            // 10,000,000,000 units, more than 32 bits hold.
            duration = static_cast<std::uint32_t>(std::min<std::uint64_t>(units, std::numeric_limits<std::uint32_t>::max()));
        }
    }
    // Also catches an AVI rate so high that the division gave 0.
    return duration == 0 ? kNtscDefault : duration;
}

bool KeepsUnchosenPinsOpen(std::int32_t fileType)
{
    return fileType == media::FileType::Matroska || fileType == media::FileType::Mp4 ||
           fileType == media::FileType::Mpeg2Program || fileType == media::FileType::Mpeg2Transport ||
           fileType == media::FileType::Mpeg1System;
}

bool TakesNullRenderer(const GUID &majorType, bool audioChosen)
{
    if (majorType == MEDIATYPE_Text || majorType == MEDIATYPE_Subtitle || majorType == MEDIATYPE_Stream ||
        majorType == MEDIATYPE_MPEG2_PES)
        return false;
    // Video qualifies only when no audio is chosen; major types not named here, audio included,
    // qualify either way.
    if (majorType == MEDIATYPE_Video)
        return !audioChosen;
    return true;
}

} // namespace player
