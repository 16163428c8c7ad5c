#pragma once

#include "timelineedit/IActionBase.h"

#include <cstdint>

class ISliderControl;

// A marker of the timeline control moved on the control or given a typed time; pushed only, the
// move is already made. GUI thread.
class CURActionMarkerMove : public IActionBase
{
public:
    // A null control makes Do and Undo do nothing. Times in 100-ns units.
    CURActionMarkerMove(ISliderControl *control, std::int64_t markerId, std::int64_t oldTime, std::int64_t newTime);

    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    ISliderControl *m_pControl;
    std::int64_t m_markerId;
    std::int64_t m_newTime;
    std::int64_t m_oldTime;
    bool m_moved = false; // the last Do or Undo found the marker and moved it

private:
    void apply(bool undo);
};
