#pragma once

#include "timelineedit/IActionBase.h"

#include "timeline/SliderMarkerInfo.h"

#include <cstdint>
#include <vector>

class ISliderControl;

// Invert Time Line Fragments of the timeline control; the creating command fills the markers
// before the inversion. GUI thread.
class CURActionIntervalsInvert : public IActionBase
{
public:
    // A null control makes Do and Undo do nothing.
    explicit CURActionIntervalsInvert(ISliderControl *control) : m_pControl(control) {}

    void Do() override;
    void Undo() override;
    void GetName(QString &name) const override;

    std::uint8_t m_direction = 0;
    ISliderControl *m_pControl;
    std::vector<SliderMarkerInfo> m_markers;
};
