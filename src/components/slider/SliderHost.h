#pragma once

#include "SliderApi.h"

#include <QPoint>

#include <cstdint>

namespace slider {

// What the control asks of the program it lives in: its popup menus are shown by the program's
// own menu layer (so that the program's test hooks answer them too). Null: no menus.
class ISliderHost
{
public:
    virtual ~ISliderHost() = default;
    // Shows the menu at a screen point and returns the chosen command id, 0 when dismissed.
    virtual std::uint32_t TrackMenu(platform::ui::Menu &menu, QPoint screenPoint) = 0;
};

} // namespace slider
