#pragma once

#include "timeline/IActionBase.h"

#include <cstdint>

namespace platform::ui {
class Window;
}

// Set Audio Silence on one interval; its fields are filled by the creating command. GUI thread.
class CURActionIntervalAudioSilence : public IActionBase
{
public:
    // window: the editing view; any other window makes Do and Undo do nothing.
    explicit CURActionIntervalAudioSilence(platform::ui::Window *window) : m_pWnd(window) {}

    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    platform::ui::Window *m_pWnd;
    std::int32_t m_intervalIndex = 0;
    std::uint8_t m_kept = 0;           // the interval was kept, not cut out
    std::uint32_t m_intervalFlags = 0; // bit 0: audio silence was on
};
