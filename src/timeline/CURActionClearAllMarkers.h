#pragma once

#include "timeline/IActionBase.h"
#include "timeline/SliderMarkerInfo.h"

#include <cstdint>
#include <vector>

namespace platform::ui {
class Window;
}

// Clear All Markers: keeps every marker that was there before. GUI thread.
class CURActionClearAllMarkers : public IActionBase
{
public:
    // window: the editing view; any other window makes Do and Undo do nothing.
    CURActionClearAllMarkers(platform::ui::Window *window, std::vector<SliderMarkerInfo> markers);

    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    platform::ui::Window *m_pWnd;
    std::vector<SliderMarkerInfo> m_markers;
};
