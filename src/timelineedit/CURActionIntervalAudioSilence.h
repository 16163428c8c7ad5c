#pragma once

#include "timelineedit/IActionBase.h"

#include <cstdint>

class ISliderControl;

// Set Audio Silence on one interval of the timeline control; its fields are filled by the
// creating command. GUI thread.
class CURActionIntervalAudioSilence : public IActionBase
{
public:
    // A null control makes Do and Undo do nothing.
    explicit CURActionIntervalAudioSilence(ISliderControl *control) : m_pControl(control) {}

    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    ISliderControl *m_pControl;
    std::int32_t m_intervalIndex = 0;
    std::uint8_t m_kept = 0;           // the interval was kept, not cut out
    std::uint32_t m_intervalFlags = 0; // bit 0: audio silence was on

private:
    void apply(bool forward);
};
