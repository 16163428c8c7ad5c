#pragma once

#include "timeline/IActionBase.h"

#include <cstdint>

namespace platform::ui {
class Window;
}

// A marker moved on the control or given a typed time; pushed only, the move is already made.
// GUI thread.
class CURActionMarkerMove : public IActionBase
{
public:
    // window: the editing view; any other window makes Do and Undo do nothing. Times in 100-ns units.
    CURActionMarkerMove(platform::ui::Window *window, std::int64_t markerId, std::int64_t oldTime,
                        std::int64_t newTime);

    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    platform::ui::Window *m_pWnd;
    std::int64_t m_markerId;
    std::int64_t m_newTime;
    std::int64_t m_oldTime;
};
