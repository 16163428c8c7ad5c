#pragma once

#include "timelineedit/IActionBase.h"

#include "timeline/TimelineState.h"

#include <cstdint>
#include <memory>

class ISliderControl;

// Keep or cut out one interval of the timeline control. GUI thread.
class CURActionIntervalKeepCut : public IActionBase
{
public:
    // keep: 1 = mark as kept, 0 = mark as cut out; intervalFlags bit 0 = audio silence. A null
    // control makes Do and Undo do nothing.
    CURActionIntervalKeepCut(ISliderControl *control, std::int32_t intervalIndex, std::uint8_t keep,
                             std::uint32_t intervalFlags);

    // Saves the before-state, then applies.
    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;
    // Names the step after the command that made it (a localisation key and its English text),
    // instead of after its keep flag.
    void SetCommandName(const char *key, const char *defaultText)
    {
        m_nameKey = key;
        m_nameDefault = defaultText;
    }

    std::uint8_t m_direction = 0;
    ISliderControl *m_pControl;
    std::int32_t m_intervalIndex;
    std::uint8_t m_keep;
    std::uint32_t m_intervalFlags;
    std::unique_ptr<TimelineState> m_pBefore;
    std::int32_t m_hasAfterState = 0;
    std::unique_ptr<TimelineState> m_pAfter;
    const char *m_nameKey = nullptr;
    const char *m_nameDefault = nullptr;

private:
    void apply(bool forward);
};
