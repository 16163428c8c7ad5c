#include "mediaindex/StreamOrigins.h"

#include "components/asf/AsfStreamStarts.h"

extern "C" {
#include <libavformat/avformat.h>
}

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
        if (first[i] == INT64_MIN || first[i] - base <= kFarOrigin)
            continue;
        shifts.resize(first.size(), 0);
        shifts[i] = first[i] - base;
    }
    return shifts;
}

std::vector<std::vector<std::int64_t>> findLateAsfOrigins(std::vector<std::int64_t> &first,
                                                          const AVFormatContext &input, const asf::ReadAt &read,
                                                          std::uint64_t fileSize)
{
    std::vector<std::vector<std::int64_t>> times(first.size());
    if (input.nb_streams != first.size() || std::find(first.begin(), first.end(), INT64_MIN) == first.end())
        return times;
    const std::vector<asf::StreamStart> starts = asf::findStreamStarts(read, fileSize);
    if (starts.size() != first.size())
        return times;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const AVMediaType type = input.streams[i]->codecpar->codec_type;
        if (starts[i].video != (type == AVMEDIA_TYPE_VIDEO) || starts[i].audio != (type == AVMEDIA_TYPE_AUDIO))
            return times;
    }
    constexpr auto kUnitsPerMs = static_cast<std::int64_t>(asf::kUnitsPerMs);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (first[i] != INT64_MIN || starts[i].firstMs == INT64_MIN)
            continue;
        first[i] = starts[i].firstMs * kUnitsPerMs;
        for (std::int64_t ms : starts[i].timesMs)
            times[i].push_back(ms * kUnitsPerMs);
    }
    return times;
}

} // namespace mediaindex
