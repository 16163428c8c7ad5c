#pragma once

#include "timeline/IActionBase.h"
#include "timeline/SliderMarkerInfo.h"

#include <cstdint>
#include <vector>

namespace platform::ui {
class Window;
}

// Invert Time Line Fragments; the creating command fills the markers before the inversion.
// GUI thread.
class CURActionIntervalsInvert : public IActionBase
{
public:
    // window: the editing view; any other window makes Do and Undo do nothing.
    explicit CURActionIntervalsInvert(platform::ui::Window *window) : m_pWnd(window) {}

    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    platform::ui::Window *m_pWnd;
    std::vector<SliderMarkerInfo> m_markers;
};
