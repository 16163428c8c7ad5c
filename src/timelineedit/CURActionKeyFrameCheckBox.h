#pragma once

#include "timelineedit/IActionBase.h"

#include <cstdint>

// One of the two key-frame positioning menu options switched; filled by the creating command.
// The option is the view's, not the timeline's: Do and Undo set the state the option takes, which
// the history's owner applies after each step. GUI thread.
class CURActionKeyFrameCheckBox : public IActionBase
{
public:
    static constexpr std::uint32_t kSliderKeyFramePositioning = 32902;
    static constexpr std::uint32_t kMarkersKeyFramePositioning = 32903;

    CURActionKeyFrameCheckBox() = default;

    void Do() override;
    void Undo() override;
    // Empty for command 0.
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    std::uint32_t m_commandId = 0;
    std::uint8_t m_previousState = 0; // 1 = the item was checked before the action
    bool m_checked = false;           // the state the last Do or Undo gives the item
};
