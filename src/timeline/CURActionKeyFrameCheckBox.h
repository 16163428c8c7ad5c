#pragma once

#include "timeline/IActionBase.h"

#include <cstdint>

namespace platform::ui {
class Window;
}

// One of the two key-frame positioning menu options switched; filled by the creating command.
// GUI thread.
class CURActionKeyFrameCheckBox : public IActionBase
{
public:
    static constexpr std::uint32_t kSliderKeyFramePositioning = 32902;
    static constexpr std::uint32_t kMarkersKeyFramePositioning = 32903;

    // window: the editing view; any other window makes Do and Undo do nothing.
    explicit CURActionKeyFrameCheckBox(platform::ui::Window *window) : m_pWnd(window) {}

    void Do() override;
    void Undo() override;
    // Empty for command 0.
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    platform::ui::Window *m_pWnd;
    std::uint32_t m_commandId = 0;
    std::uint8_t m_previousState = 0; // 1 = the item was checked before the action
};
