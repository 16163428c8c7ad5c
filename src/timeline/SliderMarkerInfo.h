#pragma once

#include <cstdint>

// One marker as the timeline control reports it; built and read by the editing view, copied by
// value. Undo actions keep lists of them and hand them back without reading any field. Times are
// 100-ns units; -1 is "not set".
struct SliderMarkerInfo
{
    std::int64_t timelineTime = -1;
    std::int64_t sourceTime = -1;   // the time the players are positioned to
    std::int64_t previousTime = -1; // the marker's time before a drag
    std::int64_t extraTime = -1;
    std::uint8_t selected = 0; // 1 = selected
    std::uint8_t kindFlag = 0;
    std::int32_t state = -1; // 0 or 1 once read
    std::uint32_t flags = 0;
    std::uint32_t reserved = 0;

    friend bool operator==(const SliderMarkerInfo &, const SliderMarkerInfo &) = default;
};
