#pragma once

#include "components/slider/SliderApi.h"

#include <cstdint>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

// Markers as the timeline tests compare them, and a control filled with them.
namespace clipwright::test {

// Time, flags and state word of one marker.
struct Mark
{
    std::int64_t time;
    std::uint32_t flags;
    std::int32_t state;
    friend bool operator==(const Mark &, const Mark &) = default;
};

inline std::ostream &operator<<(std::ostream &out, const Mark &m)
{
    return out << "{" << m.time << " 0x" << std::hex << m.flags << std::dec << " s" << m.state << "}";
}

// Adds the markers at their times in both time bases; the one at `selectedTime` is selected.
inline void addMarks(ISliderControl &control, const std::vector<Mark> &marks, std::int64_t selectedTime = -1)
{
    for (const Mark &m : marks) {
        SliderMarkerInfo info;
        info.timelineTime = info.sourceTime = m.time;
        info.flags = m.flags;
        info.state = m.state;
        info.selected = m.time == selectedTime ? 1 : 0;
        EXPECT_EQ(control.AddMarkerRecord(info), S_OK);
    }
}

} // namespace clipwright::test
